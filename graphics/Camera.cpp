/*
 * Keeps a camera's eye, target and up vector and derives its matrices, angles and probe rays from
 * them. The setters and moves store new vectors and then run __Recompute, which repairs refused
 * input from the last good state before it derives anything. Drag and wheel input sets velocities,
 * and ProcessZoomStep applies them in the order turn, zoom, terrain, damping. A lock stops the
 * moves and the input but not the damping. CCameraManager owns the cameras by number and remembers
 * one previous camera.
 */
#include "graphics/Camera.h"
#include "graphics/CameraTerrain.h"

#include "base/Debug.h"
#include "base/Timer.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The refusal line is written at most every 5000 ms, for all cameras together.
	bool     s_bInvalidLogged    = false;
	uint32_t s_dwInvalidLogTime  = 0;
	uint32_t s_dwInvalidSkipped  = 0;

	constexpr uint32_t c_dwInvalidLogInterval = 5000;

	float s_fCameraMaxDistance = 2500.0f;

	// Half the velocity; what falls below 1 in magnitude stops.
	float Damped(float fVelocity)
	{
		// The test comes after the halving: 1.9 gives 0.95 and stops at once, while 2 gives 1 and
		// lasts another step.
		const float c_fHalf = fVelocity * 0.5f;
		return std::fabs(c_fHalf) < 1.0f ? 0.0f : c_fHalf;
	}
}

void SetCameraMaxDistance(float f)
{
	if (IsFiniteFloat(f))
		s_fCameraMaxDistance = f;
}

float GetCameraMaxDistance() { return s_fCameraMaxDistance; }

CCamera::CCamera()
{
	__Recompute();
}

int CCamera::CheckViewParams(const SVector3& e, const SVector3& t, const SVector3& u)
{
	// The finite checks come first because a NaN length compares false against the limits below
	// and would pass them.
	if (!IsFiniteVector(e))
		return 1;
	if (!IsFiniteVector(t))
		return 2;
	if (!IsFiniteVector(u))
		return 3;
	SVector3 kView = t - e;
	float fViewLen = Vec3Length(kView);
	if (fViewLen < 0.01f)
		return 4;
	float fUpLen = Vec3Length(u);
	if (fUpLen < 0.0001f)
		return 5;
	// The cross product's length is |u|·|view|·sin of their angle, so scaling the limit by both
	// lengths tests the angle alone, about 0.006 degrees.
	if (Vec3Length(Vec3Cross(u, kView)) < fUpLen * fViewLen * 0.0001f)
		return 6;
	return 0;
}

void CCamera::__LogInvalid(int iReason)
{
	uint32_t dwNow = ELTimer_GetMSec();
	// The unsigned difference stays right when the millisecond clock wraps, and the flag lets the
	// first line through however small the clock reading is.
	if (s_bInvalidLogged && dwNow - s_dwInvalidLogTime <= c_dwInvalidLogInterval)
	{
		++s_dwInvalidSkipped;
		return;
	}
	TraceError("CAMERA_NAN reason=%d eye(%f %f %f) target(%f %f %f) up(%f %f %f) lastGood=%d eye(%f %f %f) target(%f %f %f) skipped=%u",
	           iReason, m_v3Eye.x, m_v3Eye.y, m_v3Eye.z, m_v3Target.x, m_v3Target.y, m_v3Target.z,
	           m_v3Up.x, m_v3Up.y, m_v3Up.z, m_bLastGoodValid ? 1 : 0,
	           m_v3LastGoodEye.x, m_v3LastGoodEye.y, m_v3LastGoodEye.z,
	           m_v3LastGoodTarget.x, m_v3LastGoodTarget.y, m_v3LastGoodTarget.z, s_dwInvalidSkipped);
	s_bInvalidLogged   = true;
	s_dwInvalidLogTime = dwNow;
	s_dwInvalidSkipped = 0;
}

void CCamera::Recompute()
{
	__Recompute();
}

