# The rendering layer against straight GL in the same run (needs the layer's GL context).
k4_bench(k4_bench_gfx_layer SOURCES ${src} LIBS k4_gfx)
