// The text of the terrain texture indices that the background module's GetRenderedSplatNum
// answers: one "%d " entry per index, never past its 260-character buffer.
#include "world/PythonBackgroundModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(BackgroundModuleSplatText, EntriesInOrderUntilTheBufferIsFull)
{
	struct SCase
	{
		const char*           c_szName;
		std::vector<uint32_t> vecIndices;
		std::string           strText;
	};
	// 86 entries "0 ".."85 " take 10 x 2 + 76 x 3 = 248 characters; "86 " makes 251, "87 " 254,
	// "88 " 257 and "89 " would end at 260, leaving no room for the terminator.
	std::vector<uint32_t> vecMany;
	std::string strMany;
	for (uint32_t i = 0; i < 200; ++i)
	{
		vecMany.push_back(i);
		if (i < 89)
			strMany += std::to_string(i) + " ";
	}
	const SCase c_akCases[] = {
		{"nothing drawn", {}, ""},
		{"one texture", {3}, "3 "},
		{"in the order drawn", {2, 0, 11}, "2 0 11 "},
		{"more than the buffer holds", vecMany, strMany},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		const std::string c_strText = BuildRenderedSplatText(c_rkCase.vecIndices);
		EXPECT_EQ(c_strText, c_rkCase.strText) << c_rkCase.c_szName;
		EXPECT_LT(c_strText.size(), 260u) << c_rkCase.c_szName;
	}
}
