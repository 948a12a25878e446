// The game phase's packets of quests and dialogs: the dialog script that opens a quest window
// (header 45), the six prompts that only pass their fields to the GAME window (46 to 51), the
// quest list's begin, update and end (81), and the poll and campaign announcements (222, 223).
// Every handler reads from a reader over exactly its framed packet, so a field that runs past the
// packet fails the read and the packet costs only itself; texts are bounded by their fields or by
// the bytes that came, and copied terminated.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/PythonEventManager.h"
#include "game/PythonQuest.h"
#include "net/PacketText.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
	enum
	{
		SCRIPT_HEAD_SIZE        = 6,
		QUEST_INFO_HEAD_SIZE    = 6,
		QUEST_DIALOG_LINE_COUNT = 30,	// the visible lines of a server's dialog
		CONFIRM_TEXT_FIELD      = 65,
		DICE_NAME_FIELD         = 25,
		SANAL_TEXT_FIELD        = 25,
		SANAL_LIST_COUNT        = 12,
		QUEST_TITLE_FIELD       = 31,
		QUEST_CLOCK_NAME_FIELD  = 17,
		QUEST_COUNTER_NAME_FIELD = 17,
		QUEST_ICON_FIELD        = 25,
		POLL_HEAD_SIZE          = 4,
		POLL_START_FIXED_SIZE   = 9,	// the head, the poll id and the option count
		POLL_END_FIXED_SIZE     = 5,	// the head and the count
		SUB_POLL_START          = 0,
		SUB_POLL_END            = 1,
		SUB_POLL_ADMIN          = 2,
		SUB_CAMPAIGN_ADMIN      = 0,
		SUB_CAMPAIGN_SHOW       = 1,
		SUB_CAMPAIGN_LEVEL      = 2,
	};

	enum EQuestInfoFlag
	{
		QUEST_SEND_IS_BEGIN     = 0x01,
		QUEST_SEND_TITLE        = 0x02,
		QUEST_SEND_CLOCK_NAME   = 0x04,
		QUEST_SEND_CLOCK_VALUE  = 0x08,
		QUEST_SEND_COUNTER_NAME = 0x10,
		QUEST_SEND_COUNTER_VALUE = 0x20,
		QUEST_SEND_ICON_FILE    = 0x40,
	};

	// The next text of a packed list: the bytes up to the next zero byte, which is consumed too.
	// False, and nothing consumed, when no zero byte comes before the reader's end (the reader
	// stays usable: a list may end early without failing the packet).
	bool TakeZeroEndedText(CByteReader& rkReader, std::string* pstrOut)
	{
		pstrOut->clear();
		if (rkReader.Failed() || rkReader.Left() == 0)
			return false;
		const void* c_pvZero = std::memchr(rkReader.Current(), 0, rkReader.Left());
		if (!c_pvZero)
			return false;
		const size_t c_uLength = size_t(static_cast<const uint8_t*>(c_pvZero) - rkReader.Current());
		pstrOut->assign(reinterpret_cast<const char*>(rkReader.Current()), c_uLength);
		return rkReader.Skip(c_uLength + 1);
	}
}

// ---------------------------------------------------------------------------------------------
// Header 45: the dialog script

bool CPythonNetworkStream::RecvScriptPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint8_t  bySkin = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&bySkin) || !rkPacket.Skip(2))
	{
		TraceError("RecvScriptPacket_RecvError");
		return false;
	}
	if (wSize < SCRIPT_HEAD_SIZE)
	{
		TraceError("RecvScriptPacket_SizeError");
		return false;
	}
	// The text runs to the packet's end (the framing made the packet exactly wSize bytes); the
	// buffer lives as long as the stream and is terminated one byte after it.
	const size_t   c_uLength = size_t(wSize) - SCRIPT_HEAD_SIZE;
	const uint8_t* c_pbyText = nullptr;
	if (!rkPacket.ReadView(c_uLength, &c_pbyText))
		return false;
	m_strScriptBuffer.assign(reinterpret_cast<const char*>(c_pbyText), c_uLength);
	m_strScriptBuffer.push_back('\0');
	if (!CPythonEventManager::IsInstance())
		return true;
	// A zero byte inside the text ends the script there, as it ends any script the engine reads.
	CPythonEventManager& rkEvents = CPythonEventManager::Instance();
	const int c_iIndex = rkEvents.RegisterEventSetFromString(std::string(m_strScriptBuffer.c_str()));
	if (c_iIndex != -1)
	{
		rkEvents.SetVisibleLineCount(c_iIndex, QUEST_DIALOG_LINE_COUNT);
		OpenQuestWindow(bySkin, c_iIndex);
	}
	return true;
}

