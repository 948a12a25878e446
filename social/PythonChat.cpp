/*
 * Keeps a bounded log of chat lines and shows it through chat sets, each with its own place, type
 * filter, scroll position and board state. The log's lines come from a pool, and the sets hold
 * plain pointers to them, so a line must leave every set before it is freed. AppendChat adds
 * lines, ArrangeShowingChat rebuilds a set's selection from the log, Update fades and places the
 * selected lines, and Render draws them. A line's text object is shared by the sets, so wrapping
 * or moving it for one affects the others. Whisper conversations are kept apart, by name.
 */
#include "social/PythonChat.h"

#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/Screen.h"
#include "script/AbstractApplication.h"
#include "script/PythonUtils.h"
#include "social/ChatMarkup.h"
#include "ui/MobileConfig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	// Width limit of a line shown unwrapped.
	constexpr float c_fChatLineLimit = 1600.0f;
	constexpr float c_fViewFadeSeconds = 5.0f;
	constexpr int   c_iViewKeptLines   = 4;	// the newest lines of a VIEW set that do not fade by count

	// Set once a set gets a feed width. From then on EDIT and LOG updates put lines back to
	// single-line form, since the feed leaves the shared texts wrapped.
	bool s_bFeedSeen = false;

	// Indexed by chat type, so the order of the rows must follow the type numbers.
	const CPythonChat::SColor c_akDefaultColors[CPythonChat::CHAT_TYPE_COUNT] = {
		{1.0f, 1.0f, 1.0f, 1.0f},					// talking
		{1.0f, 0.785f, 0.785f, 1.0f},				// info
		{1.0f, 0.902f, 0.73f, 1.0f},				// notice
		{0.542f, 1.0f, 0.949f, 1.0f},				// party
		{0.906f, 0.847f, 1.0f, 1.0f},				// guild
		{0.658f, 1.0f, 0.835f, 1.0f},				// command
		{0.658f, 1.0f, 0.835f, 1.0f},				// shout
		{74.0f / 255.0f, 225.0f / 255.0f, 74.0f / 255.0f, 1.0f},	// whisper
		{1.0f, 0.902f, 0.73f, 1.0f},				// big notice
		{1.0f, 1.0f, 1.0f, 1.0f},					// 9 to 11: white, as talking
		{1.0f, 1.0f, 1.0f, 1.0f},
		{1.0f, 1.0f, 1.0f, 1.0f},
	};
	// Blue, for a type outside the table.
	const CPythonChat::SColor c_kUnknownTypeColor{0.0f, 0.0f, 1.0f, 1.0f};

	uint32_t Pack(const CPythonChat::SColor& c_rk) { return PackColorARGBClamped(c_rk.r, c_rk.g, c_rk.b, c_rk.a); }

	void SetSingleLine(CGraphicTextInstance& rkText)
	{
		rkText.SetMultiLine(false);
		rkText.SetWordWrap(false);
		rkText.SetLimitWidth(c_fChatLineLimit);
	}

	void SetWrapped(CGraphicTextInstance& rkText, float fWidth)
	{
		rkText.SetMultiLine(true);
		rkText.SetWordWrap(true);
		rkText.SetLimitWidth(fWidth);
	}

	// Takes a tenth of what is left per call, not per second: 1, 0.9, 0.81 and so on. From 1 it
	// takes 22 calls to fall below the 0.1 at which a line is dropped.
	void Fade(float& rfAlpha) { rfAlpha -= rfAlpha / 10.0f; }

	class CChatScreen : public CScreen
	{
	public:
		void SetColor(uint32_t dwARGB) { __SetPackedDiffuseColor(dwARGB); }
	};
}

CPythonChat::CPythonChat() { __ResetColors(); }

CPythonChat::~CPythonChat() { Destroy(); }

bool CPythonChat::IsFeedSeen()    { return s_bFeedSeen; }
void CPythonChat::ResetFeedSeen() { s_bFeedSeen = false; }

// May still return null when the default font is missing too; AppendChat checks for that.
CResource* CPythonChat::GetChatFont()
{
	CResource* pkFont = CResourceManager::IsInstance() ? CResourceManager::Instance().GetTypeResourcePointer("Tahoma:13.fnt") : nullptr;
	return pkFont ? pkFont : GetDefaultFontResource();
}

