// Particle quads, the immediate buffer, prepared blocks with their end marks, the view-volume
// early-out, and the statistics lines with their slots; no device (draws go nowhere).
#include "effect/EffectData.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "ParticleTestSupport.h"
#include "base/TextFileLoader.h"
#include "effect/ParticlePool.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
	void ExpectNear(const SVector3& a, const SVector3& b, const char* c_szWhat)
	{
		EXPECT_NEAR(a.x, b.x, 1e-4f) << c_szWhat;
		EXPECT_NEAR(a.y, b.y, 1e-4f) << c_szWhat;
		EXPECT_NEAR(a.z, b.z, 1e-4f) << c_szWhat;
	}

	// A view volume of x and y in -100..100 around the origin (orthographic, identity view).
	void SetTestFrustum()
	{
		SMatrix kProjection;
		MatrixOrtho(&kProjection, 200.0f, 200.0f, -1000.0f, 1000.0f);
		CFrustum kFrustum;
		kFrustum.BuildViewFrustum(kProjection);
		CScreen::GetFrustum() = kFrustum;
	}

	class CDrawTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			SetTestFrustum();
			SetParticleBillboardVectors(SVector3(0, 0, 1), SVector3(-1, 0, 0), SVector3(0, 1, 0));
		}
		void TearDown() override
		{
			m_kSystem.Destroy();
			GetParticlePool().Destroy();
			CGraphicImageInstance::DestroyPool();
		}

		// A system whose particles are placed by hand, one texture, the given billboard type.
		void Load(int iBillboard, int iStretch = 0)
		{
			EffectWriter::SParticleGroup kGroup;
			kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 0.0f}};
			kGroup.kEmitter.LifeTime               = {{0.0f, 10.0f}};
			kGroup.kParticle.iBillboardType        = iBillboard;
			kGroup.kParticle.iStretch              = iStretch;
			kGroup.kParticle.vecTextures           = {"a.png"};
			ASSERT_TRUE(particletest::LoadParticleGroup(kGroup, &m_kData));
			m_kSystem.Destroy();
			m_kSystem.SetDataPointer(&m_kData);
		}

		// Particle p of size 2 x 3 at a position, put in list 0 through the emission path.
		CParticleInstance Particle(const SVector3& c_rv3Position) const
		{
			CParticleInstance kParticle;
			kParticle.m_pParticleProperty = m_kData.GetParticlePropertyPointer();
			kParticle.m_v3Position        = c_rv3Position;
			kParticle.m_v3LastPosition    = c_rv3Position;
			kParticle.m_v2HalfSize        = SVector2{2.0f, 3.0f};
			return kParticle;
		}

		// The system drawn at once through its own draw (nothing prepared this frame): the
		// draws it made, each of the immediate buffer.
		uint32_t ImmediateDraws()
		{
			CStateManager kStates;
			CGraphicDevice::ResetDrawCounts();
			m_kSystem.CEffectElementBaseInstance::Render();
			return CGraphicDevice::GetDrawCounts().uStateManagerDraws;
		}

		CParticleSystemData     m_kData;
		CParticleSystemInstance m_kSystem;
	};
}

TEST_F(CDrawTest, QuadAxesPerBillboardType)
{
	Load(CParticleProperty::BILLBOARD_TYPE_LIE);
	CParticleInstance kParticle = Particle(SVector3(10, 20, 30));
	kParticle.m_fRotation = 90.0f;
	SVector3 av3[4];
	kParticle.ComputeQuad(nullptr, av3);
	// A = (1, 0, 0), B = (0, -1, 0): X = -2 A, Y = 3 B; corner 0 = P - Y + X.
	ExpectNear(av3[0], SVector3(10 - 2, 20 + 3, 30), "lie 0");
	ExpectNear(av3[3], SVector3(10 + 2, 20 - 3, 30), "lie 3");

	Load(CParticleProperty::BILLBOARD_TYPE_ALL);
	kParticle = Particle(SVector3(0, 0, 0));
	kParticle.ComputeQuad(nullptr, av3);
	// A = camera up (0, 0, 1), B = -cross (1, 0, 0).
	ExpectNear(av3[0], SVector3(-3, 0, -2), "facing 0");
	ExpectNear(av3[2], SVector3(3, 0, -2), "facing 2");
}

