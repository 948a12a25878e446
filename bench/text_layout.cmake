# Chat lines laid out and drawn against their glyph quads drawn alone (a device on llvmpipe).
k4_bench(k4_bench_text_layout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_layout.cpp LIBS k4_graphics)
