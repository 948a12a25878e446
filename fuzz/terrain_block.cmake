k4_fuzz(k4_fuzz_terrain_block SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/terrain_block.cpp LIBS k4_world)
