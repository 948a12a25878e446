// Fuzzes the line text loader: binding arbitrary bytes and splitting every line three ways.
#include "base/MemoryTextFileLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 20)
		return 0;
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(static_cast<uint32_t>(uSize), c_pbData);

	TTokenVector   kTokens;
	const uint32_t c_dwLines = kLoader.GetLineCount();
	if (c_dwLines == 0)
		__builtin_trap();	// there is always at least one line
	size_t uBytes = 0;
	for (uint32_t i = 0; i < c_dwLines; ++i)
	{
		uBytes += kLoader.GetLineString(i).size();
		const int c_iResult = kLoader.SplitLineQuoted(i, kTokens, " \t");
		if (c_iResult != 0 && c_iResult != -1 && c_iResult != -2)
			__builtin_trap();
		if (kLoader.SplitLine(i, kTokens, "\t") && kTokens.empty())
			__builtin_trap();
		kLoader.SplitLineByTab(i, kTokens);
	}
	if (uBytes > uSize)
		__builtin_trap();	// lines never hold more than the input
	kLoader.GetLineString(c_dwLines);	// past the end: an empty text
	return 0;
}
