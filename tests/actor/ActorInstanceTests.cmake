# k4_actor_instance_tests: the actor instance, its event senders, its motion control and events
# over the sample wolf and races the actor writer makes, through the frame harness.
k4_test(k4_actor_instance_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorInstanceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ActorInstanceMotionTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/ActorInstanceFrameTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/ActorHarness.cpp ${CMAKE_CURRENT_LIST_DIR}/RaceTestSupport.cpp
                ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp
        LIBS k4_actor k4_actor_writer k4_modelwriter k4_effectwriter k4_packwriter k4_soundwriter k4_fly_writer k4_attrwriter)

# The sample wolf in each render mode on llvmpipe against golden images.
k4_test(k4_actor_instance_render_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorInstanceRenderTest.cpp ${PROJECT_SOURCE_DIR}/tests/graphics/RenderFixture.cpp
                ${PROJECT_SOURCE_DIR}/tests/graphics/ImageTestSupport.cpp
        LIBS k4_actor k4_imagewriter ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The parallel frame path on worker threads; also in the TSan tree.
k4_test(k4_actor_thread_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorInstanceThreadTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RaceTestSupport.cpp
                ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp
        LIBS k4_actor k4_actor_writer k4_modelwriter k4_effectwriter k4_packwriter k4_soundwriter k4_fly_writer LABELS tsan)
