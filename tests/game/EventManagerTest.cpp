// The dialog engine over real fonts on llvmpipe: registration and slots, the per-frame timing on
// a fixed 16 ms clock, line layout, and the commands with their calls into script windows of
// the interpreter (a recorder that notes every call). Callbacks that clear or destroy sets while
// a set runs end its run without touching what is gone.
#include "ScriptTestEnvironment.h"
#include "tests/game/EventTestSupport.h"
#include "tests/graphics/TextTestSupport.h"

#include "base/LZObject.h"
#include "base/PackKeys.h"
#include "base/TextCodePage.h"
#include "base/Timer.h"
#include "game/ItemManager.h"
#include "game/PythonEventManager.h"
#include "game/PythonEventModule.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonQuestModule.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTextInstance.h"
#include "net/AbstractGameStream.h"
#include "platform/Time.h"
#include "script/AbstractApplication.h"
#include "script/PythonModules.h"
#include "tools/k4proto/ProtoWriter.h"
#include "ui/AbstractBackground.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Drives the dialog engine one 16 ms frame at a time and checks the lines it builds and the calls
// it sends out. A typical test registers a script, gives its set a recorder window and runs
// frames; the result is then taken from the set itself, from the Python list calls, or from C++
// objects that note what reached the stream, the map or the application. Those C++ objects take
// effect by being constructed, so they have to live as long as the scripts run. The interpreter
// outlives a single test, which is why SetUp runs the recorder script again and TearDown empties
// hooks and calls. The module registration here lets a Python hook reach back into the manager
// while it is still running a set.
void k4test::RegisterTestModules()
{
	RegisterScriptHostModules();
	// The recorder script starts with "import event" and the hooks call functions of that module,
	// so SetUp's Run of the script depends on this registration.
	InitEventModule();
	InitQuestModule();
}

namespace
{
	using SEventSet = CPythonEventManager::SEventSet;

	// __getattr__ answers a name the object lacks with a method that logs (tag, name, arguments),
	// so a test sees any call the engine makes without declaring it first. The call is logged
	// before its hook runs, so entries a hook appends come after the call that triggered it. Names
	// starting with "__" raise AttributeError, which keeps Python's own protocol lookups from
	// being answered by a logging method. hooks is looked up when a call is made, so it may be
	// defined after the class and filled later by a test.
	const char c_szRecorder[] =
		"import event\n"
		"calls = []\n"
		"class Recorder(object):\n"
		"\tdef __init__(self, tag):\n"
		"\t\tself.tag = tag\n"
		"\tdef __getattr__(self, name):\n"
		"\t\tif name.startswith('__'):\n"
		"\t\t\traise AttributeError(name)\n"
		"\t\tdef method(*args):\n"
		"\t\t\tcalls.append((self.tag, name) + args)\n"
		"\t\t\thook = hooks.get(name)\n"
		"\t\t\tif hook:\n"
		"\t\t\t\thook(*args)\n"
		"\t\treturn method\n"
		"hooks = {}\n"
		"window = Recorder('w')\n"
		"other = Recorder('o')\n"
		"interface = Recorder('i')\n"
		"minimap = Recorder('m')\n";

	// The answers and button clicks, as the game stream would send them.
	class CRecordingStream : public IAbstractGameStream
	{
	public:
		void SetLoginKey(uint32_t) override {}
		void ClearLoginSecrets() override {}
		bool ConnectToGameServer(const char*, int) override { return false; }
		// Returns true as a successful send would; the text form lets a test compare type, value
		// and order of the packets in one vector.
		bool SendScriptAnswerPacket(int iAnswer) override { vecSent.push_back("answer " + std::to_string(iAnswer)); return true; }
		bool SendScriptButtonPacket(unsigned int iIndex) override { vecSent.push_back("button " + std::to_string(iIndex)); return true; }
		std::vector<std::string> vecSent;
	};

	// The map signals and the mini-map's window.
	class CSignalMap : public IBackground
	{
	public:
		bool        IsMapReady() override { return true; }
		bool        IsBlock(int, int) override { return false; }
		const char* GetCurrentMapName() override { return ""; }
		// The coordinates are cut to whole numbers so that the log holds "add 100,200" and not the
		// six decimals std::to_string gives a float.
		void        AddMiniMapSignalPoint(float fX, float fY) override { vecSignals.push_back("add " + std::to_string(int(fX)) + "," + std::to_string(int(fY))); }
		void        ClearMiniMapSignalPoints() override { vecSignals.push_back("clear"); }
		struct _object* GetMiniMapScriptWindow() override { return poWindow; }
		std::vector<std::string> vecSignals;
		// Borrowed from the interpreter's main dictionary, which holds the reference; this class
		// neither adds nor releases one.
		PyObject* poWindow = nullptr;
	};
}

class EventManagerTest : public texttest::CTextTest
{
protected:
	void SetUp() override
	{
		k4test::Launcher();	// the interpreter's host before this test's pack manager
		texttest::CTextTest::SetUp();
		MountSampleFonts();
		// The fixed step is set before the timer is made and first advanced, so the timer counts
		// in steps of 16 ms from its start and the frame counts in the tests are exact.
		platform::SetFixedFrameStep(16);
		m_pkTimer = std::make_unique<CTimer>();
		Tick();
		m_pkEvents = std::make_unique<CPythonEventManager>();
		m_pkEvents->SetTextStyle("", 16);
		ASSERT_TRUE(k4test::Run(c_szRecorder));
	}

	void TearDown() override
	{
		// The manager goes first, while the interpreter's objects and the timer its sets were run
		// with still exist. The fixed step is process-wide, so it is set back to 0 for the tests
		// that follow.
		m_pkEvents.reset();
		ASSERT_TRUE(k4test::Run("hooks.clear()\ncalls[:] = []\n"));
		m_pkTimer.reset();
		platform::SetFixedFrameStep(0);
		ReleaseDefaultFontResources();
		texttest::CTextTest::TearDown();
	}

	// Both calls are needed for a frame: the platform clock moves by the fixed step, then the
	// timer takes up the new time. Advancing only one would leave the sets with no elapsed time.
	void Tick()
	{
		platform::AdvanceFixedFrameClock();
		m_pkTimer->Advance();
	}

