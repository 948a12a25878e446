# Particle allocation through the thread caches against one locked pool, and 200 particle systems
# updated and prepared on the effect pool against the main thread alone.
k4_bench(k4_bench_particles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/particles.cpp LIBS k4_effect k4_effectwriter)
