/*
 * Places the current camera once per frame and feeds the sound listener from it. Script commands
 * and event calls only store state (centre, velocities, movie targets, mode, settings) or place
 * the camera once; UpdateCamera then reads that state in a fixed order: placement by mode,
 * velocities, offsets, sound. The event path runs SetEventCamera, BlendEventCamera,
 * RestoreEventCamera, and the blend holds the camera lock that makes the commands return early.
 * Centres are held with y negated, both in the members and in the setting records filled from
 * them.
 */
#include "app/PythonApplicationCamera.h"

#include "app/CameraSettingFile.h"
#include "script/AbstractApplication.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "graphics/PythonGraphic.h"
#include "sound/SoundManager.h"
#include "world/PythonBackground.h"

#include "platform/KeyCodes.h"

namespace
{
	CCamera* GetCamera()
	{
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	}

	// 0 stands for no manager and equals neither CAMERA_GAME nor CAMERA_EVENT.
	uint8_t GetCameraNum()
	{
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCameraNum() : 0;
	}

	void PlaceCamera(float x, float y, float z, float fDistance, float fPitch, float fRotation)
	{
		if (CPythonGraphic::IsInstance())
			CPythonGraphic::Instance().SetPositionCamera(x, y, z, fDistance, fPitch, fRotation);
	}
}

float Interpolate(float t, float fDuration, float fFrom, float fTo)
{
	// Also keeps a zero duration away from the division once t is 0 or more. From 10 to 30 over 2
	// s, t = 0.5 gives 10 + 20 * 0.5 / 2 = 15.
	if (t >= fDuration)
		return fTo;
	return fFrom + (fTo - fFrom) * t / fDuration;
}

bool IsCurrentCameraLocked()
{
	CCamera* pkCamera = GetCamera();
	// With no camera the answer is false, so the commands still store their values for a later
	// frame.
	return pkCamera && pkCamera->IsLocked();
}

CApplicationCamera::CApplicationCamera() = default;

bool CApplicationCamera::IsScrollLockOn() const
{
	// An empty function object tests false, so the keyboard is asked until a query is set.
	return m_fnScrollLock ? m_fnScrollLock() : platform::IsScrollLockOn();
}

float CApplicationCamera::__GetGameSeconds() const
{
	if (m_fnGameSeconds)
		return m_fnGameSeconds();
	return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : 0.0f;
}

void CApplicationCamera::SetCenterPosition(float fX, float fY, float fZ)
{
	m_fCenterX = fX;
	// (100, 200, 5) is kept as (100, -200, 5); GetCenterPosition negates y again, GetStoredCenter
	// does not.
	m_fCenterY = -fY;
	m_fCenterZ = fZ;
}

void CApplicationCamera::GetCenterPosition(float* pfX, float* pfY, float* pfZ) const
{
	*pfX = m_fCenterX;
	*pfY = -m_fCenterY;
	*pfZ = m_fCenterZ;
}

void CApplicationCamera::GetStoredCenter(float* pfX, float* pfY, float* pfZ) const
{
	*pfX = m_fCenterX;
	*pfY = m_fCenterY;
	*pfZ = m_fCenterZ;
}

void CApplicationCamera::GetCameraSetting(SCameraSetting* pkSetting) const
{
	CCamera* pkCamera = GetCamera();
	pkSetting->fCenterX     = m_fCenterX;
	pkSetting->fCenterY     = m_fCenterY;
	// The target height is already included here, which is why ApplyCameraSetting passes fCenterZ
	// on without adding it.
	pkSetting->fCenterZ     = m_fCenterZ + (pkCamera ? pkCamera->GetTargetHeight() : 0.0f);
	pkSetting->fOffsetUp    = m_fOffsetUp;
	pkSetting->fOffsetView  = m_fOffsetView;
	pkSetting->fOffsetCross = m_fOffsetCross;
	// Needed only to fill the call's last argument; the value is dropped.
	float fTargetZ = 0.0f;
	GetCurrentCameraValues(&pkSetting->fDistance, &pkSetting->fPitch, &pkSetting->fRotation, &fTargetZ);
}

