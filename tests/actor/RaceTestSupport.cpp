/*
 * Sets up the state a race test runs against and takes it down again. The Add calls hand generated
 * model, effect and motion files to the test environment under their asset names. Once recording
 * starts, the pack manager's lookup observer appends each reported name to a list owned by the
 * world.
 */
#include "tests/actor/RaceTestSupport.h"

#include "actor/RaceData.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "model/GraphicThing.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

namespace racetest
{
	CRaceWorld::CRaceWorld()
	{
		RegisterGraphicThingFactory(CResourceManager::Instance());
		// Asset names live in packs only; a disk lookup of a drive-letter name is refused.
		CUldaPackManager::Instance().SetSearchMode(PACK_SEARCH_PACK_FIRST);
		m_pkRaces = std::make_unique<CRaceManager>();
	}

	CRaceWorld::~CRaceWorld()
	{
		// The observer holds a raw pointer to this object, so it is detached before the list it
		// writes to is destroyed.
		CUldaPackManager::Instance().SetLookupObserver(nullptr, nullptr);
		m_pkRaces.reset();	// the races and their pools go before the resources they name
		ClearTextFileLoaderCache();
	}

	void CRaceWorld::AddModel(const std::string& c_rstrName)
	{
		// Motions may share a model file: the first call adds it, later ones return here.
		if (!m_kModels.insert(c_rstrName).second)
			return;
		const std::vector<uint8_t> c_vecBytes = K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga"));
		m_kEnvironment.AddFile(c_rstrName, c_vecBytes);
	}

	void CRaceWorld::AddEffect(const std::string& c_rstrName)
	{
		m_kEnvironment.AddFile(c_rstrName, std::string("BoundingSphereRadius 10\n"));
	}

	void CRaceWorld::AddMotion(const std::string& c_rstrName, const std::string& c_rstrMotionFile, float fDuration)
	{
		ActorWriter::SMotionData kMotion;
		kMotion.strMotionFile = c_rstrMotionFile;
		kMotion.fDuration = fDuration;
		m_kEnvironment.AddFile(c_rstrName, ActorWriter::WriteMotionData(kMotion));
		AddModel(c_rstrMotionFile);
	}

	void CRaceWorld::StartRecording()
	{
		m_vecLookups.clear();
		CUldaPackManager::Instance().SetLookupObserver(&CRaceWorld::__Record, this);
	}

	void CRaceWorld::__Record(void* pvContext, const char* c_szFileName)
	{
		// Null becomes an empty entry, since std::string cannot be built from a null pointer.
		static_cast<CRaceWorld*>(pvContext)->m_vecLookups.push_back(c_szFileName ? c_szFileName : "");
	}
}
