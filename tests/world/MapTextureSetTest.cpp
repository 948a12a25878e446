// The terrain texture set and the current set.
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/MapWriter.h"
#include "graphics/GraphicImageInstance.h"
#include "world/TextureSet.h"

#include <gtest/gtest.h>

namespace
{
	// With this base a texture of scale 1 repeats once every 3200 world units; a larger scale
	// shortens the repeat.
	const float c_fBase = 1.0f / 3200.0f;

	class MapTextureSet : public testing::Test
	{
	protected:
		void Write(const std::string& c_rstrName, const std::string& c_rstrText) { m_kWorld.AddFile(c_rstrName, c_rstrText); }

		maptest::CMapWorld m_kWorld;
	};
}

TEST_F(MapTextureSet, EntriesFollowTheFileAfterThePlaceholder)
{
	m_kWorld.AddImage("d:/vesk work/terrain/grass.png");
	m_kWorld.AddImage("d:/vesk work/terrain/rock.png");
	// After the name come the U and V scale, the U and V offset, the splat flag, and the begin and
	// end values. The rock entry uses different numbers for U and V, so a swap of the two would
	// show.
	MapWriter::STextureSetEntry kGrass{"d:/vesk work/terrain/grass.png", 4.0f, 4.0f, 0.0f, 0.0f, true, 0, 100};
	MapWriter::STextureSetEntry kRock{"d:/vesk work/terrain/rock.png", 8.0f, 2.0f, 0.25f, 0.5f, false, 3, 7};
	Write("textureset\\a.txt", MapWriter::TextureSetText({kGrass, kRock}));
	ASSERT_TRUE(m_kWorld.Seal());

	CTextureSet kSet;
	ASSERT_TRUE(kSet.Load("textureset\\a.txt", c_fBase));
	// Two textures and the placeholder at index 0 make three, so the first texture of the file is
	// entry 1.
	ASSERT_EQ(kSet.GetTextureCount(), 3u);
	// The placeholder has no file yet splats, unlike an entry whose line failed, which has the
	// flag off.
	EXPECT_TRUE(kSet.GetTexture(0).strFileName.empty());
	EXPECT_TRUE(kSet.GetTexture(0).bSplat);
	EXPECT_FLOAT_EQ(kSet.GetTexture(0).fUScale, 4.0f);

	const CTextureSet::STexture& c_rkGrass = kSet.GetTexture(1);
	EXPECT_EQ(c_rkGrass.strFileName, kGrass.strFileName);
	ASSERT_TRUE(c_rkGrass.pkImageInstance);
	EXPECT_NE(c_rkGrass.pkImageInstance->GetGraphicImagePointer(), nullptr);
	// Base 1/3200 and scale 4: one repeat spans 800 world units.
	EXPECT_FLOAT_EQ(c_rkGrass.kTransform.m[0][0] * 800.0f, 1.0f);
	// V runs against world y, so its scale is negative: -4 / 3200 * 800 = -1. The zero for z below
	// keeps terrain height from moving the texture.
	EXPECT_FLOAT_EQ(c_rkGrass.kTransform.m[1][1] * 800.0f, -1.0f);
	EXPECT_FLOAT_EQ(c_rkGrass.kTransform.m[2][2], 0.0f);
	EXPECT_EQ(c_rkGrass.wEnd, 100);

	const CTextureSet::STexture& c_rkRock = kSet.GetTexture(2);
	EXPECT_FALSE(c_rkRock.bSplat);
	// Scale 8 repeats every 3200 / 8 = 400 units along x, scale 2 every 1600 along y. The V offset
	// changes sign together with its axis, so 0.5 in the file becomes -0.5.
	EXPECT_FLOAT_EQ(c_rkRock.kTransform.m[0][0], c_fBase * 8.0f);
	EXPECT_FLOAT_EQ(c_rkRock.kTransform.m[1][1], -c_fBase * 2.0f);
	EXPECT_FLOAT_EQ(c_rkRock.kTransform.m[3][0], 0.25f);
	EXPECT_FLOAT_EQ(c_rkRock.kTransform.m[3][1], -0.5f);
	EXPECT_EQ(c_rkRock.wBegin, 3);

	// Past the count: the error entry, never an element out of range.
	EXPECT_EQ(&kSet.GetTexture(3), &kSet.GetTexture(1000));
	// Both indexes gave the same address above, so callers share one error entry and need no range
	// check before reading.
	EXPECT_TRUE(kSet.GetTexture(3).strFileName.empty());
	EXPECT_EQ(kSet.GetFileName(), "textureset\\a.txt");
}

