// Conversions and character stepping of every code page over arbitrary bytes: the first byte
// picks the code page. Nothing is read or written outside the text, stepping always moves
// forward and back inside it, and the Windows-style calls agree with the whole-text ones.
#include "base/TextCodePage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static const uint32_t c_adwCodePages[] = { 0, 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255,
		1256, 1257, 1258, 65001 };
	if (uSize < 1)
		return 0;
	const uint32_t dwCodePage = c_adwCodePages[c_pbyData[0] % (sizeof(c_adwCodePages) / sizeof(c_adwCodePages[0]))];
	const char* c_pcText = reinterpret_cast<const char*>(c_pbyData + 1);
	const size_t uLength = uSize - 1;
	const char* c_pcEnd = c_pcText + uLength;

	std::u16string strWide;
	if (!ConvertCodePageToWide(dwCodePage, c_pcText, uLength, strWide))
		std::abort();
	int iNeeded = MultiByteToWideByCodePage(dwCodePage, 0, c_pcText, int(uLength), nullptr, 0);
	if (uLength > 0 && iNeeded != int(strWide.size()))
		std::abort();
	std::vector<char16_t> kWide(strWide.size() + 1);
	if (uLength > 0 && MultiByteToWideByCodePage(dwCodePage, 0, c_pcText, int(uLength), kWide.data(), int(kWide.size())) != iNeeded)
		std::abort();

	std::string strBytes;
	if (!ConvertWideToCodePage(dwCodePage, strWide.data(), strWide.size(), strBytes))
		std::abort();
	// The input bytes read as UTF-16 too (odd lengths lose a byte), lone surrogates included.
	// Copied, not cast: the bytes after the first are not aligned for char16_t.
	std::u16string strRaw(uLength / 2, u'\0');
	std::memcpy(strRaw.data(), c_pbyData + 1, strRaw.size() * sizeof(char16_t));
	bool bUsedDefault = false;
	char acSmall[8];
	WideToMultiByteByCodePage(dwCodePage, 0, strRaw.data(), int(strRaw.size()), acSmall, sizeof(acSmall), "?", &bUsedDefault);
	ConvertWideToCodePage(dwCodePage, strRaw.data(), strRaw.size(), strBytes);

	// Forward steps end exactly at the end; backward steps exactly at the start.
	size_t uSteps = 0;
	for (const char* p = c_pcText; p < c_pcEnd; ++uSteps)
	{
		const char* c_pcNext = CharNextByCodePage(dwCodePage, p, c_pcEnd);
		if (c_pcNext <= p || c_pcNext > c_pcEnd)
			std::abort();
		p = c_pcNext;
	}
	for (const char* p = c_pcEnd; p > c_pcText;)
	{
		const char* c_pcPrev = CharPrevByCodePage(dwCodePage, c_pcText, p);
		if (c_pcPrev >= p || c_pcPrev < c_pcText)
			std::abort();
		p = c_pcPrev;
	}
	if (uSteps > uLength)
		std::abort();

	std::string strTerminated(c_pcText, uLength);
	const char* c_pcSkipped = LocaleString_Skip(dwCodePage, strTerminated.c_str());
	if (c_pcSkipped < strTerminated.c_str() || c_pcSkipped > strTerminated.c_str() + strTerminated.size())
		std::abort();
	const char* c_pcFound = FindSingleByteCharacter(c_pcText, uLength, '|');
	if (c_pcFound && (c_pcFound < c_pcText || c_pcFound >= c_pcEnd || *c_pcFound != '|'))
		std::abort();
	return 0;
}
