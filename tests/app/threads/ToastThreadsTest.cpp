// The notification thread against the main thread, for ThreadSanitizer: shows, clicks from the
// service, clicks recorded from a third thread, pops and the queue's drops all at once, then the
// thread's end. The fake service runs on the test's own bus.
#include "app/ToastNotification.h"

#include "platform/DesktopNotifications.h"
#include "tests/platform/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
	TEST(ToastThreadsTest, ShowsClicksAndPopsMeetOnlyThroughTheirLocks)
	{
		desktop_test::CPrivateBus kBus;
		if (!kBus.Start())
			GTEST_SKIP() << "dbus-daemon cannot start a private bus";
		// The service is not under test: GLib is not built for the sanitizer, so its own threads
		// would be reported in the service (the options are read when a program starts).
		setenv("TSAN_OPTIONS", "report_bugs=0", 1);
		desktop_test::CChild kService;
		ASSERT_TRUE(kService.Start({K4_TESTSERVER_PROGRAM, "--notifications", "click"}));
		ASSERT_TRUE(kService.WaitForLine("READY"));

		std::atomic<bool> bStop{false};
		std::thread kClicker([&]()
		{
			uint32_t dwId = 1;
			while (!bStop)
				RecordToastClick(dwId++ % 300);
		});
		int iPopped = 0;
		for (int i = 0; i < TOAST_QUEUE_MAX + 40; ++i)
		{
			ShowToastNotification("QRV", u"title", u"message", "arg" + std::to_string(i));
			std::string strArgument;
			if (PopToastClick(strArgument))
				++iPopped;
		}
		EXPECT_TRUE(platform::FlushNotifications());
		bStop = true;
		kClicker.join();
		EXPECT_LE(GetToastQueueSize(), size_t(TOAST_QUEUE_MAX));
		// The service clicked every notification it was shown; at least the last click is there
		// or was popped.
		std::string strArgument;
		EXPECT_TRUE(PopToastClick(strArgument) || iPopped > 0);
		ShutdownToast();
		EXPECT_EQ(GetToastQueueSize(), 0u);
		EXPECT_FALSE(PopToastClick(strArgument));
	}
}