void CApplicationCamera::ApplyCameraSetting(const SCameraSetting& c_rkSetting)
{
	CCamera* pkCamera = GetCamera();
	if (!pkCamera)
		return;
	PlaceCamera(c_rkSetting.fCenterX, c_rkSetting.fCenterY, c_rkSetting.fCenterZ, c_rkSetting.fDistance,
		c_rkSetting.fPitch, c_rkSetting.fRotation);
	if (c_rkSetting.fOffsetView != 0.0f)
		pkCamera->MoveFront(c_rkSetting.fOffsetView);
	if (c_rkSetting.fOffsetCross != 0.0f)
		pkCamera->MoveSide(c_rkSetting.fOffsetCross);
	if (c_rkSetting.fOffsetUp != 0.0f)
		pkCamera->MoveVertical(c_rkSetting.fOffsetUp);
	// The offsets were applied just above, so the members are cleared along with the velocities
	// and targets; otherwise the next UpdateCamera would carry earlier movement into the new view.
	SetVelocities(0.0f, 0.0f, 0.0f);
	SetMovieTargets(0.0f, 0.0f, 0.0f);
	m_fOffsetUp = m_fOffsetView = m_fOffsetCross = 0.0f;
}

void CApplicationCamera::SetEventCamera(const SCameraSetting& c_rkSetting)
{
	// Must come before the switch, because GetCameraSetting reads the current camera. A second
	// event call finds CAMERA_EVENT current and so leaves the saved game view alone.
	if (GetCameraNum() == CAMERA_GAME)
		GetCameraSetting(&m_kSavedGameSetting);
	if (CCameraManager::IsInstance())
		CCameraManager::Instance().SetCurrentCamera(CAMERA_EVENT);
	if (!GetCamera())
		return;
	ApplyCameraSetting(c_rkSetting);
	m_kEventSetting = c_rkSetting;
	m_iCameraMode   = CAMERA_MODE_EVENT;
}

// The start point is m_kEventSetting, not the present view, so SetEventCamera has to run first.
// The mode stays CAMERA_MODE_BLEND after the duration has passed, holding the target until another
// call changes it.
void CApplicationCamera::BlendEventCamera(const SCameraSetting& c_rkSetting, float fBlendTime)
{
	m_iCameraMode    = CAMERA_MODE_BLEND;
	m_fBlendStart    = __GetGameSeconds();
	m_fBlendDuration = fBlendTime;
	m_kBlendTarget   = c_rkSetting;
	if (CCamera* pkCamera = GetCamera())
		pkCamera->Lock();
}

void CApplicationCamera::RestoreEventCamera()
{
	m_iCameraMode    = CAMERA_MODE_NORMAL;
	m_fBlendStart    = 0.0f;
	m_fBlendDuration = 0.0f;
	// Unlocks the event camera while it is still current; after the switch below GetCamera would
	// return the game camera.
	if (CCamera* pkCamera = GetCamera())
		pkCamera->Unlock();
	// The manager is tested as well because GetCameraNum gives 0 without one, which also differs
	// from CAMERA_GAME.
	if (GetCameraNum() != CAMERA_GAME && CCameraManager::IsInstance())
	{
		CCameraManager::Instance().SetCurrentCamera(CAMERA_GAME);
		ApplyCameraSetting(m_kSavedGameSetting);
	}
}

void CApplicationCamera::SetVelocities(float fRotation, float fPitch, float fZoom)
{
	// UpdateCamera applies these once per call, unscaled by elapsed time; 0 skips the step.
	m_fRotationVelocity = fRotation;
	m_fPitchVelocity    = fPitch;
	m_fZoomFactor       = fZoom;
}

// The argument order is zoom, pitch, rotation, the reverse of SetVelocities; all are floats, so a
// mix-up compiles.
void CApplicationCamera::SetMovieTargets(float fZoom, float fPitch, float fRotation)
{
	m_fMovieZoomTarget     = fZoom;
	m_fMoviePitchTarget    = fPitch;
	m_fMovieRotationTarget = fRotation;
}

