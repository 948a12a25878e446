// The flying objects meet a real map through their map link: the map manager answers the
// ground under a flight, so an arrow shot down a hillside stops where it reaches the ground;
// without the link it flies on to the end of its range.
#include "actor/FlyEventHandler.h"
#include "actor/FlyTarget.h"
#include "actor/FlyingInstance.h"
#include "actor/FlyingManager.h"
#include "effect/EffectClock.h"
#include "tests/world/MapFrontSupport.h"
#include "tools/k4fly/FlyWriter.h"
#include "world/MapManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fronttest::Named;

namespace
{
	constexpr const char c_szFlight[] = "d:/vesk work/effect/arrow_down.msf";

	class CRecordingHandler : public IFlyEventHandler
	{
	public:
		void OnOutOfRange() override { m_vecCalls.push_back("range"); }
		void OnHitBackground() override { m_vecCalls.push_back("background"); }

		std::vector<std::string> m_vecCalls;
	};

	class MapFlight : public testing::Test
	{
	protected:
		void SetUp() override
		{
			fronttest::SMap kMap = Named("flyhill");
			kMap.wHeight = 800;
			m_kWorld.AddMap(kMap);
			// 400 units a second over 3000 units; 0.125 s steps make 50 units each.
			FlyWriter::SFlyingData kArrow;
			kArrow.fInitialVelocity = 400.0f;
			kArrow.fRange           = 3000.0f;
			kArrow.iHitOnBackground = 1;
			m_kWorld.AddFile(c_szFlight, FlyWriter::WriteFlyingData(kArrow));
			ASSERT_TRUE(m_kWorld.Seal());
			bool bLoaded = false;
			const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = m_kMap.LoadMap("flyhill", 12800.0f, 12800.0f, 0.0f); });
			ASSERT_TRUE(bLoaded) << c_strErrors;
			m_fGround = m_kMap.GetTerrainHeight(12800.0f, 12800.0f);
			ASSERT_GT(m_fGround, 100.0f);
			ASSERT_TRUE(m_kFlights.RegisterFlyingData(c_szFlight, &m_dwFlight));
			SetEffectTestClock(&m_fNow, &m_fElapsed);
		}
		void TearDown() override { SetEffectTestClock(nullptr, nullptr); }

		// An arrow from 100 over the ground towards a point 4000 units on and 300 under the
		// ground (map y grows, the drawing frame's y falls); the steps until it is gone.
		int ShootDownTheHill()
		{
			const SVector3 c_kStart(12800.0f, -12800.0f, m_fGround + 100.0f);
			const CFlyTarget c_kTarget(SVector3(12800.0f, -16800.0f, m_fGround - 300.0f));
			CFlyingInstance* pkArrow = m_kFlights.CreateFlyInstance(m_dwFlight, c_kStart, c_kTarget, false);
			EXPECT_NE(pkArrow, nullptr);
			if (!pkArrow)
				return 0;
			pkArrow->SetEventHandler(&m_kHandler);
			int iSteps = 0;
			while (m_kFlights.GetInstanceCount() && iSteps < 200)
			{
				m_fElapsed = 0.125f;
				m_fNow += m_fElapsed;
				m_kFlights.Update();
				++iSteps;
			}
			return iSteps;
		}

		fronttest::CFrontWorld  m_kWorld;
		fronttest::CApplication m_kApplication;
		CEffectManager          m_kEffects;
		CCullingManager         m_kCulling;
		CMapManager             m_kMap;
		CFlyingManager          m_kFlights;
		CRecordingHandler       m_kHandler;
		uint32_t                m_dwFlight = 0;
		float                   m_fGround  = 0.0f;
		float                   m_fNow     = 0.0f;
		float                   m_fElapsed = 0.0f;
	};
}

TEST_F(MapFlight, AnArrowStopsWhereItReachesTheMapsGround)
{
	m_kFlights.SetMapLink(&m_kMap);
	// The path falls 400 in about 4020: it meets the flat ground a quarter of the way, after about
	// 1005 units, which the 21st step of 50 passes.
	EXPECT_EQ(ShootDownTheHill(), 21);
	EXPECT_EQ(m_kHandler.m_vecCalls, std::vector<std::string>{"background"});
}

TEST_F(MapFlight, WithoutTheMapLinkItFliesThroughTheGroundToItsRange)
{
	m_kFlights.SetMapLink(nullptr);
	EXPECT_EQ(ShootDownTheHill(), 61);	// 3000 units of 50 a step: the 61st leaves the range
	EXPECT_EQ(m_kHandler.m_vecCalls, std::vector<std::string>{"range"});
}