	// The clock moves before the update, so the first update already has 16 ms to spend. The
	// origin 0, 0 makes line positions equal to their local offsets. The index may belong to a set
	// that a callback has removed in an earlier round; the callback tests go on calling this for
	// such an index.
	void Frames(int iIndex, int iCount = 1)
	{
		for (int i = 0; i < iCount; ++i)
		{
			Tick();
			m_pkEvents->UpdateEventSet(iIndex, 0, 0);
		}
	}

	// Frames until the set waits (at most iLimit); the number run.
	int RunToWait(int iIndex, int iLimit = 2000)
	{
		int i = 0;
		while (i < iLimit && m_pkEvents->GetEventSet(iIndex) && !m_pkEvents->IsWait(iIndex))
		{
			Frames(iIndex);
			++i;
		}
		return i;
	}

	// PyDict_GetItemString returns a borrowed reference and gives null for an unknown name;
	// callers must not release the result.
	static PyObject* Object(const char* c_szName) { return PyDict_GetItemString(k4test::Launcher().GetMainDict(), c_szName); }
	static std::string Calls() { return k4test::Global("calls"); }
	// A failed ASSERT leaves only this helper; the test that called it goes on, marked as failed.
	static void ClearCalls() { ASSERT_TRUE(k4test::Run("calls[:] = []")); }

	// A negative index means the script was refused, and then there is no set to give a window to.
	// The window is attached before the first update, so it receives even the calls of the
	// script's first command.
	int Register(const std::string& c_rstrScript, bool bWindow = true)
	{
		const int c_iIndex = m_pkEvents->RegisterEventSetFromString(c_rstrScript);
		if (c_iIndex >= 0 && bWindow)
			m_pkEvents->SetEventHandler(c_iIndex, Object("window"));
		return c_iIndex;
	}

	// A missing set fails the test but still yields an empty static one, so the expectation that
	// follows compares against defaults instead of dereferencing null. The reference otherwise
	// points into the manager and ends with ClearEventSet or Destroy.
	const SEventSet& Set(int iIndex)
	{
		const SEventSet* c_p = m_pkEvents->GetEventSet(iIndex);
		EXPECT_NE(c_p, nullptr) << iIndex;
		static SEventSet s_kNone;
		return c_p ? *c_p : s_kNone;
	}

	// The finished lines' texts, then the current one after a "|".
	std::string Lines(int iIndex)
	{
		std::string str;
		for (const CPythonEventManager::STextLine& c_rk : Set(iIndex).ScriptTextLineList)
			str += c_rk.pInstance->GetValueRef() + "/";
		str += "|";
		if (Set(iIndex).pCurrentTextLine)
			str += Set(iIndex).pCurrentTextLine->GetValueRef();
		return str;
	}

	std::unique_ptr<CTimer>              m_pkTimer;
	std::unique_ptr<CPythonEventManager> m_pkEvents;
};

TEST_F(EventManagerTest, TheLowestFreeSlotIsTakenAndLiveSetsAreCapped)
{
	EXPECT_EQ(Register("a"), 0);
	EXPECT_EQ(Register("b"), 1);
	EXPECT_EQ(Register("c"), 2);
	m_pkEvents->ClearEventSet(0);
	EXPECT_EQ(m_pkEvents->GetEventSet(0), nullptr);
	EXPECT_EQ(Register("d"), 0);	// slot 0 again, though 1 and 2 are in use
	// The slot count is the size of the table, free slots included: clearing slot 0 and filling it
	// again leaves it at 3.
	EXPECT_EQ(m_pkEvents->GetSlotCount(), 3u);

	// A failed parse takes no slot; a set's defaults are those of a new box.
	{
		CErrorCapture kErrors;
		EXPECT_EQ(Register("[QUESTION a;Yes|b;No"), -1);
		EXPECT_NE(kErrors.Text().find(" !! PARSING ERROR - Syntax Error : QUESTION a;Yes|b;No"), std::string::npos) << kErrors.Text();
	}
	EXPECT_EQ(m_pkEvents->GetSlotCount(), 3u);
	const SEventSet& c_rk = Set(1);
	EXPECT_EQ(c_rk.iVisibleLineCount, 5);
	EXPECT_EQ(c_rk.iLetterDelay, 10);
	EXPECT_EQ(c_rk.iRestrictedCharacterCount, 30);
	EXPECT_NE(c_rk.pCurrentTextLine, nullptr);	// a first line is started
	EXPECT_TRUE(bool(c_rk.poEventHandler));

	// Slots 0 to 2 are taken, so this fills the indexes from 3 up to the limit minus one. With the
	// 256 of the message below, that is 253 more sets, after which the next one is refused.
	for (int i = 3; i < CPythonEventManager::EVENT_SET_LIMIT; ++i)
		ASSERT_EQ(Register("x", false), i);
	CErrorCapture kErrors;
	EXPECT_EQ(Register("x", false), -1);
	EXPECT_NE(kErrors.Text().find("256 event sets are open"), std::string::npos) << kErrors.Text();
	EXPECT_EQ(m_pkEvents->GetSlotCount(), size_t(CPythonEventManager::EVENT_SET_LIMIT));
	// One free slot in the middle of a full table is enough to register again, so the cap is on
	// live sets and not on the size the table has reached.
	m_pkEvents->ClearEventSet(100);
	EXPECT_EQ(Register("x", false), 100);

	// Destroy empties the table; old indexes are outside it and answer nothing.
	m_pkEvents->Destroy();
	EXPECT_EQ(m_pkEvents->GetSlotCount(), 0u);
	EXPECT_EQ(m_pkEvents->GetLineCount(100), 0);
	EXPECT_FALSE(m_pkEvents->IsWait(100));
	EXPECT_EQ(Register("y"), 0);
}

