k4_fuzz(k4_fuzz_motion_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/motion_list.cpp LIBS k4_actor)
