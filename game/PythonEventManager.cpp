/*
 * Runs the quest dialogs: a script is parsed into a queue of commands, then played on a timer into
 * text lines and calls on the dialog's script window. Each dialog is a set in a slot table;
 * UpdateEventSet counts down its delay and ProcessEventSet pops one command, which __RunCommand
 * passes to a handler through a table indexed by command id. Such a call can clear or replace the
 * very set being run, so sets carry a serial that is compared again afterwards. Text lines come
 * from a pool shared by the sets and go back to it.
 */
#include "game/PythonEventManager.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonNonPlayer.h"
#include "graphics/GraphicTextInstance.h"
#include "net/AbstractGameStream.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"

#include <cstdio>
#include <cstring>

namespace
{
	// Shared by every set.
	int         s_iLineHeight = CPythonEventManager::DEFAULT_LINE_HEIGHT;
	std::string s_strFontName;	// "" = the engine's default font

	// "남은 시간 : %d초" and "조각난 용혼석?....", code page 949.
	const char c_szDefaultLeftTimeString[] = "\xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : %d\xC3\xCA";
	const char c_szHighlightQuestName[]    = "\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....";

	// How __AddText colours the line: COLOR_SET applies the set's fr, fg and fb, COLOR_ITEM a
	// fixed red, and COLOR_KEEP leaves the line's colour as it is.
	enum EColorMode { COLOR_SET, COLOR_ITEM, COLOR_KEEP };

	// A word's position is its command id: the constructor maps it to its index, and
	// ms_apfnCommands is indexed by the same number. A new command needs the same place in the id
	// enum, here and in the handler table. A word too few would leave a null pointer at the end,
	// from which the constructor would build a string.
	const char* const c_aszCommandWords[CPythonEventManager::EVENT_TYPE_COUNT] =
	{
		"LETTER", "COLOR", "DELAY", "ENTER", "WAIT", "CLEAR", "QUESTION", "NEXT", "DONE", "LEFTIMAGE", "TOPIMAGE",
		"BGIMAGE", "IMAGE", "ADDMAPSIGNAL", "CLEARMAPSIGNAL", "SETMSGPOS", "ADJMSGPOS", "SETCMAPPOS", "QUESTBUTTON",
		"QUESTBUTTON_CLOSE", "SLEEP", "SET_CAMERA", "BLEND_CAMERA", "RESTORE_CAMERA", "FADE_OUT", "FADE_IN",
		"WHITE_OUT", "WHITE_IN", "CLEAR_TEXT", "TEXT_HORIZONTAL_ALIGN_CENTER", "TITLE_IMAGE", "RUN_CINEMA",
		"DUNGEON_RESULT", "ITEM", "MOB", "COLOR256", "WINDOW_SIZE", "INPUT", "CONFIRM_WAIT", "END_CONFIRM_WAIT",
		"INSERT_IMAGE", "SELECT_ITEM",
	};

	// 1256 is the Windows code page for Arabic; the layout code takes it as the sign to place
	// lines from the right edge of the dialog.
	bool IsCodePage1256() { return GetTextCodePage() == 1256; }

	// Whole seconds, rounded down: 12999 ms gives 12. A countdown's end and its remaining time are
	// both taken from this clock, so they can be subtracted.
	uint32_t MultimediaSeconds() { return ELTimer_GetMSec() / 1000; }

	// A call into a script object: none does nothing; the object keeps a reference of its own
	// while its method runs (the method may replace or drop the engine's).
	template <typename... TArgs>
	void CallObject(PyObject* poObject, const char* c_szMethod, const char* c_szFormat, TArgs... args)
	{
		if (!poObject)
			return;
		Py_INCREF(poObject);
		PyObject* poArgs = c_szFormat ? K4Py_BuildValue(c_szFormat, args...) : nullptr;
		PyCallMethod(poObject, c_szMethod, poArgs);
		Py_DECREF(poObject);
	}

	// The countdown format check: one %d or %i (flags, width, precision allowed) and any "%%".
	bool IsCountdownFormat(const char* c_szFormat)
	{
		// The text later serves as the snprintf format with a single int behind it, so it must
		// consume exactly that. "%02d s" passes; "%d:%d" has two conversions, "100%%" has none,
		// and "%s" or "%ld" stops at a letter that isn't d or i.
		int iConversions = 0;
		for (const char* p = c_szFormat; *p; ++p)
		{
			if (*p != '%')
				continue;
			++p;
			if (*p == '%')
				continue;
			// strchr also finds the terminating zero of its search string, so without the *p test
			// this loop would run past the end of the format.
			while (*p && std::strchr("-+ 0#", *p))
				++p;
			while (*p >= '0' && *p <= '9')
				++p;
			if (*p == '.')
			{
				++p;
				while (*p >= '0' && *p <= '9')
					++p;
			}
			// A lone "%" at the end leaves p on the terminator and is refused here, before the for
			// loop could step over it.
			if (*p != 'd' && *p != 'i')
				return false;
			++iConversions;
		}
		return iConversions == 1;
	}

	// The named font is tried first, with ".fnt" added to its name; an empty name, no resource
	// manager or an unknown resource falls back to the default font. That one can be null as well,
	// which __InsertLine tests.
	CResource* DialogFont()
	{
		if (!s_strFontName.empty() && CResourceManager::IsInstance())
			if (CResource* pkFont = CResourceManager::Instance().GetResourcePointer((s_strFontName + ".fnt").c_str()))
				return pkFont;
		return GetDefaultFontResource();
	}

	// Shared by SET_CAMERA and BLEND_CAMERA, so both read the same nine arguments; the blend only
	// adds its time.
	SCameraSetting CameraSetting(const CEventScript::SEventCommand& c_rk)
	{
		SCameraSetting k;
		k.fCenterX     = float(CEventScript::GetIntArgument(c_rk, "x"));
		k.fCenterY     = float(CEventScript::GetIntArgument(c_rk, "y"));
		k.fCenterZ     = float(CEventScript::GetIntArgument(c_rk, "z"));
		k.fOffsetUp    = float(CEventScript::GetIntArgument(c_rk, "up"));
		k.fOffsetView  = float(CEventScript::GetIntArgument(c_rk, "view"));
		k.fOffsetCross = float(CEventScript::GetIntArgument(c_rk, "cross"));
		k.fRotation    = float(CEventScript::GetIntArgument(c_rk, "rot"));
		k.fPitch       = float(CEventScript::GetIntArgument(c_rk, "pitch"));
		k.fDistance    = float(CEventScript::GetIntArgument(c_rk, "distance"));
		return k;
	}
}

