#pragma once
// The world the background's tests stand on: small outdoor maps written by the map and terrain
// writers under names of the test's choosing, an atlas that places them in global coordinates
// (under a locale folder, or the fallback in the pack root), the effect manager and the culling
// tree, and an application that counts the aborts it is asked for.
#include "effect/EffectManager.h"
#include "graphics/CullingManager.h"
#include "tests/script/ApplicationStub.h"
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/TerrainWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace fronttest
{
	constexpr const char* c_szLocale = "locale/front";

	// One map: its blocks hold only what the description names; block (0, 0) gets the
	// attribute rectangles and the height.
	struct SMap
	{
		std::string strName;
		std::string strMapType = "Outdoor";
		int         iSizeX = 1, iSizeY = 1;
		std::vector<k4map::SPaintRect>    vecAttributes;	// 100-unit cells of block (0, 0)
		uint16_t                          wHeight = 0;	// every height sample of block (0, 0)
		std::optional<std::vector<float>> oXMasTree;
		bool        bEnvironment = true;	// "front.msenv" in the map's folder
		bool        bReserved    = false;	// the environment's "reserved" flag

		SMap& Type(const std::string& c_rstrType)                          { strMapType = c_rstrType; return *this; }
		SMap& Attributes(const std::vector<k4map::SPaintRect>& c_rvecRects) { vecAttributes = c_rvecRects; return *this; }
		SMap& Reserved()                                                    { bReserved = true; return *this; }
		SMap& XMasTree(const std::vector<float>& c_rvecAt)                  { oXMasTree = c_rvecAt; return *this; }
	};
	inline SMap Named(const std::string& c_rstrName)
	{
		SMap kMap;
		kMap.strName = c_rstrName;
		return kMap;
	}

	class CApplication : public k4test::CApplicationStub
	{
	public:
		void PostAbort() override { ++m_iAborts; }
		int  m_iAborts = 0;
	};

	class CFrontWorld
	{
	public:
		void AddMap(const SMap& c_rkMap);
		~CFrontWorld();	// the disk's atlas and the collision shapes' pools go with the world
		// An atlas line in the locale's file in the packs (or, bRoot, in "AtlasInfo.txt" of the
		// working folder, where the fallback finds it).
		void AddAtlas(const std::string& c_rstrName, int iBaseX, int iBaseY, int iWidth, int iHeight, bool bRoot = false);
		void AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes) { m_kFiles.AddFile(c_rstrName, c_rstrBytes); }
		bool Seal();

	private:
		maptest::CMapWorld              m_kFiles;
		std::vector<MapWriter::SKeyLine> m_vecAtlas, m_vecRootAtlas;
		bool                            m_bTextureSet = false;
		bool                            m_bWroteRootAtlas = false;
	};
}
