// The chat's own markup readers on any bytes: item links rebuilt from plain fields, the token
// walk a sent whisper is split along, and the speaker name a click on a chat line picks. Links
// stay within their sizes, tokens cover the text exactly without running past it under every
// code page that steps by lead bytes, and a picked name keeps the name rule.
#include "social/ChatMarkup.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	const std::string c_strText(reinterpret_cast<const char*>(c_pData), uSize);

	const std::string c_strLink = chat_markup::GetLinkFromHyperlink(c_strText, [](uint32_t dwVnum, std::string* pstrName) {
		*pstrName = std::string(dwVnum % 40, 'n');
		return dwVnum % 3 != 0;
	});
	if (c_strLink.size() > chat_markup::LINK_TEXT_MAX)
		__builtin_trap();
	if (chat_markup::SplitLinkFields(c_strText).size() > chat_markup::LINK_FIELDS_MAX)
		__builtin_trap();

	for (uint32_t dwCodePage : {1254u, 949u, 932u, 65001u})
	{
		size_t uPos = 0;
		while (uPos < c_strText.size())
		{
			const size_t c_uToken = chat_markup::ReadMarkupToken(c_strText, uPos, dwCodePage);
			if (c_uToken == 0 || uPos + c_uToken > c_strText.size())
				__builtin_trap();
			uPos += c_uToken;
		}
	}

	std::string strName;
	if (chat_markup::FindSpeakerName(c_strText, &strName))
	{
		if (strName.empty() || strName.size() > chat_markup::SPEAKER_NAME_MAX || c_strText.find(strName) == std::string::npos)
			__builtin_trap();
	}
	if (chat_markup::IsReactionName(c_strText) && (c_strText.find('/') != std::string::npos || c_strText.find('.') != std::string::npos))
		__builtin_trap();
	return 0;
}