void CPythonChat::__ResetColors()
{
	std::copy(std::begin(c_akDefaultColors), std::end(c_akDefaultColors), m_akTypeColor);
}

// 0 without an application object, so line ages then come out as 0 or less.
float CPythonChat::__Now() const
{
	return IAbstractApplication::IsInstance() ? IAbstractApplication::Instance().GetFrameTime() : 0.0f;
}

const CPythonChat::SColor& CPythonChat::GetTypeColor(int iType) const
{
	return iType >= 0 && iType < CHAT_TYPE_COUNT ? m_akTypeColor[iType] : c_kUnknownTypeColor;
}

// Each set fades its own color slot of a line, so fading in one window does not dim the line in
// another. Ids outside the slots share the single m_kOtherSetColor, across lines and sets alike.
CPythonChat::SColor& CPythonChat::GetLineSetColor(SChatLine& rkLine, int iID)
{
	return iID >= 0 && iID < SET_COLOR_COUNT ? rkLine.akSetColor[iID] : m_kOtherSetColor;
}

// Null for an id that was never created; the setters then do nothing.
CPythonChat::SChatSet* CPythonChat::__GetSet(int iID)
{
	const auto c_it = m_kChatSets.find(iID);
	return c_it == m_kChatSets.end() ? nullptr : &c_it->second;
}

const CPythonChat::SChatSet* CPythonChat::__GetSet(int iID) const
{
	const auto c_it = m_kChatSets.find(iID);
	return c_it == m_kChatSets.end() ? nullptr : &c_it->second;
}

const CPythonChat::SChatSet* CPythonChat::GetChatSet(int iID) const { return __GetSet(iID); }

// Lines.

void CPythonChat::AppendChat(int iType, const char* c_szText)
{
	// A null text becomes an empty line. A text containing "#ebvs" is dropped before a line is
	// taken from the pool.
	const char* c_szValue = c_szText ? c_szText : "";
	if (std::strstr(c_szValue, "#ebvs"))
		return;
	// Looked up before a line is allocated, so a missing font leaves the log unchanged.
	CResource* pkFont = GetChatFont();
	if (!pkFont)
	{
		TraceError("CPythonChat::AppendChat - CANNOT_FIND_DEFAULT_FONT");
		return;
	}
	SChatLine* pkLine = m_kLinePool.Alloc();
	pkLine->iType = iType;
	pkLine->pkText = CGraphicTextInstance::New();
	pkLine->pkText->SetValueString(c_szValue);
	pkLine->pkText->SetFont(pkFont);
	pkLine->pkText->SetBadgeTags(true);
	pkLine->fAppendedTime = __Now();
	// The color is copied per set slot now, so a later SetChatColor does not recolor lines already
	// in the log.
	for (SColor& rkColor : pkLine->akSetColor)
		rkColor = GetTypeColor(iType);

	m_kChatLines.push_back(pkLine);
	// Only one line is added per call, so removing one is enough to hold the limit.
	if (m_kChatLines.size() > CHAT_LINE_MAX_NUM)
	{
		SChatLine* pkOldest = m_kChatLines.front();
		m_kChatLines.pop_front();
		__ReleaseLine(pkOldest);
	}

	// An EDIT set is rebuilt, since its filter and scroll position decide whether the line shows.
	// Sets in other states take the line at the end, and their type filter applies at the next
	// ArrangeShowingChat.
	for (auto& rkPair : m_kChatSets)
	{
		SChatSet& rkSet = rkPair.second;
		if (rkSet.iBoardState == BOARD_STATE_EDIT)
		{
			ArrangeShowingChat(rkPair.first);
			continue;
		}
		rkSet.kShowingLines.push_back(pkLine);
		if (rkSet.kShowingLines.size() > CHAT_LINE_MAX_NUM)
			rkSet.kShowingLines.pop_front();
	}
}

