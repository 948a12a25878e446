/*
 * Carries out the matrix, vector, plane and quaternion arithmetic of the graphics core as free
 * functions without shared state. Where a result is built element by element from matrix, vector
 * or quaternion inputs, it is gathered in a local and copied to *pOut last, which is what lets
 * pOut point at an input. Rotations agree across forms: the same axis and angle, or the same yaw,
 * pitch and roll, turn a vector alike as matrix or quaternion. Normalising a zero vector gives
 * zero instead of dividing, and the axis and look-at builders inherit that.
 */
#include "graphics/GraphicMath.h"

#include <cmath>
#include <cstring>

// An exact comparison without tolerance, so matrices reached by different arithmetic may differ in
// the last bit. A NaN element makes a matrix unequal even to itself.
bool SMatrix::operator==(const SMatrix& o) const
{
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			if (m[r][c] != o.m[r][c])
				return false;
	return true;
}

SVector3 Vec3Cross(const SVector3& a, const SVector3& b)
{
	return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const SVector3& v)
{
	return std::sqrt(Vec3Dot(v, v));
}

SMatrix* MatrixMultiply(SMatrix* pOut, const SMatrix& A, const SMatrix& B)
{
	// The local is needed because pOut may be A or B; MatrixRotationYawPitchRoll passes its own
	// output back in as A.
	SMatrix r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.m[i][j] = A.m[i][0] * B.m[0][j] + A.m[i][1] * B.m[1][j] + A.m[i][2] * B.m[2][j] + A.m[i][3] * B.m[3][j];
	*pOut = r;
	return pOut;
}

namespace
{
	// The determinant of the 3x3 minor of M without row r and column c.
	float Minor(const SMatrix& M, int r, int c)
	{
		float a[3][3];
		// ii and jj count only the kept rows and columns, closing the gap: with r = 1, rows 0, 2
		// and 3 of M land in rows 0, 1 and 2 of a.
		for (int i = 0, ii = 0; i < 4; ++i)
		{
			if (i == r)
				continue;
			for (int j = 0, jj = 0; j < 4; ++j)
			{
				if (j == c)
					continue;
				a[ii][jj++] = M.m[i][j];
			}
			++ii;
		}
		return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
		     - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
		     + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
	}

	float Cofactor(const SMatrix& M, int r, int c)
	{
		// Signs alternate like a chessboard: (0, 0) keeps its minor, (0, 1) negates it.
		return ((r + c) & 1) ? -Minor(M, r, c) : Minor(M, r, c);
	}
}

float MatrixDet(const SMatrix& M)
{
	float fDet = 0.0f;
	// Expansion along the first row. A scaling by 2, 3, 4 has one nonzero term there, 2 * 12,
	// giving 24.
	for (int c = 0; c < 4; ++c)
		fDet += M.m[0][c] * Cofactor(M, 0, c);
	return fDet;
}

SMatrix* MatrixInverse(SMatrix* pOut, float* pfDet, const SMatrix& M)
{
	float fDet = MatrixDet(M);
	// Only an exact 0 is refused, so a nearly singular matrix still yields an inverse with very
	// large elements. Returning here leaves *pfDet unwritten too.
	if (fDet == 0.0f)
		return nullptr;
	SMatrix r;
	float fInv = 1.0f / fDet;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.m[j][i] = Cofactor(M, i, j) * fInv;	// the adjugate is the transposed cofactor matrix
	if (pfDet)
		*pfDet = fDet;
	*pOut = r;
	return pOut;
}

SMatrix* MatrixIdentity(SMatrix* pOut)
{
	*pOut = SMatrix{};
	return pOut;
}

SMatrix* MatrixTranslation(SMatrix* pOut, float x, float y, float z)
{
	*pOut = SMatrix{};
	pOut->m[3][0] = x;
	pOut->m[3][1] = y;
	pOut->m[3][2] = z;
	return pOut;
}

