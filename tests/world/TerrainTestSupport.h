#pragma once
// Shared pieces of the terrain tests: a texture set of N empty entries and a block loaded from
// files the map writer lays out in the test's working folder.
#include "base/UldaPackManager.h"
#include "tools/k4map/TerrainWriter.h"
#include "world/Terrain.h"

#include <memory>
#include <string>
#include <vector>

namespace k4test
{
	class CFakeTextureSet : public ITerrainTextureSet
	{
	public:
		explicit CFakeTextureSet(uint32_t uCount) : m_uCount(uCount) {}
		uint32_t               GetTextureCount() const override { return m_uCount; }
		const CGraphicTexture* GetLayerTexture(uint32_t uIndex) const override
		{
			return uIndex < m_vecTextures.size() ? m_vecTextures[uIndex] : nullptr;
		}
		const SMatrix* GetLayerMatrix(uint32_t uIndex) const override
		{
			return uIndex < m_vecMatrices.size() ? &m_vecMatrices[uIndex] : nullptr;
		}
		void SetCount(uint32_t uCount) { m_uCount = uCount; }

		uint32_t                            m_uCount;
		std::vector<const CGraphicTexture*> m_vecTextures;
		std::vector<SMatrix>                m_vecMatrices;
	};

	// Writes the block's files under "map" and loads it the way the map does.
	inline std::unique_ptr<CTerrain> LoadTestBlock(int iX, int iY, const k4map::STerrainBlockDesc& c_rkDesc, float fHeightScale = 1.0f)
	{
		if (!k4map::WriteTerrainBlock("map", iX, iY, c_rkDesc))
			return nullptr;
		std::string strName;
		if (!CTerrain::ReadAreaProperty("map", uint16_t(iX), uint16_t(iY), &strName))
			return nullptr;
		auto pkTerrain = std::make_unique<CTerrain>();
		pkTerrain->Reset();
		pkTerrain->SetCoordinate(uint16_t(iX), uint16_t(iY));
		pkTerrain->CopySettingFromGlobalSetting(128, fHeightScale);
		pkTerrain->LoadBlockFiles("map", strName);
		return pkTerrain;
	}
}
