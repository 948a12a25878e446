# Recorded fixed-function draws translated inline by the render bridge, against the same draws
# issued to the layer directly, in one run (needs the layer's GL context, headless).
k4_bench(k4_bench_bridge_translate SOURCES ${src} LIBS k4_render_bridge)
