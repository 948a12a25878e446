// The layout and drawing of a conversation: bubbles bottom-up from the scroll offset, the time
// column and delivery marks of sent messages, reaction chips, plain lines; and the shared mark
// images, fallback texts and reaction emoji they draw with.
#include "social/Whisper.h"

#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/Screen.h"
#include "social/ChatMarkup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
	// Packed colours with the alpha in the top byte: bubbles and chip let the background show
	// through, the two text colours are opaque.
	constexpr uint32_t c_dwSentBubbleColor     = 0xB32E4440;
	constexpr uint32_t c_dwReceivedBubbleColor = 0xB3202C33;
	constexpr uint32_t c_dwChipColor           = 0xE62A363E;
	constexpr uint32_t c_dwPendingTextColor    = 0xFFB0B7BD;
	constexpr uint32_t c_dwFailedTextColor     = 0xFFFF4D4D;
	constexpr size_t   c_uEmojiCacheMax        = 256;	// names remembered; past it, unknown names draw no image

	// These values index both the path table below and apkMarks, so the enum and the table must
	// keep the same order.
	enum EMarkImage { MARK_IMAGE_READ, MARK_IMAGE_SENT, MARK_IMAGE_FAILED, MARK_IMAGE_PENDING, MARK_IMAGE_COUNT };
	const char* const c_aszMarkImages[MARK_IMAGE_COUNT] = {
		"d:/vesk work/ui/game/windows/whisper_read.png",
		"d:/vesk work/ui/game/windows/whisper_sent.png",
		"d:/vesk work/ui/game/windows/whisper_failed.png",
		"d:/vesk work/ui/game/windows/whisper_pending.png",
	};

	// The screen's primitives in a packed colour.
	class CWhisperScreen : public CScreen
	{
	public:
		void SetColor(uint32_t dwARGB) { __SetPackedDiffuseColor(dwARGB); }
	};

	// One set serves every conversation. The struct owns the images and texts, and DestroyShared
	// is where they are given back.
	struct SSharedResources
	{
		bool                   bCreated = false;
		CGraphicImageInstance* apkMarks[MARK_IMAGE_COUNT] = {};
		CGraphicTextInstance*  pkPendingText = nullptr;
		CGraphicTextInstance*  pkFailedText  = nullptr;
		std::map<std::string, CGraphicImageInstance*> kEmoji;	// null: a name without an image
	};

	// Kept apart from Shared so that the clean-up can look at the state without loading images
	// just to delete them.
	SSharedResources& SharedState()
	{
		static SSharedResources s_k;
		return s_k;
	}

	// Created on first use by a drawing, never by the clean-up.
	SSharedResources& Shared()
	{
		SSharedResources& s_k = SharedState();
		if (!s_k.bCreated)
		{
			// Set before loading and never tied to its success: an image that fails to load stays
			// null and is not tried again until DestroyShared resets the flag.
			s_k.bCreated = true;
			for (int i = 0; i < MARK_IMAGE_COUNT; ++i)
				s_k.apkMarks[i] = CGraphicImageInstance::NewFromPackFile2(c_aszMarkImages[i]);
			auto Fallback = [](const char* c_szText, uint32_t dwColor) {
				CGraphicTextInstance* pk = CGraphicTextInstance::New();
				pk->SetFont(GetWhisperLabelFont());
				pk->SetMultiLine(false);
				pk->SetLimitWidth(1600.0f);
				// Centred, so the x given to SetPosition is the middle of the text; RenderMark
				// relies on this when it passes the middle of the mark column.
				pk->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
				pk->SetColor(dwColor);
				pk->SetValue(c_szText);
				pk->Update();
				return pk;
			};
			// The ellipsis as UTF-8, so every code page draws the same character.
			s_k.pkPendingText = Fallback("@9999\xE2\x80\xA6", c_dwPendingTextColor);
			s_k.pkFailedText  = Fallback("!", c_dwFailedTextColor);
		}
		return s_k;
	}

	void DestroyShared()
	{
		SSharedResources& rk = SharedState();
		if (!rk.bCreated)
			return;
		for (CGraphicImageInstance*& rpk : rk.apkMarks)
		{
			delete rpk;
			rpk = nullptr;
		}
		CGraphicTextInstance::Delete(rk.pkPendingText);
		CGraphicTextInstance::Delete(rk.pkFailedText);
		rk.pkPendingText = rk.pkFailedText = nullptr;
		// Names cached without an image hold null, which delete accepts.
		for (auto& rkPair : rk.kEmoji)
			delete rkPair.second;
		rk.kEmoji.clear();
		// Lets a later drawing build the whole set again.
		rk.bCreated = false;
	}

	// Null, empty and zero-height images all count as absent. RenderMark then falls back to text
	// for failed and pending, and draws nothing for read and sent.
	bool IsUsable(const CGraphicImageInstance* c_pk) { return c_pk && !c_pk->IsEmpty() && c_pk->GetHeight() > 0; }

	STextClipRect ClipOf(float x, float y, float fRight, float fBottom)
	{
		// The casts cut the fractions off, so the clip edges are whole pixels: a right edge of
		// 310.7 becomes 310.
		return STextClipRect{float(int(x)), float(int(y)), float(int(fRight)), float(int(fBottom))};
	}

	int TextHeight(const CGraphicTextInstance* c_pk)
	{
		int iHeight = 0;
		if (c_pk)
			c_pk->GetTextSize(nullptr, &iHeight);
		return iHeight;
	}

	int TextWidth(const CGraphicTextInstance* c_pk)
	{
		int iWidth = 0;
		if (c_pk)
			c_pk->GetTextSize(&iWidth, nullptr);
		return iWidth;
	}
}