SMatrix* MatrixScaling(SMatrix* pOut, float sx, float sy, float sz)
{
	*pOut = SMatrix{};
	pOut->m[0][0] = sx;
	pOut->m[1][1] = sy;
	pOut->m[2][2] = sz;
	return pOut;
}

SMatrix* MatrixRotationX(SMatrix* pOut, float fAngle)
{
	// With row vectors, row 1 is where +y ends up: (0, c, s), so a positive quarter turn takes +y
	// to +z. In the same way MatrixRotationY takes +z to +x and MatrixRotationZ takes +x to +y.
	float c = std::cos(fAngle), s = std::sin(fAngle);
	*pOut = SMatrix{};
	pOut->m[1][1] = c;  pOut->m[1][2] = s;
	pOut->m[2][1] = -s; pOut->m[2][2] = c;
	return pOut;
}

SMatrix* MatrixRotationY(SMatrix* pOut, float fAngle)
{
	float c = std::cos(fAngle), s = std::sin(fAngle);
	*pOut = SMatrix{};
	pOut->m[0][0] = c; pOut->m[0][2] = -s;
	pOut->m[2][0] = s; pOut->m[2][2] = c;
	return pOut;
}

SMatrix* MatrixRotationZ(SMatrix* pOut, float fAngle)
{
	float c = std::cos(fAngle), s = std::sin(fAngle);
	*pOut = SMatrix{};
	pOut->m[0][0] = c;  pOut->m[0][1] = s;
	pOut->m[1][0] = -s; pOut->m[1][1] = c;
	return pOut;
}

SMatrix* MatrixRotationAxis(SMatrix* pOut, const SVector3& axis, float fAngle)
{
	// The formula below needs a unit axis. A zero axis stays zero and leaves only the cosine on
	// the diagonal, so callers must pass a real direction.
	SVector3 n = Vec3Normalized(axis);
	float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
	float x = n.x, y = n.y, z = n.z;
	SMatrix r;
	// For the axis (0, 0, 1) the t terms vanish outside m[2][2], which becomes t + c = 1, and the
	// rest is exactly MatrixRotationZ.
	r.m[0][0] = t * x * x + c;     r.m[0][1] = t * x * y + s * z; r.m[0][2] = t * x * z - s * y; r.m[0][3] = 0;
	r.m[1][0] = t * y * x - s * z; r.m[1][1] = t * y * y + c;     r.m[1][2] = t * y * z + s * x; r.m[1][3] = 0;
	r.m[2][0] = t * z * x + s * y; r.m[2][1] = t * z * y - s * x; r.m[2][2] = t * z * z + c;     r.m[2][3] = 0;
	r.m[3][0] = 0;                 r.m[3][1] = 0;                 r.m[3][2] = 0;                 r.m[3][3] = 1;
	*pOut = r;
	return pOut;
}

SMatrix* MatrixRotationYawPitchRoll(SMatrix* pOut, float fYaw, float fPitch, float fRoll)
{
	SMatrix kRoll, kPitch, kYaw;
	MatrixRotationZ(&kRoll, fRoll);
	MatrixRotationX(&kPitch, fPitch);
	MatrixRotationY(&kYaw, fYaw);
	// Row vectors meet the leftmost factor first, so roll acts before pitch and yaw comes last;
	// swapping factors changes the orientation.
	MatrixMultiply(pOut, kRoll, kPitch);
	return MatrixMultiply(pOut, *pOut, kYaw);
}

