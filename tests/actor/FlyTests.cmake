# k4_actor_fly_tests: flying data files, flights as scenarios (stand-in actors in the real culling
# tree, solid objects, a grid world as the map), the flying manager, the fly targets, the stepped
# ambience over a recording sound seam; fixtures from the fly, effect and pack writers.
k4_test(k4_actor_fly_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlyingDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FlyingInstanceTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/FlyingManagerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AmbienceStepTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/FlyTestSupport.cpp ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp
        LIBS k4_actor k4_fly_writer k4_effectwriter k4_packwriter)

# The trail drawing through the state cache and the bridge on llvmpipe, headless; Mesa's driver
# unload looks like leaks to LeakSanitizer.
k4_test(k4_actor_fly_render_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/FlyTraceRenderTest.cpp ${PROJECT_SOURCE_DIR}/tests/graphics/RenderFixture.cpp
        LIBS k4_actor k4_fly_writer k4_imagewriter ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
