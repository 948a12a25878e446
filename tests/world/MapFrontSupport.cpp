/*
 * Writes small outdoor maps as text and raw files into one packed set and gathers atlas lines
 * until the set is closed. Maps and atlas lines have to be added before Seal, because Seal turns
 * the gathered lines into files. The destructor clears up what would outlive the object: the
 * shared collision pools and the atlas on disk.
 */
#include "tests/world/MapFrontSupport.h"

#include "graphics/CollisionInstance.h"

#include <cstdio>

namespace fronttest
{
	namespace
	{
		std::string Bytes(const std::vector<uint8_t>& c_rvec) { return std::string(c_rvec.begin(), c_rvec.end()); }
	}

	void CFrontWorld::AddMap(const SMap& c_rkMap)
	{
		// The maps' settings name the same texture set, so the first map writes it and later ones
		// reuse it.
		if (!m_bTextureSet)
		{
			m_kFiles.AddFile("textureset/front.txt", MapWriter::TextureSetText({}));
			m_bTextureSet = true;
		}
		const std::string& c_rstrName = c_rkMap.strName;
		MapWriter::SMapProperty kProperty;
		kProperty.strMapType = c_rkMap.strMapType;
		m_kFiles.AddFile(c_rstrName + "/MapProperty.txt", MapWriter::MapPropertyText(kProperty));

		MapWriter::SMapSetting kSetting;
		kSetting.iMapSizeX         = c_rkMap.iSizeX;
		kSetting.iMapSizeY         = c_rkMap.iSizeY;
		kSetting.iViewRadius       = 32;
		kSetting.strTextureSet     = "front.txt";
		kSetting.oXMasTreePosition = c_rkMap.oXMasTree;
		if (c_rkMap.bEnvironment)
			kSetting.oEnvironment = "front.msenv";
		m_kFiles.AddFile(c_rstrName + "/Setting.txt", MapWriter::SettingText(kSetting));

		if (c_rkMap.bEnvironment)
		{
			// The default environment is kept key by key except for Reserved, which carries the
			// map's flag.
			MapWriter::SGroup kEnvironment = MapWriter::EnvironmentGroups(MapWriter::SEnvironment{});
			for (MapWriter::SKeyLine& rkLine : kEnvironment.vecKeys)
				if (rkLine.strKey == "Reserved")
					rkLine.vecTokens = {c_rkMap.bReserved ? "1" : "0"};
			m_kFiles.AddFile(c_rstrName + "/front.msenv", MapWriter::GroupText(kEnvironment));
		}

		for (int x = 0; x < c_rkMap.iSizeX; ++x)
			for (int y = 0; y < c_rkMap.iSizeY; ++y)
			{
				const std::string c_strFolder = MapWriter::BlockFolder(c_rstrName, unsigned(x), unsigned(y));
				m_kFiles.AddFile(c_strFolder + "AreaProperty.txt", MapWriter::AreaPropertyText("block"));
				// Blocks past (0, 0) get just their area property, no height or attribute file.
				if (x != 0 || y != 0)
					continue;
				const uint16_t c_wHeight = c_rkMap.wHeight;
				m_kFiles.AddFile(c_strFolder + "height.raw", Bytes(k4map::BuildHeightFile([c_wHeight](int, int) { return c_wHeight; })));
				// Attribute cells are 100 units: the file's 256 x 256 half cells.
				m_kFiles.AddFile(c_strFolder + "attr.atr", Bytes(k4map::BuildAttributeFile(c_rkMap.vecAttributes)));
			}
	}

	void CFrontWorld::AddAtlas(const std::string& c_rstrName, int iBaseX, int iBaseY, int iWidth, int iHeight, bool bRoot)
	{
		MapWriter::SKeyLine kLine{c_rstrName, {std::to_string(iBaseX), std::to_string(iBaseY), std::to_string(iWidth), std::to_string(iHeight)}};
		(bRoot ? m_vecRootAtlas : m_vecAtlas).push_back(kLine);
	}

	bool CFrontWorld::Seal()
	{
		// With no lines the locale file is left out altogether, which is what lets the fallback in
		// the root be read.
		if (!m_vecAtlas.empty())
			m_kFiles.AddFile(std::string(c_szLocale) + "/AtlasInfo.txt", MapWriter::KeyTokenText(m_vecAtlas));
		if (!m_vecRootAtlas.empty())
		{
			std::string strError;
			if (!MapWriter::WriteFile("AtlasInfo.txt", MapWriter::KeyTokenText(m_vecRootAtlas), &strError))
				return false;
			// Set after the write has succeeded, so the destructor removes just a file this world
			// made.
			m_bWroteRootAtlas = true;
		}
		return m_kFiles.Seal();
	}

	CFrontWorld::~CFrontWorld()
	{
		// The collision shapes the world's trees and buildings gave back, once they are gone.
		DestroyCollisionInstancePools();
		if (m_bWroteRootAtlas)
			std::remove("AtlasInfo.txt");
	}
}
