// The weapon trace: the pool, the binding to a part, point recording on the fixed-step clock, the
// curves' sample counts and alphas, merged points of equal age, and the strip that fades after
// the trace is switched off.
#include "actor/WeaponTrace.h"

#include "base/Timer.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modeltest;

namespace
{
	class CWeaponTraceTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			m_kTimer.SetFixedStep();
			m_kTimer.Advance();
			// A one-bone weapon whose box is the cube of half-size 1 around its bone.
			m_pkWeapon = LoadThing("sword.gr2", K4Model::WriteContainer(OneModel(Chain(1), {RigidOn("b0", 4, 0)})));
			m_kOwner.ReserveModelThing(2);
			m_kOwner.ReserveModelInstance(2);
			m_kOwner.RegisterModelThing(1, m_pkWeapon.get());
			ASSERT_TRUE(m_kOwner.SetModelInstance(1, 1, 0));
			m_kOwner.SetPosition(0.0f, 0.0f, 0.0f);
			m_kOwner.UpdateTransform();
		}
		void TearDown() override
		{
			m_kOwner.OnClear();
			CWeaponTrace::DestroyPool();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
		}

		// One frame: the clock steps, the owner stands at (x, y, 1), the trace records.
		void Frame(CWeaponTrace& rkTrace, float x, float y, float fRange = 1.0f)
		{
			m_kTimer.Advance();
			rkTrace.SetPosition(x, y, 1.0f);
			rkTrace.Update(fRange);
		}
		CWeaponTrace* BoundTrace()
		{
			CWeaponTrace* pkTrace = CWeaponTrace::New();
			EXPECT_TRUE(pkTrace->SetWeaponInstance(&m_kOwner, 1));
			pkTrace->TurnOn();
			return pkTrace;
		}

		CTimer                         m_kTimer;
		SDecisions                     m_kDecisions{0, 0};
		std::unique_ptr<CGraphicThing> m_pkWeapon;
		CGraphicThingInstance          m_kOwner;
	};

	bool Finite(const SPDTVertex& c_rk)
	{
		return std::isfinite(c_rk.x) && std::isfinite(c_rk.y) && std::isfinite(c_rk.z) && std::isfinite(c_rk.u);
	}
	uint32_t Alpha(const SPDTVertex& c_rk) { return c_rk.dwColor >> 24; }
}

