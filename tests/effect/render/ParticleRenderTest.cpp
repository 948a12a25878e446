// Particle drawing through the state cache and the bridge on llvmpipe: billboard types 0 to 5 with
// rotation and stretch, colour, alpha and scale ramps with texture animation, prepared drawing
// against immediate drawing, 40 instances of one effect merged against merging switched off (one
// golden for both), and RenderOne drawing with the view test off.
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectThreadPool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicDevice.h"
#include "platform/Time.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tests/graphics/RenderFixture.h"
#include "tools/k4effect/EffectWriter.h"
#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace
{
	const char c_szDirectory[] = "d:/fx/";

	int MaxDifference(const SRGBImage& a, const SRGBImage& b)
	{
		// Pictures of different sizes give 256, one more than two bytes can differ, so they never
		// pass as equal.
		if (a.vecRGB.size() != b.vecRGB.size())
			return 256;
		int iMax = 0;
		for (size_t i = 0; i < a.vecRGB.size(); ++i)
			iMax = std::max(iMax, std::abs(int(a.vecRGB[i]) - int(b.vecRGB[i])));
		return iMax;
	}

	bool IsBlank(const SRGBImage& c_rkImage)
	{
		// Three bytes a pixel, each compared with 0x10, the grey that BeginView clears to. One
		// differing channel is enough to end the search; a picture without pixels counts as blank.
		for (size_t i = 0; i < c_rkImage.vecRGB.size(); i += 3)
			if (c_rkImage.vecRGB[i] != 0x10 || c_rkImage.vecRGB[i + 1] != 0x10 || c_rkImage.vecRGB[i + 2] != 0x10)
				return false;
		return true;
	}

	// A point emitter rising along z that draws no random numbers that matter (no shape, spread,
	// random angle or random frame), so runs on the pool give the same picture.
	EffectWriter::SParticleGroup Fountain(int iBillboard, const std::vector<std::string>& c_rvecTextures)
	{
		EffectWriter::SParticleGroup kGroup;
		EffectWriter::SEmitterProperty& e = kGroup.kEmitter;
		// Four particles a second living 10 s make about 40 alive at once, so the limit of 64 does
		// not hold the default fountain back. A case that raises the rate has to raise this too.
		e.dwMaxEmissionCount     = 64;
		e.iCycleLoopEnable       = 1;
		e.EmissionCountPerSecond = {{0.0f, 4.0f}};
		e.LifeTime               = {{0.0f, 10.0f}};
		e.DirectionZ             = {{0.0f, 1.0f}};
		e.Velocity               = {{0.0f, 4.0f}};
		e.SizeX                  = {{0.0f, 2.0f}};
		e.SizeY                  = {{0.0f, 2.0f}};
		kGroup.kParticle.iBillboardType = iBillboard;
		kGroup.kParticle.iDestBlend     = 2;
		kGroup.kParticle.vecTextures    = c_rvecTextures;
		return kGroup;
	}

	class CParticleRender : public CSceneRenderTest
	{
	protected:
		void SetUp() override
		{
			CSceneRenderTest::SetUp();
			// A fatal failure in the base SetUp returns only from there; without this check the
			// case would go on to build its effects without a working device.
			if (HasFatalFailure())
				return;
			CEffectThreadPool::Instance().Stop();	// the case's own bgfx.ini and processor count start the workers
			GetParticleDrawCounters() = SParticleDrawCounters();	// the process's: the case counts from its start
			m_pkEnvironment = std::make_unique<effecttest::CEnvironment>();
			m_pkManager     = std::make_unique<CEffectManager>();
			// Both textures are added before any script, since Register seals the environment and
			// then loads effects that name them.
			AddTexture("arrow.png", 255, 160, 40, true);
			AddTexture("blue.png", 60, 120, 255, false);
		}
		void TearDown() override
		{
			// Effects go before the environment they were loaded from, and the workers stop before
			// the base takes its part down.
			m_pkManager.reset();
			m_pkEnvironment.reset();
			CEffectThreadPool::Instance().Stop();
			CSceneRenderTest::TearDown();
			// The override belongs to the process and not to the fixture, so it is set back to 0
			// for cases that choose no count of their own.
			platform::SetProcessorCountOverride(0);
		}

		// An 8 x 8 texture: a soft disc, with a bright bar on its upper half when bArrow (so turns show).
		void AddTexture(const std::string& c_rstrName, uint8_t r, uint8_t g, uint8_t b, bool bArrow)
		{
			SRGBAImage kImage(8, 8);
			for (uint32_t y = 0; y < 8; ++y)
				for (uint32_t x = 0; x < 8; ++x)
				{
					uint8_t*  p  = &kImage.vecPixels[(size_t(y) * 8 + x) * 4];
					// Doubling puts the centre between pixels 3 and 4: x runs over -7, -5 up to 7.
					// An edge pixel has at least 49 + 1 = 50, above 49, so the whole border is
					// transparent, while (2, 1) has 9 + 25 = 34 and is inside.
					const int dx = int(x) * 2 - 7, dy = int(y) * 2 - 7;
					const bool c_bInside = dx * dx + dy * dy <= 49;
					// The bar covers columns 3 and 4 of rows 0 to 3, but row 0 lies outside the
					// disc, so rows 1 to 3 of it show. Being in one half only, it tells a half
					// turn from no turn.
					const bool c_bBar    = bArrow && x >= 3 && x <= 4 && y < 4;
					p[0] = c_bBar ? 255 : r;
					p[1] = c_bBar ? 255 : g;
					p[2] = c_bBar ? 255 : b;
					p[3] = c_bInside ? 255 : 0;
				}
			m_pkEnvironment->AddFile(c_szDirectory + c_rstrName, WriteImage(kImage, IMAGE_WRITE_PNG));
		}

		uint32_t Register(const std::string& c_rstrName, const std::vector<EffectWriter::SParticleGroup>& c_rvecGroups)
		{
			EffectWriter::SScript kScript;
			kScript.fRadius      = 20.0f;
			kScript.vecParticles = c_rvecGroups;
			const std::string c_strScript = c_szDirectory + c_rstrName + ".mse";
			m_pkEnvironment->AddFile(c_strScript, EffectWriter::WriteScript(kScript));
			// The script must be in the environment before it is sealed and loaded. A case may
			// register several effects in turn, each call adding its script and sealing again.
			EXPECT_TRUE(m_pkEnvironment->Seal());
			uint32_t dwID = 0;
			EXPECT_TRUE(m_pkManager->RegisterEffectWithID(c_strScript.c_str(), &dwID));
			return dwID;
		}

		void Run(int iSteps, float fStep)
		{
			// The clock moves before each update, so an update sees the new time. Many small steps
			// rather than one large one let particles be emitted and moved along the way: Run(10,
			// 0.25f) covers 2.5 s.
			for (int i = 0; i < iSteps; ++i)
			{
				m_pkEnvironment->Step(fStep);
				m_pkManager->Update();
			}
		}

		// Begins a frame seen from (0, -60, 25) towards (0, 0, 10), z up; no depth test.
		void BeginView()
		{
			BeginFrame(0xFF101010);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
			m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 300.0f);
			ASSERT_TRUE(m_kScreen.SetEyeCamera(0, -60, 25, 0, 0, 10, 0, 0, 1));
			// Built last, because the view volume comes from the projection and the camera set
			// just above. It also replaces a volume that a case has put in CScreen::GetFrustum().
			ASSERT_TRUE(m_kScreen.BuildViewFrustum());
		}

		SRGBImage EndView(uint32_t* pdwDraws)
		{
			// The scene is closed before the count is read and opened again for
			// EndFrameAndCapture, which other cases call with the scene still open. Pass null when
			// the count is of no interest.
			STATEMANAGER.EndScene();
			if (pdwDraws)
				*pdwDraws = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
			STATEMANAGER.BeginScene();
			return EndFrameAndCapture();
		}

		// The manager's frame pass.
		SRGBImage DrawFrame(uint32_t* pdwDraws = nullptr)
		{
			BeginView();
			// Reset after BeginView, so that the count covers the manager's pass alone.
			CGraphicDevice::ResetDrawCounts();
			m_pkManager->Render();
			return EndView(pdwDraws);
		}

		std::unique_ptr<effecttest::CEnvironment> m_pkEnvironment;
		std::unique_ptr<CEffectManager>           m_pkManager;
	};

	void WriteIni(const std::string& c_rstrBody)
	{
		// The file is replaced, not extended, and is closed at the end of this statement, so the
		// switches are read again from complete contents. Call this before the first Run or
		// DrawFrame of a case.
		std::ofstream("bgfx.ini") << "[bgfx]\n" << c_rstrBody;
		ReadEffectRenderSwitchesAgain();	// as at a start with this file: an earlier case read its own
	}
}

