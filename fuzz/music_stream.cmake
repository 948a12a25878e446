k4_fuzz(k4_fuzz_music_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/music_stream.cpp LIBS k4_sound k4_soundwriter)
