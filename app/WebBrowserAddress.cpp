/*
 * Turns a web address into a scheme and host, reduces a host to its site, and decides whether an
 * address stays on an allowed site. WebBrowser_IsAllowedUri takes the host from
 * WebBrowser_SplitUri and passes it to WebBrowser_HostMatchesSite; the site it expects has the
 * form WebBrowser_GetSiteHost returns. The host and label comparisons are exact, so both sides
 * must already be lower case, as WebBrowser_SplitUri leaves them. Nothing is kept between calls.
 */
#include "app/WebBrowserAddress.h"

#include "base/TextCodePage.h"

#include <cstring>

namespace
{
	// Second-level labels under which a two-letter country domain keeps three labels, in order.
	const char* const c_aszSecondLevelLabels[] = {"com", "net", "org", "gen", "web", "biz", "info", "edu", "gov", "bel", "av", "co"};

	char16_t ToLowerAscii(char16_t wch)
	{
		return (wch >= u'A' && wch <= u'Z') ? static_cast<char16_t>(wch - u'A' + u'a') : wch;
	}

	void LowerAscii(std::u16string& rstrText)
	{
		for (char16_t& rwch : rstrText)
			rwch = ToLowerAscii(rwch);
	}

	bool EqualsAscii(const std::u16string& c_rstrText, size_t uStart, size_t uCount, const char* c_szAscii)
	{
		// Without the length test "co" would match the start of "com". The caller keeps uStart +
		// uCount within the text.
		if (std::strlen(c_szAscii) != uCount)
			return false;
		for (size_t i = 0; i < uCount; ++i)
			if (c_rstrText[uStart + i] != static_cast<unsigned char>(c_szAscii[i]))
				return false;
		return true;
	}

	bool IsSecondLevelLabel(const std::u16string& c_rstrHost, size_t uStart, size_t uCount)
	{
		for (const char* c_szLabel : c_aszSecondLevelLabels)
			if (EqualsAscii(c_rstrHost, uStart, uCount, c_szLabel))
				return true;
		return false;
	}

	// A label a browser takes as an IPv4 number part: decimal digits, or "0x" and hex digits.
	bool IsNumberLabel(const std::u16string& c_rstrLabel)
	{
		if (c_rstrLabel.empty())
			return false;
		size_t uStart = 0;
		bool bHex = false;
		if (c_rstrLabel.size() >= 2 && c_rstrLabel[0] == u'0' && ToLowerAscii(c_rstrLabel[1]) == u'x')
		{
			uStart = 2;
			bHex = true;
		}
		// A bare "0x" has nothing left to check and counts as a number, while hex digits without
		// the prefix, as in "7f", do not.
		for (size_t i = uStart; i < c_rstrLabel.size(); ++i)
		{
			const char16_t c_wch = ToLowerAscii(c_rstrLabel[i]);
			const bool c_bDigit = c_wch >= u'0' && c_wch <= u'9';
			const bool c_bHexDigit = c_wch >= u'a' && c_wch <= u'f';
			if (!c_bDigit && !(bHex && c_bHexDigit))
				return false;
		}
		return true;
	}
}

std::u16string WebBrowser_ToWide(const char* c_szText)
{
	std::u16string strWide;
	if (!c_szText || !*c_szText)
		return strWide;
	// A failed conversion must not leave partial text that would then be judged as an address.
	if (!ConvertCodePageToWide(0, c_szText, std::strlen(c_szText), strWide))
		strWide.clear();
	return strWide;
}

bool WebBrowser_IsIpLiteral(const std::u16string& c_rstrHost)
{
	if (c_rstrHost.empty())
		return false;
	if (c_rstrHost.front() == u'[')
		return true;
	const size_t c_uDot = c_rstrHost.rfind(u'.');
	return IsNumberLabel(c_uDot == std::u16string::npos ? c_rstrHost : c_rstrHost.substr(c_uDot + 1));
}

