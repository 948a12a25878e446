# The render bridge's block-compressed level preparation (no graphics context needed).
k4_fuzz(k4_fuzz_compressed_texture SOURCES ${src} LIBS k4_render_bridge)
