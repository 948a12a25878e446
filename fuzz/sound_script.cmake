k4_fuzz(k4_fuzz_sound_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sound_script.cpp LIBS k4_sound)
