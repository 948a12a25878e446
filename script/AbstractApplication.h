#pragma once
// The application as the lower subsystems see it: the cursor, the frame clock, the render-time
// hold, the server time and its time stamp, the world centre, the dialog event-camera commands and the IME events,
// then what the interface and the player ask of it: the cursor's shape, visibility and mode,
// whether the world has a map, the window's close request, and the input the touch controls
// make (clicks, keys, the pointer moved to a finger). The one implementation is the
// application object, published by its constructor; callers reach it through Instance() after
// IsInstance(), and treat a missing application as "nothing there".
//
// It sits here, below the interface (ui/, the lowest floor that calls it), so that every floor
// from the render bridge up may reach the application the same way.
#include "base/Singleton.h"
#include "platform/Window.h"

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
	virtual int64_t GetGlobalTimeStamp() const                        = 0;	// server time + seconds since the last sync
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

	// A shape of ECursorShape (platform/CursorImages.h); false, nothing changed, for a shape
	// without a cursor in system-cursor mode.
	virtual bool  SetCursorShape(int iShape)                          = 0;
	virtual void  SetCursorVisible(int iVisible, bool bHiddenForCamera) = 0;	// hidden for the camera's turn
	virtual void  SetCursorMode(int iMode)                            = 0;	// 1 software, 0 system; others ignored
	virtual int   GetCursorMode()                                     = 0;	// 1 software, 0 system
	virtual void  GetCenterPosition(float* pfX, float* pfY, float* pfZ) const = 0;	// as SetCenterPosition was given it
	virtual bool  IsMapReady()                                        = 0;	// the world has a map to show
	virtual void  RunPressExitKey()                                   = 0;	// the window's close request
	virtual void  PostAbort()                                         = 0;	// the frame loop ends; the process fails

	// An input record made by the client itself (the touch controls' mouse buttons and keys, a
	// key down with its virtual key for the text editing), in logical client pixels, handled as
	// if the window had sent it.
	virtual void  SubmitInputEvent(const platform::SWindowEvent& c_rkEvent) = 0;
	// Moves the system pointer to logical client pixels (a finger took the pointer there).
	virtual void  WarpCursor(int32_t iX, int32_t iY)                  = 0;
	// The screen size the scripts created the application with (app.Create); false when there
	// is none yet. The render targets scale their backgrounds to it.
	virtual bool  GetScreenSize(int32_t* piWidth, int32_t* piHeight) const { (void)piWidth; (void)piHeight; return false; }
};
