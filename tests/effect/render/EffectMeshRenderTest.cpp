// Effect drawing through the state cache and the bridge on llvmpipe: a run drawn merged against
// the same instances drawn one by one, how many draws a run of large frames becomes, the four
// billboard types with an alpha ramp, one instance drawn alone, and the device lights an effect
// light leaves alone.
#include "effect/LightInstance.h"
#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"
#include "tests/effect/render/EffectRenderFixture.h"

#include <gtest/gtest.h>

using namespace rendertest;
using namespace effectrendertest;

namespace
{
	using EffectMeshRender = CEffectRenderTest;

	// A perspective view from above and in front of the origin, 128 x 128.
	class EffectSceneRender : public CEffectRenderTest
	{
	protected:
		EffectSceneRender() { m_uWidth = m_uHeight = 128; }

		// The frame of the manager: every visible instance drawn as the scene does.
		SRGBImage DrawScene(void (*pfnDraw)(CEffectManager&, uint32_t), uint32_t dwArgument)
		{
			BeginFrame(0xFF303030);
			m_kScreen.SetPerspective(60.0f, 1.0f, 10.0f, 2000.0f);
			EXPECT_TRUE(m_kScreen.SetEyeCamera(0.0f, -260.0f, 180.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f));
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			pfnDraw(*m_pkManager, dwArgument);
			return EndFrameAndCapture();
		}

		// Four rings, billboard types 0 to 3 in reading order, each fading in from alpha 0.2 at
		// 0 to 1 at 1 s and seen at 0.5 s; type 3 moves along x, so it turns -y that way.
		std::vector<uint32_t> CreateBillboards()
		{
			const SVector3 c_akPlaces[] = {{-70.0f, 0.0f, 60.0f}, {70.0f, 0.0f, 60.0f}, {-70.0f, 0.0f, -50.0f}, {70.0f, 0.0f, -50.0f}};
			std::vector<uint32_t> vecIndices;
			for (int iType = 0; iType < 4; ++iType)
			{
				EffectWriter::SMeshElement kElement = DefaultElement();
				kElement.iBillboardType = iType;
				kElement.vecAlphaEvents = {0.0f, 0.2f, 1.0f, 1.0f};
				std::vector<EffectWriter::SPositionEvent> vecPath;
				if (iType == 3)
					vecPath = {{0.0f, false, {-20.0f, 0.0f, 0.0f}, {}}, {1.0f, false, {20.0f, 0.0f, 0.0f}, {}}};
				const uint32_t c_dwID = RegisterRing("billboard" + std::to_string(iType), 24, 22.0f, 40.0f, kElement, vecPath);
				vecIndices.push_back(m_pkManager->CreateEffect(c_dwID, c_akPlaces[iType], {}));
			}
			for (int i = 0; i < 4; ++i)
			{
				m_pkEnvironment->Step(0.125f);
				m_pkManager->Update();
			}
			return vecIndices;
		}
	};
}

TEST_F(EffectMeshRender, ARunDrawnMergedLooksLikeItsInstancesDrawnOneByOne)
{
	const uint32_t c_dwID = RegisterRing("ring", 12, 3.0f, 7.0f);
	std::vector<SVector3> vecPositions;
	for (int i = 0; i < 9; ++i)
		vecPositions.push_back(SVector3(-20.0f + 20.0f * float(i % 3), -20.0f + 20.0f * float(i / 3), 0.0f));
	const std::vector<CEffectMeshInstance*> c_vecMeshes = Create(c_dwID, vecPositions);
	ASSERT_EQ(c_vecMeshes.size(), 9u);

	uint32_t dwOneByOne = 0, dwMerged = 0;
	const SRGBImage c_kOneByOne = Draw(c_vecMeshes, false, &dwOneByOne);
	const SRGBImage c_kMerged   = Draw(c_vecMeshes, true, &dwMerged);
	ASSERT_EQ(c_kOneByOne.uWidth, m_uWidth);
	EXPECT_LE(MaxDifference(c_kOneByOne, c_kMerged), 3);
	EXPECT_EQ(GetEffectMeshMergeStats().dwRecords, 9u);
	EXPECT_EQ(GetEffectMeshMergeStats().dwDraws, 1u);
	EXPECT_EQ(dwOneByOne, 9u);
	EXPECT_EQ(dwMerged, 1u);
	if (IsEffectMeshInstancing())
	{
		EXPECT_EQ(CGraphicDevice::GetInstancedCountsOfLastFrame().uEffectInstances, 9u);
	}
	// The rings are seen: the centre of the middle ring's band is not the clear colour.
	const uint8_t* c_pCentre = c_kMerged.At(32 + 5, 32);
	EXPECT_GT(int(c_pCentre[0]) + c_pCentre[1] + c_pCentre[2], 3 * 0x10 + 30);
}

