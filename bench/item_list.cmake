k4_bench(k4_bench_item_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/item_list.cpp LIBS k4_game k4_protowriter)
