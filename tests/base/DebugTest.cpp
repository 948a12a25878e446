/*
 * Checks the text that the error log, the log boxes, the formatters and the load timing produce.
 * The log tests redirect stderr, call a writer and compare what was captured, either past the
 * 20-character time prefix or with the prefixes stripped. Folding and the size limit are settings
 * that outlast a call, so FoldedOutput turns them on around one callback and puts them back. The
 * timing tests install a sink that reads and fills globals, which have to be reset before use.
 */
#include "base/Debug.h"
#include "base/LogText.h"
#include "base/Timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// The format is month, day, hour, minute, then milliseconds within the minute, five digits.
	const std::regex c_kPrefix(R"(^\d{4} \d{2}:\d{2}:\d{5} :: )");

	std::string ErrorLine(const std::string& strMessage)
	{
		CaptureStderr();
		// Passing the message through "%s" keeps a percent sign in it from being read as a format.
		TraceError("%s", strMessage.c_str());
		return GetCapturedStderr();
	}
}

TEST(ErrorOutput, LineHasPrefixAndLineEnd)
{
	std::string line = ErrorLine("x");
	EXPECT_TRUE(std::regex_search(line, c_kPrefix)) << line;
	// The prefix takes 4+1+2+1+2+1+5+4 = 20 characters. substr throws when its start lies past the
	// end, so the length is asserted first.
	ASSERT_GE(line.size(), 20u);
	EXPECT_EQ(line.substr(20), "SYSERR: x\n");
}

namespace
{
	// Lines without their time prefixes.
	std::string StripPrefixes(const std::string& c_strText)
	{
		std::string strOut;
		size_t uPos = 0;
		while (uPos < c_strText.size())
		{
			// The line end stays with its line, and a last line without one runs to the end of the
			// text, so only prefixes are lost.
			size_t uEnd = c_strText.find('\n', uPos);
			uEnd = uEnd == std::string::npos ? c_strText.size() : uEnd + 1;
			std::string strLine = c_strText.substr(uPos, uEnd - uPos);
			// A line without the mark is kept whole. Only the first mark counts, so a later " :: "
			// inside a prefixed message survives.
			const size_t c_uMark = strLine.find(" :: ");
			strOut += c_uMark == std::string::npos ? strLine : strLine.substr(c_uMark + 4);
			uPos = uEnd;
		}
		return strOut;
	}

	// Runs fnWrite with folding on and the given limit; the error output without prefixes.
	template <typename TWrite>
	std::string FoldedOutput(uint64_t qwLimit, TWrite fnWrite)
	{
		CaptureStderr();
		SetErrorLogFolding(true, qwLimit);
		fnWrite();
		// Both flushes belong inside the capture and before folding goes off: the first brings out
		// raw text still waiting for its line end, the second the repeat count that no different
		// line has brought out yet.
		FlushErrorText();
		FlushErrorRepeats();
		SetErrorLogFolding(false, ERROR_LOG_LIMIT);
		return StripPrefixes(GetCapturedStderr());
	}
}

