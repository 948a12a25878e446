// Desktop notifications against the fake service on the test's own bus: what goes on the bus
// (valid UTF-8, escaped markup), clicks by id (the queue's 256, the last click only, "" for no
// argument), the bring-to-front event, and the servers that never answer or are not there.
#include "app/ToastNotification.h"

#include "platform/DesktopNotifications.h"
#include "platform/Window.h"
#include "tests/platform/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
	using desktop_test::CChild;
	using desktop_test::CPrivateBus;

	// Polls until the click slot holds something (a bound for a lost signal, not a measurement).
	bool WaitForClick(std::string& rstrArgument)
	{
		for (int i = 0; i < 2000; ++i)
		{
			if (PopToastClick(rstrArgument))
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	class ToastNotificationTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			s_pkBus = new CPrivateBus;
			s_bBus  = s_pkBus->Start();
		}

		static void TearDownTestSuite()
		{
			ShutdownToast();
			delete s_pkBus;
			s_pkBus = nullptr;
		}

		void SetUp() override
		{
			if (!s_bBus)
				GTEST_SKIP() << "dbus-daemon cannot start a private bus";
		}

		void TearDown() override
		{
			ShutdownToast();
			m_kService.Stop();
		}

		void StartService(const char* c_szMode)
		{
			ASSERT_TRUE(m_kService.Start({K4_TESTSERVER_PROGRAM, "--notifications", c_szMode}));
			ASSERT_TRUE(m_kService.WaitForLine("READY"));
		}

		// Shows one notification and returns the service's NOTIFY line for it.
		std::string Show(const std::string& c_strApp, const char* c_szTitle, const char* c_szMessage, const std::string& c_strArgument)
		{
			EXPECT_TRUE(ShowToastNotification(c_strApp, ToWideFromAnsi(c_szTitle), ToWideFromAnsi(c_szMessage), c_strArgument));
			std::string strLine;
			EXPECT_TRUE(m_kService.WaitForLine("NOTIFY ", &strLine));
			return strLine;
		}

		static CPrivateBus* s_pkBus;
		static bool         s_bBus;
		CChild              m_kService;
	};

	CPrivateBus* ToastNotificationTest::s_pkBus = nullptr;
	bool         ToastNotificationTest::s_bBus  = false;

	TEST_F(ToastNotificationTest, TheBusGetsValidUtf8AndEscapedMarkup)
	{
		StartService("answer");
		// Code page text: "Şİ" in the title; 0x81 (unassigned in the code page: its C1 control, in
		// valid UTF-8) in the window's title.
		EXPECT_EQ(Show("QRV \x81 Client", "\xDE\xDD", "<b>Kilic</b> & \xFD", "a"),
		          "NOTIFY 1 app=QRV \xC2\x81 Client summary=\xC5\x9E\xC4\xB0 body=&lt;b&gt;Kilic&lt;/b&gt; &amp; \xC4\xB1 actions=default");
		EXPECT_TRUE(IsToastInitialized());
		EXPECT_NE(GetLastToastId(), 0u);
	}

	TEST_F(ToastNotificationTest, AClickGivesItsArgumentOnceAndRaisesTheWindow)
	{
		StartService("answer");
		Show("QRV", "t", "m", "first");
		Show("QRV", "t", "m", "second");
		Show("QRV", "t", "m", "");
		// The event queue runs (one pushed event starts it); drained, it shows only what the click adds.
		platform::SWindowEvent kEvent;
		kEvent.eType = platform::WINDOW_EVENT_SHOWN;
		ASSERT_TRUE(platform::PushWindowEvent(kEvent));
		while (platform::PollWindowEvent(kEvent))
		{
		}
		ASSERT_TRUE(m_kService.WriteLine("click 1"));
		ASSERT_TRUE(m_kService.WaitForLine("CLICK 1"));
		std::string strArgument;
		ASSERT_TRUE(WaitForClick(strArgument));
		EXPECT_EQ(strArgument, "first");
		EXPECT_FALSE(PopToastClick(strArgument));

		bool bRaised = false;
		while (platform::PollWindowEvent(kEvent))
			bRaised = bRaised || kEvent.eType == platform::WINDOW_EVENT_BRING_TO_FRONT;
		EXPECT_TRUE(bRaised);

		// Two clicks before a pop: the second, once.
		const uint32_t c_dwThird = GetLastToastId();
		RecordToastClick(c_dwThird - 2);
		RecordToastClick(c_dwThird - 1);
		ASSERT_TRUE(PopToastClick(strArgument));
		EXPECT_EQ(strArgument, "second");
		EXPECT_FALSE(PopToastClick(strArgument));

		// No argument: "", not nothing.
		ASSERT_TRUE(m_kService.WriteLine("click 3"));
		ASSERT_TRUE(WaitForClick(strArgument));
		EXPECT_EQ(strArgument, "");
	}

	TEST_F(ToastNotificationTest, TheQueueKeeps256AndADroppedIdRecordsNothing)
	{
		StartService("answer");
		std::string strFirstLine, strLastLine;
		for (int i = 1; i <= TOAST_QUEUE_MAX + 1; ++i)
		{
			const std::string c_strLine = Show("QRV", "t", "m", "arg" + std::to_string(i));
			if (i == 1)
				strFirstLine = c_strLine;
			strLastLine = c_strLine;
		}
		// The service's own ids ("NOTIFY <id> ...").
		const std::string c_strServiceFirst = strFirstLine.substr(7, strFirstLine.find(' ', 7) - 7);
		const std::string c_strServiceLast = strLastLine.substr(7, strLastLine.find(' ', 7) - 7);
		EXPECT_EQ(GetToastQueueSize(), size_t(TOAST_QUEUE_MAX));
		const uint32_t c_dwLast = GetLastToastId();
		const uint32_t c_dwFirst = c_dwLast - TOAST_QUEUE_MAX;
		std::string strArgument;
		RecordToastClick(c_dwFirst);
		EXPECT_FALSE(PopToastClick(strArgument));
		RecordToastClick(c_dwFirst + 1);
		ASSERT_TRUE(PopToastClick(strArgument));
		EXPECT_EQ(strArgument, "arg2");
		// Through the bus as well: the dropped one is forgotten there too, the kept one comes back.
		ASSERT_TRUE(m_kService.WriteLine("click " + c_strServiceFirst));
		ASSERT_TRUE(m_kService.WriteLine("click " + c_strServiceLast));
		ASSERT_TRUE(WaitForClick(strArgument));
		EXPECT_EQ(strArgument, "arg" + std::to_string(TOAST_QUEUE_MAX + 1));
	}

	TEST_F(ToastNotificationTest, NoServerIsNotCompatible)
	{
		StartService("absent");
		EXPECT_TRUE(InitializeToast());
		ASSERT_TRUE(platform::FlushNotifications());
		EXPECT_EQ(platform::GetNotificationState(), platform::NOTIFICATION_NOT_COMPATIBLE);
		EXPECT_FALSE(IsToastInitialized());
		EXPECT_FALSE(ShowToastNotification("QRV", u"t", u"m", "x"));
		EXPECT_EQ(GetToastQueueSize(), 0u);
	}

	TEST_F(ToastNotificationTest, ASilentServerNeverHoldsTheCaller)
	{
		StartService("silent");
		// The question goes to the notification thread; the caller is back before any answer.
		EXPECT_TRUE(ShowToastNotification("QRV", u"t", u"m", "x"));
		EXPECT_EQ(platform::GetNotificationState(), platform::NOTIFICATION_CHECKING);
		std::string strArgument;
		EXPECT_FALSE(PopToastClick(strArgument));
		// The thread gives up after its bound, and the waiting show is dropped.
		ASSERT_TRUE(platform::FlushNotifications());
		EXPECT_EQ(platform::GetNotificationState(), platform::NOTIFICATION_NOT_COMPATIBLE);
	}

	TEST(ToastTextTest, ConversionsGiveValidText)
	{
		EXPECT_EQ(ToWideFromAnsi(nullptr), u"");
		EXPECT_EQ(ToWideFromAnsi("\xDE"), u"\u015E");
		EXPECT_EQ(ToWideFromUtf8("\xC5\x9E"), u"\u015E");
		EXPECT_EQ(ToWideFromUtf8("a\xFF" "b"), u"a\uFFFDb");
		EXPECT_EQ(ToUtf8FromWide(u"\xD800x"), "\xEF\xBF\xBDx");
		EXPECT_EQ(ToUtf8FromWide(u"\U0001F600"), "\xF0\x9F\x98\x80");
		EXPECT_EQ(platform::MakeValidUtf8("a\xC3"), "a\xEF\xBF\xBD");
		EXPECT_EQ(platform::EscapeNotificationMarkup("<i>&'\""), "&lt;i&gt;&amp;&apos;&quot;");
	}
}
