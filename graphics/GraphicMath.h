#pragma once
// The fixed-size math of the graphics core. Matrices are row-major 4x4 floats applied to row
// vectors (p' = p · M) with the translation in the fourth row; A · B applies A first. View and
// projection matrices are right-handed (the camera looks along -z) with depth 0 (near) to 1
// (far). Builders take radians. Every output goes through an out parameter that may alias an
// input.
#include <cstdint>

struct SVector2
{
	float x = 0.0f, y = 0.0f;
};

struct SVector3
{
	float x = 0.0f, y = 0.0f, z = 0.0f;

	SVector3() = default;
	constexpr SVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

	SVector3  operator+(const SVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
	SVector3  operator-(const SVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
	SVector3  operator-() const                  { return {-x, -y, -z}; }
	SVector3  operator*(float f) const           { return {x * f, y * f, z * f}; }
	SVector3  operator/(float f) const           { return {x / f, y / f, z / f}; }
	SVector3& operator+=(const SVector3& v)      { x += v.x; y += v.y; z += v.z; return *this; }
	SVector3& operator-=(const SVector3& v)      { x -= v.x; y -= v.y; z -= v.z; return *this; }
	bool      operator==(const SVector3& v) const { return x == v.x && y == v.y && z == v.z; }
	bool      operator!=(const SVector3& v) const { return !(*this == v); }
};

struct SVector4
{
	float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct SQuaternion
{
	float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct SPlane
{
	float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

struct SMatrix
{
	float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};	// identity

	float&       operator()(int r, int c)       { return m[r][c]; }
	float        operator()(int r, int c) const { return m[r][c]; }
	bool         operator==(const SMatrix& o) const;
	static SMatrix Identity() { return SMatrix{}; }
};

constexpr float c_fDegToRad = 0.017453292f;	// object, camera and screen operations take degrees
constexpr float c_fPi       = 3.14159265358979f;

inline float    Vec3Dot(const SVector3& a, const SVector3& b)   { return a.x * b.x + a.y * b.y + a.z * b.z; }
SVector3        Vec3Cross(const SVector3& a, const SVector3& b);
float           Vec3Length(const SVector3& v);
inline float    Vec3LengthSq(const SVector3& v)                  { return Vec3Dot(v, v); }

// Matrices.
SMatrix*     MatrixMultiply(SMatrix* pOut, const SMatrix& A, const SMatrix& B);			// A · B
SMatrix*     MatrixInverse(SMatrix* pOut, float* pfDet, const SMatrix& M);				// null (out untouched) when the determinant is exactly 0
float        MatrixDet(const SMatrix& M);
SMatrix*     MatrixIdentity(SMatrix* pOut);
SMatrix*     MatrixTranslation(SMatrix* pOut, float x, float y, float z);
SMatrix*     MatrixScaling(SMatrix* pOut, float sx, float sy, float sz);
SMatrix*     MatrixRotationX(SMatrix* pOut, float fAngle);
SMatrix*     MatrixRotationY(SMatrix* pOut, float fAngle);
SMatrix*     MatrixRotationZ(SMatrix* pOut, float fAngle);
SMatrix*     MatrixRotationAxis(SMatrix* pOut, const SVector3& axis, float fAngle);		// the axis is normalised first
SMatrix*     MatrixRotationYawPitchRoll(SMatrix* pOut, float fYaw, float fPitch, float fRoll);	// Rz(roll) · Rx(pitch) · Ry(yaw)
SMatrix*     MatrixRotationQuaternion(SMatrix* pOut, const SQuaternion& q);
SMatrix*     MatrixTranspose(SMatrix* pOut, const SMatrix& M);
SMatrix*     MatrixLookAt(SMatrix* pOut, const SVector3& eye, const SVector3& at, const SVector3& up);
SMatrix*     MatrixPerspectiveFov(SMatrix* pOut, float fFov, float fAspect, float fNear, float fFar);
SMatrix*     MatrixOrtho(SMatrix* pOut, float fWidth, float fHeight, float fNear, float fFar);
SMatrix*     MatrixOrthoOffCenter(SMatrix* pOut, float l, float r, float b, float t, float fNear, float fFar);

// Vectors and planes.
SVector3*    Vec3Normalize(SVector3* pOut, const SVector3& v);	// (0, 0, 0) for a zero vector
SVector3     Vec3Normalized(const SVector3& v);
SVector2*    Vec2Normalize(SVector2* pOut, const SVector2& v);	// (0, 0) for a zero vector
SPlane*      PlaneNormalize(SPlane* pOut, const SPlane& p);		// all 0 when (a, b, c) is zero
inline float PlaneDotCoord(const SPlane& p, const SVector3& v)  { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
SVector3*    Vec3TransformCoord(SVector3* pOut, const SVector3& p, const SMatrix& M);	// with the divide by w (unchecked)
SVector3*    Vec3TransformNormal(SVector3* pOut, const SVector3& v, const SMatrix& M);	// the upper 3x3 only
SVector4*    Vec4Transform(SVector4* pOut, const SVector4& v, const SMatrix& M);

// Quaternions.
SQuaternion* QuaternionMultiply(SQuaternion* pOut, const SQuaternion& q1, const SQuaternion& q2);	// q1, then q2
SQuaternion* QuaternionRotationAxis(SQuaternion* pOut, const SVector3& axis, float fAngle);
SQuaternion* QuaternionRotationYawPitchRoll(SQuaternion* pOut, float fYaw, float fPitch, float fRoll);
SQuaternion* QuaternionFromTwoVectors(SQuaternion* pOut, const SVector3& from, const SVector3& to);	// unit vectors

// Angles, colours, checks.
float        GetDegreeBetween(int x1, int y1, int x2, int y2);		// 180: (x1, y1) straight below (x2, y2) on screen
float        GetSignedDegreeFromDirection(const SVector3& v);
uint32_t     PackColorARGB(float r, float g, float b, float a);			// each channel truncated, modulo 256
bool         IsFiniteFloat(float x);
bool         IsFiniteVector(const SVector3& v);
