#pragma once
// One whisper conversation: its lines as chat bubbles, received lines and the player's own sent
// messages split into pieces that fit the box, with delivery marks (sent, pending, read, failed)
// and one reaction per message. Render lays the bubbles out bottom-up inside the box and keeps
// the rectangles of the drawn bubbles and marks for the clicks that follow. Conversations and
// lines are pooled. Main thread only.
#include "base/Pool.h"

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

class CGraphicTextInstance;
class CResource;

class CWhisper
{
public:
	enum
	{
		WHISPER_TYPE_CHAT   = 0,
		WHISPER_TYPE_GM     = 5,
		WHISPER_TYPE_NOTICE = 100,	// a centred line without a bubble
		WHISPER_TYPE_SYSTEM = 255,
		LINE_MAX_NUM        = 1000,	// the oldest whole message leaves past this
		UNREAD_SCRIPT_MAX   = 10,
	};
	// GetMarkAt's states.
	// GetMarkAt's states: failed with code 1 to 3 gives code + 2, failed with code 4 gives 7.
	enum EMarkState { MARK_NONE = 0, MARK_SENT = 1, MARK_READ = 2, MARK_FAILED = 3, MARK_PENDING = 6, MARK_FAILED_CODE_4 = 7 };
	// GetBubbleAt's answers.
	enum EBubbleHit { BUBBLE_HIT_NONE = 0, BUBBLE_HIT_BUBBLE = 1, BUBBLE_HIT_REACTION = 2 };

	struct SChatLine
	{
		CGraphicTextInstance* pkText     = nullptr;	// from the text pool while the line is in use
		bool        bMine        = false;
		bool        bRead        = false;
		bool        bFailed      = false;
		int32_t     iFailureCode = 0;
		bool        bPending     = false;
		bool        bLastPiece   = false;
		bool        bFirstPiece  = false;
		bool        bHasTimeLabel = false;
		int32_t     iType        = 0;
		std::string strMessage;
		std::string strReaction;
		uint32_t    dwHash       = 0;
		std::string strTimeLabel;
		std::string strReadLabel;
		CGraphicTextInstance* pkTimeText = nullptr;	// the drawn time label, when it was built
	};

	struct SMarkHit
	{
		int32_t     iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
		bool        bRead = false, bFailed = false;
		int32_t     iFailureCode = 0;
		bool        bPending = false;
		std::string strReadLabel;
		const SChatLine* c_pkLine = nullptr;	// the message's last piece
	};

	struct SBubbleHit
	{
		int32_t     iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
		int32_t     iReactionLeft = 0, iReactionTop = 0, iReactionRight = 0, iReactionBottom = 0;
		bool        bMine = false;
		uint32_t    dwHash = 0;
		std::string strReaction;
		std::string strMessage;
	};

	CWhisper();
	~CWhisper();
	CWhisper(const CWhisper&)            = delete;
	CWhisper& operator=(const CWhisper&) = delete;

	// The pools: a conversation comes cleared; Delete clears it and keeps it for reuse.
	static CWhisper* New();
	static void      Delete(CWhisper* pkWhisper);
	// Deletes every pooled conversation and line, the mark images and texts and the emoji cache.
	static void      DestroySystem();
	static CDynamicPool<CWhisper>&  GetPool();
	static CDynamicPool<SChatLine>& GetLinePool();

	void Clear();	// every line back to its pool, the members at their defaults

	// A line or a message: the time label given, else the current one; a state above 0 marks a
	// sent message failed with that code, below 0 pending; a read label marks it read.
	void AppendChat(int iType, const char* c_szText, bool bMine, const char* c_szTimeLabel, const char* c_szReadLabel,
	                int iState, const char* c_szReaction);
	void SetBoxSize(float fWidth, float fHeight);	// re-lays received lines, re-splits sent messages
	void SetPosition(float fEndPosition);			// stored unclamped
	void SetRead();
	void SetDelivered();
	bool SetPending(uint32_t dwHash);				// 0: the newest markable message
	bool SetFailed(int iCode, uint32_t dwHash);
	bool SetReaction(uint32_t dwHash, bool bMine, const char* c_szReaction);
	// The text of the failed message whose mark holds the point; the message leaves.
	bool TakeFailedAt(int x, int y, std::string* pstrText);

