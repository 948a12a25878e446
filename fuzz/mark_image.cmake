k4_fuzz(k4_fuzz_mark_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mark_image.cpp LIBS k4_social)
