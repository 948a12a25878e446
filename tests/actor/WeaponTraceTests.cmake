# k4_actor_weapon_trace_tests: weapon traces over a weapon model the model writer makes, on the
# fixed-step clock.
k4_test(k4_actor_weapon_trace_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/WeaponTraceTest.cpp ${PROJECT_SOURCE_DIR}/tests/model/ModelTestSupport.cpp
        LIBS k4_actor k4_modelwriter)

# The trace strip through the state cache and the bridge on llvmpipe, against a golden image.
k4_test(k4_actor_weapon_trace_render_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/WeaponTraceRenderTest.cpp ${PROJECT_SOURCE_DIR}/tests/model/ModelTestSupport.cpp
                ${PROJECT_SOURCE_DIR}/tests/graphics/RenderFixture.cpp ${PROJECT_SOURCE_DIR}/tests/graphics/ImageTestSupport.cpp
        LIBS k4_actor k4_modelwriter k4_imagewriter ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# k4_actor_body_tests: the actor's body over races the actor writer makes, a recording item table
# and tree forest, effects and attribute data from their writers.
k4_test(k4_actor_body_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorBodyTest.cpp ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp
        LIBS k4_actor k4_actor_writer k4_modelwriter k4_effectwriter k4_packwriter k4_attrwriter k4_imagewriter)
