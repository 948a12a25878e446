# The image entry is pure parsing: the base library alone.
k4_fuzz(k4_fuzz_dds SOURCES ${src} LIBS k4_base)