// A bubble clipped to the band: plain below 6 pixels wide or high, else rounded.
void RenderWhisperBubble(float fLeft, float fTop, float fRight, float fBottom, float fClipTop, float fClipBottom, uint32_t dwColor)
{
	// A bubble that merely touches the band is skipped: with a band from 100 to 220, one ending at
	// 100 or starting at 220 draws nothing.
	if (fBottom <= fClipTop || fTop >= fClipBottom)
		return;
	// Only top and bottom are cut, so callers must keep left and right inside the box themselves.
	// A rounded bubble cut here gets its corners at the cut edge.
	fTop    = std::max(fTop, fClipTop);
	fBottom = std::min(fBottom, fClipBottom);
	CWhisperScreen kScreen;
	kScreen.SetColor(dwColor);
	if (fRight - fLeft < 6.0f || fBottom - fTop < 6.0f)
		kScreen.RenderBar2d(fLeft, fTop, fRight, fBottom, 0.0f);
	else
		kScreen.RenderRoundBar(fLeft, fTop, fRight, fBottom, 0.0f);
}

// A reaction chip and, when it lies wholly inside the band and the name may name an image, its
// emoji.
void RenderReactionEmoji(const std::string& c_rstrName, float x, float y, float fClipTop, float fClipBottom)
{
	RenderWhisperBubble(x, y, x + 16.0f, y + 16.0f, fClipTop, fClipBottom, c_dwChipColor);
	// The chip can be cut at the band's edge, but the image is rendered without a clip rectangle
	// and would spill out of the box, so it needs the whole chip inside. The name is checked
	// before it becomes part of a file path.
	if (y < fClipTop || y + 16.0f > fClipBottom || !chat_markup::IsReactionName(c_rstrName))
		return;
	SSharedResources& rk = Shared();
	CGraphicImageInstance* pkImage = nullptr;
	// A name found with a null image has failed before; returning that null avoids trying the
	// files again on every frame.
	const auto c_it = rk.kEmoji.find(c_rstrName);
	if (c_it != rk.kEmoji.end())
		pkImage = c_it->second;
	else if (rk.kEmoji.size() < c_uEmojiCacheMax)
	{
		char szPath[128];
		std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/emoji/12/%s.sub", c_rstrName.c_str());
		float fScale = 1.0f;
		pkImage = CGraphicImageInstance::NewFromPackFile2(szPath);
		// The second folder is tried only when the first has no such image; its preset scale of
		// 0.5 stays only if the image reports no width.
		if (!pkImage)
		{
			std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/emoji/16/%s.sub", c_rstrName.c_str());
			pkImage = CGraphicImageInstance::NewFromPackFile2(szPath);
			fScale = 0.5f;
		}
		if (pkImage)
		{
			// Whatever the source size, the emoji ends up 12 pixels wide: a width of 16 gives
			// 0.75, a width of 24 gives 0.5.
			if (pkImage->GetWidth() > 0)
				fScale = 12.0f / float(pkImage->GetWidth());
			pkImage->SetScale(fScale, fScale);
		}
		// Stored even when null, so failed names also use up places in the cache.
		rk.kEmoji[c_rstrName] = pkImage;
	}
	if (!pkImage)
		return;
	// Two pixels on each side centre the 12-pixel image in the 16-pixel chip.
	pkImage->SetPosition(std::floor(x + 2.0f), std::floor(y + 2.0f));
	pkImage->Render();
}

