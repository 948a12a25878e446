/*
 * Gives the listed overrides bodies without effect, so that a derived test class can be
 * instantiated and overrides just the calls it watches. Queries answer false or zero, and
 * notifications drop their arguments. No state is kept, so the calls may come in any order and a
 * repeated one gets the same answer.
 */
#pragma once
// An application that answers nothing and changes nothing: tests of the floors below the client
// derive from it and override what they watch, to see what those floors ask of the application.
#include "script/AbstractApplication.h"

namespace k4test
{
	class CApplicationStub : public IAbstractApplication
	{
	public:
		// The point is left unwritten, so a caller that ignores the false result reads whatever it
		// held before.
		bool  GetCursorPosition(SScreenPoint*) override                 { return false; }
		// Time stands still here: code that waits for a clock to advance needs a derived class
		// that overrides the time getters.
		float GetFrameTime() override                                   { return 0.0f; }
		float GetFrameElapsedTime() override                            { return 0.0f; }
		void  SkipRenderTimeSampling(uint32_t) override                 {}
		void  SetServerTime(int32_t) override                           {}
		int64_t GetGlobalTimeStamp() const override                     { return 0; }
		void  SetCenterPosition(float, float, float) override           {}
		void  SetEventCamera(const SCameraSetting&) override            {}
		void  BlendEventCamera(const SCameraSetting&, float) override   {}
		void  RestoreEventCamera() override                             {}
		void  OnImeUpdate(intptr_t, intptr_t, intptr_t) override             {}
		void  OnImeTab(intptr_t, intptr_t, intptr_t) override                {}
		int   OnImeReturn(intptr_t, intptr_t, intptr_t) override             { return 0; }
		void  OnImeChangeCodePage(intptr_t, intptr_t, intptr_t) override     {}
		void  OnImeOpenCandidateList(intptr_t, intptr_t, intptr_t) override  {}
		void  OnImeCloseCandidateList(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeOpenReadingWindow(intptr_t, intptr_t, intptr_t) override  {}
		void  OnImeCloseReadingWindow(intptr_t, intptr_t, intptr_t) override {}
		bool  SetCursorShape(int) override                              { return false; }
		void  SetCursorVisible(int, bool) override                      {}
		void  SetCursorMode(int) override                               {}
		int   GetCursorMode() override                                  { return 0; }
		// Unlike the cursor query this one has no result to signal failure, so it fills all three
		// outputs. The pointers are written unchecked and must not be null.
		void  GetCenterPosition(float* pfX, float* pfY, float* pfZ) const override { *pfX = *pfY = *pfZ = 0.0f; }
		bool  IsMapReady() override                                     { return false; }
		void  RunPressExitKey() override                                {}
		void  PostAbort() override                                      {}
		void  SubmitInputEvent(const platform::SWindowEvent&) override  {}
		void  WarpCursor(int32_t, int32_t) override                     {}
	};
}
