// Terrain block files and queries: the readers' errors, heights, normals, water, shadow colours,
// attributes, tile counts and splat masks, over files the map writer lays out.
#include "tests/world/TerrainTestSupport.h"

#include "base/ByteReader.h"
#include "tools/k4map/MapWriter.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	class TerrainBlock : public testing::Test
	{
	protected:
		// The texture set is a static pointer of CTerrain that loading a block uses to set up its
		// splats. It has to be in place before a block is loaded and is cleared before the
		// fixture's set is destroyed.
		void SetUp() override { CTerrain::SetTextureSet(&m_kSet); }
		void TearDown() override { CTerrain::SetTextureSet(nullptr); }

		CUldaPackManager         m_kPacks;
		// Holds eight entries, so indices 0 to 7 are valid. The splat loops up to 8 and the
		// expected log line further down depend on this number.
		k4test::CFakeTextureSet  m_kSet{8};
	};

	// Writes each value low byte first, as the block files store them: 5426 = 0x1532 becomes 32
	// 15.
	std::vector<uint8_t> Bytes(std::initializer_list<uint16_t> il)
	{
		std::vector<uint8_t> v;
		for (uint16_t w : il)
		{
			v.push_back(uint8_t(w));
			v.push_back(uint8_t(w >> 8));
		}
		return v;
	}

	// Works on its own copy and either cuts the bytes or pads them with zeros, so one good file
	// can serve several size cases.
	std::vector<uint8_t> Resized(std::vector<uint8_t> v, size_t uSize)
	{
		v.resize(uSize, 0);
		return v;
	}
}

