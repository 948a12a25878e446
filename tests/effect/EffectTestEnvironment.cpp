/*
 * Builds and takes down the world of an effect test, and computes the pool figures its statistics
 * line should show. Files are queued by AddFile and become readable once Seal has written them to
 * a new pack and registered it, so Seal must come before the effect is loaded. The effect code
 * reads its time from two members of the environment, which Step advances. CInfoStart has to be
 * created before the case takes pooled objects, because it empties the pools and keeps their
 * figures as the base for the expected line.
 */
#include "tests/effect/EffectTestEnvironment.h"

#include "effect/EffectClock.h"
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMesh.h"
#include "effect/EffectMeshInstance.h"
#include "effect/LightInstance.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/AsyncTextureLoader.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "tools/k4effect/EffectWriter.h"
#include "tools/packwriter/PackWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace effecttest
{
	CEnvironment::CEnvironment()
	{
		EXPECT_TRUE(InitSodiumOnce());
		EXPECT_TRUE(GeneratePackKeySet(m_kKeys));
		// The key source and the test clock are given addresses of members, so the environment
		// must stay at one place in memory until its destructor withdraws them.
		SetPackKeySource(&m_kKeys);
		m_pkPacks     = std::make_unique<CUldaPackManager>();
		m_pkResources = std::make_unique<CResourceManager>();
		for (const char* c_szExtension : {"dds", "png", "tga"})
			m_pkResources->RegisterResourceFactory(c_szExtension, NewGraphicImage);
		CEffectMesh::RegisterResourceFactory();
		SetEffectTestClock(&m_fNow, &m_fElapsed);
		ResetEffectCategoryFilter();
	}

	CEnvironment::~CEnvironment()
	{
		// A test may declare the manager after the environment, and then it is already gone here.
		// If it still exists, its effects have to go before the pools they came from.
		if (CEffectManager::IsInstance())
			CEffectManager::Instance().Destroy();
		// Instances go before the data they play, and both before the resources.
		DestroyEffectPools();
		DestroyEffectDataPools();
		CGraphicImageInstance::DestroyPool();
		m_pkResources->BeginShutdown();
		m_pkResources->__DestroyResourceMap();
		DestroyEffectMeshDataPool();
		SetEffectTestClock(nullptr, nullptr);
		m_pkResources.reset();
		// The texture workers read through the pack manager: they stop before it goes.
		CAsyncTextureLoader::Get().Shutdown();
		m_pkPacks.reset();
		// The key source is withdrawn before the keys are wiped, so nothing can fetch a wiped key
		// set.
		SetPackKeySource(nullptr);
		WipePackKeySet(m_kKeys);
	}

	void CEnvironment::AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		m_vecFiles.emplace_back(c_rstrName, c_rstrBytes);
	}

	void CEnvironment::AddFile(const std::string& c_rstrName, const std::vector<uint8_t>& c_rvecBytes)
	{
		m_vecFiles.emplace_back(c_rstrName, std::string(c_rvecBytes.begin(), c_rvecBytes.end()));
	}

	bool CEnvironment::Seal()
	{
		// Each call packs just the files queued since the last one, which lets a test add files
		// and seal again. If an entry is refused, the queue is kept and nothing is written.
		CPackWriter kWriter(m_kKeys, 1);
		std::string strError;
		for (const auto& c_rkFile : m_vecFiles)
			if (!kWriter.AddEntry(c_rkFile.first, c_rkFile.second.data(), c_rkFile.second.size(), 0, &strError))
				return false;
		m_vecFiles.clear();
		std::filesystem::create_directories("pack");
		// The counter gives each pack its own name: "pack/fx0", then "pack/fx1". The pack is
		// registered only if writing it succeeded.
		const std::string c_strKey = "pack/fx" + std::to_string(m_iPack++);
		return kWriter.Write((c_strKey + ".pck").c_str(), &strError) && m_pkPacks->RegisterPack(c_strKey.c_str(), "");
	}

	std::string RingScript(float fDelay, bool bLoop, float fRadius)
	{
		EffectWriter::SScript    kScript;
		EffectWriter::SMeshGroup kMesh;
		kScript.fRadius       = fRadius;
		// A name without a directory, so the mesh file has to lie beside the script.
		kMesh.strMeshFileName = "ring.mde";
		kMesh.fFrameDelay     = fDelay;
		kMesh.iLoopEnable     = bLoop ? 1 : 0;
		kMesh.iLoopCount      = 0;
		kMesh.vecElements.resize(1);
		kMesh.vecElements[0].fTextureFrameDelay = 100.0f;
		kScript.vecMeshes.push_back(kMesh);
		return EffectWriter::WriteScript(kScript);
	}

	// Queues the mesh file without sealing; the caller's next Seal puts it into a pack.
	void AddRingFiles(CEnvironment& rkEnvironment, const std::string& c_rstrDirectory, int iFrames)
	{
		const EffectWriter::SMesh c_kRing = EffectWriter::MakeRingMesh(c_rstrDirectory + "ring.png", 8, 50.0f, 80.0f, iFrames, 0.0f);
		rkEnvironment.AddFile(c_rstrDirectory + "ring.mde", EffectWriter::WriteMesh({c_kRing}, EffectWriter::MESH_LAYOUT_MDEDATA002));
	}

	CInfoStart::CInfoStart()
	{
		const size_t c_auInUse[] = {CParticleSystemInstance::GetPool().GetInUseCount(), CEffectMeshInstance::GetPool().GetInUseCount(),
			CLightInstance::GetPool().GetInUseCount(), CEffectInstance::GetPool().GetInUseCount(), CEffectData::GetPool().GetInUseCount(),
			CParticleSystemData::GetPool().GetInUseCount(), CEffectData::GetMeshScriptPool().GetInUseCount(),
			CEffectData::GetLightDataPool().GetInUseCount()};
		for (size_t u : c_auInUse)
			EXPECT_EQ(u, 0u) << "an earlier case left a pooled effect object in use";
		// The free objects are dropped before the created counts are read, so the case cannot
		// reuse an old object and fall short of the expected count.
		DestroyEffectPools();
		DestroyEffectDataPools();
		m_kStart = SPoolFigures{int(CParticleSystemInstance::GetPool().GetCreatedCount()), int(CEffectMeshInstance::GetPool().GetCreatedCount()),
			int(CLightInstance::GetPool().GetCreatedCount()), int(CParticleSystemInstance::GetHeldParticleRecordCount()),
			int(CEffectInstance::GetPool().GetCreatedCount()), int(CEffectData::GetPool().GetCreatedCount()),
			int(CParticleSystemData::GetPool().GetCreatedCount()), int(CEffectData::GetMeshScriptPool().GetCreatedCount()),
			int(CEffectData::GetLightDataPool().GetCreatedCount())};
	}

	std::string CInfoStart::Pools(const SPoolFigures& m) const
	{
		const SPoolFigures& s = m_kStart;
		// Nine numbers of at most 11 characters and about 55 characters of text stay well below
		// 256.
		char szLine[256];
		std::snprintf(szLine, sizeof(szLine), "Pool - PSI %d, MI %d, LI %d, PI %d, EI %d, ED %d, PSD %d, EM %d, LD %d",
		              s.iParticleSystems + m.iParticleSystems, s.iMeshes + m.iMeshes, s.iLights + m.iLights, s.iParticles + m.iParticles,
		              s.iInstances + m.iInstances, s.iData + m.iData, s.iParticleData + m.iParticleData, s.iMeshScripts + m.iMeshScripts,
		              s.iLightData + m.iLightData);
		return szLine;
	}

	std::string CInfoStart::Line(int iData, int iInstances, const SPoolFigures& c_rkMade) const
	{
		return "Effect: Inst - ED " + std::to_string(iData) + ", EI " + std::to_string(iInstances) + " " + Pools(c_rkMade);
	}
}