TEST_F(CParticleRender, BillboardTypesWithRotationAndStretch)
{
	// With the workers off the systems are drawn immediately, so the draw count below does not
	// depend on the machine's processors.
	WriteIni("K4_EFFECT_MT=0\n");
	for (int iType = 0; iType <= 5; ++iType)
	{
		EffectWriter::SParticleGroup kGroup = Fountain(iType, {"arrow.png"});
		if (iType == 1)
			kGroup.kParticle.iStretch = 1;
		else if (iType != 2)
		{
			// Types 0, 3, 4 and 5 come here and turn; type 1 is stretched instead, and type 2 is
			// left without either.
			kGroup.kParticle.iRotationType  = CParticleProperty::ROTATION_TYPE_CW;
			kGroup.kParticle.fRotationSpeed = 40.0f;
		}
		const uint32_t c_dwID = Register("type" + std::to_string(iType), {kGroup});
		m_pkManager->CreateEffect(c_dwID, SVector3(-25.0f + 10.0f * float(iType), 0.0f, 0.0f), SVector3());
	}
	Run(10, 0.25f);
	uint32_t        dwDraws = 0;
	const SRGBImage c_kImage = DrawFrame(&dwDraws);
	EXPECT_EQ(dwDraws, 6u);	// one texture per system, drawn immediately
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_particle_billboards"));
}

