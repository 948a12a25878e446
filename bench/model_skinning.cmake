k4_bench(k4_bench_model_skinning SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_skinning.cpp LIBS k4_game k4_model k4_modelwriter)
