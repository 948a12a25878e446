// Weapon trace strips through the real drawing path on llvmpipe, headless: a sword's owner swings
// around a cube on the fixed-step clock, the trace records from the weapon model's bone, and the
// strip is drawn by the trace's own render call, once in vertex colours and once with its image
// on stage 0; the render states are put back; a trace with too few points draws nothing. Both
// skinning paths (the processor's and the vertex programs') draw the same pictures.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include "actor/WeaponTrace.h"
#include "base/Timer.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicDevice.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace imagetest;

namespace
{
	class CWeaponTraceRender : public CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		CWeaponTraceRender() { m_uWidth = 128; m_uHeight = 128; }
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			CImageTest::SetUp();
			SetModelDecisionsForTest(-1, GetParam());
			m_kTimer.SetFixedStep();
			m_kTimer.Advance();
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			m_pkWeapon = modeltest::LoadThing("sword.gr2", K4Model::WriteContainer(modeltest::OneModel(modeltest::Chain(1), {modeltest::RigidOn("b0", 4, 0)})));
			m_kOwner.ReserveModelThing(2);
			m_kOwner.ReserveModelInstance(2);
			m_kOwner.RegisterModelThing(1, m_pkWeapon.get());
			ASSERT_TRUE(m_kOwner.SetModelInstance(1, 1, 0));
			m_kOwner.UpdateTransform();
		}
		void TearDown() override
		{
			m_kOwner.OnClear();
			CWeaponTrace::DestroyPool();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CImageTest::TearDown();
		}

		// A swing of 20 frames along an arc of radius fRadius around the cube, standing at fHeight.
		CWeaponTrace* Swing(float fRadius, float fHeight, float fStart, float fRange)
		{
			CWeaponTrace* pkTrace = CWeaponTrace::New();
			EXPECT_TRUE(pkTrace->SetWeaponInstance(&m_kOwner, 1));
			pkTrace->TurnOn();
			for (int i = 0; i < 20; ++i)
			{
				m_kTimer.Advance();
				const float c_fAngle = fStart + 0.12f * float(i);
				pkTrace->SetPosition(fRadius * std::cos(c_fAngle), fRadius * std::sin(c_fAngle), fHeight);
				pkTrace->Update(fRange);
			}
			return pkTrace;
		}

		bool BeginCubeOnFloor()
		{
			BeginFrame(0xFF101010);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_ZWRITEENABLE, 1);
			m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
			if (!m_kScreen.SetEyeCamera(6, -10, 7, 0, 0, 0, 0, 0, 1))
				return false;
			STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
			m_kScreen.SetDiffuseColor(0.8f, 0.8f, 0.8f);
			m_kScreen.RenderCube(-1, -1, 0, 1, 1, 2);
			m_kScreen.SetDiffuseColor(0.2f, 0.5f, 0.2f);
			m_kScreen.RenderBar3d(-4, -4, 0, 4, 4, 0);
			return true;
		}

		CTimer                         m_kTimer;
		modeltest::SDecisions          m_kDecisions{0, 0};
		CCameraManager                 m_kCameras;
		CScreen                        m_kScreen;
		std::unique_ptr<CGraphicThing> m_pkWeapon;
		CGraphicThingInstance          m_kOwner;
	};
}

TEST_P(CWeaponTraceRender, SwordStripsInVertexColourAndTextured)
{
	WriteBytes("d:/vesk work/effect/trace.png", WriteImage(Quadrants(16, 16), IMAGE_WRITE_PNG));
	CWeaponTrace* pkPlain = Swing(2.5f, 0.5f, -2.78f, 1.4f);
	CWeaponTrace* pkImage = Swing(3.2f, 0.2f, 0.2f, 1.0f);
	pkImage->SetTexture("d:/vesk work/effect/trace.png");
	ASSERT_FALSE(pkImage->GetImage().IsEmpty());
	pkImage->UseTexture();
	ASSERT_TRUE(BeginCubeOnFloor());
	STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
	STATEMANAGER.SetRenderState(D3DRS_ZWRITEENABLE, 1);
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
	uint32_t dwFVF = 0, dwColorOp = 0;
	STATEMANAGER.GetFVF(&dwFVF);
	STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP, &dwColorOp);
	SBgfxTexture* const c_pkStage0 = STATEMANAGER.GetTexture(0);
	CGraphicDevice::ResetDrawCounts();
	pkPlain->Render();
	pkImage->Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 2u);	// one strip each
	EXPECT_EQ(pkPlain->GetVertices().size(), 120u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ZERO));
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 1u);
	uint32_t dwAfterFVF = 0, dwAfterColorOp = 0;
	STATEMANAGER.GetFVF(&dwAfterFVF);
	STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP, &dwAfterColorOp);
	EXPECT_EQ(dwAfterFVF, dwFVF);
	EXPECT_EQ(dwAfterColorOp, dwColorOp);
	EXPECT_EQ(STATEMANAGER.GetTexture(0), c_pkStage0);
	const rendertest::SRGBImage c_kImage = EndFrameAndCapture();
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "weapon_trace"));
	CWeaponTrace::Delete(pkPlain);
	CWeaponTrace::Delete(pkImage);
}

TEST_P(CWeaponTraceRender, TooFewPointsDrawNothing)
{
	CWeaponTrace* pkTrace = CWeaponTrace::New();
	ASSERT_TRUE(pkTrace->SetWeaponInstance(&m_kOwner, 1));
	pkTrace->TurnOn();
	ASSERT_TRUE(BeginCubeOnFloor());
	CGraphicDevice::ResetDrawCounts();
	pkTrace->Render();	// no point
	m_kTimer.Advance();
	pkTrace->SetPosition(0.0f, 2.0f, 1.0f);
	pkTrace->Update(1.0f);
	pkTrace->Render();	// one point
	m_kTimer.Advance();
	pkTrace->SetPosition(0.0f, 2.1f, 1.0f);
	pkTrace->Update(1.0f);
	ASSERT_TRUE(pkTrace->BuildVertex());
	ASSERT_LE(pkTrace->GetVertices().size(), 12u);
	pkTrace->Render();	// a short strip draws
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 1u);
	EndFrameAndCapture();
	CWeaponTrace::Delete(pkTrace);
}

K4_ON_BOTH_SKIN_PATHS(CWeaponTraceRender);
