#pragma once
// The frame limiter: keeps wall-clock time and the fixed-step game time together. Frames that
// finish early sleep until their due time; a frame that starts late is not drawn; a lag of half
// a second or more is forgiven by moving the due time (and, through the caller, game time)
// forward. It also decides which frames are drawn (the render divisor), keeps the frame
// statistics the scripts read, and reports when the first 60 frames have been presented.
//
// One frame, in the order the frame function calls it:
//   BeginFrame, AdvanceExpectedTime (step), MarkUpdateStart ... MarkUpdateEnd,
//   ApplyLateFrameRule (step), ShouldDraw (divisor, minimised),
//   [when drawn] BeginRender (active, minimised), [when that says so, draw and present] EndRender (primitives),
//   EndFrame.
#include <cstdint>
#include <functional>

// The wall clock and the sleep of the limiter; the frame loop uses ElapsedMSec and the system
// sleep, tests a clock of their own.
class IFrameClock
{
public:
	virtual ~IFrameClock() = default;
	virtual uint32_t Now()                          = 0;	// milliseconds, wrapping at 2^32
	virtual void     Sleep(uint32_t dwMilliseconds) = 0;
};

// The wall clock, or the fixed frame clock while the test switch below is on (then the limiter's
// sleep returns at once: the frame's time is the step, whatever the frame took).
class CSystemFrameClock : public IFrameClock
{
public:
	uint32_t Now() override;
	void     Sleep(uint32_t dwMilliseconds) override;
};

// The test switch K4_FIXED_FRAME_MS (environment): a whole number of milliseconds, 1 to
// FIXED_FRAME_MS_MAX, makes every frame move the program's clocks on by that step instead of
// the wall clock (platform::SetFixedFrameStep; the frame loop advances it), so that a headless
// run draws the same pictures every time. Read once at start-up, before the random seed is
// taken; answers the step, 0 when unset. Any other value is refused with an error line on
// standard error and leaves the wall clock. The step is at most the game timer's shortest step
// (16 ms): with a longer one every frame would start later than the game time expects, and a
// late frame is never drawn. With the step on, K4_FRAME_LOCKSTEP names the test server's local
// socket to keep the frames in step with (platform/FrameLockstep.h), and K4_FRAME_LOCKSTEP_WAIT_MS
// (1 to FRAME_LOCKSTEP_WAIT_MAX_MS, else the default with a line) how long a frame waits for the
// server's answer before the lockstep ends.
enum { FIXED_FRAME_MS_MAX = 16, FRAME_LOCKSTEP_WAIT_MAX_MS = 600000 };
uint32_t ApplyFixedFrameSwitch();
bool     ApplyFrameLockstepSwitch();	// with the step on: connects where K4_FRAME_LOCKSTEP says; true when it did
uint32_t ParseFixedFrameStep(const char* c_szValue, bool* pbValid);	// 0 and invalid when not a step

class CFrameLimiter
{
public:
	enum
	{
		LAG_FORGIVE_MS           = 500,		// a lag this long moves the clocks forward
		STATISTICS_WINDOW_MS     = 1000,
		HEAVY_FRAME_PRIMITIVES   = 5000,	// frames above this feed the smoothed render time
		SMOOTHED_RENDER_TIME_MAX = 100,
		STARTUP_FRAME_COUNT      = 60,		// presented frames before the start-up marker goes
		INACTIVE_SAMPLE_HOLD_MS  = 700,
	};

	// The settings the divisor reads ("ruvak2.cfg": FPS30, LOW_POWER_ACTIVE, BG_FPS).
	struct SRenderSettings
	{
		int32_t iFps30          = 0;
		int32_t iLowPowerActive = 0;
		int32_t iBgFps          = 0;
	};

	using FLineSink       = std::function<void(const char* c_szLine)>;
	using FStartupDone    = std::function<void()>;

	explicit CFrameLimiter(IFrameClock& rkClock);

	void SetStartupCallback(FStartupDone fnDone) { m_fnStartupDone = std::move(fnDone); }	// once, at the 60th presented frame
	void SetLineSink(FLineSink fnSink)           { m_fnLineSink = std::move(fnSink); }		// the frame-skip line; standard output by default

