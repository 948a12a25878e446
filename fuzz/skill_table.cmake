k4_fuzz(k4_fuzz_skill_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skill_table.cpp LIBS k4_game)
