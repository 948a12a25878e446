k4_fuzz(k4_fuzz_skill_desc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skill_desc.cpp LIBS k4_game)