TEST(ErrorOutput, RepeatedBlocksAreCountedOnce)
{
	struct SCase { const char* c_szName; std::function<void()> fnWrite; const char* c_szOutput; };
	auto block = [](const char* c_szFirst, const char* c_szSecond)
	{
		// The error line and the raw text between Begin and End are compared as one unit, so a
		// repeat of the pair gives one count, not two.
		BeginErrorBlock();
		TraceError("%s", c_szFirst);
		WriteErrorText(c_szSecond, std::strlen(c_szSecond));
		EndErrorBlock();
	};
	// The count covers the repeats after the first copy: four equal blocks print one block and
	// "repeated 3 times". Only neighbours fold, so a, b, a is written in full. The raw pieces
	// "ab", "c\nab", "c\n" join into "abc" twice, hence one repeat.
	const SCase c_akCases[] = {
		{"one line three times", [] { for (int i = 0; i < 3; ++i) TraceError("same"); },
			"SYSERR: same\nSYSERR: ... the message above repeated 2 times\n"},
		{"a block repeated, then another line", [&] { for (int i = 0; i < 4; ++i) block("Traceback", "  File x\n"); TraceError("other"); },
			"SYSERR: Traceback\n  File x\nSYSERR: ... the message above repeated 3 times\nSYSERR: other\n"},
		{"alternating blocks are all written", [&] { block("a", "1\n"); block("b", "1\n"); block("a", "1\n"); },
			"SYSERR: a\n1\nSYSERR: b\n1\nSYSERR: a\n1\n"},
		{"raw text in pieces makes whole lines", [] { WriteErrorText("ab", 2); WriteErrorText("c\nab", 4); WriteErrorText("c\n", 2); },
			"abc\nSYSERR: ... the message above repeated 1 times\n"},
		{"a last raw line without its end", [] { WriteErrorText("tail", 4); }, "tail"},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(FoldedOutput(ERROR_LOG_LIMIT, c.fnWrite), c.c_szOutput) << c.c_szName;
}

TEST(ErrorOutput, WritingStopsAtTheLimitWithALastLine)
{
	const std::string c_strOutput = FoldedOutput(200, [] { for (int i = 0; i < 100; ++i) TraceError("line %d", i); });
	// rfind with position 0 can match only at the very start, so this asks whether the output
	// begins with the first line.
	EXPECT_EQ(c_strOutput.rfind("SYSERR: line 0\n", 0), 0u) << c_strOutput;
	EXPECT_EQ(c_strOutput.find("line 99"), std::string::npos) << c_strOutput;
	const std::string c_strLast = "SYSERR: the error log reached its limit of 200 bytes; nothing more is written\n";
	ASSERT_GE(c_strOutput.size(), c_strLast.size());
	EXPECT_EQ(c_strOutput.substr(c_strOutput.size() - c_strLast.size()), c_strLast);
	// Without folding (the tests' own output) nothing is counted or cut.
	CaptureStderr();
	TraceError("free");
	TraceError("free");
	EXPECT_EQ(StripPrefixes(GetCapturedStderr()), "SYSERR: free\nSYSERR: free\n");
}

TEST(ErrorOutput, LongMessageIsCutAt1016Characters)
{
	// 1016 is the last length kept whole and 1017 the first that loses a character. The limit
	// counts the message alone, without "SYSERR: " and the line end, which is still written after
	// a cut.
	struct SCase { size_t uLength; size_t uKept; };
	for (SCase c : {SCase{1016, 1016}, SCase{1017, 1016}, SCase{2000, 1016}, SCase{0, 0}})
	{
		std::string line = ErrorLine(std::string(c.uLength, 'a'));
		ASSERT_GE(line.size(), 20u);
		std::string body = line.substr(20);
		EXPECT_EQ(body, "SYSERR: " + std::string(c.uKept, 'a') + "\n") << c.uLength;
	}
}

// The log stays text: control bytes in a line are escaped, a tab and the code page's own letters
// stay; outside bytes quoted for a line keep only printable ASCII and are cut.
TEST(ErrorOutput, ControlBytesAreEscapedAndOutsideTextIsQuoted)
{
	CaptureStderr();
	TraceError("key: %s", "a\x01\x1B[2Jb\tc\x7F\xFD");
	EXPECT_EQ(StripPrefixes(GetCapturedStderr()), "SYSERR: key: a\\x01\\x1B[2Jb\tc\\x7F\xFD\n");
	// The limit applies to the input bytes, and a cut text ends with its full length: 8 bytes with
	// a limit of 4 give "abcd... (8 bytes)". The case with a zero byte needs the explicit length
	// 3, or the string would end before it.
	struct SCase { std::string strIn; size_t uMax; const char* c_szOut; };
	const SCase c_akCases[] = {
		{"plain text", 64, "plain text"},
		{std::string("\0\xFF\n", 3), 64, "\\x00\\xFF\\x0A"},
		{"abcdefgh", 4, "abcd... (8 bytes)"},
		{"", 4, ""},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(QuoteOutsideText(c.strIn, c.uMax), c.c_szOut) << c.strIn;
	// A null pointer gives an empty text even when the length passed with it is not zero.
	EXPECT_EQ(QuoteOutsideText(nullptr, 5), "");
}

TEST(ErrorOutput, MillisecondFieldIsElapsedModuloAMinute)
{
	SetTimerBase();
	std::string line = ErrorLine("y");
	// The five digits start at offset 11, after "MMDD HH:MM:". stoi reads them as decimal despite
	// the leading zeros, so "00003" is 3.
	int ms = std::stoi(line.substr(11, 5));
	EXPECT_LT(ms, 1000);	// a few milliseconds after the base, never the wall-clock seconds
}

TEST(ErrorOutput, TracePrintersWriteNothingWithoutTraceLog)
{
	CaptureStderr();
	Trace("a");
	Tracen("b");
	Tracef("%d", 1);
	Tracenf("%d", 2);
	SetLogLevel(1);
	LogLevel(5, "c");
	LogLevelf(5, "%s", "d");
	EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(ErrorOutput, DebugErrorsNeedDiagnostics)
{
	CaptureStderr();
	TraceDebugError("[BGFX] %s", "hidden");
	EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(ErrorOutput, LogBoxDefaultCaptionIsLog)
{
	CaptureStderr();
	LogBox("hello");
	EXPECT_EQ(GetCapturedStderr(), "[LOG] hello\n");
	CaptureStderr();
	LogBoxf("%d-%s", 7, "x");
	EXPECT_EQ(GetCapturedStderr(), "[LOG] 7-x\n");
}

TEST(ErrorOutput, BoxTextIsConvertedFromCodePage1254)
{
	CaptureStderr();
	// The text is the first argument and the caption the second, though the caption is printed
	// first. Each single byte becomes two UTF-8 bytes, for example FD becomes C4 B1.
	LogBox("\xFD\xD0", "\xDE");	// ı Ğ, caption Ş
	EXPECT_EQ(GetCapturedStderr(), "[\xC5\x9E] \xC4\xB1\xC4\x9E\n");
}

TEST(Formatting, FixedBufferRefusesWhatDoesNotFit)
{
	char buf[1024];
	// The terminating zero needs a place too: 1024 characters would take 1025 bytes and are
	// refused with -1, while 1023 just fit.
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1500, 'z').c_str()), -1);
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1024, 'z').c_str()), -1);
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1023, 'z').c_str()), 1023);
	EXPECT_EQ(FormatFixedBuffer(buf, "%d", 42), 2);
	EXPECT_STREQ(buf, "42");
}

