#pragma once
// The geometry the actors share: the test between two swept spheres (each a capsule along its
// previous-to-current segment), the shortest-way blend of two angles, and the facing angle from
// one point to another. Angles are degrees about z; 0 faces the world's -y.
#include "graphics/CollisionInstance.h"

// Capsule against capsule; bounding boxes reject first.
bool  TestSweptSpheres(const SMovingSphere& c_rkA, const SMovingSphere& c_rkB);
// The same with every z taken as 0 (a hit sweep against a defending sphere).
bool  TestSweptSpheres2D(const SMovingSphere& c_rkA, const SMovingSphere& c_rkB);
// Horizontal squared distance of two points.
float HorizontalDistanceSq(const SVector3& c_rkA, const SVector3& c_rkB);

// a toward b by t (0..1), the short way round: (350, 10, 0.5) gives 360.
float BlendAngle(float a, float b, float t);
// The rotation (0 to 360) that faces from (x1, y1) toward (x2, y2); 0 for the same point.
float GetDegreeBetweenPositions(float x1, float y1, float x2, float y2);