TEST_F(CParticleRender, ColourAlphaAndScaleRampsWithTextureAnimation)
{
	WriteIni("K4_EFFECT_MT=0\n");
	EffectWriter::SParticleGroup kGroup = Fountain(0, {"arrow.png", "blue.png"});
	kGroup.kEmitter.LifeTime        = {{0.0f, 3.0f}};
	kGroup.kEmitter.Velocity        = {{0.0f, 8.0f}};
	kGroup.kParticle.iTexAniType    = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
	kGroup.kParticle.fTexAniDelay   = 0.7f;
	kGroup.kParticle.Red            = {{0.0f, 1.0f}, {1.0f, 0.2f}};
	kGroup.kParticle.Green          = {{0.0f, 1.0f}, {0.5f, 0.3f}};
	kGroup.kParticle.Blue           = {{0.0f, 0.2f}, {1.0f, 1.0f}};
	kGroup.kParticle.Alpha          = {{0.0f, 1.0f}, {1.0f, 0.1f}};
	kGroup.kParticle.ScaleX         = {{0.0f, 0.6f}, {1.0f, 2.0f}};
	kGroup.kParticle.ScaleY         = {{0.0f, 0.6f}, {1.0f, 2.0f}};
	kGroup.kParticle.iDestBlend     = 6;
	m_pkManager->CreateEffect(Register("ramp", {kGroup}), SVector3(0.0f, 0.0f, -5.0f), SVector3());
	// Twelve steps of 0.25 s span the whole 3 s lifetime, so the picture holds particles of widely
	// different ages, and with them most of each ramp.
	Run(12, 0.25f);
	uint32_t        dwDraws = 0;
	const SRGBImage c_kImage = DrawFrame(&dwDraws);
	EXPECT_EQ(dwDraws, 2u);	// both frames in use
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_particle_ramps"));
}

