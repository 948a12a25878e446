k4_fuzz(k4_fuzz_regen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/regen.cpp LIBS k4_world)
