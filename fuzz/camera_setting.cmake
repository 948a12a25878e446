k4_fuzz(k4_fuzz_camera_setting SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_setting.cpp LIBS k4_app)