namespace
{
	// A delivery mark at (mark x, centre y): failed, read, pending or sent.
	void RenderMark(const CWhisper::SChatLine& c_rkLine, float fMarkX, float fCenterY)
	{
		// The flags can overlap, so their order decides: failed wins over read, read over pending,
		// and a line with none of them shows as sent.
		SSharedResources& rk = Shared();
		CGraphicTextInstance*  pkFallback = nullptr;
		CGraphicImageInstance* pkImage    = nullptr;
		if (c_rkLine.bFailed)
		{
			pkImage = rk.apkMarks[MARK_IMAGE_FAILED];
			if (!IsUsable(pkImage))
				pkFallback = rk.pkFailedText;
		}
		else if (c_rkLine.bRead)
			pkImage = rk.apkMarks[MARK_IMAGE_READ];
		else if (c_rkLine.bPending)
		{
			pkImage = rk.apkMarks[MARK_IMAGE_PENDING];
			if (!IsUsable(pkImage))
				pkFallback = rk.pkPendingText;
		}
		else
			pkImage = rk.apkMarks[MARK_IMAGE_SENT];
		if (pkFallback)
		{
			// 5.5 is half of the 11-pixel mark column, matching the centred alignment of the
			// fallback texts.
			pkFallback->SetPosition(std::floor(fMarkX + 5.5f), std::floor(fCenterY - float(TextHeight(pkFallback)) * 0.5f + 1.0f));
			pkFallback->Update();
			pkFallback->Render();
			return;
		}
		if (!IsUsable(pkImage))
			return;
		pkImage->SetPosition(std::floor(fMarkX), std::floor(fCenterY - float(pkImage->GetHeight()) * 0.5f + 3.0f));
		pkImage->Render();
	}
}

void CWhisper::DestroySystem()
{
	// Conversations hold raw pointers to pooled lines, so they go before the line pool.
	GetPool().Destroy();
	GetLinePool().Destroy();
	DestroyShared();
}

