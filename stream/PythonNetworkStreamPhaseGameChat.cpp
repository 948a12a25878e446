// The game phase's chat and whisper packets (headers 4 and 34) and the stream's lists behind
// them: the emoticon words, the insult words and the whispers that wait for the GAME window.
// Chat texts pass the emoticon check, the empire language conversion and the insult filter on
// their way to the speaker's chat tail and the chat; whispers go to the GAME window's script.
// Every text from the server is bounded by its packet and cut whole characters at a time.
#include "stream/PythonNetworkStream.h"
#include "stream/InsultChecker.h"

#include "base/Locale.h"
#include "base/Debug.h"
#include "base/TextCodePage.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "net/PacketText.h"
#include "ui/AbstractChat.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
	enum
	{
		CHAT_HEAD_SIZE          = 9,
		WHISPER_HEAD_SIZE       = 29,
		WHISPER_NAME_FIELD      = 25,
		CHAT_TYPE_TALKING       = 0,
		CHAT_TYPE_NOTICE        = 2,
		CHAT_TYPE_PARTY         = 3,
		CHAT_TYPE_GUILD         = 4,
		CHAT_TYPE_COMMAND       = 5,
		CHAT_TYPE_SHOUT         = 6,
		CHAT_TYPE_WHISPER       = 7,
		CHAT_TYPE_BIG_NOTICE    = 8,
		CHAT_TYPE_MENTION       = 10,
		CHAT_TYPE_OX            = 11,
		CHAT_TYPE_MAX           = 12,	// this type and above are ignored
		WHISPER_TYPE_CHAT       = 0,
		WHISPER_TYPE_GM         = 5,
		WHISPER_TYPE_SYSTEM     = 4,
		WHISPER_TYPE_SYSTEM_ALT = 255,
		CONVERT_SMALL_OFFSET    = 26,
		CONVERT_PAIR_OFFSET     = 52,
		CONVERT_LEAD_FIRST      = 176,
		CONVERT_LEAD_LAST       = 200,
		CONVERT_TRAIL_FIRST     = 161,
		CONVERT_TRAIL_LAST      = 254,
		CONVERT_TRAIL_COUNT     = CONVERT_TRAIL_LAST - CONVERT_TRAIL_FIRST + 1,
		BYTE_BACKSPACE          = 8,
		EUROPE_ARABIC_CODE_PAGE = 1256,
	};

	bool IsSpokenType(int iType)
	{
		return iType == CHAT_TYPE_TALKING || iType == CHAT_TYPE_PARTY || iType == CHAT_TYPE_GUILD || iType == CHAT_TYPE_SHOUT ||
		       iType == CHAT_TYPE_WHISPER;
	}

	// The script method of a whisper type.
	const char* WhisperMethod(uint8_t byType)
	{
		if (byType == WHISPER_TYPE_CHAT || byType == WHISPER_TYPE_GM)
			return "OnRecvWhisper";
		if (byType == WHISPER_TYPE_SYSTEM || byType == WHISPER_TYPE_SYSTEM_ALT)
			return "OnRecvWhisperSystemMessage";
		return "OnRecvWhisperError";
	}

	CInstanceBase* FindSpeaker(uint32_t dwVID)
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVID) : nullptr;
	}

	// The length of the longest run of whole characters of the text code page within uLimit bytes.
	size_t CutOnCharacter(const char* c_pcText, size_t uLength, size_t uLimit)
	{
		if (uLength <= uLimit)
			return uLength;
		const uint32_t c_dwCodePage = GetTextCodePage();
		const char*    c_pcEnd      = c_pcText + uLength;
		const char*    pcAt         = c_pcText;
		while (pcAt < c_pcEnd)
		{
			const char* c_pcNext = CharNextByCodePage(c_dwCodePage, pcAt, c_pcEnd);
			if (c_pcNext <= pcAt || size_t(c_pcNext - c_pcText) > uLimit)
				break;
			pcAt = c_pcNext;
		}
		return size_t(pcAt - c_pcText);
	}
}

// The in-place conversion of another empire's speech through that empire's table; a lead byte
// at the text's end is left as it is.
void ConvertEmpireLanguage(uint32_t dwEmpire, char* pcText, size_t uLength)
{
	const uint8_t* c_pbyTable = dwEmpire >= 1 && dwEmpire <= 3 ? GetLocaleConvertTable(int(dwEmpire)) : nullptr;
	if (!c_pbyTable || !pcText)
		return;
	size_t i = 0;
	while (i < uLength && pcText[i])
	{
		const uint8_t c_byChar = uint8_t(pcText[i]);
		if (c_byChar >= 128)
		{
			if (i + 1 >= uLength || !pcText[i + 1])
				break;
			const uint8_t c_byTrail = uint8_t(pcText[i + 1]);
			if (c_byChar >= CONVERT_LEAD_FIRST && c_byChar <= CONVERT_LEAD_LAST && c_byTrail >= CONVERT_TRAIL_FIRST &&
			    c_byTrail <= CONVERT_TRAIL_LAST)
			{
				const size_t c_uPair = size_t(c_byChar - CONVERT_LEAD_FIRST) * CONVERT_TRAIL_COUNT + (c_byTrail - CONVERT_TRAIL_FIRST);
				pcText[i]     = char(c_pbyTable[CONVERT_PAIR_OFFSET + 2 * c_uPair]);
				pcText[i + 1] = char(c_pbyTable[CONVERT_PAIR_OFFSET + 2 * c_uPair + 1]);
			}
			i += 2;
			continue;
		}
		if (c_byChar >= 'a' && c_byChar <= 'z')
			pcText[i] = char(c_pbyTable[CONVERT_SMALL_OFFSET + (c_byChar - 'a')]);
		else if (c_byChar >= 'A' && c_byChar <= 'Z')
			pcText[i] = char(c_pbyTable[c_byChar - 'A']);
		++i;
	}
}

