# The sub-image reader lives in the graphics core; loading through the resource manager needs a
# device on llvmpipe (offscreen) for the atlas's texture.
k4_fuzz(k4_fuzz_sub_image SOURCES ${src} LIBS k4_graphics)
