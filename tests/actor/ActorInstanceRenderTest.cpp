// The sample wolf drawn through the actor's render slot on llvmpipe, headless, in each render
// mode and half-way through a fade, against golden images.
#include "tests/graphics/ImageTestSupport.h"
#include "model/GrannyLODController.h"

#include "actor/ActorInstance.h"
#include "actor/RaceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GrannyMaterial.h"
#include "model/GrannyModel.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
	class CActorRenderTest : public imagetest::CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			m_uWidth = m_uHeight = 96;
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/monster";
			if (!std::filesystem::exists(c_strKey + ".pck"))
				GTEST_SKIP() << "no sample data in this build";
			m_pkPacks->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			ASSERT_TRUE(m_pkPacks->RegisterPack(c_strKey.c_str(), "*"));
			m_kTimer.SetFixedStep();
			m_pkRaces = std::make_unique<CRaceManager>();
			m_pkRaces->RegisterRaceName(101, "wolf");
			m_pkActor = std::make_unique<CActorInstance>();
			m_pkActor->SetActorType(CActorInstance::TYPE_ENEMY);
			m_pkActor->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			ASSERT_TRUE(m_pkActor->SetRace(101));
			m_pkActor->SetShape(0);
			m_pkActor->RefreshActorInstance();
			m_pkActor->SetAlpha(1.0f);
			m_pkActor->SetWaitMotion(0.0f);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
		}
		void TearDown() override
		{
			m_pkActor.reset();
			if (m_pkRaces)
				m_pkRaces->ClearRaces();
			m_pkRaces.reset();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			m_pkResources->BeginShutdown();
			m_pkResources->__DestroyResourceMap();
			ClearTextFileLoaderCache();
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CImageTest::TearDown();
		}

		// One frame of the actor's steps, then it is drawn under a camera looking down on it (the
		// whole wolf, about 156 units from its snout at -86 to its tail at 70, in view).
		rendertest::SRGBImage Draw()
		{
			m_kTimer.Advance();
			m_pkActor->MotionProcess(false);
			m_pkActor->Transform();
			m_pkActor->Deform();
			BeginFrame(0xFF203040);
			m_kScreen.SetPerspective(40.0f, 1.0f, 1.0f, 1000.0f);
			EXPECT_TRUE(m_kScreen.SetEyeCamera(0.0f, -8.0f, 300.0f, 0.0f, -8.0f, 0.0f, 1.0f, 0.0f, 0.0f));
			m_pkActor->Render();
			return EndFrameAndCapture();
		}

		CTimer                          m_kTimer;
		CCameraManager                  m_kCameras;
		CScreen                         m_kScreen;
		std::unique_ptr<CRaceManager>   m_pkRaces;
		std::unique_ptr<CActorInstance> m_pkActor;
	};

	// Pixels that differ from the clear colour.
	size_t CoveredPixels(const rendertest::SRGBImage& c_rk)
	{
		size_t n = 0;
		for (uint32_t y = 0; y < c_rk.uHeight; ++y)
			for (uint32_t x = 0; x < c_rk.uWidth; ++x)
			{
				const uint8_t* p = c_rk.At(x, y);
				n += (p[0] != 0x20 || p[1] != 0x30 || p[2] != 0x40) ? 1 : 0;
			}
		return n;
	}
}

TEST_P(CActorRenderTest, FourRenderModes)
{
	const uint32_t c_dwCull = STATEMANAGER.GetRenderState(D3DRS_CULLMODE);
	const rendertest::SRGBImage c_kNormal = Draw();
	EXPECT_GT(CoveredPixels(c_kNormal), 100u) << "the wolf is in view";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kNormal, "actor_mode0"));

	m_pkActor->SetBlendRenderMode();
	m_pkActor->SetAlpha(0.5f);
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "actor_mode1_half"));
	m_pkActor->SetAlpha(1.0f);
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "actor_mode0")) << "alpha 1 draws like mode 0";
	m_pkActor->SetAlpha(0.0f);
	EXPECT_EQ(CoveredPixels(Draw()), 0u) << "alpha 0 draws nothing";

	m_pkActor->SetAddColor(0.5f, 0.0f, 0.0f, 1.0f);
	m_pkActor->SetAddRenderMode();
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "actor_mode2"));
	m_pkActor->SetAddColor(0.2f, 1.0f, 0.2f, 1.0f);
	m_pkActor->SetModulateRenderMode();
	EXPECT_TRUE(rendertest::MatchesGolden(Draw(), "actor_mode3"));
	// Every state the pass changed is back.
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), c_dwCull);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
	uint32_t dwOp = 0;
	STATEMANAGER.GetTextureStageState(1, D3DTSS_COLOROP, &dwOp);
	EXPECT_EQ(dwOp, uint32_t(D3DTOP_DISABLE));
}

TEST_P(CActorRenderTest, HalfWayThroughAFadeIn)
{
	m_pkActor->SetAlpha(0.0f);
	m_pkActor->BlendAlphaValue(1.0f, 0.5f);
	rendertest::SRGBImage kImage;
	while (m_pkActor->GetAlphaFadeElapsed() < 0.25f)
		kImage = Draw();
	EXPECT_EQ(m_pkActor->GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_BLEND));
	EXPECT_NEAR(m_pkActor->GetAlpha(), 0.5f, 0.05f);
	EXPECT_TRUE(rendertest::MatchesGolden(kImage, "actor_midfade"));
	while (m_pkActor->IsAlphaFading())
		Draw();
	EXPECT_EQ(m_pkActor->GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_NORMAL));
	EXPECT_EQ(m_pkActor->GetAlpha(), 1.0f);
}

// The added and modulated colours of a shiny body: the material's specular pass saves the
// texture factor and stage 1 inside the mode's own saves, and after the draw every one of them
// is back at its value from before it (the cache keeps one saved value per state, so the mode's
// hand-kept restores used to leave the added colour and the stage 1 operation behind).
TEST_P(CActorRenderTest, ColouredModesOfAShinyBodyPutBackTheFactorAndStageOne)
{
	CGrannyMaterial* pkMaterial = m_pkActor->GetPart(CActorInstance::PART_MAIN)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0);
	ASSERT_NE(pkMaterial, nullptr);
	pkMaterial->SetSpecularInfo(1, 40.0f, 0);
	const uint32_t c_adwStageStates[] = {D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLOROP, D3DTSS_ALPHAOP};
	CStateManager& rk = STATEMANAGER;
	rk.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030);
	rk.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	rk.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
	rk.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	rk.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	uint32_t adwBefore[4] = {};
	for (int i = 0; i < 4; ++i)
		rk.GetTextureStageState(1, c_adwStageStates[i], &adwBefore[i]);
	m_pkActor->SetAddColor(0.5f, 0.0f, 0.0f, 1.0f);
	for (const bool c_bAdd : {true, false})
	{
		if (c_bAdd)
			m_pkActor->SetAddRenderMode();
		else
			m_pkActor->SetModulateRenderMode();
		EXPECT_GT(CoveredPixels(Draw()), 100u);
		EXPECT_EQ(rk.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFF102030u) << (c_bAdd ? "add" : "modulate");
		for (int i = 0; i < 4; ++i)
		{
			uint32_t dw = 0;
			rk.GetTextureStageState(1, c_adwStageStates[i], &dw);
			EXPECT_EQ(dw, adwBefore[i]) << (c_bAdd ? "add" : "modulate") << ", stage 1 state " << c_adwStageStates[i];
		}
	}
}

K4_ON_BOTH_SKIN_PATHS(CActorRenderTest);