TEST_F(MapTextureSet, CountsAndKeys)
{
	struct SCase
	{
		const char* c_szName;
		std::string strText;
		bool        bLoads;
		uint32_t    uCount;
		const char* c_szError;
	};
	// A count of N gives N + 1 entries, so 255 fills the indexes 0 to 255, the range of one byte.
	// The accepted files have no texture lines at all, which shows that a missing line does not
	// fail the load. A refused file leaves the set at 0 entries, without even the placeholder.
	const SCase c_akCases[] = {
		{"count 0: only the placeholder", MapWriter::KeyTokenText({{"TextureSet", {"x"}}, {"TextureCount", {"0"}}}), true, 1, ""},
		{"count 255: the largest", MapWriter::KeyTokenText({{"TextureSet", {"x"}}, {"TextureCount", {"255"}}}), true, 256, ""},
		{"count 256: more than the splat slots", MapWriter::KeyTokenText({{"TextureSet", {"x"}}, {"TextureCount", {"256"}}}), false, 0,
		 "TextureCount 256 is above 255"},
		{"no textureset key", MapWriter::KeyTokenText({{"TextureCount", {"1"}}}), false, 0, "syntax error, TextureSet"},
		{"no texturecount key", MapWriter::KeyTokenText({{"TextureSet", {"x"}}}), false, 0, "syntax error, TextureCount"},
	};
	// All files have to be added before Seal, hence a loop of its own; the index in the name ties
	// each file to its case.
	for (size_t i = 0; i < std::size(c_akCases); ++i)
		Write("textureset\\case" + std::to_string(i) + ".txt", c_akCases[i].strText);
	ASSERT_TRUE(m_kWorld.Seal());
	for (size_t i = 0; i < std::size(c_akCases); ++i)
	{
		const SCase& c_rk = c_akCases[i];
		CTextureSet  kSet;
		bool         bLoaded = false;
		// ErrorsOf returns the captured text, so the result of Load leaves the lambda through
		// bLoaded.
		const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = kSet.Load(("textureset\\case" + std::to_string(i) + ".txt").c_str(), c_fBase); });
		EXPECT_EQ(bLoaded, c_rk.bLoads) << c_rk.c_szName;
		EXPECT_EQ(kSet.GetTextureCount(), c_rk.uCount) << c_rk.c_szName;
		EXPECT_NE(c_strErrors.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << c_strErrors;
	}
	CTextureSet kMissing;
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kMissing.Load("textureset\\none.txt", c_fBase)); }).find("TextureSet::Load : cannot load textureset\\none.txt"),
	          std::string::npos);
}

TEST_F(MapTextureSet, ABadLineLeavesAnEmptyEntry)
{
	m_kWorld.AddImage("terrain/good.png");
	// Only the first line is good. The others name a missing image, stop after three of eight
	// values, hold a word where a number belongs, or have no values.
	Write("textureset/bad.txt", MapWriter::KeyTokenText({{"TextureSet", {"x"}},
	                                          {"TextureCount", {"5"}},
	                                          {"Texture001", {"terrain/good.png", "4", "4", "0", "0", "1", "0", "0"}},
	                                          {"Texture002", {"terrain/missing.png", "4", "4", "0", "0", "1", "0", "0"}},
	                                          {"Texture003", {"terrain/good.png", "4", "4"}},
	                                          {"Texture004", {"terrain/good.png", "4", "four", "0", "0", "1", "0", "0"}},
	                                          {"Texture005", {}}}));
	ASSERT_TRUE(m_kWorld.Seal());
	CTextureSet kSet;
	const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kSet.Load("textureset/bad.txt", c_fBase)); });
	EXPECT_NE(c_strErrors.find("CTerrainImpl::GenerateTexture : terrain/missing.png is NOT Image File"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("CTextureSet::Load : SetTexture failed : Filename: terrain/missing.png"), std::string::npos) << c_strErrors;
	// Bad lines keep their place, five entries and the placeholder, so the numbers of later
	// textures do not shift.
	ASSERT_EQ(kSet.GetTextureCount(), 6u);
	EXPECT_TRUE(kSet.GetTexture(1).pkImageInstance);
	for (uint32_t i = 2; i <= 5; ++i)
	{
		EXPECT_TRUE(kSet.GetTexture(i).strFileName.empty()) << i;
		EXPECT_FALSE(kSet.GetTexture(i).pkImageInstance) << i;
		EXPECT_FALSE(kSet.GetTexture(i).bSplat) << i << ": an unset entry never splats";
	}
	// Index 6 is one past the last entry: SetTexture fills existing entries and does not grow the
	// set.
	EXPECT_FALSE(kSet.SetTexture(6, "terrain/good.png", 1, 1, 0, 0, true, 0, 0, c_fBase));
}

TEST(MapTextureSetCurrent, TheDefaultSetStandsInForNone)
{
	// With nothing set, callers still get a valid pointer, to a set of 0 entries that lacks even
	// the placeholder.
	CTextureSet* pkDefault = GetCurrentTextureSet();
	ASSERT_NE(pkDefault, nullptr);
	EXPECT_EQ(pkDefault->GetTextureCount(), 0u);
	{
		CTextureSet kSet;
		SetCurrentTextureSet(&kSet);
		EXPECT_EQ(GetCurrentTextureSet(), &kSet);
		SetCurrentTextureSet(nullptr);
		EXPECT_EQ(GetCurrentTextureSet(), pkDefault);
		// Made current again right before the scope ends, so that the destructor runs on the
		// current set.
		SetCurrentTextureSet(&kSet);
	}
	EXPECT_EQ(GetCurrentTextureSet(), pkDefault) << "a destroyed current set is not left current";
}