TEST_F(EffectMeshRender, LargeFramesAreCutAt65535VerticesAndAFrameAboveDrawsAlone)
{
	// 4999 segments: 10000 vertices a ring, six to a batch; 34999 segments: 70000 vertices.
	const uint32_t c_dwSmall = RegisterRing("small", 4999, 1.0f, 2.0f);
	const uint32_t c_dwLarge = RegisterRing("large", 34999, 1.0f, 2.0f);
	const std::vector<CEffectMeshInstance*> c_vecSmall = Create(c_dwSmall, std::vector<SVector3>(7, SVector3(0.0f, 0.0f, 1.0f)));
	const std::vector<CEffectMeshInstance*> c_vecLarge = Create(c_dwLarge, std::vector<SVector3>(2, SVector3(0.0f, 0.0f, 1.0f)));
	ASSERT_EQ(c_vecSmall.size(), 7u);
	ASSERT_EQ(c_vecLarge.size(), 2u);
	ASSERT_EQ(c_vecLarge[0]->GetMesh()->GetMeshDataPointer(0)->EffectFrameDataVector[0].vecVertices.size(), 70000u);

	uint32_t dwSmallDraws = 0, dwDraws = 0;
	Draw(c_vecSmall, true, &dwSmallDraws);
	const SEffectMeshMergeStats c_kSmall = GetEffectMeshMergeStats();
	const uint32_t c_uSmallInstances = CGraphicDevice::GetInstancedCountsOfLastFrame().uEffectInstances;
	Draw(c_vecLarge, true, &dwDraws);
	const SEffectMeshMergeStats c_kLarge = GetEffectMeshMergeStats();
	if (IsEffectMeshInstancing())
	{
		// Instanced: one draw of the shared frame for the whole run, whatever its size, and every
		// copy reaches the layer.
		EXPECT_EQ(c_kSmall.dwDraws, 1u);
		EXPECT_EQ(dwSmallDraws, 1u);
		EXPECT_EQ(c_uSmallInstances, 7u);
		EXPECT_EQ(c_kLarge.dwDraws, 1u);
		EXPECT_EQ(dwDraws, 1u);
		EXPECT_EQ(CGraphicDevice::GetInstancedCountsOfLastFrame().uEffectInstances, 2u);
		return;
	}
	// Batched: six rings fill 60000 vertices, the seventh opens the second batch.
	EXPECT_EQ(dwSmallDraws, 2u);
	EXPECT_EQ(c_kSmall.dwDraws, 2u);
	EXPECT_EQ(c_kSmall.dwVertices, 70000u);
	EXPECT_EQ(c_kSmall.dwDraws32, 0u);
	EXPECT_EQ(c_kLarge.dwDraws, 2u);
	EXPECT_EQ(c_kLarge.dwDraws32, 2u);
	EXPECT_EQ(dwDraws, 2u);
}

TEST_F(EffectSceneRender, BillboardTypesZeroToThreeWithAnAlphaRamp)
{
	const std::vector<uint32_t> c_vecIndices = CreateBillboards();
	ASSERT_EQ(m_pkManager->GetInstanceCount(), 4u);
	EXPECT_NEAR(m_pkManager->GetInstance(c_vecIndices[0])->GetMeshInstance(0)->GetLocalTime(), 0.5f, 1e-5f);
	const SRGBImage c_kImage = DrawScene([](CEffectManager& rkManager, uint32_t) { rkManager.Render(); }, 0);
	EXPECT_EQ(m_pkManager->GetLastDrawCount(), 4u);
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_billboards"));
	// Each quarter holds its ring: no quarter is left at the clear colour.
	for (uint32_t q = 0; q < 4; ++q)
	{
		int iLit = 0;
		for (uint32_t y = (q / 2) * 64; y < (q / 2) * 64 + 64; ++y)
			for (uint32_t x = (q % 2) * 64; x < (q % 2) * 64 + 64; ++x)
				iLit += c_kImage.At(x, y)[0] != 0x30 || c_kImage.At(x, y)[1] != 0x30 ? 1 : 0;
		EXPECT_GT(iLit, 40) << q;
	}
}

