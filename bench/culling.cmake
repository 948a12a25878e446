k4_bench(k4_bench_culling SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/culling.cpp LIBS k4_graphics)