// A line leaving the log leaves every set, so no set draws a line back in the pool.
void CPythonChat::__ReleaseLine(SChatLine* pkLine)
{
	for (auto& rkPair : m_kChatSets)
	{
		std::deque<SChatLine*>& rkShown = rkPair.second.kShowingLines;
		rkShown.erase(std::remove(rkShown.begin(), rkShown.end(), pkLine), rkShown.end());
	}
	// The line does not free its text by itself here, so the text goes back before the line
	// returns to the pool.
	CGraphicTextInstance::Delete(pkLine->pkText);
	pkLine->pkText = nullptr;
	m_kLinePool.Free(pkLine);
}

void CPythonChat::AppendChatWithDelay(int iType, const char* c_szText, int iDelayMs)
{
	SDelayedLine kLine;
	kLine.iType     = iType;
	kLine.strText   = c_szText ? c_szText : "";
	// With the clock at 10000 and a delay of 500 the line is due at 10500. A negative delay wraps
	// in the unsigned sum to an earlier time, so the line is due at once.
	kLine.dwDueTime = (CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0) + uint32_t(iDelayMs);
	// When the queue is full the line queued first is dropped, whatever its due time.
	m_kDelayedLines.push_back(std::move(kLine));
	if (m_kDelayedLines.size() > DELAYED_LINE_MAX)
		m_kDelayedLines.pop_front();
}

void CPythonChat::__FlushDelayedLines()
{
	const uint32_t c_dwNow = CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0;
	for (auto it = m_kDelayedLines.begin(); it != m_kDelayedLines.end();)
	{
		// Strictly later: a line due at 10500 appears from 10501 on. Lines due in the same call
		// appear in the order they were queued, not by due time.
		if (it->dwDueTime < c_dwNow)
		{
			// Copied because the erase destroys the entry before AppendChat uses its text.
			const SDelayedLine c_kLine = *it;
			it = m_kDelayedLines.erase(it);
			AppendChat(c_kLine.iType, c_kLine.strText.c_str());
		}
		else
			++it;
	}
}

// Sets.

int CPythonChat::CreateChatSet(int iID)
{
	// emplace keeps an existing set, so creating an id twice does not lose its settings or lines.
	m_kChatSets.emplace(iID, SChatSet());
	return iID;
}

void CPythonChat::SetBoardState(int iID, int iState)
{
	if (SChatSet* pk = __GetSet(iID))
	{
		pk->iBoardState = iState;
		// Rebuilt even when the state is the same, which brings back lines that fading had removed
		// from the set.
		ArrangeShowingChat(iID);
	}
}

void CPythonChat::SetPosition(int iID, int x, int y)
{
	if (SChatSet* pk = __GetSet(iID))
	{
		pk->iX = x;
		pk->iY = y;
	}
}

// Takes effect on the selection only at the next ArrangeShowingChat, which this does not call.
void CPythonChat::SetHeight(int iID, int iHeight)
{
	if (SChatSet* pk = __GetSet(iID))
		pk->iHeight = iHeight;
}

void CPythonChat::SetStep(int iID, int iStep)
{
	// At least 1, because ArrangeShowingChat and __UpdateEdit divide by the step.
	if (SChatSet* pk = __GetSet(iID))
		pk->iStep = std::max(1, iStep);
}

// A width of 0 or less turns the feed off and the plain VIEW display on. The line limit is at
// least 1, and a time of 0 or less becomes 5 seconds.
void CPythonChat::SetViewFeed(int iID, int iFeedX, int iFeedY, int iWidth, int iMaxLines, float fSeconds)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk)
		return;
	pk->iFeedX        = iFeedX;
	pk->iFeedY        = iFeedY;
	pk->iFeedWidth    = std::max(0, iWidth);
	pk->iFeedMaxLines = std::max(1, iMaxLines);
	pk->fFeedSeconds  = fSeconds <= 0.0f ? 5.0f : fSeconds;
	if (pk->iFeedWidth > 0)
		s_bFeedSeen = true;
}

// A width above 0 makes Render wrap the LOG state; 0 keeps it to single lines.
void CPythonChat::SetLogWidth(int iID, int iWidth)
{
	if (SChatSet* pk = __GetSet(iID))
		pk->iLogWidth = std::max(0, iWidth);
}

