/*
 * Builds ring effects from files made in memory, starts their instances and draws them into a
 * captured picture, so that tests can compare merged drawing with drawing one by one. A test gets
 * an effect ID from RegisterRing, passes it to Create for started mesh instances and hands these
 * to Draw, which also reports the draw count. The mesh pointers come from instances the effect
 * manager holds, so they must not be used after those instances end. MaxDifference then compares
 * two pictures.
 */
#include "tests/effect/render/EffectRenderFixture.h"

#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"
#include "tools/k4image/ImageWriter.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

using namespace rendertest;

namespace effectrendertest
{
	namespace
	{
		const char c_szDirectory[] = "d:/vesk work/effect/";
	}

	void CEffectRenderTest::SetUp()
	{
		// The translation worker reads the vertices and indices of effect draws by reference
		// until the frame end: run it, so that memory freed too early shows (under ASan).
		std::ofstream("bgfx.ini") << "[bgfx]\nK4_XLAT_THREAD=1\n" << m_strIniExtra;
		// The stream above is a temporary that closes at the end of its statement, so bgfx.ini is
		// complete before the base starts the device.
		CSceneRenderTest::SetUp();
		// A failed ASSERT in the base returns only from the base, so it is checked here before
		// anything else is built.
		if (HasFatalFailure())
			return;
		EXPECT_TRUE(CGraphicDevice::IsTranslationWorkerOn());
		m_pkEnvironment = std::make_unique<effecttest::CEnvironment>();
		m_pkManager     = std::make_unique<CEffectManager>();
		m_pkLights      = std::make_unique<CLightManager>();
	}

	void CEffectRenderTest::TearDown()
	{
		// The manager goes first, while the lights and the environment still exist; the base's
		// part goes last.
		m_pkManager.reset();
		m_pkLights.reset();
		m_pkEnvironment.reset();
		CSceneRenderTest::TearDown();
	}

	EffectWriter::SMeshElement CEffectRenderTest::DefaultElement()
	{
		EffectWriter::SMeshElement kElement;
		kElement.fTextureFrameDelay = 100.0f;
		return kElement;
	}

	uint32_t CEffectRenderTest::RegisterRing(const std::string& c_rstrName, int iSegments, float fInner, float fOuter,
	                                         const EffectWriter::SMeshElement& c_rkElement, const std::vector<EffectWriter::SPositionEvent>& c_rvecPath)
	{
		SRGBAImage kImage(4, 4);
		for (uint32_t y = 0; y < 4; ++y)
			for (uint32_t x = 0; x < 4; ++x)
			{
				// Four bytes a pixel, four pixels a row: pixel (2, 1) starts at byte (1 * 4 + 2) *
				// 4 = 24 and gets 40, 200, 220, 255.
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
		kMesh.vecPositions    = c_rvecPath;
		kMesh.vecElements.push_back(c_rkElement);
		kScript.vecMeshes.push_back(kMesh);
		const std::string c_strScript = c_szDirectory + c_rstrName + ".mse";
		m_pkEnvironment->AddFile(c_strScript, EffectWriter::WriteScript(kScript));
		// Sealed after this ring's files are added and before the manager loads them; a test with
		// two rings passes here twice.
		EXPECT_TRUE(m_pkEnvironment->Seal());
		uint32_t dwID = 0;
		EXPECT_TRUE(m_pkManager->RegisterEffectWithID(c_strScript.c_str(), &dwID));
		return dwID;
	}

	std::vector<CEffectMeshInstance*> CEffectRenderTest::Create(uint32_t dwID, const std::vector<SVector3>& c_rvecPositions)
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
			// EXPECT does not leave the function, hence the null check below; a missing mesh
			// leaves the list short, which the size check reports.
			EXPECT_NE(pkInstance, nullptr);
			if (pkInstance && pkInstance->GetMeshInstance(0))
				vecMeshes.push_back(pkInstance->GetMeshInstance(0));
		}
		EXPECT_EQ(vecMeshes.size(), c_rvecPositions.size());
		return vecMeshes;
	}

	SRGBImage CEffectRenderTest::Draw(const std::vector<CEffectMeshInstance*>& c_rvecMeshes, bool bMerged, uint32_t* pdwDraws)
	{
		BeginFrame(0xFF101010);
		SetInterfaceView();
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
		// Reset after BeginFrame, so that the count starts with the meshes.
		CGraphicDevice::ResetDrawCounts();
		CEffectInstance::BeginRenderStates();
		if (bMerged)
			EffectMeshRenderMerged(c_rvecMeshes.data(), c_rvecMeshes.size());
		else
			for (CEffectMeshInstance* pkMesh : c_rvecMeshes)
				pkMesh->Render();
		CEffectInstance::EndRenderStates();
		// The count is read with the scene closed; it is opened again below so that
		// EndFrameAndCapture finds it as BeginFrame left it.
		STATEMANAGER.EndScene();
		*pdwDraws = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
		STATEMANAGER.BeginScene();
		return EndFrameAndCapture();
	}

	int MaxDifference(const SRGBImage& a, const SRGBImage& b)
	{
		// Two bytes differ by 255 at most, so 256 fails any tolerance a test can sensibly give.
		if (a.vecRGB.size() != b.vecRGB.size())
			return 256;
		int iMax = 0;
		for (size_t i = 0; i < a.vecRGB.size(); ++i)
			iMax = std::max(iMax, std::abs(int(a.vecRGB[i]) - int(b.vecRGB[i])));
		return iMax;
	}
}
