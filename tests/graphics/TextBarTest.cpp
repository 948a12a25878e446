// Text bars on llvmpipe: the bitmap cut into blocks, clearing, text drawn by FreeType into the
// bitmap with the code page's face, its colour and extent, sizes that are refused, and the
// scripts' bars ended with their handles.
#include "tests/graphics/TextTestSupport.h"

#include "graphics/GraphicImageTexture.h"
#include "graphics/PythonGraphicModules.h"
#include "graphics/TextBar.h"
#include "script/PythonHandles.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	class TextBarTest : public texttest::CTextTest {};

	struct SBlock
	{
		int32_t  iLeft, iTop, iRight, iBottom;
		uint32_t uTextureWidth, uTextureHeight;
	};

	struct SLayoutCase
	{
		const char*         c_szName;
		int32_t             iWidth, iHeight;
		std::vector<SBlock> vecBlocks;	// in creation order
	};

	// Every word of a block's texture, row by row.
	std::vector<uint32_t> TexturePixels(const CBlockTexture& c_rkBlock)
	{
		CGraphicImageTexture& rkTexture = const_cast<CGraphicImageTexture&>(c_rkBlock.GetTexture());
		std::vector<uint32_t> vec;
		int32_t iPitch = 0;
		void*   pvBits = nullptr;
		if (!rkTexture.Lock(&iPitch, &pvBits))
			return vec;
		for (uint32_t y = 0; y < c_rkBlock.GetTextureHeight(); ++y)
		{
			const uint32_t* c_pdwRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pvBits) + size_t(y) * size_t(iPitch));
			vec.insert(vec.end(), c_pdwRow, c_pdwRow + c_rkBlock.GetTextureWidth());
		}
		rkTexture.Unlock();
		return vec;
	}

	size_t CountNonZero(const std::vector<uint32_t>& c_rvec)
	{
		size_t u = 0;
		for (uint32_t dw : c_rvec)
			u += dw != 0;
		return u;
	}
}

TEST_F(TextBarTest, BlocksFollowFullRowsThenTheRemainderRowThenTheCorner)
{
	const SLayoutCase c_akCases[] = {
		{"300 x 20: a remainder row only", 300, 20, {{0, 0, 256, 20, 256, 32}, {256, 0, 300, 20, 64, 32}}},
		{"256 x 256: one block", 256, 256, {{0, 0, 256, 256, 256, 256}}},
		{"1 x 1", 1, 1, {{0, 0, 1, 1, 1, 1}}},
		{"520 x 300: rows, remainders, corner", 520, 300,
			{{0, 0, 256, 256, 256, 256}, {256, 0, 512, 256, 256, 256}, {512, 0, 520, 256, 8, 256},
			 {0, 256, 256, 300, 256, 64}, {256, 256, 512, 300, 256, 64}, {512, 256, 520, 300, 8, 64}}},
	};
	for (const SLayoutCase& c_rk : c_akCases)
	{
		CDibBar kBar;
		ASSERT_TRUE(kBar.Create(c_rk.iWidth, c_rk.iHeight)) << c_rk.c_szName;
		ASSERT_EQ(kBar.GetBlockCount(), c_rk.vecBlocks.size()) << c_rk.c_szName;
		for (size_t i = 0; i < c_rk.vecBlocks.size(); ++i)
		{
			const CBlockTexture& c_rkBlock = kBar.GetBlock(i);
			const SBlock& c_rkWant = c_rk.vecBlocks[i];
			EXPECT_EQ(c_rkBlock.GetRect().iLeft, c_rkWant.iLeft) << c_rk.c_szName << " block " << i;
			EXPECT_EQ(c_rkBlock.GetRect().iTop, c_rkWant.iTop) << c_rk.c_szName << " block " << i;
			EXPECT_EQ(c_rkBlock.GetRect().iRight, c_rkWant.iRight) << c_rk.c_szName << " block " << i;
			EXPECT_EQ(c_rkBlock.GetRect().iBottom, c_rkWant.iBottom) << c_rk.c_szName << " block " << i;
			EXPECT_EQ(c_rkBlock.GetTextureWidth(), c_rkWant.uTextureWidth) << c_rk.c_szName << " block " << i;
			EXPECT_EQ(c_rkBlock.GetTextureHeight(), c_rkWant.uTextureHeight) << c_rk.c_szName << " block " << i;
		}
	}
}

