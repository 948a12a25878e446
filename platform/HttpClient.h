#pragma once
// Blocking HTTP GET over libcurl for the web validation: one handle for the whole run (reused
// while the user agent stays the same), http and https only, TLS peer and host verification on,
// the time limit as the connect limit and as the stall limit (no byte for that long). Main thread.
#include <string>

namespace platform
{
	enum { HTTP_BODY_LIMIT = 65536 };

	// True with the body when the answer came whole with status 200 and at most 64 KiB;
	// false for any other status, a larger body, a bad or non-HTTP(S) URL or a network failure.
	bool HttpGet(const std::string& c_rstrUrl, const std::string& c_rstrUserAgent, int iTimeoutMs, std::string& rstrBody);
	void ShutdownHttp();		// releases the handle (the next request makes a new one)
}