SMatrix* MatrixRotationQuaternion(SMatrix* pOut, const SQuaternion& q)
{
	// Expects a unit quaternion, as nothing is normalised here. With z = w = 0.7071, m[0][0] is 1
	// - 2 * 0.5 = 0 and m[0][1] is 2 * 0.5 = 1: +x goes to +y, a quarter turn about z.
	float x = q.x, y = q.y, z = q.z, w = q.w;
	SMatrix r;
	r.m[0][0] = 1 - 2 * (y * y + z * z); r.m[0][1] = 2 * (x * y + z * w);     r.m[0][2] = 2 * (x * z - y * w);     r.m[0][3] = 0;
	r.m[1][0] = 2 * (x * y - z * w);     r.m[1][1] = 1 - 2 * (x * x + z * z); r.m[1][2] = 2 * (y * z + x * w);     r.m[1][3] = 0;
	r.m[2][0] = 2 * (x * z + y * w);     r.m[2][1] = 2 * (y * z - x * w);     r.m[2][2] = 1 - 2 * (x * x + y * y); r.m[2][3] = 0;
	r.m[3][0] = 0;                       r.m[3][1] = 0;                       r.m[3][2] = 0;                       r.m[3][3] = 1;
	*pOut = r;
	return pOut;
}

SMatrix* MatrixTranspose(SMatrix* pOut, const SMatrix& M)
{
	// Transposing in place would overwrite elements before their mirror is read, hence the local.
	SMatrix r;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			r.m[i][j] = M.m[j][i];
	*pOut = r;
	return pOut;
}

SMatrix* MatrixLookAt(SMatrix* pOut, const SVector3& eye, const SVector3& at, const SVector3& up)
{
	// z points from the target back to the eye, which makes the camera look along -z. The eye must
	// differ from the target and up must not be parallel to the view, or the cross product gives
	// no x axis. y needs no normalising, being the cross of two perpendicular unit vectors.
	SVector3 z = Vec3Normalized(eye - at);
	SVector3 x = Vec3Normalized(Vec3Cross(up, z));
	SVector3 y = Vec3Cross(z, x);
	SMatrix r;
	// The camera axes stand in the columns, which is the inverse of the camera's own rotation. The
	// last row then moves the eye to the origin: its x becomes dot(x, eye) - dot(x, eye) = 0.
	r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x; r.m[0][3] = 0;
	r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y; r.m[1][3] = 0;
	r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z; r.m[2][3] = 0;
	r.m[3][0] = -Vec3Dot(x, eye); r.m[3][1] = -Vec3Dot(y, eye); r.m[3][2] = -Vec3Dot(z, eye); r.m[3][3] = 1;
	*pOut = r;
	return pOut;
}

SMatrix* MatrixPerspectiveFov(SMatrix* pOut, float fFov, float fAspect, float fNear, float fFar)
{
	float h = 1.0f / std::tan(fFov * 0.5f);
	SMatrix r;
	// A default SMatrix is the identity, so it must be zeroed: a 1 left in m[3][3] would spoil w.
	std::memset(r.m, 0, sizeof(r.m));
	r.m[0][0] = h / fAspect;
	r.m[1][1] = h;
	// Depth for near 1 and far 101: both terms are -1.01. At z = -1 this gives 1.01 - 1.01 = 0; at
	// z = -101 it gives 102.01 - 1.01 = 101, which the divide by w = 101 turns into 1.
	r.m[2][2] = fFar / (fNear - fFar);
	r.m[2][3] = -1.0f;
	r.m[3][2] = fNear * fFar / (fNear - fFar);
	*pOut = r;
	return pOut;
}

SMatrix* MatrixOrtho(SMatrix* pOut, float fWidth, float fHeight, float fNear, float fFar)
{
	SMatrix r;
	std::memset(r.m, 0, sizeof(r.m));
	r.m[0][0] = 2.0f / fWidth;
	r.m[1][1] = 2.0f / fHeight;
	// Depth is linear here as w stays 1. With near 1 and far 101 both terms are -0.01, so z = -1
	// gives 0 and z = -101 gives 1.
	r.m[2][2] = 1.0f / (fNear - fFar);
	r.m[3][2] = fNear / (fNear - fFar);
	r.m[3][3] = 1.0f;
	*pOut = r;
	return pOut;
}