TEST_F(TextBarTest, SizesOutsideTheRangeAreRefused)
{
	for (const auto& c_rk : std::vector<std::pair<int32_t, int32_t>>{{0, 20}, {20, 0}, {-1, 20}, {4097, 20}, {20, 4097}, {-2147483647 - 1, 5}})
	{
		CTextBar kBar(12, false);
		EXPECT_FALSE(kBar.Create(c_rk.first, c_rk.second)) << c_rk.first << " x " << c_rk.second;
		EXPECT_FALSE(kBar.HasFont());
		EXPECT_EQ(kBar.GetBlockCount(), 0u);
		EXPECT_EQ(kBar.GetDib().GetPointer(), nullptr);
		kBar.TextOut(0, 0, "x");	// a bar that was not made draws nothing
		kBar.ClearBar();
	}
	CDibBar kBar;
	EXPECT_TRUE(kBar.Create(4096, 1));
}

TEST_F(TextBarTest, TextIsDrawnInItsColourAndClearedAway)
{
	MountSampleFonts();
	CTextBar kBar(12, false);
	ASSERT_TRUE(kBar.Create(300, 20));
	ASSERT_TRUE(kBar.HasFont());
	int32_t iWidth = 0, iHeight = 0;
	kBar.GetTextExtent("Merhaba", &iWidth, &iHeight);
	EXPECT_GT(iWidth, 30);
	EXPECT_LT(iWidth, 80);
	EXPECT_EQ(iHeight, 12);	// the font height is the line height

	// White by default: the bitmap gets grey-to-white pixels inside the text's box only, with
	// the alpha byte untouched; the block shows them opaque.
	kBar.TextOut(4, 2, "Merhaba");
	const uint32_t* c_pdwBits = kBar.GetDib().GetPointer();
	size_t uLit = 0;
	bool   bFullWhite = false, bOutside = false;
	for (int32_t y = 0; y < 20; ++y)
		for (int32_t x = 0; x < 300; ++x)
		{
			const uint32_t dw = c_pdwBits[y * 300 + x];
			if (!dw)
				continue;
			++uLit;
			EXPECT_EQ(dw & 0xFF000000u, 0u);
			EXPECT_EQ(dw & 0xFF, (dw >> 8) & 0xFF);	// grey
			bFullWhite |= dw == 0x00FFFFFFu;
			bOutside |= x < 4 || x >= 4 + iWidth + 2 || y < 2 || y >= 2 + iHeight;
		}
	EXPECT_GT(uLit, 40u);
	EXPECT_TRUE(bFullWhite);
	EXPECT_FALSE(bOutside);
	EXPECT_EQ(CountNonZero(TexturePixels(kBar.GetBlock(0))), uLit);
	for (uint32_t dw : TexturePixels(kBar.GetBlock(0)))
		EXPECT_TRUE(dw == 0 || (dw >> 24) == 0xFF);

	// Red text over it: red pixels (0x00RRGGBB words) where the coverage is full.
	kBar.ClearBar();
	EXPECT_EQ(CountNonZero(TexturePixels(kBar.GetBlock(0))), 0u);
	kBar.SetTextColor(0x1FF, 0, 0);	// the low byte of each channel
	kBar.TextOut(250, 2, "Merhaba");	// across both blocks, clipped at the bitmap's right edge
	bool bRed = false;
	for (int32_t i = 0; i < 300 * 20; ++i)
	{
		EXPECT_EQ(c_pdwBits[i] & 0xFFFFu, 0u);
		bRed |= c_pdwBits[i] == 0x00FF0000u;
	}
	EXPECT_TRUE(bRed);
	EXPECT_GT(CountNonZero(TexturePixels(kBar.GetBlock(0))), 0u);
	EXPECT_GT(CountNonZero(TexturePixels(kBar.GetBlock(1))), 0u);

	// Black text leaves the black bitmap as it was: nothing shows.
	kBar.ClearBar();
	kBar.SetTextColor(0, 0, 0);
	kBar.TextOut(4, 2, "Merhaba");
	for (int32_t i = 0; i < 300 * 20; ++i)
		ASSERT_EQ(c_pdwBits[i], 0u);
	EXPECT_EQ(CountNonZero(TexturePixels(kBar.GetBlock(0))), 0u);

	// Text wholly outside, and far coordinates, are clipped.
	kBar.SetTextColor(255, 255, 255);
	kBar.TextOut(-100000, 2, "Merhaba");
	kBar.TextOut(2, 2147483000, "Merhaba");
	kBar.TextOut(2147483000, 2, "Merhaba");
	for (int32_t i = 0; i < 300 * 20; ++i)
		ASSERT_EQ(c_pdwBits[i], 0u);
}

