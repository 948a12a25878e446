// The chat log and its sets over the sample fonts: the pooled log, arranging, the VIEW fades
// and feeds, the EDIT ramp, the LOG layout and its wrapped drawing, picking a speaker, the
// delayed lines, colours and the ignore list.
#include "ChatTestSupport.h"

#include "graphics/GraphicTextInstance.h"
#include "ui/MobileConfig.h"

#include <gtest/gtest.h>

#include <string>

using namespace chattest;

namespace
{
	class ChatLogTest : public CChatTest
	{
	protected:
		// The numbering restarts at 0 with each call, so two calls with the same prefix produce
		// equal texts.
		void Append(int n, int iType = 0, const char* c_szPrefix = "satir")
		{
			for (int i = 0; i < n; ++i)
				Chat().AppendChat(iType, (std::string(c_szPrefix) + " " + std::to_string(i)).c_str());
		}
		// The set must have been created: GetChatSet returns null for an unknown id, and this
		// dereferences it.
		const CPythonChat::SChatSet& Set(int iID) { return *Chat().GetChatSet(iID); }
		// Index 0 is the oldest line shown and the last index the newest. The colour belongs to a
		// line and a set together, so one line can fade in one set and stay opaque in another.
		float Alpha(int iID, size_t k) { return Chat().GetLineSetColor(*Set(iID).kShowingLines[k], iID).a; }
	};
}

TEST_F(ChatLogTest, TheLogKeeps300LinesAndReusesTheOldestLinesObject)
{
	Append(300);
	ASSERT_EQ(Chat().GetLog().size(), 300u);
	// Only the address is compared later. The object outlives its place in the log because the
	// pool keeps it.
	CPythonChat::SChatLine* pkFirst = Chat().GetLog().front();
	Chat().AppendChat(0, "satir 300");
	EXPECT_EQ(Chat().GetLog().size(), 300u);
	EXPECT_EQ(Chat().GetLog().front()->pkText->GetValueRef(), "satir 1");
	EXPECT_EQ(Chat().GetLinePool().GetFreeCount(), 1u) << "the oldest line went back to the pool";
	Chat().AppendChat(0, "satir 301");
	EXPECT_EQ(Chat().GetLog().back(), pkFirst) << "the next append reuses the pooled object";
	EXPECT_EQ(Chat().GetLinePool().GetCreatedCount(), 301u);
}

// The sets hold plain pointers to the log's lines. A pointer left behind would soon show another
// line's text, because the pool hands the object out again.
TEST_F(ChatLogTest, ALineLeavingTheLogLeavesEverySet)
{
	Chat().CreateChatSet(0);	// VIEW: takes every line at the back
	Chat().CreateChatSet(5);
	Append(300);
	CPythonChat::SChatLine* pkOldest = Chat().GetLog().front();
	Append(1);
	for (int iID : {0, 5})
		for (const CPythonChat::SChatLine* c_pk : Set(iID).kShowingLines)
			EXPECT_NE(c_pk, pkOldest) << "set " << iID;
	EXPECT_EQ(Set(0).kShowingLines.size(), 300u);
}

// Two ways into a set are compared: an append puts the line straight into a VIEW set, while
// arranging picks lines from the log through the set's filter.
TEST_F(ChatLogTest, AMarkedTextIsDroppedAndOtherSetsTakeLinesUnfiltered)
{
	Chat().CreateChatSet(0);
	Chat().DisableChatMode(0, 1);
	// The mark inside the text makes the chat drop the whole line before it reaches the log or a
	// set.
	Chat().AppendChat(0, "bir #ebvs iki");
	EXPECT_TRUE(Chat().GetLog().empty());
	EXPECT_EQ(Chat().GetVisibleLineCount(0), 0);
	Chat().AppendChat(1, "bilgi");
	// The two counts differ on purpose: the visible count is what the set holds now, and the line
	// count is what its filter would accept from the log.
	EXPECT_EQ(Chat().GetVisibleLineCount(0), 1) << "a VIEW set takes the line without its filter";
	EXPECT_EQ(Chat().GetLineCount(0), 0) << "the filter counts";
	EXPECT_TRUE(Chat().GetLog().front()->pkText->GetValueRef() == "bilgi");
	Chat().CreateChatSet(1);
	EXPECT_EQ(Chat().GetVisibleLineCount(1), 0) << "a set created after the lines starts empty";
	Chat().ArrangeShowingChat(1);
	EXPECT_EQ(Chat().GetVisibleLineCount(1), 1);
}

