/*
 * Reads and rebuilds the chat's inline markup with free functions that keep no state between
 * calls. GetLinkFromHyperlink cuts a plain link into fields, reads them as numbers and prints
 * those again, so the link part it returns is freshly formatted. SplitPieces walks a whisper by
 * the lengths ReadMarkupToken reports and cuts between those units. FindSpeakerName and
 * IsReactionName accept a name by its length and characters.
 */
#include "social/ChatMarkup.h"

#include "base/TextCodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace chat_markup
{
	namespace
	{
		const char c_szWhisperButton[] = "|Hpm_button:";

		bool IsNameCharacter(char ch)
		{
			return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_';
		}

		bool IsSpeakerCharacter(char ch) { return IsNameCharacter(ch) || ch == '[' || ch == ']'; }

		// Appends printf output, cut at uMax characters of the whole text.
		template <typename... TArgs>
		void AppendFormat(std::string& rstr, size_t uMax, const char* c_szFormat, TArgs... args)
		{
			// The longest format here, "item:" with five numbers, needs at most 5 + 5 * 8 + 4 = 49
			// characters; a longer one needs a larger buffer.
			char szBuffer[64];
			std::snprintf(szBuffer, sizeof(szBuffer), c_szFormat, args...);
			rstr += szBuffer;
			if (rstr.size() > uMax)
				rstr.resize(uMax);
		}
	}

	std::vector<std::string> SplitLinkFields(const std::string& c_rstrText)
	{
		std::vector<std::string> vecFields;
		if (c_rstrText.find(':') == std::string::npos)
			return vecFields;
		size_t uStart = 0;
		while (uStart <= c_rstrText.size() && vecFields.size() < LINK_FIELDS_MAX)
		{
			size_t uEnd = c_rstrText.find(':', uStart);
			if (uEnd == std::string::npos)
				uEnd = c_rstrText.size();
			if (uEnd > uStart)
				vecFields.push_back(c_rstrText.substr(uStart, uEnd - uStart));
			uStart = uEnd + 1;
		}
		return vecFields;
	}

	// Each digit is added with its place value: "1f" is 15 * 1 + 1 * 16 = 31. After eight digits
	// the weight has wrapped to 0, so digits further left add nothing but are still checked. An
	// empty field gives 0.
	uint32_t ReadLinkHex(const std::string& c_rstrField)
	{
		uint32_t dwValue = 0, dwWeight = 1;
		for (size_t i = c_rstrField.size(); i-- > 0;)
		{
			const char c_ch = c_rstrField[i];
			uint32_t dwDigit;
			if (c_ch >= '0' && c_ch <= '9')
				dwDigit = uint32_t(c_ch - '0');
			else if (c_ch >= 'a' && c_ch <= 'f')
				dwDigit = uint32_t(c_ch - 'a' + 10);
			else if (c_ch >= 'A' && c_ch <= 'F')
				dwDigit = uint32_t(c_ch - 'A' + 10);
			else
				return 0xFFFFFFFFu;
			dwValue += dwDigit * dwWeight;
			dwWeight *= 16;
		}
		return dwValue;
	}

	int32_t ReadLinkDecimal(const std::string& c_rstrField)
	{
		return int32_t(std::strtol(c_rstrField.c_str(), nullptr, 10));
	}

	std::string GetLinkFromHyperlink(const std::string& c_rstrText, const TItemNameLookup& c_rfnLookup)
	{
		const std::vector<std::string> c_vecFields = SplitLinkFields(c_rstrText);
		// Passing this test guarantees fields 0 to 10, which the fixed reads below index without a
		// further check.
		if (c_vecFields.size() < LINK_FIELDS_MIN || c_vecFields[0] != "item")
			return "";
		std::string strName;
		if (!c_rfnLookup || !c_rfnLookup(ReadLinkHex(c_vecFields[1]), &strName))
			return "";

		auto Hex = [&c_vecFields](size_t i) { return ReadLinkHex(c_vecFields[i]); };
		std::string strLink;
		AppendFormat(strLink, LINK_PART_MAX, "item:%x:%x:%x:%x:%x", Hex(1), Hex(2), Hex(3), Hex(4), Hex(5));
		AppendFormat(strLink, LINK_PART_MAX, ":%x", Hex(6));
		AppendFormat(strLink, LINK_PART_MAX, ":%x:%x", Hex(7), Hex(8));
		AppendFormat(strLink, LINK_PART_MAX, ":%x:%x", Hex(9), Hex(10));
		// Twelve fields turn the colour gold but hold no whole pair; the thirteenth completes the
		// first pair, fields 11 and 12.
		const bool c_bGold = c_vecFields.size() >= LINK_GOLD_FIELDS;
		if (c_bGold)
			for (size_t i = 11; i + 1 < c_vecFields.size(); i += 2)	// a pair without its second field is dropped
				AppendFormat(strLink, LINK_PART_MAX, ":%x:%d", Hex(i), int(ReadLinkDecimal(c_vecFields[i + 1])));

		std::string strResult = c_bGold ? "|cffffc700|H" : "|cfff1e6c0|H";
		strResult += strLink;
		strResult += "|h[";
		strResult += strName;
		strResult += "]|h|r";
		// The colour, bars and brackets take 20 characters and the link part at most 255, so a
		// name of up to 748 characters is kept whole.
		if (strResult.size() > LINK_TEXT_MAX)
			strResult.resize(LINK_TEXT_MAX);
		return strResult;
	}

	size_t ReadMarkupToken(const std::string& c_rstrText, size_t uPos, uint32_t dwCodePage)
	{
		const size_t c_uSize = c_rstrText.size();
		if (uPos >= c_uSize)
			return 0;
		if (c_rstrText[uPos] == '|' && uPos + 1 < c_uSize)
		{
			const char c_chTag = c_rstrText[uPos + 1];
			char chClose = 0;
			switch (c_chTag)
			{
				case 'E': chClose = 'e'; break;
				case 'H': chClose = 'h'; break;
				case 'V': chClose = 'v'; break;
				case 'c': return std::min<size_t>(10, c_uSize - uPos);
				case 'r':
				case '|': return 2;
				default: break;
			}
			if (chClose)
			{
				const char c_szClose[3] = {'|', chClose, 0};
				// Without a closing tag the bar counts as one ordinary character, and the caller
				// reads the rest as separate tokens.
				size_t uClose = c_rstrText.find(c_szClose, uPos + 2);
				if (uClose == std::string::npos)
					return 1;
				// A hyperlink is whole with its shown text: "|H" link "|h" text "|h".
				if (c_chTag == 'H')
				{
					// In "|Hitem:1|h[A]|h" the first "|h" is at 8 and the second at 13, so the
					// token is 13 + 2 = 15 bytes long.
					const size_t c_uShownEnd = c_rstrText.find(c_szClose, uClose + 2);
					if (c_uShownEnd != std::string::npos)
						uClose = c_uShownEnd;
				}
				return uClose + 2 - uPos;
			}
		}
		const char* c_pcBegin = c_rstrText.data() + uPos;
		const char* c_pcNext  = CharNextByCodePage(dwCodePage, c_pcBegin, c_rstrText.data() + c_uSize);
		return c_pcNext > c_pcBegin ? size_t(c_pcNext - c_pcBegin) : 1;
	}

	std::vector<std::string> SplitPieces(const std::string& c_rstrText, float fPieceWidth, uint32_t dwCodePage,
	                                     const TTextMeasure& c_rfnMeasure)
	{
		std::vector<std::string> vecPieces;
		std::string strPiece;
		size_t      uBreak = 0;	// the last space's position in the piece; 0: none
		size_t      uPos   = 0;
		while (uPos < c_rstrText.size())
		{
			const size_t c_uToken = ReadMarkupToken(c_rstrText, uPos, dwCodePage);
			const std::string c_strToken = c_rstrText.substr(uPos, c_uToken);
			uPos += c_uToken;
			const bool c_bFirst = strPiece.empty();
			// A space at the start of a piece gives 0, which means no break: cutting there would
			// leave an empty piece.
			if (c_strToken == " ")
				uBreak = strPiece.size();
			strPiece += c_strToken;
			if (c_rfnMeasure(strPiece) <= fPieceWidth)
				continue;

			std::string strRest;
			// With one unit of width a character and a piece width of 4, "ab cd" overflows at "d":
			// uBreak is 2, "ab" is stored and "cd" starts the next piece.
			if (uBreak != 0)
			{
				strRest = strPiece.substr(uBreak + 1);
				strPiece.resize(uBreak);
			}
			else if (!c_bFirst)
			{
				strPiece.resize(strPiece.size() - c_strToken.size());
				strRest = c_strToken;
			}
			if (!strPiece.empty())
				vecPieces.push_back(strPiece);
			strPiece = std::move(strRest);
			uBreak   = 0;
		}
		if (!strPiece.empty() || vecPieces.empty())
			vecPieces.push_back(strPiece);
		return vecPieces;
	}

	bool FindSpeakerName(const std::string& c_rstrText, std::string* pstrName)
	{
		std::string strName;
		const size_t c_uButton = c_rstrText.size() >= 12 ? c_rstrText.find(c_szWhisperButton) : std::string::npos;
		if (c_uButton != std::string::npos)
		{
			const size_t c_uStart = c_uButton + std::strlen(c_szWhisperButton);
			const size_t c_uEnd   = c_rstrText.find("|h", c_uStart);
			// A button without its closing "|h" fails at once; the " : " form is not tried.
			if (c_uEnd == std::string::npos)
				return false;
			strName = c_rstrText.substr(c_uStart, c_uEnd - c_uStart);
		}
		else
		{
			const size_t c_uColon = c_rstrText.find(" : ");
			if (c_uColon == std::string::npos || c_uColon == 0)
				return false;
			strName = c_rstrText.substr(0, c_uColon);
		}
		if (strName.empty() || strName.size() > SPEAKER_NAME_MAX)
			return false;
		for (char ch : strName)
			if (!IsSpeakerCharacter(ch))
				return false;
		if (pstrName)
			*pstrName = std::move(strName);
		return true;
	}

	uint32_t HashWhisperText(const std::string& c_rstrText)
	{
		uint32_t dwHash = 0x811c9dc5u;
		// Unsigned bytes matter: a signed char of 0x80 or more would be sign-extended and change
		// the hash. The empty text returns the start value.
		for (unsigned char by : c_rstrText)
		{
			dwHash ^= by;
			dwHash *= 16777619u;
		}
		return dwHash;
	}

	// Dots and slashes fail the character test, so an accepted name carries no folder or
	// extension.
	bool IsReactionName(const std::string& c_rstrName)
	{
		if (c_rstrName.empty() || c_rstrName.size() > REACTION_NAME_MAX)
			return false;
		for (char ch : c_rstrName)
			if (!IsNameCharacter(ch))
				return false;
		return true;
	}
}
