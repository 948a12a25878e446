k4_fuzz(k4_fuzz_race_definition SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/race_definition.cpp LIBS k4_actor)
