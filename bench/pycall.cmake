k4_bench(k4_bench_pycall SOURCES ${src} LIBS k4_script)