// Arranging adds lines while the running height has not passed the set's height. With height 100
// and step 17 the seventh line brings it from 97 to 114 and is still taken.
TEST_F(ChatLogTest, ArrangingFitsTheHeightAndFollowsTheEndPosition)
{
	Chat().CreateChatSet(0);
	Chat().SetHeight(0, 100);
	Chat().SetStep(0, 17);
	Append(20);
	Chat().ArrangeShowingChat(0);
	ASSERT_EQ(Chat().GetVisibleLineCount(0), 7) << "running height 12, 29, ..., 114";
	EXPECT_EQ(Set(0).kShowingLines.back()->pkText->GetValueRef(), "satir 19");
	// The position is clamped to the range 0 to 1. At 0 the window of seven lines covers satir 0
	// to satir 6, at 1 it ends with the newest line.
	Chat().SetEndPos(0, -1.0f);
	EXPECT_EQ(Set(0).fEndPos, 0.0f);
	EXPECT_EQ(Set(0).kShowingLines.back()->pkText->GetValueRef(), "satir 6") << "the oldest lines";
	EXPECT_EQ(Set(0).kShowingLines.size(), 7u);
	Chat().SetEndPos(0, 2.0f);
	EXPECT_EQ(Set(0).fEndPos, 1.0f);

	// Storing the same position again does not rearrange: a line taken unfiltered stays.
	Chat().DisableChatMode(0, 2);
	// Type 2 was just disabled, but the VIEW set takes the appended line anyway. It stays until
	// the next arranging, which makes it a marker for whether arranging ran.
	Chat().AppendChat(2, "duyuru");
	EXPECT_EQ(Set(0).kShowingLines.back()->pkText->GetValueRef(), "duyuru");
	Chat().SetEndPos(0, 1.0f);
	EXPECT_EQ(Set(0).kShowingLines.back()->pkText->GetValueRef(), "duyuru");
	// A changed position arranges the set again, and now the filter removes the line.
	Chat().SetEndPos(0, 0.5f);
	EXPECT_NE(Set(0).kShowingLines.back()->pkText->GetValueRef(), "duyuru");

	// A step below 1 is stored as 1: arranging divides by it.
	Chat().SetStep(0, 0);
	EXPECT_EQ(Chat().GetLineStep(0), 1);
	// Arranging and the EDIT update both run with the corrected step, so a division by the stored
	// value would show up here.
	Chat().SetStep(0, -5);
	Chat().ArrangeShowingChat(0);
	Chat().SetBoardState(0, CPythonChat::BOARD_STATE_EDIT);
	Chat().Update(0);
	EXPECT_EQ(Chat().GetLineStep(0), 1);
}

// The lines are appended at clock 100 and first updated at 101, so age plays no part yet. With six
// lines, the two in front of the four newest fade.
TEST_F(ChatLogTest, TheViewFadesAllButTheFourNewestAndLinesOlderThanFiveSeconds)
{
	Chat().CreateChatSet(0);
	Chat().SetPosition(0, 10, 200);
	Append(6);
	m_kClock.fNow = 101.0f;
	Chat().Update(0);
	ASSERT_EQ(Chat().GetVisibleLineCount(0), 6);
	// One update takes the alpha from 1 to 0.9.
	EXPECT_FLOAT_EQ(Alpha(0, 0), 0.9f);
	EXPECT_FLOAT_EQ(Alpha(0, 1), 0.9f);
	for (size_t k = 2; k < 6; ++k)
		EXPECT_FLOAT_EQ(Alpha(0, k), 1.0f) << k;
	EXPECT_EQ(Set(0).kShowingLines[5]->pkText->GetPositionY(), 200.0f - 17.0f) << "the newest one step above y";
	// The set's y is its lower edge and lines stack upwards: the newest is at 200 - 17 = 183, the
	// oldest of six at 200 - 102 = 98.
	EXPECT_EQ(Set(0).kShowingLines[0]->pkText->GetPositionY(), 200.0f - 6 * 17.0f);

	m_kClock.fNow = 106.0f;	// every line now older than 5 seconds
	// Thirty updates are more than a line needs to fall from full alpha to the removal limit,
	// whether or not it had begun to fade before.
	for (int i = 0; i < 30; ++i)
		Chat().Update(0);
	EXPECT_EQ(Chat().GetVisibleLineCount(0), 0) << "faded to 0.1 and removed";
	EXPECT_EQ(Chat().GetLog().size(), 6u) << "the log keeps them";
}

