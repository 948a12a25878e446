k4_bench(k4_bench_sound_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sound_decode.cpp
  LIBS k4_sound k4_soundwriter k4_packwriter PkgConfig::SODIUM PkgConfig::SNDFILE)
