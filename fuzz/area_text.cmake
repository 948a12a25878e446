k4_fuzz(k4_fuzz_area_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/area_text.cpp LIBS k4_world)