// A set becomes a feed through a width above 0. The values given here are corrected one by one:
// width -3 becomes 0, a maximum of 0 lines becomes 1, and 0 seconds becomes 5.
TEST_F(ChatLogTest, FeedSettingsAreClampedAndOldFeedLinesTrimmed)
{
	Chat().CreateChatSet(2);
	EXPECT_FALSE(CPythonChat::IsFeedSeen());
	Chat().SetViewFeed(2, 5, 6, -3, 0, 0.0f);
	EXPECT_EQ(Set(2).iFeedWidth, 0);
	EXPECT_EQ(Set(2).iFeedMaxLines, 1);
	EXPECT_EQ(Set(2).fFeedSeconds, 5.0f);
	EXPECT_FALSE(CPythonChat::IsFeedSeen()) << "no feed yet";
	Chat().SetViewFeed(2, 5, 6, 200, 3, 2.0f);
	// This flag is static and outlives a chat object, which is why the fixture resets it before
	// and after each test.
	EXPECT_TRUE(CPythonChat::IsFeedSeen());

	Chat().SetHeight(2, 200);
	Append(2, 0, "eski");
	// The two eski lines are now 3 seconds old, above the feed's 2 seconds, while the yeni lines
	// are new.
	m_kClock.fNow = 103.0f;
	Append(4, 0, "yeni");
	Chat().ArrangeShowingChat(2);
	// Of six lines the two old ones go first. The maximum of 3 then removes yeni 0, which leaves
	// yeni 1 at the front.
	ASSERT_EQ(Chat().GetVisibleLineCount(2), 3) << "old lines trimmed, then the newest 3 kept";
	EXPECT_EQ(Set(2).kShowingLines.front()->pkText->GetValueRef(), "yeni 1");

	// The setting is global to the process, so it is put back to 1 below; otherwise later tests
	// would run without the trim.
	ASSERT_EQ(SetMobileConfig("FEED_OLD_TRIM", 0.0f), 1);
	Chat().ArrangeShowingChat(2);
	EXPECT_EQ(Chat().GetVisibleLineCount(2), 6) << "no trim while the setting is 0";
	SetMobileConfig("FEED_OLD_TRIM", 1.0f);

	// The feed's update: past the maximum a line leaves at once, an old line fades.
	Chat().Update(2);
	// The six lines left by the untrimmed arranging are three too many, and a single update
	// removes them without a fade.
	EXPECT_EQ(Chat().GetVisibleLineCount(2), 3);
	BeginFrame();
	Chat().Render(2);
	EndFrameAndCapture();
	EXPECT_TRUE(Set(2).kShowingLines.back()->pkText->IsMultiLine()) << "feed lines are drawn wrapped at the feed width";
	// The positions are set while drawing: the text starts 8 to the right of the feed's x and 2
	// below its y.
	EXPECT_EQ(Set(2).kShowingLines.front()->pkText->GetPositionX(), 5.0f + 8.0f);
	EXPECT_EQ(Set(2).kShowingLines.front()->pkText->GetPositionY(), 6.0f + 2.0f);
}

// The ramp applies when the set is filled to its capacity. Each update moves an alpha a tenth of
// the way to its target, so a target is approached and not jumped to.
TEST_F(ChatLogTest, TheEditRampFadesTheTopLinesOfAFullBoardIn)
{
	Chat().CreateChatSet(0);
	Chat().SetHeight(0, 51);	// capacity 51 / 17 + 1 = 4
	Append(6);
	Chat().SetBoardState(0, CPythonChat::BOARD_STATE_EDIT);
	const int c_iCount = Chat().GetVisibleLineCount(0);
	ASSERT_EQ(c_iCount, 4);
	Chat().Update(0);
	// ramp 2 - 4 + 4 = 2, increment 0.5: targets 0, 0.5, 1, 1.
	EXPECT_FLOAT_EQ(Alpha(0, 0), 1.0f + (0.0f - 1.0f) / 10.0f);
	EXPECT_FLOAT_EQ(Alpha(0, 1), 1.0f + (0.5f - 1.0f) / 10.0f);
	EXPECT_FLOAT_EQ(Alpha(0, 2), 1.0f);
	EXPECT_FLOAT_EQ(Alpha(0, 3), 1.0f);

	Chat().CreateChatSet(1);
	Chat().SetHeight(1, 200);	// room to spare: no ramp, every line towards opaque
	// The set was created after the lines and starts empty. Entering EDIT arranges it, and the
	// next statement relies on that when it reads the first line shown.
	Chat().SetBoardState(1, CPythonChat::BOARD_STATE_EDIT);
	Chat().GetLineSetColor(*Set(1).kShowingLines[0], 1).a = 0.5f;
	Chat().Update(1);
	// The capacity is 200 / 17 + 1 = 12 for six lines, so the target is 1 and the alpha goes from
	// 0.5 to 0.5 + 0.5 / 10 = 0.55.
	EXPECT_FLOAT_EQ(Alpha(1, 0), 0.55f);

	// In EDIT an appended line rearranges the set (its filter counts).
	Chat().DisableChatMode(1, 3);
	// A VIEW set would have taken this line in spite of the disabled type.
	Chat().AppendChat(3, "parti");
	EXPECT_NE(Set(1).kShowingLines.back()->pkText->GetValueRef(), "parti");
}

