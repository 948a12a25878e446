#pragma once
// The quest and NPC dialog engine. Each registered dialog script becomes an event set: its
// parsed commands plus the text lines, colour, timing and buttons of one dialog box. The quest
// window drives a set each frame (update, then render); the commands reveal the text letter by
// letter and call the set's script window (buttons, questions, images, fades), the interface
// window (quest buttons, results), the world's mini-map and the application's event camera.
//
// Script callbacks may clear or destroy sets while a set runs: after every call the engine
// checks that the slot still holds the same set and stops otherwise. Main thread only.
#include "base/Pool.h"
#include "base/Singleton.h"
#include "game/EventScript.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CGraphicTextInstance;

class CPythonEventManager : public CSingleton<CPythonEventManager>
{
public:
	// The command ids, in the order the constructor fills the table.
	enum EEventType
	{
		EVENT_TYPE_LETTER, EVENT_TYPE_COLOR, EVENT_TYPE_DELAY, EVENT_TYPE_ENTER, EVENT_TYPE_WAIT, EVENT_TYPE_CLEAR,
		EVENT_TYPE_QUESTION, EVENT_TYPE_NEXT, EVENT_TYPE_DONE, EVENT_TYPE_LEFT_IMAGE, EVENT_TYPE_TOP_IMAGE,
		EVENT_TYPE_BACKGROUND_IMAGE, EVENT_TYPE_IMAGE, EVENT_TYPE_ADD_MAP_SIGNAL, EVENT_TYPE_CLEAR_MAP_SIGNAL,
		EVENT_TYPE_SET_MESSAGE_POSITION, EVENT_TYPE_ADJUST_MESSAGE_POSITION, EVENT_TYPE_SET_CENTER_MAP_POSITION,
		EVENT_TYPE_QUEST_BUTTON, EVENT_TYPE_QUEST_BUTTON_CLOSE, EVENT_TYPE_SLEEP, EVENT_TYPE_SET_CAMERA,
		EVENT_TYPE_BLEND_CAMERA, EVENT_TYPE_RESTORE_CAMERA, EVENT_TYPE_FADE_OUT, EVENT_TYPE_FADE_IN,
		EVENT_TYPE_WHITE_OUT, EVENT_TYPE_WHITE_IN, EVENT_TYPE_CLEAR_TEXT, EVENT_TYPE_TEXT_HORIZONTAL_ALIGN_CENTER,
		EVENT_TYPE_TITLE_IMAGE, EVENT_TYPE_RUN_CINEMA, EVENT_TYPE_DUNGEON_RESULT, EVENT_TYPE_ITEM_NAME,
		EVENT_TYPE_MONSTER_NAME, EVENT_TYPE_COLOR256, EVENT_TYPE_WINDOW_SIZE, EVENT_TYPE_INPUT,
		EVENT_TYPE_CONFIRM_WAIT, EVENT_TYPE_END_CONFIRM_WAIT, EVENT_TYPE_INSERT_IMAGE, EVENT_TYPE_SELECT_ITEM,
		EVENT_TYPE_COUNT,
	};

	enum
	{
		BOX_VISIBLE_LINE_COUNT = 5,
		BUTTON_TYPE_NEXT       = 0,
		BUTTON_TYPE_DONE       = 1,
		BUTTON_TYPE_CANCEL     = 2,
		EVENT_SET_LIMIT        = 256,	// live sets; a further registration is refused
		EVENT_COMMAND_LIMIT    = 1 << 18,	// commands not yet run, over every live set (one script of the longest kind)
		DEFAULT_LINE_HEIGHT    = 16,
		DEFAULT_LETTER_DELAY   = 10,
		DEFAULT_LINE_LIMIT     = 30,
	};

	struct STextLine
	{
		int                   ixLocal   = 0;
		int                   iyLocal   = 0;
		CGraphicTextInstance* pInstance = nullptr;
	};

