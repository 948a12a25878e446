# The sample's trees drawn by the branch and leaf vertex programs against the same frame drawn by
# the fixed-function device as before them, in one run (on a headless device).
k4_bench(k4_bench_tree_programs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tree_programs.cpp LIBS k4_world k4_treewriter)
