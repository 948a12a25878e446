# The touch layout file reader and the window manager whose screen it lays out on.
k4_fuzz(k4_fuzz_touch_cfg SOURCES ${src} LIBS k4_ui)