void CPythonNetworkStream::OpenQuestWindow(int iSkin, int iIndex)
{
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OpenQuestWindow", "(ii)", iSkin, iIndex);
}

// ---------------------------------------------------------------------------------------------
// Headers 46 to 51: prompts for the GAME window

bool CPythonNetworkStream::RecvQuestConfirmPacket(CByteReader& rkPacket)
{
	std::string strText;
	int32_t     iValueA = 0, iValueB = 0;
	if (!rkPacket.Skip(1) || !ReadPacketText(rkPacket, CONFIRM_TEXT_FIELD, &strText) || !rkPacket.ReadI32(&iValueA) ||
	    !rkPacket.ReadI32(&iValueB))
	{
		Tracen("RecvDicePacket Error");
		return false;
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_OnQuestConfirm", "(sii)", strText.c_str(), int(iValueA), int(iValueB));
	return true;
}

bool CPythonNetworkStream::RecvBindSmsPacket(CByteReader& rkPacket)
{
	int32_t  iValue = 0;
	uint8_t  byFirstWindow = 0, bySecondWindow = 0;
	uint16_t wFirstCell = 0, wSecondCell = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadI32(&iValue) || !rkPacket.ReadU8(&byFirstWindow) || !rkPacket.ReadU16(&wFirstCell) ||
	    !rkPacket.ReadU8(&bySecondWindow) || !rkPacket.ReadU16(&wSecondCell))
	{
		Tracen("RecvBindSmsPacket Packet Error");
		return false;
	}
	// Only the cells go to the script; the windows are not passed.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "AskBindSms", "(iii)", int(iValue), int(wFirstCell), int(wSecondCell));
	return true;
}

bool CPythonNetworkStream::RecvDicePacket(CByteReader& rkPacket)
{
	std::string strName;
	int32_t     iValue = 0;
	uint8_t     byFirst = 0, bySecond = 0;
	if (!rkPacket.Skip(1) || !ReadPacketText(rkPacket, DICE_NAME_FIELD, &strName) || !rkPacket.ReadI32(&iValue) ||
	    !rkPacket.ReadU8(&byFirst) || !rkPacket.ReadU8(&bySecond))
	{
		Tracen("RecvQuestConfirmPacket Error");
		return false;
	}
	if (iValue != 0)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_OnDiceConfirm", "(siii)", strName.c_str(), int(iValue), int(byFirst), int(bySecond));
	else
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_OnDiceTime", "(sii)", strName.c_str(), int(byFirst), int(bySecond));
	return true;
}

bool CPythonNetworkStream::RecvSanalOpenPacket(CByteReader& rkPacket)
{
	int32_t aiValue[10] = {};
	bool    bOk = rkPacket.Skip(1);
	for (int32_t& riValue : aiValue)
		bOk = bOk && rkPacket.ReadI32(&riValue);
	if (!bOk)
	{
		Tracen("RecvQuestConfirmPacket Error");
		return false;
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_SANAL_OPEN", "(iiiiiiiiii)", int(aiValue[0]), int(aiValue[1]), int(aiValue[2]),
	                  int(aiValue[3]), int(aiValue[4]), int(aiValue[5]), int(aiValue[6]), int(aiValue[7]), int(aiValue[8]),
	                  int(aiValue[9]));
	return true;
}

bool CPythonNetworkStream::RecvSanalOpenListPacket(CByteReader& rkPacket)
{
	std::string astrText[SANAL_LIST_COUNT];
	int32_t     aiValue[SANAL_LIST_COUNT] = {};
	bool        bOk = rkPacket.Skip(1);
	for (std::string& rstrText : astrText)
		bOk = bOk && ReadPacketText(rkPacket, SANAL_TEXT_FIELD, &rstrText);
	for (int32_t& riValue : aiValue)
		bOk = bOk && rkPacket.ReadI32(&riValue);
	if (!bOk)
	{
		Tracen("RecvQuestConfirmPacket Error");
		return false;
	}
	// Three calls of four (text, value) pairs each.
	static const char* const c_aszMethod[] = {"BINARY_SANAL_OPEN2", "BINARY_SANAL_OPEN3", "BINARY_SANAL_OPEN4"};
	for (int iCall = 0; iCall < 3; ++iCall)
	{
		const int k = iCall * 4;
		__CallPhaseWindow(PHASE_WINDOW_GAME, c_aszMethod[iCall], "(sisisisi)", astrText[k].c_str(), int(aiValue[k]),
		                  astrText[k + 1].c_str(), int(aiValue[k + 1]), astrText[k + 2].c_str(), int(aiValue[k + 2]),
		                  astrText[k + 3].c_str(), int(aiValue[k + 3]));
	}
	return true;
}