TEST_F(EventManagerTest, TheCommandsNotYetRunAreBudgetedOverTheLiveSets)
{
	// Each letter is a command of its own and no frame runs in this test, so the script's length
	// is its share of the budget: 200000 + 70000 = 270000 is over 262144 and is refused, while
	// 200000 + 60000 = 260000 fits.
	const int c_iLong = Register(std::string(200000, 'a'), false);
	ASSERT_EQ(c_iLong, 0);
	{
		CErrorCapture kErrors;
		EXPECT_EQ(Register(std::string(70000, 'b'), false), -1);
		EXPECT_NE(kErrors.Text().find("the open dialogs hold 262144 commands; no more"), std::string::npos) << kErrors.Text();
	}
	EXPECT_EQ(Register(std::string(60000, 'b'), false), 1);
	// Clearing a set gives its unrun commands back. The remaining 60000 and the new 70000 make
	// 130000, and the new set takes the freed slot 0.
	m_pkEvents->ClearEventSet(c_iLong);
	EXPECT_EQ(Register(std::string(70000, 'c'), false), 0);
}

TEST_F(EventManagerTest, RunCinemaRegistersThePackFileInstead)
{
	imagetest::WriteText("quest/cinema.txt", "[DELAY value;0]Film[WAIT]");
	// The file's script becomes the set and the rest of the registered text is lost: "ignored
	// text" must not appear in the lines. The caller gets the index of the file's set.
	const int c_iIndex = Register("[RUN_CINEMA value;quest/cinema.txt]ignored text");
	ASSERT_EQ(c_iIndex, 0);
	Frames(c_iIndex, 3);
	EXPECT_EQ(Lines(c_iIndex), "|Film");
	EXPECT_TRUE(m_pkEvents->IsWait(c_iIndex));
	// A redirect to a file that can't be loaded fails with the same -1 as registering that file
	// directly, and leaves no half-made set behind.
	EXPECT_EQ(Register("[RUN_CINEMA value;quest/missing.txt]"), -1);
	EXPECT_EQ(m_pkEvents->RegisterEventSet("quest/missing.txt"), -1);
	EXPECT_EQ(m_pkEvents->GetSlotCount(), 1u);	// the redirected text took no slot of its own
	// The pack manager refuses names outside the client's folders.
	EXPECT_EQ(Register("[RUN_CINEMA value;../quest/cinema.txt]"), -1);
	EXPECT_EQ(Register("[RUN_CINEMA value;/etc/passwd]"), -1);
}

TEST_F(EventManagerTest, LettersFollowTheFrameClockAndItsDoubleReduction)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szScript;
		int         iFrames;
		const char* c_szLines;
		int         iDelay;
	};
	// How the numbers come about: a letter costs 10 ms, so a 16 ms frame pays for "a" in full and
	// for 6 ms of "b", leaving 4. With a delay of 40, the first frame runs only the DELAY command.
	// In the second, "a" leaves 40 - 16 = 24. In the third, 24 is first cut to 8, those 8 are then
	// taken from the frame's 16, and the other 8 go towards "b", leaving 40 - 8 = 32.
	const SCase c_akCases[] =
	{
		{"10 ms letters on a 16 ms frame: two letters, 4 ms left", "abcdef", 1, "|ab", 4},
		{"the 4 ms count as a whole frame next time", "abcdef", 2, "|abcd", 4},
		{"a delay of 0: every letter until a command that sets none", "[DELAY value;0]abcdefghij[ENTER]klm", 2, "abcdefghij/|", 0},
		{"the closing form brings back 10 ms", "[DELAY value;0]abc[/DELAY]defg", 3, "|abcde", 4},
		{"a longer letter delay", "[DELAY value;40]abcdef", 3, "|ab", 32},
		{"an unknown command is dropped and ends the frame's run", "a[NOSUCH]bcd", 2, "|abc", 4},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const int c_iIndex = Register(c_rk.c_szScript);
		// Raises the line limit from its default of 30 so that only ENTER ends a line and the
		// result depends on timing alone.
		m_pkEvents->SetRestrictedCount(c_iIndex, 100);
		Frames(c_iIndex, c_rk.iFrames);
		EXPECT_EQ(Lines(c_iIndex), c_rk.c_szLines) << c_rk.c_szName;
		EXPECT_EQ(Set(c_iIndex).iDelay, c_rk.iDelay) << c_rk.c_szName;
		m_pkEvents->ClearEventSet(c_iIndex);
	}

	// SLEEP 1000 lasts about half a second: the pending delay shrinks twice per frame.
	const int c_iSleep = Register("[SLEEP value;1000]z");
	int iFrames = 0;
	// The 200 frames are a guard against a script that never gets to its letter; the bounds below
	// would then fail instead of the test hanging.
	while (Lines(c_iSleep) != "|z" && iFrames < 200)
	{
		Frames(c_iSleep);
		++iFrames;
	}
	// Two cuts of 16 ms take 32 off the delay per frame, so 1000 is used up in about 32 frames, or
	// 512 ms. The bounds leave room for 30 to 33 frames, which also allows for the frame that
	// starts the pause.
	EXPECT_GE(iFrames * 16, 480);
	EXPECT_LE(iFrames * 16, 540);
}

TEST_F(EventManagerTest, TheScriptsEndWaitsAndSkipGoesOn)
{
	const int c_iIndex = Register("ab");
	RunToWait(c_iIndex);
	EXPECT_TRUE(m_pkEvents->IsWait(c_iIndex));
	EXPECT_EQ(Lines(c_iIndex), "|ab");
	m_pkEvents->Skip(c_iIndex);
	EXPECT_FALSE(m_pkEvents->IsWait(c_iIndex));
	Frames(c_iIndex);
	EXPECT_TRUE(m_pkEvents->IsWait(c_iIndex));	// nothing left: waiting again at once

	// Skip while a pause runs drops the pause.
	const int c_iSleep = Register("[SLEEP value;5000]z");
	Frames(c_iSleep, 2);
	// Two frames take away far less than 1000 of the 5000, so this shows the pause is still
	// running when Skip is called; otherwise the check after it would prove nothing.
	EXPECT_GT(Set(c_iSleep).iDelay, 4000);
	m_pkEvents->Skip(c_iSleep);
	Frames(c_iSleep);
	EXPECT_EQ(Lines(c_iSleep), "|z");

	// WAIT: local y back to 0; NEXT then WAIT leaves a button and two extra lines.
	const int c_iNext = Register("ab[ENTER]cd[NEXT][WAIT]ef");
	RunToWait(c_iNext);
	// One finished line, "ab", plus the two that NEXT adds for its button. "cd" is still the
	// current line and is not counted.
	EXPECT_EQ(m_pkEvents->GetLineCount(c_iNext), 1 + 2);
	EXPECT_EQ(m_pkEvents->GetEventSetLocalYPosition(c_iNext), 0);
	EXPECT_NE(Calls().find("('w', 'MakeNextButton', 0)"), std::string::npos) << Calls();
	EXPECT_EQ(Lines(c_iNext), "ab/|cd");
	// WAIT does not end the line it stands in: after Skip the letters "ef" are added to "cd",
	// although the local y has been set back to 0.
	m_pkEvents->Skip(c_iNext);
	RunToWait(c_iNext);
	EXPECT_EQ(Lines(c_iNext), "ab/|cdef");
}

