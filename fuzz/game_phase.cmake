k4_fuzz(k4_fuzz_game_phase SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_phase.cpp LIBS k4_app)