TEST_F(TextBarTest, BoldIsWiderAndTheHeightFollowsTheFont)
{
	MountSampleFonts();
	CTextBar kRegular(24, false), kBold(24, true);
	ASSERT_TRUE(kRegular.Create(200, 40));
	ASSERT_TRUE(kBold.Create(200, 40));
	int32_t iRegular = 0, iBold = 0, iHeight = 0, iBoldHeight = 0;
	kRegular.GetTextExtent("Merhaba", &iRegular, &iHeight);
	kBold.GetTextExtent("Merhaba", &iBold, &iBoldHeight);
	EXPECT_GT(iBold, iRegular);
	EXPECT_EQ(iHeight, 24);
	EXPECT_EQ(iBoldHeight, 24);
	kBold.GetTextExtent("", &iBold, &iBoldHeight);
	EXPECT_EQ(iBold, 0);
}

TEST_F(TextBarTest, WithoutAnyFaceNothingIsDrawn)
{
	UseInstalledFonts(false);
	CaptureStderr();
	CTextBar kBar(12, false);
	ASSERT_TRUE(kBar.Create(64, 16));	// the bar exists, without a font
	GetCapturedStderr();
	EXPECT_FALSE(kBar.HasFont());
	kBar.TextOut(0, 0, "Merhaba");
	int32_t iWidth = 1, iHeight = 1;
	kBar.GetTextExtent("Merhaba", &iWidth, &iHeight);
	EXPECT_EQ(iWidth, 0);
	EXPECT_EQ(iHeight, 0);
	for (int32_t i = 0; i < 64 * 16; ++i)
		ASSERT_EQ(kBar.GetDib().GetPointer()[i], 0u);
}

TEST_F(TextBarTest, BarsTheScriptsLeftEndWithTheirHandles)
{
	MountSampleFonts();
	const uint32_t c_uLive = GetLiveScriptHandleCount();
	const uint64_t c_qwFirst = CreateScriptTextBar(300, 20, 12, false);
	const uint64_t c_qwSecond = CreateScriptTextBar(100, 40, 24, true);
	ASSERT_NE(c_qwFirst, 0u);
	ASSERT_NE(c_qwSecond, 0u);
	EXPECT_EQ(CreateScriptTextBar(0, 20, 12, false), 0u);
	EXPECT_EQ(CreateScriptTextBar(4097, 20, 12, false), 0u);
	ASSERT_NE(ResolveScriptHandle(c_qwFirst, SCRIPT_HANDLE_TEXT_BAR), nullptr);
	EXPECT_EQ(GetLiveScriptHandleCount(), c_uLive + 2);

	DestroyScriptTextBars();
	EXPECT_EQ(ResolveScriptHandle(c_qwFirst, SCRIPT_HANDLE_TEXT_BAR), nullptr);
	EXPECT_EQ(ResolveScriptHandle(c_qwSecond, SCRIPT_HANDLE_TEXT_BAR), nullptr);
	EXPECT_EQ(GetLiveScriptHandleCount(), c_uLive);
	DestroyScriptTextBars();	// nothing left: nothing happens
	EXPECT_EQ(GetLiveScriptHandleCount(), c_uLive);
}
