# The model container reader lives in the model library.
k4_fuzz(k4_fuzz_k4g_container SOURCES ${src} LIBS k4_model)
