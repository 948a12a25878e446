k4_fuzz(k4_fuzz_game_phase_trade SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_phase_trade.cpp LIBS k4_app)