TEST_F(EventManagerTest, LinesEndAtTheByteLimitAndAreLaidOutByAlignmentAndCodePage)
{
	SetTextCodePage(949);	// false without a Hangul face; the code page is set all the same
	ASSERT_EQ(GetTextCodePage(), 949u);
	// 29 bytes and a 2-byte character: the character that reaches the limit ends the line.
	const std::string c_str29 = std::string(29, 'a');
	// The default limit is 30 bytes. After 29 letters the line is still open, the 2-byte character
	// brings it to 31 and is kept whole, and only then does the next line start with "b". A limit
	// checked before adding would have moved the character down.
	const int c_iIndex = Register("[DELAY value;0]" + c_str29 + "\xB0\xA1" + "b[WAIT]");
	RunToWait(c_iIndex);
	EXPECT_EQ(Lines(c_iIndex), c_str29 + "\xB0\xA1/|b");
	EXPECT_EQ(Set(c_iIndex).ScriptTextLineList[0].iyLocal, 0);
	ResetTextCodePage();

	// InsertText centres its line; an offset places it left of the offset by half its width.
	const int c_iText = Register("[WAIT]");
	m_pkEvents->SetEventSetWidth(c_iText, 200);
	m_pkEvents->InsertText(c_iText, "Baslik");
	m_pkEvents->InsertText(c_iText, "Satir", 120);
	// This reference is used again further down, after another set has been registered, so it
	// relies on the table growing without moving the sets it already holds.
	const std::vector<CPythonEventManager::STextLine>& c_rvec = Set(c_iText).ScriptTextLineList;
	ASSERT_EQ(c_rvec.size(), 2u);
	EXPECT_EQ(c_rvec[0].ixLocal, 100);
	EXPECT_EQ(c_rvec[0].iyLocal, 0);
	int w = 0, h = 0;
	c_rvec[1].pInstance->GetTextSize(&w, &h);
	ASSERT_GT(w, 0);
	// Besides half the text width, a fixed 20 is taken off the offset, which puts the line at 100
	// - w / 2. The first line, centred in a width of 200, has its x at 100.
	EXPECT_EQ(c_rvec[1].ixLocal, 120 - w / 2 - 20);
	EXPECT_EQ(c_rvec[1].iyLocal, 16);
	EXPECT_EQ(m_pkEvents->GetEventSetLocalYPosition(c_iText), 32);

	// Code page 1256 measures from the right edge.
	SetTextCodePage(1256);
	ASSERT_EQ(GetTextCodePage(), 1256u);
	const int c_iArabic = Register("[WAIT]");
	m_pkEvents->SetEventSetWidth(c_iArabic, 200);
	m_pkEvents->InsertText(c_iArabic, "Satir", 120);
	m_pkEvents->InsertText(c_iArabic, "Satir", 0);
	const std::vector<CPythonEventManager::STextLine>& c_rvecArabic = Set(c_iArabic).ScriptTextLineList;
	ASSERT_EQ(c_rvecArabic.size(), 2u);
	c_rvecArabic[0].pInstance->GetTextSize(&w, &h);
	// The mirror image of the left-to-right case: there x was 100 - w / 2, here it is 200 - (100 -
	// w / 2) = 100 + w / 2. An offset of 0 means centred and is not mirrored.
	EXPECT_EQ(c_rvecArabic[0].ixLocal, 200 + w / 2 - 120 + 20);
	EXPECT_EQ(c_rvecArabic[1].ixLocal, 100);	// centred
	ResetTextCodePage();

	// The update places the lines at the origin plus their offsets; a bigger line height spaces them.
	m_pkEvents->UpdateEventSet(c_iText, 30, 40);
	EXPECT_EQ(c_rvec[0].pInstance->GetPositionX(), 130.0f);
	EXPECT_EQ(c_rvec[1].pInstance->GetPositionY(), 56.0f);
	EXPECT_EQ(Set(c_iText).pCurrentTextLine->GetPositionY(), 72.0f);

	// The visible start line: not above the finished lines, never negative.
	m_pkEvents->SetVisibleStartLine(c_iText, 2);
	EXPECT_EQ(m_pkEvents->GetVisibleStartLine(c_iText), 2);
	m_pkEvents->SetVisibleStartLine(c_iText, 3);
	m_pkEvents->SetVisibleStartLine(c_iText, -1);
	EXPECT_EQ(m_pkEvents->GetVisibleStartLine(c_iText), 2);
	m_pkEvents->RenderEventSet(c_iText);	// draws nothing past the end, reads nothing past it
}

