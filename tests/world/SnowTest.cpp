// The snow around the player: emission per update, the maximum, the pool that hands retired
// flakes out again, the centre rule and the emission point ahead of the camera. The game clock
// is a fake.
#include "graphics/Camera.h"
#include "world/SkyClock.h"
#include "world/SnowEnvironment.h"
#include "world/SnowParticle.h"

#include "base/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
	uint32_t s_dwGame = 0;
	uint32_t FakeGame() { return s_dwGame; }

	class SnowTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			s_dwGame = 10000;
			SetSkyClocks(nullptr, FakeGame);
			SetRandomSeed(11);
			// Puts the eye at the origin looking along +y, which makes the emission point easy to
			// work out by hand.
			m_kCameras.GetCurrentCamera()->SetViewParams(SVector3(0, 0, 0), SVector3(0, 1, 0), SVector3(0, 0, 1));
		}
		void TearDown() override
		{
			// The pool of retired flakes is shared by all snow objects. Emptying it here lets the
			// next test start without flakes left from this one.
			m_kSnow.Destroy();
			SetSkyClocks(nullptr, nullptr);
		}

		// Enables emission without buffers (no device here).
		void Start() { m_kSnow.Enable(); }

		CCameraManager   m_kCameras;
		CSnowEnvironment m_kSnow;
	};
}

TEST_F(SnowTest, EmitsTenAFrameUpToTheMaximum)
{
	m_kSnow.SetMaxParticleCount(25);
	m_kSnow.Update();
	EXPECT_EQ(m_kSnow.GetParticleCount(), 0u) << "disabled and empty: nothing";
	Start();
	// Each update adds ten flakes until the maximum cuts the last batch short: 20 + 5 = 25. The
	// clock stands still, so no flake retires in between.
	for (uint32_t uExpected : {10u, 20u, 25u, 25u})
	{
		m_kSnow.Update();
		EXPECT_EQ(m_kSnow.GetParticleCount(), uExpected);
	}
	const CSnowEnvironment c_kFresh;
	EXPECT_EQ(c_kFresh.GetMaxParticleCount(), 3000u);
}

TEST_F(SnowTest, FlakesStartAroundThePointAheadOfTheCamera)
{
	m_kSnow.SetCenter(SVector3(100, 100, 100));
	EXPECT_EQ(m_kSnow.GetCenter(), SVector3(0, 0, 0)) << "not snowing and no flakes: the centre stays";
	Start();
	m_kSnow.SetCenter(SVector3(1000, 2000, 300));
	m_kSnow.Update();
	const SVector3 c_v3Emission(1000, 2000 + 3500, 300);	// the camera looks along +y
	ASSERT_EQ(m_kSnow.GetParticleCount(), 10u);
	for (const CSnowParticle* c_pk : m_kSnow.GetParticles())
	{
		const SVector3& c_rv = c_pk->GetPosition();
		// The flakes start inside a flat disc of radius 7000 around the point, 1500 to 2000 units
		// above it. The extra 0.01 allows for float rounding.
		EXPECT_LE(std::hypot(c_rv.x - c_v3Emission.x, c_rv.y - c_v3Emission.y), 7000.0f + 0.01f);
		EXPECT_GE(c_rv.z - c_v3Emission.z, 1500.0f);
		EXPECT_LE(c_rv.z - c_v3Emission.z, 2000.0f);
		EXPECT_GE(c_pk->GetWidth(), 2.0f);
		EXPECT_LE(c_pk->GetWidth(), 7.0f);
	}
	// Disabling stops emission but keeps the flakes already in the air, and the centre follows the
	// player as long as there are any.
	m_kSnow.Disable();
	m_kSnow.SetCenter(SVector3(1, 2, 3));
	EXPECT_EQ(m_kSnow.GetCenter(), SVector3(1, 2, 3)) << "flakes remain: the centre still follows";
}

