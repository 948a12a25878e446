// k4_localeaddr --keys KEYFILE PAYLOAD OUT: writes the locale address file OUT holding the bytes
// of PAYLOAD, enciphered with the key file's locale address key.
#include "app/LocaleAddress.h"
#include "base/ByteReader.h"
#include "base/PackKeyFile.h"

#include "platform/File.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

// Runs in one pass: key file to key words, payload to enciphered bytes, then one write. Exits 2 on
// wrong usage, 1 on any later failure, and OUT is not touched until everything before it has
// succeeded.
int main(int argc, char** argv)
{
	if (argc != 5 || std::strcmp(argv[1], "--keys") != 0)
	{
		std::fprintf(stderr, "usage: k4_localeaddr --keys KEYFILE PAYLOAD OUT\n");
		return 2;
	}
	std::vector<uint8_t> kKeyText, kPayload;
	if (!platform::ReadWholeFile(argv[2], kKeyText))
	{
		std::fprintf(stderr, "k4_localeaddr: cannot read the key file %s\n", argv[2]);
		return 1;
	}
	SPackKeySet kKeys;
	std::string strError;
	bool bKeys = ParsePackKeyFile(reinterpret_cast<const char*>(kKeyText.data()), kKeyText.size(), kKeys, &strError);
	// Wiped before the result is tested, so the failure return below leaves no key text in this
	// buffer either.
	sodium_memzero(kKeyText.data(), kKeyText.size());
	if (!bKeys || !kKeys.bHasLocaleAddrKey)
	{
		std::fprintf(stderr, "k4_localeaddr: %s has no locale address key %s\n", argv[2], strError.c_str());
		WipePackKeySet(kKeys);
		return 1;
	}
	uint32_t adwKey[4];
	// The 16 key bytes become four 32-bit words; this must finish before the key set is wiped.
	CByteReader kWords(kKeys.abyLocaleAddrKey, 16);
	for (uint32_t& rdw : adwKey)
		kWords.ReadU32(&rdw);
	WipePackKeySet(kKeys);

	// A payload of exactly LOCALE_ADDR_MAX_FILE_SIZE - 8 bytes still passes.
	if (!platform::ReadWholeFile(argv[3], kPayload) || kPayload.size() > LOCALE_ADDR_MAX_FILE_SIZE - 8)
	{
		std::fprintf(stderr, "k4_localeaddr: cannot read %s or it is too large\n", argv[3]);
		// This return skips the wipe after enciphering, so the key words are cleared here too.
		sodium_memzero(adwKey, sizeof(adwKey));
		return 1;
	}
	std::vector<uint8_t> kFile = EncipherLocaleAddr(kPayload.data(), static_cast<uint32_t>(kPayload.size()), adwKey);
	sodium_memzero(adwKey, sizeof(adwKey));
	if (!platform::WriteFileAtomic(argv[4], kFile.data(), kFile.size()))
	{
		std::fprintf(stderr, "k4_localeaddr: cannot write %s\n", argv[4]);
		return 1;
	}
	return 0;
}
