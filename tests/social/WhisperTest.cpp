// Whisper conversations over the sample fonts: unread counts, the split of sent messages,
// delivery marks by hash, reactions, taking a failed message back, re-splitting, the cap, time
// labels, and the layout of a render (content height, scrolling, hit records, mark states and
// the plain bubble of a clipped band), drawn on llvmpipe.
#include "ChatTestSupport.h"

#include "base/TextCodePage.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphic.h"
#include "social/ChatMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace chattest;

namespace
{
	class WhisperTest : public CChatTest
	{
	protected:
		// The conversation belongs to the chat; the tests only borrow a reference to it.
		CWhisper& Conversation()
		{
			Chat().CreateWhisper("Ayse");
			CWhisper* pk = nullptr;
			EXPECT_TRUE(Chat().GetWhisper("Ayse", &pk));
			return *pk;
		}
		// A state of 0 means sent, -1 pending, and a positive number is a failure code. The two
		// empty strings are the time label and the read label.
		void Send(CWhisper& rk, const char* c_szText, int iState = 0, const char* c_szReaction = "")
		{
			rk.AppendChat(0, c_szText, true, "", "", iState, c_szReaction);
		}
		void Receive(CWhisper& rk, const char* c_szText, int iType = 0, const char* c_szReaction = "")
		{
			rk.AppendChat(iType, c_szText, false, "", "", 0, c_szReaction);
		}
		// The bubble and mark hit records come from a render, so a test has to draw before it can
		// ask what lies at a point.
		void RenderAt(CWhisper& rk, float x, float y)
		{
			BeginFrame();
			rk.Render(x, y);
			EndFrameAndCapture();
		}
		// Lists the player's own lines, one for each piece and not for each message. The pointers
		// lead into the conversation, so the list is fetched again after each change that may
		// replace lines.
		static std::vector<const CWhisper::SChatLine*> Mine(const CWhisper& c_rk)
		{
			std::vector<const CWhisper::SChatLine*> vec;
			for (const CWhisper::SChatLine* c_pk : c_rk.GetLines())
				if (c_pk->bMine)
					vec.push_back(c_pk);
			return vec;
		}
	};
}

TEST_F(WhisperTest, UnreadLinesCountWithoutNoticesAndSaturate)
{
	CWhisper& rk = Conversation();
	Receive(rk, "duyuru", CWhisper::WHISPER_TYPE_NOTICE);
	EXPECT_EQ(rk.GetUnreadCount(), 0);
	for (int i = 0; i < 11; ++i)
		Receive(rk, "selam");
	EXPECT_EQ(rk.GetUnreadCount(), 11) << "the module reports at most 10";
	// The player's own message leaves the unread count alone.
	Send(rk, "cevap");
	EXPECT_EQ(rk.GetUnreadCount(), 11);
	// System lines do count, unlike notices. 11 + 300 is 311, which would wrap to 55 in 8 bits.
	for (int i = 0; i < 300; ++i)
		Receive(rk, "x", CWhisper::WHISPER_TYPE_SYSTEM);
	EXPECT_EQ(rk.GetUnreadCount(), 255) << "the 8-bit count saturates";
	rk.ResetUnreadCount();
	EXPECT_EQ(rk.GetUnreadCount(), 0);
}

