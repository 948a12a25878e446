k4_fuzz(k4_fuzz_account_chains SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/account_chains.cpp LIBS k4_net)
