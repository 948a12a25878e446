# The whisper split lives in the social floor.
k4_fuzz(k4_fuzz_whisper_split SOURCES ${src} LIBS k4_social)