bool CPythonNetworkStream::RecvPointSmsPacket(CByteReader& rkPacket)
{
	if (!rkPacket.Skip(1))
	{
		Tracen("TPacketGCPointSms Packet Error");
		return false;
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "PointSms", "()");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Header 81: the quest list

bool CPythonNetworkStream::RecvQuestInfoPacket(CByteReader& rkPacket)
{
	if (rkPacket.Left() < size_t(QUEST_INFO_HEAD_SIZE))
	{
		Tracen("Recv Quest Info Packet Error #1");
		return false;
	}
	uint16_t wSize = 0, wIndex = 0;
	uint8_t  byFlags = 0;
	rkPacket.Skip(1);
	rkPacket.ReadU16(&wSize);
	rkPacket.ReadU16(&wIndex);
	rkPacket.ReadU8(&byFlags);
	if (rkPacket.Size() < size_t(wSize))
	{
		Tracen("Recv Quest Info Packet Error #2");
		return false;
	}

	// Exactly the fields the flags select, in their order; one that runs past the packet refuses
	// the whole packet before the list is touched.
	enum { MODE_UPDATE, MODE_BEGIN, MODE_END } eMode = MODE_UPDATE;
	CPythonQuest::SQuestInstance kFields;
	kFields.dwIndex = wIndex;
	if (byFlags & QUEST_SEND_IS_BEGIN)
	{
		uint8_t byBegin = 0;
		if (!rkPacket.ReadU8(&byBegin))
			return false;
		eMode = byBegin ? MODE_BEGIN : MODE_END;
	}
	if ((byFlags & QUEST_SEND_TITLE) && !ReadPacketText(rkPacket, QUEST_TITLE_FIELD, &kFields.strTitle))
		return false;
	if ((byFlags & QUEST_SEND_CLOCK_NAME) && !ReadPacketText(rkPacket, QUEST_CLOCK_NAME_FIELD, &kFields.strClockName))
		return false;
	if ((byFlags & QUEST_SEND_CLOCK_VALUE) && !rkPacket.ReadI32(&kFields.iClockValue))
		return false;
	if ((byFlags & QUEST_SEND_COUNTER_NAME) && !ReadPacketText(rkPacket, QUEST_COUNTER_NAME_FIELD, &kFields.strCounterName))
		return false;
	if ((byFlags & QUEST_SEND_COUNTER_VALUE) && !rkPacket.ReadI32(&kFields.iCounterValue))
		return false;
	if ((byFlags & QUEST_SEND_ICON_FILE) && !ReadPacketText(rkPacket, QUEST_ICON_FIELD, &kFields.strIconFileName))
		return false;

	if (CPythonQuest::IsInstance())
	{
		CPythonQuest& rkQuest = CPythonQuest::Instance();
		switch (eMode)
		{
		case MODE_END:    rkQuest.EndQuest(wIndex); break;
		case MODE_BEGIN:  rkQuest.BeginQuest(kFields); break;
		case MODE_UPDATE: rkQuest.UpdateQuest(kFields, byFlags); break;
		}
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshQuest", "()");
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 222 and 223: polls and campaigns. The framing consumed the whole packet before the
// handler runs, so bytes a sub-header leaves unread never reach the next packet.

bool CPythonNetworkStream::RecvPollPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint8_t  bySub = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&bySub) || wSize < POLL_HEAD_SIZE ||
	    rkPacket.Size() < size_t(wSize))
		return false;
	switch (bySub)
	{
	case SUB_POLL_START:
	{
		uint32_t dwPollID = 0;
		uint8_t  byOptionCount = 0;
		if (wSize < POLL_START_FIXED_SIZE || !rkPacket.ReadU32(&dwPollID) || !rkPacket.ReadU8(&byOptionCount))
			return false;
		CByteReader kArea;
		const size_t c_uArea = size_t(wSize) - POLL_START_FIXED_SIZE;
		if (c_uArea == 0 || byOptionCount == 0 || !rkPacket.ReadReader(c_uArea, &kArea))
			return false;
		std::string strQuestion;
		if (!TakeZeroEndedText(kArea, &strQuestion))
			return false;
		// Every option must be there before the script is called.
		std::vector<std::string> kOptions(byOptionCount);
		for (std::string& rstrOption : kOptions)
		{
			if (!TakeZeroEndedText(kArea, &rstrOption))
				return false;
		}
		// Script values are made only for a window to call (the interpreter may not run at all).
		PyObject* poWindow = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
		if (!poWindow)
			return true;
		PyObject* poOptions = PyList_New(0);
		if (!poOptions)
			return true;
		for (const std::string& c_rstrOption : kOptions)
		{
			PyObject* poText = LegacyTextToPyString(c_rstrOption.data(), Py_ssize_t(c_rstrOption.size()));
			if (poText)
			{
				PyList_Append(poOptions, poText);
				Py_DECREF(poText);
			}
		}
		PyObject* poQuestion = LegacyTextToPyString(strQuestion.data(), Py_ssize_t(strQuestion.size()));
		PyCallMethod(poWindow, "BinaryToPy_PollStart", K4Py_BuildValue("(NIN)", poQuestion, unsigned(dwPollID), poOptions));
		return true;
	}
	case SUB_POLL_END:
	{
		uint8_t byCount = 0;
		if (wSize < POLL_END_FIXED_SIZE || !rkPacket.ReadU8(&byCount))
			return false;
		std::vector<uint32_t> kResults(byCount);
		if (byCount != 0)
		{
			if (size_t(wSize) - POLL_END_FIXED_SIZE < size_t(byCount) * 4)
				return false;
			for (uint32_t& rdwResult : kResults)
				rkPacket.ReadU32(&rdwResult);
			if (!rkPacket.IsOk())
				return false;
		}
		PyObject* poWindow = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
		PyObject* poResults = poWindow ? PyList_New(0) : nullptr;
		if (!poResults)
			return true;
		for (uint32_t dwResult : kResults)
		{
			PyObject* poValue = PyLong_FromUnsignedLong(dwResult);
			if (poValue)
			{
				PyList_Append(poResults, poValue);
				Py_DECREF(poValue);
			}
		}
		PyCallMethod(poWindow, "BinaryToPy_PollEnd", K4Py_BuildValue("(N)", poResults));
		return true;
	}
	case SUB_POLL_ADMIN:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BinaryToPy_PollAdminOpen", "()");
		return true;
	default:
		return true;
	}
}