TEST_F(CDrawTest, AStretchedParticleAtRestStandsAlongTheVerticalWithItsHeight)
{
	Load(CParticleProperty::BILLBOARD_TYPE_ALL, 1);
	CParticleInstance kParticle = Particle(SVector3(5, 5, 5));
	SVector3 av3[4];
	kParticle.ComputeQuad(nullptr, av3);
	EXPECT_NEAR(av3[2].z - av3[0].z, 6.0f, 1e-4f);	// 2 × 3 along (0, 0, 1)
	EXPECT_NEAR(av3[0].x - av3[1].x, 4.0f, 1e-4f);	// width along (0, 0, 1) × view
	// Moving straight along the view keeps a finite width (the camera's right).
	kParticle.m_v3LastPosition = SVector3(5, 0, 5);
	kParticle.ComputeQuad(nullptr, av3);
	for (const SVector3& c_rv3 : av3)
		EXPECT_TRUE(IsFiniteVector(c_rv3));
	EXPECT_GT(Vec3Length(av3[0] - av3[1]), 3.9f);
}

TEST_F(CDrawTest, ACameraLookingStraightDownKeepsAUnitHorizontalRight)
{
	SetParticleBillboardVectors(SVector3(0, 1, 0), SVector3(-1, 0, 0), SVector3(0, 0, -1));
	const SVector3 c_v3Right = GetParticleBillboardVectors().v3Right;
	EXPECT_TRUE(IsFiniteVector(c_v3Right));
	EXPECT_NEAR(Vec3Length(c_v3Right), 1.0f, 1e-5f);
}

TEST_F(CDrawTest, QuadsPerParticleByType)
{
	const struct { int iType; size_t uVertices; } c_akCases[] = {{0, 4}, {2, 4}, {3, 4}, {4, 8}, {5, 12}, {6, 0}};
	for (const auto& c_rkCase : c_akCases)
	{
		Load(c_rkCase.iType);
		m_kSystem.CEffectElementBaseInstance::Update(0.01f);	// started, nothing emitted
		m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 100.0f}};
		m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount             = 2;
		m_kSystem.CEffectElementBaseInstance::Update(0.02f);
		ASSERT_EQ(m_kSystem.GetParticleCount(), 2u);
		m_kSystem.PrepareRender();
		EXPECT_EQ(m_kSystem.GetPreparedVertices().size(), 2 * c_rkCase.uVertices) << c_rkCase.iType;
		if (c_rkCase.iType <= 5)
		{
			EXPECT_EQ(m_kSystem.GetEndMarks(), std::vector<int32_t>{int32_t(2 * c_rkCase.uVertices)}) << c_rkCase.iType;
		}
	}
}

