# The KTX reader and the loader's preparation live in the graphics core.
k4_fuzz(k4_fuzz_ktx_image SOURCES ${src} LIBS k4_graphics)
