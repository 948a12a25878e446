k4_fuzz(k4_fuzz_effect_mesh SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_mesh.cpp LIBS k4_effect)
