#include "platform/HttpClient.h"

#include <curl/curl.h>

namespace platform
{
	namespace
	{
		struct SHttpSession
		{
			CURL*       pkHandle = nullptr;
			std::string strUserAgent;
			~SHttpSession() { Close(); }
			void Close()
			{
				if (pkHandle)
					curl_easy_cleanup(pkHandle);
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
		if (c_rstrUrl.compare(0, 7, "http://") != 0 && c_rstrUrl.compare(0, 8, "https://") != 0)
			return false;
		static const bool s_bGlobal = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
		if (!s_bGlobal)
			return false;

		SHttpSession& rkSession = Session();
		if (rkSession.pkHandle && rkSession.strUserAgent != c_rstrUserAgent)
			rkSession.Close();
		if (!rkSession.pkHandle)
		{
			rkSession.pkHandle     = curl_easy_init();
			rkSession.strUserAgent = c_rstrUserAgent;
			if (!rkSession.pkHandle)
				return false;
		}
		CURL* pkCurl = rkSession.pkHandle;
		curl_easy_reset(pkCurl);

		const long lSeconds = iTimeoutMs > 999 ? long(iTimeoutMs / 1000) : 1L;
		SBody kBody;
		kBody.pstrOut = &rstrBody;
		curl_easy_setopt(pkCurl, CURLOPT_URL, c_rstrUrl.c_str());
		curl_easy_setopt(pkCurl, CURLOPT_USERAGENT, c_rstrUserAgent.c_str());
		curl_easy_setopt(pkCurl, CURLOPT_PROTOCOLS_STR, "http,https");
		curl_easy_setopt(pkCurl, CURLOPT_FOLLOWLOCATION, 0L);
		curl_easy_setopt(pkCurl, CURLOPT_SSL_VERIFYPEER, 1L);
		curl_easy_setopt(pkCurl, CURLOPT_SSL_VERIFYHOST, 2L);
		curl_easy_setopt(pkCurl, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(pkCurl, CURLOPT_CONNECTTIMEOUT_MS, long(iTimeoutMs));
		curl_easy_setopt(pkCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
		curl_easy_setopt(pkCurl, CURLOPT_LOW_SPEED_TIME, lSeconds);
		curl_easy_setopt(pkCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
		curl_easy_setopt(pkCurl, CURLOPT_WRITEDATA, &kBody);

		const CURLcode eResult = curl_easy_perform(pkCurl);
		long lStatus = 0;
		curl_easy_getinfo(pkCurl, CURLINFO_RESPONSE_CODE, &lStatus);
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