void CPythonChat::__SetMode(int iID, int iType, int iMode)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk || iType < 0 || iType >= int(pk->vecModes.size()))
		return;
	// A negative mode toggles: 1 - 1 gives 0 and 1 - 0 gives 1.
	pk->vecModes[size_t(iType)] = iMode < 0 ? 1 - pk->vecModes[size_t(iType)] : iMode;
	ArrangeShowingChat(iID);
}

void CPythonChat::ToggleChatMode(int iID, int iType)  { __SetMode(iID, iType, -1); }
void CPythonChat::EnableChatMode(int iID, int iType)  { __SetMode(iID, iType, 1); }
void CPythonChat::DisableChatMode(int iID, int iType) { __SetMode(iID, iType, 0); }

void CPythonChat::SetEndPos(int iID, float fPos)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk)
		return;
	// 0 is the old end of the log and 1 the newest. NaN is caught first because clamp would let it
	// through, and it would then never equal the stored position.
	fPos = std::isnan(fPos) ? 1.0f : std::clamp(fPos, 0.0f, 1.0f);
	if (fPos == pk->fEndPos)
		return;
	pk->fEndPos = fPos;
	ArrangeShowingChat(iID);
}

// Rebuilds the selection from the whole log: filter by type, pick the bottom line from the scroll
// position, then take lines upward until the height is used. The result runs from oldest to
// newest, the order the update and drawing code relies on.
void CPythonChat::ArrangeShowingChat(int iID)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk)
		return;
	SChatSet& rkSet = *pk;
	rkSet.kShowingLines.clear();
	std::vector<SChatLine*> vecFiltered;
	for (SChatLine* pkLine : m_kChatLines)
		if (pkLine->iType >= 0 && pkLine->iType < int(rkSet.vecModes.size()) && rkSet.vecModes[size_t(pkLine->iType)])
			vecFiltered.push_back(pkLine);

	const int c_iCount = int(vecFiltered.size());
	if (c_iCount > 0)
	{
		// With height 100 and step 20, 120 / 20 = 6 lines fit. Of 30 filtered lines, position 1
		// starts at 6 + 23 = 29, the newest, and position 0.5 at 6 + 11 = 17.
		const int c_iFit   = (rkSet.iHeight + rkSet.iStep) / rkSet.iStep;
		const int c_iShown = std::min(c_iCount, c_iFit);
		const int c_iLast  = c_iShown + int(float(c_iCount - c_iShown - 1) * rkSet.fEndPos);
		// When all lines fit, c_iLast can equal the count, so this holds the start to the newest
		// index: 3 lines start at 2.
		const int c_iStart = std::min(c_iCount - 1, c_iLast);
		int iRunning = 12;
		// With those numbers iRunning goes 12, 32, up to 112 and stops at 132, which is 6 lines.
		// Walking from new to old and pushing at the front keeps the oldest first.
		for (int i = c_iStart; i >= 0; --i)
		{
			if (rkSet.iHeight + rkSet.iStep <= iRunning)
				break;
			rkSet.kShowingLines.push_front(vecFiltered[size_t(i)]);
			iRunning += rkSet.iStep;
		}
	}

	// Without this trim a rebuild, such as the return from EDIT to VIEW, would bring expired lines
	// back into the feed until __UpdateView dropped them.
	if (rkSet.iFeedWidth > 0 && rkSet.iBoardState == BOARD_STATE_VIEW && GetMobileConfigOrDefault("FEED_OLD_TRIM") != 0.0f)
	{
		const float c_fNow = __Now();
		auto& rkShown = rkSet.kShowingLines;
		rkShown.erase(std::remove_if(rkShown.begin(), rkShown.end(),
			[&](const SChatLine* c_pk) { return c_fNow - c_pk->fAppendedTime >= rkSet.fFeedSeconds; }), rkShown.end());
		while (int(rkShown.size()) > rkSet.iFeedMaxLines)
			rkShown.pop_front();
	}
}

