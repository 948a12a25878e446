k4_bench(k4_bench_ground_items SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ground_items.cpp LIBS k4_game k4_protowriter)