// The layout gives each line one step even when its text is too long. Wrapping is switched on for
// the drawing and undone afterwards, so code that reads positions between frames sees single
// lines.
TEST_F(ChatLogTest, TheLogLaysOutFromTheNewestAndWrapsOnlyWhileDrawn)
{
	Chat().CreateChatSet(1);
	Chat().SetPosition(1, 20, 300);
	Chat().SetHeight(1, 200);
	Chat().SetBoardState(1, CPythonChat::BOARD_STATE_LOG);
	Chat().AppendChat(0, "kisa");
	Chat().AppendChat(0, "uzun bir satir ki log genisligine sigmaz ve alta gecer uzun bir satir");
	Chat().ArrangeShowingChat(1);
	Chat().Update(1);
	ASSERT_EQ(Chat().GetVisibleLineCount(1), 2);
	EXPECT_EQ(Set(1).kShowingLines[1]->pkText->GetPositionY(), 300.0f - 17.0f);
	EXPECT_EQ(Set(1).kShowingLines[0]->pkText->GetPositionY(), 300.0f - 34.0f);

	Chat().SetLogWidth(1, -4);
	EXPECT_EQ(Set(1).iLogWidth, 0);
	Chat().SetLogWidth(1, 80);
	// Width 80 is too narrow for the long text, so this drawing has to wrap it; the checks below
	// look at what remains after it.
	BeginFrame();
	Chat().Render(1);
	EndFrameAndCapture();
	// This refers to the text inside the log's line, so it stays usable while that line is in the
	// log.
	CGraphicTextInstance& rkLong = *Set(1).kShowingLines[1]->pkText;
	EXPECT_FALSE(rkLong.IsMultiLine()) << "back to single-line layout";
	EXPECT_EQ(rkLong.GetLimitWidth(), 1600.0f);
	EXPECT_EQ(rkLong.GetPositionY(), 300.0f - 17.0f) << "back at its place";

	// Once a feed was seen, the LOG update resets wrapped lines to one line.
	Chat().CreateChatSet(3);
	Chat().SetViewFeed(3, 0, 0, 100, 4, 8.0f);
	// The drawing has already undone its own wrapping, so the flag is set by hand to give the
	// update something to reset.
	rkLong.SetMultiLine(true);
	Chat().Update(1);
	EXPECT_FALSE(rkLong.IsMultiLine());
}

