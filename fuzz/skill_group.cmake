k4_fuzz(k4_fuzz_skill_group SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skill_group.cpp LIBS k4_game)
