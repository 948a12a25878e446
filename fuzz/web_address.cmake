k4_fuzz(k4_fuzz_web_address SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/web_address.cpp LIBS k4_app)