// Works in two passes from newest to oldest: the first measures everything, because the scroll
// offset depends on the total height, and the second moves a cursor up from the bottom and draws.
// Both passes must use the same heights, or scrolling would not reach the ends exactly.
void CWhisper::Render(float x, float y)
{
	// Cleared before the early return, so an emptied conversation leaves no clickable rectangles
	// behind.
	m_vecMarkHits.clear();
	m_vecBubbleHits.clear();
	if (m_kLines.empty())
	{
		m_fContentHeight = 0.0f;
		return;
	}
	const float c_fRight = x + m_fBoxWidth, c_fBottom = y + m_fBoxHeight, c_fStep = m_fLineStep;

	// The line counts of the received and plain lines, newest first, and the content height.
	std::vector<int> vecLineCounts(m_kLines.size(), 0);
	float fContent = 0.0f;
	for (size_t k = m_kLines.size(); k-- > 0;)
	{
		SChatLine& rkLine = *m_kLines[k];
		if (rkLine.bMine)
		{
			// A sent message is a run of one-line pieces and k is its last. The height is one step
			// per piece, 6 of bubble padding and a gap of 4, plus 10 for a reaction: three pieces
			// at step 16 take 58, or 68 with a reaction.
			const size_t c_uFirst = __FirstPieceIndex(k);
			fContent += float(k - c_uFirst + 1) * c_fStep + 10.0f + (m_kLines[c_uFirst]->strReaction.empty() ? 0.0f : 10.0f);
			// Continues from the first piece, so the loop's decrement lands on the line before
			// this message and no piece is counted twice.
			k = c_uFirst;
			continue;
		}
		vecLineCounts[k] = CountTextLines(*rkLine.pkText);
		if (IsBubbleType(rkLine.iType))
		{
			// A bubble without laid-out lines takes no space; the second pass skips it likewise.
			if (vecLineCounts[k] > 0)
				fContent += float(vecLineCounts[k]) * c_fStep + 10.0f + (rkLine.strReaction.empty() ? 0.0f : 10.0f);
		}
		else
			fContent += float(vecLineCounts[k]) * c_fStep;
	}
	m_fContentHeight = fContent;

	const float c_fOverflow = std::max(0.0f, fContent - m_fBoxHeight);
	// Position 1 shows the newest end and 0 the oldest. The stored position is unclamped, so the
	// clamp is done here: content 300 in a box of 120 overflows by 180, and position 0.25 gives an
	// offset of 135.
	const float c_fOffset   = std::clamp((1.0f - m_fEndPosition) * c_fOverflow, 0.0f, c_fOverflow);
	// Starts below the box by the offset, rounded to a whole pixel. Content that fits has offset 0
	// and rests on the bottom edge.
	float fCursor = c_fBottom + std::floor(c_fOffset + 0.5f);

	// Once the cursor reaches the top of the box, everything older lies above it and needs no
	// drawing.
	for (size_t k = m_kLines.size(); k-- > 0 && fCursor > y;)
	{
		SChatLine& rkLine = *m_kLines[k];
		if (rkLine.bMine)
		{
			const size_t c_uFirst = __FirstPieceIndex(k);
			const float c_fHeight = float(k - c_uFirst + 1) * c_fStep + 6.0f;
			const float c_fExtra  = m_kLines[c_uFirst]->strReaction.empty() ? 0.0f : 10.0f;
			// The cursor becomes the bubble's top. The gap of 4 and the room for a chip lie
			// beneath the bubble, which is why they are not part of the height passed on.
			fCursor -= c_fExtra + c_fHeight + 4.0f;
			__RenderSent(c_uFirst, k, x, y, c_fRight, c_fBottom, fCursor, c_fHeight);
			k = c_uFirst;
			continue;
		}
		const int c_iLines = vecLineCounts[k];
		if (IsBubbleType(rkLine.iType))
		{
			if (c_iLines == 0)
				continue;
			const float c_fHeight = float(c_iLines) * c_fStep + 6.0f;
			fCursor -= (rkLine.strReaction.empty() ? 0.0f : 10.0f) + c_fHeight + 4.0f;
			__RenderReceived(rkLine, c_iLines, x, y, c_fBottom, fCursor, c_fHeight);
			continue;
		}
		const float c_fHeight = float(c_iLines) * c_fStep;
		fCursor -= c_fHeight;
		// Plain lines have no padding or gap, and a partly visible one is drawn clipped, unlike
		// bubbles, which need one whole line inside.
		if (fCursor < c_fBottom && fCursor + c_fHeight > y)
		{
			const STextClipRect c_kClip = ClipOf(x, y, c_fRight, c_fBottom);
			if (rkLine.iType == WHISPER_TYPE_NOTICE)
				rkLine.pkText->SetPosition(std::floor(x + m_fBoxWidth * 0.5f), fCursor);
			else
				rkLine.pkText->SetPosition(x, fCursor);
			rkLine.pkText->Update();
			rkLine.pkText->Render(&c_kClip);
		}
	}
}