TEST_F(EventManagerTest, ColourCommandsColourTheWholeLineAtItsLastLetter)
{
	// COLOR takes its parts from 0 to 1 and COLOR256 from 0 to 255, so r;1 gives 0xFFFF0000 and
	// g;255 gives 0xFF00FF00.
	const int c_iIndex = Register("[COLOR r;1|g;0|b;0]Hi[/COLOR]![COLOR256 r;0|g;255|b;0][ENTER]x");
	m_pkEvents->SetRestrictedCount(c_iIndex, 100);
	Frames(c_iIndex, 2);	// the colour, then "H" and "i"
	EXPECT_EQ(Lines(c_iIndex), "|Hi");
	EXPECT_EQ(Set(c_iIndex).pCurrentTextLine->GetColor(), 0xFFFF0000u);
	RunToWait(c_iIndex);
	const std::vector<CPythonEventManager::STextLine>& c_rvec = Set(c_iIndex).ScriptTextLineList;
	ASSERT_EQ(c_rvec.size(), 1u);
	EXPECT_EQ(c_rvec[0].pInstance->GetValueRef(), "Hi!");
	EXPECT_EQ(c_rvec[0].pInstance->GetColor(), 0xFFFFFFFFu);	// the "!" came after /COLOR
	// COLOR256 stands before ENTER, yet the finished line stayed white. A colour command only sets
	// the colour for later letters, and a line takes it when a letter is added; the first one
	// after COLOR256 is the "x" on the new line.
	EXPECT_EQ(Set(c_iIndex).pCurrentTextLine->GetColor(), 0xFF00FF00u);
}

TEST_F(EventManagerTest, InterfaceCommandsCallTheirWindowsInOrder)
{
	// Neither object is passed to the manager. Constructing them puts them in place, so they are
	// declared before the first script runs and stay alive until the last answer is sent.
	CRecordingStream kStream;
	CSignalMap       kMap;
	kMap.poWindow = Object("minimap");
	m_pkEvents->SetInterfaceWindow(Object("interface"));
	struct SCase
	{
		const char* c_szName;
		const char* c_szScript;
		const char* c_szCalls;
	};
	const SCase c_akCases[] =
	{
		{"a question alone asks nothing", "[QUESTION]", "[]"},
		{"a question with its answers", "[QUESTION a;Evet|b;Hayir]",
		 "[('w', 'MakeQuestion', 2), ('w', 'AppendQuestion', 'Evet', 0), ('w', 'AppendQuestion', 'Hayir', 1)]"},
		{"DONE", "[DONE]", "[('w', 'MakeNextButton', 1), ('w', 'DoneEvent')]"},
		{"the images", "[LEFTIMAGE src;l.tga][TOPIMAGE src;t.tga][BGIMAGE src;b.tga][TITLE_IMAGE src;ti.tga][IMAGE x;3|y;4|src;i.tga]",
		 "[('w', 'OnLeftImage', 'l.tga'), ('w', 'OnTopImage', 't.tga'), ('w', 'OnBackgroundImage', 'b.tga'), "
		 "('w', 'OnTitleImage', 'ti.tga'), ('w', 'OnImage', 3, 4, 'i.tga')]"},
		{"a quest button by name", "[QUESTBUTTON idx;3|name;x]", "[('i', 'RecvQuest', 3, 'x')]"},
		{"a quest button with an icon", "[QUESTBUTTON idx;3|name;x|icon_type;a|icon_name;b]", "[('i', 'BINARY_RecvQuest', 3, 'x', 'a', 'b')]"},
		{"the highlighted quest", "[QUESTBUTTON idx;4|name;\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....|icon_name;b]",
		 nullptr},
		{"a quest button closed", "[QUESTBUTTON_CLOSE idx;9]", "[('i', 'BINARY_ClearQuest', 9)]"},
		{"the dungeon result", "[DUNGEON_RESULT killstone_count;1|killmob_count;2|find_hidden;3|hidden_total;4|use_potion;5|is_revived;6|"
		 "killallmob;7|total_time;8|bonus_exp;9]", "[('i', 'ShowDungeonResult', 1, 2, 3, 4, 5, 6, 7, 8, 9)]"},
		{"the item choice", "[SELECT_ITEM]", "[('i', 'BINARY_OpenSelectItemWindow')]"},
		{"window size and input", "[WINDOW_SIZE width;300|height;200][INPUT]", "[('w', 'OnSize', 300, 200), ('w', 'OnInput')]"},
		{"an inserted image passes the title twice", "[INSERT_IMAGE image_name;m.tga|title;T|desc;D|index;1|total;2]",
		 "[('w', 'OnInsertImage', 'm.tga', 'T', 'T', 'D', 1, 2)]"},
		{"an inserted item icon", "[INSERT_IMAGE image_type;item|idx;27|title;T|desc;D|index;1|total;2]",
		 "[('w', 'OnInsertItemIcon', 'item', 27, 'T', 'D', 1, 2)]"},
		{"the map signals", "[ADDMAPSIGNAL x;100|y;200][SETCMAPPOS x;5|y;6][CLEARMAPSIGNAL]",
		 "[('m', 'Show'), ('m', 'SetCenterPositionAdjust', 5, 6)]"},
		{"commands that do nothing when run", "[SETMSGPOS][ADJMSGPOS][RUN_CINEMA value;x]", "[]"},
	};
	// Each row starts from an empty log and clears its set at the end, so a row's calls can't leak
	// into the next. kMap is shared by the rows, and its signals are checked once after the loop.
	for (const SCase& c_rk : c_akCases)
	{
		ClearCalls();
		const int c_iIndex = Register(c_rk.c_szScript);
		ASSERT_GE(c_iIndex, 0) << c_rk.c_szName;
		RunToWait(c_iIndex);
		// A null expectation marks the row that is checked only by the call's name and its first
		// argument; its other arguments are left open.
		if (c_rk.c_szCalls)
			EXPECT_EQ(Calls(), c_rk.c_szCalls) << c_rk.c_szName;
		else
			EXPECT_NE(Calls().find("'BINARY_RecvQuest', 4, "), std::string::npos) << Calls();
		m_pkEvents->ClearEventSet(c_iIndex);
	}
	EXPECT_EQ(kMap.vecSignals, (std::vector<std::string>{"add 100,200", "clear"}));

	// The inserted images and the buttons count two lines each.
	const int c_iLines = Register("[INSERT_IMAGE image_name;m.tga][NEXT]");
	RunToWait(c_iLines);
	EXPECT_EQ(m_pkEvents->GetLineCount(c_iLines), 4);

	// Answers go out only for a registered set.
	m_pkEvents->SelectAnswer(c_iLines, 1);
	m_pkEvents->SelectAnswer(99, 2);
	m_pkEvents->SelectAnswer(-1, 3);
	EXPECT_EQ(kStream.vecSent, (std::vector<std::string>{"answer 1"}));
}

