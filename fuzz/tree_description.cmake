k4_fuzz(k4_fuzz_tree_description SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tree_description.cpp LIBS k4_treekit)
