k4_fuzz(k4_fuzz_environment SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/environment.cpp LIBS k4_world)
