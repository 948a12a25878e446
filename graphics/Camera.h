#pragma once
// One viewpoint of the 3D scene (eye, target, up and everything derived from them) and the
// registry of cameras by number. Every change of a camera ends in Recompute, which refuses
// degenerate or non-finite input by falling back to the last good state.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <map>
#include <memory>

struct SCameraRay
{
	SVector3 v3Start;
	SVector3 v3End;
	SVector3 v3Direction;	// unit
	float    fLength = 0.0f;
};

class CCamera
{
public:
	enum ECollisionMode
	{
		MODE_FREE           = 0,
		MODE_PITCH_POSITIVE = 1,	// drag pitch deltas may only be positive
		MODE_ROLL_NEGATIVE  = 2,	// drag roll deltas may only be negative or zero
		MODE_ROLL_POSITIVE  = 3,	// drag roll deltas may only be positive or zero
	};

	enum ERay { RAY_COUNT = 11 };

	CCamera();
	virtual ~CCamera() = default;

	// Operations that move the camera: nothing while locked; each ends with Recompute.
	void SetViewParams(const SVector3& c_rkEye, const SVector3& c_rkTarget, const SVector3& c_rkUp);
	void SetEye(const SVector3& c_rkEye);
	void SetTarget(const SVector3& c_rkTarget);
	void SetUp(const SVector3& c_rkUp);
	void Move(const SVector3& c_rkDelta);
	void MoveFront(float fDistance);					// along the horizontal part of the view direction
	void MoveSide(float fDistance);					// along the cross direction
	void MoveVertical(float fDistance);
	void Zoom(float fFactor);						// eye = target + (eye - target) · factor; 1 changes nothing
	void RotateEyeAroundTarget(float fPitchDeltaDeg, float fRollDeltaDeg);	// pitch kept within ±80 degrees
	void RotateEyePitch(float fDeltaDeg)            { RotateEyeAroundTarget(fDeltaDeg, 0.0f); }

	// Dragging: the velocities a drag leaves are applied by the character's camera update.
	void BeginDrag(int x, int y);
	bool ProcessDragInput(int x, int y, int* piAnchorX, int* piAnchorY);	// false while locked or not dragging
	bool EndDrag();									// true when the drag covered at least 1 degree
	void SetDragSpeed(float fFactor)                { m_fCameraSpeed = fFactor * 0.3f; }

	void Lock()                                     { m_bLocked = true; }
	void Unlock()                                   { m_bLocked = false; }
	bool IsLocked() const                           { return m_bLocked; }
	bool IsDragging() const                         { return !m_bLocked && m_bDragging; }

	void SetCameraMode(int iMode)                   { m_iPreviousMode = m_iMode; m_iMode = iMode; }
	int  GetCameraMode() const                      { return m_iMode; }
	void SetTargetHeight(float fHeight)             { m_fTargetHeight = fHeight; }
	float GetTargetHeight() const                   { return m_fTargetHeight; }
	void SetCollisionEnabled(bool bEnabled)         { m_bCollisionEnabled = bEnabled; }
	// Whether the last collision step met the terrain (1) or not (0); a new state moves the old
	// one to the previous state.
	void SetCollisionState(int iState);
	int  GetCollisionState() const                  { return m_iCollisionState; }
	int  GetPreviousCollisionState() const          { return m_iPreviousCollisionState; }
	float GetCollisionDistance() const              { return m_fEyeProbeOffset; }	// d of the collision step

	const SVector3& GetEye() const                  { return m_v3Eye; }
	const SVector3& GetTarget() const               { return m_v3Target; }
	const SVector3& GetUp() const                   { return m_v3Up; }
	const SVector3& GetView() const                 { return m_v3View; }	// unit, eye to target
	const SVector3& GetCross() const                { return m_v3Cross; }	// unit, up × view
	const SMatrix&  GetViewMatrix() const           { return m_kViewMatrix; }
	const SMatrix&  GetInverseViewMatrix() const    { return m_kInverseViewMatrix; }
	const SMatrix&  GetBillboardMatrix() const      { return m_kBillboardMatrix; }
	float           GetPitch() const                { return m_fPitch; }	// degrees
	float           GetRoll() const                 { return m_fRoll; }	// degrees
	float           GetDistance() const             { return m_fDistance; }
	const SCameraRay& GetRay(int i) const           { return m_akRay[i]; }	// 0..10
	bool            HasLastGood() const             { return m_bLastGoodValid; }

	float GetRollVelocity() const                   { return m_fRollVelocity; }
	float GetPitchVelocity() const                  { return m_fPitchVelocity; }
	float GetZoomVelocity() const                   { return m_fZoomVelocity; }
	void  SetRollVelocity(float f)                  { m_fRollVelocity = f; }
	void  SetPitchVelocity(float f)                 { m_fPitchVelocity = f; }
	void  SetZoomVelocity(float f)                  { m_fZoomVelocity = f; }
	float GetCameraSpeed() const                    { return m_fCameraSpeed; }