// Counts what the type filter lets through in the whole log, not just the lines that fit the
// window; the filter must match the one in ArrangeShowingChat.
int CPythonChat::GetLineCount(int iID) const
{
	const SChatSet* pk = __GetSet(iID);
	if (!pk)
		return 0;
	int iCount = 0;
	for (const SChatLine* c_pkLine : m_kChatLines)
		if (c_pkLine->iType >= 0 && c_pkLine->iType < int(pk->vecModes.size()) && pk->vecModes[size_t(c_pkLine->iType)])
			++iCount;
	return iCount;
}

int CPythonChat::GetVisibleLineCount(int iID) const
{
	const SChatSet* pk = __GetSet(iID);
	return pk ? int(pk->kShowingLines.size()) : 0;
}

int CPythonChat::GetLineStep(int iID) const
{
	const SChatSet* pk = __GetSet(iID);
	return pk ? pk->iStep : 0;
}

// Updates.

void CPythonChat::Update(int iID)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk)
		return;
	switch (pk->iBoardState)
	{
		case BOARD_STATE_VIEW: __UpdateView(*pk, iID); break;
		case BOARD_STATE_EDIT: __UpdateEdit(*pk, iID); break;
		case BOARD_STATE_LOG:  __UpdateLog(*pk, iID); break;
		default: break;
	}
	// Runs after the set was updated, so a line that comes due now gets its place at the next
	// Update. An unknown set id returns earlier and delivers nothing.
	__FlushDelayedLines();
}

void CPythonChat::__UpdateView(SChatSet& rkSet, int iID)
{
	const float c_fNow = __Now();
	// Walks a copy while the lines to keep are gathered in kKept, which replaces the set's list at
	// the end.
	const std::vector<SChatLine*> c_vecStart(rkSet.kShowingLines.begin(), rkSet.kShowingLines.end());
	std::deque<SChatLine*> kKept;
	const int c_iStart = int(c_vecStart.size());
	if (rkSet.iFeedWidth > 0)
	{
		// n counts the lines from this one to the newest. With 7 lines and a limit of 5, the two
		// oldest have n 7 and 6 and go at once, without a fade; expired ones fade out first.
		int n = c_iStart;
		for (SChatLine* pkLine : c_vecStart)
		{
			bool bRemove = false;
			if (n > rkSet.iFeedMaxLines)
				bRemove = true;
			else if (c_fNow - pkLine->fAppendedTime >= rkSet.fFeedSeconds)
			{
				float& rfAlpha = GetLineSetColor(*pkLine, iID).a;
				Fade(rfAlpha);
				bRemove = rfAlpha <= 0.1f;
			}
			if (!bRemove)
				kKept.push_back(pkLine);
			--n;
		}
		// No positions are set here, because __RenderFeed places the feed lines as it draws them.
		rkSet.kShowingLines.swap(kKept);
		return;
	}

	for (int k = 0; k < c_iStart; ++k)
	{
		SChatLine* pkLine = c_vecStart[size_t(k)];
		SColor& rkColor = GetLineSetColor(*pkLine, iID);
		bool bRemove = false;
		// c_iStart - k is 1 for the newest line. Of 6 lines, the two oldest have 6 and 5 and begin
		// to fade even while recent.
		if (c_fNow - pkLine->fAppendedTime >= c_fViewFadeSeconds || c_iStart - k > c_iViewKeptLines)
		{
			Fade(rkColor.a);
			bRemove = rkColor.a <= 0.1f;
		}
		if (!bRemove)
			kKept.push_back(pkLine);
		// Places lines upward from the set's y, the newest one step above it. A line dropped in
		// this pass leaves its gap until the next update.
		pkLine->pkText->SetPosition(float(rkSet.iX), float(rkSet.iY - (c_iStart - k) * rkSet.iStep), 0.0f);
		pkLine->pkText->SetColor(Pack(rkColor));
		pkLine->pkText->Update();
	}
	rkSet.kShowingLines.swap(kKept);
}

