k4_fuzz(k4_fuzz_locale_addr SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/locale_addr.cpp LIBS k4_app)
