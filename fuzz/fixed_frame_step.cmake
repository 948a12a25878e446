k4_fuzz(k4_fuzz_fixed_frame_step SOURCES ${src} LIBS k4_app)
