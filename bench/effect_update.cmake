# The effect update of 2000 instances on the worker pool against the main thread alone, and the
# recording of their meshes merged against one by one (on a headless device).
k4_bench(k4_bench_effect_update SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_update.cpp LIBS k4_effect k4_effectwriter k4_imagewriter)
