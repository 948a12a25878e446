# A full grid slot window against its icons drawn bare (a device on llvmpipe).
k4_bench(k4_bench_slot_grid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/slot_grid.cpp LIBS k4_ui k4_imagewriter)
