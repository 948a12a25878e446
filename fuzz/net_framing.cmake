k4_fuzz(k4_fuzz_net_framing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_framing.cpp LIBS k4_stream)