void WebBrowser_SplitUri(const std::u16string& c_rstrAddress, std::u16string& rstrScheme, std::u16string& rstrHost)
{
	rstrScheme.clear();
	rstrHost.clear();
	const size_t c_uColon = c_rstrAddress.find(u':');
	if (c_uColon == std::u16string::npos)
		return;
	rstrScheme = c_rstrAddress.substr(0, c_uColon);
	LowerAscii(rstrScheme);
	if (c_rstrAddress.compare(c_uColon, 3, u"://") != 0)
		return;

	// The authority ends where a browser ends it: '\' is a path separator in http addresses too.
	const size_t c_uStart = c_uColon + 3;
	size_t uEnd = c_rstrAddress.find_first_of(u"/?#\\", c_uStart);
	if (uEnd == std::u16string::npos)
		uEnd = c_rstrAddress.size();
	std::u16string strAuthority = c_rstrAddress.substr(c_uStart, uEnd - c_uStart);
	const size_t c_uAt = strAuthority.rfind(u'@');
	if (c_uAt != std::u16string::npos)
		strAuthority.erase(0, c_uAt + 1);

	if (!strAuthority.empty() && strAuthority.front() == u'[')
	{
		// A bracketed IPv6 literal: up to and with its ']'; without one the host is unusable.
		const size_t c_uClose = strAuthority.find(u']');
		if (c_uClose == std::u16string::npos)
			return;
		rstrHost = strAuthority.substr(0, c_uClose + 1);
	}
	else
	{
		rstrHost = strAuthority.substr(0, strAuthority.find(u':'));
		if (!rstrHost.empty() && rstrHost.back() == u'.')
			rstrHost.pop_back();	// "example.com." is the same host as "example.com"
	}
	LowerAscii(rstrHost);
}

std::u16string WebBrowser_GetSiteHost(const std::u16string& c_rstrHost)
{
	if (c_rstrHost.empty() || WebBrowser_IsIpLiteral(c_rstrHost))
		return c_rstrHost;
	const size_t c_uLast = c_rstrHost.rfind(u'.');
	// A leading dot is turned away here because the next search starts at c_uLast - 1, which would
	// wrap at 0.
	if (c_uLast == std::u16string::npos || c_uLast == 0)
		return c_rstrHost;
	const size_t c_uSecond = c_rstrHost.rfind(u'.', c_uLast - 1);
	if (c_uSecond == std::u16string::npos)
		return c_rstrHost;

	const size_t c_uTopLength = c_rstrHost.size() - c_uLast - 1;
	const size_t c_uLabelStart = c_uSecond + 1;
	if (c_uTopLength == 2 && IsSecondLevelLabel(c_rstrHost, c_uLabelStart, c_uLast - c_uLabelStart) && c_uSecond > 0)
	{
		const size_t c_uThird = c_rstrHost.rfind(u'.', c_uSecond - 1);
		return c_uThird == std::u16string::npos ? c_rstrHost : c_rstrHost.substr(c_uThird + 1);
	}
	return c_rstrHost.substr(c_uSecond + 1);
}

bool WebBrowser_HostMatchesSite(const std::u16string& c_rstrHost, const std::u16string& c_rstrSite)
{
	// An empty site matches no host, so until a site is set only "about:blank" is allowed.
	if (c_rstrSite.empty() || c_rstrSite.size() > c_rstrHost.size())
		return false;
	if (c_rstrHost == c_rstrSite)
		return true;
	// "0.1" is no site: a literal address names one machine, never the hosts that end like it.
	if (WebBrowser_IsIpLiteral(c_rstrSite) || WebBrowser_IsIpLiteral(c_rstrHost))
		return false;
	const size_t c_uOffset = c_rstrHost.size() - c_rstrSite.size();
	// The dot test keeps "notexample.com" off the site "example.com": the offset is 3 and the
	// character before it is 't'. Hosts of equal length that differ fail the compare first, so
	// index -1 is never read.
	return c_rstrHost.compare(c_uOffset, c_rstrSite.size(), c_rstrSite) == 0 && c_rstrHost[c_uOffset - 1] == u'.';
}

bool WebBrowser_IsAllowedUri(const std::u16string& c_rstrAddress, const std::u16string& c_rstrAllowedSite)
{
	if (c_rstrAddress == u"about:blank")
		return true;
	std::u16string strScheme;
	std::u16string strHost;
	WebBrowser_SplitUri(c_rstrAddress, strScheme, strHost);
	if (strScheme != u"https" && strScheme != u"http")
		return false;
	return !strHost.empty() && WebBrowser_HostMatchesSite(strHost, c_rstrAllowedSite);
}

std::string WebBrowser_DescribeAddress(const std::u16string& c_rstrAddress)
{
	std::u16string strScheme;
	std::u16string strHost;
	WebBrowser_SplitUri(c_rstrAddress, strScheme, strHost);
	if (strScheme.empty())
		return std::string();
	std::u16string strShown = strScheme + (strHost.empty() ? u":" : u"://" + strHost);
	for (char16_t& rwch : strShown)
		if (rwch < u' ' || rwch == 0x7F)
			rwch = u'?';	// one log line per refusal
	std::string strUtf8;
	if (!ConvertWideToCodePage(CP_UTF8_TEXT, strShown.data(), strShown.size(), strUtf8))
		strUtf8.clear();
	return strUtf8;
}