void CPythonChat::__UpdateEdit(SChatSet& rkSet, int iID)
{
	const int c_iCount    = int(rkSet.kShowingLines.size());
	const int c_iCapacity = rkSet.iHeight / rkSet.iStep + 1;
	// Height 100 and step 20 give a capacity of 6. With 6 lines the ramp is 2, so the targets from
	// the top are 0, 0.5 and then 1, which dims the upper edge. With 4 lines or fewer it is 0 and
	// all lines brighten.
	const int c_iRamp     = std::max(0, 2 - c_iCapacity + c_iCount);
	const float c_fIncrement = c_iRamp > 0 ? 1.0f / float(c_iRamp) : 0.0f;
	float fTarget = 0.0f;
	for (int k = 0; k < c_iCount; ++k)
	{
		SChatLine* pkLine = rkSet.kShowingLines[size_t(k)];
		SColor& rkColor = GetLineSetColor(*pkLine, iID);
		if (c_iRamp > 0)
		{
			// Moves a tenth of the way to the target per call, so a line that shifts up the window
			// dims gradually.
			rkColor.a += (fTarget - rkColor.a) / 10.0f;
			fTarget = std::min(fTarget + c_fIncrement, 1.0f);
		}
		else
			rkColor.a = std::min(rkColor.a + 0.05f, 1.0f);
		if (s_bFeedSeen)
			SetSingleLine(*pkLine->pkText);
		pkLine->pkText->SetPosition(float(rkSet.iX), float(rkSet.iY - (c_iCount - k) * rkSet.iStep), 0.0f);
		pkLine->pkText->SetColor(Pack(rkColor));
		pkLine->pkText->Update();
	}
}

// Stacks lines upward from the set's y, newest lowest. Alpha is left as it is, so a line that
// faded in this set's VIEW state stays dim here.
void CPythonChat::__UpdateLog(SChatSet& rkSet, int iID)
{
	int iOffset = 0;
	for (auto it = rkSet.kShowingLines.rbegin(); it != rkSet.kShowingLines.rend(); ++it)
	{
		SChatLine* pkLine = *it;
		iOffset -= rkSet.iStep;
		if (s_bFeedSeen)
			SetSingleLine(*pkLine->pkText);
		pkLine->pkText->SetPosition(float(rkSet.iX), float(rkSet.iY + iOffset), 0.0f);
		pkLine->pkText->SetColor(Pack(GetLineSetColor(*pkLine, iID)));
		pkLine->pkText->Update();
	}
}

// Drawing.

void CPythonChat::Render(int iID)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk)
		return;
	// The feed and the wrapped log place their own lines. The plain case draws at the positions of
	// the last Update, which must therefore run first.
	if (pk->iFeedWidth > 0 && pk->iBoardState == BOARD_STATE_VIEW)
		__RenderFeed(*pk, iID);
	else if (pk->iBoardState == BOARD_STATE_LOG && pk->iLogWidth > 0)
		__RenderWrappedLog(*pk, iID);
	else
		for (SChatLine* pkLine : pk->kShowingLines)
			pkLine->pkText->Render();
}

// Stacks boxes downward from iFeedY, oldest on top. Each text is wrapped first, as its line count
// decides the box height and where the next box begins.
void CPythonChat::__RenderFeed(SChatSet& rkSet, int iID)
{
	CChatScreen kScreen;
	float fCursor = float(rkSet.iFeedY);
	for (SChatLine* pkLine : rkSet.kShowingLines)
	{
		CGraphicTextInstance& rkText = *pkLine->pkText;
		const SColor& c_rkColor = GetLineSetColor(*pkLine, iID);
		SetWrapped(rkText, float(rkSet.iFeedWidth));
		rkText.SetPosition(float(rkSet.iFeedX + 8), fCursor + 2.0f, 0.0f);
		rkText.SetColor(Pack(c_rkColor));
		rkText.Update();
		int iWidth = 0;
		rkText.GetTextSize(&iWidth, nullptr);
		// At least 1, so an empty text still gets a box one step high. A wrapped text takes the
		// full feed width, a short one only its own.
		const int c_iLines = std::max(1, CWhisper::CountTextLines(rkText));
		if (c_iLines > 1 || iWidth > rkSet.iFeedWidth)
			iWidth = rkSet.iFeedWidth;
		// Two lines at step 16 make a box of 36; starting at 100, the next box begins at 136 + 3 =
		// 139.
		const float c_fBoxHeight = float(c_iLines * rkSet.iStep + 4);
		// The box has 62 percent of the text's alpha, so both fade together: 1.0 gives 158. The
		// clamp keeps the value within the 8 bits that are shifted to the top.
		const uint32_t c_dwAlpha = uint32_t(std::clamp(c_rkColor.a, 0.0f, 1.0f) * 0.62f * 255.0f);
		kScreen.SetColor(c_dwAlpha << 24 | 0x101418);
		// 16 wider than the text, which starts 8 in, so 8 remain on each side.
		kScreen.RenderRoundBar(float(rkSet.iFeedX), fCursor, float(rkSet.iFeedX + iWidth + 16), fCursor + c_fBoxHeight, 0.0f);
		rkText.Render();
		fCursor = std::trunc(fCursor + c_fBoxHeight) + 3.0f;
	}
}

