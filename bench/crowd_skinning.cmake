# 200 wolves in view of a 1024 x 768 device on llvmpipe: skinned by the vertex programs against
# skinned on the CPU by the posing pool, in one run (main-thread and process CPU).
k4_bench(k4_bench_crowd_skinning SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/crowd_skinning.cpp LIBS k4_game k4_actor)