SMatrix* MatrixOrthoOffCenter(SMatrix* pOut, float l, float r, float b, float t, float fNear, float fFar)
{
	SMatrix k;
	std::memset(k.m, 0, sizeof(k.m));
	k.m[0][0] = 2.0f / (r - l);
	k.m[1][1] = 2.0f / (t - b);
	k.m[2][2] = 1.0f / (fNear - fFar);
	// Shifts the centre of the box to 0. For l = 0 and r = 800 the scale is 0.0025 and the shift
	// -1, so x = 0 maps to -1 and x = 800 to 1. Passing b greater than t makes y run downwards.
	k.m[3][0] = (l + r) / (l - r);
	k.m[3][1] = (t + b) / (b - t);
	k.m[3][2] = fNear / (fNear - fFar);
	k.m[3][3] = 1.0f;
	*pOut = k;
	return pOut;
}

SVector3* Vec3Normalize(SVector3* pOut, const SVector3& v)
{
	float fLen = Vec3Length(v);
	*pOut = fLen == 0.0f ? SVector3{} : v / fLen;
	return pOut;
}

SVector3 Vec3Normalized(const SVector3& v)
{
	SVector3 r;
	Vec3Normalize(&r, v);
	return r;
}

SVector2* Vec2Normalize(SVector2* pOut, const SVector2& v)
{
	float fLen = std::sqrt(v.x * v.x + v.y * v.y);
	if (fLen == 0.0f)
		*pOut = SVector2{};
	else
		*pOut = SVector2{v.x / fLen, v.y / fLen};
	return pOut;
}

SPlane* PlaneNormalize(SPlane* pOut, const SPlane& p)
{
	// d is divided along with the normal so that the plane stays the same: (0, 0, 2, -6) becomes
	// (0, 0, 1, -3), still z = 3. Afterwards PlaneDotCoord returns a signed distance.
	float fLen = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
	if (fLen == 0.0f)
		*pOut = SPlane{};
	else
		*pOut = SPlane{p.a / fLen, p.b / fLen, p.c / fLen, p.d / fLen};
	return pOut;
}

SVector3* Vec3TransformCoord(SVector3* pOut, const SVector3& p, const SMatrix& M)
{
	// w = 1 lets the translation row take part. The divide matters for projections; an affine
	// matrix leaves w at 1.
	SVector4 r;
	Vec4Transform(&r, SVector4{p.x, p.y, p.z, 1.0f}, M);
	*pOut = SVector3{r.x / r.w, r.y / r.w, r.z / r.w};
	return pOut;
}

SVector3* Vec3TransformNormal(SVector3* pOut, const SVector3& v, const SMatrix& M)
{
	// The fourth row is left out, so translation has no effect on a direction. Scale in the matrix
	// does change the length, and nothing is normalised afterwards.
	SVector3 r{v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0],
	           v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1],
	           v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2]};
	*pOut = r;
	return pOut;
}

SVector4* Vec4Transform(SVector4* pOut, const SVector4& v, const SMatrix& M)
{
	SVector4 r{v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0] + v.w * M.m[3][0],
	           v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1] + v.w * M.m[3][1],
	           v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2] + v.w * M.m[3][2],
	           v.x * M.m[0][3] + v.y * M.m[1][3] + v.z * M.m[2][3] + v.w * M.m[3][3]};
	*pOut = r;
	return pOut;
}

SQuaternion* QuaternionMultiply(SQuaternion* pOut, const SQuaternion& q1, const SQuaternion& q2)
{
	// This is the Hamilton product q2 * q1, so q1 acts first, matching the order of
	// MatrixMultiply(A, B).
	SQuaternion r;
	r.x = q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y;
	r.y = q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x;
	r.z = q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w;
	r.w = q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z;
	*pOut = r;
	return pOut;
}

