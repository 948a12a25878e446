#pragma once
// The application as the lower subsystems see it: the cursor, the frame clock, the render-time
// hold, the server time, the world centre, the dialog event-camera commands and the IME events.
// The one implementation is the application object; callers reach it through Instance().
#include "base/Singleton.h"

#include <cstdint>

struct SScreenPoint
{
	int32_t iX = 0;
	int32_t iY = 0;
};

// A camera setting record: the centre (y in the stored, negated form), the movie offsets and
// the camera's rotation, pitch and distance (degrees and units).
struct SCameraSetting
{
	float fCenterX     = 0.0f;
	float fCenterY     = 0.0f;
	float fCenterZ     = 0.0f;
	float fOffsetUp    = 0.0f;
	float fOffsetView  = 0.0f;
	float fOffsetCross = 0.0f;
	float fRotation    = 0.0f;
	float fPitch       = 0.0f;
	float fDistance    = 0.0f;
};

class IAbstractApplication : public TAbstractSingleton<IAbstractApplication>
{
public:
	IAbstractApplication()           = default;
	~IAbstractApplication() override = default;

	virtual bool  GetCursorPosition(SScreenPoint* pkPoint)            = 0;	// logical client pixels
	virtual float GetFrameTime()                                      = 0;	// game seconds at the frame's start
	virtual float GetFrameElapsedTime()                               = 0;	// the frame's duration in seconds
	virtual void  SkipRenderTimeSampling(uint32_t dwMilliseconds)     = 0;	// no smoothed render sample before now + ms
	virtual void  SetServerTime(int32_t iServerTime)                  = 0;
	virtual void  SetCenterPosition(float fX, float fY, float fZ)     = 0;	// kept as (x, -y, z)
	virtual void  SetEventCamera(const SCameraSetting& c_rkSetting)   = 0;	// SET_CAMERA
	virtual void  BlendEventCamera(const SCameraSetting& c_rkSetting, float fBlendTime) = 0;	// BLEND_CAMERA
	virtual void  RestoreEventCamera()                                = 0;	// RESTORE_CAMERA

	virtual void  OnImeUpdate(intptr_t a, intptr_t b, intptr_t c)             = 0;
	virtual void  OnImeTab(intptr_t a, intptr_t b, intptr_t c)                = 0;
	virtual int   OnImeReturn(intptr_t a, intptr_t b, intptr_t c)             = 0;
	virtual void  OnImeChangeCodePage(intptr_t a, intptr_t b, intptr_t c)     = 0;
	virtual void  OnImeOpenCandidateList(intptr_t a, intptr_t b, intptr_t c)  = 0;
	virtual void  OnImeCloseCandidateList(intptr_t a, intptr_t b, intptr_t c) = 0;
	virtual void  OnImeOpenReadingWindow(intptr_t a, intptr_t b, intptr_t c)  = 0;
	virtual void  OnImeCloseReadingWindow(intptr_t a, intptr_t b, intptr_t c) = 0;
};
