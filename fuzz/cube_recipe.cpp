// The cube's recipe entries as the server sends them: any bytes are cut into 248-byte entries (a
// shorter rest is refused), kept, and read back as the dates the scripts get. Each read gives the
// entry's own bytes back field by field, a text of at most 100 bytes without a zero, and every
// entry past the count is refused.
#include "game/PythonCubeRenewal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
	uint32_t U32At(const uint8_t* c_pby) { uint32_t dw; std::memcpy(&dw, c_pby, 4); return dw; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	CPythonCubeRenewal kCube;
	size_t uAdded = 0;
	for (size_t uAt = 0; uAt < uSize; uAt += CPythonCubeRenewal::RECIPE_SIZE)
	{
		const size_t c_uLeft = uSize - uAt;
		const bool c_bWhole = c_uLeft >= size_t(CPythonCubeRenewal::RECIPE_SIZE);
		const bool c_bAdded = kCube.AddRecipe(c_pbyData + uAt, c_bWhole ? size_t(CPythonCubeRenewal::RECIPE_SIZE) : c_uLeft);
		if (c_bAdded != c_bWhole)
			std::abort();
		uAdded += c_bAdded ? 1 : 0;
	}
	if (kCube.GetRecipeCount() != uAdded)
		std::abort();
	for (size_t i = 0; i <= uAdded; ++i)
	{
		CPythonCubeRenewal::SRecipeFields kFields;
		const bool c_bRead = kCube.GetRecipe(i, &kFields);
		if (c_bRead != (i < uAdded))
			std::abort();
		if (!c_bRead)
			continue;
		const uint8_t* c_pbyEntry = c_pbyData + i * CPythonCubeRenewal::RECIPE_SIZE;
		if (kFields.dwFirst != U32At(c_pbyEntry + 8) || kFields.dwSecond != U32At(c_pbyEntry + 12) || kFields.byThird != c_pbyEntry[16] ||
		    uint32_t(kFields.alListA[14]) != U32At(c_pbyEntry + 17 + 14 * 4) || uint32_t(kFields.alListB[0]) != U32At(c_pbyEntry + 77) ||
		    uint32_t(kFields.lAfterLists2) != U32At(c_pbyEntry + 141) || kFields.byAfterText != c_pbyEntry[245] ||
		    kFields.wLast != uint16_t(c_pbyEntry[246] | (c_pbyEntry[247] << 8)))
			std::abort();
		if (kFields.strText.size() > size_t(CPythonCubeRenewal::RECIPE_TEXT_SIZE) || kFields.strText.find('\0') != std::string::npos ||
		    std::memcmp(kFields.strText.data(), c_pbyEntry + 145, kFields.strText.size()) != 0)
			std::abort();
	}
	kCube.Clear();
	if (kCube.GetRecipeCount() != 0)
		std::abort();
	return 0;
}
