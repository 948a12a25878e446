# A race's first-demand load against reading the same files from the pack alone.
k4_bench(k4_bench_race_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/race_load.cpp LIBS k4_actor k4_actor_writer k4_packwriter)