CPythonEventManager::CPythonEventManager() : m_strLeftTimeString(c_szDefaultLeftTimeString)
{
	for (int i = 0; i < EVENT_TYPE_COUNT; ++i)
		m_kCommandMap.emplace(c_aszCommandWords[i], i);
}

CPythonEventManager::~CPythonEventManager()
{
	Destroy();
}

// The closing form shares the id of the opening one: "/COLOR" is looked up as "COLOR", and
// __RunCommand notes the slash separately. An unknown word gives -1, and the command is then
// passed over without stopping the script.
int CPythonEventManager::GetCommandType(const std::string& c_rstrWord) const
{
	const bool c_bClosing = !c_rstrWord.empty() && c_rstrWord[0] == '/';
	const auto it = m_kCommandMap.find(c_bClosing ? c_rstrWord.substr(1) : c_rstrWord);
	if (it == m_kCommandMap.end())
	{
		Tracef(" !! PARSING ERROR - Strange Command : %s\n", c_rstrWord.c_str());
		return -1;
	}
	return it->second;
}

// Null for an index outside the table and for an emptied slot alike, so callers need one test. A
// slot is used again after a clear, so an index alone doesn't prove that it is still the same
// dialog.
CPythonEventManager::SEventSet* CPythonEventManager::__GetEventSet(int iIndex) const
{
	if (iIndex < 0 || size_t(iIndex) >= m_EventSetVector.size())
		return nullptr;
	return m_EventSetVector[size_t(iIndex)];
}

const CPythonEventManager::SEventSet* CPythonEventManager::GetEventSet(int iIndex) const
{
	return __GetEventSet(iIndex);
}

bool CPythonEventManager::__IsLive(int iIndex, const SEventSet* c_pSet, uint32_t dwSerial) const
{
	// A set still in its slot is still allocated, so its serial can be read.
	const SEventSet* c_pNow = __GetEventSet(iIndex);
	// c_pSet is only compared, not read, because its record may be gone. Pointer and slot can both
	// match again when a record is reused, so the serial decides: a set running with serial 7 gets
	// 8 on release and 9 when set up anew, and 7 no longer matches.
	return c_pNow && c_pNow == c_pSet && c_pNow->dwSerial == dwSerial;
}

// The lowest free slot, else a new one at the end; -1 with a line once the live sets reach the
// limit (the table never shrinks, so a script that never clears would grow it without end).
int CPythonEventManager::__GetBlankEventSetIndex()
{
	for (size_t i = 0; i < m_EventSetVector.size(); ++i)
		if (!m_EventSetVector[i])
			return int(i);
	if (m_EventSetVector.size() >= size_t(EVENT_SET_LIMIT))
	{
		TraceError("CPythonEventManager::__GetBlankEventSetIndex - %d event sets are open; no more", int(EVENT_SET_LIMIT));
		return -1;
	}
	// The new slot is null and so still counts as free until __RegisterParsedSet fills it.
	m_EventSetVector.push_back(nullptr);
	return int(m_EventSetVector.size() - 1);
}

// Two lists share the work: m_TextLinePool holds each line ever made and is what Destroy deletes
// from, while m_FreeTextLines holds those that no dialog is using. A new line is made only when
// the free list is empty.
CGraphicTextInstance* CPythonEventManager::__GetTextLine()
{
	if (!m_FreeTextLines.empty())
	{
		CGraphicTextInstance* pInstance = m_FreeTextLines.back();
		m_FreeTextLines.pop_back();
		return pInstance;
	}
	CGraphicTextInstance* pInstance = CGraphicTextInstance::New();
	if (pInstance)
		m_TextLinePool.push_back(pInstance);
	return pInstance;
}

void CPythonEventManager::__ReturnTextLine(CGraphicTextInstance* pInstance)
{
	if (!pInstance)
		return;
	// Only the text is wiped. Font, colour, alignment and position stay from the last use, so
	// __InsertLine sets them all again.
	pInstance->SetValue("");
	pInstance->Update();
	// A line given back twice would sit in the free list twice and end up in two dialogs. Callers
	// therefore clear their pointer or list right after the return.
	m_FreeTextLines.push_back(pInstance);
}

// Resets a record taken from the pool, which may carry values from an earlier dialog. It drops the
// line pointers without returning them, so the set must not hold any lines. The parsed script is
// left alone, and the callers reset the event handler themselves.
void CPythonEventManager::__InitEventSet(SEventSet& rkSet)
{
	rkSet.ix = rkSet.iy = 0;
	rkSet.iWidth = 0;
	rkSet.iyLocal = 0;
	rkSet.isWaiting = false;
	rkSet.iDelay = 0;
	rkSet.iCurrentLetter = 0;
	rkSet.fr = rkSet.fg = rkSet.fb = 1.0f;
	rkSet.strCurrentLine.clear();
	rkSet.pCurrentTextLine = nullptr;
	rkSet.ScriptTextLineList.clear();
	rkSet.isConfirmWait = false;
	rkSet.pConfirmTimeTextLine = nullptr;
	rkSet.dwConfirmEndTime = 0;
	rkSet.iLetterDelay = DEFAULT_LETTER_DELAY;
	rkSet.iRestrictedCharacterCount = DEFAULT_LINE_LIMIT;
	rkSet.iVisibleStartLine = 0;
	rkSet.iVisibleLineCount = BOX_VISIBLE_LINE_COUNT;
	rkSet.iAdjustLine = 0;
	rkSet.isTextCenterMode = false;
	rkSet.isEffectPaused = false;
	rkSet.dwSerial = ++m_dwNextSerial;
	// Comes last because it opens the first empty line from the values set above, above all the
	// null current line and the zero height.
	__InsertLine(rkSet);
}

size_t CPythonEventManager::__GetPendingCommandCount() const
{
	size_t uCount = 0;
	for (const SEventSet* c_p : m_EventSetVector)
		if (c_p)
			uCount += c_p->ScriptGroup.GetCommandCount();
	return uCount;
}

