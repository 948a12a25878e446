k4_fuzz(k4_fuzz_presence_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/presence_frame.cpp LIBS k4_platform)
