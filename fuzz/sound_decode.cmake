k4_fuzz(k4_fuzz_sound_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sound_decode.cpp LIBS k4_sound k4_soundwriter)