// Feeds each reader files that are wrong in one respect and looks for the matching message. The
// readers take the bytes from memory, so the name "w" appears only in the log and no file is
// needed.
TEST_F(TerrainBlock, ReaderErrors)
{
	const std::vector<int32_t> c_vecTwo = {100, 200};
	// A water file is a header of 7 bytes, 128 x 128 layer bytes and then the heights: 7 + 16384 =
	// 16391 before the heights. The two heights may take 2 or 4 bytes each, and the reader tells
	// the formats apart by the size.
	const std::vector<uint8_t> c_vecWater = k4map::BuildWaterFile(c_vecTwo, {}, false);
	// 6 header bytes and 256 x 256 attributes make 65542, so the case of 65541 bytes is one short.
	const std::vector<uint8_t> c_vecAttr  = k4map::BuildAttributeFile({});
	// Overwrites one 16-bit header field in a copy: offset 0 is the magic number, 2 the width and
	// 4 the height.
	auto Patch16 = [](std::vector<uint8_t> v, size_t uAt, uint16_t w) {
		v[uAt]     = uint8_t(w);
		v[uAt + 1] = uint8_t(w >> 8);
		return v;
	};
	using TRead = bool (CTerrain::*)(const char*, const void*, size_t);
	struct SCase
	{
		const char*          c_szName;
		TRead                pfnRead;
		std::vector<uint8_t> vecBytes;
		bool                 bOk;
		// Null where no message is expected. The log is then not checked, only the result.
		const char*          c_szMessage;
	};
	const TRead W = &CTerrain::ReadWaterMap, A = &CTerrain::ReadAttrMap, H = &CTerrain::ReadHeightMap, T = &CTerrain::ReadTileMap,
	            S = &CTerrain::ReadShadowMap;
	// The sizes sit right at the limits. Heights are 131 x 131 x 2 = 34322 bytes, tiles 258 x 258
	// = 66564 and shadows 256 x 256 x 2 = 131072. Water with 6 bytes for its two heights fits
	// neither 4 nor 8, so it is refused with the larger need, 16384 + 8 = 16392.
	const SCase c_akCases[] = {
		{"water of six bytes", W, Bytes({5426, 128, 128}), false, "LoadWaterMap - w FILE SIZE ERROR"},
		{"water with a wrong magic", W, Patch16(c_vecWater, 0, 5425), false, "MAGIC NUMBER(5425!=MAGIC[5426]) ERROR"},
		{"water 127 wide", W, Patch16(c_vecWater, 2, 127), false, "kWaterMapHeader(w).m_width(127)!=WATERMAP_XSIZE(128)"},
		{"water 129 high", W, Patch16(c_vecWater, 4, 129), false, "kWaterMapHeader(w).m_height(129)!=WATERMAP_YSIZE(128)"},
		{"water of 16391 + 3n bytes", W, Resized(c_vecWater, 16391 + 6), false, "w FILE DATA SIZE(rest 16390 != need 16392) ERROR"},
		{"water of 16391 + 2n bytes", W, c_vecWater, true, nullptr},
		{"water of 16391 + 4n bytes", W, k4map::BuildWaterFile(c_vecTwo, {}, true), true, nullptr},
		{"attributes of five bytes", A, Resized(c_vecAttr, 5), false, " CTerrainImpl::LoadAttrMap - w FILE SIZE ERROR"},
		{"attributes with a wrong magic", A, Patch16(c_vecAttr, 0, 1), false, "MAGIC NUMBER(1!=MAGIC[2634]) ERROR"},
		{"attributes 255 wide", A, Patch16(c_vecAttr, 2, 255), false, "kAttrMapHeader(w).m_width(255)!=ATTRMAP_XSIZE(256)"},
		{"attributes 257 high", A, Patch16(c_vecAttr, 4, 257), false, "kAttrMapHeader(w).m_height(257)!=ATTRMAP_YSIZE(256)"},
		{"attributes one byte short", A, Resized(c_vecAttr, 65541), false, "w FILE DATA SIZE(rest 65535 != need 65536) ERROR"},
		{"attributes whole", A, c_vecAttr, true, nullptr},
		{"heights one byte short", H, std::vector<uint8_t>(34321), false, "CTerrainImpl::LoadHeightMap - w SIZE ERROR"},
		{"heights one byte long", H, std::vector<uint8_t>(34323), false, "CTerrainImpl::LoadHeightMap - w SIZE ERROR"},
		{"tiles one byte long", T, std::vector<uint8_t>(66565), false, "CTerrainImpl::RAW_LoadTileMap - w SIZE ERROR"},
		{"shadow map one byte short", S, std::vector<uint8_t>(131071), false, " CTerrain::LoadShadowMap - w SIZE ERROR"},
		{"shadow map whole", S, std::vector<uint8_t>(131072), true, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		// A new terrain for each case, so that maps read by one case cannot influence the next.
		auto pkTerrain = std::make_unique<CTerrain>();
		CaptureStderr();
		const bool        bOk = (pkTerrain.get()->*c.pfnRead)("w", c.vecBytes.data(), c.vecBytes.size());
		const std::string s   = GetCapturedStderr();
		EXPECT_EQ(bOk, c.bOk) << c.c_szName;
		if (c.c_szMessage)
		{
			EXPECT_NE(s.find(c.c_szMessage), std::string::npos) << c.c_szName << ": " << s;
		}
	}
}

TEST_F(TerrainBlock, MissingFilesAreLoggedAndTheBlockStaysWithDefaults)
{
	auto pkTerrain = std::make_unique<CTerrain>();
	// The block's folder name is made from the coordinates, three digits each with x first: (3, 4)
	// gives 003004.
	pkTerrain->SetCoordinate(3, 4);
	CaptureStderr();
	// A missing file must not stop the load. Each reader logs its own line and the next file is
	// still tried, which is why the list below expects messages for all of them.
	pkTerrain->LoadBlockFiles("nomap", "empty");
	const std::string s = GetCapturedStderr();
	for (const char* c_sz : {"CTerrainImpl::LoadWaterMap - nomap\\003004\\water.wtr OPEN ERROR",
	                         "CMapOutdoor::LoadWaterMap LoadWaterMapFile(nomap\\003004\\water.wtr) Failed",
	                         " CMapOutdoor::LoadTerrain(3, 4) LoadWaterMap ERROR", " CMapOutdoor::LoadTerrain(3, 4) LoadHeightMap ERROR",
	                         " CMapOutdoor::LoadTerrain(3, 4) LoadAttrMap ERROR", " CMapOutdoor::LoadTerrain(3, 4) RAW_LoadTileMap ERROR",
	                         " CTerrain::LoadShadowTexture - ShadowTexture is Empty", " CMapOutdoor::LoadTerrain(3, 4) LoadShadowMap ERROR",
	                         " CTerrain::LoadMiniMapTexture - MiniMapTexture Error"})
		EXPECT_NE(s.find(c_sz), std::string::npos) << c_sz;
	// The block counts as ready even without its files, so the values below are what callers see
	// from such a block. Layer 255 means no water.
	EXPECT_TRUE(pkTerrain->IsReady());
	EXPECT_EQ(pkTerrain->GetName(), "empty");
	EXPECT_EQ(pkTerrain->GetWaterLayerCount(), 0);
	EXPECT_EQ(pkTerrain->GetWaterLayer(5, 5), 255);
	// A shadow channel has 5 bits and is shifted up by 3, so the brightest value is 31 x 8 = 248,
	// or F8, and not FF.
	EXPECT_EQ(pkTerrain->GetShadowMapColor(10.0f, 10.0f), 0xFFF8F8F8u);	// white after the reset
	EXPECT_EQ(pkTerrain->GetShadowTexture(), nullptr);
}

TEST_F(TerrainBlock, AreaPropertyChecks)
{
	struct SCase { const char* c_szText; bool bOk; const char* c_szMessage; };
	// In this order: no file at all, no ScriptType, no AreaName, a ScriptType of another kind, and
	// a valid file with a repeated key. The numbers in the messages tell the three format errors
	// apart.
	const SCase c_akCases[] = {
		{nullptr, false, "CMapOutdoor::LoadTerrain AreaProperty Read Error\n"},
		{"AreaName x\n", false, "CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 1\n"},
		{"ScriptType AreaProperty\n", false, "CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 2\n"},
		{"ScriptType MapProperty\nAreaName x\n", false, "CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 3\n"},
		{"ScriptType AreaProperty\nAreaName \"green hill\"\nAreaName other\n", true, nullptr},
	};
	// Each case uses its own block row, so that the first one finds no folder and no case reads a
	// file left by another.
	int iY = 0;
	for (const SCase& c : c_akCases)
	{
		++iY;
		if (c.c_szText)
		{
			ASSERT_TRUE(k4map::WriteTerrainBlock("map", 1, iY, {}));
			const std::string s = c.c_szText;
			// Replaces the property file that WriteTerrainBlock has just written with the text of
			// the case.
			ASSERT_TRUE(k4map::SaveBytes(k4map::GetBlockFolder("map", 1, iY) + "/AreaProperty.txt", std::vector<uint8_t>(s.begin(), s.end())));
		}
		std::string strName;
		CaptureStderr();
		const bool bOk = CTerrain::ReadAreaProperty("map", 1, uint16_t(iY), &strName);
		const std::string s = GetCapturedStderr();
		EXPECT_EQ(bOk, c.bOk) << iY;
		if (c.c_szMessage)
		{
			EXPECT_NE(s.find(c.c_szMessage), std::string::npos) << s;
		}
		else
		{
			EXPECT_EQ(strName, "green hill");	// the first occurrence of a key wins
		}
	}
}

// A block that already holds good maps is given files of the wrong size. The loads must fail and
// leave zeros, neither the old values nor part of the new file.
TEST_F(TerrainBlock, WrongSizedHeightsAndTilesClearTheMaps)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.fnHeight   = [](int, int) { return uint16_t(77); };
	kDesc.byBaseTile = 2;
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_TRUE(pkTerrain);
	ASSERT_EQ(pkTerrain->GetHeightMapValue(10, 10), 77);
	ASSERT_EQ(pkTerrain->GetTile(10, 10), 2);
	const std::string strFolder = k4map::GetBlockFolder("map", 0, 0);
	// The bytes are all 9, so anything copied from the refused files would show up as a value
	// other than 0.
	ASSERT_TRUE(k4map::SaveBytes(strFolder + "/height.raw", std::vector<uint8_t>(34322 + 2, 9)));
	ASSERT_TRUE(k4map::SaveBytes(strFolder + "/tile.raw", std::vector<uint8_t>(100, 9)));
	CaptureStderr();
	EXPECT_FALSE(pkTerrain->LoadHeightMap((strFolder + "/height.raw").c_str()));
	EXPECT_FALSE(pkTerrain->RAW_LoadTileMap((strFolder + "/tile.raw").c_str()));
	GetCapturedStderr();
	EXPECT_EQ(pkTerrain->GetHeightMapValue(10, 10), 0);
	// The last sample of the 131 x 131 grid, to show that the whole map is cleared and not only
	// its beginning.
	EXPECT_EQ(pkTerrain->GetHeightMapValue(130, 130), 0);
	EXPECT_EQ(pkTerrain->GetTile(10, 10), 0);
}

