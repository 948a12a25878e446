// The disk queries of the scripts: the wildcard file list, image sizes from file headers and the
// disk-only existence check, each refusing names outside the working folder.
#include "app/ScriptFileQueries.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
	// Runs tables of file names through three script file queries, against small files that each
	// test first creates in the working folder. The image builders produce bytes with chosen
	// dimensions, so the expected sizes are known exactly. A failed assertion in this helper is
	// recorded but leaves only the helper, so the calling test carries on.
	void Write(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_rstrName.c_str(), c_rstrBytes.data(), c_rstrBytes.size())) << c_rstrName;
	}

	std::string Png(uint32_t dwWidth, uint32_t dwHeight)
	{
		// The explicit length is needed because the literal holds zero bytes: 8 of signature, 4 of
		// chunk length and 4 of chunk type make 16.
		std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
		// PNG stores sizes high byte first: 300 becomes 00 00 01 2C.
		for (uint32_t v : {dwWidth, dwHeight})
			for (int i = 3; i >= 0; --i)
				s += char(v >> (i * 8));
		s += std::string("\x08\x06\0\0\0", 5);	// 8-bit RGBA
		s += std::string(4, '\0');				// the CRC, which the header query does not check
		return s;
	}

	std::string Tga(uint16_t wWidth, uint16_t wHeight)
	{
		// The 18 header bytes start as zero and sizes go in low byte first. For 7 x 2 at 24 bits,
		// 42 pixel bytes follow.
		std::string s(18, '\0');
		s[2]  = 2;	// uncompressed true colour
		s[12] = char(wWidth & 0xFF);
		s[13] = char(wWidth >> 8);
		s[14] = char(wHeight & 0xFF);
		s[15] = char(wHeight >> 8);
		s[16] = 24;
		return s + std::string(size_t(wWidth) * wHeight * 3, '\x7f');
	}

	std::vector<std::string> Sorted(std::vector<std::string> kNames)
	{
		// The expected lists are in byte order, so the tests do not depend on the order in which
		// the query returns names.
		std::sort(kNames.begin(), kNames.end());
		return kNames;
	}
}

TEST(ScriptFileQueries, FileListMatchesTheLastComponent)
{
	ASSERT_TRUE(platform::CreateDirectory("ui"));
	ASSERT_TRUE(platform::CreateDirectory("ui/deep"));
	Write("ui/a.txt", "a");
	Write("ui/b.txt", "b");
	Write("ui/c.png", "c");
	Write("ui/deep/d.txt", "d");
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/ui/*.txt";
	using TNames = std::vector<std::string>;
	// A bare name without wildcards lists itself, and "*.*" also matches "deep", which has no dot.
	// A ".." component gives an empty list even where the path would resolve inside the working
	// folder.
	struct SCase { std::string strPattern; TNames kExpected; } const c_akCases[] = {
		{"ui/*.txt", {"a.txt", "b.txt"}},
		{"ui\\*.txt", {"a.txt", "b.txt"}},
		{"ui/?.png", {"c.png"}},
		{"ui/*.*", {".", "..", "a.txt", "b.txt", "c.png", "deep"}},
		{"ui/*", {".", "..", "a.txt", "b.txt", "c.png", "deep"}},
		{"ui", {"ui"}},
		{"ui/deep/*.txt", {"d.txt"}},
		{"ui/*.bmp", {}},
		{"none/*", {}},
		{"*/*.txt", {}},	// wildcards only in the last component
		{"ui/deep/../*.txt", {}},
		{"../*", {}},
		{c_strAbsolute, {}},
		{"", {}},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(Sorted(GetScriptFileList(c.strPattern.c_str())), c.kExpected) << c.strPattern;
	// Checked apart from the table, whose std::string patterns cannot hold a null pointer.
	EXPECT_TRUE(GetScriptFileList(nullptr).empty());
}

TEST(ScriptFileQueries, ImageInfoFromTheHeaderOnDisk)
{
	ASSERT_TRUE(platform::CreateDirectory("img"));
	Write("img/a.png", Png(300, 17));
	Write("img/b.tga", Tga(7, 2));
	Write("img/empty.png", "");
	Write("img/text.png", "not an image at all");
	// Twenty bytes end right after the width, so the height is missing and the query must fail.
	Write("img/short.png", Png(300, 17).substr(0, 20));
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/img/a.png";
	struct SCase { std::string strName; bool bOk; int iWidth, iHeight; } const c_akCases[] = {
		{"img/a.png", true, 300, 17},
		{"img\\b.tga", true, 7, 2},
		{"img/empty.png", false, 0, 0},
		{"img/text.png", false, 0, 0},
		{"img/short.png", false, 0, 0},
		{"img/missing.png", false, 0, 0},
		{"img", false, 0, 0},
		{"img/../img/a.png", false, 0, 0},
		{c_strAbsolute, false, 0, 0},
	};
	for (const SCase& c : c_akCases)
	{
		// Both start at zero and failing cases expect zero, so a width of 300 read from the short
		// file must not leak out.
		int iWidth = 0, iHeight = 0;
		EXPECT_EQ(GetImageInfo(c.strName.c_str(), &iWidth, &iHeight), c.bOk) << c.strName;
		EXPECT_EQ(iWidth, c.iWidth) << c.strName;
		EXPECT_EQ(iHeight, c.iHeight) << c.strName;
	}
}

TEST(ScriptFileQueries, FileExistsOnDiskOnly)
{
	ASSERT_TRUE(platform::CreateDirectory("sub"));
	Write("sub/here.txt", "x");
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/sub/here.txt";
	// Backslashes count as separators, while ".." and absolute paths are refused even though the
	// file they point to exists.
	struct SCase { std::string strName; bool bExpected; } const c_akCases[] = {
		{"sub/here.txt", true},
		{"sub\\here.txt", true},
		{"sub/gone.txt", false},
		{"sub/../sub/here.txt", false},
		{c_strAbsolute, false},
		{"", false},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(IsScriptFileOnDisk(c.strName.c_str()), c.bExpected) << c.strName;
}