// Every letter is a command: the budget over the live sets keeps a flood of long scripts that
// nobody clears from growing without end.
int CPythonEventManager::__RegisterParsedSet(SEventSet* pSet)
{
	// The new set isn't in the table yet, so its commands are added to the count separately. This
	// function takes the set over: on either refusal it is released here, and the caller must not
	// use it after -1.
	if (__GetPendingCommandCount() + pSet->ScriptGroup.GetCommandCount() > size_t(EVENT_COMMAND_LIMIT))
	{
		TraceError("CPythonEventManager::RegisterEventSet - the open dialogs hold %d commands; no more", int(EVENT_COMMAND_LIMIT));
		__ReleaseEventSet(pSet);
		return -1;
	}
	const int c_iIndex = __GetBlankEventSetIndex();
	if (c_iIndex < 0)
	{
		__ReleaseEventSet(pSet);
		return -1;
	}
	m_EventSetVector[size_t(c_iIndex)] = pSet;
	return c_iIndex;
}

int CPythonEventManager::RegisterEventSet(const char* c_szFileName)
{
	if (!c_szFileName || !*c_szFileName || !CUldaPackManager::IsInstance())
		return -1;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return -1;
	// The size is tested before the copy below, so an oversized file costs no memory for its text.
	if (kFile.Size() > uint32_t(CEventScript::SCRIPT_TEXT_LIMIT))
	{
		TraceError("CPythonEventManager::RegisterEventSet - %s: %u bytes, more than a dialog script may hold", c_szFileName, kFile.Size());
		return -1;
	}
	// The copy gives Parse a zero-terminated text whatever the mapped bytes end with; a null data
	// pointer makes an empty script.
	const std::string c_strText(static_cast<const char*>(c_pvData), c_pvData ? kFile.Size() : 0);

	SEventSet* pSet = m_EventSetPool.Alloc();
	if (!pSet->ScriptGroup.Parse(c_strText.c_str(), c_strText.size()))
	{
		__ReleaseEventSet(pSet);
		return -1;
	}
	pSet->poEventHandler.Reset();
	__InitEventSet(*pSet);
	return __RegisterParsedSet(pSet);
}

int CPythonEventManager::RegisterEventSetFromString(const std::string& c_rstrScript)
{
	SEventSet* pSet = m_EventSetPool.Alloc();
	if (!pSet->ScriptGroup.Parse(c_rstrScript.c_str(), c_rstrScript.size()))
	{
		__ReleaseEventSet(pSet);
		return -1;
	}
	pSet->poEventHandler.Reset();
	__InitEventSet(*pSet);

	// A script that starts with RUN_CINEMA names the pack file to show instead.
	const CEventScript::SEventCommand* c_pkFirst = pSet->ScriptGroup.PeekFront();
	// RUN_CINEMA counts only as the first command; anywhere else its handler is null and it does
	// nothing. The named file goes through RegisterEventSet, which makes no such test, so one file
	// can't lead on to another.
	if (c_pkFirst && c_pkFirst->strCommand == "RUN_CINEMA")
	{
		// The name is copied before the release, because releasing the set clears the script that
		// holds this command.
		const std::string c_strFileName = CEventScript::GetArgument(*c_pkFirst, "value");
		__ReleaseEventSet(pSet);
		return RegisterEventSet(c_strFileName.c_str());
	}
	return __RegisterParsedSet(pSet);
}

// Gives back the lines, the window's reference and the script, then returns the record to the
// pool. The set must not be in the table at this point: either it was never registered, or
// ClearEventSet has emptied its slot.
void CPythonEventManager::__ReleaseEventSet(SEventSet* pSet)
{
	if (!pSet)
		return;
	for (STextLine& rkLine : pSet->ScriptTextLineList)
		__ReturnTextLine(rkLine.pInstance);
	pSet->ScriptTextLineList.clear();
	__ReturnTextLine(pSet->pCurrentTextLine);
	pSet->pCurrentTextLine = nullptr;
	pSet->pConfirmTimeTextLine = nullptr;	// it was one of the lines given back
	pSet->isConfirmWait = false;
	pSet->strCurrentLine.clear();
	pSet->iCurrentLetter = 0;
	pSet->poEventHandler.Reset();
	pSet->ScriptGroup.Clear();
	pSet->dwSerial = ++m_dwNextSerial;
	m_EventSetPool.Free(pSet);
}

void CPythonEventManager::ClearEventSet(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
		return;
	// The slot is emptied first: the release drops the window's reference, which can run script
	// code, and a call back in with this index must then find nothing.
	m_EventSetVector[size_t(iIndex)] = nullptr;
	__ReleaseEventSet(pSet);
}

void CPythonEventManager::Destroy()
{
	m_EventSetVector.clear();
	m_EventSetPool.Destroy();	// the script windows' references go with the records
	// The sets' lines weren't handed back one by one, but this list holds the lines in use as well
	// as the free ones, so each is deleted once. The free list then only has to be cleared.
	for (CGraphicTextInstance* pInstance : m_TextLinePool)
		CGraphicTextInstance::Delete(pInstance);
	m_TextLinePool.clear();
	m_FreeTextLines.clear();
	m_poInterface.Reset();
}

// Finishes the current line, if there is one, and opens an empty one below it. iXOffset places the
// line being finished, while bCenter applies to the new one. A finished line keeps a position
// relative to the dialog, to which __PlaceLines adds the dialog's corner.
void CPythonEventManager::__InsertLine(SEventSet& rkSet, bool bCenter, int iXOffset)
{
	const bool c_bArabic = IsCodePage1256();
	if (rkSet.pCurrentTextLine)
	{
		CGraphicTextInstance* pLine = rkSet.pCurrentTextLine;
		pLine->Update();
		STextLine kLine;
		if (pLine->GetHorizontalAlign() == CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER)
			kLine.ixLocal = rkSet.iWidth / 2;
		else
		{
			// A non-zero offset moves the line so that it ends up centred 20 short of the offset.
			// With offset 100 and a text 60 wide, x is 100 - 30 - 20 = 50. The Arabic form mirrors
			// it from the right edge: in a dialog 300 wide, 300 + 30 - 100 + 20 = 250, again 50
			// from its edge.
			int iWidth = 0, iHeight = 0;
			pLine->GetTextSize(&iWidth, &iHeight);
			if (c_bArabic)
				kLine.ixLocal = rkSet.iWidth + (iXOffset != 0 ? iWidth / 2 - iXOffset + 20 : 0);
			else
				kLine.ixLocal = iXOffset != 0 ? iXOffset - iWidth / 2 - 20 : 0;
		}
		kLine.iyLocal   = rkSet.iyLocal;
		kLine.pInstance = pLine;
		rkSet.ScriptTextLineList.push_back(kLine);
		// The height grows only when a line is finished, so the first line of a new set stands at
		// 0.
		rkSet.iyLocal += s_iLineHeight;
		rkSet.pCurrentTextLine = nullptr;
	}

	CResource* pkFont = DialogFont();
	// Both early returns leave the set without a current line, which is why the other methods test
	// pCurrentTextLine before using it.
	if (!pkFont)
	{
		TraceError("CPythonEventManager::InsertLine - CANNOT_FIND_DEFAULT_FONT");
		return;
	}
	CGraphicTextInstance* pInstance = __GetTextLine();
	if (!pInstance)
	{
		TraceError("CPythonEventManager::InsertLine - OUT_OF_TEXT_LINE");
		return;
	}
	pInstance->SetFont(pkFont);
	pInstance->SetColorFloat(1.0f, 1.0f, 1.0f, 1.0f);
	pInstance->SetValue("");
	int ix = 0;
	if (rkSet.isTextCenterMode || bCenter)
	{
		pInstance->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		ix = rkSet.iWidth / 2;
	}
	else
	{
		pInstance->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
		ix = c_bArabic ? rkSet.iWidth : 0;
	}
	// This position is absolute and holds until the next update, when __PlaceLines works it out
	// again from the dialog's corner and width.
	pInstance->SetPosition(float(rkSet.ix + ix), float(rkSet.iy + rkSet.iyLocal));
	rkSet.pCurrentTextLine = pInstance;
	rkSet.iCurrentLetter = 0;
	rkSet.strCurrentLine.clear();
}

