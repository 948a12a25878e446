k4_bench(k4_bench_net_channel SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_channel.cpp LIBS k4_stream PkgConfig::SODIUM)