void CApplicationCamera::UpdateCamera()
{
	CCamera* pkCamera = GetCamera();
	// Without a camera the whole step ends, the sound update included.
	if (!pkCamera)
		return;

	if (m_iCameraMode == CAMERA_MODE_BLEND)
	{
		const float c_fT = __GetGameSeconds() - m_fBlendStart;
		const SCameraSetting& a = m_kEventSetting;
		const SCameraSetting& b = m_kBlendTarget;
		auto lerp = [&](float fFrom, float fTo) { return Interpolate(c_fT, m_fBlendDuration, fFrom, fTo); };
		// The lock is lifted only for this placement and taken again below, so commands between
		// frames still find the camera locked.
		pkCamera->Unlock();
		PlaceCamera(lerp(a.fCenterX, b.fCenterX), lerp(a.fCenterY, b.fCenterY), lerp(a.fCenterZ, b.fCenterZ),
			lerp(a.fDistance, b.fDistance), lerp(a.fPitch, b.fPitch), lerp(a.fRotation, b.fRotation));
		pkCamera->MoveVertical(lerp(a.fOffsetUp, b.fOffsetUp));
		pkCamera->MoveFront(lerp(a.fOffsetView, b.fOffsetView));
		pkCamera->MoveSide(lerp(a.fOffsetCross, b.fOffsetCross));
		pkCamera->Lock();
	}
	else if (m_iCameraMode == CAMERA_MODE_EVENT || m_iCameraMode == CAMERA_MODE_NORMAL)
	{
		float fDistance = 0.0f, fPitch = 0.0f, fRotation = 0.0f, fTargetZ = 0.0f;
		// Read back before placing, so rotation, pitch and zoom from earlier frames carry over
		// while only the centre is renewed.
		GetCurrentCameraValues(&fDistance, &fPitch, &fRotation, &fTargetZ);
		if (m_iCameraMode == CAMERA_MODE_EVENT)
			PlaceCamera(m_kEventSetting.fCenterX, m_kEventSetting.fCenterY,
				m_kEventSetting.fCenterZ + pkCamera->GetTargetHeight(), fDistance, fPitch, fRotation);
		else
			PlaceCamera(m_fCenterX, m_fCenterY, m_fCenterZ + pkCamera->GetTargetHeight(), fDistance, fPitch, fRotation);
	}

	if (m_fRotationVelocity != 0.0f)
		pkCamera->RotateEyeAroundTarget(0.0f, m_fRotationVelocity);
	if (m_fPitchVelocity != 0.0f)
		pkCamera->RotateEyePitch(m_fPitchVelocity);
	if (m_fZoomFactor != 0.0f)
		pkCamera->Zoom(m_fZoomFactor);

	// The targets are per-frame increments: pitch feeds the view offset, rotation the cross
	// offset, zoom the up offset. The summed offset is applied in full after each placement, so a
	// target of 0 stops the growth but keeps the offset reached.
	if (m_fMoviePitchTarget != 0.0f)
		m_fOffsetView += m_fMoviePitchTarget;
	if (m_fMovieRotationTarget != 0.0f)
		m_fOffsetCross += m_fMovieRotationTarget;
	if (m_fMovieZoomTarget != 0.0f)
		m_fOffsetUp += m_fMovieZoomTarget;
	if (m_fOffsetView != 0.0f)
		pkCamera->MoveFront(m_fOffsetView);
	if (m_fOffsetCross != 0.0f)
		pkCamera->MoveSide(m_fOffsetCross);
	if (m_fOffsetUp != 0.0f)
		pkCamera->MoveVertical(m_fOffsetUp);

	// Repeated in each frame of a drag, so the hold is requested afresh until the drag ends.
	if (pkCamera->IsDragging() && IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().SkipRenderTimeSampling(DRAG_SAMPLE_HOLD_MS);

	if (CSoundManager::IsInstance())
	{
		CSoundManager& rkSound = CSoundManager::Instance();
		// The listener stands at the stored centre, y negated, not at the camera's eye; only its
		// direction comes from the camera.
		rkSound.SetPosition(m_fCenterX, m_fCenterY, m_fCenterZ);
		const SVector3& c_rkView = pkCamera->GetView();
		const SVector3& c_rkUp   = pkCamera->GetUp();
		rkSound.SetListenerDirection(c_rkView.x, c_rkView.y, c_rkView.z, c_rkUp.x, c_rkUp.y, c_rkUp.z);
		rkSound.Update();
	}
}

void CApplicationCamera::UpdateCurrentCamera()
{
	CCamera* pkCamera = GetCamera();
	if (pkCamera && CPythonBackground::IsInstance() && CPythonBackground::Instance().IsMapReady())
		pkCamera->ProcessZoomStep();
}

void CApplicationCamera::GetOffsets(float* pfUp, float* pfView, float* pfCross) const
{
	*pfUp    = m_fOffsetUp;
	*pfView  = m_fOffsetView;
	*pfCross = m_fOffsetCross;
}

void CApplicationCamera::RotateCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	m_fRotationVelocity = static_cast<float>(iDirection) * m_fRotationStep;
}

void CApplicationCamera::PitchCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	m_fPitchVelocity = static_cast<float>(iDirection) * m_fPitchStep;
}