void CWhisper::__RenderSent(size_t uFirst, size_t uLast, float x, float y, float fRight, float fBottom, float fTop, float fHeight)
{
	const float c_fStep = m_fLineStep, c_fTimeColumn = GetTimeColumnWidth();
	if (fTop >= fBottom || fTop + fHeight <= y)
		return;
	bool  bInside = false;
	float fWidest = 0.0f;
	for (size_t j = uFirst; j <= uLast; ++j)
	{
		// The bubble shows only if at least one piece's text fits wholly in the box; otherwise
		// neither drawing nor hits result. The widest piece is taken over all pieces, hidden ones
		// too, so the bubble keeps its width while scrolling.
		const float c_fBand = fTop + 3.0f + float(j - uFirst) * c_fStep;
		const float c_fTextHeight = std::min(float(TextHeight(m_kLines[j]->pkText)), c_fStep);
		bInside = bInside || (y < c_fBand && c_fBand + c_fTextHeight <= fBottom);
		fWidest = std::max(fWidest, float(TextWidth(m_kLines[j]->pkText)));
	}
	if (!bInside)
		return;

	const STextClipRect c_kClip = ClipOf(x, y, fRight, fBottom);
	// Columns are laid from the right edge: margin 6, mark 11, gap 3, time column, gap 5, text.
	// With the box from 0 to 300 and a time column of 30, the mark is at 283, the label at 250 and
	// the text ends at 245. A piece of the full GetPieceWidth, here 239, puts the bubble's left
	// edge exactly at 0.
	const float c_fMarkX      = fRight - 6.0f - 11.0f;
	const float c_fLabelX     = c_fMarkX - 3.0f - c_fTimeColumn;
	const float c_fTextRight  = c_fLabelX - 5.0f;
	const float c_fBubbleLeft = std::max(x, c_fTextRight - fWidest - 6.0f);
	RenderWhisperBubble(c_fBubbleLeft, fTop, fRight, fTop + fHeight, y, fBottom, c_dwSentBubbleColor);
	for (size_t j = uFirst; j <= uLast; ++j)
	{
		CGraphicTextInstance* pkText = m_kLines[j]->pkText;
		pkText->SetPosition(c_fTextRight, fTop + 3.0f + float(j - uFirst) * c_fStep);
		pkText->Update();
		pkText->Render(&c_kClip);
	}

	// The last piece supplies the time label and delivery state, the first piece the hash,
	// reaction and whole message.
	const SChatLine& c_rkLast = *m_kLines[uLast];
	const size_t c_uPieces = uLast - uFirst + 1;
	// Top of a one-line row centred in the bubble: with three pieces at step 16 it is the middle
	// piece's row, with two it lies halfway between them.
	const float m = fTop + 3.0f + float(c_uPieces - 1) * c_fStep * 0.5f;
	float fMarkCenter = m + c_fStep * 0.5f;
	if (c_rkLast.pkTimeText)
	{
		const float c_fLabelHeight = float(TextHeight(c_rkLast.pkTimeText));
		const float c_fLabelTop = std::floor((c_fStep - c_fLabelHeight) * 0.5f + m);
		c_rkLast.pkTimeText->SetPosition(std::floor(c_fLabelX), c_fLabelTop);
		c_rkLast.pkTimeText->Update();
		c_rkLast.pkTimeText->Render(&c_kClip);
		// With a label the mark follows the label's middle, one pixel higher, instead of the row's
		// middle.
		fMarkCenter = c_fLabelTop + c_fLabelHeight * 0.5f - 1.0f;
	}
	// Marks are rendered without a clip rectangle, so the row must lie wholly inside. A mark that
	// is not drawn gets no hit either.
	if (m >= y && m + c_fStep <= fBottom)
	{
		RenderMark(c_rkLast, c_fMarkX, fMarkCenter);
		SMarkHit kMark;
		// The hit area is 15 pixels wide, two more than the mark column on each side, and a full
		// line step high.
		kMark.iLeft = int32_t(c_fMarkX - 2.0f);
		kMark.iTop = int32_t(m);
		kMark.iRight = int32_t(c_fMarkX + 13.0f);
		kMark.iBottom = int32_t(m + c_fStep);
		kMark.bRead = c_rkLast.bRead;
		kMark.bFailed = c_rkLast.bFailed;
		kMark.iFailureCode = c_rkLast.iFailureCode;
		kMark.bPending = c_rkLast.bPending;
		kMark.strReadLabel = c_rkLast.strReadLabel;
		// Points at the live line, so it holds only while that line stays in the conversation.
		kMark.c_pkLine = &c_rkLast;
		m_vecMarkHits.push_back(std::move(kMark));
	}

	const SChatLine& c_rkFirst = *m_kLines[uFirst];
	SBubbleHit kHit;
	kHit.iLeft = int32_t(c_fBubbleLeft);
	// Cut to the box, so the hidden part of a bubble takes no clicks.
	kHit.iTop = int32_t(std::max(fTop, y));
	kHit.iRight = int32_t(fRight);
	kHit.iBottom = int32_t(std::min(fTop + fHeight, fBottom));
	kHit.bMine = true;
	kHit.dwHash = c_rkFirst.dwHash;
	kHit.strReaction = c_rkFirst.strReaction;
	kHit.strMessage = c_rkFirst.strMessage;
	if (!c_rkFirst.strReaction.empty())
	{
		// The chip sits 6 pixels in from the right, covers the bubble's last 6 pixels and hangs 10
		// below, the room Render reserved. Without a reaction its rectangle stays all zero.
		const float c_fChipX = fRight - 22.0f, c_fChipY = fTop + fHeight - 6.0f;
		RenderReactionEmoji(c_rkFirst.strReaction, c_fChipX, c_fChipY, y, fBottom);
		kHit.iReactionLeft = int32_t(c_fChipX);
		kHit.iReactionTop = int32_t(c_fChipY);
		kHit.iReactionRight = int32_t(c_fChipX + 16.0f);
		kHit.iReactionBottom = int32_t(c_fChipY + 16.0f);
	}
	m_vecBubbleHits.push_back(std::move(kHit));
}