// Empties the dialog's text and opens a fresh line. iyLocal stays as it is: WAIT is the command
// that sends the text back to the top, so a clear after a wait starts at height 0.
void CPythonEventManager::__ClearLine(SEventSet& rkSet)
{
	for (STextLine& rkLine : rkSet.ScriptTextLineList)
		__ReturnTextLine(rkLine.pInstance);
	rkSet.ScriptTextLineList.clear();
	__ReturnTextLine(rkSet.pCurrentTextLine);
	rkSet.pCurrentTextLine = nullptr;
	// The countdown was written into one of those lines: it has none now (the wait goes on).
	rkSet.pConfirmTimeTextLine = nullptr;
	__InsertLine(rkSet);
}

void CPythonEventManager::InsertText(int iIndex, const char* c_szText, int iXOffset)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
		return;
	// The whole string replaces what the current line held and becomes one finished line; the
	// letter limit isn't applied to it.
	pSet->strCurrentLine = c_szText ? c_szText : "";
	if (pSet->pCurrentTextLine)
	{
		pSet->pCurrentTextLine->SetValue(pSet->strCurrentLine);
		// An offset of zero means centred. The alignment has to be set before __InsertLine, which
		// chooses the finished line's x by it.
		if (iXOffset == 0)
			pSet->pCurrentTextLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
		pSet->pCurrentTextLine->Update();
	}
	__InsertLine(*pSet, false, iXOffset);
}

void CPythonEventManager::__AddText(SEventSet& rkSet, const std::string& c_rstrText, int iColorMode)
{
	rkSet.strCurrentLine += c_rstrText;
	if (CGraphicTextInstance* pLine = rkSet.pCurrentTextLine)
	{
		pLine->SetValue(rkSet.strCurrentLine);
		if (iColorMode == COLOR_SET)
			pLine->SetColorFloat(rkSet.fr, rkSet.fg, rkSet.fb, 1.0f);
		else if (iColorMode == COLOR_ITEM)
			pLine->SetColorFloat(1.0f, 0.2f, 0.2f, 1.0f);
	}
	// The count is in bytes, so a two-byte character adds 2. The limit is tested after the text is
	// added: with a limit of 30, the piece that reaches 30 still stands on this line and the next
	// one starts below. A piece such as an item name is therefore not split.
	rkSet.iCurrentLetter += int(c_rstrText.size());
	if (rkSet.iCurrentLetter >= rkSet.iRestrictedCharacterCount)
		__InsertLine(rkSet);
	rkSet.iDelay = rkSet.iLetterDelay;
}

// Besides the lines to come, this moves the current line at the next __PlaceLines, because a line
// has no height of its own until it is finished.
void CPythonEventManager::__AddSpace(SEventSet& rkSet, int iSpace)
{
	rkSet.iyLocal += iSpace;
}

// Runs on each update, so the text follows the dialog when it moves. Finished lines use the
// offsets stored with them, while the current line is worked out from the width as it is now.
void CPythonEventManager::__PlaceLines(SEventSet& rkSet)
{
	for (STextLine& rkLine : rkSet.ScriptTextLineList)
		rkLine.pInstance->SetPosition(float(rkSet.ix + rkLine.ixLocal), float(rkSet.iy + rkLine.iyLocal));
	if (CGraphicTextInstance* pLine = rkSet.pCurrentTextLine)
	{
		int ix = rkSet.ix;
		if (pLine->GetHorizontalAlign() == CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER)
			ix += rkSet.iWidth / 2;
		else if (IsCodePage1256())
			ix += rkSet.iWidth;
		pLine->SetPosition(float(ix), float(rkSet.iy + rkSet.iyLocal));
	}
}

void CPythonEventManager::UpdateEventSet(int iIndex, int ix, int iy)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
		return;
	pSet->ix = ix;
	pSet->iy = iy;
	__PlaceLines(*pSet);

	if (pSet->isConfirmWait && pSet->pConfirmTimeTextLine)
	{
		// The unsigned difference is read as a signed number, so a time past the end shows as a
		// small negative value: end 100 and now 103 gives -3.
		const int c_iLeft = int32_t(pSet->dwConfirmEndTime - MultimediaSeconds());
		char szText[256];
		// The format is either the default or one that IsCountdownFormat accepted, so a single int
		// satisfies it; longer text is cut to the buffer.
		std::snprintf(szText, sizeof(szText), m_strLeftTimeString.c_str(), c_iLeft);
		pSet->pConfirmTimeTextLine->SetValue(szText);
	}

	// A fade stops only the commands. The lines above still follow the dialog and the countdown
	// goes on.
	if (pSet->isEffectPaused)
		return;

	int iElapsed = CTimer::IsInstance() ? int(CTimer::Instance().GetElapsedMillisecond()) : 0;
	pSet->iDelay = pSet->iDelay - iElapsed > 0 ? pSet->iDelay - iElapsed : 0;
	if (iElapsed <= 0)
		return;

	const uint32_t c_dwSerial = pSet->dwSerial;
	// Spends the elapsed time on as many commands as it covers, carrying the rest over. With delay
	// 4, 16 ms and a letter delay of 10: 4 - 16 leaves 12 over and a letter runs; 10 - 12 leaves 2
	// over and a second letter runs; 10 - 2 = 8 is still to wait, so the loop ends. A letter delay
	// of 0 uses up no time, and the text then runs on within one update.
	for (;;)
	{
		pSet->iDelay -= iElapsed;
		if (pSet->iDelay > 0)
			return;
		iElapsed = -pSet->iDelay;
		if (iElapsed == 0)
			return;
		ProcessEventSet(iIndex);
		// Must come before the next read of pSet, whose record may have gone back to the pool.
		if (!__IsLive(iIndex, pSet, c_dwSerial))
			return;	// a callback cleared or destroyed it
		// A command that sets no delay leaves iDelay negative, and so does a set that is waiting
		// or out of commands. That ends the loop, and the next command waits for a later update. A
		// fade leaves this way too, before the pause test stops the next update.
		if (pSet->iDelay < 0)
		{
			pSet->iDelay = 0;
			return;
		}
	}
}

