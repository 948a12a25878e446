# The client's start to its first frame and to the sample map's game frame, and its peak memory,
# against a trivial SDL + GL 3.3 program (this program started again) of the same window size, with
# and without an embedded interpreter.
k4_bench(k4_bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup.cpp LIBS k4_platform k4_gfx k4_base k4_packwriter PkgConfig::PYEMBED)
