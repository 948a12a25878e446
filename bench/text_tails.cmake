# 200 name tags shown, arranged and drawn against drawing their names alone (a device on llvmpipe).
k4_bench(k4_bench_text_tails SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_tails.cpp LIBS k4_game)
