k4_bench(k4_bench_terrain_quadtree SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terrain_quadtree.cpp LIBS k4_world)
