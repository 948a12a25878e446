# A long dialog parsed against walking its bytes, and stepped to its end on 16 ms frames against
# laying out its finished lines once (a device on llvmpipe for the fonts).
k4_bench(k4_bench_dialog_script SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dialog_script.cpp LIBS k4_game)