void CPythonEventManager::ProcessEventSet(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet || pSet->isWaiting)
		return;
	// The command is popped into a local, so it outlives the set when its own callback clears the
	// set and its script.
	CEventScript::SEventCommand kCommand;
	if (!pSet->ScriptGroup.PopFront(&kCommand))
	{
		// The end of the script becomes a wait, so IsWait answers true there just as it does at a
		// WAIT command.
		pSet->isWaiting = true;
		return;
	}
	__RunCommand(iIndex, pSet, kCommand);
}

// The handler of every command id; null for the commands this client accepts and ignores.
const CPythonEventManager::TCommandHandler CPythonEventManager::ms_apfnCommands[EVENT_TYPE_COUNT] = {
	&CPythonEventManager::__RunLetter,          &CPythonEventManager::__RunColor,
	&CPythonEventManager::__RunDelay,           &CPythonEventManager::__RunEnter,
	&CPythonEventManager::__RunWait,            &CPythonEventManager::__RunClear,
	&CPythonEventManager::__RunQuestion,        &CPythonEventManager::__RunNext,
	&CPythonEventManager::__RunDone,            &CPythonEventManager::__RunFrameImage,
	&CPythonEventManager::__RunFrameImage,      &CPythonEventManager::__RunFrameImage,
	&CPythonEventManager::__RunImage,           &CPythonEventManager::__RunAddMapSignal,
	&CPythonEventManager::__RunClearMapSignal,  nullptr,
	nullptr,                                    &CPythonEventManager::__RunSetCenterMapPosition,
	&CPythonEventManager::__RunQuestButton,     &CPythonEventManager::__RunQuestButtonClose,
	&CPythonEventManager::__RunSleep,           &CPythonEventManager::__RunSetCamera,
	&CPythonEventManager::__RunBlendCamera,     &CPythonEventManager::__RunRestoreCamera,
	&CPythonEventManager::__RunFade,            &CPythonEventManager::__RunFade,
	&CPythonEventManager::__RunFade,            &CPythonEventManager::__RunFade,
	&CPythonEventManager::__RunClear,           &CPythonEventManager::__RunTextAlignCenter,
	&CPythonEventManager::__RunFrameImage,      nullptr,
	&CPythonEventManager::__RunDungeonResult,   &CPythonEventManager::__RunItemName,
	&CPythonEventManager::__RunMonsterName,     &CPythonEventManager::__RunColor,
	&CPythonEventManager::__RunWindowSize,      &CPythonEventManager::__RunInput,
	&CPythonEventManager::__RunConfirmWait,     &CPythonEventManager::__RunEndConfirmWait,
	&CPythonEventManager::__RunInsertImage,     &CPythonEventManager::__RunSelectItem,
};

const std::string& CPythonEventManager::SCommandCall::Arg(const char* c_szName) const
{
	return CEventScript::GetArgument(rkCommand, c_szName);
}

int CPythonEventManager::SCommandCall::Int(const char* c_szName) const
{
	return CEventScript::GetIntArgument(rkCommand, c_szName);
}

double CPythonEventManager::SCommandCall::Float(const char* c_szName) const
{
	return double(CEventScript::GetFloatArgument(rkCommand, c_szName));
}

// Returns whether the set still lives after the command. ProcessEventSet drops the answer, since
// UpdateEventSet makes the test itself. An unknown command ran nothing, so its answer is simply
// true.
bool CPythonEventManager::__RunCommand(int iIndex, SEventSet* pSet, const CEventScript::SEventCommand& c_rk)
{
	const int c_iType = GetCommandType(c_rk.strCommand);
	if (c_iType < 0)
		return true;
	// The serial is taken before the handler runs; taken afterwards, it could belong to a new
	// dialog in the same record. The first letter of the word can be read because the lookup has
	// already matched it.
	const SCommandCall c_kCall{iIndex, pSet, *pSet, c_rk, c_iType, c_rk.strCommand[0] == '/', pSet->dwSerial};
	const TCommandHandler c_pfnHandler = ms_apfnCommands[c_iType];
	if (c_pfnHandler)
		return (this->*c_pfnHandler)(c_kCall);
	return __IsLive(iIndex, pSet, c_kCall.dwSerial);
}

bool CPythonEventManager::__IsCallLive(const SCommandCall& c_rkCall) const
{
	return __IsLive(c_rkCall.iIndex, c_rkCall.pSet, c_rkCall.dwSerial);
}

bool CPythonEventManager::__RunLetter(const SCommandCall& c_rkCall)
{
	__AddText(c_rkCall.rkSet, c_rkCall.Arg("value"), COLOR_SET);
	return __IsCallLive(c_rkCall);
}

