#pragma once
// The chat: one log of the latest 300 lines of every kind and any number of chat sets (boards),
// each a filtered, scrolled or fading view onto the log at a place of its own (VIEW fades the
// lines out, EDIT shows them while the player types, LOG is the scrolled history); a queue of
// lines to append later; the ignore list; and the whisper conversations by name. Packet handlers
// and lower floors append through IAbstractChat; the scripts drive the rest through the `chat`
// module. Lines are pooled: a line that leaves the log leaves every set with it. Main thread only.
#include "base/Pool.h"
#include "base/Singleton.h"
#include "social/Whisper.h"
#include "ui/AbstractChat.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

class CGraphicTextInstance;
class CResource;
typedef struct _object PyObject;

class CPythonChat : public CSingleton<CPythonChat>, public IAbstractChat
{
public:
	enum
	{
		CHAT_LINE_MAX_NUM  = 300,
		CHAT_TYPE_COUNT    = 12,	// colours and filter entries
		SET_COLOR_COUNT    = 3,		// sets 0 to 2 keep a colour per line
		DELAYED_LINE_MAX   = 300,	// lines waiting; the oldest waiting line leaves past it
	};
	enum EBoardState { BOARD_STATE_VIEW, BOARD_STATE_EDIT, BOARD_STATE_LOG };

	struct SColor
	{
		float r = 0.0f, g = 0.0f, b = 1.0f, a = 1.0f;
	};

	struct SChatLine
	{
		virtual ~SChatLine() = default;
		int32_t               iType          = 0;
		float                 fAppendedTime  = 0.0f;
		SColor                akSetColor[SET_COLOR_COUNT];
		CGraphicTextInstance* pkText         = nullptr;	// from the text pool while the line is in the log
	};

	struct SChatSet
	{
		int32_t iX = 0, iY = 0, iHeight = 0, iStep = 17;
		float   fEndPos = 1.0f;
		int32_t iBoardState = BOARD_STATE_VIEW;
		std::vector<int32_t> vecModes = std::vector<int32_t>(CHAT_TYPE_COUNT, 1);
		int32_t iFeedX = 0, iFeedY = 0, iFeedWidth = 0, iFeedMaxLines = 4;
		float   fFeedSeconds = 8.0f;
		int32_t iLogWidth = 0;
		std::deque<SChatLine*> kShowingLines;
	};

	struct SDelayedLine
	{
		int32_t     iType = 0;
		std::string strText;
		uint32_t    dwDueTime = 0;
	};

	using CSingleton<CPythonChat>::Instance;
	using CSingleton<CPythonChat>::InstancePtr;
	using CSingleton<CPythonChat>::IsInstance;

	CPythonChat();
	~CPythonChat() override;

	// IAbstractChat
	void AppendChat(int iType, const char* c_szText) override;

	void AppendChatWithDelay(int iType, const char* c_szText, int iDelayMs);
	int  CreateChatSet(int iID);
	void Update(int iID);
	void Render(int iID);
	void SetBoardState(int iID, int iState);
	void SetPosition(int iID, int x, int y);
	void SetHeight(int iID, int iHeight);
	void SetStep(int iID, int iStep);				// a step below 1 is stored as 1
	void SetViewFeed(int iID, int iFeedX, int iFeedY, int iWidth, int iMaxLines, float fSeconds);
	void SetLogWidth(int iID, int iWidth);
	void ToggleChatMode(int iID, int iType);
	void EnableChatMode(int iID, int iType);
	void DisableChatMode(int iID, int iType);
	void SetEndPos(int iID, float fPos);
	void ArrangeShowingChat(int iID);
	int  GetLineCount(int iID) const;
	int  GetVisibleLineCount(int iID) const;
	int  GetLineStep(int iID) const;
	bool GetChatLineAt(int iID, int x, int y, std::string* pstrName, int* piLineY, int* piWidth, int* piType);
	void Close();
	void SetChatColor(int iType, int r, int g, int b);
	void IgnoreCharacter(const char* c_szName);
	bool IsIgnoreCharacter(const char* c_szName) const;
	void Destroy();

	// Whisper conversations.
	void CreateWhisper(const char* c_szName);
	bool GetWhisper(const char* c_szName, CWhisper** ppkWhisper);
	void AppendWhisper(int iType, const char* c_szName, const char* c_szText, bool bMine = false, const char* c_szTimeLabel = "",
	                   const char* c_szReadLabel = "", int iState = 0, const char* c_szReaction = "");
	void DeleteWhisper(const char* c_szName);
	void InitWhisper(PyObject* poHandler);	// "MakeWhisperButton" (name) per conversation, by name

	// What the tests and the module read.
	const SChatSet*               GetChatSet(int iID) const;
	const std::deque<SChatLine*>& GetLog() const           { return m_kChatLines; }
	const SColor&                 GetTypeColor(int iType) const;
	SColor&                       GetLineSetColor(SChatLine& rkLine, int iID);	// sets beyond 2 share one
	size_t                        GetDelayedLineCount() const { return m_kDelayedLines.size(); }
	size_t                        GetWhisperCount() const  { return m_kWhispers.size(); }
	CDynamicPool<SChatLine>&      GetLinePool()            { return m_kLinePool; }
	static bool                   IsFeedSeen();
	static void                   ResetFeedSeen();		// tests: the flag of a new process

	static CResource* GetChatFont();					// "Tahoma:13", else the default font

private:
	SChatSet* __GetSet(int iID);
	const SChatSet* __GetSet(int iID) const;
	void __SetMode(int iID, int iType, int iMode);	// -1 toggles
	void __ReleaseLine(SChatLine* pkLine);
	void __UpdateView(SChatSet& rkSet, int iID);
	void __UpdateEdit(SChatSet& rkSet, int iID);
	void __UpdateLog(SChatSet& rkSet, int iID);
	void __FlushDelayedLines();
	void __RenderFeed(SChatSet& rkSet, int iID);
	void __RenderWrappedLog(SChatSet& rkSet, int iID);
	void __ResetColors();
	float __Now() const;

	std::deque<SChatLine*>          m_kChatLines;
	std::list<SChatLine*>           m_kSpareLines;
	std::map<int, SChatSet>         m_kChatSets;
	std::map<std::string, CWhisper*> m_kWhispers;
	std::set<std::string>           m_kIgnores;
	std::list<SDelayedLine>         m_kDelayedLines;
	SColor                          m_akTypeColor[CHAT_TYPE_COUNT];
	SColor                          m_kOtherSetColor{1.0f, 0.0f, 0.0f, 1.0f};	// of every line in sets beyond 2
	CDynamicPool<SChatLine>         m_kLinePool;
};
