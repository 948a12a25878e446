k4_fuzz(k4_fuzz_effect_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_script.cpp LIBS k4_effect)
