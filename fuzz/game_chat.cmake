k4_fuzz(k4_fuzz_game_chat SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/game_chat.cpp LIBS k4_app)
