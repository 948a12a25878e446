k4_fuzz(k4_fuzz_item_proto SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/item_proto.cpp LIBS k4_game k4_protowriter)
