# 500 skinned draws of one mesh per frame through the render bridge: batched into instanced
# submits, against one submit each, in one run (needs the layer's GL context, headless).
k4_bench(k4_bench_bridge_skin SOURCES ${src} LIBS k4_render_bridge)
