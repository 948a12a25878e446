# The sub-image reader lives in the graphics core.
k4_fuzz(k4_fuzz_sub_image SOURCES ${src} LIBS k4_graphics)
