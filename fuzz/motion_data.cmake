k4_fuzz(k4_fuzz_motion_data SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motion_data.cpp LIBS k4_actor)
