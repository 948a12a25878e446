// The cube's recipe list: entries kept as they came and in order, read back field by field with
// the text bounded by its 100 bytes, refused sizes, and the cap on the count.
#include "base/ByteReader.h"
#include "game/PythonCubeRenewal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	// An entry whose every number tells its place: first 101, second 102, third 3, list A i -> 1000 + i,
	// list B i -> -2000 - i, then 7 and -8, the text, 9 and 65534.
	std::vector<uint8_t> Entry(const std::string& c_strText, bool bTerminate = true)
	{
		std::vector<uint8_t> vecOut;
		CByteWriter kWriter(vecOut);
		for (int i = 0; i < 8; ++i)
			kWriter.WriteU8(0xEE);
		kWriter.WriteU32(101);
		kWriter.WriteU32(102);
		kWriter.WriteU8(3);
		for (int i = 0; i < 15; ++i)
			kWriter.WriteI32(1000 + i);
		for (int i = 0; i < 15; ++i)
			kWriter.WriteI32(-2000 - i);
		kWriter.WriteI32(7);
		kWriter.WriteI32(-8);
		std::vector<uint8_t> vecText(100, bTerminate ? 0 : 'x');
		std::memcpy(vecText.data(), c_strText.data(), std::min<size_t>(c_strText.size(), 100));
		kWriter.Write(vecText.data(), vecText.size());
		kWriter.WriteU8(9);
		kWriter.WriteU16(65534);
		return vecOut;
	}
}

TEST(CubeRenewal, EntriesAreKeptInOrderAndReadBackFieldByField)
{
	CPythonCubeRenewal kCube;
	const std::vector<uint8_t> c_vecFirst = Entry("Kilic+1"), c_vecSecond = Entry("Yay");
	ASSERT_EQ(c_vecFirst.size(), 248u);
	EXPECT_TRUE(kCube.AddRecipe(c_vecFirst.data(), c_vecFirst.size()));
	EXPECT_TRUE(kCube.AddRecipe(c_vecSecond.data(), c_vecSecond.size()));
	ASSERT_EQ(kCube.GetRecipeCount(), 2u);
	CPythonCubeRenewal::SRecipeFields k;
	ASSERT_TRUE(kCube.GetRecipe(0, &k));
	EXPECT_EQ(k.dwFirst, 101u);
	EXPECT_EQ(k.dwSecond, 102u);
	EXPECT_EQ(k.byThird, 3u);
	EXPECT_EQ(k.alListA[0], 1000);
	EXPECT_EQ(k.alListA[14], 1014);
	EXPECT_EQ(k.alListB[0], -2000);
	EXPECT_EQ(k.alListB[14], -2014);
	EXPECT_EQ(k.lAfterLists, 7);
	EXPECT_EQ(k.lAfterLists2, -8);
	EXPECT_EQ(k.strText, "Kilic+1");
	EXPECT_EQ(k.byAfterText, 9u);
	EXPECT_EQ(k.wLast, 65534u);
	ASSERT_TRUE(kCube.GetRecipe(1, &k));
	EXPECT_EQ(k.strText, "Yay");
	EXPECT_FALSE(kCube.GetRecipe(2, &k));

	kCube.Clear();
	EXPECT_EQ(kCube.GetRecipeCount(), 0u);
}

TEST(CubeRenewal, AnUnterminatedTextStopsAtItsHundredthByte)
{
	CPythonCubeRenewal kCube;
	const std::vector<uint8_t> c_vecEntry = Entry("", false);
	ASSERT_TRUE(kCube.AddRecipe(c_vecEntry.data(), c_vecEntry.size()));
	CPythonCubeRenewal::SRecipeFields k;
	ASSERT_TRUE(kCube.GetRecipe(0, &k));
	EXPECT_EQ(k.strText, std::string(100, 'x'));
	EXPECT_EQ(k.byAfterText, 9u);	// the fields behind the text are where they belong
}

TEST(CubeRenewal, OtherSizesAndEntriesPastTheCapAreRefused)
{
	CPythonCubeRenewal kCube;
	const std::vector<uint8_t> c_vecEntry = Entry("a");
	EXPECT_FALSE(kCube.AddRecipe(c_vecEntry.data(), 247));
	EXPECT_FALSE(kCube.AddRecipe(nullptr, 248));
	EXPECT_EQ(kCube.GetRecipeCount(), 0u);
	for (int i = 0; i < CPythonCubeRenewal::RECIPE_LIMIT; ++i)
		ASSERT_TRUE(kCube.AddRecipe(c_vecEntry.data(), c_vecEntry.size()));
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(kCube.AddRecipe(c_vecEntry.data(), c_vecEntry.size()));
	::testing::internal::GetCapturedStderr();
	EXPECT_EQ(kCube.GetRecipeCount(), size_t(CPythonCubeRenewal::RECIPE_LIMIT));
}

TEST(CubeRenewal, LoadingDoneWithoutAHandlerDoesNothing)
{
	CPythonCubeRenewal kCube;
	EXPECT_EQ(kCube.GetCubeRenewalHandler(), nullptr);
	kCube.LoadingDone();
}
