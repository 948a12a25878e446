/*
 * Holds the lines of one whisper conversation and answers what lies under a point of the last
 * render. A received message is one line; a sent one is split into single-line pieces that stay
 * side by side in m_kLines. The first piece carries the message's text, hash and reaction, the
 * last one shows its time label. Marking, trimming and resizing rely on that order. Lines come
 * from a shared pool and go back through __FreeLine, and the hit records are emptied whenever
 * lines are removed.
 */
#include "social/Whisper.h"

#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicTextInstance.h"
#include "script/AbstractApplication.h"
#include "social/ChatMarkup.h"

#include <algorithm>
#include <cstdio>

namespace
{
	constexpr uint32_t c_dwSentTextColor    = 0xFFE9EDEF;
	constexpr uint32_t c_dwNoticeTextColor  = 0xFF9AA0A6;
	constexpr uint32_t c_dwTimeLabelColor   = 0xFF9AA0A6;
	constexpr float    c_fSingleLineLimit   = 1600.0f;
	// Used for measuring in SplitText and for the lines themselves, so that both reckon with the
	// same image width.
	constexpr int      c_iBadgeSize         = 16;
	constexpr float    c_fTimeColumnDefault = 30.0f;

	float s_fTimeColumnWidth = 0.0f;	// kept once measured above 0

	CResource* FontOrDefault(const char* c_szName)
	{
		CResource* pkFont = CResourceManager::IsInstance() ? CResourceManager::Instance().GetTypeResourcePointer(c_szName) : nullptr;
		return pkFont ? pkFont : GetDefaultFontResource();
	}

	uint32_t ReceivedColor(int iType)
	{
		// Packed as alpha, red, green, blue: 0.632 * 255 is about 161, the A1 in the green byte.
		switch (iType)
		{
			case CWhisper::WHISPER_TYPE_GM:     return 0xFFFFA100;	// (1, 0.632, 0, 1)
			case CWhisper::WHISPER_TYPE_SYSTEM: return 0xFFFFC8C8;	// (1, 0.785, 0.785, 1)
			default:                            return 0xFFFFFFFF;
		}
	}

	std::string OrEmpty(const char* c_sz) { return c_sz ? c_sz : ""; }
}

CResource* GetWhisperBubbleFont() { return FontOrDefault("Tahoma:13.fnt"); }
CResource* GetWhisperLabelFont()  { return FontOrDefault("Tahoma:11.fnt"); }

CWhisper::CWhisper() = default;

CWhisper::~CWhisper() { Clear(); }

CDynamicPool<CWhisper>& CWhisper::GetPool()
{
	static CDynamicPool<CWhisper> s_kPool;
	return s_kPool;
}

CDynamicPool<CWhisper::SChatLine>& CWhisper::GetLinePool()
{
	static CDynamicPool<SChatLine> s_kPool;
	return s_kPool;
}

CWhisper* CWhisper::New()
{
	CWhisper* pk = GetPool().Alloc();
	// The pool may hand back an object that was used before, so the box, the counter and the lines
	// start from their defaults.
	pk->Clear();
	return pk;
}

void CWhisper::Delete(CWhisper* pkWhisper)
{
	if (!pkWhisper)
		return;
	pkWhisper->Clear();
	GetPool().Free(pkWhisper);
}

void CWhisper::Clear()
{
	// The queue holds plain pointers; emptying it alone would not give the lines back to their
	// pool.
	for (SChatLine* pkLine : m_kLines)
		__FreeLine(pkLine);
	m_kLines.clear();
	m_kSpareLines.clear();
	m_vecMarkHits.clear();
	m_vecBubbleHits.clear();
	m_byUnreadCount  = 0;
	m_fLineStep      = 16.0f;
	m_fBoxWidth      = 300.0f;
	m_fBoxHeight     = 120.0f;
	m_fEndPosition   = 1.0f;
	m_fContentHeight = 0.0f;
}

void CWhisper::__FreeLine(SChatLine* pkLine)
{
	// Both texts are released before the line is reset, because the reset drops the line's
	// pointers to them.
	CGraphicTextInstance::Delete(pkLine->pkText);
	CGraphicTextInstance::Delete(pkLine->pkTimeText);
	*pkLine = SChatLine();
	GetLinePool().Free(pkLine);
}

// Time labels.