SQuaternion* QuaternionRotationAxis(SQuaternion* pOut, const SVector3& axis, float fAngle)
{
	// Quaternions hold half the angle: 90 degrees about z gives (0, 0, 0.7071, 0.7071).
	SVector3 n = Vec3Normalized(axis) * std::sin(fAngle * 0.5f);
	*pOut = SQuaternion{n.x, n.y, n.z, std::cos(fAngle * 0.5f)};
	return pOut;
}

SQuaternion* QuaternionRotationYawPitchRoll(SQuaternion* pOut, float fYaw, float fPitch, float fRoll)
{
	// The product of the three half-angle quaternions written out, in the same roll, pitch, yaw
	// order as MatrixRotationYawPitchRoll.
	float sy = std::sin(fYaw * 0.5f), cy = std::cos(fYaw * 0.5f);
	float sp = std::sin(fPitch * 0.5f), cp = std::cos(fPitch * 0.5f);
	float sr = std::sin(fRoll * 0.5f), cr = std::cos(fRoll * 0.5f);
	SQuaternion r;
	r.x = cr * sp * cy + sr * cp * sy;
	r.y = cr * cp * sy - sr * sp * cy;
	r.z = sr * cp * cy - cr * sp * sy;
	r.w = cr * cp * cy + sr * sp * sy;
	*pOut = r;
	return pOut;
}

SQuaternion* QuaternionFromTwoVectors(SQuaternion* pOut, const SVector3& from, const SVector3& to)
{
	if (from == to)
		*pOut = SQuaternion{0, 0, 0, 1};
	else if (from == -to)
		*pOut = SQuaternion{0, 0, 1, 0};
	else
	{
		// For unit vectors s is twice the cosine of half the angle between them; it would be 0 for
		// opposite ones, which is why they are handled before this division. From (1, 0, 0) to (0,
		// 1, 0), s is 1.4142 and the result (0, 0, 0.7071, 0.7071), a quarter turn about z.
		float s = std::sqrt(2.0f * (Vec3Dot(from, to) + 1.0f));
		SVector3 c = Vec3Cross(from, to) / s;
		*pOut = SQuaternion{c.x, c.y, c.z, s * 0.5f};
	}
	return pOut;
}

float GetDegreeBetween(int x1, int y1, int x2, int y2)
{
	SVector2 n;
	// The direction runs from the second point to the first, with y down. A first point to the
	// left gives 90, to the right 360 - 90 = 270, and straight above 360 rather than 0. Equal
	// points give a zero vector and so 270.
	Vec2Normalize(&n, SVector2{float(x1 - x2), float(y1 - y2)});
	float a = std::acos(-n.y) / c_fDegToRad;
	return n.x < 0.0f ? a : 360.0f - a;
}

float GetSignedDegreeFromDirection(const SVector3& v)
{
	// The two negations of y cancel, so the angle is measured from +y: (0, 1, 0) gives 0, (1, 0,
	// 0) gives 90 and (-1, 0, 0) gives -90. z counts only towards the length.
	SVector3 n = Vec3Normalized(SVector3{v.x, -v.y, v.z});
	float a = std::acos(-n.y) / c_fDegToRad;
	return n.x < 0.0f ? -a : a;
}

uint32_t PackColorARGB(float r, float g, float b, float a)
{
	// Values beyond the 64-bit range (or not numbers) would make the conversion undefined: 0.
	auto channel = [](float v) -> uint32_t
	{
		float f = v * 255.0f;
		// Written as a negated range test so that NaN, which fails both comparisons, is caught as
		// well.
		if (!(f > -9.0e18f && f < 9.0e18f))
			return 0;
		// Going through a signed 64-bit integer keeps negative values defined, and the mask then
		// wraps instead of clamping: 1.5 becomes 382, then 126; -1.0 becomes -255, then 1.
		return static_cast<uint32_t>(static_cast<int64_t>(f)) & 0xFFu;
	};
	return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

bool IsFiniteFloat(float x)
{
	return std::isfinite(x);
}

bool IsFiniteVector(const SVector3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