void CCamera::__Recompute()
{
	int iReason = CheckViewParams(m_v3Eye, m_v3Target, m_v3Up);
	if (iReason != 0)
	{
		// Logged before the repair, so the line shows the refused vectors beside the last good
		// ones.
		__LogInvalid(iReason);
		if (!m_bLastGoodValid)
			return;
		if (!IsFiniteVector(m_v3Target))
			m_v3Target = m_v3LastGoodTarget;
		// A finite target is kept and the eye takes its last good offset from it: last good eye
		// (0, -500, 300) with target (0, 0, 0) and a new target (100, 0, 0) give the eye (100,
		// -500, 300).
		m_v3Eye = m_v3LastGoodEye - m_v3LastGoodTarget + m_v3Target;
		m_v3Up  = m_v3LastGoodUp;
		// The shifted eye can fail too: with a target far enough out, float rounding swallows the
		// offset and eye and target coincide.
		if (CheckViewParams(m_v3Eye, m_v3Target, m_v3Up) != 0)
		{
			m_v3Eye    = m_v3LastGoodEye;
			m_v3Target = m_v3LastGoodTarget;
			m_v3Up     = m_v3LastGoodUp;
		}
	}

	SVector3 kView = m_v3Target - m_v3Eye;
	SVector2 kFlat;
	Vec2Normalize(&kFlat, SVector2{kView.x, kView.y});
	// Roll is the horizontal heading of the view: 0 along +y, 90 along +x, -90 along -x. The acos
	// yields 0 to 180, so the sign comes from x; the clamp keeps a value rounded just past 1 from
	// becoming NaN.
	m_fRoll = std::acos(std::clamp(kFlat.y, -1.0f, 1.0f)) / c_fDegToRad;
	if (kFlat.x < 0.0f)
		m_fRoll = -m_fRoll;

	m_fDistance = Vec3Length(kView);
	m_v3View    = Vec3Normalized(kView);
	// The cross needs the unit view and the up vector as given; up is then rebuilt at right angles
	// to both, so GetUp returns the rebuilt vector and not the one passed in.
	m_v3Cross   = Vec3Normalized(Vec3Cross(m_v3Up, m_v3View));
	m_v3Up      = Vec3Normalized(Vec3Cross(m_v3View, m_v3Cross));

	// Positive pitch looks down: the view (0, 0.8, -0.6) with an upright camera has up.z = 0.8 and
	// pitch 36.9, and a view z of +0.6 gives -36.9.
	m_fPitch = std::acos(std::clamp(m_v3Up.z, -1.0f, 1.0f)) / c_fDegToRad;
	if (m_v3View.z > 0.0f)
		m_fPitch = -m_fPitch;

	MatrixLookAt(&m_kViewMatrix, m_v3Eye, m_v3Target, m_v3Up);
	MatrixInverse(&m_kInverseViewMatrix, nullptr, m_kViewMatrix);
	m_kBillboardMatrix = m_kInverseViewMatrix;
	m_kBillboardMatrix(3, 0) = 0.0f;
	m_kBillboardMatrix(3, 1) = 0.0f;
	m_kBillboardMatrix(3, 2) = 0.0f;

	// The probe rays of the camera collision step.
	const float e = m_fEyeProbeOffset, t = m_fTargetProbeOffset;
	const SVector3 V = m_v3Eye - m_v3Target;
	auto setFixed = [this](int i, const SVector3& o, const SVector3& d, float fLength)
	{
		m_akRay[i].v3Start     = o;
		m_akRay[i].v3Direction = d;
		m_akRay[i].fLength     = fLength;
		m_akRay[i].v3End       = o + d * fLength;
	};
	auto setToward = [&setFixed](int i, const SVector3& o, const SVector3& v)
	{
		setFixed(i, o, Vec3Normalized(v), Vec3Length(v));
	};
	setFixed(0, m_v3Eye, -m_v3Up, 2.0f * e);
	setFixed(1, m_v3Eye, m_v3View, 4.0f * e);
	setFixed(2, m_v3Eye, -m_v3View, e);
	setFixed(3, m_v3Eye, -m_v3Cross, 3.0f * e);
	setFixed(4, m_v3Eye, m_v3Cross, 3.0f * e);
	setToward(5, m_v3Target, V - m_v3Up * e);
	setFixed(6, m_v3Target, Vec3Normalized(V), m_fDistance);
	setToward(7, m_v3Target, V + m_v3Cross * t);
	setToward(8, m_v3Target, V + m_v3Up * t);
	setToward(9, m_v3Target, V - m_v3Cross * t);
	setToward(10, m_v3Target, V - m_v3Up * t);

	// Finite input can still overflow on the way, so a state becomes the fallback only when these
	// results are finite.
	if (IsFiniteFloat(m_fDistance) && IsFiniteFloat(m_fPitch) && IsFiniteFloat(m_kViewMatrix(3, 0)) &&
	    IsFiniteFloat(m_kViewMatrix(3, 1)) && IsFiniteFloat(m_kViewMatrix(3, 2)))
	{
		m_v3LastGoodEye    = m_v3Eye;
		m_v3LastGoodTarget = m_v3Target;
		m_v3LastGoodUp     = m_v3Up;
		m_bLastGoodValid   = true;
	}
}

