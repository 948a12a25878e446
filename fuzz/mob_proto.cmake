k4_fuzz(k4_fuzz_mob_proto SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mob_proto.cpp LIBS k4_game k4_protowriter)