TEST_F(TerrainBlock, WaterLayersAndHeights)
{
	k4map::STerrainBlockDesc kDesc;
	// The order gives the layer number: layer 0 is 40000, layer 1 is 501 and layer 2 is 7.
	// Rectangles in vecWater are given as x and y of both corners, then the layer.
	kDesc.vecWaterHeights = {40000, 501, 7};
	kDesc.vecWater        = {{0, 0, 3, 3, 0}, {4, 0, 4, 0, 1}, {5, 0, 5, 0, 3}};	// layer 3 is the count
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_TRUE(pkTerrain);
	struct SCase { uint32_t x, y; bool bWater; int32_t lHeight; };
	// 40000 does not fit a signed 16-bit number, so widening it with its sign would give a
	// negative height instead of 20000. 501 / 2 drops the half and gives 250.
	const SCase c_akCases[] = {
		{0, 0, true, 20000},	// 16-bit heights widened without sign, then halved
		{4, 0, true, 250},		// integer halving
		{5, 0, false, 0},		// a layer equal to the count is no water
		{6, 0, false, 0},		// 255: none
		{128, 0, false, 0},		// outside the water map
	};
	for (const SCase& c : c_akCases)
	{
		int32_t l = -1;
		CaptureStderr();
		EXPECT_EQ(pkTerrain->GetWaterHeight(c.x, c.y, &l), c.bWater) << c.x;
		GetCapturedStderr();
		// The height is checked only where there is water; the test does not fix what the output
		// holds otherwise.
		if (c.bWater)
		{
			EXPECT_EQ(l, c.lHeight) << c.x;
		}
	}
	// 32-bit heights are copied as they are, signs included.
	kDesc.vecWaterHeights   = {-10, 90000};
	// 90000 needs more than 16 bits and -10 needs a sign, so both values come through only if the
	// wide format is recognised. They are halved like the narrow ones, to 45000 and -5.
	kDesc.bWideWaterHeights = true;
	pkTerrain = k4test::LoadTestBlock(0, 1, kDesc);
	int32_t l = 0;
	ASSERT_TRUE(pkTerrain->GetWaterHeight(4, 0, &l));
	EXPECT_EQ(l, 45000);
	ASSERT_TRUE(pkTerrain->GetWaterHeight(0, 0, &l));
	EXPECT_EQ(l, -5);
}

TEST_F(TerrainBlock, HeightsAreInterpolatedOverTheCellTriangles)
{
	k4map::STerrainBlockDesc kDesc;
	// A plane, so the expected heights can be worked out anywhere. Samples include a border of one
	// around the block, which is why vertex (x, y) is sample (x + 1, y + 1).
	kDesc.fnHeight = [](int sx, int sy) { return uint16_t(sx * 10 + sy * 3); };
	auto pkTerrain = k4test::LoadTestBlock(1, 2, kDesc, 2.0f);
	ASSERT_TRUE(pkTerrain);
	const int32_t X = 25600, Y = 51200;	// the block's origin
	struct SCase { int32_t x, y; float fHeight; };
	// A cell is 200 units wide. At (100, 50) the vertices give 13 + 0.5 x 10 + 0.25 x 3 = 18.75,
	// times the scale 2 = 37.5; at (50, 100) they give 13 + 2.5 + 1.5 = 17, so 34. The far edge at
	// 25600 still belongs to the block, and one unit further gives 0.
	const SCase c_akCases[] = {
		{X + 200, Y, 46.0f},			// vertex (1, 0) = sample (2, 1) = 23, times 2
		{X + 100, Y + 50, 37.5f},		// below the diagonal (fy < fx)
		{X + 50, Y + 100, 34.0f},		// above it
		{X + 25600, Y + 25600, float(129 * 10 + 129 * 3) * 2.0f},	// the far corner vertex
		{X + 25601, Y, 0.0f},			// outside
		{X - 1, Y, 0.0f},
	};
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(pkTerrain->GetHeightAt(c.x, c.y), c.fHeight) << c.x << ", " << c.y;
}

