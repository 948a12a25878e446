k4_fuzz(k4_fuzz_mark_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mark_stream.cpp LIBS k4_social)