// Four lines of step 17 end at y 200, so their tops are 132, 149, 166 and 183. A pick succeeds for
// an EDIT set when the point lies on a line of a talking type whose text has a usable speaker
// name.
TEST_F(ChatLogTest, PickingFindsTheSpeakerOfTalkingLinesInTheEditState)
{
	Chat().CreateChatSet(0);
	Chat().SetPosition(0, 10, 200);
	Chat().SetHeight(0, 100);
	Chat().AppendChat(0, "abc : merhaba");
	Chat().AppendChat(1, "bilgi : satiri");
	Chat().AppendChat(6, (std::string(25, 'x') + " : uzun ad").c_str());
	Chat().AppendChat(3, "|Hpm_button:Ayse_1|h[Ayse_1]|h : parti");
	std::string strName;
	int iTop = 0, iWidth = 0, iType = -1;
	EXPECT_FALSE(Chat().GetChatLineAt(0, 12, 200 - 68, &strName, &iTop, &iWidth, &iType)) << "VIEW state";
	Chat().SetBoardState(0, CPythonChat::BOARD_STATE_EDIT);
	// Picking uses the positions that the update gives the lines, so the update has to come first.
	Chat().Update(0);
	// The point lies 3 below the line's top, and the value returned is the top itself, 132, not
	// the point.
	ASSERT_TRUE(Chat().GetChatLineAt(0, 12, 200 - 68 + 3, &strName, &iTop, &iWidth, &iType));
	EXPECT_EQ(strName, "abc");
	EXPECT_EQ(iTop, 200 - 68);
	EXPECT_GT(iWidth, 0);
	EXPECT_EQ(iType, 0);
	// The text has a word before a colon, so it is the type that rules this line out.
	EXPECT_FALSE(Chat().GetChatLineAt(0, 12, 200 - 51, &strName, &iTop, &iWidth, &iType)) << "type 1";
	EXPECT_FALSE(Chat().GetChatLineAt(0, 12, 200 - 34, &strName, &iTop, &iWidth, &iType)) << "25 characters";
	ASSERT_TRUE(Chat().GetChatLineAt(0, 12, 200 - 17, &strName, &iTop, &iWidth, &iType));
	EXPECT_EQ(strName, "Ayse_1");
	EXPECT_EQ(iType, 3);
	// The set starts at x 10, so a point at 9 misses it.
	EXPECT_FALSE(Chat().GetChatLineAt(0, 9, 200 - 17, &strName, &iTop, &iWidth, &iType)) << "left of the set";
	EXPECT_FALSE(Chat().GetChatLineAt(7, 12, 200 - 17, &strName, &iTop, &iWidth, &iType)) << "no such set";
}

// A line is released when its own delay has passed, so a line with a long delay does not hold back
// one queued behind it with a shorter delay.
TEST_F(ChatLogTest, DelayedLinesArriveAfterTheirTimeInQueueOrder)
{
	Chat().CreateChatSet(0);
	Chat().AppendChatWithDelay(0, "ikinci", 40);
	Chat().AppendChatWithDelay(0, "birinci", 10);
	Chat().Update(0);
	EXPECT_TRUE(Chat().GetLog().empty());
	// Two fixed steps pass 10 ms but not 40 ms, so just the second entry of the queue is due.
	for (int i = 0; i < 2; ++i)
		m_pkTimer->Advance();	// 33 ms
	Chat().Update(0);
	ASSERT_EQ(Chat().GetLog().size(), 1u);
	EXPECT_EQ(Chat().GetLog().back()->pkText->GetValueRef(), "birinci");
	for (int i = 0; i < 2; ++i)
		m_pkTimer->Advance();
	// The 40 ms have now passed as well, so the line is due and stays queued only because this
	// update finds no set.
	Chat().Update(7);	// no such set: nothing, not even the queue
	EXPECT_EQ(Chat().GetDelayedLineCount(), 1u);
	Chat().Update(0);
	EXPECT_EQ(Chat().GetLog().back()->pkText->GetValueRef(), "ikinci");
	// The long delay keeps each line waiting. The queue was empty, so five of the appends are
	// beyond the limit and are dropped.
	for (int i = 0; i < CPythonChat::DELAYED_LINE_MAX + 5; ++i)
		Chat().AppendChatWithDelay(0, "x", 100000);
	EXPECT_EQ(Chat().GetDelayedLineCount(), size_t(CPythonChat::DELAYED_LINE_MAX));
}