// Draws from the newest line upward, moving the cursor by each text's wrapped height. With y 300,
// height 100 and step 20 the top is 180, and a three-line text first moves the cursor to 240.
void CPythonChat::__RenderWrappedLog(SChatSet& rkSet, int iID)
{
	const int c_iTop = rkSet.iY - rkSet.iHeight - rkSet.iStep;
	int iCursor = rkSet.iY;
	for (auto it = rkSet.kShowingLines.rbegin(); it != rkSet.kShowingLines.rend(); ++it)
	{
		CGraphicTextInstance& rkText = *(*it)->pkText;
		// Kept so that the shared text can return to the place __UpdateLog gave it.
		const float c_fX = rkText.GetPositionX(), c_fY = rkText.GetPositionY();
		SetWrapped(rkText, float(rkSet.iLogWidth));
		rkText.Update();
		iCursor -= std::max(1, CWhisper::CountTextLines(rkText)) * rkSet.iStep;
		const bool c_bInside = iCursor >= c_iTop;
		if (c_bInside)
		{
			rkText.SetPosition(float(rkSet.iX), float(iCursor), 0.0f);
			rkText.SetColor(Pack(GetLineSetColor(**it, iID)));
			rkText.Update();
			rkText.Render();
		}
		// Done before the break, so that the line that no longer fits is also restored to
		// single-line form.
		SetSingleLine(rkText);
		rkText.SetPosition(c_fX, c_fY, 0.0f);
		rkText.Update();
		if (!c_bInside)
			break;
	}
}

// Finds the speaker of the line under a point, in EDIT state only. x is checked against the left
// edge alone. The outputs may be null and are written only on success.
bool CPythonChat::GetChatLineAt(int iID, int x, int y, std::string* pstrName, int* piLineY, int* piWidth, int* piType)
{
	SChatSet* pk = __GetSet(iID);
	if (!pk || pk->iBoardState != BOARD_STATE_EDIT || pk->iX > x)
		return false;
	for (SChatLine* pkLine : pk->kShowingLines)
	{
		const int c_iTop = int(pkLine->pkText->GetPositionY());
		// A line covers its top up to, but not including, top + step, so neighbors do not both
		// match.
		if (y < c_iTop || y >= c_iTop + pk->iStep)
			continue;
		// The line under the point settles the result: another type, or a text without a speaker
		// name, ends the search with false.
		const int c_iType = pkLine->iType;
		if (c_iType != CHAT_TYPE_TALKING && c_iType != CHAT_TYPE_PARTY && c_iType != CHAT_TYPE_GUILD && c_iType != CHAT_TYPE_SHOUT)
			return false;
		std::string strName;
		if (!chat_markup::FindSpeakerName(pkLine->pkText->GetValueRef(), &strName))
			return false;
		int iWidth = 0;
		pkLine->pkText->GetTextSize(&iWidth, nullptr);
		if (pstrName)
			*pstrName = strName;
		if (piLineY)
			*piLineY = c_iTop;
		if (piWidth)
			*piWidth = iWidth;
		if (piType)
			*piType = c_iType;
		return true;
	}
	return false;
}