std::string CWhisper::MakeTimeLabel(int64_t iTimeStamp)
{
	// Shifts the stamp by three hours, then cuts it to one day: 0 gives 03:00, and 86399 becomes
	// 97199, then 10799, which is 02:59.
	int64_t t = iTimeStamp + 10800;
	if (t < 0)
		t = 0;
	t %= 86400;
	char szLabel[16];
	std::snprintf(szLabel, sizeof(szLabel), "%02d:%02d", int(t / 3600), int((t % 3600) / 60));
	return szLabel;
}

std::string CWhisper::GetCurrentTimeLabel()
{
	// Without the application the stamp is 0 and the label reads 03:00.
	return MakeTimeLabel(IAbstractApplication::IsInstance() ? IAbstractApplication::Instance().GetGlobalTimeStamp() : 0);
}

// Measured once on a sample label and then shared by all whispers. The default is returned without
// being stored, so a later call measures again once a font is there.
float CWhisper::GetTimeColumnWidth()
{
	if (s_fTimeColumnWidth > 0.0f)
		return s_fTimeColumnWidth;
	CResource* pkFont = GetWhisperLabelFont();
	if (!pkFont)
		return c_fTimeColumnDefault;
	CGraphicTextInstance kText;
	kText.SetFont(pkFont);
	kText.SetValue("00:00");
	kText.Update();
	int iWidth = 0;
	kText.GetTextSize(&iWidth, nullptr);
	if (iWidth <= 0)
		return c_fTimeColumnDefault;
	s_fTimeColumnWidth = float(iWidth);
	return s_fTimeColumnWidth;
}

float CWhisper::GetPieceWidth() const
{
	// With a box of 300 and a time column of 30 this is 300 - 12 - 35 - 14 = 239. The floor of 20
	// keeps the width positive in a very narrow box.
	return std::max(20.0f, m_fBoxWidth - 12.0f - (GetTimeColumnWidth() + 5.0f) - 14.0f);
}

float CWhisper::GetLineWidth(int iType) const
{
	if (iType == WHISPER_TYPE_NOTICE)
		return c_fSingleLineLimit;
	// Same deductions as for a sent piece, without the final 14: 300 - 12 - 35 = 253.
	if (IsBubbleType(iType))
		return m_fBoxWidth - 12.0f - (GetTimeColumnWidth() + 5.0f);
	return m_fBoxWidth;
}

int CWhisper::CountTextLines(CGraphicTextInstance& rkText)
{
	rkText.Update();
	const std::vector<const SGlyphInfo*>& c_rvecGlyphs = rkText.GetGlyphs();
	if (c_rvecGlyphs.empty())
		return 0;
	if (!rkText.IsMultiLine())
		return 1;
	int   iLines = 1;
	float fX     = 0.0f;
	const float c_fLimit = rkText.GetLimitWidth();
	for (size_t i = 0; i < c_rvecGlyphs.size(); ++i)
	{
		const SGlyphInfo& c_rkGlyph = *c_rvecGlyphs[i];
		// The second argument tells whether this glyph's cell would pass the limit: at fX 95 with
		// a cell of 8 and a limit of 100 it is true, as 103 > 100. On a break the glyph itself
		// opens the new line.
		if (rkText.IsLineBreakAt(i, fX + float(c_rkGlyph.wCellWidth) > c_fLimit))
		{
			++iLines;
			fX = 0.0f;
		}
		fX += c_rkGlyph.fAdvance;
	}
	return iLines;
}

// Splitting.

std::vector<std::string> CWhisper::SplitText(const std::string& c_rstrText, float fPieceWidth)
{
	CResource* pkFont = GetWhisperBubbleFont();
	// An empty text still gives one piece, so an empty sent message gets a line of its own.
	if (!pkFont || c_rstrText.empty())
		return {c_rstrText};

	CGraphicTextInstance kMeasure;
	kMeasure.SetFont(pkFont);
	kMeasure.SetImageSize(c_iBadgeSize);
	auto Width = [&kMeasure](const std::string& c_rstr) {
		kMeasure.SetValue(c_rstr);
		kMeasure.Update();
		int iWidth = 0;
		kMeasure.GetTextSize(&iWidth, nullptr);
		return float(iWidth);
	};

	// A first token wider than the piece stays whole: no unit or character is ever cut.
	return chat_markup::SplitPieces(c_rstrText, fPieceWidth, GetTextCodePage(), Width);
}

// Lines.

