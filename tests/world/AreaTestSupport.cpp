/*
 * Builds the file world that area tests load from. Add calls write text or model bytes into a pack
 * environment under a normalised name, and property files are also remembered by name. Seal then
 * closes the pack and registers the remembered properties, so whatever a test loads is added
 * before it. Construction sets up the resource factories that loading relies on, and destruction
 * empties the shared pools and the text cache.
 */
#include "tests/world/AreaTestSupport.h"

#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "graphics/AttributeData.h"
#include "graphics/CollisionInstance.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

namespace areatest
{
	CAreaWorld::CAreaWorld()
	{
		RegisterGraphicThingFactory(CResourceManager::Instance());
		CAttributeData::RegisterResourceFactory();
		CUldaPackManager::Instance().SetSearchMode(PACK_SEARCH_PACK_FIRST);
	}

	// The body runs before the members are destroyed, so the environment, property manager and
	// effect manager still exist while the pools empty. The members then go in reverse order of
	// declaration, the environment last.
	CAreaWorld::~CAreaWorld()
	{
		// Every pooled area object goes before the resources it holds.
		CArea::DestroySystem();
		DestroyModelInstancePools();
		DestroyCollisionInstancePools();
		ClearTextFileLoaderCache();
	}

	// Works on its own copy and changes ASCII letters and backslashes alone:
	// "D\000000\AreaData.txt" becomes "d/000000/areadata.txt".
	std::string CAreaWorld::PackName(std::string str)
	{
		for (char& ch : str)
		{
			if (ch >= 'A' && ch <= 'Z')
				ch = char(ch - 'A' + 'a');
			else if (ch == '\\')
				ch = '/';
		}
		return str;
	}

	void CAreaWorld::AddProperty(uint32_t dwCRC, const std::string& c_rstrType, const std::vector<std::string>& c_rvecLines)
	{
		std::string strText = "VPRT\r\n" + std::to_string(dwCRC) + "\r\n";
		strText += "PropertyType\t" + c_rstrType + "\r\nPropertyName\tp" + std::to_string(dwCRC) + "\r\n";
		for (const std::string& c_rstrLine : c_rvecLines)
			strText += c_rstrLine + "\r\n";
		const std::string c_strName = "property/" + std::to_string(dwCRC) + ".prp";
		AddFile(c_strName, strText);
		// Registration has to wait until the pack is written, so the name is kept for Seal.
		m_vecPropertyFiles.push_back(c_strName);
	}

	void CAreaWorld::AddBuilding(uint32_t dwCRC, const std::string& c_rstrModel, bool bShadow)
	{
		AddProperty(dwCRC, "Building", {"BuildingFile\t\"" + c_rstrModel + "\"", std::string("ShadowFlag\t") + (bShadow ? "1" : "0")});
	}

	void CAreaWorld::AddDungeonBlock(uint32_t dwCRC, const std::string& c_rstrModel)
	{
		AddProperty(dwCRC, "DungeonBlock", {"dungeonblockfile\t\"" + c_rstrModel + "\""});
	}

	void CAreaWorld::AddEffect(uint32_t dwCRC, const std::string& c_rstrEffectFile)
	{
		// Effects share one set of ring files, so the first call adds them and later calls write
		// just their own script and property.
		if (!m_bRingAdded)
		{
			effecttest::AddRingFiles(m_kEnvironment, "d:/vesk work/effect/");
			m_bRingAdded = true;
		}
		AddFile(c_rstrEffectFile, effecttest::RingScript(0.1f, true));
		AddProperty(dwCRC, "Effect", {"EffectFile\t\"" + c_rstrEffectFile + "\""});
	}

	void CAreaWorld::AddAmbience(uint32_t dwCRC, const std::string& c_rstrPlayType, float fInterval, const std::string& c_rstrSound)
	{
		AddProperty(dwCRC, "Ambience", {"PlayType\t" + c_rstrPlayType, "PlayInterval\t" + std::to_string(fInterval),
		                                "PlayIntervalVariation\t0", "MaxVolumeAreaPercentage\t0.5", "AmbienceSoundVector\t" + c_rstrSound});
	}