// "color" takes parts of one, "color256" parts of 255; the closing form goes back to white.
bool CPythonEventManager::__RunColor(const SCommandCall& c_rkCall)
{
	// The colour is only stored here; the line takes it when __AddText next adds letters. A
	// "color256" part of 51 becomes 51 / 255 = 0.2.
	SEventSet&  rkSet    = c_rkCall.rkSet;
	const float c_fScale = c_rkCall.iType == EVENT_TYPE_COLOR256 ? 255.0f : 1.0f;
	if (c_rkCall.bClosing)
		rkSet.fr = rkSet.fg = rkSet.fb = 1.0f;
	else
	{
		rkSet.fr = float(c_rkCall.Float("r")) / c_fScale;
		rkSet.fg = float(c_rkCall.Float("g")) / c_fScale;
		rkSet.fb = float(c_rkCall.Float("b")) / c_fScale;
	}
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunDelay(const SCommandCall& c_rkCall)
{
	// Sets the pause after each piece of text from now on, unlike SLEEP, which sets a single
	// pause.
	c_rkCall.rkSet.iLetterDelay = c_rkCall.bClosing ? int(DEFAULT_LETTER_DELAY) : c_rkCall.Int("value");
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunEnter(const SCommandCall& c_rkCall)
{
	__InsertLine(c_rkCall.rkSet);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunWait(const SCommandCall& c_rkCall)
{
	// The lines after the wait start again from the top of the dialog. The wait lasts until Skip
	// lifts it.
	c_rkCall.rkSet.iyLocal   = 0;
	c_rkCall.rkSet.isWaiting = true;
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunClear(const SCommandCall& c_rkCall)
{
	__ClearLine(c_rkCall.rkSet);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunQuestion(const SCommandCall& c_rkCall)
{
	if (c_rkCall.rkCommand.vecArguments.empty())
		return __IsCallLive(c_rkCall);
	// The answers are copied: a callback may clear the set and reuse its records.
	const std::vector<CEventScript::TArgument> c_vecAnswers = c_rkCall.rkCommand.vecArguments;
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "MakeQuestion", "(i)", int(c_vecAnswers.size()));
	for (size_t i = 0; i < c_vecAnswers.size(); ++i)
	{
		// Tested before each answer, because the previous call may have cleared the set and rkSet
		// would then refer to a released record. The answers are numbered from 0 in script order.
		if (!__IsCallLive(c_rkCall))
			return false;
		CallObject(c_rkCall.rkSet.poEventHandler.Get(), "AppendQuestion", "(si)", c_vecAnswers[i].second.c_str(), int(i));
	}
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunNext(const SCommandCall& c_rkCall)
{
	// Leaves room for the button: one line height and 5 more, so 21 with a line height of 16.
	__AddSpace(c_rkCall.rkSet, s_iLineHeight + 5);
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "MakeNextButton", "(i)", int(BUTTON_TYPE_NEXT));
	if (!__IsCallLive(c_rkCall))
		return false;
	c_rkCall.rkSet.iAdjustLine += 2;	// the window's call sees the count without the button's two lines
	return true;
}

bool CPythonEventManager::__RunDone(const SCommandCall& c_rkCall)
{
	__AddSpace(c_rkCall.rkSet, s_iLineHeight + 5);
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "MakeNextButton", "(i)", int(BUTTON_TYPE_DONE));
	if (!__IsCallLive(c_rkCall))
		return false;
	// The button is made first and the window hears of the end second; each call can clear the
	// set, so each is followed by its own test.
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "DoneEvent", nullptr);
	if (!__IsCallLive(c_rkCall))
		return false;
	c_rkCall.rkSet.iAdjustLine += 2;
	return true;
}

// The left, top, background and title pictures of the dialog box.
bool CPythonEventManager::__RunFrameImage(const SCommandCall& c_rkCall)
{
	// The title picture is the default because it is the one id of the four sharing this handler
	// that the switch doesn't list.
	const char* c_szMethod = "OnTitleImage";
	switch (c_rkCall.iType)
	{
		case EVENT_TYPE_LEFT_IMAGE:       c_szMethod = "OnLeftImage"; break;
		case EVENT_TYPE_TOP_IMAGE:        c_szMethod = "OnTopImage"; break;
		case EVENT_TYPE_BACKGROUND_IMAGE: c_szMethod = "OnBackgroundImage"; break;
		default: break;
	}
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), c_szMethod, "(s)", c_rkCall.Arg("src").c_str());
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunImage(const SCommandCall& c_rkCall)
{
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "OnImage", "(iis)", c_rkCall.Int("x"), c_rkCall.Int("y"),
		c_rkCall.Arg("src").c_str());
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunAddMapSignal(const SCommandCall& c_rkCall)
{
	if (IBackground::IsInstance())
	{
		IBackground::Instance().AddMiniMapSignalPoint(float(c_rkCall.Float("x")), float(c_rkCall.Float("y")));
		CallObject(IBackground::Instance().GetMiniMapScriptWindow(), "Show", nullptr);
	}
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunClearMapSignal(const SCommandCall& c_rkCall)
{
	if (IBackground::IsInstance())
		IBackground::Instance().ClearMiniMapSignalPoints();
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunSetCenterMapPosition(const SCommandCall& c_rkCall)
{
	if (IBackground::IsInstance())
		CallObject(IBackground::Instance().GetMiniMapScriptWindow(), "SetCenterPositionAdjust", "(ii)", c_rkCall.Int("x"),
			c_rkCall.Int("y"));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunQuestButton(const SCommandCall& c_rkCall)
{
	PyObject*          poInterface    = m_poInterface.Get();
	const std::string& c_rstrName     = c_rkCall.Arg("name");
	const std::string& c_rstrIconName = c_rkCall.Arg("icon_name");
	const int          c_iQuest       = c_rkCall.Int("idx");
	// Three cases in order: the highlighted name, matched byte for byte, wins even when an icon is
	// given; without an icon name the plain call is made; otherwise icon type and name go along.
	// These calls go to the interface window, not to the dialog's own.
	if (c_rstrName == c_szHighlightQuestName)
		CallObject(poInterface, "BINARY_RecvQuest", "(isss)", c_iQuest, c_rstrName.c_str(), "highlight", "");
	else if (c_rstrIconName.empty())
		CallObject(poInterface, "RecvQuest", "(is)", c_iQuest, c_rstrName.c_str());
	else
		CallObject(poInterface, "BINARY_RecvQuest", "(isss)", c_iQuest, c_rstrName.c_str(), c_rkCall.Arg("icon_type").c_str(),
			c_rstrIconName.c_str());
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunQuestButtonClose(const SCommandCall& c_rkCall)
{
	CallObject(m_poInterface.Get(), "BINARY_ClearQuest", "(i)", c_rkCall.Int("idx"));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunSleep(const SCommandCall& c_rkCall)
{
	// Time left over in the running update counts towards the sleep: 500 with 12 ms left over
	// waits another 488.
	c_rkCall.rkSet.iDelay = c_rkCall.Int("value");
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunSetCamera(const SCommandCall& c_rkCall)
{
	if (IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().SetEventCamera(CameraSetting(c_rkCall.rkCommand));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunBlendCamera(const SCommandCall& c_rkCall)
{
	if (IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().BlendEventCamera(CameraSetting(c_rkCall.rkCommand), float(c_rkCall.Int("blendtime")));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunRestoreCamera(const SCommandCall& c_rkCall)
{
	if (IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().RestoreEventCamera();
	return __IsCallLive(c_rkCall);
}

// The fades pause the set until the window reports the fade finished.
bool CPythonEventManager::__RunFade(const SCommandCall& c_rkCall)
{
	static const char* const c_aszFades[] = {"FadeOut", "FadeIn", "WhiteOut", "WhiteIn"};
	// Set before the call, because the window may report the end of the fade from inside it; set
	// afterwards, the pause would then stay on.
	c_rkCall.rkSet.isEffectPaused = true;
	// The index relies on the four fade ids being consecutive and in the order of this array.
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), c_aszFades[c_rkCall.iType - EVENT_TYPE_FADE_OUT], "(f)", c_rkCall.Float("speed"));
	return __IsCallLive(c_rkCall);
}

// Centres the current line at once and the later ones through __InsertLine. The mode lasts for the
// life of the set; only __InitEventSet turns it off.
bool CPythonEventManager::__RunTextAlignCenter(const SCommandCall& c_rkCall)
{
	SEventSet& rkSet       = c_rkCall.rkSet;
	rkSet.isTextCenterMode = true;
	if (rkSet.pCurrentTextLine)
		rkSet.pCurrentTextLine->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunDungeonResult(const SCommandCall& c_rkCall)
{
	CallObject(m_poInterface.Get(), "ShowDungeonResult", "(iiiiiiiii)", c_rkCall.Int("killstone_count"), c_rkCall.Int("killmob_count"),
		c_rkCall.Int("find_hidden"), c_rkCall.Int("hidden_total"), c_rkCall.Int("use_potion"), c_rkCall.Int("is_revived"),
		c_rkCall.Int("killallmob"), c_rkCall.Int("total_time"), c_rkCall.Int("bonus_exp"));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunItemName(const SCommandCall& c_rkCall)
{
	CItemData* pkItem = nullptr;
	// An unknown item adds no text and sets no delay.
	if (CItemManager::IsInstance() && CItemManager::Instance().GetItemDataPointer(uint32_t(c_rkCall.Int("value")), &pkItem) && pkItem)
		__AddText(c_rkCall.rkSet, pkItem->GetName(), COLOR_ITEM);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunMonsterName(const SCommandCall& c_rkCall)
{
	const char* c_szName = nullptr;
	if (CPythonNonPlayer::IsInstance() && CPythonNonPlayer::Instance().GetName(uint32_t(c_rkCall.Int("value")), &c_szName) && c_szName)
		__AddText(c_rkCall.rkSet, c_szName, COLOR_KEEP);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunWindowSize(const SCommandCall& c_rkCall)
{
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "OnSize", "(ii)", c_rkCall.Int("width"), c_rkCall.Int("height"));
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunInput(const SCommandCall& c_rkCall)
{
	// The text so far is finished before the window opens its input, so it stands in the list as a
	// line of its own.
	__InsertLine(c_rkCall.rkSet);
	CallObject(c_rkCall.rkSet.poEventHandler.Get(), "OnInput", nullptr);
	return __IsCallLive(c_rkCall);
}

bool CPythonEventManager::__RunConfirmWait(const SCommandCall& c_rkCall)
{
	SEventSet& rkSet           = c_rkCall.rkSet;
	rkSet.isConfirmWait        = true;
	// Taken before __InsertLine moves the line into the finished list: this is the line
	// UpdateEventSet writes the remaining seconds into. With the clock at 500 and a timeout of 30,
	// the end is 530.
	rkSet.pConfirmTimeTextLine = rkSet.pCurrentTextLine;
	rkSet.dwConfirmEndTime     = MultimediaSeconds() + uint32_t(c_rkCall.Int("timeout"));
	__InsertLine(rkSet, true);
	__AddSpace(rkSet, s_iLineHeight + 5);
	CallObject(rkSet.poEventHandler.Get(), "MakeNextButton", "(i)", int(BUTTON_TYPE_CANCEL));
	return __IsCallLive(c_rkCall);
}

// Ends the countdown of each open set that has one, not only of the set whose script holds the
// command.
bool CPythonEventManager::__RunEndConfirmWait(const SCommandCall& c_rkCall)
{
	return __EndConfirmWait(c_rkCall.iIndex, c_rkCall.pSet, c_rkCall.dwSerial);
}

bool CPythonEventManager::__RunInsertImage(const SCommandCall& c_rkCall)
{
	PyObject*          poHandler   = c_rkCall.rkSet.poEventHandler.Get();
	const std::string& c_rstrImage = c_rkCall.Arg("image_name");
	const std::string& c_rstrTitle = c_rkCall.Arg("title");
	// An image name chooses the picture form, which takes the title twice; without one, the image
	// type and "idx" name an icon instead.
	if (!c_rstrImage.empty())
		CallObject(poHandler, "OnInsertImage", "(ssssii)", c_rstrImage.c_str(), c_rstrTitle.c_str(), c_rstrTitle.c_str(),
			c_rkCall.Arg("desc").c_str(), c_rkCall.Int("index"), c_rkCall.Int("total"));
	else
		CallObject(poHandler, "OnInsertItemIcon", "(sissii)", c_rkCall.Arg("image_type").c_str(), c_rkCall.Int("idx"),
			c_rstrTitle.c_str(), c_rkCall.Arg("desc").c_str(), c_rkCall.Int("index"), c_rkCall.Int("total"));
	if (!__IsCallLive(c_rkCall))
		return false;
	// The picture counts as two lines in GetLineCount, as the buttons do.
	c_rkCall.rkSet.iAdjustLine += 2;
	return true;
}

bool CPythonEventManager::__RunSelectItem(const SCommandCall& c_rkCall)
{
	CallObject(m_poInterface.Get(), "BINARY_OpenSelectItemWindow", nullptr);
	return __IsCallLive(c_rkCall);
}

// Every set in slot order that shows a countdown stops showing it and its window closes. The
// walk goes over a copy of the slots and skips any set a "CloseSelf" cleared or replaced.
bool CPythonEventManager::__EndConfirmWait(int iIndex, SEventSet* pSet, uint32_t dwSerial)
{
	struct SEntry
	{
		SEventSet* pSet;
		uint32_t   dwSerial;
	};
	std::vector<SEntry> vecSlots;
	vecSlots.reserve(m_EventSetVector.size());
	// Empty slots are copied too, so that a position in the copy remains the slot index __IsLive
	// needs.
	for (SEventSet* p : m_EventSetVector)
		vecSlots.push_back({p, p ? p->dwSerial : 0});
	for (size_t i = 0; i < vecSlots.size(); ++i)
	{
		SEventSet* p = vecSlots[i].pSet;
		if (!p || !__IsLive(int(i), p, vecSlots[i].dwSerial) || !p->isConfirmWait)
			continue;
		// The state is cleared before the call: p may be released during "CloseSelf" and must not
		// be used afterwards, and a second END_CONFIRM_WAIT run from inside it finds this set
		// already done.
		p->isConfirmWait = false;
		p->pConfirmTimeTextLine = nullptr;
		p->dwConfirmEndTime = 0;
		CallObject(p->poEventHandler.Get(), "CloseSelf", nullptr);
	}
	return __IsLive(iIndex, pSet, dwSerial);
}

void CPythonEventManager::RenderEventSet(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
		return;
	const int c_iStart = pSet->iVisibleStartLine;
	const int c_iEnd   = pSet->iVisibleStartLine + pSet->iVisibleLineCount;
	int iLine = 0;
	for (STextLine& rkLine : pSet->ScriptTextLineList)
	{
		if (iLine >= c_iStart && iLine < c_iEnd)
		{
			rkLine.pInstance->Update();
			rkLine.pInstance->Render();
		}
		++iLine;
	}
	if (pSet->pCurrentTextLine && iLine >= c_iStart && iLine < c_iEnd)
	{
		pSet->pCurrentTextLine->Update();
		pSet->pCurrentTextLine->Render();
	}
}

// Lifts a wait, or cuts short the delay before the next command. When the script has no commands
// left, the next ProcessEventSet turns the wait on again.
void CPythonEventManager::Skip(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
		return;
	if (pSet->isWaiting)
	{
		pSet->isWaiting = false;
		pSet->iDelay = 0;
	}
	else
		pSet->iDelay = -1000;
}

bool CPythonEventManager::IsWait(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	return pSet && pSet->isWaiting;
}

void CPythonEventManager::EndEventProcess(int iIndex)
{
	// Called when a fade is over; without it the set would run no further commands.
	if (SEventSet* pSet = __GetEventSet(iIndex))
		pSet->isEffectPaused = false;
}

void CPythonEventManager::SelectAnswer(int iIndex, int iAnswer)
{
	// The index only proves that the dialog is still open. The packet carries the answer alone,
	// and the set isn't cleared here.
	if (!__GetEventSet(iIndex))
		return;
	if (IAbstractGameStream::IsInstance())
		IAbstractGameStream::Instance().SendScriptAnswerPacket(iAnswer);
}

void CPythonEventManager::SetEventHandler(int iIndex, PyObject* poEventHandler)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
	{
		TraceError("CPythonEventManager::SetEventHandler m_EventSetVector[iIndex=%d]==NULL", iIndex);
		return;
	}
	// Registering leaves a set without a handler, and CallObject skips a null one, so the window
	// has to be set before the first update or its calls are lost.
	pSet->poEventHandler.Set(poEventHandler);
}

void CPythonEventManager::SetInterfaceWindow(PyObject* poInterface)
{
	m_poInterface.Set(poInterface);
}

bool CPythonEventManager::SetLeftTimeString(const char* c_szFormat)
{
	if (!c_szFormat || !IsCountdownFormat(c_szFormat))
	{
		TraceError("CPythonEventManager::SetLeftTimeString - \"%.200s\" is not a format of one number; the countdown keeps its format",
			c_szFormat ? c_szFormat : "");
		return false;
	}
	m_strLeftTimeString = c_szFormat;
	return true;
}

void CPythonEventManager::SetTextStyle(const char* c_szFontName, int iLineHeight)
{
	// Zero or less keeps the present height. Height and font are shared, so they apply to the open
	// dialogs as well, but only from their next line, since __InsertLine is where a line gets its
	// font.
	if (iLineHeight > 0)
		s_iLineHeight = iLineHeight;
	s_strFontName = c_szFontName ? c_szFontName : "";
}

int CPythonEventManager::GetLineHeight() const
{
	return s_iLineHeight;
}

void CPythonEventManager::SetRestrictedCount(int iIndex, int iCount)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	if (!pSet)
	{
		TraceError("CPythonEventManager::SetRestrictedCount m_EventSetVector[iIndex=%d]==NULL", iIndex);
		return;
	}
	// Counted in bytes, as __AddText does. Zero or less would start a new line after each piece of
	// text.
	pSet->iRestrictedCharacterCount = iCount;
}

// Belongs before the text runs: a finished centred line keeps half the width it was finished with,
// and only the current line follows a later change.
void CPythonEventManager::SetEventSetWidth(int iIndex, int iWidth)
{
	if (SEventSet* pSet = __GetEventSet(iIndex))
		pSet->iWidth = iWidth;
}

void CPythonEventManager::SetVisibleLineCount(int iIndex, int iLineCount)
{
	if (SEventSet* pSet = __GetEventSet(iIndex))
		pSet->iVisibleLineCount = iLineCount;
}

void CPythonEventManager::SetVisibleStartLine(int iIndex, int iStartLine)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	// The cast turns a negative line into a huge number, so one test refuses both ends. A start
	// equal to the number of finished lines is allowed and shows just the current line.
	if (!pSet || uint32_t(iStartLine) > uint32_t(pSet->ScriptTextLineList.size()))
		return;
	pSet->iVisibleStartLine = iStartLine;
}

int CPythonEventManager::GetVisibleStartLine(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	return pSet ? pSet->iVisibleStartLine : 0;
}

int CPythonEventManager::GetLineCount(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	// The current line isn't counted, but the lines reserved for buttons and pictures are: 7
	// finished lines and a NEXT give 9.
	return pSet ? int(pSet->ScriptTextLineList.size()) + pSet->iAdjustLine : 0;
}

// Lets the window make room in the text: the current line and later ones move, while finished
// lines keep their height.
void CPythonEventManager::AddEventSetLocalYPosition(int iIndex, int iAddValue)
{
	if (SEventSet* pSet = __GetEventSet(iIndex))
		pSet->iyLocal += iAddValue;
}

int CPythonEventManager::GetEventSetLocalYPosition(int iIndex)
{
	SEventSet* pSet = __GetEventSet(iIndex);
	return pSet ? pSet->iyLocal : 0;
}