// ---------------------------------------------------------------------------------------------
// The stream's lists

bool CPythonNetworkStream::IsInsultIn(const char* c_szText) const
{
	return c_szText && CInsultChecker(m_kVec_strInsult).IsInsultIn(c_szText, std::strlen(c_szText));
}

void CPythonNetworkStream::RegisterEmoticonString(const char* c_szText)
{
	if (m_kVec_strEmoticon.size() >= size_t(EMOTICON_STRING_MAX))
	{
		TraceError("Can't register emoticon string... vector is full (size:%d)", int(m_kVec_strEmoticon.size()));
		return;
	}
	m_kVec_strEmoticon.emplace_back(c_szText ? c_szText : "");
}

bool CPythonNetworkStream::__FindEmoticon(const char* c_szText, uint32_t* pdwIndex) const
{
	const std::string_view c_kText = c_szText ? c_szText : "";
	for (size_t i = 0; i < m_kVec_strEmoticon.size(); ++i)
	{
		// A shorter word cannot hold the text at its start; a longer one cannot stand at the
		// text's start: only the equal one answers.
		if (m_kVec_strEmoticon[i] == c_kText)
		{
			*pdwIndex = uint32_t(i);
			return true;
		}
	}
	return false;
}

void CPythonNetworkStream::__DeliverWhisper(uint8_t byType, const char* c_szName, const char* c_szText)
{
	__CallPhaseWindow(PHASE_WINDOW_GAME, WhisperMethod(byType), "(iss)", int(byType), c_szName ? c_szName : "", c_szText ? c_szText : "");
}

void CPythonNetworkStream::FlushPendingWhispers()
{
	if (!m_kHandler.Get())
		return;
	// The list is taken first: a script called here may receive or flush again.
	std::deque<SPendingWhisper> kWhispers;
	kWhispers.swap(m_kPendingWhispers);
	m_bPendingWhispersDropNoted = false;
	for (const SPendingWhisper& c_rkWhisper : kWhispers)
		__CallHandler(WhisperMethod(c_rkWhisper.byType), "(iss)", int(c_rkWhisper.byType), c_rkWhisper.strName.c_str(),
		              c_rkWhisper.strText.c_str());
}

void CPythonNetworkStream::__AppendChatLine(int iType, const char* c_szText)
{
	if (IAbstractChat::IsInstance())
		IAbstractChat::Instance().AppendChat(iType, c_szText);
}

// ---------------------------------------------------------------------------------------------
// Header 4: the chat packet

