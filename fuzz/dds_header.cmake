# The block-compressed DDS header reader lives in the graphics core.
k4_fuzz(k4_fuzz_dds_header SOURCES ${src} LIBS k4_graphics)
