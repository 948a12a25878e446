k4_bench(k4_bench_image_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_decode.cpp LIBS k4_base k4_imagewriter PkgConfig::JPEG)