CWhisper::SChatLine* CWhisper::__AppendLine(int iType, const std::string& c_rstrText, bool bMine, bool bLastPiece)
{
	// Without a font nothing is queued and the caller gets null. Otherwise the line is already in
	// the queue on return, and the caller adds its label, hash and marks.
	CResource* pkFont = GetWhisperBubbleFont();
	if (!pkFont)
	{
		TraceError("CWhisper::__AppendLine - CANNOT_FIND_DEFAULT_FONT");
		return nullptr;
	}
	SChatLine* pkLine = GetLinePool().Alloc();
	*pkLine = SChatLine();
	pkLine->bMine      = bMine;
	pkLine->bLastPiece = bLastPiece;
	pkLine->iType      = iType;

	CGraphicTextInstance* pkText = CGraphicTextInstance::New();
	pkLine->pkText = pkText;
	pkText->SetValue(c_rstrText);
	pkText->SetFont(pkFont);
	pkText->SetImageSize(c_iBadgeSize);
	// Received text wraps inside the box. Sent text was split to width beforehand, so each piece
	// is a single line aligned to the right.
	if (!bMine)
	{
		if (iType == WHISPER_TYPE_NOTICE)
		{
			pkText->SetMultiLine(false);
			pkText->SetLimitWidth(c_fSingleLineLimit);
			pkText->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
			pkText->SetColor(c_dwNoticeTextColor);
		}
		else
		{
			pkText->SetMultiLine(true);
			pkText->SetLimitWidth(GetLineWidth(iType));
			pkText->SetWordWrap(true);
			pkText->SetLineHeight(m_fLineStep);
			pkText->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
			pkText->SetColor(ReceivedColor(iType));
		}
	}
	else
	{
		pkText->SetMultiLine(false);
		pkText->SetLimitWidth(c_fSingleLineLimit);
		pkText->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_RIGHT);
		pkText->SetColor(c_dwSentTextColor);
	}
	m_kLines.push_back(pkLine);
	__UpdateAllTexts();
	return pkLine;
}

void CWhisper::__UpdateAllTexts()
{
	for (SChatLine* pkLine : m_kLines)
	{
		pkLine->pkText->Update();
		if (pkLine->pkTimeText)
			pkLine->pkTimeText->Update();
	}
}

void CWhisper::__SetTimeLabel(SChatLine& rkLine, const std::string& c_rstrLabel)
{
	// The string is kept even without a font; bHasTimeLabel is set only once there is a text to
	// draw.
	rkLine.strTimeLabel = c_rstrLabel;
	CResource* pkFont = GetWhisperLabelFont();
	if (!pkFont)
		return;
	if (!rkLine.pkTimeText)
		rkLine.pkTimeText = CGraphicTextInstance::New();
	rkLine.pkTimeText->SetFont(pkFont);
	rkLine.pkTimeText->SetValue(c_rstrLabel);
	rkLine.pkTimeText->SetColor(c_dwTimeLabelColor);
	rkLine.pkTimeText->Update();
	rkLine.bHasTimeLabel = true;
}

// A received message becomes one line directly. A sent one first fills a template, whose marks
// __AppendSentPieces copies to each piece. An empty or null time label stands for the current
// time.
void CWhisper::AppendChat(int iType, const char* c_szText, bool bMine, const char* c_szTimeLabel, const char* c_szReadLabel,
                          int iState, const char* c_szReaction)
{
	const std::string c_strText     = OrEmpty(c_szText);
	const std::string c_strGiven    = OrEmpty(c_szTimeLabel);
	const std::string c_strLabel    = c_strGiven.empty() ? GetCurrentTimeLabel() : c_strGiven;
	const std::string c_strReaction = OrEmpty(c_szReaction);
	if (!bMine)
	{
		// Stops at 255, where the byte would wrap to 0; notices do not count as unread.
		if (iType != WHISPER_TYPE_NOTICE && m_byUnreadCount < 255)
			++m_byUnreadCount;
		SChatLine* pkLine = __AppendLine(iType, c_strText, false, true);
		if (!pkLine)
			return;
		if (IsBubbleType(iType))
			__SetTimeLabel(*pkLine, c_strLabel);
		else
			pkLine->strTimeLabel = c_strLabel;
		pkLine->strMessage  = c_strText;
		pkLine->dwHash      = chat_markup::HashWhisperText(c_strText);
		pkLine->strReaction = c_strReaction;
		__TrimToCap();
		return;
	}

	SChatLine kTemplate;
	kTemplate.iType        = iType;
	kTemplate.strTimeLabel = c_strLabel;
	kTemplate.strReadLabel = OrEmpty(c_szReadLabel);
	// A read label outranks iState. Without one, a state of 3 gives failed with code 3, -1 gives
	// pending and 0 gives neither.
	kTemplate.bRead        = !kTemplate.strReadLabel.empty();
	if (!kTemplate.bRead)
	{
		kTemplate.bFailed      = iState > 0;
		kTemplate.iFailureCode = iState > 0 ? iState : 0;
		kTemplate.bPending     = iState < 0;
	}
	kTemplate.strMessage  = c_strText;
	kTemplate.strReaction = c_strReaction;
	kTemplate.dwHash      = chat_markup::HashWhisperText(c_strText);
	__AppendSentPieces(c_strText, &kTemplate);
	__TrimToCap();
}