void CCamera::SetViewParams(const SVector3& c_rkEye, const SVector3& c_rkTarget, const SVector3& c_rkUp)
{
	if (m_bLocked)
		return;
	m_v3Eye    = c_rkEye;
	m_v3Target = c_rkTarget;
	m_v3Up     = c_rkUp;
	__Recompute();
}

void CCamera::SetEye(const SVector3& c_rkEye)
{
	if (m_bLocked)
		return;
	m_v3Eye = c_rkEye;
	__Recompute();
}

void CCamera::SetTarget(const SVector3& c_rkTarget)
{
	if (m_bLocked)
		return;
	m_v3Target = c_rkTarget;
	__Recompute();
}

void CCamera::SetUp(const SVector3& c_rkUp)
{
	if (m_bLocked)
		return;
	m_v3Up = c_rkUp;
	__Recompute();
}

void CCamera::Move(const SVector3& c_rkDelta)
{
	if (m_bLocked)
		return;
	m_v3Eye    += c_rkDelta;
	m_v3Target += c_rkDelta;
	__Recompute();
}

void CCamera::MoveFront(float fDistance)
{
	if (m_bLocked)
		return;
	SVector3 kDelta = Vec3Normalized(SVector3(m_v3View.x, m_v3View.y, 0.0f)) * fDistance;
	m_v3Eye    += kDelta;
	m_v3Target += kDelta;
	__Recompute();
}

void CCamera::MoveSide(float fDistance)
{
	if (m_bLocked)
		return;
	SVector3 kDelta = Vec3Normalized(m_v3Cross) * fDistance;
	m_v3Eye    += kDelta;
	m_v3Target += kDelta;
	__Recompute();
}

void CCamera::MoveVertical(float fDistance)
{
	if (m_bLocked)
		return;
	m_v3Eye.z    += fDistance;
	m_v3Target.z += fDistance;
	__Recompute();
}

void CCamera::Zoom(float fFactor)
{
	if (m_bLocked || fFactor == 1.0f)
		return;
	m_v3Eye = m_v3Target + (m_v3Eye - m_v3Target) * fFactor;
	__Recompute();
}

void CCamera::RotateEyeAroundTarget(float fPitchDelta, float fRollDelta)
{
	if (m_bLocked)
		return;
	// At 90 degrees the view would be parallel to the world up set below, which the recompute
	// refuses. From pitch 70 a delta of 20 is cut to 10, and a pitch already outside the range is
	// pulled back even by a delta of 0.
	if (m_fPitch + fPitchDelta > 80.0f)
		fPitchDelta = 80.0f - m_fPitch;
	else if (m_fPitch + fPitchDelta < -80.0f)
		fPitchDelta = -80.0f - m_fPitch;

	SMatrix kPitch, kRoll, M;
	MatrixRotationAxis(&kPitch, m_v3Cross, fPitchDelta * c_fDegToRad);
	MatrixRotationZ(&kRoll, -fRollDelta * c_fDegToRad);
	// Pitch comes first because m_v3Cross belongs to the view before the turn. The roll angle is
	// negated since a rotation about z turns +x towards +y, while roll grows from +y towards +x.
	MatrixMultiply(&M, kPitch, kRoll);

	SVector3 kOffset;
	Vec3TransformCoord(&kOffset, m_v3Eye - m_v3Target, M);
	m_v3Eye = m_v3Target + kOffset;
	// The recompute derives the roll from the new view direction; it already holds the delta.
	SetUp(SVector3(0.0f, 0.0f, 1.0f));
}

void CCamera::BeginDrag(int x, int y)
{
	if (m_bLocked)
		return;
	m_bDragging       = true;
	m_fDragPitchTotal = 0.0f;
	m_fDragRollTotal  = 0.0f;
	m_iDragAnchorX    = x;
	m_iDragAnchorY    = y;
}