bool CPythonNetworkStream::RecvChatPacket(CByteReader& rkPacket)
{
	uint8_t  byType = 0;
	uint32_t dwVID  = 0;
	if (!rkPacket.Skip(3) || !rkPacket.ReadU8(&byType) || !rkPacket.ReadU32(&dwVID) || !rkPacket.Skip(1))	// header, size
		return false;
	// The whole text is consumed; at most CHAT_TEXT_MAX bytes of it are kept, whole characters,
	// up to its first zero byte.
	const size_t   c_uWire   = rkPacket.Left();
	const uint8_t* c_pbyText = nullptr;
	if (!rkPacket.ReadView(c_uWire, &c_pbyText))
		return false;
	const char* c_pcWire = reinterpret_cast<const char*>(c_pbyText);
	const size_t c_uFull = c_pcWire ? size_t(std::find(c_pcWire, c_pcWire + c_uWire, '\0') - c_pcWire) : 0;
	const size_t c_uKept = c_pcWire ? CutOnCharacter(c_pcWire, c_uFull, CHAT_TEXT_MAX) : 0;
	if (c_uKept < c_uFull)
		Tracef("RecvChatPacket: the text of %u bytes is cut to %u\n", unsigned(c_uFull), unsigned(c_uKept));
	std::string strText(c_pcWire ? c_pcWire : "", c_uKept);

	// Right-to-left text: the blank after the speaker's colon becomes a backspace byte.
	if (IsLocaleEurope() && GetTextCodePage() == EUROPE_ARABIC_CODE_PAGE && strText.find(": ") != std::string::npos)
	{
		const size_t c_uColon = strText.find(':');
		const size_t c_uBlank = strText.find(' ', c_uColon);
		if (c_uBlank != std::string::npos)
			strText[c_uBlank] = char(BYTE_BACKSPACE);
	}

	if (byType >= CHAT_TYPE_MAX)
	{
		++m_dwChatSkipped;
		return true;
	}
	if (byType == CHAT_TYPE_COMMAND)
	{
		ServerCommand(strText.c_str());
		return true;
	}
	if (byType == CHAT_TYPE_MENTION)
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OnChatMention", "(s)", strText.c_str());
		return true;
	}

	if (dwVID != 0)
	{
		CInstanceBase* pkSpeaker = FindSpeaker(dwVID);
		if (!pkSpeaker)
			return true;
		std::string strBubble;
		if (IsSpokenType(byType))
		{
			// The words start two bytes after the first colon, never past the text's end.
			const size_t c_uColon = strText.find(':');
			const size_t c_uWords = c_uColon == std::string::npos ? 0 : std::min(c_uColon + 2, strText.size());
			char*        pcWords  = strText.data() + c_uWords;
			const size_t c_uLeft  = strText.size() - c_uWords;
			uint32_t dwEmoticon = 0;
			if (__FindEmoticon(pcWords, &dwEmoticon))
			{
				pkSpeaker->SetEmoticon(dwEmoticon);
				return true;
			}
			if (m_iEmpireLanguageMode != 0)
			{
				const CInstanceBase* c_pkMain = __GetMainInstance();
				if (c_pkMain && !pkSpeaker->IsSameEmpire(*c_pkMain))
					ConvertEmpireLanguage(pkSpeaker->GetEmpireID(), pcWords, c_uLeft);
			}
			if (m_bChatInsultFilter && !pkSpeaker->IsNPC() && !pkSpeaker->IsEnemy())
				CInsultChecker(m_kVec_strInsult).FilterInsult(pcWords, c_uLeft);
			strBubble.assign(pcWords, c_uLeft);
		}
		else
			strBubble = strText;
		if (byType != CHAT_TYPE_SHOUT && CPythonTextTail::IsInstance())
			CPythonTextTail::Instance().RegisterChatTail(dwVID, strBubble.c_str());
		if (!pkSpeaker->IsPC())
			return true;
		__AppendChatLine(byType, strText.c_str());
		return true;
	}

	int iLineType = byType;
	switch (byType)
	{
	case CHAT_TYPE_NOTICE:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_SetTipMessage", "(s)", strText.c_str());
		break;
	case CHAT_TYPE_BIG_NOTICE:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_SetBigMessage", "(s)", strText.c_str());
		break;
	case CHAT_TYPE_OX:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_SetOXMessage", "(s)", strText.c_str());
		if (!strText.empty() && strText[0] == '#')
			return true;
		iLineType = CHAT_TYPE_NOTICE;
		break;
	case CHAT_TYPE_SHOUT:
	{
		const size_t c_uColon = strText.find(':');
		if (c_uColon != std::string::npos && m_bChatInsultFilter)
			CInsultChecker(m_kVec_strInsult).FilterInsult(strText.data() + c_uColon, strText.size() - c_uColon);
		break;
	}
	default:
		break;
	}
	__AppendChatLine(iLineType, strText.c_str());
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 34: the whisper packet

bool CPythonNetworkStream::RecvWhisperPacket(CByteReader& rkPacket)
{
	uint16_t    wSize  = 0;
	uint8_t     byType = 0;
	std::string strName;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&byType) ||
	    !ReadPacketText(rkPacket, WHISPER_NAME_FIELD, &strName))
		return false;
	if (uint32_t(wSize) - uint32_t(WHISPER_HEAD_SIZE) > uint32_t(WHISPER_TEXT_MAX))
	{
		TraceError("RecvWhisperPacket: invalid size %d", int(wSize));
		return false;
	}
	const size_t   c_uText   = size_t(wSize) - WHISPER_HEAD_SIZE;
	const uint8_t* c_pbyText = nullptr;
	if (c_uText && !rkPacket.ReadView(c_uText, &c_pbyText))
		return false;
	std::string strText;
	if (c_uText)
	{
		const char* c_pc = reinterpret_cast<const char*>(c_pbyText);
		strText.assign(c_pc, size_t(std::find(c_pc, c_pc + c_uText, '\0') - c_pc));
	}

	if (m_akPhaseWindow[PHASE_WINDOW_GAME].Get())
	{
		__DeliverWhisper(byType, strName.c_str(), strText.c_str());
		return true;
	}
	if (m_kPendingWhispers.size() >= size_t(PENDING_WHISPER_MAX))
	{
		if (!m_bPendingWhispersDropNoted)
			Tracef("RecvWhisperPacket: %d whispers wait for the game window, the oldest are dropped\n", int(PENDING_WHISPER_MAX));
		m_bPendingWhispersDropNoted = true;
		m_kPendingWhispers.pop_front();
	}
	m_kPendingWhispers.push_back(SPendingWhisper{byType, std::move(strName), std::move(strText)});
	return true;
}
