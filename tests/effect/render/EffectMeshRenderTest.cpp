// Merged effect-mesh drawing through the state cache and the bridge on llvmpipe: the picture of a
// run drawn merged against the same instances drawn one by one, and how many draws a run of large
// frames becomes.
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMeshInstance.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "render_bridge/BgfxInstancing.h"
#include "tests/graphics/RenderFixture.h"
#include "tools/k4effect/EffectWriter.h"
#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace
{
	const char c_szDirectory[] = "d:/vesk work/effect/";

	class EffectMeshRender : public CSceneRenderTest
	{
	protected:
		void SetUp() override
		{
			CSceneRenderTest::SetUp();
			if (HasFatalFailure())
				return;
			m_pkEnvironment = std::make_unique<effecttest::CEnvironment>();
			m_pkManager     = std::make_unique<CEffectManager>();
		}
		void TearDown() override
		{
			m_pkManager.reset();
			m_pkEnvironment.reset();
			CSceneRenderTest::TearDown();
		}

		// An effect of one ring mesh of iSegments segments (2 * (iSegments + 1) vertices) with a
		// texture of four coloured quadrants; its instances placed by the caller.
		uint32_t RegisterRing(const std::string& c_rstrName, int iSegments, float fInner, float fOuter)
		{
			SRGBAImage kImage(4, 4);
			for (uint32_t y = 0; y < 4; ++y)
				for (uint32_t x = 0; x < 4; ++x)
				{
					uint8_t* p = &kImage.vecPixels[(size_t(y) * 4 + x) * 4];
					p[0] = x < 2 ? 230 : 40;
					p[1] = y < 2 ? 200 : 60;
					p[2] = (x + y) % 2 ? 220 : 30;
					p[3] = 255;
				}
			m_pkEnvironment->AddFile(c_szDirectory + c_rstrName + ".png", WriteImage(kImage, IMAGE_WRITE_PNG));
			const EffectWriter::SMesh c_kRing = EffectWriter::MakeRingMesh(c_szDirectory + c_rstrName + ".png", iSegments, fInner, fOuter, 1, 0.0f);
			m_pkEnvironment->AddFile(c_szDirectory + c_rstrName + ".mde", EffectWriter::WriteMesh({c_kRing}, EffectWriter::MESH_LAYOUT_MDEDATA002));
			EffectWriter::SScript    kScript;
			EffectWriter::SMeshGroup kMesh;
			kScript.fRadius       = fOuter;
			kMesh.strMeshFileName = c_rstrName + ".mde";
			kMesh.iLoopEnable     = 1;
			kMesh.vecElements.resize(1);
			kMesh.vecElements[0].fTextureFrameDelay = 100.0f;
			kScript.vecMeshes.push_back(kMesh);
			const std::string c_strScript = c_szDirectory + c_rstrName + ".mse";
			m_pkEnvironment->AddFile(c_strScript, EffectWriter::WriteScript(kScript));
			EXPECT_TRUE(m_pkEnvironment->Seal());
			uint32_t dwID = 0;
			EXPECT_TRUE(m_pkManager->RegisterEffectWithID(c_strScript.c_str(), &dwID));
			return dwID;
		}

		// Creates the instances and steps them once so their meshes have started.
		std::vector<CEffectMeshInstance*> Create(uint32_t dwID, const std::vector<SVector3>& c_rvecPositions)
		{
			std::vector<uint32_t> vecIndices;
			for (const SVector3& c_rv3 : c_rvecPositions)
				vecIndices.push_back(m_pkManager->CreateEffect(dwID, c_rv3, {}));
			m_pkEnvironment->Step(0.01f);
			m_pkManager->Update();
			std::vector<CEffectMeshInstance*> vecMeshes;
			for (uint32_t dwIndex : vecIndices)
			{
				CEffectInstance* pkInstance = m_pkManager->GetInstance(dwIndex);
				EXPECT_NE(pkInstance, nullptr);
				if (pkInstance && pkInstance->GetMeshInstance(0))
					vecMeshes.push_back(pkInstance->GetMeshInstance(0));
			}
			EXPECT_EQ(vecMeshes.size(), c_rvecPositions.size());
			return vecMeshes;
		}

		SRGBImage Draw(const std::vector<CEffectMeshInstance*>& c_rvecMeshes, bool bMerged, uint32_t* pdwDraws)
		{
			BeginFrame(0xFF101010);
			SetInterfaceView();
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			Bgfx::ResetDrawCounters();
			CEffectInstance::BeginRenderStates();
			if (bMerged)
				EffectMeshRenderMerged(c_rvecMeshes.data(), c_rvecMeshes.size());
			else
				for (CEffectMeshInstance* pkMesh : c_rvecMeshes)
					pkMesh->Render();
			CEffectInstance::EndRenderStates();
			STATEMANAGER.EndScene();
			*pdwDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
			STATEMANAGER.BeginScene();
			return EndFrameAndCapture();
		}

		std::unique_ptr<effecttest::CEnvironment> m_pkEnvironment;
		std::unique_ptr<CEffectManager>           m_pkManager;
	};

	int MaxDifference(const SRGBImage& a, const SRGBImage& b)
	{
		if (a.vecRGB.size() != b.vecRGB.size())
			return 256;
		int iMax = 0;
		for (size_t i = 0; i < a.vecRGB.size(); ++i)
			iMax = std::max(iMax, std::abs(int(a.vecRGB[i]) - int(b.vecRGB[i])));
		return iMax;
	}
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
	if (Bgfx::IsEffectInstancingEnabled())
	{
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectInstances, 9u);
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
	const uint32_t c_uSmallInstances = Bgfx::GetInstancingCounters().uEffectInstances;
	Draw(c_vecLarge, true, &dwDraws);
	const SEffectMeshMergeStats c_kLarge = GetEffectMeshMergeStats();
	if (Bgfx::IsEffectInstancingEnabled())
	{
		// Instanced: one draw of the shared frame for the whole run, whatever its size, and every
		// copy reaches the layer.
		EXPECT_EQ(c_kSmall.dwDraws, 1u);
		EXPECT_EQ(dwSmallDraws, 1u);
		EXPECT_EQ(c_uSmallInstances, 7u);
		EXPECT_EQ(c_kLarge.dwDraws, 1u);
		EXPECT_EQ(dwDraws, 1u);
		EXPECT_EQ(Bgfx::GetInstancingCounters().uEffectInstances, 2u);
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