// The quads written straight into the prepared block are each particle's corners in list order,
// to the bit, with the particle's colour and the corner's (u, v); the block holds nothing beyond
// them. Drawn at once, the same list is one draw of the immediate buffer.
TEST_F(CDrawTest, PreparedAndImmediateVerticesAreTheParticlesQuadsInListOrder)
{
	const struct { int iType; float afTurn[3]; size_t uQuads; } c_akCases[] = {
		{CParticleProperty::BILLBOARD_TYPE_ALL, {0.0f}, 1}, {CParticleProperty::BILLBOARD_TYPE_Y, {0.0f}, 1}, {CParticleProperty::BILLBOARD_TYPE_2FACE, {-30.0f, 30.0f}, 2},
		{CParticleProperty::BILLBOARD_TYPE_3FACE, {0.0f, -60.0f, 60.0f}, 3}};
	const float c_afU[4] = {0.0f, 0.0f, 1.0f, 1.0f}, c_afV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
	for (const auto& c_rkCase : c_akCases)
	{
		Load(c_rkCase.iType);
		m_kSystem.SetIgnoreFrustum(true);
		m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 100.0f}};
		m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount             = 5;
		m_kSystem.CEffectElementBaseInstance::Update(0.05f);
		CParticleSystemInstance::TParticleList& rkList = m_kSystem.GetParticleList(0);
		ASSERT_EQ(rkList.size(), 5u);
		for (size_t j = 0; j < rkList.size(); ++j)
		{
			rkList[j].m_v3Position = SVector3(float(j) * 7.0f, float(j) * -3.0f, 1.0f);
			rkList[j].m_v2Scale    = SVector2{1.0f + float(j), 2.0f};
			rkList[j].m_v2HalfSize = SVector2{2.0f, 3.0f};
			rkList[j].m_fRotation  = float(j) * 10.0f;
			rkList[j].m_dcColor    = 0x80402010u + uint32_t(j);
		}
		std::vector<SParticleVertex> vecExpected;
		for (const CParticleInstance& c_rkParticle : rkList)
			for (size_t q = 0; q < c_rkCase.uQuads; ++q)
			{
				SVector3 av3[4];
				if (c_rkCase.afTurn[q] == 0.0f)
					c_rkParticle.ComputeQuad(nullptr, av3);
				else
					c_rkParticle.ComputeTurnedQuad(nullptr, c_rkCase.afTurn[q], av3);
				for (int c = 0; c < 4; ++c)
					vecExpected.push_back(SParticleVertex{av3[c].x, av3[c].y, av3[c].z, c_rkParticle.m_dcColor, c_afU[c], c_afV[c]});
			}
		auto ExpectVertices = [&](const SParticleVertex* c_pkActual, size_t uCount, const char* c_szPath) {
			ASSERT_EQ(uCount, vecExpected.size()) << c_rkCase.iType << " " << c_szPath;
			for (size_t i = 0; i < uCount; ++i)
			{
				ExpectNear(SVector3(c_pkActual[i].x, c_pkActual[i].y, c_pkActual[i].z), SVector3(vecExpected[i].x, vecExpected[i].y, vecExpected[i].z), c_szPath);
				EXPECT_EQ(std::memcmp(&c_pkActual[i], &vecExpected[i], sizeof(SParticleVertex)), 0) << c_rkCase.iType << " " << c_szPath << " " << i;
				EXPECT_EQ(c_pkActual[i].dwColor, vecExpected[i].dwColor) << c_rkCase.iType << " " << c_szPath << " " << i;
				EXPECT_EQ(c_pkActual[i].u, vecExpected[i].u) << c_rkCase.iType << " " << c_szPath << " " << i;
				EXPECT_EQ(c_pkActual[i].v, vecExpected[i].v) << c_rkCase.iType << " " << c_szPath << " " << i;
			}
		};
		m_kSystem.PrepareRender();
		ExpectVertices(m_kSystem.GetPreparedVertices().data(), m_kSystem.GetPreparedVertices().size(), "prepared");
		// Drawn at once: the system's own draw writes the same quads into the immediate buffer
		// and draws them, one draw for the texture, leaving the buffer empty.
		EXPECT_EQ(ImmediateDraws(), 1u) << c_rkCase.iType;
		EXPECT_EQ(GetImmediateParticleVertexCount(), 0u) << c_rkCase.iType;
	}
}

// The room the systems' lists hold is what the statistics line counts; it goes when they go.
TEST_F(CDrawTest, TheHeldParticleRecordsFollowTheListsRoom)
{
	const uint32_t c_dwBefore = CParticleSystemInstance::GetHeldParticleRecordCount();
	Load(0);
	m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 1000.0f}};
	m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount             = 40;
	for (int i = 0; i < 5; ++i)
		m_kSystem.CEffectElementBaseInstance::Update(0.01f);
	ASSERT_EQ(m_kSystem.GetParticleCount(), 40u);
	EXPECT_GE(m_kSystem.GetParticleRecordCapacity(), 40u);
	EXPECT_LE(m_kSystem.GetParticleRecordCapacity(), 40u) << "the room stops at the emitter's maximum";
	EXPECT_EQ(CParticleSystemInstance::GetHeldParticleRecordCount() - c_dwBefore, m_kSystem.GetParticleRecordCapacity());
	m_kSystem.Destroy();
	EXPECT_EQ(CParticleSystemInstance::GetHeldParticleRecordCount(), c_dwBefore);
}

