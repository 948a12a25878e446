# The render bridge's DDS reader (no graphics context needed).
k4_fuzz(k4_fuzz_dds SOURCES ${src} LIBS k4_render_bridge)