bool CCamera::ProcessDragInput(int x, int y, int* piAnchorX, int* piAnchorY)
{
	if (m_bLocked)
		return false;
	if (!m_bDragging)
	{
		m_iDragAnchorX = x;
		m_iDragAnchorY = y;
		*piAnchorX = x;
		*piAnchorY = y;
		return false;
	}
	// The anchor stays where the drag began, so the deltas are offsets from it and not from the
	// previous call: a pointer 10 units away adds 3 degrees on each call at the default speed of
	// 0.3.
	float fPitchDelta = float(y - m_iDragAnchorY) * m_fCameraSpeed;
	float fRollDelta  = float(x - m_iDragAnchorX) * m_fCameraSpeed;
	// Summed before the mode limits the deltas, so EndDrag judges the pointer's movement and not
	// the turn. The sums are signed: a way out and back cancels.
	m_fDragPitchTotal += fPitchDelta;
	m_fDragRollTotal  += fRollDelta;
	switch (m_iMode)
	{
		case MODE_ROLL_POSITIVE:  fRollDelta  = std::max(fRollDelta, 0.0f);  break;
		case MODE_ROLL_NEGATIVE:  fRollDelta  = std::min(fRollDelta, 0.0f);  break;
		case MODE_PITCH_POSITIVE: fPitchDelta = std::max(fPitchDelta, 0.0f); break;
		default: break;
	}
	m_fRollVelocity  = fRollDelta;
	m_fPitchVelocity = fPitchDelta;
	*piAnchorX = m_iDragAnchorX;
	*piAnchorY = m_iDragAnchorY;
	return true;
}

bool CCamera::EndDrag()
{
	// A locked camera keeps its drag and totals, and the drag goes on after Unlock.
	if (m_bLocked)
		return false;
	double dPitch = m_fDragPitchTotal, dRoll = m_fDragRollTotal;
	m_bDragging       = false;
	m_fDragPitchTotal = 0.0f;
	m_fDragRollTotal  = 0.0f;
	return std::sqrt(dPitch * dPitch + dRoll * dRoll) >= 1.0;
}

void CCamera::ProcessZoomStep()
{
	RotateEyeAroundTarget(m_fPitchVelocity, m_fRollVelocity);

	// A maximum set below the minimum leaves the camera at the minimum.
	const float c_fMin = c_fCameraMinDistance;
	const float c_fMax = std::max(s_fCameraMaxDistance, c_fMin);
	// A positive velocity comes closer: from 1000 a velocity of 36 gives 964 and the factor 0.964.
	// The clamp also works at velocity 0 and brings in a camera that is outside the limits.
	const float c_fDistance = std::clamp(m_fDistance - m_fZoomVelocity, c_fMin, c_fMax);
	if (m_fDistance > 0.0f)
		Zoom(c_fDistance / m_fDistance);

	if (m_bCollisionEnabled)
		__ProcessTerrainCollision();

	m_fPitchVelocity = Damped(m_fPitchVelocity);
	m_fRollVelocity  = Damped(m_fRollVelocity);
	m_fZoomVelocity  = Damped(m_fZoomVelocity);

	// With limits 200 and 2500 a distance of 1350 gives 125. The terrain step may leave the eye
	// nearer than the minimum, and the value then exceeds 150.
	m_fZoomPercentage = c_fMax > c_fMin ? (c_fMax - m_fDistance) * 50.0f / (c_fMax - c_fMin) + 100.0f : 100.0f;
}

void CCamera::SetCollisionState(int iState)
{
	if (iState == m_iCollisionState)
		return;
	m_iPreviousCollisionState = m_iCollisionState;
	m_iCollisionState         = iState;
}

namespace
{
	SPickingRay ToPickingRay(const SCameraRay& c_rkRay)
	{
		SPickingRay kRay;
		kRay.v3PickOrigin    = c_rkRay.v3Start;
		kRay.v3PickDirection = -c_rkRay.v3Direction;
		kRay.v3RayOrigin     = c_rkRay.v3Start;
		kRay.v3RayEnd        = c_rkRay.v3End;
		kRay.v3RayDirection  = c_rkRay.v3Direction;
		kRay.fRayLength      = c_rkRay.fLength;
		return kRay;
	}
}

