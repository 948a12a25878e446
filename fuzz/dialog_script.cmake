k4_fuzz(k4_fuzz_dialog_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialog_script.cpp LIBS k4_game)
