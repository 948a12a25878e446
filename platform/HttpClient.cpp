/*
 * Fetches a small web answer with one blocking request. HttpGet checks the URL, takes the function
 * table from CurlCalls, which loads libcurl on first use, and runs the transfer on the one handle
 * kept in Session. During the transfer libcurl passes the received bytes to AppendBody, which
 * fills the caller's string up to the limit. The table stays for the whole run, while the handle
 * is closed by a changed user agent, by ShutdownHttp or at the end of the process.
 */
#include "platform/HttpClient.h"

#include "platform/DynamicLibrary.h"

#include <curl/curl.h>

#include <cstdio>

// libcurl and its TLS, Kerberos, LDAP and SSH set are loaded with the first request (the client
// starts without them): the calls below go through a table filled from the library once.
namespace platform
{
	namespace
	{
		constexpr const char* CURL_LIBRARY_FILE = "libcurl.so.4";

		struct SCurlCalls
		{
			decltype(&curl_global_init)  pfnGlobalInit  = nullptr;
			decltype(&curl_easy_init)    pfnInit        = nullptr;
			decltype(&curl_easy_reset)   pfnReset       = nullptr;
			decltype(&curl_easy_setopt)  pfnSetOption   = nullptr;
			decltype(&curl_easy_perform) pfnPerform     = nullptr;
			decltype(&curl_easy_getinfo) pfnGetInfo     = nullptr;
			decltype(&curl_easy_cleanup) pfnCleanup     = nullptr;
		};

		template <typename TFunction>
		bool FindCall(void* pvLibrary, const char* c_szName, TFunction* ppfn, std::string* pstrWhy)
		{
			*ppfn = reinterpret_cast<TFunction>(FindDynamicSymbol(pvLibrary, c_szName, pstrWhy));
			return *ppfn != nullptr;
		}

