/*
 * Hands out the pack keys from one of two sources: the build's scrambled tables, or a run-time set
 * that replaces them as a whole. Each getter checks g_bOverride and then copies from g_kOverride
 * or assembles from its table; the sources are never mixed, so an optional key absent from the
 * run-time set is reported absent even if the tables have it. XTEA keys pass through a 32-byte
 * scratch buffer that is wiped once converted to words.
 */
#include "base/PackKeys.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/PackKeyTables.h"

#include "platform/File.h"

#include <sodium.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
	// The run-time key source; set only before reading threads start.
	SPackKeySet       g_kOverride;
	// Stored with release after g_kOverride is filled and loaded with acquire by the getters, so a
	// thread that sees true also sees the complete set.
	std::atomic<bool> g_bOverride{false};
}

bool InitSodiumOnce()
{
	// A function-local static is initialised once even when threads race; a failed result is kept
	// as well and not retried.
	static const bool s_bReady = sodium_init() >= 0;
	return s_bReady;
}

void BuildPackKey(uint8_t (&abyOut)[32])
{
	if (g_bOverride.load(std::memory_order_acquire))
		std::memcpy(abyOut, g_kOverride.abyArchiveKey, 32);
	else
		AssemblePackKey(g_kPackArchiveKeyTable, abyOut);
}

void BuildPackPublicKey(uint8_t (&abyOut)[32])
{
	if (g_bOverride.load(std::memory_order_acquire))
		std::memcpy(abyOut, g_kOverride.abyPublicKey, 32);
	else
		AssemblePackKey(g_kPackPublicKeyTable, abyOut);
}

namespace
{
	// Uses only the first 16 bytes but wipes all 32, since an assembled table fills the whole
	// buffer. The array is passed by reference, so it is the caller's scratch copy that is
	// cleared.
	void ToKeyWords(uint8_t (&aby)[32], uint32_t (&adwOut)[4])
	{
		CByteReader kWords(aby, 16);
		for (uint32_t& rdw : adwOut)
			kWords.ReadU32(&rdw);
		sodium_memzero(aby, sizeof(aby));
	}
}

void BuildObjectKey(uint32_t (&adwOut)[4])
{
	// AssemblePackKey writes 32 bytes, so the buffer must be that large even for a 16-byte key.
	uint8_t aby[32];
	if (g_bOverride.load(std::memory_order_acquire))
		std::memcpy(aby, g_kOverride.abyObjectKey, 16);
	else
		AssemblePackKey(g_kObjectKeyTable, aby);
	ToKeyWords(aby, adwOut);
}

namespace
{
	// An optional 16-byte key of the source: the run-time set's, else the build's table.
	bool BuildOptionalKey(const uint8_t (&c_abyOverride)[16], bool bOverrideHas, const SPackKeyTable& c_rkTable,
	                      bool bTableHas, uint32_t (&adwOut)[4])
	{
		// Starts as zeros so that a missing key gives four zero words; the conversion below runs
		// in either case.
		uint8_t aby[32] = {};
		bool bHas;
		if (g_bOverride.load(std::memory_order_acquire))
		{
			bHas = bOverrideHas;
			if (bHas)
				std::memcpy(aby, c_abyOverride, 16);
		}
		else
		{
			bHas = bTableHas;
			if (bHas)
				AssemblePackKey(c_rkTable, aby);
		}
		ToKeyWords(aby, adwOut);
		return bHas;
	}
}

bool BuildLocaleAddrKey(uint32_t (&adwOut)[4])
{
	return BuildOptionalKey(g_kOverride.abyLocaleAddrKey, g_kOverride.bHasLocaleAddrKey, g_kLocaleAddrKeyTable,
	                        g_bHasLocaleAddrKey, adwOut);
}

bool BuildItemTableKey(uint32_t (&adwOut)[4])
{
	return BuildOptionalKey(g_kOverride.abyItemTableKey, g_kOverride.bHasItemTableKey, g_kItemTableKeyTable,
	                        g_bHasItemTableKey, adwOut);
}

bool BuildMobTableKey(uint32_t (&adwOut)[4])
{
	return BuildOptionalKey(g_kOverride.abyMobTableKey, g_kOverride.bHasMobTableKey, g_kMobTableKeyTable,
	                        g_bHasMobTableKey, adwOut);
}

