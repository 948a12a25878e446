k4_fuzz(k4_fuzz_cube_recipe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cube_recipe.cpp LIBS k4_game)
