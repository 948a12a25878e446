k4_fuzz(k4_fuzz_net_phases SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_phases.cpp LIBS k4_app)
