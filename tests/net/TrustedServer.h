#pragma once
// A test server on a free loopback port that signs with a fresh key of the run, made the key the
// client's secure channel trusts.
#include "net/SecureChannel.h"
#include "tools/testserver/TestServer.h"

#include <sodium.h>

#include <cstdint>

namespace k4test
{
	inline bool StartTrustedServer(CTestServer& rkServer)
	{
		uint8_t abSeed[32];
		randombytes_buf(abSeed, sizeof(abSeed));
		rkServer.SetSigningSeed(abSeed);
		uint8_t abKey[32];
		rkServer.GetPublicKey(abKey);
		SetServerPublicKey(abKey);
		return rkServer.Start(0);
	}
}