void CWhisper::__RenderReceived(SChatLine& rkLine, int iLines, float x, float y, float fBottom, float fTop, float fHeight)
{
	const float c_fStep = m_fLineStep, c_fTimeColumn = GetTimeColumnWidth();
	if (fTop >= fBottom || fTop + fHeight <= y)
		return;
	// Render skips bubbles with no lines, so iLines is at least 1 here and the division holds.
	const float c_fLineHeight = std::min(float(TextHeight(rkLine.pkText)) / float(iLines), c_fStep);
	bool bInside = false;
	for (int j = 0; j < iLines && !bInside; ++j)
	{
		const float c_fBand = fTop + 3.0f + float(j) * c_fStep;
		bInside = y < c_fBand && c_fBand + c_fLineHeight <= fBottom;
	}
	if (!bInside)
		return;

	const STextClipRect c_kClip = ClipOf(x, y, x + m_fBoxWidth, fBottom);
	const float c_fTextWidth = float(TextWidth(rkLine.pkText));
	// Wrapped text takes the full box width. A single line that fits shrinks the bubble: text 80
	// wide with a label and a time column of 30 gives 12 + 80 + 35 = 127.
	float fBubbleWidth = m_fBoxWidth;
	if (iLines <= 1 && c_fTextWidth <= GetLineWidth(rkLine.iType))
		fBubbleWidth = 12.0f + c_fTextWidth + (rkLine.bHasTimeLabel ? c_fTimeColumn + 5.0f : 0.0f);
	RenderWhisperBubble(x, fTop, x + fBubbleWidth, fTop + fHeight, y, fBottom, c_dwReceivedBubbleColor);
	rkLine.pkText->SetPosition(x + 6.0f, fTop + 3.0f);
	rkLine.pkText->Update();
	rkLine.pkText->Render(&c_kClip);
	if (rkLine.pkTimeText)
	{
		// Centres the label over the height of all lines, as for sent messages.
		const float m = fTop + 3.0f + float(iLines - 1) * c_fStep * 0.5f;
		const float c_fLabelHeight = float(TextHeight(rkLine.pkTimeText));
		rkLine.pkTimeText->SetPosition(std::floor(x + fBubbleWidth - 6.0f - c_fTimeColumn), std::floor((c_fStep - c_fLabelHeight) * 0.5f + m));
		rkLine.pkTimeText->Update();
		rkLine.pkTimeText->Render(&c_kClip);
	}

	SBubbleHit kHit;
	kHit.iLeft = int32_t(x);
	kHit.iTop = int32_t(std::max(fTop, y));
	kHit.iRight = int32_t(x + fBubbleWidth);
	kHit.iBottom = int32_t(std::min(fTop + fHeight, fBottom));
	kHit.dwHash = rkLine.dwHash;
	kHit.strReaction = rkLine.strReaction;
	kHit.strMessage = rkLine.strMessage;
	if (!rkLine.strReaction.empty())
	{
		// Placed like the chip of a sent message, but at the left edge.
		const float c_fChipX = x + 6.0f, c_fChipY = fTop + fHeight - 6.0f;
		RenderReactionEmoji(rkLine.strReaction, c_fChipX, c_fChipY, y, fBottom);
		kHit.iReactionLeft = int32_t(c_fChipX);
		kHit.iReactionTop = int32_t(c_fChipY);
		kHit.iReactionRight = int32_t(c_fChipX + 16.0f);
		kHit.iReactionBottom = int32_t(c_fChipY + 16.0f);
	}
	m_vecBubbleHits.push_back(std::move(kHit));
}