TEST_F(TerrainBlock, NormalsOfFlatAndSlopedGround)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.fnHeight = [](int sx, int) { return uint16_t(sx * 10); };	// rises along x
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc, 1.0f);
	ASSERT_TRUE(pkTerrain);
	// dx = (h[x - 1] - h[x + 1]) x -1 = 20; k = 127 / sqrt(20^2 + 400^2).
	const int8_t* c_pc = pkTerrain->GetNormalBytes(5, 5);
	// With k = 0.317 the parts are 6.34 and 126.84. Both are cut to whole numbers, so the bytes
	// are 6 and 126.
	EXPECT_EQ(c_pc[0], 6);
	EXPECT_EQ(c_pc[1], 0);
	EXPECT_EQ(c_pc[2], 126);
	SVector3 n;
	ASSERT_TRUE(pkTerrain->GetNormal(1000, 1000, &n));
	// The stored x has the opposite sign to the normal handed out. Ground that rises along x leans
	// back towards -x, so the byte 6 becomes -6 / 127.
	EXPECT_NEAR(n.x, -6.0f / 127.0f, 1e-6f);
	EXPECT_NEAR(n.z, 126.0f / 127.0f, 1e-6f);
	ASSERT_TRUE(pkTerrain->GetNormal(-1, 25601, &n));	// wrapped into the block: (25599, 1)
	EXPECT_NEAR(n.z, 126.0f / 127.0f, 1e-6f);

	kDesc.fnHeight = [](int, int) { return uint16_t(500); };
	pkTerrain = k4test::LoadTestBlock(0, 1, kDesc, 3.0f);
	// The block loaded before is gone once pkTerrain is assigned, and the old pointer with it. The
	// bytes must be fetched again from the new block.
	c_pc = pkTerrain->GetNormalBytes(0, 128);	// an edge vertex: its neighbours are border samples
	EXPECT_EQ(c_pc[0], 0);
	EXPECT_EQ(c_pc[1], 0);
	EXPECT_EQ(c_pc[2], 127);
}

// The block's normals, made row by row for the whole block, are those of the one-vertex
// calculation at every vertex: steep random ground at two height scales (every edge column too).
TEST_F(TerrainBlock, BlockNormalsMatchTheOneVertexCalculation)
{
	for (const float c_fScale : {0.5f, 3.0f})
	{
		SCOPED_TRACE(c_fScale);
		k4map::STerrainBlockDesc kDesc;
		// Scrambles the sample position into heights over the full 16-bit range. The unsigned
		// products wrap in a defined way, so the ground looks random but is the same in each run.
		kDesc.fnHeight = [](int sx, int sy) { return uint16_t((uint32_t(sx) * 2654435761u ^ uint32_t(sy) * 40503u) % 65536u); };
		auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc, c_fScale);
		ASSERT_TRUE(pkTerrain);
		std::vector<int8_t> vecBlock(size_t(NORMALMAP_XSIZE) * NORMALMAP_YSIZE * 3);
		// The normals lie in one row-by-row array of three bytes each. They have to be copied
		// first, because CalculateNormal below writes its result over the same bytes.
		std::memcpy(vecBlock.data(), pkTerrain->GetNormalBytes(0, 0), vecBlock.size());
		int iWrong = 0, iSteep = 0;
		for (int y = 0; y < NORMALMAP_YSIZE; ++y)
			for (int x = 0; x < NORMALMAP_XSIZE; ++x)
			{
				pkTerrain->CalculateNormal(x, y);
				const int8_t* c_pc = pkTerrain->GetNormalBytes(x, y);
				// Mismatches are counted and checked once after the loops, so a general fault
				// gives one failure and not one for each vertex.
				iWrong += std::memcmp(c_pc, &vecBlock[size_t(y * NORMALMAP_XSIZE + x) * 3], 3) != 0;
				// A z below 64 of 127 means a slope of about 60 degrees or more. Without enough of
				// these the comparison would say little about large slopes.
				iSteep += c_pc[2] < 64;
			}
		EXPECT_EQ(iWrong, 0);
		EXPECT_GT(iSteep, 1000) << "the ground is steep enough to test the rounding of large slopes";
	}
}

