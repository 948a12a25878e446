# k4_actor_movement_tests: the push curves and physics, rotation, positions, pushes, sphere
# placement and the collision tests of actors, over the actor harness.
k4_test(k4_actor_movement_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActorMovementMathTest.cpp
        LIBS k4_actor)