TEST_F(EventManagerTest, CamerasGoToTheApplication)
{
	// The application's event camera calls, recorded.
	class CCameraApplication : public IAbstractApplication
	{
	public:
		bool  GetCursorPosition(SScreenPoint*) override { return false; }
		float GetFrameTime() override { return 0.0f; }
		float GetFrameElapsedTime() override { return 0.0f; }
		void  SkipRenderTimeSampling(uint32_t) override {}
		void  SetServerTime(int32_t) override {}
		void  SetCenterPosition(float, float, float) override {}
		void  SetEventCamera(const SCameraSetting& c_rk) override { Note("set", c_rk, 0.0f); }
		void  BlendEventCamera(const SCameraSetting& c_rk, float fBlend) override { Note("blend", c_rk, fBlend); }
		void  RestoreEventCamera() override { vecCalls.push_back("restore"); }
		void  OnImeUpdate(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeTab(intptr_t, intptr_t, intptr_t) override {}
		int   OnImeReturn(intptr_t, intptr_t, intptr_t) override { return 0; }
		void  OnImeChangeCodePage(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeOpenCandidateList(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeCloseCandidateList(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeOpenReadingWindow(intptr_t, intptr_t, intptr_t) override {}
		void  OnImeCloseReadingWindow(intptr_t, intptr_t, intptr_t) override {}
		bool  SetCursorShape(int) override { return false; }
		void  SetCursorVisible(int, bool) override {}
		void  SetCursorMode(int) override {}
		int   GetCursorMode() override { return 0; }
		void  GetCenterPosition(float*, float*, float*) const override {}
		bool  IsMapReady() override { return false; }
		void  RunPressExitKey() override {}
		void  PostAbort() override {}
		void  SubmitInputEvent(const platform::SWindowEvent&) override {}
		void  WarpCursor(int32_t, int32_t) override {}

		// One line per call, with the fields in a fixed order and the blend time last. %g writes
		// whole numbers without decimals, so expected strings stay short. Ten values of at most 12
		// characters with their spaces, the word and the end byte fit into 160.
		void Note(const char* c_szWhat, const SCameraSetting& c_rk, float fBlend)
		{
			char sz[160];
			std::snprintf(sz, sizeof(sz), "%s %g %g %g %g %g %g %g %g %g %g", c_szWhat, c_rk.fCenterX, c_rk.fCenterY, c_rk.fCenterZ, c_rk.fOffsetUp,
				c_rk.fOffsetView, c_rk.fOffsetCross, c_rk.fRotation, c_rk.fPitch, c_rk.fDistance, fBlend);
			vecCalls.push_back(sz);
		}
		int64_t GetGlobalTimeStamp() const override { return 0; }
		std::vector<std::string> vecCalls;
	} kApplication;
	// BLEND_CAMERA names only x, distance and blendtime; arguments left out arrive as 0, which
	// gives the zeros in the middle of the expected line. The blend time is handed on as the
	// number in the script. The final 0 of the "set" line is added by the recorder.
	const int c_iIndex = Register("[SET_CAMERA x;1|y;2|z;3|up;4|view;5|cross;6|rot;7|pitch;8|distance;9]"
	                              "[BLEND_CAMERA x;10|distance;90|blendtime;1500][RESTORE_CAMERA]");
	RunToWait(c_iIndex);
	EXPECT_EQ(kApplication.vecCalls, (std::vector<std::string>{"set 1 2 3 4 5 6 7 8 9 0", "blend 10 0 0 0 0 0 0 0 90 1500", "restore"}));
}

TEST_F(EventManagerTest, FadesPauseTheSetUntilTheEffectEnds)
{
	const int c_iIndex = Register("[FADE_OUT speed;0.5]ab");
	// Ten frames would be ample for both letters, yet the log holds a single FadeOut and the line
	// stays empty: a paused set runs no further command until EndEventProcess is called.
	Frames(c_iIndex, 10);
	EXPECT_EQ(Calls(), "[('w', 'FadeOut', 0.5)]");
	EXPECT_TRUE(Set(c_iIndex).isEffectPaused);
	EXPECT_EQ(Lines(c_iIndex), "|");
	m_pkEvents->EndEventProcess(c_iIndex);
	Frames(c_iIndex, 1);
	EXPECT_EQ(Lines(c_iIndex), "|ab");
	ClearCalls();
	const int c_iOthers = Register("[FADE_IN speed;1][WHITE_OUT speed;2][WHITE_IN speed;3]");
	// Every fade pauses the set again, so each needs its own EndEventProcess before the next
	// command can run. Five frames per round leave time for that command.
	for (int i = 0; i < 3; ++i)
	{
		Frames(c_iOthers, 5);
		m_pkEvents->EndEventProcess(c_iOthers);
	}
	EXPECT_EQ(Calls(), "[('w', 'FadeIn', 1.0), ('w', 'WhiteOut', 2.0), ('w', 'WhiteIn', 3.0)]");
}

TEST_F(EventManagerTest, ConfirmWaitCountsDownBelowZeroUntilAnyScriptEndsIt)
{
	ASSERT_TRUE(m_pkEvents->SetLeftTimeString("Kalan %d sn"));
	const int c_iIndex = Register("Soru?[CONFIRM_WAIT timeout;1]");
	const int c_iOther = Register("[CONFIRM_WAIT timeout;100]");
	// Replaces the window Register attached, so that the tags 'w' and 'o' tell the two waiting
	// sets apart in the log.
	m_pkEvents->SetEventHandler(c_iOther, Object("other"));
	RunToWait(c_iIndex);
	RunToWait(c_iOther);
	EXPECT_NE(Calls().find("('w', 'MakeNextButton', 2)"), std::string::npos) << Calls();
	EXPECT_EQ(m_pkEvents->GetLineCount(c_iIndex), 1);	// the button takes no extra line here
	ASSERT_TRUE(Set(c_iIndex).isConfirmWait);
	ASSERT_NE(Set(c_iIndex).pConfirmTimeTextLine, nullptr);
	EXPECT_TRUE(Set(c_iIndex).pCurrentTextLine->GetHorizontalAlign() == CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
	Frames(c_iIndex, 1);
	EXPECT_EQ(Set(c_iIndex).pConfirmTimeTextLine->GetValueRef(), "Kalan 1 sn");
	Frames(c_iIndex, 250);	// 4 seconds
	// The timeout is one second, so four more seconds put the clock about three seconds past the
	// end. The text goes on to negative numbers; it does not stop at 0, and the set keeps waiting.
	EXPECT_EQ(Set(c_iIndex).pConfirmTimeTextLine->GetValueRef(), "Kalan -3 sn");

	// END_CONFIRM_WAIT in a third script closes both waiting sets' windows.
	ClearCalls();
	// Registered without a window, so whatever appears in the log was sent to the windows of the
	// two waiting sets.
	const int c_iEnd = Register("[END_CONFIRM_WAIT]", false);
	RunToWait(c_iEnd);
	EXPECT_EQ(Calls(), "[('w', 'CloseSelf'), ('o', 'CloseSelf')]");
	// Ending the wait has to undo the whole state together: the flag, the pointer to the countdown
	// line and the end time.
	EXPECT_FALSE(Set(c_iIndex).isConfirmWait);
	EXPECT_EQ(Set(c_iIndex).pConfirmTimeTextLine, nullptr);
	EXPECT_EQ(Set(c_iIndex).dwConfirmEndTime, 0u);

	// CLEAR during a countdown leaves no pointer into the lines it gave back.
	const int c_iClear = Register("[CONFIRM_WAIT timeout;5][CLEAR]abc");
	RunToWait(c_iClear);
	// CONFIRM_WAIT does not hold up the script, so CLEAR runs without a Skip. The countdown flag
	// stays set after CLEAR while its text line is gone, and the updates that follow must cope
	// with that pair.
	EXPECT_TRUE(Set(c_iClear).isConfirmWait);
	EXPECT_EQ(Set(c_iClear).pConfirmTimeTextLine, nullptr);
	Frames(c_iClear, 2);
	EXPECT_EQ(Lines(c_iClear), "|abc");
}

TEST_F(EventManagerTest, TheCountdownFormatTakesOneIntegerConversion)
{
	// The text is used as a printf format with a single int. A second conversion, or one such as
	// %s or %n, would take an argument of another type or one that was not passed, and %ld expects
	// a wider integer. "%%" prints a percent sign and takes nothing, so it is allowed beside the
	// %d.
	const struct { const char* c_szFormat; bool bTaken; } c_akCases[] =
	{
		{"%d", true}, {"left %5d s %%", true}, {"%i", true}, {"%-03d", true},
		{"%s", false}, {"%d %d", false}, {"%n", false}, {"none", false}, {"%ld", false}, {"%", false}, {"%d%", false}, {"%x", false},
	};
	for (const auto& c_rk : c_akCases)
	{
		// A new manager for each row, so a refused text is seen to leave the built-in default and
		// not the text an earlier row had set.
		CPythonEventManager kEvents;
		CErrorCapture kErrors;
		EXPECT_EQ(kEvents.SetLeftTimeString(c_rk.c_szFormat), c_rk.bTaken) << c_rk.c_szFormat;
		EXPECT_EQ(kEvents.GetLeftTimeString(), c_rk.bTaken ? std::string(c_rk.c_szFormat) : "\xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : %d\xC3\xCA")
			<< c_rk.c_szFormat;
	}
}

// The two lines of an inserted image, NEXT and DONE count once the window's calls are made: a
// window asking the line count in its callback sees the lines before them.
TEST_F(EventManagerTest, ButtonsAndImagesCountTheirLinesAfterTheWindowsCall)
{
	// The hooks ask for the line count of index 0 by number, so the table is emptied to make sure
	// the next set lands there; the ASSERT on the index confirms it.
	m_pkEvents->Destroy();
	ASSERT_TRUE(k4test::Run("hooks.clear()\ncalls[:] = []\n"
	                        "hooks['OnInsertImage'] = lambda *a: calls.append(('count', event.GetLineCount(0)))\n"
	                        "hooks['MakeNextButton'] = lambda n: calls.append(('count', event.GetLineCount(0)))\n"
	                        "hooks['DoneEvent'] = lambda: calls.append(('count', event.GetLineCount(0)))\n"));
	const int c_iIndex = Register("[INSERT_IMAGE image_name;m.tga|title;T|desc;D|index;1|total;2][NEXT]");
	ASSERT_EQ(c_iIndex, 0);
	RunToWait(c_iIndex);
	// The count is 0 during the image's callback and 2 during the button's, because the image's
	// two lines were added in between. The button's own two follow its callback, giving the 4
	// below.
	EXPECT_EQ(Calls(), "[('w', 'OnInsertImage', 'm.tga', 'T', 'T', 'D', 1, 2), ('count', 0), ('w', 'MakeNextButton', 0), ('count', 2)]");
	EXPECT_EQ(m_pkEvents->GetLineCount(c_iIndex), 4);
	m_pkEvents->Destroy();
	ASSERT_TRUE(k4test::Run("calls[:] = []"));
	ASSERT_EQ(Register("[DONE]"), 0);
	RunToWait(0);
	// DONE makes two calls and both still see 0: its two lines are added only after DoneEvent has
	// returned.
	EXPECT_EQ(Calls(), "[('w', 'MakeNextButton', 1), ('count', 0), ('w', 'DoneEvent'), ('count', 0)]");
	EXPECT_EQ(m_pkEvents->GetLineCount(0), 2);
	ASSERT_TRUE(k4test::Run("hooks.clear()"));
}

TEST_F(EventManagerTest, CallbacksThatClearOrDestroySetsEndTheRunSafely)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szHook;		// Python installed as hooks
		const char* c_szScript;
		const char* c_szCalls;
	};
	const SCase c_akCases[] =
	{
		{"a question that clears its own set", "hooks['MakeQuestion'] = lambda n: event.ClearEventSet(0)",
		 "[QUESTION a;1|b;2]xyz", "[('w', 'MakeQuestion', 2)]"},
		{"a button that destroys every set", "hooks['MakeNextButton'] = lambda n: event.Destroy()",
		 "[DONE]xyz", "[('w', 'MakeNextButton', 1)]"},
		{"a question that clears and registers again: the new set is not the old one",
		 "hooks['MakeQuestion'] = lambda n: (event.ClearEventSet(0), event.RegisterEventSetFromString('new'))",
		 "[QUESTION a;1|b;2]xyz", "[('w', 'MakeQuestion', 2)]"},
		{"a close that clears the set that ended the wait", "hooks['CloseSelf'] = lambda: event.ClearEventSet(0)",
		 "[CONFIRM_WAIT timeout;5][END_CONFIRM_WAIT]xyz", "[('w', 'MakeNextButton', 2), ('w', 'CloseSelf')]"},
		{"a close that destroys everything", "hooks['CloseSelf'] = lambda: event.Destroy()",
		 "[CONFIRM_WAIT timeout;5][END_CONFIRM_WAIT]xyz", "[('w', 'MakeNextButton', 2), ('w', 'CloseSelf')]"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// The hooks clear or register at index 0 by number, so each row starts with an empty table
		// and its script has to land in slot 0.
		m_pkEvents->Destroy();
		ASSERT_TRUE(k4test::Run(std::string("hooks.clear()\ncalls[:] = []\n") + c_rk.c_szHook)) << c_rk.c_szName;
		// The hooks reach the manager through the event module. This makes sure that the shared
		// instance is the fixture's manager, or the callbacks would change a different one from
		// the one running the set.
		CPythonEventManager* pkSaved = &CPythonEventManager::Instance();
		ASSERT_EQ(pkSaved, m_pkEvents.get());
		const int c_iIndex = Register(c_rk.c_szScript);
		ASSERT_EQ(c_iIndex, 0) << c_rk.c_szName;
		// The set is gone after an early frame in most rows, so the remaining frames also show
		// that updating an empty index does nothing.
		Frames(c_iIndex, 10);
		// Each expected log stops at the call whose hook removed the set: no AppendQuestion
		// follows MakeQuestion and no DoneEvent follows MakeNextButton, as those would come from a
		// set that no longer exists.
		EXPECT_EQ(Calls(), c_rk.c_szCalls) << c_rk.c_szName;
		const SEventSet* c_p = m_pkEvents->GetEventSet(0);
		// Index 0 is occupied again only where the hook registered a new text. If the interrupted
		// run went on in the new set because the index matches, "xyz" would show up in its line.
		if (c_p)	// the re-registered set runs its own text, from its start
		{
			EXPECT_EQ(c_p->pCurrentTextLine ? c_p->pCurrentTextLine->GetValueRef().find("xyz") : std::string::npos, std::string::npos)
				<< c_rk.c_szName;
		}
	}
	ASSERT_TRUE(k4test::Run("hooks.clear()"));
}

TEST_F(EventManagerTest, ItemAndMonsterNamesComeFromTheTables)
{
	// The tables, written by the table writer under the test's keys.
	const SPackKeySet& kKeys = m_kKeys.Get();
	// The two tables use separate keys, both derived from the key set of the test's packs, so the
	// loaders below can read what the writer wrote.
	uint32_t adwItemKey[4] = {}, adwMobKey[4] = {};
	ProtoWriter::ItemTableKey(kKeys, adwItemKey);
	ProtoWriter::MobTableKey(kKeys, adwMobKey);
	std::string strItems, strMobs, strError;
	ASSERT_TRUE(ProtoWriter::ItemProtoBytes({ProtoWriter::MakeItem(19, "sword", "Kilic", ITEM_TYPE_WEAPON, 0)},
		ProtoWriter::ITEM_PROTO_EXTENDED, adwItemKey, &strItems));
	ASSERT_TRUE(ProtoWriter::MobProtoBytes({ProtoWriter::MakeMob(101, "Kurt", 0, 0, 1, 0, 0)}, adwMobKey, &strMobs));
	ASSERT_TRUE(ProtoWriter::WriteFile("item_proto", strItems, &strError)) << strError;
	ASSERT_TRUE(ProtoWriter::WriteFile("mob_proto", strMobs, &strError)) << strError;
	CLZO             kLZO;
	// The script commands find the names through these two objects although nothing hands them
	// over, so both must stay alive while the sets run.
	CItemManager     kItems;
	CPythonNonPlayer kMobs;
	ASSERT_TRUE(kItems.LoadItemTable("item_proto"));
	ASSERT_TRUE(kMobs.LoadNonPlayerData("mob_proto"));

	// Items 5 and monster 7 are not in the tables and add no text, so the first line is "Kilic",
	// the space, "Kurt" and "!". On the second line a blue colour is set, but only a monster name
	// follows, which does not apply it.
	const int c_iIndex = Register("[ITEM value;19] [MOB value;101]![ITEM value;5][MOB value;7][ENTER][COLOR r;0|g;0|b;1][MOB value;101]");
	m_pkEvents->SetRestrictedCount(c_iIndex, 100);
	RunToWait(c_iIndex);
	const std::vector<CPythonEventManager::STextLine>& c_rvec = Set(c_iIndex).ScriptTextLineList;
	ASSERT_EQ(c_rvec.size(), 1u);
	EXPECT_EQ(c_rvec[0].pInstance->GetValueRef(), "Kilic Kurt!");
	// The monster leaves the colour: the line stays as the "!" coloured it; the item line is red
	// until a letter follows.
	EXPECT_EQ(c_rvec[0].pInstance->GetColor(), 0xFFFFFFFFu);
	EXPECT_EQ(Set(c_iIndex).pCurrentTextLine->GetValueRef(), "Kurt");
	EXPECT_EQ(Set(c_iIndex).pCurrentTextLine->GetColor(), 0xFFFFFFFFu);	// no letter recoloured it

	// Without a letter after it, the item keeps the colour its command gave the line; in the
	// script above, the space after the item had already turned the line white.
	const int c_iItem = Register("[ITEM value;19]");
	RunToWait(c_iItem);
	EXPECT_EQ(Set(c_iItem).pCurrentTextLine->GetColor(), PackColorARGBClamped(1.0f, 0.2f, 0.2f, 1.0f));
}
