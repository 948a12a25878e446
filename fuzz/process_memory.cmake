k4_fuzz(k4_fuzz_process_memory SOURCES ${src} LIBS k4_platform)
