# The tree it replaced (kept with the tests) is the baseline of the maintenance frames.
k4_bench(k4_bench_culling SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/culling.cpp
         ${PROJECT_SOURCE_DIR}/tests/graphics/reference/SphereTreeReference.cpp LIBS k4_graphics)
