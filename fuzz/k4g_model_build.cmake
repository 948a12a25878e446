# The model build lives in the model library.
k4_fuzz(k4_fuzz_k4g_model_build SOURCES ${src} LIBS k4_model)
