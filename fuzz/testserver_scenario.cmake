k4_fuzz(k4_fuzz_testserver_scenario SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/testserver_scenario.cpp LIBS k4_testserver)
