#pragma once
// The three net methods that reach outside the game protocol, each blocking the main thread:
// the web validation of a game server's web service, the reachability probe and the account
// server's port probe that then connects the account connection.
#include <string>

enum EWebValidationResult
{
	WEB_HASH_FAILED     = 2,	// the hash request failed, its body was empty or not a hash
	WEB_HASH_REFUSED    = 3,	// the hash request answered "NO"
	WEB_CHECK_FAILED    = 5,	// the check request failed or its body was empty
	WEB_CHECK_OK        = 6,
	WEB_CHECK_REFUSED   = 7,	// both checks answered something else
	WEB_UNKNOWN_SERVER  = 8,	// not in the web service table; nothing requested
};

enum
{
	WEB_REQUEST_TIMEOUT_MS = 5000,
	WEB_HASH_MAX           = 128,
	ACCOUNT_PROBE_MS       = 500,
	ACCOUNT_PORTS_MAX      = 10,
};

int  SendWebServer(const char* c_szServerName);
// A TCP connection to the address (a dotted address or a name) completes within the time:
// writable with SO_ERROR 0. The servers never speak first, so a silent peer counts.
bool ProbeServer(const char* c_szAddress, int iPort, int iTimeoutMs);
int  IsServerReachable(const char* c_szAddress, int iPort, int iTimeoutMs);	// 1 or 0
void ConnectToAccountServer(const char* c_szGameAddress, int iGamePort, const char* c_szAccountAddress, int iAttempts);
