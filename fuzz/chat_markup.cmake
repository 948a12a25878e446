# The chat's markup readers live in the social floor.
k4_fuzz(k4_fuzz_chat_markup SOURCES ${src} LIBS k4_social)