	void CAreaWorld::AddTree(uint32_t dwCRC, const std::string& c_rstrTreeFile)
	{
		AddProperty(dwCRC, "Tree", {"TreeFile\t\"" + c_rstrTreeFile + "\""});
	}

	K4Model::SContainer BoxContainer(const float (&c_afMin)[3], const float (&c_afMax)[3], int iModels, uint32_t dwBaseVertices)
	{
		K4Model::SContainer k;
		K4Model::SSkeleton kSkeleton;
		K4Model::SBone kBone;
		kBone.strName = "root";
		kSkeleton.vecBones.push_back(kBone);
		k.vecSkeletons.push_back(kSkeleton);
		K4Model::SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = "box.tga";
		k.vecMaterials.push_back(kMaterial);
		for (int iModel = 0; iModel < iModels; ++iModel)
		{
			K4Model::SMesh kMesh;
			kMesh.strName = "box" + std::to_string(iModel);
			// Three models on a base of 6 get 8, 7 and 6 vertices, so a buffer's size tells which
			// model it was made for.
			const uint32_t c_dwVertices = dwBaseVertices + uint32_t(iModels - 1 - iModel);
			for (uint32_t i = 0; i < c_dwVertices; ++i)
			{
				K4Model::SVertex v;
				// Bits 0 and 1 of i choose the corner: 0 is (min, min), 1 (max, min), 2 (min,
				// max), 3 (max, max), and 4 starts over. Every vertex lies at the lower z.
				v.afPosition[0] = (i & 1) ? c_afMax[0] : c_afMin[0];
				v.afPosition[1] = (i & 2) ? c_afMax[1] : c_afMin[1];
				v.afPosition[2] = c_afMin[2];
				kMesh.vecVertices.push_back(v);
			}
			// A fan around vertex 0: four vertices give (0,1,2) and (0,2,3). Writing i + 1 on the
			// left keeps a count of 0 from wrapping.
			for (uint32_t i = 1; i + 1 < c_dwVertices; ++i)
				kMesh.vecIndices.insert(kMesh.vecIndices.end(), {0, uint16_t(i), uint16_t(i + 1)});
			kMesh.vecMaterials = {0};
			K4Model::SBinding kBinding;
			kBinding.strBone = "root";
			for (int a = 0; a < 3; ++a)
			{
				// The binding carries the box's full height, which the flat vertices do not show.
				kBinding.afMin[a] = c_afMin[a];
				kBinding.afMax[a] = c_afMax[a];
			}
			kMesh.vecBindings = {kBinding};
			k.vecMeshes.push_back(kMesh);
			K4Model::SModel kModel;
			kModel.strName = "model" + std::to_string(iModel);
			kModel.vecMeshes = {uint32_t(iModel)};
			k.vecModels.push_back(kModel);
		}
		k.bWriteAnimChunk = false;
		return k;
	}

	void CAreaWorld::AddBoxModel(const std::string& c_rstrName, const float (&c_afMin)[3], const float (&c_afMax)[3], int iModels, uint32_t dwBaseVertices)
	{
		AddFile(c_rstrName, K4Model::WriteContainer(BoxContainer(c_afMin, c_afMax, iModels, dwBaseVertices)));
	}

	// Stops at the first failure, reporting it to the running test as well as returning false. The
	// names are cleared once all have registered.
	bool CAreaWorld::Seal()
	{
		if (!m_kEnvironment.Seal())
		{
			ADD_FAILURE() << "the pack of the test's files was not written";
			return false;
		}
		for (const std::string& c_rstrName : m_vecPropertyFiles)
			if (!m_kProperties.Register(c_rstrName.c_str()))
			{
				ADD_FAILURE() << c_rstrName << " does not register";
				return false;
			}
		m_vecPropertyFiles.clear();
		return true;
	}
}
