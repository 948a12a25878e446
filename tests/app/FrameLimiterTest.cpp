// The frame limiter on a fake clock: the frames run as the frame function runs them, with the
// work of each frame and the game timer's 17/16 ms steps simulated.
#include "app/FrameLimiter.h"
#include "app/PythonSystem.h"
#include "base/Timer.h"
#include "platform/Env.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	class CFakeClock : public IFrameClock
	{
	public:
		uint32_t Now() override { return m_dwNow; }
		void     Sleep(uint32_t dwMs) override { m_dwNow += dwMs; m_dwSlept += dwMs; ++m_iSleeps; }

		uint32_t m_dwNow   = 100000;
		uint32_t m_dwSlept = 0;
		int      m_iSleeps = 0;
	};

	struct SFrameResult
	{
		bool     bDrawn      = false;	// the scene was drawn and presented
		bool     bLate       = false;
		uint32_t dwAdjust    = 0;
		uint32_t dwSlept     = 0;
	};

	struct SWindowState
	{
		bool bActive    = true;
		bool bMinimized = false;
	};

	class FrameLimiterTest : public testing::Test
	{
	protected:
		FrameLimiterTest()
			: m_kLimiter(m_kClock)
		{
			m_kLimiter.SetLineSink([this](const char* c_szLine) { m_kLines.push_back(c_szLine); });
			m_kLimiter.SetStartupCallback([this] { ++m_iStartupCalls; });
		}

		// One frame: dwWorkMs of update work, dwRenderMs of drawing when drawn.
		SFrameResult RunFrame(uint32_t dwWorkMs, uint32_t dwRenderMs = 1, uint32_t dwPrimitives = 100)
		{
			SFrameResult kResult;
			const uint32_t c_dwSleptBefore = m_kClock.m_dwSlept;
			m_kLimiter.BeginFrame();
			const uint32_t c_dwStep = (m_iTimerIndex++ % 2 == 0) ? 17 : 16;
			m_dwGameTime += c_dwStep;
			m_dwStepTime += c_dwStep;
			m_kLimiter.AdvanceExpectedTime(c_dwStep);
			m_kLimiter.MarkUpdateStart();
			m_kClock.m_dwNow += dwWorkMs;
			m_kLimiter.MarkUpdateEnd();
			kResult.dwAdjust = m_kLimiter.ApplyLateFrameRule(c_dwStep);
			m_dwGameTime    += kResult.dwAdjust;
			kResult.bLate    = m_kLimiter.IsLateFrame();
			const int c_iDivisor = CFrameLimiter::GetRenderDivisor(m_kSettings, m_kWindow.bActive);
			if (m_kLimiter.ShouldDraw(c_iDivisor, m_kWindow.bMinimized)
				&& m_kLimiter.BeginRender(m_kWindow.bActive, m_kWindow.bMinimized))
			{
				m_kClock.m_dwNow += dwRenderMs;
				m_kLimiter.EndRender(dwPrimitives);
				kResult.bDrawn = true;
			}
			m_kLimiter.EndFrame();
			kResult.dwSlept = m_kClock.m_dwSlept - c_dwSleptBefore;
			return kResult;
		}

		CFakeClock                     m_kClock;
		CFrameLimiter                  m_kLimiter;
		CFrameLimiter::SRenderSettings m_kSettings;
		SWindowState                   m_kWindow;
		std::vector<std::string>       m_kLines;
		int                            m_iStartupCalls = 0;
		int                            m_iTimerIndex   = 0;
		uint32_t                       m_dwGameTime    = 0;	// steps and adjustments
		uint32_t                       m_dwStepTime    = 0;	// steps only
	};

	TEST_F(FrameLimiterTest, AnActiveWindowDrawsEveryFrameAndSleepsTheRest)
	{
		const uint32_t c_dwStart = m_kClock.m_dwNow;
		for (int i = 0; i < 200; ++i)
		{
			const SFrameResult c_kFrame = RunFrame(3, 2);
			ASSERT_TRUE(c_kFrame.bDrawn) << i;
			ASSERT_FALSE(c_kFrame.bLate) << i;
			// 17 or 16 ms a frame: the rest of the step after 5 ms of work is slept.
			ASSERT_EQ(c_kFrame.dwSlept, (i % 2 == 0 ? 17u : 16u) - 5u) << i;
		}
		// Wall clock and game time stay together: 100 pairs of 17 + 16 ms.
		EXPECT_EQ(m_kClock.m_dwNow - c_dwStart, 3300u);
		EXPECT_EQ(m_dwGameTime, 3300u);
		// The last closed statistics window counted about 60.6 frames a second.
		EXPECT_GE(m_kLimiter.GetUpdateRate(), 60u);
		EXPECT_LE(m_kLimiter.GetUpdateRate(), 62u);
		EXPECT_EQ(m_kLimiter.GetRenderRate(), m_kLimiter.GetUpdateRate());
		EXPECT_EQ(m_kLimiter.GetFaceCount(), 100u);
		EXPECT_EQ(m_kLimiter.GetUpdateTime(), 3u);
		EXPECT_EQ(m_kLimiter.GetLastRenderTime(), 2u);
		// Busy time: 5 ms of every frame.
		EXPECT_EQ(m_kLimiter.GetLoad(), m_kLimiter.GetUpdateRate() * 5u);
		EXPECT_TRUE(m_kLines.empty());
	}

	TEST_F(FrameLimiterTest, AShortStallRunsUndrawnFramesWithoutSleepUntilCaughtUp)
	{
		for (int i = 0; i < 10; ++i)
			RunFrame(2);
		const uint32_t c_dwGameBefore  = m_dwGameTime;
		const uint32_t c_dwStepsBefore = m_dwStepTime;
		const SFrameResult c_kStall = RunFrame(200);
		EXPECT_TRUE(c_kStall.bLate);
		EXPECT_FALSE(c_kStall.bDrawn);
		EXPECT_EQ(c_kStall.dwAdjust, 0u);
		EXPECT_EQ(c_kStall.dwSlept, 0u);

		int iUndrawn = 0;
		SFrameResult kFrame = RunFrame(2);
		while (kFrame.bLate)
		{
			EXPECT_FALSE(kFrame.bDrawn);
			EXPECT_EQ(kFrame.dwSlept, 0u);
			++iUndrawn;
			ASSERT_LT(iUndrawn, 100);
			kFrame = RunFrame(2);
		}
		EXPECT_TRUE(kFrame.bDrawn);
		// About 200 ms of 16.5 ms steps, minus the 2 ms each catching-up frame spends.
		EXPECT_GE(iUndrawn, 10);
		EXPECT_LE(iUndrawn, 14);
		// Game time never jumped: only the fixed steps were added.
		EXPECT_EQ(m_dwGameTime - c_dwGameBefore, m_dwStepTime - c_dwStepsBefore);
		EXPECT_TRUE(m_kLines.empty());
	}

	TEST_F(FrameLimiterTest, ALongStallMovesTheClocksForwardAndSkipsOneFrame)
	{
		struct SCase { const char* c_szName; uint32_t dwStallMs; bool bForgiven; };
		const SCase c_akCases[] =
		{
			{ "just under the limit", 499 + 17, false },	// the frame's own step is not lag
			{ "two seconds",         2000,      true  },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			SCOPED_TRACE(c_rkCase.c_szName);
			for (int i = 0; i < 40; ++i)
				RunFrame(2);	// catches up after a previous case, then runs in step
			m_kLines.clear();
			const SFrameResult c_kStall = RunFrame(c_rkCase.dwStallMs);
			EXPECT_TRUE(c_kStall.bLate);
			EXPECT_FALSE(c_kStall.bDrawn);
			if (!c_rkCase.bForgiven)
			{
				EXPECT_EQ(c_kStall.dwAdjust, 0u);
				EXPECT_TRUE(m_kLines.empty());
				continue;
			}
			EXPECT_GE(c_kStall.dwAdjust, 1980u);
			EXPECT_LE(c_kStall.dwAdjust, 2000u);
			ASSERT_EQ(m_kLines.size(), 1u);
			EXPECT_EQ(m_kLines[0].rfind("FrameSkip ", 0), 0u);
			EXPECT_NE(m_kLines[0].find(" " + std::to_string(c_kStall.dwAdjust) + "\n"), std::string::npos);
			// Only that frame is lost.
			EXPECT_TRUE(RunFrame(2).bDrawn);
		}
	}

	TEST(FrameLimiterLagTest, HalfASecondOfLagIsTheLimit)
	{
		struct SCase { const char* c_szName; uint32_t dwLateMs; bool bLate; uint32_t dwAdjust; };
		const SCase c_akCases[] =
		{
			{ "on time",             0, false,   0 },
			{ "one ms late",         1, true,    0 },
			{ "499 ms late",       499, true,    0 },
			{ "500 ms late",       500, true,  500 },
			{ "1000 ms late",     1000, true, 1000 },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			CFakeClock    kClock;
			CFrameLimiter kLimiter(kClock);
			int iLines = 0;
			kLimiter.SetLineSink([&](const char*) { ++iLines; });
			kLimiter.BeginFrame();
			kLimiter.AdvanceExpectedTime(16);
			kClock.m_dwNow += 16 + c_rkCase.dwLateMs;
			EXPECT_EQ(kLimiter.ApplyLateFrameRule(16), c_rkCase.dwAdjust) << c_rkCase.c_szName;
			EXPECT_EQ(kLimiter.IsLateFrame(), c_rkCase.bLate) << c_rkCase.c_szName;
			EXPECT_EQ(iLines, c_rkCase.dwAdjust ? 1 : 0) << c_rkCase.c_szName;
			// A late frame does not sleep; after a forgiven lag the next frame is on time again.
			kLimiter.EndFrame();
			EXPECT_EQ(kClock.m_iSleeps, 0) << c_rkCase.c_szName;
		}
	}

	TEST_F(FrameLimiterTest, TheDivisorFollowsTheSettingsAndTheWindow)
	{
		struct SCase { const char* c_szName; int32_t iFps30, iLowPower, iBgFps; bool bActive; int iDivisor; };
		const SCase c_akCases[] =
		{
			{ "active, no settings",     0, 0,  0, true,  1 },
			{ "FPS30",                   1, 0,  0, true,  2 },
			{ "power saving",            0, 1,  0, true,  2 },
			{ "BG_FPS while active",     0, 0,  2, true,  1 },
			{ "inactive, BG_FPS 0",      0, 0,  0, false, 1 },
			{ "inactive, BG_FPS 1",      0, 0,  1, false, 2 },
			{ "inactive, BG_FPS 2",      0, 0,  2, false, 4 },
			{ "inactive, BG_FPS 9",      0, 0,  9, false, 4 },
			{ "inactive, BG_FPS -1",     0, 0, -1, false, 1 },
			{ "inactive FPS30, BG_FPS 0", 1, 0, 0, false, 2 },
			{ "inactive FPS30, BG_FPS 1", 1, 0, 1, false, 2 },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			CFrameLimiter::SRenderSettings kSettings;
			kSettings.iFps30          = c_rkCase.iFps30;
			kSettings.iLowPowerActive = c_rkCase.iLowPower;
			kSettings.iBgFps          = c_rkCase.iBgFps;
			EXPECT_EQ(CFrameLimiter::GetRenderDivisor(kSettings, c_rkCase.bActive), c_rkCase.iDivisor) << c_rkCase.c_szName;
		}
	}

	TEST_F(FrameLimiterTest, DivisorSkippedFramesStillUpdateAndSleep)
	{
		struct SCase { const char* c_szName; int32_t iFps30, iBgFps; bool bActive; const char* c_szPattern; };
		const SCase c_akCases[] =
		{
			{ "FPS30 draws every second frame",          1, 0, true,  "-x-x-x-x" },
			{ "inactive BG_FPS 2 draws every fourth",    0, 2, false, "---x---x" },
		};
		for (const SCase& c_rkCase : c_akCases)
		{
			CFakeClock    kClock;
			CFrameLimiter kLimiter(kClock);
			CFrameLimiter::SRenderSettings kSettings;
			kSettings.iFps30 = c_rkCase.iFps30;
			kSettings.iBgFps = c_rkCase.iBgFps;
			std::string strPattern;
			for (int i = 0; i < 8; ++i)
			{
				kLimiter.BeginFrame();
				kLimiter.AdvanceExpectedTime(16);
				kClock.m_dwNow += 2;
				kLimiter.ApplyLateFrameRule(16);
				const bool c_bDraw = kLimiter.ShouldDraw(CFrameLimiter::GetRenderDivisor(kSettings, c_rkCase.bActive), false);
				strPattern += c_bDraw ? 'x' : '-';
				const int c_iSleeps = kClock.m_iSleeps;
				kLimiter.EndFrame();
				EXPECT_EQ(kClock.m_iSleeps, c_iSleeps + 1) << c_rkCase.c_szName << " frame " << i;
			}
			EXPECT_EQ(strPattern, c_rkCase.c_szPattern) << c_rkCase.c_szName;
		}
	}

	TEST_F(FrameLimiterTest, AMinimisedWindowDrawsNoSceneAndNeverCountsStartUpFrames)
	{
		m_kWindow.bMinimized = true;
		m_kSettings.iFps30   = 1;		// a minimised window is never divisor-skipped
		for (int i = 0; i < 100; ++i)
			EXPECT_FALSE(RunFrame(2).bDrawn);
		EXPECT_EQ(m_kLimiter.GetStartupFrameCount(), 0u);
		EXPECT_EQ(m_iStartupCalls, 0);
		EXPECT_EQ(m_kLimiter.GetLastRenderTime(), 0u);
	}

	TEST_F(FrameLimiterTest, TheStartUpMarkerGoesAfterSixtyPresentedFrames)
	{
		for (int i = 0; i < 59; ++i)
			ASSERT_TRUE(RunFrame(2).bDrawn);
		EXPECT_EQ(m_iStartupCalls, 0);
		RunFrame(2);
		EXPECT_EQ(m_iStartupCalls, 1);
		for (int i = 0; i < 100; ++i)
			RunFrame(2);
		EXPECT_EQ(m_iStartupCalls, 1);
		EXPECT_EQ(m_kLimiter.GetStartupFrameCount(), 60u);
	}

	TEST_F(FrameLimiterTest, TheStartUpMarkerFileIsRemovedByTheSettings)
	{
		std::ofstream("grafik_kontrol.tmp") << "1\n";
		ASSERT_TRUE(std::filesystem::exists("grafik_kontrol.tmp"));
		m_kLimiter.SetStartupCallback(&CPythonSystem::RemoveCrashGuard);
		for (int i = 0; i < 59; ++i)
			RunFrame(2);
		EXPECT_TRUE(std::filesystem::exists("grafik_kontrol.tmp"));
		RunFrame(2);
		EXPECT_FALSE(std::filesystem::exists("grafik_kontrol.tmp"));
	}

	TEST_F(FrameLimiterTest, HeavyFramesFeedTheSmoothedRenderTimeUnlessHeld)
	{
		// 10 ms of drawing with 6000 primitives: the smoothed time climbs from 0 towards 15 (r + 5
		// weighs in while r is above it) and never passes the cap.
		float fPrevious = 0.0f;
		for (int i = 0; i < 30; ++i)
		{
			RunFrame(1, 10, 6000);
			EXPECT_GE(m_kLimiter.GetRenderTime(), fPrevious);
			fPrevious = m_kLimiter.GetRenderTime();
		}
		EXPECT_GT(fPrevious, 0.0f);
		EXPECT_LE(fPrevious, 15.0f);
		EXPECT_FLOAT_EQ(m_kLimiter.GetFaceSpeed(), 600.0f);	// 6000 primitives in 10 ms

		// An inactive window holds the sampling: the value stays while frames are heavy.
		m_kWindow.bActive = false;
		const float c_fHeld = m_kLimiter.GetRenderTime();
		for (int i = 0; i < 5; ++i)
			RunFrame(1, 10, 6000);
		EXPECT_FLOAT_EQ(m_kLimiter.GetRenderTime(), c_fHeld);

		// Light frames never feed it.
		m_kWindow.bActive = true;
		m_kClock.m_dwNow += 1000;
		for (int i = 0; i < 40; ++i)
			RunFrame(1, 10, 100);
		EXPECT_FLOAT_EQ(m_kLimiter.GetFaceSpeed(), 600.0f);
	}

	TEST_F(FrameLimiterTest, TheSmoothedRenderTimeIsCappedAtAHundred)
	{
		for (int i = 0; i < 200; ++i)
			RunFrame(1, 400, 6000);
		EXPECT_LE(m_kLimiter.GetRenderTime(), 100.0f);
		EXPECT_GT(m_kLimiter.GetRenderTime(), 90.0f);
	}

	TEST_F(FrameLimiterTest, TheLateFrameRuleHoldsAcrossTheClockWrap)
	{
		m_kClock.m_dwNow = 0xFFFFFF00u;
		for (int i = 0; i < 40; ++i)
		{
			const SFrameResult c_kFrame = RunFrame(2);
			ASSERT_TRUE(c_kFrame.bDrawn) << i;
			ASSERT_FALSE(c_kFrame.bLate) << i;
		}
		EXPECT_LT(m_kClock.m_dwNow, 0x1000u);
	}

	// The test switch's values: whole milliseconds from 1 to the maximum, nothing else.
	TEST(FixedFrameSwitch, OnlyWholeStepsInRangeAreTaken)
	{
		struct SCase
		{
			const char* c_szValue;
			bool        bValid;
			uint32_t    dwStep;
		};
		const SCase c_akCases[] = {{"16", true, 16},   {"1", true, 1},     {"17", false, 0}, {"1000", false, 0}, {"0", false, 0}, {"4294967312", false, 0}, {"-16", false, 0}, {"16ms", false, 0},
		                           {" 16", false, 0},  {"", false, 0},     {"1.5", false, 0}};
		for (const SCase& c_rkCase : c_akCases)
		{
			bool bValid = !c_rkCase.bValid;
			EXPECT_EQ(ParseFixedFrameStep(c_rkCase.c_szValue, &bValid), c_rkCase.dwStep) << c_rkCase.c_szValue;
			EXPECT_EQ(bValid, c_rkCase.bValid) << c_rkCase.c_szValue;
		}
		bool bValid = true;
		EXPECT_EQ(ParseFixedFrameStep(nullptr, &bValid), 0u);
		EXPECT_FALSE(bValid);
	}

	// With the switch on, the clocks a frame reads stand still within the frame and move on by
	// the step at the next: the limiter with the system clock finds no frame late and draws every
	// one whatever the frames take, and its sleep returns at once; the calendar seconds count from
	// the fixed epoch (the random seed is taken from them). Off again, the wall clock runs.
	TEST(FixedFrameSwitch, EveryFrameMovesTheClocksByTheStep)
	{
		struct SWallClockAgain
		{
			~SWallClockAgain()
			{
				platform::SetFixedFrameStep(0);
				platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
			}
		} kWallClockAgain;
		platform::SetEnv("K4_FIXED_FRAME_MS", "16");
		ASSERT_EQ(ApplyFixedFrameSwitch(), 16u);
		SetTimerBase();
		const uint32_t c_dwStart = ELTimer_GetMSec();
		EXPECT_EQ(c_dwStart, uint32_t(platform::FIXED_CLOCK_START_MS));
		EXPECT_EQ(platform::GetCalendarSeconds(), int64_t(platform::FIXED_CLOCK_EPOCH));

		CSystemFrameClock kClock;
		CFrameLimiter     kLimiter(kClock);
		std::vector<std::string> vecLines;
		kLimiter.SetLineSink([&vecLines](const char* c_szLine) { vecLines.push_back(c_szLine); });
		for (uint32_t i = 0; i < 300; ++i)
		{
			platform::AdvanceFixedFrameClock();
			UpdateFrameMillisecond();
			kLimiter.BeginFrame();
			const uint32_t c_dwStep = i % 2 == 0 ? 17 : 16;
			kLimiter.AdvanceExpectedTime(c_dwStep);
			kLimiter.MarkUpdateStart();
			platform::SleepMs(1);	// work that takes wall-clock time
			ASSERT_EQ(ELTimer_GetMSec(), c_dwStart + 16u * (i + 1)) << i;
			ASSERT_EQ(GetFrameMillisecond(), ElapsedMSec()) << i;
			kLimiter.MarkUpdateEnd();
			ASSERT_EQ(kLimiter.ApplyLateFrameRule(c_dwStep), 0u) << i;
			ASSERT_TRUE(kLimiter.ShouldDraw(1, false)) << i;
			ASSERT_TRUE(kLimiter.BeginRender(true, false));
			kLimiter.EndRender(10);
			kLimiter.EndFrame();
		}
		EXPECT_EQ(kLimiter.GetUpdateTime(), 0u);
		EXPECT_EQ(platform::GetCalendarSeconds(), int64_t(platform::FIXED_CLOCK_EPOCH) + 4);	// 4800 ms
		EXPECT_TRUE(vecLines.empty());
		kClock.Sleep(3600000u);	// returns at once (an hour's sleep would end the test by its time-out)

		platform::SetFixedFrameStep(0);
		const uint32_t c_dwWall = platform::TimeGetTime();
		platform::SleepMs(5);
		EXPECT_GE(platform::TimeGetTime() - c_dwWall, 5u);
	}

	// A value the switch refuses leaves the wall clock, with an error line.
	TEST(FixedFrameSwitch, ARefusedValueLeavesTheWallClock)
	{
		platform::SetEnv("K4_FIXED_FRAME_MS", "fast");
		testing::internal::CaptureStderr();
		EXPECT_EQ(ApplyFixedFrameSwitch(), 0u);
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		EXPECT_NE(c_strErr.find("SYSERR: K4_FIXED_FRAME_MS=fast"), std::string::npos) << c_strErr;
		EXPECT_EQ(platform::GetFixedFrameStep(), 0u);
		EXPECT_EQ(ApplyFixedFrameSwitch(), 0u) << "unset";
	}

	// The lockstep switch: a folder that is not private and a place where nothing listens are
	// each refused with their line; a wait bound out of range says which bound holds instead.
	TEST(FixedFrameSwitch, TheLockstepSwitchSaysWhyItDidNotConnect)
	{
		std::filesystem::create_directories("open");
		std::filesystem::permissions("open", std::filesystem::perms::all, std::filesystem::perm_options::replace);
		std::filesystem::create_directories("own");
		std::filesystem::permissions("own", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
		struct SCase
		{
			const char* c_szPath;
			const char* c_szWait;	// null: unset
			const char* c_szLines[2];
		} const c_akCases[] = {
			{"open/frames.sock", nullptr, {"SYSERR: K4_FRAME_LOCKSTEP=open/frames.sock: its folder open is not a private folder", ""}},
			{"own/frames.sock", nullptr, {"SYSERR: K4_FRAME_LOCKSTEP=own/frames.sock: nothing listens there; the frames run free", ""}},
			{"own/frames.sock", "0", {"SYSERR: K4_FRAME_LOCKSTEP_WAIT_MS=0 is not 1 to 600000; a frame waits 60000 ms", "nothing listens"}},
			{"own/frames.sock", "5s", {"SYSERR: K4_FRAME_LOCKSTEP_WAIT_MS=5s is not 1 to 600000", "nothing listens"}},
		};
		platform::SetFixedFrameStep(16);
		for (const SCase& c_rk : c_akCases)
		{
			SCOPED_TRACE(c_rk.c_szPath);
			platform::SetEnv("K4_FRAME_LOCKSTEP", c_rk.c_szPath);
			platform::SetEnv("K4_FRAME_LOCKSTEP_WAIT_MS", c_rk.c_szWait);
			testing::internal::CaptureStderr();
			EXPECT_FALSE(ApplyFrameLockstepSwitch());
			const std::string c_strErr = testing::internal::GetCapturedStderr();
			for (const char* c_szLine : c_rk.c_szLines)
				EXPECT_NE(c_strErr.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strErr;
		}
		platform::SetEnv("K4_FRAME_LOCKSTEP", nullptr);
		platform::SetEnv("K4_FRAME_LOCKSTEP_WAIT_MS", nullptr);
		platform::SetFixedFrameStep(0);
	}
}
