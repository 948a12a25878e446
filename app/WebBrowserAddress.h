#pragma once
// The address rules of the embedded web page: the page stays on the site of the address it was
// opened with. Pure functions over UTF-16 text; the web view (app/WebBrowser.cpp) keeps the
// allowed site and judges every navigation with them.
//
// A host is what a browser connects to: the authority after "://" up to the first '/', '?', '#'
// or '\', without its user information (up to the last '@') and port, lower case (ASCII), one
// trailing dot dropped. A bracketed IPv6 literal keeps its brackets and runs to its ']'. An IP
// literal (bracketed, or a host whose last label is a number, which a browser reads as IPv4) is
// its own site and matches only itself.
#include <string>

// Text in the system code page (code page 0) to UTF-16; null or empty gives the empty string.
std::u16string WebBrowser_ToWide(const char* c_szText);

// Scheme and host of an address (both empty without ':'; the host empty without "://").
void           WebBrowser_SplitUri(const std::u16string& c_rstrAddress, std::u16string& rstrScheme, std::u16string& rstrHost);
// The site of a host: the last two labels, or three under a listed second-level label of a
// two-letter country domain ("co.uk"); a dotless host or an IP literal is itself.
std::u16string WebBrowser_GetSiteHost(const std::u16string& c_rstrHost);
// True when the host is the site or a name under it ("." before it); an IP literal site only itself.
bool           WebBrowser_HostMatchesSite(const std::u16string& c_rstrHost, const std::u16string& c_rstrSite);
// "about:blank" exactly, or an http or https address whose host matches the allowed site.
bool           WebBrowser_IsAllowedUri(const std::u16string& c_rstrAddress, const std::u16string& c_rstrAllowedSite);
// What the refusal line names of an address: "scheme://host" (queries and paths can hold tokens),
// the scheme alone with ':' when there is no host, "" without a scheme.
std::string    WebBrowser_DescribeAddress(const std::u16string& c_rstrAddress);
// True for a bracketed IPv6 host or one a browser reads as IPv4 (its last label is a number).
bool           WebBrowser_IsIpLiteral(const std::u16string& c_rstrHost);
