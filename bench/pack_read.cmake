k4_bench(k4_bench_pack_read SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pack_read.cpp
  LIBS k4_base k4_packwriter PkgConfig::SODIUM PkgConfig::ZSTD)
