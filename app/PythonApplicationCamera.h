#pragma once
// The application's camera control: where the current camera looks every frame. In the normal
// mode it is placed around the world centre; the dialog commands switch to the event camera (a
// setting record), blend it towards a second record and restore the game camera. The movie
// offsets and velocities of the camera commands are applied on top, and the sound listener
// follows the camera.
#include "app/AbstractApplication.h"

#include <cstdint>
#include <functional>

// to when t >= duration, else from + (to - from) * t / duration (a negative t is not clamped).
float Interpolate(float t, float fDuration, float fFrom, float fTo);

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

	using FGameSeconds   = std::function<float()>;			// the game clock (CTimer by default)
	using FSkipSampling  = std::function<void(uint32_t)>;	// the render-time hold

	CApplicationCamera();

	void  SetGameClock(FGameSeconds fnClock)      { m_fnGameSeconds = std::move(fnClock); }
	void  SetSkipSampling(FSkipSampling fnSkip)   { m_fnSkipSampling = std::move(fnSkip); }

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

private:
	float __GetGameSeconds() const;

	FGameSeconds   m_fnGameSeconds;
	FSkipSampling  m_fnSkipSampling;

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
};