		// The table once loaded and initialised, else null (the reason on standard error once).
		const SCurlCalls* CurlCalls()
		{
			// The static keeps the lambda's first result, a failure too: after a failed load each
			// later request fails at once, without another try.
			static const SCurlCalls* s_pkCalls = [] () -> const SCurlCalls* {
				static SCurlCalls s_kCalls;
				std::string strWhy;
				void* pvLibrary = LoadDynamicLibrary(CURL_LIBRARY_FILE, &strWhy);
				// The chain stops at the first function that is not found, so strWhy tells of that
				// one.
				const bool c_bFound = pvLibrary && FindCall(pvLibrary, "curl_global_init", &s_kCalls.pfnGlobalInit, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_init", &s_kCalls.pfnInit, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_reset", &s_kCalls.pfnReset, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_setopt", &s_kCalls.pfnSetOption, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_perform", &s_kCalls.pfnPerform, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_getinfo", &s_kCalls.pfnGetInfo, &strWhy) &&
				                      FindCall(pvLibrary, "curl_easy_cleanup", &s_kCalls.pfnCleanup, &strWhy);
				if (!c_bFound)
				{
					std::fprintf(stderr, "SYSERR: HttpGet - %s cannot be loaded: %s\n", CURL_LIBRARY_FILE, strWhy.c_str());
					return nullptr;
				}
				if (s_kCalls.pfnGlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
					return nullptr;
				return &s_kCalls;
			}();
			return s_pkCalls;
		}

		struct SHttpSession
		{
			CURL*       pkHandle = nullptr;
			std::string strUserAgent;
			// Runs at process exit, when the table can still be used: it and the pointer to it are
			// plain data with no destructor, and the library is not unloaded here.
			~SHttpSession() { Close(); }
			void Close()
			{
				if (pkHandle)
					CurlCalls()->pfnCleanup(pkHandle);	// a handle exists only after the load
				pkHandle = nullptr;
			}
		};

		SHttpSession& Session()
		{
			static SHttpSession s_kSession;
			return s_kSession;
		}

		struct SBody
		{
			std::string* pstrOut  = nullptr;
			bool         bTooLong = false;
		};

		size_t AppendBody(char* pcData, size_t uSize, size_t uCount, void* pvBody)
		{
			SBody* pkBody = static_cast<SBody*>(pvBody);
			const size_t uBytes = uSize * uCount;
			// With 65,000 bytes held, a piece of 536 still fits (65,536 in all) and one of 537 is
			// refused whole. Returning fewer bytes than were handed over makes libcurl fail the
			// transfer.
			if (pkBody->pstrOut->size() + uBytes > HTTP_BODY_LIMIT)
			{
				pkBody->bTooLong = true;
				return 0;	// ends the transfer
			}
			pkBody->pstrOut->append(pcData, uBytes);
			return uBytes;
		}
	}

	bool HttpGet(const std::string& c_rstrUrl, const std::string& c_rstrUserAgent, int iTimeoutMs, std::string& rstrBody)
	{
		rstrBody.clear();
		// The prefix must be in lower case, and a shorter string simply compares unequal. The
		// check comes before CurlCalls, so a refused URL does not load the library.
		if (c_rstrUrl.compare(0, 7, "http://") != 0 && c_rstrUrl.compare(0, 8, "https://") != 0)
			return false;
		const SCurlCalls* c_pkCurl = CurlCalls();
		if (!c_pkCurl)
			return false;

		SHttpSession& rkSession = Session();
		// A new user agent gets a new handle, so no connection opened under the old one is used
		// again.
		if (rkSession.pkHandle && rkSession.strUserAgent != c_rstrUserAgent)
			rkSession.Close();
		if (!rkSession.pkHandle)
		{
			rkSession.pkHandle     = c_pkCurl->pfnInit();
			rkSession.strUserAgent = c_rstrUserAgent;
			if (!rkSession.pkHandle)
				return false;
		}
		CURL* pkCurl = rkSession.pkHandle;
		// The reset clears the last request's options, among them the pointer to its local SBody,
		// but keeps live connections and the TLS session cache, which is the gain of reusing the
		// handle.
		c_pkCurl->pfnReset(pkCurl);

		// The stall limit counts whole seconds, rounded down but at least 1, since 0 would turn it
		// off: 2500 ms gives 2, and 300 ms gives 1.
		const long lSeconds = iTimeoutMs > 999 ? long(iTimeoutMs / 1000) : 1L;
		SBody kBody;
		kBody.pstrOut = &rstrBody;
		const auto SetOption = c_pkCurl->pfnSetOption;
		SetOption(pkCurl, CURLOPT_URL, c_rstrUrl.c_str());
		SetOption(pkCurl, CURLOPT_USERAGENT, c_rstrUserAgent.c_str());
		SetOption(pkCurl, CURLOPT_PROTOCOLS_STR, "http,https");
		// A redirect is not followed; its 3xx status then fails the test for 200 below.
		SetOption(pkCurl, CURLOPT_FOLLOWLOCATION, 0L);
		SetOption(pkCurl, CURLOPT_SSL_VERIFYPEER, 1L);
		SetOption(pkCurl, CURLOPT_SSL_VERIFYHOST, 2L);
		SetOption(pkCurl, CURLOPT_NOSIGNAL, 1L);
		SetOption(pkCurl, CURLOPT_CONNECTTIMEOUT_MS, long(iTimeoutMs));
		SetOption(pkCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
		SetOption(pkCurl, CURLOPT_LOW_SPEED_TIME, lSeconds);
		SetOption(pkCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
		SetOption(pkCurl, CURLOPT_WRITEDATA, &kBody);

		const CURLcode eResult = c_pkCurl->pfnPerform(pkCurl);
		long lStatus = 0;
		c_pkCurl->pfnGetInfo(pkCurl, CURLINFO_RESPONSE_CODE, &lStatus);
		// A failed transfer may have left part of a body in the caller's string, so it is emptied
		// before returning false.
		if (eResult != CURLE_OK || kBody.bTooLong || lStatus != 200)
		{
			rstrBody.clear();
			return false;
		}
		return true;
	}

	void ShutdownHttp()
	{
		Session().Close();
	}
}
