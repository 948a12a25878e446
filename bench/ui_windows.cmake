k4_bench(k4_bench_ui_windows SOURCES ${src} LIBS k4_ui)