TEST(WeaponTraceAlpha, TipAlphaByAge)
{
	struct SCase { const char* c_szName; float fAge; uint32_t dwAlpha; };
	const SCase c_akCases[] = {
		{"newest", 0.0f, 77}, {"a quarter", 0.045f, 32}, {"half the lifetime", 0.09f, 0}, {"past half", 0.12f, 0},
		{"past the lifetime", 0.5f, 0}, {"negative age limited to 0", -1.0f, 77},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(WeaponTraceTipAlpha(c.fAge, 0.18f), c.dwAlpha) << c.c_szName;
}

TEST_F(CWeaponTraceTest, PoolReusesTheLastFreedTraceCleared)
{
	// The created count runs over the pool's whole life; this case counts from its own start.
	const uint32_t c_dwCreatedBefore = CWeaponTrace::GetPool().GetCreatedCount();
	CWeaponTrace* pkTrace = BoundTrace();
	pkTrace->UseTexture();
	Frame(*pkTrace, 0, 0);
	const float c_fLength = pkTrace->GetLength();
	CWeaponTrace::Delete(pkTrace);
	EXPECT_EQ(CWeaponTrace::GetPool().GetFreeCount(), 1u);
	CWeaponTrace* pkAgain = CWeaponTrace::New();
	EXPECT_EQ(pkAgain, pkTrace);
	EXPECT_TRUE(pkAgain->GetPoints().kTip.empty());
	EXPECT_FALSE(pkAgain->IsActive());
	EXPECT_FALSE(pkAgain->IsUsingTexture());
	EXPECT_FALSE(pkAgain->IsBound());
	EXPECT_FLOAT_EQ(pkAgain->GetLifetime(), 0.18f);
	EXPECT_FLOAT_EQ(pkAgain->GetLength(), c_fLength);	// the length survives the reset
	CWeaponTrace* pkNew = CWeaponTrace::New();
	EXPECT_NE(pkNew, pkAgain);
	EXPECT_EQ(CWeaponTrace::GetPool().GetCreatedCount(), c_dwCreatedBefore + 2u);
	CWeaponTrace::Delete(pkAgain);
	CWeaponTrace::Delete(pkNew);
	CWeaponTrace::Delete(nullptr);
}

TEST_F(CWeaponTraceTest, BindingMeasuresTheBladeAndAPartWithoutModelStaysUnbound)
{
	CWeaponTrace* pkTrace = BoundTrace();
	EXPECT_TRUE(pkTrace->IsBound());
	EXPECT_EQ(pkTrace->GetPart(), 1u);
	EXPECT_NEAR(pkTrace->GetLength(), std::sqrt(3.0f), 1e-4f);	// bone at the box's centre

	// The tip lies range x length along the bone's z: straight above the base here.
	Frame(*pkTrace, 5.0f, 0.0f, 2.0f);
	ASSERT_EQ(pkTrace->GetPoints().kTip.size(), 1u);
	const SVector3 c_kBase = pkTrace->GetPoints().kBase[0].kPosition;
	const SVector3 c_kTip  = pkTrace->GetPoints().kTip[0].kPosition;
	EXPECT_NEAR(c_kBase.x, 5.0f, 1e-4f);
	EXPECT_NEAR(c_kTip.z - c_kBase.z, 2.0f * std::sqrt(3.0f), 1e-3f);

	CWeaponTrace* pkUnbound = CWeaponTrace::New();
	EXPECT_FALSE(pkUnbound->SetWeaponInstance(&m_kOwner, 0));	// part 0 has no model
	EXPECT_FALSE(pkUnbound->SetWeaponInstance(nullptr, 1));
	EXPECT_FALSE(pkUnbound->IsBound());
	pkUnbound->TurnOn();
	for (int i = 0; i < 3; ++i)
		Frame(*pkUnbound, float(i), 0.0f);
	EXPECT_TRUE(pkUnbound->GetPoints().kTip.empty());
	EXPECT_FALSE(pkUnbound->BuildVertex());
	CWeaponTrace::Delete(pkTrace);
	CWeaponTrace::Delete(pkUnbound);
}

TEST_F(CWeaponTraceTest, ALongSwingSamplesSixtyPointsPerCurve)
{
	CWeaponTrace* pkTrace = BoundTrace();
	for (int i = 0; i < 20; ++i)	// about 0.33 s of frames
		Frame(*pkTrace, 3.0f * std::cos(0.2f * float(i)), 3.0f * std::sin(0.2f * float(i)));
	ASSERT_GT(pkTrace->GetPoints().kTip.back().fAge, 0.18f);
	ASSERT_TRUE(pkTrace->BuildVertex());
	const std::vector<SPDTVertex>& c_rv = pkTrace->GetVertices();
	ASSERT_EQ(c_rv.size(), 120u);	// 118 triangles

	// Pairs of tip then base; the curves start at the newest points.
	const SVector3 c_kTip0  = pkTrace->GetPoints().kTip[0].kPosition;
	const SVector3 c_kBase0 = pkTrace->GetPoints().kBase[0].kPosition;
	EXPECT_NEAR(c_rv[0].x, c_kTip0.x, 1e-4f);
	EXPECT_NEAR(c_rv[0].z, c_kTip0.z, 1e-4f);
	EXPECT_NEAR(c_rv[1].x, c_kBase0.x, 1e-4f);
	EXPECT_NEAR(c_rv[1].z, c_kBase0.z, 1e-4f);
	EXPECT_EQ(Alpha(c_rv[0]), 77u);
	for (size_t k = 0; k < c_rv.size(); k += 2)
	{
		const float c_fOffset = 0.003f * float(k / 2);
		ASSERT_TRUE(Finite(c_rv[k]) && Finite(c_rv[k + 1])) << k;
		EXPECT_EQ(c_rv[k].dwColor & 0xFFFFFFu, 0x4DCCFFu);
		EXPECT_EQ(c_rv[k + 1].dwColor, 0x004DCCFFu) << "every base vertex is transparent";
		EXPECT_FLOAT_EQ(c_rv[k].v, 0.0f);
		EXPECT_FLOAT_EQ(c_rv[k + 1].v, 1.0f);
		EXPECT_NEAR(c_rv[k].u, c_fOffset / 0.18f, 1e-3f);
		if (c_fOffset >= 0.0905f)
		{
			EXPECT_EQ(Alpha(c_rv[k]), 0u) << k;
		}
		if (k > 0)
		{
			EXPECT_LE(Alpha(c_rv[k]), Alpha(c_rv[k - 2]));
		}
	}
	CWeaponTrace::Delete(pkTrace);
}

TEST_F(CWeaponTraceTest, TwoPointsMakeOneStraightSegment)
{
	CWeaponTrace* pkTrace = BoundTrace();
	Frame(*pkTrace, 0.0f, 0.0f);
	Frame(*pkTrace, 1.0f, 0.0f);
	ASSERT_EQ(pkTrace->GetPoints().kTip.size(), 2u);
	const float c_fAge = pkTrace->GetPoints().kTip[1].fAge;	// one frame step
	ASSERT_TRUE(pkTrace->BuildVertex());
	const std::vector<SPDTVertex>& c_rv = pkTrace->GetVertices();
	ASSERT_EQ(c_rv.size(), 2u * (size_t(c_fAge / 0.003f) + 1u));
	// With the first and last rows alone the tangents are the chord: the curve is the line.
	for (size_t k = 0; k < c_rv.size(); k += 2)
	{
		const float c_fOffset = c_rv[k].u * 0.18f;
		EXPECT_NEAR(c_rv[k].x, 1.0f - c_fOffset / c_fAge, 1e-3f) << k;
		EXPECT_NEAR(c_rv[k + 1].x, 1.0f - c_fOffset / c_fAge, 1e-3f) << k;
	}
	CWeaponTrace::Delete(pkTrace);
}

TEST_F(CWeaponTraceTest, PointsOfEqualAgeAreMergedBeforeTheCurve)
{
	CWeaponTrace* pkTrace = BoundTrace();
	for (int i = 0; i < 5; ++i)
		Frame(*pkTrace, float(i), 0.0f);
	ASSERT_TRUE(pkTrace->BuildVertex());
	const size_t c_uCount = pkTrace->GetVertices().size();
	pkTrace->SetPosition(4.5f, 0.0f, 1.0f);
	pkTrace->Update(1.0f);	// a second update in the same frame: two points of age 0
	ASSERT_EQ(pkTrace->GetPoints().kTip[0].fAge, pkTrace->GetPoints().kTip[1].fAge);
	ASSERT_TRUE(pkTrace->BuildVertex());
	EXPECT_EQ(pkTrace->GetVertices().size(), c_uCount);
	for (const SPDTVertex& c_rk : pkTrace->GetVertices())
		ASSERT_TRUE(Finite(c_rk));
	EXPECT_NEAR(pkTrace->GetVertices()[0].x, 4.5f, 1e-4f);	// the newest of the pair stands

	// Two points of one age only: nothing to build, the old strip kept.
	CWeaponTrace* pkPair = BoundTrace();
	pkPair->SetPosition(0.0f, 0.0f, 1.0f);
	pkPair->Update(1.0f);
	pkPair->Update(1.0f);
	ASSERT_EQ(pkPair->GetPoints().kTip.size(), 2u);
	EXPECT_FALSE(pkPair->BuildVertex());
	EXPECT_TRUE(pkPair->GetVertices().empty());
	CWeaponTrace::Delete(pkTrace);
	CWeaponTrace::Delete(pkPair);
}

TEST_F(CWeaponTraceTest, ASwitchedOffTraceThinsAndFadesUntilNothingIsLeft)
{
	CWeaponTrace* pkTrace = BoundTrace();
	for (int i = 0; i < 20; ++i)
		Frame(*pkTrace, 3.0f * std::cos(0.2f * float(i)), 3.0f * std::sin(0.2f * float(i)));
	pkTrace->TurnOff();
	ASSERT_TRUE(pkTrace->BuildVertex());
	size_t   uCount = pkTrace->GetVertices().size();
	uint32_t dwAlpha = Alpha(pkTrace->GetVertices()[0]);
	int      iFrames = 0;
	for (;; ++iFrames)
	{
		ASSERT_LT(iFrames, 30);
		Frame(*pkTrace, 0.0f, 0.0f);	// the position no longer matters
		const std::vector<SPDTVertex> c_vecOld = pkTrace->GetVertices();
		if (!pkTrace->BuildVertex())
		{
			EXPECT_EQ(pkTrace->GetVertices().size(), c_vecOld.size()) << "left as it was";
			break;
		}
		EXPECT_LE(pkTrace->GetVertices().size(), uCount);
		EXPECT_LE(Alpha(pkTrace->GetVertices()[0]), dwAlpha);
		uCount  = pkTrace->GetVertices().size();
		dwAlpha = Alpha(pkTrace->GetVertices()[0]);
	}
	EXPECT_GE(iFrames, 9);	// about 0.16 s until the last segment's end passes the lifetime
	EXPECT_EQ(pkTrace->GetPoints().kTip.size(), 1u);
	EXPECT_EQ(dwAlpha, 0u);
	CWeaponTrace::Delete(pkTrace);
}

TEST_F(CWeaponTraceTest, NoPointsBelowTheGroundOrWhileOff)
{
	CWeaponTrace* pkTrace = BoundTrace();
	m_kTimer.Advance();
	pkTrace->SetPosition(0.0f, 0.0f, 0.00005f);
	pkTrace->Update(1.0f);
	EXPECT_TRUE(pkTrace->GetPoints().kTip.empty());
	pkTrace->SetPosition(0.0f, 0.0f, 0.0001f);	// exactly the limit records
	pkTrace->Update(1.0f);
	EXPECT_EQ(pkTrace->GetPoints().kTip.size(), 1u);
	pkTrace->TurnOff();
	Frame(*pkTrace, 1.0f, 0.0f);
	EXPECT_EQ(pkTrace->GetPoints().kTip.size(), 1u);
	EXPECT_FALSE(pkTrace->BuildVertex());
	CWeaponTrace::Delete(pkTrace);
}
