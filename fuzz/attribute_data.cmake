k4_fuzz(k4_fuzz_attribute_data SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/attribute_data.cpp LIBS k4_graphics)
