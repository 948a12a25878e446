// The web page's address rules: which host an address names, which site a host belongs to, and
// which navigations stay on the site. Each table row is an address a browser would read the
// same way; the rows that once slipped through (literal addresses, '\' and '@' tricks) included.
#include "app/WebBrowserAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::u16string W(const char* c_szText)
	{
		std::u16string str;
		for (const char* p = c_szText; *p; ++p)
			str.push_back(static_cast<unsigned char>(*p));
		return str;
	}

	std::string A(const std::u16string& c_rstr)
	{
		std::string str;
		for (char16_t wch : c_rstr)
			str.push_back(wch < 0x80 ? static_cast<char>(wch) : '?');
		return str;
	}

	struct SSplitCase
	{
		const char* c_szAddress;
		const char* c_szScheme;
		const char* c_szHost;
	};

	const SSplitCase c_akSplitCases[] = {
		{"",                                              "",           ""},
		{"no colon at all",                               "",           ""},
		{"https://Example.COM/path?q=1#f",                "https",      "example.com"},
		{"HTTP://example.com",                            "http",       "example.com"},
		{"https://user:pass@example.com:8443/x",          "https",      "example.com"},
		{"https://a@b@example.com/",                      "https",      "example.com"},
		{"https://evil.example\\@allowed.example/",       "https",      "evil.example"},
		{"https://evil.example?@allowed.example/",        "https",      "evil.example"},
		{"https://evil.example#@allowed.example/",        "https",      "evil.example"},
		{"https://example.com./",                         "https",      "example.com"},
		{"https://10.0.0.1:8080/",                        "https",      "10.0.0.1"},
		{"http://[::1]:8080/",                            "http",       "[::1]"},
		{"http://user@[fe80::1]/",                        "http",       "[fe80::1]"},
		{"http://[::1/",                                  "http",       ""},
		{"mailto:someone@example.com",                    "mailto",     ""},
		{"https:/example.com",                            "https",      ""},
		{"https:",                                        "https",      ""},
		{"https://",                                      "https",      ""},
		{"https://:443/",                                 "https",      ""},
	};

	TEST(WebBrowserAddressTest, SplitUriFindsTheHostABrowserConnectsTo)
	{
		for (const SSplitCase& c_rkCase : c_akSplitCases)
		{
			std::u16string strScheme = u"stale";
			std::u16string strHost = u"stale";
			WebBrowser_SplitUri(W(c_rkCase.c_szAddress), strScheme, strHost);
			EXPECT_EQ(A(strScheme), c_rkCase.c_szScheme) << c_rkCase.c_szAddress;
			EXPECT_EQ(A(strHost), c_rkCase.c_szHost) << c_rkCase.c_szAddress;
		}
	}

	struct SSiteCase
	{
		const char* c_szHost;
		const char* c_szSite;
	};

	const SSiteCase c_akSiteCases[] = {
		{"",                      ""},
		{"localhost",             "localhost"},
		{"example.com",           "example.com"},
		{"www.example.com",       "example.com"},
		{"a.b.www.example.com",   "example.com"},
		{"www.shop.com.tr",       "shop.com.tr"},	// a listed label under a two-letter domain: three labels
		{"shop.com.tr",           "shop.com.tr"},	// three such labels are their own site
		{"www.shop.co.uk",        "shop.co.uk"},
		{"www.shop.av.tr",        "shop.av.tr"},
		{"www.shop.xyz.tr",       "xyz.tr"},		// a label outside the list: two labels
		{"www.shop.com.com",      "com.com"},		// a three-letter top label: two labels
		{".com.tr",               "com.tr"},		// nothing before the listed label: two labels
		{"10.0.0.1",              "10.0.0.1"},		// a literal address is its own site
		{"127.1",                 "127.1"},
		{"a.b.0x7f",              "a.b.0x7f"},
		{"[::1]",                 "[::1]"},
		{"[2001:db8::1]",         "[2001:db8::1]"},
		{"1.example.com",         "example.com"},	// a number label only counts at the end
	};

	TEST(WebBrowserAddressTest, GetSiteHostKeepsTheRegisteredName)
	{
		for (const SSiteCase& c_rkCase : c_akSiteCases)
			EXPECT_EQ(A(WebBrowser_GetSiteHost(W(c_rkCase.c_szHost))), c_rkCase.c_szSite) << c_rkCase.c_szHost;
	}

	struct SAllowCase
	{
		const char* c_szSite;
		const char* c_szAddress;
		bool        bAllowed;
	};

	const SAllowCase c_akAllowCases[] = {
		{"example.com", "about:blank",                                 true},
		{"",            "about:blank",                                 true},
		{"example.com", "ABOUT:BLANK",                                 false},	// only the exact text is special
		{"example.com", "about:blank#x",                               false},
		{"example.com", "https://example.com/",                        true},
		{"example.com", "http://example.com/",                         true},
		{"example.com", "HTTPS://WWW.EXAMPLE.COM/News",                true},
		{"example.com", "https://news.example.com:8443/a?b",           true},
		{"example.com", "https://example.com./",                       true},
		{"example.com", "https://user@example.com/",                   true},
		{"example.com", "https://badexample.com/",                     false},	// ends with the site, no dot before it
		{"example.com", "https://example.com.evil.net/",               false},
		{"example.com", "https://example.org/",                        false},
		{"example.com", "https://example.com@evil.net/",               false},
		{"example.com", "https://evil.net\\@example.com/",             false},
		{"example.com", "ftp://example.com/",                          false},
		{"example.com", "javascript:alert(1)",                         false},
		{"example.com", "file:///etc/passwd",                          false},
		{"example.com", "https:example.com",                           false},
		{"",            "https://example.com/",                        false},	// no site: even the page's own address
		{"10.0.0.1",    "http://10.0.0.1:8080/news.html",              true},
		{"10.0.0.1",    "http://192.168.0.1/",                         false},	// once the site "0.1" let every ".0.1" through
		{"10.0.0.1",    "http://1.10.0.0.1/",                          false},
		{"127.0.0.1",   "http://127.0.0.2/",                           false},
		{"127.0.0.1",   "http://x.127.0.0.1/",                         false},
		{"[::1]",       "http://[::1]:8080/",                          true},
		{"[::1]",       "http://[::2]/",                               false},
		{"[::1]",       "http://[/",                                   false},
		{"localhost",   "http://localhost:8080/",                      true},
		{"localhost",   "http://www.localhost/",                       true},
		{"localhost",   "http://notlocalhost/",                        false},
		{"shop.com.tr", "https://www.shop.com.tr/",                    true},
		{"shop.com.tr", "https://other.com.tr/",                       false},
	};

	TEST(WebBrowserAddressTest, IsAllowedUriKeepsTheViewOnItsSite)
	{
		for (const SAllowCase& c_rkCase : c_akAllowCases)
			EXPECT_EQ(WebBrowser_IsAllowedUri(W(c_rkCase.c_szAddress), W(c_rkCase.c_szSite)), c_rkCase.bAllowed)
				<< c_rkCase.c_szSite << " <- " << c_rkCase.c_szAddress;
	}

	TEST(WebBrowserAddressTest, TheSiteOfTheOpeningAddressAllowsItsOwnPages)
	{
		// The way the view sets its site: from the host of the address it was opened with.
		const char* const c_aszOpened[] = {"https://www.shop.co.uk/news", "http://10.0.0.1:8080/", "http://[::1]:9/", "http://LOCALHOST./x"};
		for (const char* c_szOpened : c_aszOpened)
		{
			std::u16string strScheme;
			std::u16string strHost;
			WebBrowser_SplitUri(W(c_szOpened), strScheme, strHost);
			EXPECT_TRUE(WebBrowser_IsAllowedUri(W(c_szOpened), WebBrowser_GetSiteHost(strHost))) << c_szOpened;
		}
	}

	TEST(WebBrowserAddressTest, HostMatchesSiteNeedsAWholeLabel)
	{
		EXPECT_TRUE(WebBrowser_HostMatchesSite(u"a.example.com", u"example.com"));
		EXPECT_TRUE(WebBrowser_HostMatchesSite(u"example.com", u"example.com"));
		EXPECT_FALSE(WebBrowser_HostMatchesSite(u"aexample.com", u"example.com"));
		EXPECT_FALSE(WebBrowser_HostMatchesSite(u"com", u"example.com"));
		EXPECT_FALSE(WebBrowser_HostMatchesSite(u"example.com", u""));
		EXPECT_FALSE(WebBrowser_HostMatchesSite(u"", u""));
		EXPECT_FALSE(WebBrowser_HostMatchesSite(u"Example.com", u"example.com"));	// callers lower-case first
	}

	TEST(WebBrowserAddressTest, TheRefusalLineNamesOnlySchemeAndHost)
	{
		EXPECT_EQ(WebBrowser_DescribeAddress(u"https://user:secret@evil.net:8443/p?token=abc#x"), "https://evil.net");
		EXPECT_EQ(WebBrowser_DescribeAddress(u"javascript:steal(document.cookie)"), "javascript:");
		EXPECT_EQ(WebBrowser_DescribeAddress(u"token-without-scheme"), "");
		EXPECT_EQ(WebBrowser_DescribeAddress(u"https://ev\nil.net/"), "https://ev?il.net");
		EXPECT_EQ(WebBrowser_DescribeAddress(u"https://\u00e7ay.example/"), "https://\xc3\xa7" "ay.example");
	}

	TEST(WebBrowserAddressTest, ToWideReadsTheSystemCodePage)
	{
		EXPECT_TRUE(WebBrowser_ToWide(nullptr).empty());
		EXPECT_TRUE(WebBrowser_ToWide("").empty());
		EXPECT_EQ(WebBrowser_ToWide("https://x.com/"), u"https://x.com/");
		// 0xFD and 0xF0 are the dotless i and the g with breve in the system code page.
		EXPECT_EQ(WebBrowser_ToWide("\xFD\xF0"), u"\u0131\u011F");
	}
}
