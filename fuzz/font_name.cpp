// Font resource names and the pure text routines of layout on any bytes: the face stays within
// 31 characters, splitting and shaping never run past their input.
#include "graphics/ArabicShaping.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphicModules.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	const std::string c_strText(reinterpret_cast<const char*>(c_pData), uSize);
	// Passing c_str() ends the name at the first zero byte, while the splitter below gets the
	// whole string, zero bytes included.
	const SFontResourceName c_kName = ParseFontResourceName(c_strText.c_str());
	if (c_kName.strFace.size() > 31 || c_kName.iSize < 0 || c_kName.iSize > 9999999)
		__builtin_trap();
	size_t uParts = 0;
	for (const std::string& c_rstrPart : SplitTextLines(c_strText))
		uParts += c_rstrPart.size();
	// Splitting may only drop bytes, so the parts together can't outgrow the input.
	if (uParts > uSize)
		__builtin_trap();
	// The first byte gives a width of 0 to 7, so zero is tried too; empty input has no first byte
	// to read and uses 1.
	const int c_iLines = CountByteWidthLines(c_strText.c_str(), uSize ? c_pData[0] % 8 : 1);
	// The loop runs to i == c_iLines, one past the last line, to ask for a line that isn't there.
	for (int i = 0; i <= c_iLines; ++i)
		if (GetByteWidthLine(c_strText.c_str(), uSize ? c_pData[0] % 8 : 1, i).size() > c_strText.size())
			__builtin_trap();
	// An odd last byte is dropped: 5 bytes make 2 characters.
	std::u16string strWide(uSize / 2, u'\0');
	for (size_t i = 0; i < strWide.size(); ++i)
		strWide[i] = char16_t(c_pData[2 * i] | (c_pData[2 * i + 1] << 8));
	std::u16string strShaped(strWide.size(), u'\0');
	if (ShapeArabicText(strWide.data(), int(strWide.size()), strShaped.data()) > int(strWide.size()))
		__builtin_trap();
	if (CountGlyphPositions(strWide.data(), int(strWide.size())) > int(strWide.size()))
		__builtin_trap();
	return 0;
}
