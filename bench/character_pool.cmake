k4_bench(k4_bench_character_pool SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/character_pool.cpp LIBS k4_game k4_actor)
