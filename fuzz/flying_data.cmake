k4_fuzz(k4_fuzz_flying_data SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/flying_data.cpp LIBS k4_actor)
