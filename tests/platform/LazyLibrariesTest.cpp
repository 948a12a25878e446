// The libraries the client loads with their first use instead of at its start: libcurl (and its
// TLS, Kerberos, LDAP and SSH set) with the first HTTP request, libnotify and GIO with the
// notification module. A program that links the platform layer maps none of them until then.
#include "platform/DesktopNotifications.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
	bool IsMapped(const std::string& c_strLibrary)
	{
		std::ifstream kMaps("/proc/self/maps");
		std::stringstream kText;
		kText << kMaps.rdbuf();
		return kText.str().find("/" + c_strLibrary) != std::string::npos;
	}

	// What one process maps stays mapped: the checks run in a fresh copy of the program that runs
	// this case alone, whatever the other cases of this process loaded before.
	void CheckLibrariesAreMappedOnFirstUse()
	{
		for (const char* c_szLibrary : {"libcurl.so", "libnotify.so", "libgio-2.0.so", "libssl.so", "libldap", "libgssapi_krb5.so"})
			EXPECT_FALSE(IsMapped(c_szLibrary)) << c_szLibrary;

		// The text check goes through the notification module: it brings libnotify and GIO.
		EXPECT_EQ(platform::MakeValidUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
		EXPECT_EQ(platform::EscapeNotificationMarkup("<b>&"), "&lt;b&gt;&amp;");
		EXPECT_TRUE(IsMapped("libk4notify.so"));
		EXPECT_TRUE(IsMapped("libnotify.so"));
		EXPECT_FALSE(IsMapped("libcurl.so"));

		// A request to a closed local port fails at once, with libcurl loaded for it.
		std::string strBody = "left over";
		EXPECT_FALSE(platform::HttpGet("http://127.0.0.1:1/", "k4 test", 2000, strBody));
		EXPECT_TRUE(strBody.empty());
		EXPECT_TRUE(IsMapped("libcurl.so"));
		platform::ShutdownHttp();
	}

	TEST(LazyLibraries, CurlNotifyAndGioAreMappedOnlyAfterTheirFirstUse)
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		EXPECT_EXIT(
			{
				CheckLibrariesAreMappedOnFirstUse();
				std::fflush(stdout);
				std::fflush(stderr);
				std::_Exit(testing::Test::HasFailure() ? 1 : 0);
			},
			testing::ExitedWithCode(0), "");
	}
}