	// Drawing and hits (of the last render).
	void Render(float x, float y);
	int  GetBubbleAt(int x, int y, bool* pbMine, int32_t* piRect, uint32_t* pdwHash, std::string* pstrReaction) const;
	int  GetMarkAt(int x, int y, std::string* pstrReadLabel) const;
	bool CopyTextAt(int x, int y, std::string* pstrText) const;

	uint8_t GetUnreadCount() const      { return m_byUnreadCount; }
	void    ResetUnreadCount()          { m_byUnreadCount = 0; }
	float   GetLineStep() const         { return m_fLineStep; }
	float   GetBoxHeight() const        { return m_fBoxHeight; }
	float   GetContentHeight() const    { return m_fContentHeight; }
	const std::deque<SChatLine*>&  GetLines() const       { return m_kLines; }
	const std::vector<SMarkHit>&   GetMarkHits() const    { return m_vecMarkHits; }
	const std::vector<SBubbleHit>& GetBubbleHits() const  { return m_vecBubbleHits; }

	// The pieces a sent text is split into at a piece width (markup units kept whole); the text
	// as one piece without a bubble font or for an empty text.
	static std::vector<std::string> SplitText(const std::string& c_rstrText, float fPieceWidth);
	float GetPieceWidth() const;					// box width - 12 - (time column + 5) - 14, at least 20
	float GetLineWidth(int iType) const;			// the limit width of a received line of the type
	static float       GetTimeColumnWidth();		// "00:00" in the label font; 30 without one
	static std::string GetCurrentTimeLabel();		// "%02d:%02d" of the server time stamp
	static std::string MakeTimeLabel(int64_t iTimeStamp);
	static bool        IsBubbleType(int iType) { return iType == WHISPER_TYPE_CHAT || iType == WHISPER_TYPE_GM; }
	static int         CountTextLines(CGraphicTextInstance& rkText);	// laid-out lines, at least 1 for any glyph

private:
	SChatLine* __AppendLine(int iType, const std::string& c_rstrText, bool bMine, bool bLastPiece);
	void       __AppendSentPieces(const std::string& c_rstrText, SChatLine* pkTemplate);
	void       __UpdateAllTexts();
	void       __FreeLine(SChatLine* pkLine);
	void       __TrimToCap();
	void       __SetTimeLabel(SChatLine& rkLine, const std::string& c_rstrLabel);
	bool       __MarkMessage(uint32_t dwHash, bool bFailed, int iCode);
	size_t     __FirstPieceIndex(size_t uIndex) const;
	void       __RenderSent(size_t uFirst, size_t uLast, float x, float y, float fRight, float fBottom, float fTop, float fHeight);
	void       __RenderReceived(SChatLine& rkLine, int iLines, float x, float y, float fBottom, float fTop, float fHeight);

	uint8_t  m_byUnreadCount  = 0;
	float    m_fLineStep      = 16.0f;
	float    m_fBoxWidth      = 300.0f;
	float    m_fBoxHeight     = 120.0f;
	float    m_fEndPosition   = 1.0f;
	float    m_fContentHeight = 0.0f;
	std::deque<SChatLine*>  m_kLines;
	std::list<SChatLine*>   m_kSpareLines;
	std::vector<SMarkHit>   m_vecMarkHits;
	std::vector<SBubbleHit> m_vecBubbleHits;
};

// Font resources of the bubbles ("Tahoma:13") and of the labels ("Tahoma:11"), else the
// default font; null when neither exists.
CResource* GetWhisperBubbleFont();
CResource* GetWhisperLabelFont();

// The screen's bubble in a colour, clipped to the band [clip top, clip bottom): a plain box below
// 6 pixels wide or high after clipping, else the rounded one.
void RenderWhisperBubble(float fLeft, float fTop, float fRight, float fBottom, float fClipTop, float fClipBottom, uint32_t dwColor);
// A 16-pixel reaction chip at (x, y) and its emoji image when the chip lies wholly in the band.
void RenderReactionEmoji(const std::string& c_rstrName, float x, float y, float fClipTop, float fClipBottom);
