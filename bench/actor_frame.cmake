k4_bench(k4_bench_actor_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/actor_frame.cpp LIBS k4_actor)
