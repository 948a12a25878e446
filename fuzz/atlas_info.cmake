k4_fuzz(k4_fuzz_atlas_info SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/atlas_info.cpp LIBS k4_world)