TEST_F(EffectSceneRender, RenderOneDrawsOneHiddenInstanceOutsideTheViewTest)
{
	const std::vector<uint32_t> c_vecIndices = CreateBillboards();
	m_pkManager->HideSelectedEffectInstance();	// the last one created
	const SRGBImage c_kImage = DrawScene([](CEffectManager& rkManager, uint32_t dwIndex) { rkManager.RenderOne(dwIndex); }, c_vecIndices[3]);
	EXPECT_TRUE(MatchesGolden(c_kImage, "effect_render_one"));
	CEffectInstance* pkInstance = m_pkManager->GetInstance(c_vecIndices[3]);
	EXPECT_TRUE(pkInstance->IsShow());
	EXPECT_TRUE(pkInstance->GetMeshInstance(0)->IsIgnoreFrustum());
}

TEST_F(EffectMeshRender, EffectLightsAreNeverSwitchedOnAndLeaveDeviceLightZeroAlone)
{
	SD3DLight kSun{};
	kSun.Type = 3;
	kSun.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
	STATEMANAGER.SetLight(0, &kSun);
	STATEMANAGER.LightEnable(0, true);	// the map's directional light

	EffectWriter::SScript     kScript;
	EffectWriter::SLightGroup kLight;
	kLight.fDuration = 0.25f;
	kScript.vecLights = {kLight, kLight};
	m_pkEnvironment->AddFile("d:/vesk work/effect/light.mse", EffectWriter::WriteScript(kScript));
	ASSERT_TRUE(m_pkEnvironment->Seal());
	uint32_t dwID = 0;
	ASSERT_TRUE(m_pkManager->RegisterEffectWithID("d:/vesk work/effect/light.mse", &dwID));
	const uint32_t c_dwIndex = m_pkManager->CreateEffect(dwID, SVector3(5.0f, 6.0f, 7.0f), {});
	EXPECT_EQ(m_pkManager->GetInstance(c_dwIndex)->GetLightInstance(0)->GetLightID(), 1u);
	EXPECT_EQ(m_pkManager->GetInstance(c_dwIndex)->GetLightInstance(1)->GetLightID(), 2u);
	for (int i = 0; i < 2; ++i)	// the start, then local time 0.125
	{
		m_pkEnvironment->Step(0.125f);
		m_pkManager->Update();
		ASSERT_NE(m_pkManager->GetInstance(c_dwIndex), nullptr) << i;
		const std::vector<uint32_t>& c_rvecEnables = STATEMANAGER.GetLightEnables();
		for (size_t k = 1; k < c_rvecEnables.size(); ++k)
			EXPECT_EQ(c_rvecEnables[k], 0u) << i << " " << k;
	}
	m_pkEnvironment->Step(0.125f);	// local time 0.25: both end
	m_pkManager->Update();
	EXPECT_EQ(m_pkManager->GetInstance(c_dwIndex), nullptr);
	// Their end switched device lights 1 and 2 off; light 0 is as the map left it, and no
	// effect light record was ever sent.
	const std::vector<uint32_t>& c_rvecEnables = STATEMANAGER.GetLightEnables();
	ASSERT_GE(c_rvecEnables.size(), 3u);
	EXPECT_EQ(c_rvecEnables[0], 1u);
	EXPECT_EQ(c_rvecEnables[1], 0u);
	EXPECT_EQ(c_rvecEnables[2], 0u);
	EXPECT_EQ(STATEMANAGER.GetLights()[0].Type, 3);
	EXPECT_EQ(STATEMANAGER.GetLights()[1].Type, 0);
	EXPECT_EQ(m_pkLights->GetLightCount(), 0u);
}
