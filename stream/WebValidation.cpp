/*
 * Checks a server name with its web service and finds out which TCP ports answer before the
 * account connection is made. The web check fetches a one-time text and sends it back in a second
 * request, reporting the outcome as a WEB_ code. The port functions all rest on ProbeServer, which
 * opens a connection and closes it again at once. Requests and probes run in the caller's thread
 * and hold it until they finish or time out.
 */
#include "stream/WebValidation.h"
#include "stream/NetworkSettings.h"

#include "base/Debug.h"
#include "net/AccountConnector.h"
#include "platform/HttpClient.h"
#include "platform/Socket.h"
#include "platform/Time.h"

#include <algorithm>
#include <vector>

namespace
{
	const char c_szUserAgent[] = "QRVClient/1.0";

	// Removes breaks anywhere in the text, so an answer of "OK" followed by a line end still
	// equals "OK".
	std::string WithoutLineBreaks(const std::string& c_rstrBody)
	{
		std::string strOut;
		for (char c : c_rstrBody)
			if (c != '\n' && c != '\r')
				strOut += c;
		return strOut;
	}

	// A hash goes into the check request's path: only these characters, at most 128 of them.
	bool IsSafeHash(const std::string& c_rstrHash)
	{
		if (c_rstrHash.empty() || c_rstrHash.size() > WEB_HASH_MAX)
			return false;
		for (char c : c_rstrHash)
		{
			// Slashes, dots, question marks and percent signs are refused, so the hash stays a
			// single path segment.
			const bool bOk = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
			if (!bOk)
				return false;
		}
		return true;
	}
}

int SendWebServer(const char* c_szServerName)
{
	if (!c_szServerName)
		return WEB_UNKNOWN_SERVER;
	const SWebServiceEntry* c_pkEntry = nullptr;
	for (const SWebServiceEntry& c_rkEntry : GetWebServiceTable())
		if (c_rkEntry.strName == c_szServerName)
		{
			c_pkEntry = &c_rkEntry;
			break;
		}
	if (!c_pkEntry)
		return WEB_UNKNOWN_SERVER;

	// Only a check answer other than "OK" leads to the second round, which fetches a new hash
	// after 100 ms; every other failure returns at once.
	for (int iAttempt = 0; iAttempt < 2; ++iAttempt)
	{
		if (iAttempt > 0)
			platform::SleepMs(100);
		std::string strBody;
		if (!platform::HttpGet(c_pkEntry->strBase + "/validation/generateHash", c_szUserAgent, WEB_REQUEST_TIMEOUT_MS, strBody) ||
		    strBody.empty())
			return WEB_HASH_FAILED;
		const std::string c_strHash = WithoutLineBreaks(strBody);
		// Must come before IsSafeHash, because "NO" consists of permitted letters and would be
		// sent on as a hash.
		if (c_strHash == "NO")
			return WEB_HASH_REFUSED;
		if (!IsSafeHash(c_strHash))
			return WEB_HASH_FAILED;
		const std::string c_strCheck = c_pkEntry->strBase + "/validation/check/oyun/" + c_szServerName + "/hash/" + c_strHash;
		if (!platform::HttpGet(c_strCheck, c_szUserAgent, WEB_REQUEST_TIMEOUT_MS, strBody) || strBody.empty())
			return WEB_CHECK_FAILED;
		if (WithoutLineBreaks(strBody) == "OK")
			return WEB_CHECK_OK;
	}
	return WEB_CHECK_REFUSED;
}

bool ProbeServer(const char* c_szAddress, int iPort, int iTimeoutMs)
{
	platform::SSocketAddress kAddress;
	// The null and range tests run before the name is resolved, and the range keeps the cast to 16
	// bits below lossless.
	if (!c_szAddress || iPort <= 0 || iPort > 65535 || !platform::ResolveIPv4(c_szAddress, kAddress.dwAddress))
		return false;
	kAddress.wPort = uint16_t(iPort);
	const platform::TSocket hSocket = platform::CreateTcpSocket();
	if (hSocket == platform::INVALID_SOCKET_HANDLE)
		return false;
	bool bConnected = false;
	const platform::EConnectResult eResult = platform::ConnectSocket(hSocket, kAddress);
	if (eResult == platform::CONNECT_DONE)
		bConnected = true;
	else if (eResult == platform::CONNECT_PENDING)
	{
		bool bReadable = false, bWritable = false;
		// A socket also turns writable when its connect fails, so the pending error must be 0 as
		// well. A negative timeout becomes 0.
		bConnected = platform::PollSocket(hSocket, iTimeoutMs > 0 ? iTimeoutMs : 0, bReadable, bWritable) && bWritable &&
		             platform::GetSocketError(hSocket) == 0;
	}
	platform::CloseSocket(hSocket);
	return bConnected;
}

int IsServerReachable(const char* c_szAddress, int iPort, int iTimeoutMs)
{
	if (iPort > 0)
		return ProbeServer(c_szAddress, iPort, iTimeoutMs) ? 1 : 0;
	std::vector<uint16_t> kPorts = GetAccountPortList();
	// unique removes only neighbouring duplicates, hence the sort: 7, 5, 7 becomes 5, 7. Working
	// on a copy leaves the order that ConnectToAccountServer follows untouched.
	std::sort(kPorts.begin(), kPorts.end());
	kPorts.erase(std::unique(kPorts.begin(), kPorts.end()), kPorts.end());
	for (uint16_t wPort : kPorts)
		if (ProbeServer(c_szAddress, wPort, iTimeoutMs))
			return 1;
	return 0;
}

void ConnectToAccountServer(const char* c_szGameAddress, int iGamePort, const char* c_szAccountAddress, int iAttempts)
{
	if (!CAccountConnector::IsInstance())
		return;
	CAccountConnector&           rkConnector = CAccountConnector::Instance();
	const std::vector<uint16_t>& c_rkPorts   = GetAccountPortList();
	// The smallest limit wins: 5 attempts with 3 listed ports give at most 3 probes. Zero or fewer
	// attempts go straight to the failure call.
	const int iTries = std::min({iAttempts, int(ACCOUNT_PORTS_MAX), int(c_rkPorts.size())});
	for (int i = 0; i < iTries; ++i)
	{
		if (!ProbeServer(c_szAccountAddress, c_rkPorts[size_t(i)], ACCOUNT_PROBE_MS))
			continue;
		// The first port that answers ends the search; later ports are not tried even if this
		// connection fails.
		rkConnector.Connect(c_szGameAddress, iGamePort, c_szAccountAddress, c_rkPorts[size_t(i)]);
		return;
	}
	TraceError("[AUTH-FAIL] all %d ports failed for ip=%s", iAttempts, c_szAccountAddress ? c_szAccountAddress : "");
	rkConnector.CallConnectFailure();
}
