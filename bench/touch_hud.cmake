# The touch HUD with every control against the same discs drawn alone (a device on llvmpipe).
k4_bench(k4_bench_touch_hud SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/touch_hud.cpp LIBS k4_ui)
