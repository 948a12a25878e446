#include "base/Debug.h"
#include "base/Timer.h"

#include <gtest/gtest.h>

#include <cstring>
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
		TraceError("%s", strMessage.c_str());
		return GetCapturedStderr();
	}
}

TEST(ErrorOutput, LineHasPrefixAndLineEnd)
{
	std::string line = ErrorLine("x");
	EXPECT_TRUE(std::regex_search(line, c_kPrefix)) << line;
	ASSERT_GE(line.size(), 20u);
	EXPECT_EQ(line.substr(20), "SYSERR: x\n");
}

TEST(ErrorOutput, LongMessageIsCutAt1016Characters)
{
	struct SCase { size_t uLength; size_t uKept; };
	for (SCase c : {SCase{1016, 1016}, SCase{1017, 1016}, SCase{2000, 1016}, SCase{0, 0}})
	{
		std::string line = ErrorLine(std::string(c.uLength, 'a'));
		ASSERT_GE(line.size(), 20u);
		std::string body = line.substr(20);
		EXPECT_EQ(body, "SYSERR: " + std::string(c.uKept, 'a') + "\n") << c.uLength;
	}
}

TEST(ErrorOutput, MillisecondFieldIsElapsedModuloAMinute)
{
	SetTimerBase();
	std::string line = ErrorLine("y");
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
	LogBox("\xFD\xD0", "\xDE");	// ı Ğ, caption Ş
	EXPECT_EQ(GetCapturedStderr(), "[\xC5\x9E] \xC4\xB1\xC4\x9E\n");
}

TEST(Formatting, FixedBufferRefusesWhatDoesNotFit)
{
	char buf[1024];
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1500, 'z').c_str()), -1);
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1024, 'z').c_str()), -1);
	EXPECT_EQ(FormatFixedBuffer(buf, "%s", std::string(1023, 'z').c_str()), 1023);
	EXPECT_EQ(FormatFixedBuffer(buf, "%d", 42), 2);
	EXPECT_STREQ(buf, "42");
}

TEST(Formatting, StaticBufferKeeps255Characters)
{
	const char* p = FormatToStaticBuffer("%s", std::string(400, 'q').c_str());
	EXPECT_EQ(strlen(p), 255u);
	EXPECT_EQ(FormatToStaticBuffer("%d", 5), p);	// one shared buffer
	EXPECT_STREQ(p, "5");
}

TEST(Formatting, PrintIndentedNeverReusesTextAsFormat)
{
	char* buf = nullptr;
	size_t size = 0;
	FILE* fp = open_memstream(&buf, &size);
	PrintIndented(fp, 2, "%s", "100%d");
	fclose(fp);
	EXPECT_STREQ(buf, "        100%d");
	free(buf);
}

namespace
{
	double g_dTotalMs = 0.0;
	struct SRecorded { std::string strName; double dMs; uint32_t dwCount; };
	std::vector<SRecorded> g_kRecorded;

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
		CLoadTimingScope scope("kur SetRace", "kur SetRace: yukleme");
		g_dTotalMs += 30.0;	// resources loaded inside the step
		scope.End();
		scope.End();		// the second end does nothing
	}
	SetLoadTimingSink(nullptr);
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
	g_kRecorded.clear();
	{
		CLoadTimingScope scope("a", "b");
	}
	EXPECT_TRUE(g_kRecorded.empty());
}
