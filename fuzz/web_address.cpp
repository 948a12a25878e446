// The web page's address rules on any address (the engine hands over what a page links to): no
// fault, the host is a part of the address, an allowed address names its site's host, and the
// refusal line holds no control character.
#include "app/WebBrowserAddress.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	// The first byte splits the input into the allowed site and the address, as UTF-16 pairs.
	if (uSize < 1)
		return 0;
	std::u16string strText;
	for (size_t i = 1; i + 1 < uSize; i += 2)
		strText.push_back(static_cast<char16_t>(c_pbyData[i] | c_pbyData[i + 1] << 8));
	const size_t c_uSplit = strText.empty() ? 0 : c_pbyData[0] % (strText.size() + 1);
	const std::u16string c_strSiteSource = strText.substr(0, c_uSplit);
	const std::u16string c_strAddress = strText.substr(c_uSplit);

	std::u16string strScheme;
	std::u16string strHost;
	WebBrowser_SplitUri(c_strAddress, strScheme, strHost);
	if (strScheme.size() > c_strAddress.size() || strHost.size() > c_strAddress.size())
		std::abort();
	const std::u16string c_strSite = WebBrowser_GetSiteHost(c_strSiteSource);
	if (c_strSite.size() > c_strSiteSource.size() || c_strSiteSource.compare(c_strSiteSource.size() - c_strSite.size(), c_strSite.size(), c_strSite) != 0)
		std::abort();
	if (WebBrowser_IsAllowedUri(c_strAddress, c_strSite) && c_strAddress != u"about:blank" &&
	    !WebBrowser_HostMatchesSite(strHost, c_strSite))
		std::abort();
	for (char chByte : WebBrowser_DescribeAddress(c_strAddress))
		if (static_cast<unsigned char>(chByte) < 0x20)
			std::abort();
	return 0;
}
