# The sample map's game frame on llvmpipe at 1024 x 768, the client's CPU per frame, with the
# world passes filling everything (K4_FILL_ALL=1, the baseline) against today's default, in one run.
k4_bench(k4_bench_game_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_frame.cpp LIBS k4_platform k4_base)