TEST_F(SnowTest, RetiredFlakesGoBackToThePoolAndComeOutAgain)
{
	Start();
	m_kSnow.Update();
	std::set<const CSnowParticle*> setFirst(m_kSnow.GetParticles().begin(), m_kSnow.GetParticles().end());
	ASSERT_EQ(setFirst.size(), 10u);
	// Taken while ten flakes are in the air, so the checks below compare differences and do not
	// rely on a fixed pool size.
	const uint32_t c_uPoolBefore = CSnowEnvironment::GetPoolSize();

	m_kSnow.Disable();
	s_dwGame += 60000;	// 60 s at 50 units a second at least: every flake falls past the limit
	m_kSnow.Update();
	EXPECT_EQ(m_kSnow.GetParticleCount(), 0u);
	EXPECT_EQ(CSnowEnvironment::GetPoolSize(), c_uPoolBefore + 10);
	m_kSnow.SetCenter(SVector3(5, 5, 5));
	EXPECT_EQ(m_kSnow.GetCenter(), SVector3(0, 0, 0)) << "no flakes left and not snowing: the centre stays";
	m_kSnow.Update();
	EXPECT_EQ(m_kSnow.GetParticleCount(), 0u) << "disabled: no emission";

	// Ten flakes leave the pool again and must be the same objects as before, compared by address.
	// Older flakes in the pool could come out instead, so this relies on the pool being emptied
	// between tests.
	Start();
	m_kSnow.Update();
	EXPECT_EQ(CSnowEnvironment::GetPoolSize(), c_uPoolBefore);
	for (const CSnowParticle* c_pk : m_kSnow.GetParticles())
		EXPECT_EQ(setFirst.count(c_pk), 1u) << "a pooled flake is reused";

	m_kSnow.Destroy();
	EXPECT_EQ(CSnowEnvironment::GetPoolSize(), 0u);
	EXPECT_EQ(m_kSnow.GetParticleCount(), 0u);
	EXPECT_FALSE(m_kSnow.IsEnable());
}

TEST_F(SnowTest, NoCameraNoUpdate)
{
	Start();
	// No camera has this number. Without a camera there is no emission point, so even enabled snow
	// must emit nothing.
	m_kCameras.SetCurrentCamera(77);
	m_kSnow.Update();
	EXPECT_EQ(m_kSnow.GetParticleCount(), 0u);
}

TEST_F(SnowTest, BillboardCorners)
{
	CSnowParticle kFlake;
	kFlake.Init(SVector3(0, 0, 0));
	kFlake.SetPosition(SVector3(10, 20, 30));
	kFlake.SetCameraVertex(SVector3(1, 0, 0), SVector3(0, 0, 1));
	CSnowParticle::SVertex v[4];
	kFlake.GetVerticies(v[0], v[1], v[2], v[3]);
	const float c_fW = kFlake.GetWidth(), c_fH = kFlake.GetHeight();
	// Signs along the right and up vectors, then u and v. A corner lies a full width and height
	// away from the centre, so the flake drawn is twice as wide and high as GetWidth and GetHeight
	// say.
	const float c_af[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_FLOAT_EQ(v[i].x, 10 + c_af[i][0] * c_fW) << i;
		EXPECT_FLOAT_EQ(v[i].z, 30 + c_af[i][1] * c_fH) << i;
		EXPECT_EQ(v[i].u, c_af[i][2]) << i;
		EXPECT_EQ(v[i].v, c_af[i][3]) << i;
	}
}

TEST_F(SnowTest, WithoutItsImageTheSnowStillFalls)
{
	ASSERT_TRUE(m_kSnow.Create()) << "the buffers are made without the image";
	EXPECT_TRUE(m_kSnow.IsCreated());
	// Create only prepares the buffers. Snow starts with the separate call to Enable.
	EXPECT_FALSE(m_kSnow.IsEnable());
	m_kSnow.Enable();
	m_kSnow.Update();
	EXPECT_EQ(m_kSnow.GetParticleCount(), 10u);
	m_kSnow.Render();
	EXPECT_EQ(m_kSnow.GetDrawnParticleCount(), 0u) << "no device here: nothing is drawn, nothing breaks";
}