TEST_F(WhisperTest, SentTextsSplitAtSpacesAndNeverInsideAUnit)
{
	const float c_fWidth = 80.0f;
	EXPECT_EQ(CWhisper::SplitText("ab", c_fWidth), (std::vector<std::string>{"ab"}));
	// An empty text still gives one piece, an empty one, and not an empty list.
	EXPECT_EQ(CWhisper::SplitText("", c_fWidth), (std::vector<std::string>{""}));

	CGraphicTextInstance kMeasure;
	// The test measures with the bubbles' own font, since a width taken in another font would say
	// nothing about the split.
	kMeasure.SetFont(GetWhisperBubbleFont());
	auto Width = [&kMeasure](const std::string& c_rstr) {
		kMeasure.SetValue(c_rstr);
		// The new string has to be laid out before its size is asked for.
		kMeasure.Update();
		int w = 0;
		kMeasure.GetTextSize(&w, nullptr);
		return w;
	};

	const std::string c_strSolid(60, 'm');
	const std::vector<std::string> c_vecSolid = CWhisper::SplitText(c_strSolid, c_fWidth);
	ASSERT_GT(c_vecSolid.size(), 2u) << "no spaces: cut where it no longer fits";
	std::string strJoined;
	for (const std::string& c_rstr : c_vecSolid)
	{
		EXPECT_LE(Width(c_rstr), int(c_fWidth)) << c_rstr;
		strJoined += c_rstr;
	}
	// A cut inside a solid run drops nothing, so the pieces join back to the original. Only a
	// break at a space loses a character.
	EXPECT_EQ(strJoined, c_strSolid);

	const std::vector<std::string> c_vecWords = CWhisper::SplitText("bir iki uc dort bes alti yedi sekiz", c_fWidth);
	ASSERT_GT(c_vecWords.size(), 1u);
	for (const std::string& c_rstr : c_vecWords)
	{
		EXPECT_NE(c_rstr.front(), ' ') << "the space at a break is dropped";
		EXPECT_NE(c_rstr.back(), ' ');
	}

	const std::string c_strLink = "|cfff1e6c0|Hitem:19:0:0:0:0:0:0:0:0:0|h[Uzun bir esya adi burada]|h|r";
	// The second text has two links with no space between them, so the boundary between the links
	// is the one place it may be cut.
	for (const std::string& c_strText : {"al " + c_strLink + " bak", c_strLink + c_strLink})
	{
		std::string strAll;
		for (const std::string& c_rstr : CWhisper::SplitText(c_strText, c_fWidth))
		{
			const size_t c_uOpen = c_rstr.find("|H");
			if (c_uOpen != std::string::npos)
			{
				// A piece that opens a link must also hold its closing mark, even where the link
				// alone is wider than the limit.
				EXPECT_NE(c_rstr.find("]|h", c_uOpen), std::string::npos) << "a link is never cut: " << c_rstr;
			}
			// Both searches must agree, either on the same place or on finding nothing. A piece
			// ending in a bare link opener would make them differ.
			EXPECT_EQ(c_rstr.find("|H"), c_rstr.find("|Hitem")) << c_rstr;
			strAll += c_rstr;
		}
		EXPECT_NE(strAll.find(c_strLink), std::string::npos) << "the whole link in one piece";
	}
	std::string strUnits;
	// The slash marks the end of each piece, so a break inside or between the two leading tags
	// would put a slash among them and the search would not find them at 0.
	for (const std::string& c_rstr : CWhisper::SplitText("|Esmile|e|Vonay|v" + c_strSolid, c_fWidth))
		strUnits += c_rstr + "/";
	EXPECT_EQ(strUnits.find("|Esmile|e|Vonay|v"), 0u) << strUnits;

	// Double-byte characters stay whole under code page 949.
	SetTextCodePage(949);	// the code page holds even without a face of its own
	ASSERT_EQ(GetTextCodePage(), 949u);
	std::string strHangul;
	// Forty characters of two bytes each; a piece with an odd size would have cut one in half.
	for (int i = 0; i < 40; ++i)
		strHangul += "\xC7\xD1";
	for (const std::string& c_rstr : CWhisper::SplitText(strHangul, c_fWidth))
		EXPECT_EQ(c_rstr.size() % 2, 0u) << c_rstr.size();
}

TEST_F(WhisperTest, MarksFindTheirMessageByHashOrTheNewest)
{
	CWhisper& rk = Conversation();
	Send(rk, "bir");
	Send(rk, "iki");
	Send(rk, "uc");
	ASSERT_EQ(Mine(rk).size(), 3u);
	// A hash of 0 names no message, so the newest one that can still be marked is taken: first
	// \"uc\", then \"iki\", as \"uc\" is pending by then.
	EXPECT_TRUE(rk.SetPending(0));
	EXPECT_TRUE(Mine(rk)[2]->bPending) << "the newest";
	EXPECT_TRUE(rk.SetPending(0));
	EXPECT_TRUE(Mine(rk)[1]->bPending) << "then the one before it";
	// The hash finds \"iki\" although a newer message could also take the mark.
	EXPECT_TRUE(rk.SetFailed(3, chat_markup::HashWhisperText("iki")));
	EXPECT_TRUE(Mine(rk)[1]->bFailed);
	EXPECT_FALSE(Mine(rk)[1]->bPending) << "failed and no longer pending";
	EXPECT_EQ(Mine(rk)[1]->iFailureCode, 3);
	// No text has this hash. \"iki\" has already failed, so \"uc\" is the newest candidate; being
	// pending does not rule it out.
	EXPECT_TRUE(rk.SetFailed(1, 12345));
	EXPECT_TRUE(Mine(rk)[2]->bFailed) << "no match: the newest candidate, pending too";
	rk.SetRead();
	EXPECT_FALSE(Mine(rk)[0]->bFailed);
	EXPECT_TRUE(Mine(rk)[0]->bRead);
	EXPECT_FALSE(Mine(rk)[2]->bRead) << "failed messages stay failed";
	// The label comes from the fixture's clock at stamp 0, shown three hours ahead.
	EXPECT_EQ(Mine(rk)[0]->strReadLabel, "03:00");
	// One message is read and the other two have failed, so none can become pending.
	EXPECT_FALSE(rk.SetPending(0)) << "nothing left to mark";

	Send(rk, "dort", -1);
	EXPECT_TRUE(Mine(rk)[3]->bPending);
	// Takes no hash and clears the pending mark.
	rk.SetDelivered();
	EXPECT_FALSE(Mine(rk)[3]->bPending);
	Send(rk, "bes", 4);
	EXPECT_TRUE(Mine(rk)[4]->bFailed);
	EXPECT_EQ(Mine(rk)[4]->iFailureCode, 4);
	rk.AppendChat(0, "alti", true, "12:34", "12:35", 2, "");
	EXPECT_TRUE(Mine(rk)[5]->bRead) << "a read label wins over the state";
	EXPECT_FALSE(Mine(rk)[5]->bFailed);
	EXPECT_EQ(Mine(rk)[5]->strTimeLabel, "12:34");
}

