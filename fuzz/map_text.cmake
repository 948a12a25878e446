k4_fuzz(k4_fuzz_map_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/map_text.cpp LIBS k4_world)
