k4_fuzz(k4_fuzz_locale_cfg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/locale_cfg.cpp LIBS k4_app)
