# The rendering layer's CPU decoders of compressed texture blocks.
k4_fuzz(k4_fuzz_gfx_texture_decode SOURCES ${src} LIBS k4_gfx)
