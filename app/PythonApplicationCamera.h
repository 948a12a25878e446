#pragma once
// The application's camera control: where the current camera looks every frame. In the normal
// mode it is placed around the world centre; the dialog commands switch to the event camera (a
// setting record), blend it towards a second record and restore the game camera. The movie
// offsets and velocities of the camera commands are applied on top, and the sound listener
// follows the camera.
#include "script/AbstractApplication.h"

#include <cstdint>
#include <functional>

// to when t >= duration, else from + (to - from) * t / duration (a negative t is not clamped).
float Interpolate(float t, float fDuration, float fFrom, float fTo);
// A current camera exists and is locked: the camera commands then change nothing.
bool  IsCurrentCameraLocked();

class CApplicationCamera
{
public:
	enum
	{
		CAMERA_GAME  = 1,
		CAMERA_EVENT = 101,
		DRAG_SAMPLE_HOLD_MS = 3000,
	};

	enum ECameraMode
	{
		CAMERA_MODE_NORMAL = 0,
		CAMERA_MODE_EVENT  = 1,
		CAMERA_MODE_BLEND  = 2,
	};

	enum
	{
		CAMERA_TO_NEGATIVE = -1,
		CAMERA_STOP        = 0,
		CAMERA_TO_POSITIVE = 1,
	};

	using FGameSeconds   = std::function<float()>;			// the game clock (CTimer by default)
	using FScrollLock    = std::function<bool()>;			// the Scroll Lock toggle (the keyboard's by default)

	CApplicationCamera();

	void  SetGameClock(FGameSeconds fnClock)      { m_fnGameSeconds = std::move(fnClock); }
	void  SetScrollLockQuery(FScrollLock fnQuery) { m_fnScrollLock = std::move(fnQuery); }
	bool  IsScrollLockOn() const;

	void  SetCenterPosition(float fX, float fY, float fZ);	// kept as (x, -y, z)
	void  GetCenterPosition(float* pfX, float* pfY, float* pfZ) const;	// y restored
	void  GetStoredCenter(float* pfX, float* pfY, float* pfZ) const;	// as kept

	void  GetCameraSetting(SCameraSetting* pkSetting) const;
	void  ApplyCameraSetting(const SCameraSetting& c_rkSetting);
	void  SetEventCamera(const SCameraSetting& c_rkSetting);
	void  BlendEventCamera(const SCameraSetting& c_rkSetting, float fBlendTime);
	void  RestoreEventCamera();

	void  UpdateCamera();			// the frame's placement step
	void  UpdateCurrentCamera();	// the current camera's own velocity step, once the map is ready

	// The camera commands' values: velocities and the per-frame movie increments.
	void  SetVelocities(float fRotation, float fPitch, float fZoom);
	void  SetMovieTargets(float fZoom, float fPitch, float fRotation);
	int   GetCameraMode() const { return m_iCameraMode; }

	// The script camera commands. Each does nothing while the current camera is locked, except
	// EnableSpecialCameraMode and SetCameraSpeed. Directions are CAMERA_TO_POSITIVE,
	// CAMERA_TO_NEGATIVE or CAMERA_STOP.
	void  RotateCamera(int iDirection);			// rotation velocity = d * rotation step
	void  PitchCamera(int iDirection);			// pitch velocity = d * pitch step
	void  ZoomCamera(int iDirection);			// zoom factor = d * zoom step + 1
	// In the special mode with Scroll Lock on the movie targets move instead of the velocities.
	void  MovieRotateCamera(int iDirection);
	void  MoviePitchCamera(int iDirection);
	void  MovieZoomCamera(int iDirection);
	void  MovieResetCamera();					// the special mode only: targets and offsets back to 0
	void  EnableSpecialCameraMode()             { m_iSpecialCameraMode = 1; }	// never cleared again
	bool  IsSpecialCameraMode() const           { return m_iSpecialCameraMode != 0; }
	// Steps of 1.5, 1.5 and 0.05 times percent / 100; the current camera's drag speed follows.
	void  SetCameraSpeed(int iPercent);
	// Places the current camera around its target (not when locked or missing) and sets its
	// distance setting, the height above the centre it looks at.
	void  SetCamera(float fDistance, float fPitch, float fRotation, float fDistanceSetting);
	// A global map position: made local, given the map height, then kept as the centre.
	void  SetGlobalCenterPosition(int32_t iX, int32_t iY);
	// The camera setting file: read into the event camera (false, nothing applied, on any bad
	// entry), and written from the current setting.
	bool  LoadCameraSetting(const char* c_szFileName);
	bool  SaveCameraSetting(const char* c_szFileName) const;

	float GetRotationStep() const     { return m_fRotationStep; }
	float GetPitchStep() const        { return m_fPitchStep; }
	float GetZoomStep() const         { return m_fZoomStep; }
	float GetRotationVelocity() const { return m_fRotationVelocity; }
	float GetPitchVelocity() const    { return m_fPitchVelocity; }
	float GetZoomFactor() const       { return m_fZoomFactor; }
	float GetMovieZoomTarget() const     { return m_fMovieZoomTarget; }
	float GetMoviePitchTarget() const    { return m_fMoviePitchTarget; }
	float GetMovieRotationTarget() const { return m_fMovieRotationTarget; }
	void  GetOffsets(float* pfUp, float* pfView, float* pfCross) const;

private:
	float __GetGameSeconds() const;

	FGameSeconds   m_fnGameSeconds;
	FScrollLock    m_fnScrollLock;

	float          m_fCenterX        = 0.0f;
	float          m_fCenterY        = 0.0f;	// negated
	float          m_fCenterZ        = 0.0f;
	int            m_iCameraMode     = CAMERA_MODE_NORMAL;
	float          m_fBlendStart     = 0.0f;
	float          m_fBlendDuration  = 0.0f;
	SCameraSetting m_kEventSetting;
	SCameraSetting m_kBlendTarget;
	SCameraSetting m_kSavedGameSetting;
	float          m_fRotationVelocity = 0.0f;
	float          m_fPitchVelocity    = 0.0f;
	float          m_fZoomFactor       = 0.0f;
	float          m_fOffsetUp         = 0.0f;
	float          m_fOffsetView       = 0.0f;
	float          m_fOffsetCross      = 0.0f;
	float          m_fMovieZoomTarget     = 0.0f;
	float          m_fMoviePitchTarget    = 0.0f;
	float          m_fMovieRotationTarget = 0.0f;
	float          m_fRotationStep     = 1.5f;
	float          m_fPitchStep        = 1.5f;
	float          m_fZoomStep         = 0.05f;
	int            m_iSpecialCameraMode = 0;
};