TEST_F(CParticleRender, PreparedDrawingEqualsImmediateDrawing)
{
	platform::SetProcessorCountOverride(4);
	WriteIni("");
	// Two elements with ordinary alpha blending: such instances never merge.
	EffectWriter::SParticleGroup kFirst = Fountain(0, {"arrow.png"}), kSecond = Fountain(2, {"blue.png"});
	kFirst.kParticle.iDestBlend = kSecond.kParticle.iDestBlend = 6;
	kSecond.kEmitter.Velocity   = {{0.0f, 2.0f}};
	const uint32_t c_dwID = Register("two", {kFirst, kSecond});
	std::vector<CEffectInstance*> vecInstances;
	for (int i = 0; i < 40; ++i)
		vecInstances.push_back(m_pkManager->GetInstance(m_pkManager->CreateEffect(c_dwID, SVector3(-36.0f + 8.0f * float(i % 10), 10.0f * float(i / 10), -15.0f), SVector3())));
	Run(6, 0.25f);
	// Without at least one worker nothing would be prepared, and the case would compare immediate
	// drawing with itself.
	ASSERT_GT(CEffectThreadPool::Instance().Start(), 0);

	// No update runs between the two frames, so both show the same particles and any difference
	// comes from the way they are drawn.
	uint32_t        dwPreparedDraws = 0;
	const SRGBImage c_kPrepared     = DrawFrame(&dwPreparedDraws);
	EXPECT_GT(GetParticleDrawCounters().qwSingleVertices, 0u) << "drawn from the prepared blocks";
	EXPECT_FALSE(IsBlank(c_kPrepared));

	BeginView();
	CGraphicDevice::ResetDrawCounts();
	// The manager's pass is not used here, so the states shared by the instances are set and
	// restored by hand. The instances go in creation order, which matters because alpha blending
	// depends on the order.
	CEffectInstance::BeginRenderStates();
	for (CEffectInstance* pkInstance : vecInstances)
		pkInstance->CGraphicObjectInstance::Render();	// nothing prepared this frame: immediate
	CEffectInstance::EndRenderStates();
	uint32_t        dwImmediateDraws = 0;
	const SRGBImage c_kImmediate     = EndView(&dwImmediateDraws);
	EXPECT_EQ(MaxDifference(c_kPrepared, c_kImmediate), 0);
	// Forty instances with two elements of one texture each: 40 * 2 = 80 draws on either path.
	EXPECT_EQ(dwPreparedDraws, 80u);
	EXPECT_EQ(dwImmediateDraws, 80u);
}

namespace
{
	// Forty instances of an additive fountain with two animated frames, in a grid.
	void CreateForty(CEffectManager& rkManager, uint32_t dwID)
	{
		// Ten to a row, 8 apart along x and 10 along y: instance 23 stands at x = -36 + 8 * 3 =
		// -12, y = 10 * 2 = 20.
		for (int i = 0; i < 40; ++i)
			rkManager.CreateEffect(dwID, SVector3(-36.0f + 8.0f * float(i % 10), 10.0f * float(i / 10), -15.0f), SVector3());
	}

	EffectWriter::SParticleGroup AdditiveFountain()
	{
		// Both forty-instance cases must use this same group and the same steps, since they are
		// held against one golden. Two textures in use mean two draws for an instance drawn alone.
		EffectWriter::SParticleGroup kGroup = Fountain(0, {"arrow.png", "blue.png"});
		kGroup.kParticle.iTexAniType  = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
		kGroup.kParticle.fTexAniDelay = 0.6f;
		kGroup.kParticle.Alpha        = {{0.0f, 0.8f}, {1.0f, 0.3f}};
		return kGroup;
	}
}

TEST_F(CParticleRender, FortyInstancesWithMergingSwitchedOff)
{
	platform::SetProcessorCountOverride(4);
	WriteIni("K4_EFFECT_MERGE=0\n");
	CreateForty(*m_pkManager, Register("forty", {AdditiveFountain()}));
	Run(6, 0.25f);
	uint32_t        dwDraws = 0;
	const SRGBImage c_kImage = DrawFrame(&dwDraws);
	// SetUp cleared the counters, so 0 means that no group was merged in this case.
	EXPECT_EQ(GetParticleDrawCounters().qwMergedGroups, 0u);
	EXPECT_EQ(dwDraws, 80u);
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_particle_forty"));
}

