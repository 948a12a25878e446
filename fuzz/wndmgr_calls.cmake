# The wndMgr module and the window manager it drives.
k4_fuzz(k4_fuzz_wndmgr_calls SOURCES ${src} LIBS k4_ui)
