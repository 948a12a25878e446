# k4_actor_movement_tests: the push curves and physics, rotation, positions, pushes, sphere
# placement and the collision tests of actors; k4_actor_combat_tests: combos, attacks, hits and
# reactions, over races the actor writer makes (tests/actor/ActorCombatTestWorld), and a wolf's attack
# through the frame harness.
set(K4_ACTOR_COMBAT_TEST_LIBS k4_actor k4_actor_writer k4_modelwriter k4_effectwriter k4_packwriter k4_soundwriter k4_fly_writer)
set(K4_ACTOR_COMBAT_TEST_WORLD ${CMAKE_CURRENT_LIST_DIR}/ActorCombatTestWorld.cpp ${CMAKE_CURRENT_LIST_DIR}/RaceTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/tests/effect/EffectTestEnvironment.cpp)
k4_test(k4_actor_movement_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorMovementMathTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ActorMovementPhysicsTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/ActorMovementTest.cpp ${K4_ACTOR_COMBAT_TEST_WORLD}
        LIBS ${K4_ACTOR_COMBAT_TEST_LIBS})
k4_test(k4_actor_combat_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorCombatComboTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ActorCombatHitTest.cpp
                ${CMAKE_CURRENT_LIST_DIR}/ActorCombatTranscriptTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ActorHarness.cpp
                ${K4_ACTOR_COMBAT_TEST_WORLD}
        LIBS ${K4_ACTOR_COMBAT_TEST_LIBS})
