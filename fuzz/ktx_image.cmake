# The image layout reader lives in base/, the loader's preparation in the graphics core.
k4_fuzz(k4_fuzz_ktx_image SOURCES ${src} LIBS k4_graphics)