TEST_F(TerrainBlock, ShadowColoursTakeEachChannelFromItsOwnBits)
{
	k4map::STerrainBlockDesc kDesc;
	// Shadow texels hold 5 bits each for red, green and blue from the top down. Column 254 is full
	// red, column 255 full blue, and the others full green with the lowest blue bit.
	kDesc.fnShadow = [](int x, int) -> uint16_t { return x == 254 ? 0x7C00 : (x == 255 ? 0x001F : 0x03E0 | 0x0001); };
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_TRUE(pkTerrain);
	struct SCase { float x, y; uint32_t dwColor; };
	// Green 31 becomes F8 and blue 1 becomes 08, each moved up by 3 bits. A position just inside
	// the far edge reads column 254; reading column 255 would give blue, 0xFF0000F8. Outside the
	// block the answer is full white.
	const SCase c_akCases[] = {
		{25599.9f, 0.0f, 0xFFF80000},	// texel column 254: red alone
		{0.0f, 0.0f, 0xFF00F808},		// green 31 and blue 1
		{25600.0f, 0.0f, 0xFFFFFFFF},	// outside
		{-0.1f, 10.0f, 0xFFFFFFFF},
		{10.0f, 25600.0f, 0xFFFFFFFF},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(pkTerrain->GetShadowMapColor(c.x, c.y), c.dwColor) << c.x;
}

TEST_F(TerrainBlock, AttributeTests)
{
	k4map::STerrainBlockDesc kDesc;
	// Cell (1, 0) gets 0x21, which has something in both nibbles, and the last cell of the map
	// gets one flag of its own.
	kDesc.vecAttributes = {{1, 0, 1, 0, 0x21}, {255, 255, 255, 255, TERRAIN_ATTRIBUTE_BANPK}};
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_TRUE(pkTerrain);
	struct SCase { int32_t x, y; uint8_t byFlag; bool bOn; };
	// A plain bit test would find 0x30 in 0x21, since both have the bit 0x20. Comparing the high
	// nibbles, 3 against 2, says no.
	const SCase c_akCases[] = {
		{1, 0, TERRAIN_ATTRIBUTE_BLOCK, true}, {1, 0, TERRAIN_ATTRIBUTE_WATER, false},
		{1, 0, 0x20, true},		// 16 and above compare the high nibbles
		{1, 0, 0x30, false},
		{0, 0, TERRAIN_ATTRIBUTE_BLOCK, false},
		{255, 255, TERRAIN_ATTRIBUTE_BANPK, true},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(pkTerrain->isAttrOn(c.x, c.y, c.byFlag), c.bOn) << c.x << " " << int(c.byFlag);
	CaptureStderr();
	EXPECT_FALSE(pkTerrain->isAttrOn(256, 0, TERRAIN_ATTRIBUTE_BLOCK));
	// The text is compared letter for letter, including the spelling of the message in the code,
	// so changing either one means changing both.
	EXPECT_NE(GetCapturedStderr().find("CTerrain::isAttrOn Coordiante Error! Return false... Input Coord - X : 256, Y : 0 ( Limit X : 256, Y : 256)"),
	          std::string::npos);
	// Positions are floored to 100-unit cells.
	EXPECT_TRUE(pkTerrain->TestAttribute(199.9f, 99.9f, TERRAIN_ATTRIBUTE_BLOCK));
	// 99.9 falls into cell 0, the clear neighbour of the marked cell, while 199.9 above still
	// belongs to cell 1.
	EXPECT_FALSE(pkTerrain->TestAttribute(99.9f, 0.0f, TERRAIN_ATTRIBUTE_BLOCK));
	EXPECT_FALSE(pkTerrain->TestAttribute(-0.5f, 0.0f, TERRAIN_ATTRIBUTE_BLOCK));
	EXPECT_TRUE(pkTerrain->TestAttribute(25599.5f, 25599.5f, TERRAIN_ATTRIBUTE_BANPK));
}

// Patch rows and columns start every 32 tiles but span 34, so neighbouring patches share two
// lines. A tile on those lines is counted in two patches, or in four where a shared row and column
// cross.
TEST_F(TerrainBlock, TileCountsIncludeTheSharedBorderTiles)
{
	struct SCase { int i, j; std::set<int> setPatches; };	// patch = row x 8 + column
	// Row 65 is in rows 64 to 97 of patch row 2 and also the last of rows 32 to 65 of patch row 1.
	// Tile (33, 33) lies in both ranges each way and so counts in patches 0, 1, 8 and 9.
	const SCase c_akCases[] = {
		{65, 40, {2 * 8 + 1, 1 * 8 + 1}},				// first row of patch row 2 also counts above
		{257, 40, {7 * 8 + 1}},							// the last border row counts only for row 7
		{0, 0, {0}},
		{33, 33, {9, 1, 8, 0}},							// row and column rules: the diagonal too
		{32, 64, {1, 9, 2, 10}},						// last row and last column: below and right
		{100, 256, {3 * 8 + 7}},						// column 256 has no right neighbour
	};
	for (const SCase& c : c_akCases)
	{
		k4map::STerrainBlockDesc kDesc;
		kDesc.byBaseTile = 0;
		// The rectangle takes x before y, so the column j comes first and the row i second.
		kDesc.vecTiles   = {{c.j, c.i, c.j, c.i, 5}};
		auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
		ASSERT_TRUE(pkTerrain);
		EXPECT_EQ(pkTerrain->GetTileCount(5), 1u);
		// The count for the whole block takes each tile once, shared or not: 258 x 258 = 66564,
		// less the one painted with 5.
		EXPECT_EQ(pkTerrain->GetTileCount(0), 258u * 258u - 1u);
		// Every patch counts its 32 x 32 tiles and the lines around them: 34 x 34, less the one
		// tile of texture 5 where that reaches it.
		for (int p = 0; p < 64; ++p)
		{
			EXPECT_EQ(pkTerrain->GetPatchTileCount(p, 5), c.setPatches.count(p) ? 1u : 0u) << c.i << "," << c.j << " patch " << p;
			EXPECT_EQ(pkTerrain->GetPatchTileCount(p, 0), 34u * 34u - (c.setPatches.count(p) ? 1u : 0u)) << c.i << "," << c.j << " patch " << p;
		}
	}
}

TEST_F(TerrainBlock, SplatMasksReachUnderHigherLayers)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.byBaseTile = 1;
	// Later rectangles cover earlier ones, so the single 3 sits in the middle of a 3 x 3 field of
	// 5 and a 2 stands just outside that field.
	kDesc.vecTiles   = {{9, 9, 11, 11, 5}, {10, 10, 10, 10, 3}, {12, 10, 12, 10, 2}};
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_TRUE(pkTerrain);
	std::vector<uint8_t> vecMask(258 * 258);
	// The mask marks the tiles of the given index and the neighbouring tiles with a higher index,
	// so layer 3 continues beneath the 5s around it. The caller provides the buffer, one byte for
	// each of the 258 x 258 tiles.
	pkTerrain->RAW_BuildSplatMask(3, vecMask.data());
	auto M = [&](int x, int y) { return vecMask[size_t(y) * 258 + size_t(x)]; };
	EXPECT_EQ(M(10, 10), 255);	// the tile itself
	EXPECT_EQ(M(9, 9), 255);	// index-5 tiles around it
	EXPECT_EQ(M(11, 10), 255);
	// Guards against the mask spreading from tile to tile: this one touches the marked 5 at (11,
	// 10), but it is two tiles away from the 3.
	EXPECT_EQ(M(12, 10), 0);	// an index-2 tile beside a 5, not beside the 3
	EXPECT_EQ(M(13, 10), 0);
	EXPECT_EQ(M(8, 8), 0);		// index 1 (lower) next to a 5
	// The splat entries follow the tiles in use: 1, 2, 3 and 5.
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(pkTerrain->GetSplat(i).dwActive, (i == 1 || i == 2 || i == 3 || i == 5) ? 1u : 0u) << i;

	// A block whose tiles use only index 0 has no splat.
	kDesc.byBaseTile = 0;
	// With the painted rectangles gone only index 0 is left. Index 0 gets no splat even though it
	// covers the whole block.
	kDesc.vecTiles.clear();
	pkTerrain = k4test::LoadTestBlock(0, 1, kDesc);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(pkTerrain->GetSplat(i).dwActive, 0u) << i;
}

TEST_F(TerrainBlock, SplatsAreReleasedAsHeldWhateverTheCurrentCount)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.vecTiles = {{0, 0, 20, 20, 6}};
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
	ASSERT_EQ(pkTerrain->GetSplat(6).dwActive, 1u);
	m_kSet.SetCount(2);	// the map's set shrank since the block was loaded
	// Entry 6 is now beyond the set's count of 2. Clearing only the entries the set still has
	// would leave it active in a terrain that is about to be used again.
	pkTerrain->Reset();
	EXPECT_EQ(pkTerrain->GetSplat(6).dwActive, 0u);
	EXPECT_EQ(pkTerrain->GetTileCount(6), 0u);
	// This is the value of a terrain that stands for no block, so after Reset it cannot be
	// mistaken for the block it held before.
	EXPECT_EQ(pkTerrain->GetX(), 0xFFFF);
	EXPECT_TRUE(pkTerrain->GetName().empty());
}

