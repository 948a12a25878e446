#pragma once
// Two-dimensional geometry tests used on the world's collision triangles.

// True when (fPX, fPY) lies inside the triangle A, B, C of either winding, or on one of its
// edges within the triangle's bounds; a point on an edge's extension beyond them is outside.
bool IsPointInTriangle2D(float fAX, float fAY, float fBX, float fBY, float fCX, float fCY,
                         float fPX, float fPY);
