k4_bench(k4_bench_network_actors SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_actors.cpp LIBS k4_app)
