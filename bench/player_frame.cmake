k4_bench(k4_bench_player_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player_frame.cpp LIBS k4_game k4_actor)
