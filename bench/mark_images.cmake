k4_bench(k4_bench_mark_images SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mark_images.cpp LIBS k4_social)
