/*
 * Turns a block description into the bytes of its terrain files and saves them in the block's
 * folder. WriteTerrainBlock drives the work: it makes the folders, has a Build function lay out
 * one buffer at a time and hands that buffer to SaveBytes. Numbers go in low byte first through
 * PutU16 and PutI32, and grids are stored row by row with y outermost.
 */
#include "tools/k4map/TerrainWriter.h"

#include "platform/File.h"

#include <algorithm>
#include <cstdio>

namespace k4map
{
	namespace
	{
		void PutU16(std::vector<uint8_t>& rvec, uint32_t v)
		{
			rvec.push_back(uint8_t(v & 0xFF));
			rvec.push_back(uint8_t((v >> 8) & 0xFF));
		}

		void PutI32(std::vector<uint8_t>& rvec, int32_t i)
		{
			// The unsigned copy keeps the two's complement bits, so a negative height splits into
			// bytes as it should: -2 becomes FE FF FF FF.
			const uint32_t v = uint32_t(i);
			for (int k = 0; k < 4; ++k)
				rvec.push_back(uint8_t((v >> (8 * k)) & 0xFF));
		}

		// Paints the rectangles over a side x side grid, each clipped to it.
		void Paint(std::vector<uint8_t>& rvecGrid, int iSide, const std::vector<SPaintRect>& c_rvecRects, bool bOr)
		{
			// Later rectangles win where they overlap, unless bOr merges the bits: 1 and 4 give 5.
			// A rectangle outside the grid, or with x0 above x1, paints nothing.
			for (const SPaintRect& r : c_rvecRects)
				for (int y = std::max(0, r.y0); y <= std::min(iSide - 1, r.y1); ++y)
					for (int x = std::max(0, r.x0); x <= std::min(iSide - 1, r.x1); ++x)
					{
						uint8_t& rby = rvecGrid[size_t(y) * size_t(iSide) + size_t(x)];
						rby          = bOr ? uint8_t(rby | r.byValue) : r.byValue;
					}
		}
	}

	std::vector<uint8_t> BuildHeightFile(const std::function<uint16_t(int, int)>& c_rfnHeight)
	{
		std::vector<uint8_t> vec;
		vec.reserve(131 * 131 * 2);
		for (int sy = 0; sy < 131; ++sy)
			for (int sx = 0; sx < 131; ++sx)
				PutU16(vec, c_rfnHeight(sx, sy));
		return vec;
	}

	std::vector<uint8_t> BuildTileFile(uint8_t byBase, const std::vector<SPaintRect>& c_rvecTiles)
	{
		std::vector<uint8_t> vec(258 * 258, byBase);
		Paint(vec, 258, c_rvecTiles, false);
		return vec;
	}

	std::vector<uint8_t> BuildAttributeFile(const std::vector<SPaintRect>& c_rvecRects)
	{
		std::vector<uint8_t> vecCells(256 * 256, 0);
		Paint(vecCells, 256, c_rvecRects, true);
		std::vector<uint8_t> vec;
		PutU16(vec, 2634);
		PutU16(vec, 256);
		PutU16(vec, 256);
		vec.insert(vec.end(), vecCells.begin(), vecCells.end());
		return vec;
	}

	std::vector<uint8_t> BuildWaterFile(const std::vector<int32_t>& c_rvecHeights, const std::vector<SPaintRect>& c_rvecCells, bool bWide)
	{
		std::vector<uint8_t> vecCells(128 * 128, 255);
		Paint(vecCells, 128, c_rvecCells, false);
		std::vector<uint8_t> vec;
		PutU16(vec, 5426);
		PutU16(vec, 128);
		PutU16(vec, 128);
		// The count is stored in one byte and 255 marks a cell without a layer, so layers past the
		// 255th are dropped and usable indices are 0 to 254.
		const size_t uLayers = std::min<size_t>(c_rvecHeights.size(), 255);
		vec.push_back(uint8_t(uLayers));
		vec.insert(vec.end(), vecCells.begin(), vecCells.end());
		for (size_t i = 0; i < uLayers; ++i)
		{
			// The narrow form keeps the low 16 bits: -1 is stored as 65535 and 70000 as 4464.
			if (bWide)
				PutI32(vec, c_rvecHeights[i]);
			else
				PutU16(vec, uint32_t(c_rvecHeights[i]) & 0xFFFF);
		}
		return vec;
	}

	std::vector<uint8_t> BuildShadowFile(const std::function<uint16_t(int, int)>& c_rfnShadow)
	{
		std::vector<uint8_t> vec;
		vec.reserve(256 * 256 * 2);
		for (int y = 0; y < 256; ++y)
			for (int x = 0; x < 256; ++x)
				PutU16(vec, c_rfnShadow(x, y));
		return vec;
	}

	std::string BuildAreaPropertyText(const std::string& c_rstrAreaName)
	{
		return "ScriptType\tAreaProperty\nAreaName\t\"" + c_rstrAreaName + "\"\n";
	}

	std::string GetBlockFolder(const std::string& c_rstrMapFolder, int iBlockX, int iBlockY)
	{
		char sz[16];
		// Block (2, 3) gives "002003". y must stay below 1000, or (0, 1000) and (1, 0) would share
		// a folder.
		std::snprintf(sz, sizeof(sz), "%06u", unsigned(iBlockX * 1000 + iBlockY));
		return c_rstrMapFolder + "/" + sz;
	}

	bool SaveBytes(const std::string& c_rstrFileName, const std::vector<uint8_t>& c_rvecBytes)
	{
		return platform::WriteFileAtomic(c_rstrFileName.c_str(), c_rvecBytes.data(), c_rvecBytes.size());
	}

	bool WriteTerrainBlock(const std::string& c_rstrMapFolder, int iBlockX, int iBlockY, const STerrainBlockDesc& c_rkDesc)
	{
		const std::string strFolder = GetBlockFolder(c_rstrMapFolder, iBlockX, iBlockY);
		if (!platform::IsDirectory(c_rstrMapFolder.c_str()))
			platform::CreateDirectory(c_rstrMapFolder.c_str());
		if (!platform::IsDirectory(strFolder.c_str()))
			platform::CreateDirectory(strFolder.c_str());
		const std::string strProperty = BuildAreaPropertyText(c_rkDesc.strAreaName);
		// The && chain stops at the first failed save, so later files are not built and earlier
		// ones stay on disk. A folder that could not be made shows up here as a failed save.
		return SaveBytes(strFolder + "/AreaProperty.txt", std::vector<uint8_t>(strProperty.begin(), strProperty.end())) &&
		       SaveBytes(strFolder + "/height.raw", BuildHeightFile(c_rkDesc.fnHeight)) &&
		       SaveBytes(strFolder + "/tile.raw", BuildTileFile(c_rkDesc.byBaseTile, c_rkDesc.vecTiles)) &&
		       SaveBytes(strFolder + "/attr.atr", BuildAttributeFile(c_rkDesc.vecAttributes)) &&
		       SaveBytes(strFolder + "/water.wtr", BuildWaterFile(c_rkDesc.vecWaterHeights, c_rkDesc.vecWater, c_rkDesc.bWideWaterHeights)) &&
		       SaveBytes(strFolder + "/shadowmap.raw", BuildShadowFile(c_rkDesc.fnShadow));
	}
}
