k4_fuzz(k4_fuzz_commandline SOURCES ${src} LIBS k4_script)
