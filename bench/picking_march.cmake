k4_bench(k4_bench_picking_march SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picking_march.cpp LIBS k4_world k4_mapwriter k4_packwriter)
