# Glyph pages and text bars need the graphics core and a device on llvmpipe (offscreen).
k4_fuzz(k4_fuzz_font_file SOURCES ${src} LIBS k4_graphics)