	// The per-frame step: applies the pitch and roll velocities, zooms by the zoom velocity
	// within the camera distance limits, meets the terrain while collision is enabled, then
	// halves each velocity (one below 1 stops).
	void  ProcessZoomStep();
	void  ZoomByWheel(int iDelta);					// unless locked: zoom velocity = delta · camera speed
	float GetZoomPercentage() const                 { return m_fZoomPercentage; }	// 100 at the maximum distance, 150 at the minimum
	// The height the application's camera control adds to the focus point.
	void  SetDistanceSetting(float f)               { m_fTargetHeight = f; }
	float GetDistanceSetting() const                { return m_fTargetHeight; }

	// The reason (eye, target, up) is refused: 0 valid; 1..3 a non-finite eye, target or up;
	// 4 eye and target closer than 0.01; 5 up shorter than 0.0001; 6 up parallel to the view.
	static int CheckViewParams(const SVector3& c_rkEye, const SVector3& c_rkTarget, const SVector3& c_rkUp);

protected:
	void Recompute();

private:
	void __Recompute();
	void __LogInvalid(int iReason);
	void __ProcessTerrainCollision();

	int        m_iMode             = MODE_FREE;
	int        m_iPreviousMode     = MODE_FREE;
	bool       m_bLocked           = false;
	SVector3   m_v3Eye             {0, 0, 1};
	SVector3   m_v3Target          {0, 0, 0};
	SVector3   m_v3Up              {0, 1, 0};
	SVector3   m_v3View;
	SVector3   m_v3Cross;
	SMatrix    m_kViewMatrix;
	SMatrix    m_kInverseViewMatrix;
	SMatrix    m_kBillboardMatrix;
	float      m_fPitch            = 0.0f;
	float      m_fRoll             = 0.0f;
	float      m_fDistance         = 1.0f;
	SCameraRay m_akRay[RAY_COUNT];
	float      m_fEyeProbeOffset    = 50.0f;
	float      m_fTargetProbeOffset = 50.0f;
	float      m_fTargetHeight     = 100.0f;
	float      m_fDragPitchTotal   = 0.0f;
	float      m_fDragRollTotal    = 0.0f;
	int        m_iDragAnchorX      = -1;
	int        m_iDragAnchorY      = -1;
	bool       m_bDragging         = false;
	float      m_fRollVelocity     = 0.0f;
	float      m_fZoomVelocity     = 0.0f;
	float      m_fPitchVelocity    = 0.0f;
	float      m_fCameraSpeed      = 0.3f;
	float      m_fZoomPercentage   = 100.0f;
	bool       m_bCollisionEnabled = true;
	int        m_iCollisionState         = 0;
	int        m_iPreviousCollisionState = 0;
	bool       m_bLastGoodValid    = false;
	SVector3   m_v3LastGoodEye     {0, 0, 1};
	SVector3   m_v3LastGoodTarget  {0, 0, 0};
	SVector3   m_v3LastGoodUp      {0, 1, 0};
};

// The cameras by number (1 to 6 are made at construction, 1 is current). The current and the
// previous camera may be null: every caller checks.
class CCameraManager : public CSingleton<CCameraManager>
{
public:
	enum { DEFAULT_CAMERA = 1, CAMERA_COUNT = 6 };

	CCameraManager();
	~CCameraManager() override;

	bool     CreateCamera(uint8_t byNum);		// false when that number exists
	void     SetCurrentCamera(uint8_t byNum);	// an unknown number leaves no current camera
	void     RestoreCamera();					// the previous camera becomes current again
	CCamera* GetCurrentCamera() const           { return m_pkCurrent; }
	CCamera* GetCamera(uint8_t byNum) const;	// null when there is none
	uint8_t  GetCurrentCameraNum() const;		// 0 without a current camera

private:
	std::map<uint8_t, std::unique_ptr<CCamera>> m_kMapCamera;
	CCamera*                                    m_pkCurrent  = nullptr;
	CCamera*                                    m_pkPrevious = nullptr;
};

// The camera distance limits of the per-frame step, for every camera: the minimum is fixed, the
// maximum is 2500 until the scripts set another (a non-finite value is refused).
constexpr float c_fCameraMinDistance = 200.0f;
void  SetCameraMaxDistance(float f);
float GetCameraMaxDistance();

// Distance, pitch, roll and target z of the current camera; false (outputs 0) without one.
bool GetCurrentCameraValues(float* pfDistance, float* pfPitch, float* pfRoll, float* pfTargetZ);
