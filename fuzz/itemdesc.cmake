k4_fuzz(k4_fuzz_itemdesc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/itemdesc.cpp LIBS k4_game k4_protowriter)