TEST_F(TerrainBlock, LongMapFoldersAreNotCut)
{
	// The block file names are longer than 64 characters: they are read whole.
	const std::string strFolder = "maps_with_a_rather_long_folder_name_for_the_outdoor_map_of_the_east";
	k4map::STerrainBlockDesc kDesc;
	kDesc.strAreaName = "east";
	kDesc.fnHeight    = [](int, int) { return uint16_t(9); };
	// The folder name alone has 67 characters. A path cut at 64 would lose the block's folder and
	// file name, so nothing at all could be opened.
	ASSERT_TRUE(k4map::WriteTerrainBlock(strFolder, 2, 3, kDesc));
	std::string strName;
	ASSERT_TRUE(CTerrain::ReadAreaProperty(strFolder.c_str(), 2, 3, &strName));
	EXPECT_EQ(strName, "east");
	auto pkTerrain = std::make_unique<CTerrain>();
	pkTerrain->SetCoordinate(2, 3);
	CaptureStderr();
	pkTerrain->LoadBlockFiles(strFolder.c_str(), strName);
	const std::string s = GetCapturedStderr();
	EXPECT_EQ(s.find("LoadHeightMap ERROR"), std::string::npos) << s;
	EXPECT_EQ(s.find("LoadWaterMap ERROR"), std::string::npos) << s;
	// Only the written file holds this height; a block without its height file would have 0 here.
	EXPECT_EQ(pkTerrain->GetHeightMapValue(5, 5), 9);
}

