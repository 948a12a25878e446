k4_fuzz(k4_fuzz_server_command SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/server_command.cpp LIBS k4_app)