void CApplicationCamera::ZoomCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	// With the default step of 0.05 the directions 1, 0 and -1 give 1.05, 1.0 and 0.95. A stop is
	// therefore 1.0, not the 0 that makes UpdateCamera skip Zoom.
	m_fZoomFactor = static_cast<float>(iDirection) * m_fZoomStep + 1.0f;
}

void CApplicationCamera::MovieRotateCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	const float c_fStep = static_cast<float>(iDirection) * m_fRotationStep;
	if (m_iSpecialCameraMode && IsScrollLockOn())
		m_fMovieRotationTarget = -c_fStep * 6.0f;
	else
		m_fRotationVelocity = c_fStep;
}

void CApplicationCamera::MoviePitchCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	const float c_fStep = static_cast<float>(iDirection) * m_fPitchStep;
	if (m_iSpecialCameraMode && IsScrollLockOn())
		m_fMoviePitchTarget = -c_fStep * 6.0f;
	else
		m_fPitchVelocity = c_fStep;
}

void CApplicationCamera::MovieZoomCamera(int iDirection)
{
	if (IsCurrentCameraLocked())
		return;
	const float c_fZoom = static_cast<float>(iDirection) * m_fZoomStep + 1.0f;
	// At the default step, direction 1 gives (1 - 1.05) * 200 = -10 per frame on the up offset; a
	// stop gives 0.
	if (m_iSpecialCameraMode && IsScrollLockOn())
		m_fMovieZoomTarget = (1.0f - c_fZoom) * 200.0f;
	else
		m_fZoomFactor = c_fZoom;
}

void CApplicationCamera::MovieResetCamera()
{
	if (IsCurrentCameraLocked() || !m_iSpecialCameraMode)
		return;
	// Targets and offsets go together: with a target left set, the offset would grow again from
	// the next frame. Velocities are untouched.
	SetMovieTargets(0.0f, 0.0f, 0.0f);
	m_fOffsetUp = m_fOffsetView = m_fOffsetCross = 0.0f;
}

void CApplicationCamera::SetCameraSpeed(int iPercent)
{
	// 200 percent gives steps of 3.0, 3.0 and 0.1 and a drag speed of 2.0. Velocities already set
	// keep their old size until the next command.
	const float c_fPercent = static_cast<float>(iPercent);
	m_fRotationStep = c_fPercent * 1.5f / 100.0f;
	m_fPitchStep    = c_fPercent * 1.5f / 100.0f;
	m_fZoomStep     = c_fPercent * 0.05f / 100.0f;
	if (CCamera* pkCamera = GetCamera())
		pkCamera->SetDragSpeed(c_fPercent / 100.0f);
}

void CApplicationCamera::SetCamera(float fDistance, float fPitch, float fRotation, float fDistanceSetting)
{
	CCamera* pkCamera = GetCamera();
	if (!pkCamera || pkCamera->IsLocked())
		return;
	const SVector3 c_kTarget = pkCamera->GetTarget();
	PlaceCamera(c_kTarget.x, c_kTarget.y, c_kTarget.z, fDistance, fPitch, fRotation);
	pkCamera->SetDistanceSetting(fDistanceSetting);
}

void CApplicationCamera::SetGlobalCenterPosition(int32_t iX, int32_t iY)
{
	float fHeight = 0.0f;
	if (CPythonBackground::IsInstance())
	{
		CPythonBackground& rkBackground = CPythonBackground::Instance();
		// Converts iX and iY in place, so it must precede the height lookup, which takes local
		// coordinates. Without a background the position is used as given, at height 0.
		rkBackground.GlobalPositionToLocalPosition(iX, iY);
		fHeight = rkBackground.GetHeight(static_cast<float>(iX), static_cast<float>(iY));
	}
	SetCenterPosition(static_cast<float>(iX), static_cast<float>(iY), fHeight);
}

bool CApplicationCamera::LoadCameraSetting(const char* c_szFileName)
{
	SCameraSetting kSetting;
	if (!LoadCameraSettingFile(c_szFileName, &kSetting))
		return false;
	SetEventCamera(kSetting);
	return true;
}

bool CApplicationCamera::SaveCameraSetting(const char* c_szFileName) const
{
	SCameraSetting kSetting;
	GetCameraSetting(&kSetting);
	if (SaveCameraSettingFile(c_szFileName, kSetting))
		return true;
	// A null name is replaced because %s must not receive a null pointer.
	TraceError("SaveCameraSetting: %s cannot be written", c_szFileName ? c_szFileName : "(null)");
	return false;
}
