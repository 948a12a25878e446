k4_fuzz(k4_fuzz_skill_affect_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skill_affect_text.cpp LIBS k4_game)
