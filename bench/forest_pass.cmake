k4_bench(k4_bench_forest_pass SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/forest_pass.cpp LIBS k4_world k4_treewriter k4_packwriter)