TEST_F(WhisperTest, ReactionsGoToFirstPiecesAndBubbleLines)
{
	CWhisper& rk = Conversation();
	Receive(rk, "selam");
	Receive(rk, "bildiri", CWhisper::WHISPER_TYPE_SYSTEM);
	Send(rk, "cevap");
	const uint32_t c_dwSelam = chat_markup::HashWhisperText("selam");
	EXPECT_TRUE(rk.SetReaction(c_dwSelam, false, "smile"));
	EXPECT_EQ(rk.GetLines()[0]->strReaction, "smile");
	// The text's hash is the same, but the line was received, so asking for one of the player's
	// own messages finds nothing.
	EXPECT_FALSE(rk.SetReaction(c_dwSelam, true, "smile")) << "mine must match";
	EXPECT_FALSE(rk.SetReaction(chat_markup::HashWhisperText("bildiri"), false, "x")) << "not a bubble type";
	// A null reaction is accepted and stored as an empty one.
	EXPECT_TRUE(rk.SetReaction(chat_markup::HashWhisperText("cevap"), true, nullptr));
	EXPECT_EQ(rk.GetLines()[2]->strReaction, "");
}

TEST_F(WhisperTest, TheLayoutMeasuresBubblesAndScrolls)
{
	CWhisper& rk = Conversation();
	Receive(rk, "selam");
	RenderAt(rk, 10, 10);
	const float c_fStep = rk.GetLineStep();
	// One bubble takes a line step plus 10 pixels. A reaction adds 10 more, as the second render
	// shows.
	EXPECT_FLOAT_EQ(rk.GetContentHeight(), c_fStep + 10.0f);
	ASSERT_TRUE(rk.SetReaction(chat_markup::HashWhisperText("selam"), false, "smile"));
	RenderAt(rk, 10, 10);
	EXPECT_FLOAT_EQ(rk.GetContentHeight(), c_fStep + 20.0f);
	ASSERT_EQ(rk.GetBubbleHits().size(), 1u);
	// This reference points into the list of the last render, so it may be used only until the
	// next one.
	const CWhisper::SBubbleHit& c_rkHit = rk.GetBubbleHits()[0];
	bool bMine = true;
	int32_t aiRect[4] = {};
	uint32_t dwHash = 0;
	std::string strReaction;
	// The answer is 2 over the reaction, 1 over the bubble itself and 0 outside. Null may be
	// passed for details that are not wanted, as below.
	EXPECT_EQ(rk.GetBubbleAt(c_rkHit.iReactionLeft + 1, c_rkHit.iReactionTop + 1, &bMine, aiRect, &dwHash, &strReaction), 2);
	EXPECT_FALSE(bMine);
	EXPECT_EQ(dwHash, chat_markup::HashWhisperText("selam"));
	EXPECT_EQ(strReaction, "smile");
	EXPECT_EQ(rk.GetBubbleAt(c_rkHit.iLeft + 1, c_rkHit.iTop + 1, nullptr, nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(rk.GetBubbleAt(c_rkHit.iRight, c_rkHit.iTop + 1, nullptr, nullptr, nullptr, nullptr), 0) << "half-open";
	std::string strText;
	EXPECT_TRUE(rk.CopyTextAt(c_rkHit.iLeft + 1, c_rkHit.iTop + 1, &strText));
	EXPECT_EQ(strText, "selam");
	EXPECT_EQ(c_rkHit.iBottom, 10 + 120 - 4 - 10) << "the newest bubble sits at the box's bottom, above its reaction room";

	// Taller than the box: the newest line at the bottom at end position 1, the oldest at the
	// top at 0.
	for (int i = 0; i < 12; ++i)
		Receive(rk, ("mesaj " + std::to_string(i)).c_str());
	// The position is set before drawing, because the hit records change with the render and not
	// with the call.
	rk.SetPosition(1.0f);
	RenderAt(rk, 10, 10);
	ASSERT_GT(rk.GetContentHeight(), rk.GetBoxHeight());
	ASSERT_FALSE(rk.GetBubbleHits().empty());
	EXPECT_EQ(rk.GetBubbleHits().front().strMessage, "mesaj 11");
	// The y of 10, plus a box height of 120, less 4 pixels under the newest bubble, gives 126.
	// This bubble has no reaction, so no further room is taken off.
	EXPECT_EQ(rk.GetBubbleHits().front().iBottom, 10 + 120 - 4);
	rk.SetPosition(0.0f);
	RenderAt(rk, 10, 10);
	// Hits run from the newest to the oldest, so the oldest visible bubble is the last record.
	EXPECT_EQ(rk.GetBubbleHits().back().strMessage, "selam");
	EXPECT_EQ(rk.GetBubbleHits().back().iTop, 10);
}

TEST_F(WhisperTest, MarkStatesAndTakingATwoPieceFailedMessageBack)
{
	CWhisper& rk = Conversation();
	// The box is high enough to show all six messages at once, yet narrow enough that the long one
	// still splits.
	rk.SetBoxSize(200.0f, 300.0f);
	Send(rk, "engellendi", 4);
	Send(rk, "sunucu", 2);
	Send(rk, "okundu");
	rk.SetRead();	// only this one: the others are failed
	Send(rk, "bekliyor", -1);
	Send(rk, "gonderildi");
	const std::string c_strLong = "bu mesaj iki parcaya bolunecek kadar uzun bir mesajdir";
	Send(rk, c_strLong.c_str(), 1);
	RenderAt(rk, 0, 0);
	// Six marks for six messages: the long one has several pieces but a single mark.
	ASSERT_EQ(rk.GetMarkHits().size(), 6u);
	std::vector<int> vecStates;
	std::string strLabel;
	for (const CWhisper::SMarkHit& c_rk : rk.GetMarkHits())
		vecStates.push_back(rk.GetMarkAt(c_rk.iLeft + 1, c_rk.iTop + 1, &strLabel));
	EXPECT_EQ(vecStates, (std::vector<int>{3, 1, 6, 2, 4, 7})) << "newest first: code 1, sent, pending, read, code 2, code 4";
	EXPECT_EQ(rk.GetMarkAt(-5, -5, &strLabel), 0);

	const size_t c_uBefore = rk.GetLines().size();
	// A copy, because taking the message back empties the list that a reference would point into.
	// Its line pointer is good only until then.
	const CWhisper::SMarkHit c_kFailed = rk.GetMarkHits().front();
	ASSERT_TRUE(c_kFailed.c_pkLine->bFailed);
	std::string strText;
	EXPECT_FALSE(rk.TakeFailedAt(c_kFailed.iLeft - 5, c_kFailed.iTop + 1, &strText)) << "outside the mark";
	ASSERT_TRUE(rk.TakeFailedAt(c_kFailed.iLeft + 1, c_kFailed.iTop + 1, &strText));
	// Any piece leads back to the whole text as it was typed, not just to the part it shows.
	EXPECT_EQ(strText, c_strLong);
	EXPECT_GE(c_uBefore - rk.GetLines().size(), 2u) << "every piece left";
	EXPECT_TRUE(rk.GetMarkHits().empty());
	EXPECT_FALSE(rk.TakeFailedAt(c_kFailed.iLeft + 1, c_kFailed.iTop + 1, &strText)) << "the records were emptied";
}

TEST_F(WhisperTest, ANarrowerBoxResplitsSentMessagesKeepingTheirMarks)
{
	CWhisper& rk = Conversation();
	Receive(rk, "gelen uzun bir satir ki kutuya gore sarilir");
	const std::string c_strText = "gonderilen mesaj kutu daralinca daha cok parcaya bolunur elbette";
	rk.AppendChat(0, c_strText.c_str(), true, "09:15", "", 3, "smile");
	const size_t c_uWide = Mine(rk).size();
	// The new size re-splits at once, with no render in between.
	rk.SetBoxSize(120.0f, 120.0f);
	// Fetched anew, since the split replaces the player's lines and older pointers would dangle.
	const std::vector<const CWhisper::SChatLine*> c_vecNarrow = Mine(rk);
	ASSERT_GT(c_vecNarrow.size(), c_uWide);
	// The first piece carries the full text, the hash and the reaction, the last one the time
	// label. The failure state must be on each piece.
	EXPECT_TRUE(c_vecNarrow.front()->bFirstPiece);
	EXPECT_EQ(c_vecNarrow.front()->strMessage, c_strText);
	EXPECT_EQ(c_vecNarrow.front()->strReaction, "smile");
	EXPECT_EQ(c_vecNarrow.front()->dwHash, chat_markup::HashWhisperText(c_strText));
	for (const CWhisper::SChatLine* c_pk : c_vecNarrow)
	{
		EXPECT_TRUE(c_pk->bFailed);
		EXPECT_EQ(c_pk->iFailureCode, 3);
	}
	EXPECT_TRUE(c_vecNarrow.back()->bLastPiece);
	EXPECT_EQ(c_vecNarrow.back()->strTimeLabel, "09:15");
	EXPECT_FALSE(rk.GetLines().front()->bMine) << "received lines keep their place";
	// A received message is not split into pieces; it stays one line whose text wraps, so only its
	// limit width changes.
	EXPECT_EQ(rk.GetLines().front()->pkText->GetLimitWidth(), rk.GetLineWidth(0));
}

TEST_F(WhisperTest, AConversationIsCappedByWholeMessages)
{
	CWhisper& rk = Conversation();
	rk.SetBoxSize(120.0f, 120.0f);
	Send(rk, "ilk mesaj iki parcaya bolunecek kadar uzundur");
	const size_t c_uPieces = rk.GetLines().size();
	ASSERT_GE(c_uPieces, 2u);
	// Each of these short messages is one line, so the conversation ends exactly at the cap.
	for (size_t i = 0; i < CWhisper::LINE_MAX_NUM - c_uPieces; ++i)
		Receive(rk, "x");
	EXPECT_EQ(rk.GetLines().size(), size_t(CWhisper::LINE_MAX_NUM));
	Receive(rk, "son");
	// Dropping only the oldest line would leave the rest of its message behind. With two pieces,
	// the count falls to the cap minus 1.
	EXPECT_EQ(rk.GetLines().size(), CWhisper::LINE_MAX_NUM + 1 - c_uPieces) << "the first message left whole";
	EXPECT_FALSE(rk.GetLines().front()->bMine);
}

TEST_F(WhisperTest, TimeLabelsFollowTheServerTimeStamp)
{
	struct SCase { int64_t iStamp; const char* c_szLabel; };
	// Labels run three hours ahead of the stamp. 75600 is 21:00 and becomes midnight; -20000 is
	// still negative after adding 10800 and answers 00:00. The third subtracts 10800 first, so
	// 05:07 remains.
	const SCase c_akCases[] = {{0, "03:00"}, {-20000, "00:00"}, {86400 * 3 + 5 * 3600 + 7 * 60 - 10800, "05:07"}, {75600, "00:00"}};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(CWhisper::MakeTimeLabel(c_rk.iStamp), c_rk.c_szLabel) << c_rk.iStamp;
	m_kClock.iStamp = 3600;
	EXPECT_EQ(CWhisper::GetCurrentTimeLabel(), "04:00");
	EXPECT_GT(CWhisper::GetTimeColumnWidth(), 10.0f);
}

TEST_F(WhisperTest, AClippedBubbleOfFourPixelsIsAPlainBox)
{
	m_uWidth = m_uHeight = 64;
	CPythonGraphic kGraphic;
	BeginFrame(0xFF000000);
	kGraphic.SetInterfaceRenderState();
	// The band from 0 to 64 cuts the box from -20..4 down to 0..4.
	RenderWhisperBubble(4, -20, 30, 4, 0, 64, 0xFFFF0000);	// 4 pixels high after the clip
	RenderWhisperBubble(4, 20, 30, 40, 0, 64, 0xFF00FF00);	// rounded
	// The box starts at 50, where the band ends, so no row of it is left to draw.
	RenderWhisperBubble(4, 50, 30, 70, 0, 50, 0xFF0000FF);	// wholly below the band: nothing
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	EXPECT_GT(c_kShot.At(4, 0)[0], 200) << "the plain box fills its corner";
	EXPECT_LT(c_kShot.At(4, 20)[1], 50) << "the rounded box leaves its corner out";
	// Two pixels in from the corner, the same row is already filled, so only the corner itself is
	// left out.
	EXPECT_GT(c_kShot.At(6, 20)[1], 200);
	EXPECT_GT(c_kShot.At(10, 30)[1], 200);
	EXPECT_LT(c_kShot.At(10, 55)[2], 50);
}