// The template is only read. It may be a line of the old queue, as in SetBoxSize, and must then
// stay alive until this returns.
void CWhisper::__AppendSentPieces(const std::string& c_rstrText, SChatLine* pkTemplate)
{
	const std::vector<std::string> c_vecPieces = SplitText(c_rstrText, GetPieceWidth());
	const size_t n = c_vecPieces.size();
	for (size_t k = 0; k < n; ++k)
	{
		SChatLine* pkLine = __AppendLine(pkTemplate->iType, c_vecPieces[k], true, k + 1 == n);
		if (!pkLine)
			return;
		pkLine->bRead        = pkTemplate->bRead;
		pkLine->strReadLabel = pkTemplate->strReadLabel;
		pkLine->bFailed      = pkTemplate->bFailed;
		pkLine->iFailureCode = pkTemplate->iFailureCode;
		pkLine->bPending     = pkTemplate->bPending;
		// Only the last piece shows the time, yet each keeps the string, because SetBoxSize
		// rebuilds a message from its first piece alone.
		if (k + 1 == n)
			__SetTimeLabel(*pkLine, pkTemplate->strTimeLabel);
		else
			pkLine->strTimeLabel = pkTemplate->strTimeLabel;
		if (k == 0)
		{
			pkLine->bFirstPiece = true;
			pkLine->strMessage  = pkTemplate->strMessage;
			pkLine->dwHash      = pkTemplate->dwHash;
			pkLine->strReaction = pkTemplate->strReaction;
		}
	}
}

// Drops whole messages, so no piece is left without its first one. The queue can end below the
// cap: one line too many with a three-piece message in front leaves LINE_MAX_NUM - 2.
void CWhisper::__TrimToCap()
{
	if (m_kLines.size() <= LINE_MAX_NUM)
		return;
	while (m_kLines.size() > LINE_MAX_NUM)
	{
		// The oldest whole message: lines up to and with its last piece.
		bool bLast = false;
		while (!bLast && !m_kLines.empty())
		{
			SChatLine* pkLine = m_kLines.front();
			m_kLines.pop_front();
			bLast = pkLine->bLastPiece;
			__FreeLine(pkLine);
		}
	}
	// Mark records point to lines, and those may just have been freed.
	m_vecMarkHits.clear();
	m_vecBubbleHits.clear();
}

// Received lines only get a new limit width, while sent messages are split again, as their pieces
// were cut for the old box. The new size is stored first because GetLineWidth and GetPieceWidth
// read it.
void CWhisper::SetBoxSize(float fWidth, float fHeight)
{
	m_fBoxWidth  = fWidth;
	m_fBoxHeight = fHeight;
	for (SChatLine* pkLine : m_kLines)
		if (!pkLine->bMine && pkLine->iType != WHISPER_TYPE_NOTICE)
			pkLine->pkText->SetLimitWidth(GetLineWidth(pkLine->iType));

	m_vecMarkHits.clear();
	m_vecBubbleHits.clear();
	std::deque<SChatLine*> kOld;
	// The queue is rebuilt in the old order: received lines move over, and new pieces are appended
	// where a message's first old piece stood.
	kOld.swap(m_kLines);
	std::vector<SChatLine*> vecSent;
	for (SChatLine* pkLine : kOld)
	{
		if (!pkLine->bMine)
		{
			m_kLines.push_back(pkLine);
			continue;
		}
		vecSent.push_back(pkLine);
		if (pkLine->bFirstPiece)
			__AppendSentPieces(pkLine->strMessage, pkLine);
	}
	// Freed only now, since the first pieces served as templates in the loop above.
	for (SChatLine* pkLine : vecSent)
		__FreeLine(pkLine);
	__UpdateAllTexts();
}