// Two probes keep the eye off the ground: the ray below the eye (ray 0) lifts the eye to 2d
// above the height 2d behind it when that is higher; the ray from the target to just below the
// eye (ray 5) puts the eye 2d in front of the ground it meets between the character and the eye.
// Each sets the collision state.
void CCamera::__ProcessTerrainCollision()
{
	ICameraTerrain& rkTerrain = CameraTerrain();
	const float     d         = m_fEyeProbeOffset;
	SVector3        kHit;
	if (rkTerrain.PickAlongRay(ToPickingRay(m_akRay[0]), &kHit))
	{
		SetCollisionState(1);
		const SVector3 v = m_v3View;
		const SVector3 P = m_v3Eye - v * (2.0f * d);
		const float    h = rkTerrain.GetHeight(std::floor(P.x), std::floor(P.y));
		// Puts the eye where the point 2d behind it lies at the ground height h: with d = 50, v.z
		// = 0.5 and h = 300 the eye goes to 350. A candidate that is not higher is ignored.
		const SVector3 c_kCandidate(m_v3Eye.x, m_v3Eye.y, h + 2.0f * d * v.z);
		if (c_kCandidate.z > m_v3Eye.z)
			SetEye(c_kCandidate);
	}
	else
		SetCollisionState(0);

	// If the first probe lifted the eye, SetEye has rebuilt the rays, and ray 5 leads to the new
	// position.
	if (rkTerrain.PickAlongRay(ToPickingRay(m_akRay[5]), &kHit))
	{
		SetCollisionState(1);
		if (Vec3Length(m_v3Eye - kHit) < 2.0f * d)
			SetEye(kHit + m_v3View * (2.0f * d));
	}
	else
		SetCollisionState(0);
}

void CCamera::ZoomByWheel(int iDelta)
{
	if (m_bLocked)
		return;
	// Replaces the velocity instead of adding to it. A delta of 120 at speed 0.3 gives 36, and
	// with the halving the eye moves 36 + 18 + 9 + 4.5 + 2.25 + 1.125 = 70.875 in all, limits and
	// terrain aside.
	m_fZoomVelocity = float(iDelta) * m_fCameraSpeed;
}

CCameraManager::CCameraManager()
{
	for (int i = 1; i <= CAMERA_COUNT; ++i)
		CreateCamera(uint8_t(i));
	SetCurrentCamera(DEFAULT_CAMERA);
}

CCameraManager::~CCameraManager()
{
	m_pkCurrent  = nullptr;
	m_pkPrevious = nullptr;
	m_kMapCamera.clear();
}

bool CCameraManager::CreateCamera(uint8_t byNum)
{
	if (GetCamera(byNum))
		return false;
	m_kMapCamera[byNum] = std::make_unique<CCamera>();
	return true;
}

CCamera* CCameraManager::GetCamera(uint8_t byNum) const
{
	auto it = m_kMapCamera.find(byNum);
	return it == m_kMapCamera.end() ? nullptr : it->second.get();
}

void CCameraManager::SetCurrentCamera(uint8_t byNum)
{
	CCamera* pkCamera = GetCamera(byNum);	// a number without a camera leaves none current
	if (m_pkCurrent != pkCamera)
		m_pkPrevious = m_pkCurrent;
	m_pkCurrent = pkCamera;
}

void CCameraManager::RestoreCamera()
{
	// One step is remembered: a second call in a row leaves no current camera.
	m_pkCurrent  = m_pkPrevious;
	m_pkPrevious = nullptr;
}

uint8_t CCameraManager::GetCurrentCameraNum() const
{
	if (!m_pkCurrent)
		return 0;
	// A camera does not know its own number, so it is looked up by address.
	for (const auto& [byNum, pkCamera] : m_kMapCamera)
		if (pkCamera.get() == m_pkCurrent)
			return byNum;
	return 0;
}

bool GetCurrentCameraValues(float* pfDistance, float* pfPitch, float* pfRoll, float* pfTargetZ)
{
	CCamera* pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!pkCamera)
	{
		*pfDistance = *pfPitch = *pfRoll = *pfTargetZ = 0.0f;
		return false;
	}
	*pfDistance = pkCamera->GetDistance();
	*pfPitch    = pkCamera->GetPitch();
	*pfRoll     = pkCamera->GetRoll();
	*pfTargetZ  = pkCamera->GetTarget().z;
	return true;
}
