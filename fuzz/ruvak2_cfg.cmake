k4_fuzz(k4_fuzz_ruvak2_cfg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ruvak2_cfg.cpp LIBS k4_app)
