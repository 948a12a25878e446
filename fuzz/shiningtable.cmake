k4_fuzz(k4_fuzz_shiningtable SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shiningtable.cpp LIBS k4_game k4_protowriter)
