# Layout over a real face needs glyph pages: a device on llvmpipe (offscreen) and Debian's fonts.
k4_fuzz(k4_fuzz_text_layout SOURCES ${src} LIBS k4_graphics)