TEST_F(CDrawTest, TheFirstParticleOutsideEndsTheSystemsDrawingUnlessTheTestIsOff)
{
	Load(0);
	m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 100.0f}};
	m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount             = 3;
	m_kSystem.CEffectElementBaseInstance::Update(0.03f);
	ASSERT_EQ(m_kSystem.GetParticleCount(), 3u);
	CParticleSystemInstance::TParticleList& rkList = m_kSystem.GetParticleList(0);
	rkList[0].m_v3Position = SVector3(500, 0, 0);	// outside; the later ones are seen
	m_kSystem.PrepareRender();
	EXPECT_TRUE(m_kSystem.GetPreparedVertices().empty());
	EXPECT_EQ(m_kSystem.GetEndMarks(), std::vector<int32_t>{0});
	m_kSystem.SetIgnoreFrustum(true);
	m_kSystem.PrepareRender();
	EXPECT_EQ(m_kSystem.GetPreparedVertices().size(), 12u);
	// A particle further on outside: the ones before it are kept.
	m_kSystem.SetIgnoreFrustum(false);
	rkList[0].m_v3Position = SVector3(0, 0, 0);
	rkList[2].m_v3Position = SVector3(0, 500, 0);
	m_kSystem.PrepareRender();
	EXPECT_EQ(m_kSystem.GetPreparedVertices().size(), 8u);
}

// The drawing leaves out the particles' own view tests when the view holds the box the update
// and the emission keep of them: the quads must be those of each particle tested, cut at the
// first particle outside. A stream of particles flies along x through the view (-100 to 100, or
// the sphere of radius 61.6 about the origin), born at the emitter's place; for two updates the
// emitter stands at x = 300, which puts the births there outside (or, attached, every particle
// drawn there); two textures with a frame step move particles between the lists.
TEST_F(CDrawTest, TheParticlesBoxLeavesOutTheirViewTestsOnlyWhereNoneWouldFail)
{
	const struct { const char* c_szName; bool bAttached, bSphere, bTwoFrames; } c_akCases[] = {
		{"planes", false, false, false}, {"sphere", false, true, false}, {"attached", true, false, false}, {"moved between lists", false, false, true}};
	for (const auto& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szName);
		if (c_rkCase.bSphere)
		{
			SMatrix kProjection;
			MatrixOrtho(&kProjection, 200.0f, 200.0f, -1000.0f, 1000.0f);
			CFrustum kFrustum;
			kFrustum.BuildViewFrustum2(kProjection, 0.0f, 100.0f, 0.5f, 1.0f, SVector3(0, 0, -50), SVector3(0, 0, 1));
			CScreen::GetFrustum() = kFrustum;
		}
		else
			SetTestFrustum();
		EffectWriter::SParticleGroup kGroup;
		kGroup.kEmitter.dwMaxEmissionCount     = 200;
		kGroup.kEmitter.fCycleLength           = 100.0f;
		kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 10.0f}};
		kGroup.kEmitter.LifeTime               = {{0.0f, 10.0f}};
		kGroup.kEmitter.DirectionX             = {{0.0f, 1.0f}};
		kGroup.kEmitter.Velocity               = {{0.0f, 40.0f}};
		kGroup.kParticle.iAttach               = c_rkCase.bAttached ? 1 : 0;
		kGroup.kParticle.ScaleX                = {{0.0f, 4.0f}, {0.3f, 1.0f}, {1.0f, 1.0f}};	// the farthest the smallest
		kGroup.kParticle.vecTextures           = {"a.png"};
		if (c_rkCase.bTwoFrames)
		{
			kGroup.kParticle.vecTextures  = {"a.png", "b.png"};
			kGroup.kParticle.iTexAniType  = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
			kGroup.kParticle.fTexAniDelay = 0.25f;
		}
		ASSERT_TRUE(particletest::LoadParticleGroup(kGroup, &m_kData));
		m_kSystem.Destroy();
		m_kSystem.SetDataPointer(&m_kData);
		SMatrix kPlace;
		MatrixTranslation(&kPlace, 0.0f, 0.0f, 0.0f);
		m_kSystem.SetGlobalMatrixPointer(&kPlace);
		const CParticleSystemInstance& c_rkSystem = m_kSystem;
		int iCut = 0, iWhole = 0;
		for (int f = 0; f < 60; ++f)
		{
			MatrixTranslation(&kPlace, f == 20 || f == 21 ? 300.0f : 0.0f, 0.0f, 0.0f);
			m_kSystem.CEffectElementBaseInstance::Update(0.1f);
			ASSERT_TRUE(c_rkSystem.GetParticleBounds().bKnown);
			// Where each particle's own test ends the drawing.
			const SVector3 c_v3Shift = c_rkCase.bAttached ? SVector3(kPlace.m[3][0], kPlace.m[3][1], kPlace.m[3][2]) : SVector3(0, 0, 0);
			size_t uSeen = 0;
			bool   bOutside = false;
			for (size_t k = 0; k < kGroup.kParticle.vecTextures.size() && !bOutside; ++k)
				for (const CParticleInstance& c_rkParticle : c_rkSystem.GetParticleList(k))
				{
					if (CScreen::GetFrustum().ViewVolumeTest(c_rkParticle.m_v3Position + c_v3Shift, c_rkParticle.GetCullRadius()) == CFrustum::VIEW_OUTSIDE)
					{
						bOutside = true;
						break;
					}
					++uSeen;
				}
			(bOutside ? iCut : iWhole) += 1;
			m_kSystem.PrepareRender();
			const TParticleVertexBlock c_kWithBox = m_kSystem.GetPreparedVertices();
			const std::vector<int32_t> c_kMarks   = m_kSystem.GetEndMarks();
			ASSERT_EQ(c_kWithBox.size(), 4 * uSeen) << f;
			// The same system with the box unknown: every particle tested.
			m_kSystem.GetParticleList(0);
			ASSERT_FALSE(c_rkSystem.GetParticleBounds().bKnown);
			m_kSystem.PrepareRender();
			ASSERT_EQ(m_kSystem.GetPreparedVertices().size(), c_kWithBox.size()) << f;
			EXPECT_TRUE(c_kWithBox.empty() ||
			            std::memcmp(m_kSystem.GetPreparedVertices().data(), c_kWithBox.data(), c_kWithBox.size() * sizeof(SParticleVertex)) == 0)
				<< f;
			EXPECT_EQ(m_kSystem.GetEndMarks(), c_kMarks) << f;
		}
		EXPECT_GT(iCut, 0);
		EXPECT_GT(iWhole, 0);
	}
}

