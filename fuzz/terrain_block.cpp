// The terrain block readers from arbitrary bytes: the first byte picks the reader ("water.wtr",
// "attr.atr", "height.raw", "tile.raw", "shadowmap.raw"), the rest is the file; with bit 3 set
// the rest is repeated up to the reader's exact size (so short inputs reach the accepting paths,
// bit 4 choosing 32-bit water heights). Whatever is accepted must answer the block's queries and
// build its patches without reading outside a map.
#include "world/Terrain.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
	class CAllEntries : public ITerrainTextureSet
	{
	public:
		uint32_t               GetTextureCount() const override { return 256; }
		const CGraphicTexture* GetLayerTexture(uint32_t) const override { return nullptr; }
		const SMatrix*         GetLayerMatrix(uint32_t) const override { return nullptr; }
	};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	if (uSize == 0)
		return 0;
	static CAllEntries s_kSet;
	static std::unique_ptr<CTerrain> s_pkTerrain = std::make_unique<CTerrain>();
	CTerrain::SetTextureSet(&s_kSet);
	CTerrain& t = *s_pkTerrain;
	t.Reset();
	t.SetCoordinate(1, 1);
	t.CopySettingFromGlobalSetting(128, 1.0f);
	std::vector<uint8_t> vecCopy(pbyData + 1, pbyData + uSize);	// exact size: an over-read leaves it
	const int iReader = pbyData[0] % 5;
	if ((pbyData[0] & 8) && !vecCopy.empty())
	{
		const size_t uLayers = vecCopy.size() > 6 ? vecCopy[6] : 0;
		const size_t c_auSize[5] = {7 + 16384 + ((pbyData[0] & 16) ? 4 : 2) * uLayers, 65542, 34322, 66564, 131072};
		const size_t uHave = vecCopy.size();
		vecCopy.resize(c_auSize[iReader]);
		for (size_t i = uHave; i < vecCopy.size(); ++i)
			vecCopy[i] = vecCopy[i % uHave];
	}
	const void* c_pv = vecCopy.empty() ? nullptr : vecCopy.data();
	bool bOk = false;
	switch (iReader)
	{
		case 0: bOk = t.ReadWaterMap("f", c_pv, vecCopy.size()); break;
		case 1: bOk = t.ReadAttrMap("f", c_pv, vecCopy.size()); break;
		case 2: bOk = t.ReadHeightMap("f", c_pv, vecCopy.size()); break;
		case 3: bOk = t.ReadTileMap("f", c_pv, vecCopy.size()); break;
		default: bOk = t.ReadShadowMap("f", c_pv, vecCopy.size()); break;
	}
	if (!bOk)
		return 0;
	t.CalculateNormals();
	t.RAW_CountTiles();
	std::vector<uint8_t> vecMask(TILEMAP_RAW_BYTES);
	t.RAW_BuildSplatMask(pbyData[0], vecMask.data());
	// Two patches, one chosen by the input, the other the far corner (its border samples).
	t.BuildTerrainPatch(pbyData[uSize - 1] % 8, (pbyData[uSize - 1] / 8) % 8);
	t.BuildTerrainPatch(7, 7);
	for (uint32_t y = 0; y < 128; y += 7)
		for (uint32_t x = 0; x < 128; x += 7)
		{
			int32_t l = 0;
			t.GetWaterHeight(x, y, &l);
			t.isAttrOn(int32_t(x * 2), int32_t(y * 2), uint8_t(x));
			t.GetHeightAt(25600 + int32_t(x) * 200 + 13, 25600 + int32_t(y) * 200 + 7);
			t.GetShadowMapColor(float(x) * 200.0f, float(y) * 200.0f);
		}
	return 0;
}