	struct SEventSet
	{
		int                    ix = 0, iy = 0;			// text origin on the screen
		int                    iWidth = 0;
		int                    iyLocal = 0;				// y of the current line below the origin
		bool                   isWaiting = false;
		int                    iDelay = 0;				// milliseconds before the next command
		int                    iCurrentLetter = 0;		// bytes on the current line
		float                  fr = 1.0f, fg = 1.0f, fb = 1.0f;
		std::string            strCurrentLine;
		CGraphicTextInstance*  pCurrentTextLine = nullptr;
		std::vector<STextLine> ScriptTextLineList;		// finished lines
		bool                   isConfirmWait = false;
		CGraphicTextInstance*  pConfirmTimeTextLine = nullptr;
		uint32_t               dwConfirmEndTime = 0;	// seconds of the multimedia clock
		CEventScript           ScriptGroup;				// the commands not yet run
		int                    iVisibleStartLine = 0;
		int                    iVisibleLineCount = BOX_VISIBLE_LINE_COUNT;
		int                    iAdjustLine = 0;			// lines of buttons and inserted images
		int                    iLetterDelay = DEFAULT_LETTER_DELAY;
		int                    iRestrictedCharacterCount = DEFAULT_LINE_LIMIT;
		bool                   isTextCenterMode = false;
		bool                   isEffectPaused = false;
		CScriptObjectRef       poEventHandler;			// the set's script window
		uint32_t               dwSerial = 0;			// changes with every registration of this record
	};

	CPythonEventManager();
	~CPythonEventManager() override;

	// Registration: an index, or -1 (missing file, parse failure, every one of the live slots taken).
	int  RegisterEventSet(const char* c_szFileName);		// read through the pack manager
	int  RegisterEventSetFromString(const std::string& c_rstrScript);	// RUN_CINEMA first: its file instead
	void ClearEventSet(int iIndex);

	void SetEventHandler(int iIndex, PyObject* poEventHandler);
	void SetInterfaceWindow(PyObject* poInterface);
	// A format with exactly one integer conversion ("%d" or "%i", flags and width allowed) and any
	// "%%"; false, the format kept, otherwise.
	bool SetLeftTimeString(const char* c_szFormat);
	const std::string& GetLeftTimeString() const { return m_strLeftTimeString; }
	void SetTextStyle(const char* c_szFontName, int iLineHeight);	// height only when above 0
	int  GetLineHeight() const;

	void SetRestrictedCount(int iIndex, int iCount);
	void SetEventSetWidth(int iIndex, int iWidth);
	void SetVisibleLineCount(int iIndex, int iLineCount);
	void SetVisibleStartLine(int iIndex, int iStartLine);	// only up to the finished line count
	int  GetVisibleStartLine(int iIndex);
	int  GetLineCount(int iIndex);						// finished lines + button and image lines
	void AddEventSetLocalYPosition(int iIndex, int iAddValue);
	int  GetEventSetLocalYPosition(int iIndex);
	void InsertText(int iIndex, const char* c_szText, int iXOffset = 0);

	void UpdateEventSet(int iIndex, int ix, int iy);	// runs the commands that are due
	void RenderEventSet(int iIndex);
	void Skip(int iIndex);
	bool IsWait(int iIndex);
	void EndEventProcess(int iIndex);					// a fade finished
	void SelectAnswer(int iIndex, int iAnswer);			// sends the answer for a valid index
	void ProcessEventSet(int iIndex);					// one command of a registered set

	void Destroy();	// every set and line deleted; indexes held by scripts become invalid

	// The command id of a word (a leading "/" is the closing form), -1 for an unknown one.
	int GetCommandType(const std::string& c_rstrWord) const;

	// Reading the state (the quest window's tests, the tools).
	const SEventSet* GetEventSet(int iIndex) const;	// null for an empty slot or an index outside the table
	size_t           GetSlotCount() const { return m_EventSetVector.size(); }

private:
	SEventSet* __GetEventSet(int iIndex) const;
	bool       __IsLive(int iIndex, const SEventSet* c_pSet, uint32_t dwSerial) const;
	int        __GetBlankEventSetIndex();
	void       __InitEventSet(SEventSet& rkSet);
	int        __RegisterParsedSet(SEventSet* pSet);	// a slot for a parsed, initialised set
	size_t     __GetPendingCommandCount() const;
	void       __ReleaseEventSet(SEventSet* pSet);
	void       __InsertLine(SEventSet& rkSet, bool bCenter = false, int iXOffset = 0);
	void       __ClearLine(SEventSet& rkSet);
	void       __AddText(SEventSet& rkSet, const std::string& c_rstrText, int iColorMode);
	void       __AddSpace(SEventSet& rkSet, int iSpace);
	void       __PlaceLines(SEventSet& rkSet);
	CGraphicTextInstance* __GetTextLine();
	void       __ReturnTextLine(CGraphicTextInstance* pInstance);
	// Runs the command; false when the set is no longer the same live set afterwards.
	bool       __RunCommand(int iIndex, SEventSet* pSet, const CEventScript::SEventCommand& c_rkCommand);
	bool       __EndConfirmWait(int iIndex, SEventSet* pSet, uint32_t dwSerial);

