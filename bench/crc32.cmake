k4_bench(k4_bench_crc32 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crc32.cpp LIBS k4_base ZLIB::ZLIB)
