# Font names, line splitting, shaping and glyph counting live in the graphics core.
k4_fuzz(k4_fuzz_font_name SOURCES ${src} LIBS k4_graphics)