bool BuildServerChannelKey(uint8_t (&abyOut)[32])
{
	// Cleared first, so the caller gets zeros when the chosen source has no server key.
	std::memset(abyOut, 0, sizeof(abyOut));
	if (g_bOverride.load(std::memory_order_acquire))
	{
		if (g_kOverride.bHasServerKey)
			std::memcpy(abyOut, g_kOverride.abyServerKey, 32);
		return g_kOverride.bHasServerKey;
	}
	if (g_bHasServerChannelKey)
		AssemblePackKey(g_kServerChannelKeyTable, abyOut);
	return g_bHasServerChannelKey;
}

bool GetHelloBuildSetting(uint32_t* pdwOut)
{
	if (!g_bOverride.load(std::memory_order_acquire))
	{
		*pdwOut = g_bHasHelloBuild ? g_dwHelloBuild : 0;
		return g_bHasHelloBuild;
	}
	// The first byte is the highest: the file value 12345678 is stored as 12 34 56 78 and gives
	// 0x12345678.
	const uint8_t* c_pby = g_kOverride.abyHelloBuild;
	*pdwOut = g_kOverride.bHasHelloBuild ? uint32_t(c_pby[0]) << 24 | uint32_t(c_pby[1]) << 16 | uint32_t(c_pby[2]) << 8 | c_pby[3] : 0;
	return g_kOverride.bHasHelloBuild;
}

void SetPackKeySource(const SPackKeySet* c_pkKeys)
{
	// The flag goes down before the set is wiped and up only after the last copy. For null the
	// function stops in between, which leaves the build's tables as the source.
	g_bOverride.store(false, std::memory_order_release);
	WipePackKeySet(g_kOverride);
	if (!c_pkKeys)
		return;
	// Copied field by field so that the signing seed and server seed stay out; after the wipe
	// their flags remain false. A new field in SPackKeySet needs its own line here.
	std::memcpy(g_kOverride.abyArchiveKey, c_pkKeys->abyArchiveKey, 32);
	std::memcpy(g_kOverride.abyPublicKey, c_pkKeys->abyPublicKey, 32);
	std::memcpy(g_kOverride.abyObjectKey, c_pkKeys->abyObjectKey, 16);
	std::memcpy(g_kOverride.abyLocaleAddrKey, c_pkKeys->abyLocaleAddrKey, 16);
	g_kOverride.bHasLocaleAddrKey = c_pkKeys->bHasLocaleAddrKey;
	std::memcpy(g_kOverride.abyItemTableKey, c_pkKeys->abyItemTableKey, 16);
	g_kOverride.bHasItemTableKey = c_pkKeys->bHasItemTableKey;
	std::memcpy(g_kOverride.abyMobTableKey, c_pkKeys->abyMobTableKey, 16);
	g_kOverride.bHasMobTableKey = c_pkKeys->bHasMobTableKey;
	std::memcpy(g_kOverride.abyServerKey, c_pkKeys->abyServerKey, 32);
	g_kOverride.bHasServerKey  = c_pkKeys->bHasServerKey;
	std::memcpy(g_kOverride.abyHelloBuild, c_pkKeys->abyHelloBuild, 4);
	g_kOverride.bHasHelloBuild = c_pkKeys->bHasHelloBuild;
	g_bOverride.store(true, std::memory_order_release);
}

bool LoadPackKeySource(const char* c_szFileName)
{
	std::vector<uint8_t> kBytes;
	if (!c_szFileName || !platform::ReadWholeFile(c_szFileName, kBytes))
	{
		TraceError("LoadPackKeySource: cannot read the key file %s", c_szFileName ? c_szFileName : "(null)");
		return false;
	}
	SPackKeySet kKeys;
	std::string strError;
	bool bOk = ParsePackKeyFile(reinterpret_cast<const char*>(kBytes.data()), kBytes.size(), kKeys, &strError);
	// The file text holds the keys in hex, so it is erased before the result is tested, on success
	// and failure alike.
	sodium_memzero(kBytes.data(), kBytes.size());
	if (!bOk)
	{
		TraceError("LoadPackKeySource: %s: %s", c_szFileName, strError.c_str());
		return false;
	}
	// Reached only with a fully checked set; on failure the previous source stays in force. The
	// local copy is wiped once installed.
	SetPackKeySource(&kKeys);
	WipePackKeySet(kKeys);
	return true;
}