	void     BeginFrame();								// takes the frame's start and closes a statistics window that is over
	void     AdvanceExpectedTime(uint32_t dwStepMs);	// the game timer's step of this frame
	void     MarkUpdateStart();
	void     MarkUpdateEnd();
	// The late-frame rule. Returns by how many ms game time must move forward (0 when the lag
	// is under LAG_FORGIVE_MS); a late frame is not drawn and does not sleep.
	uint32_t ApplyLateFrameRule(uint32_t dwStepMs);
	// 2 with FPS30 or LOW_POWER_ACTIVE, else 1; an inactive window draws at most every 1, 2
	// or 4 frames by BG_FPS 0, 1, 2 or more (a negative BG_FPS counts as 0).
	static int GetRenderDivisor(const SRenderSettings& c_rkSettings, bool bActive);
	// Whether this frame is drawn: not late, and not skipped by the divisor (a minimised window
	// is never divisor-skipped; BeginRender draws no scene for it).
	bool     ShouldDraw(int iDivisor, bool bMinimized);
	// The start of a drawn frame; false when the window is minimised (no scene, no present,
	// no statistics). Holds the render-time sampling while inactive or minimised.
	bool     BeginRender(bool bActive, bool bMinimized);
	void     EndRender(uint32_t dwPrimitives);			// after present
	void     EndFrame();								// sleeps until the due time unless late

	void     SkipRenderTimeSampling(uint32_t dwMilliseconds);	// no smoothed sample before now + ms

	bool     IsLateFrame() const        { return m_bSkipFrame; }
	uint32_t GetUpdateRate() const      { return m_dwUpdateRate; }
	uint32_t GetRenderRate() const      { return m_dwRenderRate; }
	uint32_t GetLoad() const            { return m_dwLoad; }
	uint32_t GetFaceCount() const       { return m_dwFaceCount; }
	float    GetFaceSpeed() const       { return m_fFaceSpeed; }
	uint32_t GetUpdateTime() const      { return m_dwUpdateTime; }
	uint32_t GetLastRenderTime() const  { return m_dwLastRenderTime; }
	float    GetRenderTime() const      { return m_fRenderTime; }
	uint32_t GetStartupFrameCount() const { return m_dwStartupFrames; }

private:
	IFrameClock& m_rkClock;
	FLineSink    m_fnLineSink;
	FStartupDone m_fnStartupDone;

	bool     m_bStarted            = false;
	uint32_t m_dwFrameStart        = 0;		// t0
	uint32_t m_dwExpectedTime      = 0;
	bool     m_bSkipFrame          = false;
	uint32_t m_dwDivisorCounter    = 0;
	uint32_t m_dwUpdateStart       = 0;
	uint32_t m_dwRenderStart       = 0;

	// the statistics window
	uint32_t m_dwWindowStart       = 0;
	uint32_t m_dwFramesProcessed   = 0;
	uint32_t m_dwFramesDrawn       = 0;
	uint32_t m_dwPrimitiveSum      = 0;
	uint32_t m_dwBusyMs            = 0;

	// the one-second render-time average
	bool     m_bRenderWindowStarted = false;
	uint32_t m_dwRenderWindowStart = 0;
	uint32_t m_dwRenderMsSum       = 0;
	uint32_t m_dwRenderCount       = 0;
	float    m_fSmoothedRenderTime = 0.0f;
	uint32_t m_dwSampleHoldUntil   = 0;

	uint32_t m_dwHeavyPrimitives   = 0;
	uint32_t m_dwHeavyMs           = 0;
	uint32_t m_dwStartupFrames     = 0;

	// published
	uint32_t m_dwUpdateRate        = 0;
	uint32_t m_dwRenderRate        = 0;
	uint32_t m_dwLoad              = 0;
	uint32_t m_dwFaceCount         = 0;
	float    m_fFaceSpeed          = 0.0f;
	uint32_t m_dwUpdateTime        = 0;
	uint32_t m_dwLastRenderTime    = 0;
	float    m_fRenderTime         = 0.0f;
};
