k4_fuzz(k4_fuzz_atlas_points SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/atlas_points.cpp LIBS k4_world)
