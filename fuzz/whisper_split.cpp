// The split of a sent whisper on any bytes, measured by a stand-in width (each byte 1 to 8
// pixels by its value, so every split path is taken without a font): the pieces put back
// together are the text less dropped break spaces, and no piece is empty unless the text is.
#include "social/ChatMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	if (uSize < 1)
		return 0;
	const float c_fWidth = float(c_pData[0] % 64 + 1);
	const uint32_t c_dwCodePage = (c_pData[0] & 0x80) ? 949u : 1254u;
	const std::string c_strText(reinterpret_cast<const char*>(c_pData + 1), uSize - 1);
	auto Measure = [](const std::string& c_rstr) {
		float f = 0.0f;
		for (unsigned char by : c_rstr)
			f += float(by % 8 + 1);
		return f;
	};
	const std::vector<std::string> c_vecPieces = chat_markup::SplitPieces(c_strText, c_fWidth, c_dwCodePage, Measure);
	if (c_vecPieces.empty())
		__builtin_trap();
	std::string strJoined, strSource;
	for (const std::string& c_rstr : c_vecPieces)
	{
		if (c_rstr.empty() && !c_strText.empty())
			__builtin_trap();
		for (char ch : c_rstr)
			if (ch != ' ')
				strJoined += ch;
	}
	for (char ch : c_strText)
		if (ch != ' ')
			strSource += ch;
	if (strJoined != strSource)
		__builtin_trap();
	return 0;
}
