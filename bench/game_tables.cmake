k4_bench(k4_bench_game_tables SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_tables.cpp LIBS k4_game k4_protowriter)