// The system's immediate draw draws the buffer whenever it holds more than 16383 vertices
// (4096 quads) before the next quad, and what is left at the end of the list.
TEST_F(CDrawTest, TheImmediateDrawDrawsTheBufferWhenItPasses16383Vertices)
{
	const struct { uint32_t dwParticles, dwDraws; } c_akCases[] = {{1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {5000, 2}, {8192, 2}, {8193, 3}};
	for (const auto& c_rkCase : c_akCases)
	{
		Load(CParticleProperty::BILLBOARD_TYPE_ALL);
		m_kSystem.SetIgnoreFrustum(true);
		m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 1000000.0f}};
		m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount             = c_rkCase.dwParticles;
		m_kSystem.CEffectElementBaseInstance::Update(0.01f);
		ASSERT_EQ(m_kSystem.GetParticleCount(), c_rkCase.dwParticles);
		EXPECT_EQ(ImmediateDraws(), c_rkCase.dwDraws) << c_rkCase.dwParticles;
		EXPECT_EQ(GetImmediateParticleVertexCount(), 0u) << c_rkCase.dwParticles;
	}
}

TEST(ParticleStatistics, ReportsEveryTenSecondsWithSumsAndTheTwelveSlowestEffects)
{
	static uint64_t s_qwNow = 0;
	SetParticleStatisticsClock([] { return s_qwNow; });
	SetParticleMeasurement(true);
	ResetEffectThreadStatsSlots();
	// Two threads' slots, summed by the report.
	for (int t = 0; t < 2; ++t)
		std::thread([] {
			SEffectThreadStatsSlot* pkSlot = EffectThreadStatsSlot();
			ASSERT_NE(pkSlot, nullptr);
			pkSlot->aqwCounter[STAT_EFFECT_UPDATE_NS] += 3000000;
			pkSlot->aqwCounter[STAT_EFFECT_UPDATES] += 30;
			pkSlot->aqwCounter[STAT_PARTICLES_CREATED] += 6;
			pkSlot->aqwCounter[STAT_LOCK_ATTEMPTS_TAKE] += 4;
			pkSlot->aqwCounter[STAT_LOCK_CONTENDED_TAKE] += 1;
		}).join();
	GetParticleDrawCounters().qwMergedDraws = 9;

	testing::internal::CaptureStderr();
	s_qwNow = 1000;
	ReportParticleStatistics(2000000, 2);	// starts the 10 s
	s_qwNow += 9999999999ull;
	ReportParticleStatistics(2000000, 2);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	testing::internal::CaptureStderr();
	s_qwNow += 1;
	ReportParticleStatistics(2000000, 2);
	const std::string c_strOut = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strOut.find("[parcacik] 3 kare: paralel guncelleme duvar 2.00 ms/kare, is toplam CPU 2.00 ms/kare (2 thread, verim %50), efekt 20,"),
	          std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("yaratilan 4,"), std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("havuz kilidi toplu alma (64): 3/kare, cekisme 1/kare (%25)"), std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("toplamali birlestirme (EFFECT_MERGE): 0 sistem grubu, 3 cizim /kare"), std::string::npos) << c_strOut;
	EXPECT_EQ(c_strOut.find("cizim hazirligi"), std::string::npos) << "no preparation cycles: no line";
	EXPECT_EQ(GetParticleDrawCounters().qwMergedDraws, 0u);
	EXPECT_EQ(GetEffectThreadStatsSlots()[0].aqwCounter[STAT_EFFECT_UPDATES], 0u);

	SetParticleMeasurement(false);
	SetParticleStatisticsClock(nullptr);
	ResetEffectThreadStatsSlots();
}

