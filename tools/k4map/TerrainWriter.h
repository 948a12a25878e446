#pragma once
// The terrain files of one map block, laid out byte by byte from a small description: height
// samples (a list or a formula), painted tile rectangles, attribute rectangles, water layers
// painted over cells, a shadow colour formula and the block's property text. Every file is
// written under a temporary name and renamed into place.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace k4map
{
	// A rectangle of cells (inclusive) and the value painted there.
	struct SPaintRect
	{
		int     x0, y0, x1, y1;
		uint8_t byValue;
	};

	struct STerrainBlockDesc
	{
		std::string strAreaName = "block";
		// Height sample (sx, sy), 0..130 each; sample (x + 1, y + 1) lies under vertex (x, y).
		std::function<uint16_t(int sx, int sy)> fnHeight = [](int, int) { return uint16_t(0); };
		uint8_t byBaseTile = 1;						// texture index under every tile first
		std::vector<SPaintRect> vecTiles;			// tile rectangles, 0..257
		std::vector<SPaintRect> vecAttributes;		// attribute bits ored in, half cells 0..255
		std::vector<int32_t>    vecWaterHeights;	// one per layer (twice the world height)
		std::vector<SPaintRect> vecWater;			// layer index over cells 0..127; 255 elsewhere
		bool bWideWaterHeights = false;				// 32-bit layer heights instead of 16-bit
		// Shadow colour of texel (x, y), 0..255 each: 5 bits of red, green, blue (bits 10..14, 5..9, 0..4).
		std::function<uint16_t(int x, int y)> fnShadow = [](int, int) { return uint16_t(0x7FFF); };
	};

	std::vector<uint8_t> BuildHeightFile(const std::function<uint16_t(int, int)>& c_rfnHeight);
	std::vector<uint8_t> BuildTileFile(uint8_t byBase, const std::vector<SPaintRect>& c_rvecTiles);
	std::vector<uint8_t> BuildAttributeFile(const std::vector<SPaintRect>& c_rvecRects);
	std::vector<uint8_t> BuildWaterFile(const std::vector<int32_t>& c_rvecHeights, const std::vector<SPaintRect>& c_rvecCells, bool bWide);
	std::vector<uint8_t> BuildShadowFile(const std::function<uint16_t(int, int)>& c_rfnShadow);
	std::string          BuildAreaPropertyText(const std::string& c_rstrAreaName);

	// The block folder "<map>/<x * 1000 + y, six digits>/" (made when missing) with
	// "AreaProperty.txt", "height.raw", "tile.raw", "attr.atr", "water.wtr" and "shadowmap.raw";
	// false when a file cannot be written.
	bool WriteTerrainBlock(const std::string& c_rstrMapFolder, int iBlockX, int iBlockY, const STerrainBlockDesc& c_rkDesc);
	std::string GetBlockFolder(const std::string& c_rstrMapFolder, int iBlockX, int iBlockY);
	bool SaveBytes(const std::string& c_rstrFileName, const std::vector<uint8_t>& c_rvecBytes);
}
