k4_bench(k4_bench_character_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/character_frame.cpp LIBS k4_game k4_actor)
