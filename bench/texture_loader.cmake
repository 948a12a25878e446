# The background texture loader against the synchronous path (a device on llvmpipe).
k4_bench(k4_bench_texture_loader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/texture_loader.cpp LIBS k4_graphics k4_imagewriter)