// A damaged or random tile map names entries the texture set does not hold (it has 8 here): one
// line names the file and how many tiles do; the entries it does hold still get their splats,
// and a map that stays inside the set says nothing.
TEST_F(TerrainBlock, TilesBeyondTheTextureSetAreNamedAndTheRestIsPainted)
{
	struct SCase
	{
		const char*                           c_szName;
		std::vector<k4map::SPaintRect>        vecTiles;
		const char*                           c_szLine;	// null: no line
	};
	// The first case paints 10 x 10 tiles with 200 and one with 8, the first index the set lacks,
	// hence 101. The second uses 7, the last index it holds, and must stay silent.
	const SCase c_akCases[] = {
		{"two foreign indices", {{0, 0, 9, 9, 200}, {20, 20, 20, 20, 8}, {40, 40, 41, 40, 5}},
		 "tile.raw: 101 of 66564 tiles name a texture the texture set does not hold (it has 8); they are left unpainted"},
		{"every index of the set", {{0, 0, 9, 9, 7}, {40, 40, 41, 40, 5}}, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		k4map::STerrainBlockDesc kDesc;
		kDesc.byBaseTile = 1;
		kDesc.vecTiles   = c.vecTiles;
		std::unique_ptr<CTerrain> pkTerrain;
		CaptureStderr();
		// The line is written while the block loads, so the load has to happen between starting
		// and ending the capture.
		pkTerrain = k4test::LoadTestBlock(0, 0, kDesc);
		const std::string c_strLog = GetCapturedStderr();
		ASSERT_TRUE(pkTerrain) << c.c_szName;
		if (c.c_szLine)
			EXPECT_NE(c_strLog.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << c_strLog;
		else
			EXPECT_EQ(c_strLog.find("texture set does not hold"), std::string::npos) << c.c_szName << ": " << c_strLog;
		EXPECT_EQ(pkTerrain->GetSplat(1).dwActive, 1u) << c.c_szName;
		EXPECT_EQ(pkTerrain->GetSplat(5).dwActive, 1u) << c.c_szName;
	}
}

// A map's load reads its new blocks together (on the worker pool, each into its own terrain) and
// finishes them one by one: every block must come out as the same block loaded alone, byte for
// byte, whichever thread read it, and the pool's reused terrains must carry nothing over, not
// even into a block with a file missing (the terrains keep their maps between blocks).
TEST_F(TerrainBlock, BlocksLoadedTogetherByAMapAreTheBlocksLoadedAlone)
{
	MapWriter::SMapSetting kSetting;
	kSetting.iMapSizeX     = 3;
	kSetting.iMapSizeY     = 3;
	kSetting.iViewRadius   = 64;
	kSetting.fHeightScale  = 0.75f;
	kSetting.strTextureSet = "together.txt";
	ASSERT_TRUE(MapWriter::WriteFile("together/Setting.txt", MapWriter::SettingText(kSetting), nullptr));
	ASSERT_TRUE(MapWriter::WriteFile("textureset/together.txt", MapWriter::TextureSetText({}), nullptr));
	// Describes one block of the first map. Each map in it depends on bx and by, so a block that
	// got its neighbour's data, or data from two blocks, would differ from the one loaded alone.
	auto Desc = [](int bx, int by) {
		k4map::STerrainBlockDesc kDesc;
		kDesc.strAreaName = "block" + std::to_string(bx * 10 + by);
		kDesc.fnHeight    = [bx, by](int sx, int sy) { return uint16_t(900 + 40 * bx + 70 * by + (sx * (3 + bx)) % 97 + (sy * (5 + by)) % 89); };
		kDesc.vecTiles.push_back({10 * bx, 20 * by, 40 + 30 * bx, 90 + 20 * by, uint8_t(2 + bx)});
		kDesc.vecWaterHeights = {2100 + 50 * bx, 1900 + 30 * by};
		kDesc.vecWater.push_back({8 * bx, 8 * by, 40 + 8 * bx, 30 + 8 * by, 0});
		kDesc.vecWater.push_back({60, 60 + by, 90, 100, 1});
		kDesc.vecAttributes.push_back({bx, by, 30 + bx, 40 + by, uint8_t(1 << (bx % 3))});
		// Keeps 15 bits, the three 5-bit channels of a shadow texel.
		kDesc.fnShadow = [bx, by](int x, int y) { return uint16_t((x * 31 + y * 7 + bx * 1000 + by * 300) & 0x7FFF); };
		return kDesc;
	};
	// The second map, "bare", has other heights and one file missing from each block but two.
	const char* const c_aszMissing[] = {"shadowmap.raw", "water.wtr", "height.raw", "tile.raw", "attr.atr", "", ""};
	ASSERT_TRUE(MapWriter::WriteFile("bare/Setting.txt", MapWriter::SettingText(kSetting), nullptr));
	for (int bx = 0; bx < 3; ++bx)
		for (int by = 0; by < 3; ++by)
		{
			ASSERT_TRUE(k4map::WriteTerrainBlock("together", bx, by, Desc(bx, by)));
			// Swapped coordinates give most blocks other tiles, water and shadows than the same
			// place has in "together". Data kept from the earlier map would then be noticed.
			k4map::STerrainBlockDesc kBare = Desc(by, bx);
			// The name must again follow the block's own coordinates, since the load for
			// comparison below builds it with the same formula.
			kBare.strAreaName = "block" + std::to_string(bx * 10 + by);
			kBare.fnHeight    = [bx, by](int sx, int sy) { return uint16_t(400 + 9 * bx + (sx * sy + 13 * by) % 211); };
			ASSERT_TRUE(k4map::WriteTerrainBlock("bare", bx, by, kBare));
			// The list has seven entries for nine blocks, so blocks 7 and 8 start again at its
			// beginning. Only blocks 5 and 6, which are (1, 2) and (2, 0), keep all their files.
			const std::string c_strMissing = c_aszMissing[(bx * 3 + by) % std::size(c_aszMissing)];
			if (!c_strMissing.empty())
			{
				// remove answers true only if the file was there, so a wrong name in the list
				// fails here and does not leave the block whole.
				ASSERT_TRUE(std::filesystem::remove(k4map::GetBlockFolder("bare", bx, by) + "/" + c_strMissing)) << c_strMissing;
			}
		}

	// Three times: the second and third maps take the terrains the one before left in the pool.
	const char* const c_aszMaps[] = {"together", "together", "bare"};
	for (int iMap = 0; iMap < 3; ++iMap)
	{
		const char* c_szMap = c_aszMaps[iMap];
		const bool  c_bBare = iMap == 2;
		auto pkMap = std::make_unique<CMapOutdoor>();
		pkMap->SetName(c_szMap);
		CaptureStderr();
		// The middle of the 3 x 3 map, from which all nine blocks are loaded. World y runs
		// negative while block rows count upwards, hence the minus sign.
		ASSERT_TRUE(pkMap->Load(1.5f * 25600.0f, -1.5f * 25600.0f, 0.0f));
		const std::string c_strErrors = GetCapturedStderr();
		ASSERT_EQ(pkMap->GetLoadedTerrains().size(), 9u) << c_strErrors;
		for (CTerrain* pkLoaded : pkMap->GetLoadedTerrains())
		{
			const uint16_t c_wX = pkLoaded->GetX(), c_wY = pkLoaded->GetY();
			SCOPED_TRACE("map " + std::to_string(iMap) + " block " + std::to_string(c_wX) + ", " + std::to_string(c_wY));
			// Constructed here and so not taken from the pool. It has no earlier block to carry
			// over, which makes it the reference for the pooled terrain.
			CTerrain kAlone;
			kAlone.SetCoordinate(c_wX, c_wY);
			// Has to come before the load, because the height scale goes into the normals and
			// vertices made there. The scale is borrowed from the loaded block and is itself
			// checked against the setting below.
			kAlone.CopySettingFromGlobalSetting(64, pkLoaded->GetHeightScale());
			CaptureStderr();
			kAlone.LoadBlockFiles(c_szMap, "block" + std::to_string(c_wX * 10 + c_wY));
			GetCapturedStderr();
			EXPECT_EQ(pkLoaded->GetHeightScale(), 0.75f);
			EXPECT_EQ(pkLoaded->GetName(), kAlone.GetName());
			EXPECT_TRUE(pkLoaded->IsReady());
			// Collects the result of many comparisons into one check. It is not set back to true,
			// so after a first failure the later checks of this block fail as well and the first
			// message is the one to follow.
			bool bSame = true;
			for (int y = 0; y < HEIGHTMAP_RAW_YSIZE; ++y)
				for (int x = 0; x < HEIGHTMAP_RAW_XSIZE; ++x)
					bSame = bSame && pkLoaded->GetHeightMapValue(x, y) == kAlone.GetHeightMapValue(x, y);
			for (int y = 0; y < NORMALMAP_YSIZE; ++y)
				for (int x = 0; x < NORMALMAP_XSIZE; ++x)
					bSame = bSame && std::memcmp(pkLoaded->GetNormalBytes(x, y), kAlone.GetNormalBytes(x, y), 3) == 0;
			for (int y = 0; y < TILEMAP_RAW_YSIZE; ++y)
				for (int x = 0; x < TILEMAP_RAW_XSIZE; ++x)
					bSame = bSame && pkLoaded->GetTile(x, y) == kAlone.GetTile(x, y);
			for (int y = 0; y < ATTRMAP_YSIZE; ++y)
				for (int x = 0; x < ATTRMAP_XSIZE; ++x)
					bSame = bSame && pkLoaded->GetAttribute(x, y) == kAlone.GetAttribute(x, y);
			for (int y = 0; y < WATERMAP_YSIZE; ++y)
				for (int x = 0; x < WATERMAP_XSIZE; ++x)
					bSame = bSame && pkLoaded->GetWaterLayer(x, y) == kAlone.GetWaterLayer(x, y);
			for (int y = 0; y < SHADOWMAP_YSIZE; ++y)
				for (int x = 0; x < SHADOWMAP_XSIZE; ++x)
					bSame = bSame && pkLoaded->GetShadowMapValue(x, y) == kAlone.GetShadowMapValue(x, y);
			EXPECT_TRUE(bSame) << "the block's maps";
			// Blocks 1 and 8 of the bare map lack their water file. They must show no layers at
			// all, although the terrain they reuse may have had two.
			const bool c_bWater = !c_bBare || std::string(c_aszMissing[(c_wX * 3 + c_wY) % std::size(c_aszMissing)]) != "water.wtr";
			ASSERT_EQ(pkLoaded->GetWaterLayerCount(), c_bWater ? 2 : 0);
			EXPECT_EQ(pkLoaded->GetWaterLayerCount(), kAlone.GetWaterLayerCount());
			// Goes through all the slots and not only those in use, so heights left over from an
			// earlier block are found too.
			for (int i = 0; i < MAX_WATER_LAYERS; ++i)
				EXPECT_EQ(pkLoaded->GetWaterLayerHeight(i), kAlone.GetWaterLayerHeight(i)) << i;
			for (int t = 0; t < MAXTERRAINTEXTURES; ++t)
			{
				EXPECT_EQ(pkLoaded->GetTileCount(t), kAlone.GetTileCount(t)) << t;
				for (int p = 0; p < TERRAIN_PATCH_PER_BLOCK; ++p)
					bSame = bSame && pkLoaded->GetPatchTileCount(p, t) == kAlone.GetPatchTileCount(p, t);
			}
			EXPECT_TRUE(bSame) << "the patches' tile counts";
			// Each patch counts the 34 x 34 tiles from (32 px, 32 py), its borders shared.
			for (int p = 0; p < TERRAIN_PATCH_PER_BLOCK; ++p)
			{
				// Counts the tiles again by hand. Comparing the two loads alone would miss a fault
				// in the counting that both of them share.
				uint32_t auCount[MAXTERRAINTEXTURES] = {};
				for (int y = 32 * (p / 8); y < 32 * (p / 8) + 34; ++y)
					for (int x = 32 * (p % 8); x < 32 * (p % 8) + 34; ++x)
						++auCount[kAlone.GetTile(x, y)];
				for (int t = 0; t < MAXTERRAINTEXTURES; ++t)
					bSame = bSame && pkLoaded->GetPatchTileCount(p, t) == auCount[t];
			}
			EXPECT_TRUE(bSame) << "the patches' tile counts against each tile counted";
			size_t uWater = 0;
			for (int p = 0; p < TERRAIN_PATCH_PER_BLOCK; ++p)
			{
				const CTerrainPatch* c_pkA = pkLoaded->GetTerrainPatchPtr(p);
				const CTerrainPatch* c_pkB = kAlone.GetTerrainPatchPtr(p);
				// 17 x 17 vertices, for the 16 cells on each side of a patch. The sizes are
				// asserted first so that the memcmp below stays inside both arrays.
				ASSERT_EQ(c_pkA->GetVertices().size(), 289u) << p;
				ASSERT_EQ(c_pkB->GetVertices().size(), 289u) << p;
				// Compares the bytes of the vertices, with no tolerance for floats. Reading on
				// another thread must not change even the last bit.
				EXPECT_EQ(std::memcmp(c_pkA->GetVertices().data(), c_pkB->GetVertices().data(), 289 * sizeof(SPatchVertex)), 0) << p;
				ASSERT_EQ(c_pkA->GetWaterVertices().size(), c_pkB->GetWaterVertices().size()) << p;
				uWater += c_pkA->GetWaterVertices().size();
				// The data pointer of an empty vector may be null, which memcmp does not accept
				// even for a length of 0.
				if (!c_pkA->GetWaterVertices().empty())
				{
					EXPECT_EQ(std::memcmp(c_pkA->GetWaterVertices().data(), c_pkB->GetWaterVertices().data(),
					                      c_pkA->GetWaterVertices().size() * sizeof(SWaterVertex)), 0) << p;
				}
				EXPECT_EQ(c_pkA->GetWaterFaceCount(), c_pkB->GetWaterFaceCount()) << p;
				EXPECT_EQ(c_pkA->GetType(), c_pkB->GetType()) << p;
				EXPECT_EQ(c_pkA->GetMinZ(), c_pkB->GetMinZ()) << p;
				EXPECT_EQ(c_pkA->GetMaxZ(), c_pkB->GetMaxZ()) << p;
				EXPECT_EQ(c_pkA->GetMinX(), c_pkB->GetMinX()) << p;
				EXPECT_EQ(c_pkA->GetMinY(), c_pkB->GetMinY()) << p;
				// These belong to the finishing step after the reading: the map must have made the
				// buffers, with none still waiting for an update.
				EXPECT_FALSE(c_pkA->IsNeedUpdate()) << p;
				EXPECT_NE(c_pkA->GetVertexBuffer(), nullptr) << p;
				EXPECT_EQ(c_pkA->GetWaterVertexBuffer() != nullptr, c_pkB->GetWaterVertexBuffer() != nullptr) << p;
			}
			if (c_bWater)
			{
				// Two loads that both made no water would compare as equal, so blocks with a water
				// file must have some vertices.
				EXPECT_GT(uWater, 0u) << "the fixture's water shows";
			}
		}
	}
}