// Stamps the shown lines as appended at time 0, so they count as expired in VIEW once the frame
// clock has passed the fade time. The stamp is in the shared line, so other sets see it as well.
void CPythonChat::Close()
{
	for (auto& rkPair : m_kChatSets)
		for (SChatLine* pkLine : rkPair.second.kShowingLines)
			pkLine->fAppendedTime = 0.0f;
}

// Takes channels of 0 to 255 and applies to lines appended afterwards.
void CPythonChat::SetChatColor(int iType, int r, int g, int b)
{
	if (iType < 0 || iType >= CHAT_TYPE_COUNT)
		return;
	m_akTypeColor[iType] = SColor{float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f};
}

void CPythonChat::IgnoreCharacter(const char* c_szName)
{
	const std::string c_strName = c_szName ? c_szName : "";
	// A toggle: erase returns 0 for a name not in the list, which is then added, and a second call
	// removes it.
	if (!m_kIgnores.erase(c_strName))
		m_kIgnores.insert(c_strName);
}

bool CPythonChat::IsIgnoreCharacter(const char* c_szName) const
{
	return m_kIgnores.count(c_szName ? c_szName : "") != 0;
}

// The order matters: conversations go before CWhisper::DestroySystem, the sets go before the lines
// they point to, and the lines return to the pool before it is destroyed.
void CPythonChat::Destroy()
{
	for (auto& rkPair : m_kWhispers)
		CWhisper::Delete(rkPair.second);
	m_kWhispers.clear();
	m_kSpareLines.clear();
	m_kChatSets.clear();
	for (SChatLine* pkLine : m_kChatLines)
	{
		CGraphicTextInstance::Delete(pkLine->pkText);
		pkLine->pkText = nullptr;
		m_kLinePool.Free(pkLine);
	}
	m_kChatLines.clear();
	m_kLinePool.Destroy();
	CWhisper::DestroySystem();
	__ResetColors();
}

// Whispers.

void CPythonChat::CreateWhisper(const char* c_szName)
{
	// An existing conversation is kept, so calling this again does not lose its messages.
	const std::string c_strName = c_szName ? c_szName : "";
	if (!m_kWhispers.count(c_strName))
		m_kWhispers[c_strName] = CWhisper::New();
}

bool CPythonChat::GetWhisper(const char* c_szName, CWhisper** ppkWhisper)
{
	const auto c_it = m_kWhispers.find(c_szName ? c_szName : "");
	if (c_it == m_kWhispers.end())
		return false;
	// A null pointer makes this a plain test for existence. The whisper stays owned by m_kWhispers
	// and must not be used after DeleteWhisper or Destroy.
	if (ppkWhisper)
		*ppkWhisper = c_it->second;
	return true;
}

void CPythonChat::AppendWhisper(int iType, const char* c_szName, const char* c_szText, bool bMine, const char* c_szTimeLabel,
                                const char* c_szReadLabel, int iState, const char* c_szReaction)
{
	// The first message from a name opens its conversation, so callers need no CreateWhisper
	// before.
	CreateWhisper(c_szName);
	CWhisper* pkWhisper = nullptr;
	if (GetWhisper(c_szName, &pkWhisper))
		pkWhisper->AppendChat(iType, c_szText, bMine, c_szTimeLabel, c_szReadLabel, iState, c_szReaction);
}

void CPythonChat::DeleteWhisper(const char* c_szName)
{
	const auto c_it = m_kWhispers.find(c_szName ? c_szName : "");
	if (c_it == m_kWhispers.end())
		return;
	// Deleted before the erase, which removes only the entry with the pointer.
	CWhisper::Delete(c_it->second);
	m_kWhispers.erase(c_it);
}

void CPythonChat::InitWhisper(PyObject* poHandler)
{
	// The handler may open or close conversations: walk a copy of the names.
	std::vector<std::string> vecNames;
	for (const auto& c_rkPair : m_kWhispers)
		vecNames.push_back(c_rkPair.first);
	// A conversation the handler closes during the walk is still reported, and one it opens is
	// not.
	for (const std::string& c_rstrName : vecNames)
		PyCallMethod(poHandler, "MakeWhisperButton", K4Py_BuildValue("(s)", c_rstrName.c_str()));
}