TEST(ParticleStatistics, TheTwelveSlowestEffectsAreListedLargestFirst)
{
	static uint64_t s_qwNow = 0;
	SetParticleStatisticsClock([] { return s_qwNow; });
	SetParticleMeasurement(true);
	ResetEffectThreadStatsSlots();
	SEffectThreadStatsSlot* pkSlot = EffectThreadStatsSlot();
	ASSERT_NE(pkSlot, nullptr);
	std::vector<std::unique_ptr<CEffectData>> vecEffects;
	for (int i = 0; i < 13; ++i)
	{
		vecEffects.push_back(std::make_unique<CEffectData>());
		SEffectUpdateStats& rk = pkSlot->kEffects[vecEffects.back().get()];
		rk.qwTimeNs        = uint64_t(i + 1) * 1000000;
		rk.qwUpdates       = 2;
		rk.qwLiveParticles = 10;
	}
	s_qwNow = 5;
	ReportParticleStatistics(1, 1);
	testing::internal::CaptureStderr();
	s_qwNow += 10000000000ull;
	ReportParticleStatistics(1, 1);
	const std::string c_strOut = testing::internal::GetCapturedStderr();
	size_t uLines = 0, uPosition = 0;
	while ((uPosition = c_strOut.find("[parcacik]   ", uPosition)) != std::string::npos)
	{
		++uLines;
		++uPosition;
	}
	EXPECT_EQ(uLines, 12u);
	EXPECT_LT(c_strOut.find("6.50 ms/kare"), c_strOut.find("6.00 ms/kare")) << c_strOut;
	EXPECT_EQ(c_strOut.find("0.50 ms/kare"), std::string::npos) << "the thirteenth is left out";
	EXPECT_NE(c_strOut.find("canli parcacik      5 (efekt basina  5.0, parcacik basina 1300.00 us)  ?"), std::string::npos) << c_strOut;
	SetParticleMeasurement(false);
	SetParticleStatisticsClock(nullptr);
	ResetEffectThreadStatsSlots();
}

TEST(ParticleStatistics, ASeventeenthThreadIsNotMeasured)
{
	SetParticleMeasurement(true);
	ResetEffectThreadStatsSlots();
	for (int i = 0; i < 16; ++i)
		std::thread([] { EXPECT_NE(EffectThreadStatsSlot(), nullptr); }).join();
	std::thread([] { EXPECT_EQ(EffectThreadStatsSlot(), nullptr); }).join();
	EXPECT_EQ(GetEffectThreadStatsSlotsTaken(), 16u);
	SetParticleMeasurement(false);
	EXPECT_EQ(EffectThreadStatsSlot(), nullptr);
	ResetEffectThreadStatsSlots();
}