	// One command being run: its set, its words and whether it is the closing form.
	struct SCommandCall
	{
		int                                 iIndex;
		SEventSet*                          pSet;
		SEventSet&                          rkSet;
		const CEventScript::SEventCommand& rkCommand;
		int                                 iType;
		bool                                bClosing;
		uint32_t                            dwSerial;	// the set's serial before the command ran

		const std::string& Arg(const char* c_szName) const;
		int                Int(const char* c_szName) const;
		double             Float(const char* c_szName) const;
	};
	// A command's handler; false when the set is no longer the same live set afterwards.
	using TCommandHandler = bool (CPythonEventManager::*)(const SCommandCall& c_rkCall);
	static const TCommandHandler ms_apfnCommands[EVENT_TYPE_COUNT];

	bool __IsCallLive(const SCommandCall& c_rkCall) const;
	bool __RunLetter(const SCommandCall& c_rkCall);
	bool __RunColor(const SCommandCall& c_rkCall);	// "color" and "color256"
	bool __RunDelay(const SCommandCall& c_rkCall);
	bool __RunEnter(const SCommandCall& c_rkCall);
	bool __RunWait(const SCommandCall& c_rkCall);
	bool __RunClear(const SCommandCall& c_rkCall);	// "clear" and "clear_text"
	bool __RunQuestion(const SCommandCall& c_rkCall);
	bool __RunNext(const SCommandCall& c_rkCall);
	bool __RunDone(const SCommandCall& c_rkCall);
	bool __RunFrameImage(const SCommandCall& c_rkCall);	// the left, top, background and title images
	bool __RunImage(const SCommandCall& c_rkCall);
	bool __RunAddMapSignal(const SCommandCall& c_rkCall);
	bool __RunClearMapSignal(const SCommandCall& c_rkCall);
	bool __RunSetCenterMapPosition(const SCommandCall& c_rkCall);
	bool __RunQuestButton(const SCommandCall& c_rkCall);
	bool __RunQuestButtonClose(const SCommandCall& c_rkCall);
	bool __RunSleep(const SCommandCall& c_rkCall);
	bool __RunSetCamera(const SCommandCall& c_rkCall);
	bool __RunBlendCamera(const SCommandCall& c_rkCall);
	bool __RunRestoreCamera(const SCommandCall& c_rkCall);
	bool __RunFade(const SCommandCall& c_rkCall);	// fade out, fade in, white out, white in
	bool __RunTextAlignCenter(const SCommandCall& c_rkCall);
	bool __RunDungeonResult(const SCommandCall& c_rkCall);
	bool __RunItemName(const SCommandCall& c_rkCall);
	bool __RunMonsterName(const SCommandCall& c_rkCall);
	bool __RunWindowSize(const SCommandCall& c_rkCall);
	bool __RunInput(const SCommandCall& c_rkCall);
	bool __RunConfirmWait(const SCommandCall& c_rkCall);
	bool __RunEndConfirmWait(const SCommandCall& c_rkCall);
	bool __RunInsertImage(const SCommandCall& c_rkCall);
	bool __RunSelectItem(const SCommandCall& c_rkCall);

	std::unordered_map<std::string, int> m_kCommandMap;
	std::vector<SEventSet*>              m_EventSetVector;	// the slots; null is free
	CDynamicPool<SEventSet>              m_EventSetPool;
	std::vector<CGraphicTextInstance*>   m_TextLinePool;	// every instance made here
	std::vector<CGraphicTextInstance*>   m_FreeTextLines;
	CScriptObjectRef                     m_poInterface;
	std::string                          m_strLeftTimeString;
	uint32_t                             m_dwNextSerial = 0;
};
