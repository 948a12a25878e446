k4_bench(k4_bench_map_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/map_stream.cpp LIBS k4_world k4_mapwriter k4_packwriter)
