k4_fuzz(k4_fuzz_mob_specular SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mob_specular.cpp LIBS k4_game k4_protowriter)
