k4_fuzz(k4_fuzz_entry_commandline SOURCES ${src} LIBS k4_app)
