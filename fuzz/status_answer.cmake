k4_fuzz(k4_fuzz_status_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/status_answer.cpp LIBS k4_net)
