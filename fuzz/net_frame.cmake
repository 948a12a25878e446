k4_fuzz(k4_fuzz_net_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_frame.cpp LIBS k4_net PkgConfig::SODIUM)