bool CPythonNetworkStream::RecvCampaignPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint8_t  bySub = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&bySub) || wSize <= 3 ||
	    rkPacket.Size() < size_t(wSize))
		return false;
	switch (bySub)
	{
	case SUB_CAMPAIGN_ADMIN:
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BinaryToPy_CampaignAdminOpen", "()");
		return true;
	case SUB_CAMPAIGN_SHOW:
	{
		CByteReader kBody;
		if (wSize < 5 || !rkPacket.ReadReader(size_t(wSize) - POLL_HEAD_SIZE, &kBody))
			return false;
		std::string astrText[3];
		for (std::string& rstrText : astrText)
		{
			if (!TakeZeroEndedText(kBody, &rstrText))
				return false;
		}
		uint8_t byPairCount = 0;
		if (kBody.Left() > 0)
			kBody.ReadU8(&byPairCount);
		// A pair whose texts are not both terminated ends the list; the texts are passed as they are.
		std::vector<std::string> kPairs;
		for (int i = 0; i < int(byPairCount) && kBody.Left() > 0; ++i)
		{
			std::string strFirst, strSecond;
			if (!TakeZeroEndedText(kBody, &strFirst) || !TakeZeroEndedText(kBody, &strSecond))
				break;
			kPairs.push_back(std::move(strFirst));
			kPairs.push_back(std::move(strSecond));
		}
		PyObject* poWindow = m_akPhaseWindow[PHASE_WINDOW_GAME].Get();
		PyObject* poPairs = poWindow ? PyList_New(0) : nullptr;
		if (!poPairs)
			return true;
		for (size_t i = 0; i + 1 < kPairs.size(); i += 2)
		{
			PyObject* poPair = K4Py_BuildValue("(ss)", kPairs[i].c_str(), kPairs[i + 1].c_str());
			if (poPair)
			{
				PyList_Append(poPairs, poPair);
				Py_DECREF(poPair);
			}
		}
		PyCallMethod(poWindow, "BinaryToPy_CampaignShow",
		             K4Py_BuildValue("(sssN)", astrText[0].c_str(), astrText[1].c_str(), astrText[2].c_str(), poPairs));
		return true;
	}
	case SUB_CAMPAIGN_LEVEL:
	{
		uint8_t byLevel = 0;
		if (wSize > POLL_HEAD_SIZE && !rkPacket.ReadU8(&byLevel))
			return false;
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BinaryToPy_SetAdminLevel", "(i)", int(byLevel));
		return true;
	}
	default:
		return true;
	}
}