TEST_F(CParticleRender, FortyInstancesDrawnMergedMatchTheSamePicture)
{
	platform::SetProcessorCountOverride(4);
	WriteIni("");
	CreateForty(*m_pkManager, Register("forty", {AdditiveFountain()}));
	Run(6, 0.25f);
	// Start gives the number of workers; the calling thread draws up its share too, so a processor
	// count of 4 means 3 + 1 threads.
	const int c_iThreads = CEffectThreadPool::Instance().Start() + 1;
	ASSERT_EQ(c_iThreads, 4);
	uint32_t        dwDraws = 0;
	const SRGBImage c_kImage = DrawFrame(&dwDraws);
	const SParticleDrawCounters c_kCounters = GetParticleDrawCounters();
	// All forty share one effect and form a single group. Its draws lie between 2, one for each
	// texture, and 2 * 4 = 8, so the frame has 4 to 10 with the two of the instance drawn alone.
	EXPECT_EQ(c_kCounters.qwMergedGroups, 1u);
	EXPECT_GE(c_kCounters.qwMergedDraws, 2u);
	EXPECT_LE(c_kCounters.qwMergedDraws, uint64_t(2 * c_iThreads));	// per texture at most one per thread table
	// The merged draws, plus the last instance of the run drawn alone (two textures).
	EXPECT_EQ(dwDraws, uint32_t(c_kCounters.qwMergedDraws) + 2u);
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_particle_forty", 3));
}

TEST_F(CParticleRender, FiveThousandParticlesOfOneTextureDrawIn16384And3616Vertices)
{
	WriteIni("K4_EFFECT_MT=0\n");
	EffectWriter::SParticleGroup kGroup = Fountain(0, {"arrow.png"});
	kGroup.kEmitter.dwMaxEmissionCount     = 5000;
	// At 50000 a second a step of 0.1 s is enough for 5000 particles, exactly the limit, and none
	// reaches the end of its 10 s life.
	kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 50000.0f}};
	const uint32_t c_dwIndex = m_pkManager->CreateEffect(Register("many", {kGroup}), SVector3(), SVector3());
	Run(2, 0.1f);
	ASSERT_EQ(m_pkManager->GetInstance(c_dwIndex)->GetParticleInstance(0)->GetParticleCount(), 5000u);
	uint32_t dwDraws = 0;
	DrawFrame(&dwDraws);
	// Four vertices a particle make 20000: the first draw takes 16384, or 4096 particles, and the
	// second the other 3616, or 904.
	EXPECT_EQ(dwDraws, 2u);
	// Nothing may be left waiting in the immediate buffer once the frame is drawn.
	EXPECT_EQ(GetImmediateParticleVertexCount(), 0u);
}

TEST_F(CParticleRender, RenderOneDrawsWithTheViewTestOff)
{
	WriteIni("K4_EFFECT_MT=0\n");
	const uint32_t c_dwIndex = m_pkManager->CreateEffect(Register("one", {Fountain(0, {"arrow.png"})}), SVector3(0.0f, 0.0f, 0.0f), SVector3());
	Run(8, 0.25f);
	BeginView();
	// A view volume far to the side: the view test calls every particle outside.
	SMatrix kShift, kProjection, kVolume;
	// The shift moves the world by 1000 along x and the projection keeps 10 units around zero, so
	// only x from -1005 to -995 lies inside. The effect at the origin lands at 1000, far outside.
	MatrixTranslation(&kShift, 1000.0f, 0.0f, 0.0f);
	MatrixOrtho(&kProjection, 10.0f, 10.0f, -10.0f, 10.0f);
	MatrixMultiply(&kVolume, kShift, kProjection);
	CFrustum kFrustum;
	kFrustum.BuildViewFrustum(kVolume);
	// Only the culling volume is replaced; the camera still looks at the effect, so a blank
	// picture proves that the view test dropped the particles.
	CScreen::GetFrustum() = kFrustum;
	CGraphicDevice::ResetDrawCounts();
	m_pkManager->Render();
	const SRGBImage c_kCulled = EndView(nullptr);
	EXPECT_TRUE(IsBlank(c_kCulled));

	BeginView();
	// BeginView has just built the real volume again, so the distant one must be put back before
	// RenderOne is tried.
	CScreen::GetFrustum() = kFrustum;
	m_pkManager->RenderOne(c_dwIndex);
	const SRGBImage c_kOne = EndView(nullptr);
	EXPECT_FALSE(IsBlank(c_kOne));
}