// A line copies its type's colour when it is appended, one copy for each set slot, so a later
// change of a type's colour affects new lines.
TEST_F(ChatLogTest, ColoursCloseIgnoreListAndDestroy)
{
	struct SCase { int iType; float r, g, b; };
	// Types outside the table, here 12 and -1, get blue instead of reading past its ends.
	const SCase c_akCases[] = {{0, 1, 1, 1}, {3, 0.542f, 1, 0.949f}, {7, 74 / 255.0f, 225 / 255.0f, 74 / 255.0f},
		{9, 1, 1, 1}, {11, 1, 1, 1}, {12, 0, 0, 1}, {-1, 0, 0, 1}};
	for (const SCase& c_rk : c_akCases)
	{
		Chat().AppendChat(c_rk.iType, "renk");
		const CPythonChat::SColor& c_rkColor = Chat().GetLog().back()->akSetColor[1];
		EXPECT_FLOAT_EQ(c_rkColor.r, c_rk.r) << c_rk.iType;
		EXPECT_FLOAT_EQ(c_rkColor.g, c_rk.g) << c_rk.iType;
		EXPECT_FLOAT_EQ(c_rkColor.b, c_rk.b) << c_rk.iType;
	}
	Chat().SetChatColor(2, 255, 0, 51);
	// Type 12 has no entry, so the call changes nothing and its blue stays at 1. For type 2 the
	// component 51 becomes 51 / 255 = 0.2.
	Chat().SetChatColor(12, 0, 0, 0);
	Chat().AppendChat(2, "yeni renk");
	EXPECT_FLOAT_EQ(Chat().GetLog().back()->akSetColor[0].b, 0.2f);
	EXPECT_FLOAT_EQ(Chat().GetTypeColor(12).b, 1.0f);

	Chat().CreateChatSet(0);
	Chat().CreateChatSet(4);
	Chat().AppendChat(0, "son");
	CPythonChat::SChatLine& rkLine = *Chat().GetLog().back();
	// Comparing addresses shows that the shared slot serves all lines as well as all higher sets:
	// the newest line in set 4 and the oldest in set 9 give the same object.
	EXPECT_EQ(&Chat().GetLineSetColor(rkLine, 4), &Chat().GetLineSetColor(*Chat().GetLog().front(), 9)) << "sets beyond 2 share one colour";
	EXPECT_EQ(Chat().GetLineSetColor(rkLine, 4).r, 1.0f) << "red until a fade changes it";
	EXPECT_EQ(Chat().GetLineSetColor(rkLine, 4).b, 0.0f);
	// Close keeps the lines but sets their time of arrival to 0. The reference stays valid because
	// the log is not emptied here.
	Chat().Close();
	EXPECT_EQ(rkLine.fAppendedTime, 0.0f);

	Chat().IgnoreCharacter("Kaan");
	EXPECT_TRUE(Chat().IsIgnoreCharacter("Kaan"));
	// The call is a toggle. The third call below puts the name back, so that its survival of
	// Destroy can be checked.
	Chat().IgnoreCharacter("Kaan");
	EXPECT_FALSE(Chat().IsIgnoreCharacter("Kaan")) << "twice leaves the list as it was";
	Chat().IgnoreCharacter("Kaan");
	Chat().AppendChatWithDelay(0, "bekleyen", 100000);
	Chat().AppendWhisper(0, "Ayse", "selam");
	// Destroy clears the log, the sets and the whispers and restores the default colours. The
	// ignore list and the delayed queue are left alone, so a caller that wants them empty must do
	// more than this.
	Chat().Destroy();
	EXPECT_TRUE(Chat().GetLog().empty());
	EXPECT_EQ(Chat().GetChatSet(0), nullptr);
	EXPECT_EQ(Chat().GetWhisperCount(), 0u);
	EXPECT_FLOAT_EQ(Chat().GetTypeColor(2).b, 0.73f) << "default colours again";
	EXPECT_TRUE(Chat().IsIgnoreCharacter("Kaan")) << "the ignore list survives";
	EXPECT_EQ(Chat().GetDelayedLineCount(), 1u) << "so does the queue";
}

// What the packet handlers will call: a line through the chat seam, a whisper by name (the
// conversation made on the first line).
TEST_F(ChatLogTest, TheSeamAndTheWhisperEntryTakeLinesFromBelow)
{
	// Creating the chat makes it the instance behind the interface, so code that knows only the
	// interface reaches the same log.
	ASSERT_EQ(IAbstractChat::InstancePtr(), static_cast<IAbstractChat*>(&Chat()));
	IAbstractChat::Instance().AppendChat(IAbstractChat::CHAT_TYPE_WHISPER, "fisilti");
	ASSERT_EQ(Chat().GetLog().size(), 1u);
	EXPECT_EQ(Chat().GetLog().back()->iType, 7);
	// The first line creates the conversation and the second finds it by name. Both count as
	// unread, the system line included.
	Chat().AppendWhisper(CWhisper::WHISPER_TYPE_GM, "Kaan", "GM: dikkat");
	Chat().AppendWhisper(CWhisper::WHISPER_TYPE_SYSTEM, "Kaan", "sistem");
	CWhisper* pk = nullptr;
	ASSERT_TRUE(Chat().GetWhisper("Kaan", &pk));
	EXPECT_EQ(pk->GetUnreadCount(), 2);
	EXPECT_EQ(pk->GetLines().size(), 2u);
	EXPECT_TRUE(pk->GetLines()[0]->bHasTimeLabel) << "a bubble type";
	EXPECT_FALSE(pk->GetLines()[1]->bHasTimeLabel);
	Chat().DeleteWhisper("Kaan");
	EXPECT_FALSE(Chat().GetWhisper("Kaan", &pk));
	Chat().DeleteWhisper("Kaan");	// twice: nothing
}