void CWhisper::SetPosition(float fEndPosition)
{
	m_fEndPosition = fEndPosition;
	__UpdateAllTexts();
}

// Marks.

void CWhisper::SetRead()
{
	const std::string c_strLabel = GetCurrentTimeLabel();
	// Covers each open sent line, not just the newest, with one common label; failed lines stay
	// failed.
	for (SChatLine* pkLine : m_kLines)
		if (pkLine->bMine && !pkLine->bRead && !pkLine->bFailed)
		{
			pkLine->bRead        = true;
			pkLine->bPending     = false;
			pkLine->strReadLabel = c_strLabel;
		}
}

void CWhisper::SetDelivered()
{
	for (SChatLine* pkLine : m_kLines)
		if (pkLine->bMine && pkLine->bPending && !pkLine->bRead && !pkLine->bFailed)
			pkLine->bPending = false;
}

size_t CWhisper::__FirstPieceIndex(size_t uIndex) const
{
	// Leads from a sent piece back to the first piece of its message. A received line gives its
	// own index at once.
	while (uIndex > 0 && m_kLines[uIndex]->bMine && !m_kLines[uIndex]->bFirstPiece && m_kLines[uIndex - 1]->bMine)
		--uIndex;
	return uIndex;
}

// Searches from the newest line back, looking only at last pieces, so each sent message is weighed
// once. Read and failed messages are passed over, and pending ones too when pending is to be set.
// A hash of 0 takes the newest candidate, and a hash that matches none falls back to it as well.
bool CWhisper::__MarkMessage(uint32_t dwHash, bool bFailed, int iCode)
{
	size_t uFound = m_kLines.size(), uFirstCandidate = m_kLines.size();
	for (size_t i = m_kLines.size(); i-- > 0;)
	{
		const SChatLine& c_rkLine = *m_kLines[i];
		if (!c_rkLine.bMine || !c_rkLine.bLastPiece || c_rkLine.bRead || c_rkLine.bFailed)
			continue;
		if (!bFailed && c_rkLine.bPending)
			continue;
		if (uFirstCandidate == m_kLines.size())
			uFirstCandidate = i;
		if (dwHash == 0 || m_kLines[__FirstPieceIndex(i)]->dwHash == dwHash)
		{
			uFound = i;
			break;
		}
	}
	if (uFound == m_kLines.size())
		uFound = uFirstCandidate;
	if (uFound == m_kLines.size())
		return false;
	for (size_t i = __FirstPieceIndex(uFound); i <= uFound; ++i)
	{
		SChatLine& rkLine = *m_kLines[i];
		if (bFailed)
		{
			rkLine.bFailed      = true;
			rkLine.iFailureCode = iCode;
			rkLine.bPending     = false;
		}
		else
			rkLine.bPending = true;
	}
	return true;
}

bool CWhisper::SetPending(uint32_t dwHash)            { return __MarkMessage(dwHash, false, 0); }
bool CWhisper::SetFailed(int iCode, uint32_t dwHash)  { return __MarkMessage(dwHash, true, iCode); }

bool CWhisper::SetReaction(uint32_t dwHash, bool bMine, const char* c_szReaction)
{
	for (size_t i = m_kLines.size(); i-- > 0;)
	{
		SChatLine& rkLine = *m_kLines[i];
		if (rkLine.bMine != bMine || rkLine.dwHash != dwHash)
			continue;
		// The hash of a sent message is set on its first piece only, so the other pieces must not
		// match. A received line has to be of a bubble type.
		if (bMine ? !rkLine.bFirstPiece : !IsBubbleType(rkLine.iType))
			continue;
		rkLine.strReaction = OrEmpty(c_szReaction);
		return true;
	}
	return false;
}

