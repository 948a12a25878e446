# k4_actor_race_tests: race definitions, the race manager and motion lists, motion data files and
# their events, over files the actor, model, effect and sound writers make.
k4_test(k4_actor_race_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RaceDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RaceManagerTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/RaceMotionDataTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RaceTestSupport.cpp
                ${CMAKE_CURRENT_LIST_DIR}/SampleMonsterTest.cpp
                ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp
        LIBS k4_actor k4_actor_writer k4_modelwriter k4_effectwriter k4_packwriter k4_soundwriter k4_fly_writer)

# The k4actor program's own test.
k4_test(k4_actor_tool_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorToolTest.cpp LIBS k4_actor)
add_dependencies(k4_actor_tool_tests k4actor)
