// A flying object's trail through the real drawing path on llvmpipe: a tapering band and a band
// of constant width over the cube scene, against a golden image; the render states put back; and
// the traces that draw nothing.
#include "actor/FlyTrace.h"
#include "actor/FlyingInstance.h"
#include "effect/EffectClock.h"
#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"
#include "tests/graphics/RenderFixture.h"
#include "tools/k4fly/FlyWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{
	class FlyTraceRender : public CSceneRenderTest
	{
	protected:
		void SetUp() override
		{
			CSceneRenderTest::SetUp();
			SetEffectTestClock(&m_fNow, &m_fElapsed);
		}
		void TearDown() override
		{
			SetEffectTestClock(nullptr, nullptr);
			CFlyTrace::DestroyPool();
			CSceneRenderTest::TearDown();
		}

		// A trace along an arc over the cube, one point every 0.05 s until now = 1.
		CFlyTrace* Trace(uint32_t dwColor, float fSize, bool bRect, float fLength, float fHeight)
		{
			CFlyingData::SFlyingAttachData kAttach;
			kAttach.dwTailColor = dwColor;
			kAttach.fTailSize   = fSize;
			kAttach.fTailLength = fLength;
			kAttach.bRectShape  = bRect;
			CFlyTrace* pkTrace = CFlyTrace::New();
			pkTrace->Create(kAttach);
			for (int i = 0; i <= 20; ++i)
			{
				m_fNow = 0.05f * float(i);
				const float c_fT = float(i) / 20.0f;
				pkTrace->AddPoint(SVector3(-4.0f + 8.0f * c_fT, 2.0f - 4.0f * c_fT, fHeight + 2.0f * std::sin(c_fT * 3.14159f)));
			}
			return pkTrace;
		}

		float m_fNow = 0.0f, m_fElapsed = 0.05f;
	};
}

TEST_F(FlyTraceRender, TaperedAndConstantTrailsOverTheCube)
{
	CFlyTrace* pkTaper = Trace(0xFFFF6020u, 0.6f, false, 1.0f, 2.5f);
	CFlyTrace* pkRect  = Trace(0x8020A0FFu, 0.25f, true, 0.6f, 0.5f);
	ASSERT_EQ(pkTaper->GetPointCount(), 21u);
	ASSERT_EQ(pkRect->GetPointCount(), 13u);	// 0.6 s of points
	ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.8f, 0.8f));
	ASSERT_TRUE(m_kScreen.BuildViewFrustum());
	STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
	const uint32_t c_dwAlphaTest = STATEMANAGER.GetRenderState(D3DRS_ALPHATESTENABLE);
	const uint32_t c_dwFVF       = [] { uint32_t dw = 0; STATEMANAGER.GetFVF(&dw); return dw; }();
	CGraphicDevice::ResetDrawCounts();
	pkTaper->Render();
	pkRect->Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 20u + 12u);	// one strip per segment
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_ZERO));
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 1u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHATESTENABLE), c_dwAlphaTest);
	uint32_t dwFVF = 0;
	STATEMANAGER.GetFVF(&dwFVF);
	EXPECT_EQ(dwFVF, c_dwFVF);
	const SRGBImage c_kImage = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(c_kImage, "fly_trace"));
	CFlyTrace::Delete(pkTaper);
	CFlyTrace::Delete(pkRect);
}

TEST_F(FlyTraceRender, TracesThatDrawNothing)
{
	CFlyTrace* pkShort = Trace(0xFFFFFFFFu, 1.0f, false, 0.0f, 1.0f);	// length 0: one point left
	CFlyTrace* pkBehind = CFlyTrace::New();
	CFlyingData::SFlyingAttachData kAttach;
	kAttach.fTailLength = 1.0f;
	kAttach.fTailSize   = 1.0f;
	kAttach.dwTailColor = 0xFFFFFFFFu;
	pkBehind->Create(kAttach);
	pkBehind->AddPoint(SVector3(60.0f, -100.0f, 70.0f));	// behind the camera at (6, -10, 7)
	pkBehind->AddPoint(SVector3(61.0f, -101.0f, 71.0f));
	ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.8f, 0.8f));
	ASSERT_TRUE(m_kScreen.BuildViewFrustum());
	CGraphicDevice::ResetDrawCounts();
	pkShort->Render();
	pkBehind->Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 0u);
	EndFrameAndCapture();

	// Even with points, a length of 0 draws nothing (no division by it).
	kAttach.fTailLength = 0.0f;
	pkBehind->Create(kAttach);
	ASSERT_EQ(pkBehind->GetPointCount(), 2u);
	ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.8f, 0.8f));
	CGraphicDevice::ResetDrawCounts();
	pkBehind->Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 0u);
	EndFrameAndCapture();
	CFlyTrace::Delete(pkShort);
	CFlyTrace::Delete(pkBehind);
}

TEST_F(FlyTraceRender, AFlightDrawsItsTrailOnlyWhileAlive)
{
	// Across the view at 20 units per second for 0.1 s steps: two units a step, six steps in range.
	FlyWriter::SFlyingData kFile;
	kFile.fInitialVelocity = 20.0f;
	kFile.fRange           = 11.0f;
	FlyWriter::SAttach kTail;
	kTail.iTailFlag   = 1;
	kTail.dwTailColor = 0xFFFFFFFFu;
	kTail.fTailLength = 10.0f;
	kTail.fTailSize   = 0.3f;
	kFile.vecAttach.push_back(kTail);
	const std::string c_strText = FlyWriter::WriteFlyingData(kFile);
	CFlyingData kData;
	ASSERT_TRUE(kData.LoadScriptData("d:/vesk work/effect/trail.msf", c_strText.data(), uint32_t(c_strText.size())));
	m_fElapsed = 0.1f;
	CFlyingInstance kFlight;
	kFlight.Create(&kData, SVector3(-6.0f, 0.0f, 1.0f), CFlyTarget(SVector3(100.0f, 0.0f, 1.0f)), false);
	for (int i = 0; i < 5; ++i)
	{
		m_fNow += m_fElapsed;
		ASSERT_TRUE(kFlight.Update());
	}
	ASSERT_EQ(kFlight.GetAttachInstanceCount(), 1u);
	ASSERT_EQ(kFlight.GetAttachInstance(0).pkTrace->GetPointCount(), 6u);	// the start and five steps
	ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.8f, 0.8f));
	ASSERT_TRUE(m_kScreen.BuildViewFrustum());
	CGraphicDevice::ResetDrawCounts();
	kFlight.Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 5u);
	m_fNow += m_fElapsed;
	EXPECT_FALSE(kFlight.Update());	// 12 units flown: out of range
	CGraphicDevice::ResetDrawCounts();
	kFlight.Render();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, 0u);
	EndFrameAndCapture();
	kFlight.Clear();
}