bool CWhisper::TakeFailedAt(int x, int y, std::string* pstrText)
{
	for (const SMarkHit& c_rkHit : m_vecMarkHits)
	{
		if (x < c_rkHit.iLeft || x >= c_rkHit.iRight || y < c_rkHit.iTop || y >= c_rkHit.iBottom)
			continue;
		// The record's line is only compared until it is found in the queue: it may have left.
		size_t uLast = m_kLines.size();
		for (size_t i = m_kLines.size(); i-- > 0;)
			if (m_kLines[i] == c_rkHit.c_pkLine)
			{
				uLast = i;
				break;
			}
		// The live line decides, not the record, whose state dates from the last render.
		if (uLast == m_kLines.size() || !m_kLines[uLast]->bFailed)
			continue;
		const size_t c_uFirst = __FirstPieceIndex(uLast);
		// Copied out because __FreeLine resets the line that holds it.
		const std::string c_strText = m_kLines[c_uFirst]->strMessage;
		if (c_strText.empty())
			return false;
		for (size_t i = c_uFirst; i <= uLast; ++i)
			__FreeLine(m_kLines[i]);
		// The end is exclusive, hence the + 1: pieces 4 to 6 go as the range [4, 7).
		m_kLines.erase(m_kLines.begin() + std::ptrdiff_t(c_uFirst), m_kLines.begin() + std::ptrdiff_t(uLast + 1));
		m_vecMarkHits.clear();
		m_vecBubbleHits.clear();
		if (pstrText)
			*pstrText = c_strText;
		return true;
	}
	return false;
}

// Hits of the last render.

namespace
{
	template <typename T>
	bool Contains(const T& c_rk, int x, int y)
	{
		// Left and top belong to the box, right and bottom do not: 10 to 20 holds 10 up to 19, so
		// two boxes that touch share no point.
		return x >= c_rk.iLeft && x < c_rk.iRight && y >= c_rk.iTop && y < c_rk.iBottom;
	}
}

int CWhisper::GetBubbleAt(int x, int y, bool* pbMine, int32_t* piRect, uint32_t* pdwHash, std::string* pstrReaction) const
{
	for (const SBubbleHit& c_rkHit : m_vecBubbleHits)
	{
		// A reaction box without width cannot be hit. Where it overlaps its bubble, the reaction
		// wins.
		const bool c_bReaction = c_rkHit.iReactionRight > c_rkHit.iReactionLeft && x >= c_rkHit.iReactionLeft &&
			x < c_rkHit.iReactionRight && y >= c_rkHit.iReactionTop && y < c_rkHit.iReactionBottom;
		if (!c_bReaction && !Contains(c_rkHit, x, y))
			continue;
		if (pbMine)
			*pbMine = c_rkHit.bMine;
		if (piRect)
		{
			// This is the bubble's box even when the reaction was hit.
			piRect[0] = c_rkHit.iLeft;
			piRect[1] = c_rkHit.iTop;
			piRect[2] = c_rkHit.iRight;
			piRect[3] = c_rkHit.iBottom;
		}
		if (pdwHash)
			*pdwHash = c_rkHit.dwHash;
		if (pstrReaction)
			*pstrReaction = c_rkHit.strReaction;
		return c_bReaction ? BUBBLE_HIT_REACTION : BUBBLE_HIT_BUBBLE;
	}
	return BUBBLE_HIT_NONE;
}

int CWhisper::GetMarkAt(int x, int y, std::string* pstrReadLabel) const
{
	for (const SMarkHit& c_rkHit : m_vecMarkHits)
	{
		if (!Contains(c_rkHit, x, y))
			continue;
		if (pstrReadLabel)
			*pstrReadLabel = c_rkHit.strReadLabel;
		if (c_rkHit.bFailed)
		{
			if (c_rkHit.iFailureCode == 4)
				return MARK_FAILED_CODE_4;
			// Codes 1 to 3 are returned as 3 to 5; a code outside 1 to 4 ends as the plain
			// MARK_FAILED.
			if (c_rkHit.iFailureCode >= 1 && c_rkHit.iFailureCode <= 3)
				return c_rkHit.iFailureCode + 2;
			return MARK_FAILED;
		}
		if (c_rkHit.bPending && !c_rkHit.bRead)
			return MARK_PENDING;
		return c_rkHit.bRead ? MARK_READ : MARK_SENT;
	}
	return MARK_NONE;
}

bool CWhisper::CopyTextAt(int x, int y, std::string* pstrText) const
{
	// Only the bubble's own box counts here, not the reaction's. An empty message is still written
	// out, but the result is false.
	for (const SBubbleHit& c_rkHit : m_vecBubbleHits)
		if (Contains(c_rkHit, x, y))
		{
			if (pstrText)
				*pstrText = c_rkHit.strMessage;
			return !c_rkHit.strMessage.empty();
		}
	return false;
}