TEST(Formatting, StaticBufferKeeps255Characters)
{
	// The next call overwrites this text, so its length has to be checked before "5" is formatted
	// into the same buffer.
	const char* p = FormatToStaticBuffer("%s", std::string(400, 'q').c_str());
	EXPECT_EQ(strlen(p), 255u);
	EXPECT_EQ(FormatToStaticBuffer("%d", 5), p);	// one shared buffer
	EXPECT_STREQ(p, "5");
}

TEST(Formatting, PrintIndentedNeverReusesTextAsFormat)
{
	char* buf = nullptr;
	size_t size = 0;
	// The stream allocates buf itself. The pointer is valid for reading only after a flush or
	// fclose, and the caller has to free it.
	FILE* fp = open_memstream(&buf, &size);
	PrintIndented(fp, 2, "%s", "100%d");
	fclose(fp);
	EXPECT_STREQ(buf, "        100%d");
	free(buf);
}

namespace
{
	// Plays the running total of resource loading time; a test raises it by hand to imitate
	// loading inside a step.
	double g_dTotalMs = 0.0;
	struct SRecorded { std::string strName; double dMs; uint32_t dwCount; };
	std::vector<SRecorded> g_kRecorded;

	// The lambdas capture nothing and reach the test's state through the globals above.
	const SLoadTimingSink c_kSink = {
		[] { return true; },
		[] { return g_dTotalMs; },
		[](const char* n, double ms, uint32_t c) { g_kRecorded.push_back({n, ms, c}); },
	};
}

TEST(LoadTiming, NestedLoadingIsSplitFromTheStep)
{
	SetLoadTimingSink(&c_kSink);
	g_kRecorded.clear();
	g_dTotalMs = 100.0;
	{
		// The scope starts with the total at 100 and ends with it at 130, so 30 ms count as
		// nested. Hardly any real time passes, so the step's own share comes out near -30.
		CLoadTimingScope scope("kur SetRace", "kur SetRace: yukleme");
		g_dTotalMs += 30.0;	// resources loaded inside the step
		scope.End();
		scope.End();		// the second end does nothing
	}
	SetLoadTimingSink(nullptr);
	// Two entries come from the first End alone: the step with count 1 and the nested loading with
	// count 0. Neither the second End nor the destructor adds more.
	ASSERT_EQ(g_kRecorded.size(), 2u);
	EXPECT_EQ(g_kRecorded[0].strName, "kur SetRace");
	EXPECT_EQ(g_kRecorded[0].dwCount, 1u);
	EXPECT_GE(g_kRecorded[0].dMs, -30.0);	// the step's own time: elapsed (tiny) minus the 30 ms nested
	EXPECT_LT(g_kRecorded[0].dMs, -25.0);
	EXPECT_EQ(g_kRecorded[1].strName, "kur SetRace: yukleme");
	EXPECT_DOUBLE_EQ(g_kRecorded[1].dMs, 30.0);
	EXPECT_EQ(g_kRecorded[1].dwCount, 0u);
}

TEST(LoadTiming, InertWithoutStatistics)
{
	// The list is shared with the test above, so old entries have to go before emptiness means
	// anything. No sink is installed here.
	g_kRecorded.clear();
	{
		CLoadTimingScope scope("a", "b");
	}
	EXPECT_TRUE(g_kRecorded.empty());
}
