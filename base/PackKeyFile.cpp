/*
 * Creates, writes and reads the key sets that the pack code works with. Generation fills a set
 * from libsodium's random source and derives the public key from the signing seed; formatting
 * turns a set into text lines; parsing turns such lines back into a set and accepts it only when
 * it is complete and its seeds fit their public keys. The set's bHas flags carry what is optional
 * through all three. Generation expects libsodium to be initialised already, while parsing
 * initialises it itself.
 */
#include "base/PackKeyFile.h"

#include <sodium.h>

#include <cstring>

namespace
{
	// Starts with '#', so the parser skips it like any comment; its text is not checked on
	// reading.
	const char c_szFileTag[] = "# k4 pack keys 1";

	void AppendHex(std::string& rstrOut, const char* c_szName, const uint8_t* c_pbyData, size_t uSize)
	{
		// Room for 64 bytes as hex plus the terminator. The longest field written here is 32
		// bytes, which takes 65 characters.
		char szHex[129];
		sodium_bin2hex(szHex, sizeof(szHex), c_pbyData, uSize);
		rstrOut += c_szName;
		rstrOut += ' ';
		rstrOut += szHex;
		rstrOut += '\n';
	}

	// Exactly uSize bytes of hex, nothing else.
	bool ReadHex(const char* c_pText, size_t uLength, uint8_t* pbyOut, size_t uSize)
	{
		// The length test comes first, so a 32-byte key needs exactly 64 characters; one trailing
		// blank makes 65 and is refused.
		if (uLength != uSize * 2)
			return false;
		size_t uRead = 0;
		const char* c_pEnd = nullptr;
		// With an end pointer given, sodium_hex2bin stops at the first character that is not hex
		// and can still return 0. The byte count and end position below are what catch such a
		// line.
		if (sodium_hex2bin(pbyOut, uSize, c_pText, uLength, nullptr, &uRead, &c_pEnd) != 0)
			return false;
		return uRead == uSize && c_pEnd == c_pText + uLength;
	}

	// Wipes whatever earlier lines had already stored, so a failed parse leaves no partial keys;
	// returning false lets callers fail in one statement.
	bool Fail(SPackKeySet& rkOut, std::string* pstrError, const std::string& c_rstrWhy)
	{
		WipePackKeySet(rkOut);
		if (pstrError)
			*pstrError = c_rstrWhy;
		return false;
	}
}

void WipePackKeySet(SPackKeySet& rkKeys)
{
	// Zeroing the whole struct also turns every bHas flag false. Unlike a plain memset,
	// sodium_memzero is not optimised away when the set is about to go out of scope.
	sodium_memzero(&rkKeys, sizeof(rkKeys));
}

bool GeneratePackKeySet(SPackKeySet& rkOut)
{
	// The server key, server seed and hello build are not generated; this wipe leaves them marked
	// absent.
	WipePackKeySet(rkOut);
	randombytes_buf(rkOut.abyArchiveKey, sizeof(rkOut.abyArchiveKey));
	randombytes_buf(rkOut.abySignSeed, sizeof(rkOut.abySignSeed));
	randombytes_buf(rkOut.abyObjectKey, sizeof(rkOut.abyObjectKey));
	randombytes_buf(rkOut.abyLocaleAddrKey, sizeof(rkOut.abyLocaleAddrKey));
	randombytes_buf(rkOut.abyItemTableKey, sizeof(rkOut.abyItemTableKey));
	randombytes_buf(rkOut.abyMobTableKey, sizeof(rkOut.abyMobTableKey));
	// libsodium insists on returning the full secret key too. The seed alone can recreate it, so
	// this copy is erased at once.
	uint8_t abySecret[crypto_sign_SECRETKEYBYTES];
	bool bOk = crypto_sign_seed_keypair(rkOut.abyPublicKey, abySecret, rkOut.abySignSeed) == 0;
	sodium_memzero(abySecret, sizeof(abySecret));
	rkOut.bHasSignSeed      = bOk;
	rkOut.bHasLocaleAddrKey = bOk;
	rkOut.bHasItemTableKey  = bOk;
	rkOut.bHasMobTableKey   = bOk;
	if (!bOk)
		WipePackKeySet(rkOut);
	return bOk;
}

// The archive, public and object lines are written unconditionally, because the parser requires
// them; optional lines follow their flags. Both seeds need bWithSeed as well, so a file for
// readers is made by passing false.
std::string FormatPackKeyFile(const SPackKeySet& c_rkKeys, bool bWithSeed)
{
	std::string strOut = std::string(c_szFileTag) + "\n";
	AppendHex(strOut, "archive", c_rkKeys.abyArchiveKey, sizeof(c_rkKeys.abyArchiveKey));
	AppendHex(strOut, "public", c_rkKeys.abyPublicKey, sizeof(c_rkKeys.abyPublicKey));
	AppendHex(strOut, "object", c_rkKeys.abyObjectKey, sizeof(c_rkKeys.abyObjectKey));
	if (c_rkKeys.bHasLocaleAddrKey)
		AppendHex(strOut, "localeaddr", c_rkKeys.abyLocaleAddrKey, sizeof(c_rkKeys.abyLocaleAddrKey));
	if (c_rkKeys.bHasItemTableKey)
		AppendHex(strOut, "itemproto", c_rkKeys.abyItemTableKey, sizeof(c_rkKeys.abyItemTableKey));
	if (c_rkKeys.bHasMobTableKey)
		AppendHex(strOut, "mobproto", c_rkKeys.abyMobTableKey, sizeof(c_rkKeys.abyMobTableKey));
	if (c_rkKeys.bHasServerKey)
		AppendHex(strOut, "server", c_rkKeys.abyServerKey, sizeof(c_rkKeys.abyServerKey));
	if (c_rkKeys.bHasHelloBuild)
		AppendHex(strOut, "hellobuild", c_rkKeys.abyHelloBuild, sizeof(c_rkKeys.abyHelloBuild));
	if (bWithSeed && c_rkKeys.bHasServerSeed)
		AppendHex(strOut, "serverseed", c_rkKeys.abyServerSeed, sizeof(c_rkKeys.abyServerSeed));
	if (bWithSeed && c_rkKeys.bHasSignSeed)
		AppendHex(strOut, "seed", c_rkKeys.abySignSeed, sizeof(c_rkKeys.abySignSeed));
	return strOut;
}

bool ParsePackKeyFile(const char* c_pData, size_t uSize, SPackKeySet& rkOut, std::string* pstrError)
{
	// The flags must start false: the parser also uses them to notice a repeated key.
	WipePackKeySet(rkOut);
	// sodium_init returns 1 when it has run before, so only a negative value is a failure.
	if (sodium_init() < 0)
		return Fail(rkOut, pstrError, "libsodium cannot be initialised");
	// The required keys have no flag in the set, so they are tracked here.
	bool bArchive = false, bPublic = false, bObject = false;
	size_t uPos = 0;
	uint32_t dwLine = 0;
	while (uPos < uSize)
	{
		// Finds the end of the line within uSize, as the data need not end in a terminator or a
		// newline. A '\r' before the newline is dropped.
		size_t uEnd = uPos;
		while (uEnd < uSize && c_pData[uEnd] != '\n')
			++uEnd;
		size_t uLength = uEnd - uPos;
		if (uLength > 0 && c_pData[uPos + uLength - 1] == '\r')
			--uLength;
		const char* c_pLine = c_pData + uPos;
		uPos = uEnd + 1;
		++dwLine;
		// Skipped lines have already been counted, so error messages give the line number an
		// editor shows.
		if (uLength == 0 || c_pLine[0] == '#')
			continue;

		// Exactly one space separates name and value; a second one would count as part of the hex
		// and fail its length test.
		size_t uSpace = 0;
		while (uSpace < uLength && c_pLine[uSpace] != ' ')
			++uSpace;
		if (uSpace == uLength)
			return Fail(rkOut, pstrError, "line " + std::to_string(dwLine) + " has no value");
		std::string strName(c_pLine, uSpace);
		const char* c_pHex = c_pLine + uSpace + 1;
		size_t uHex = uLength - uSpace - 1;

		// Each branch tests its flag before reading, so a repeated name leaves bOk false and the
		// first value untouched. An unknown name matches no branch and also stays false.
		bool bOk = false;
		if (strName == "archive")
			bOk = !bArchive && (bArchive = ReadHex(c_pHex, uHex, rkOut.abyArchiveKey, 32));
		else if (strName == "public")
			bOk = !bPublic && (bPublic = ReadHex(c_pHex, uHex, rkOut.abyPublicKey, 32));
		else if (strName == "object")
			bOk = !bObject && (bObject = ReadHex(c_pHex, uHex, rkOut.abyObjectKey, 16));
		else if (strName == "localeaddr")
			bOk = !rkOut.bHasLocaleAddrKey && (rkOut.bHasLocaleAddrKey = ReadHex(c_pHex, uHex, rkOut.abyLocaleAddrKey, 16));
		else if (strName == "itemproto")
			bOk = !rkOut.bHasItemTableKey && (rkOut.bHasItemTableKey = ReadHex(c_pHex, uHex, rkOut.abyItemTableKey, 16));
		else if (strName == "mobproto")
			bOk = !rkOut.bHasMobTableKey && (rkOut.bHasMobTableKey = ReadHex(c_pHex, uHex, rkOut.abyMobTableKey, 16));
		else if (strName == "server")
			bOk = !rkOut.bHasServerKey && (rkOut.bHasServerKey = ReadHex(c_pHex, uHex, rkOut.abyServerKey, 32));
		else if (strName == "serverseed")
			bOk = !rkOut.bHasServerSeed && (rkOut.bHasServerSeed = ReadHex(c_pHex, uHex, rkOut.abyServerSeed, 32));
		else if (strName == "hellobuild")
			bOk = !rkOut.bHasHelloBuild && (rkOut.bHasHelloBuild = ReadHex(c_pHex, uHex, rkOut.abyHelloBuild, 4));
		else if (strName == "seed")
			bOk = !rkOut.bHasSignSeed && (rkOut.bHasSignSeed = ReadHex(c_pHex, uHex, rkOut.abySignSeed, 32));
		if (!bOk)
			return Fail(rkOut, pstrError, "line " + std::to_string(dwLine) + " is not a key line or repeats a key");
	}
	if (!bArchive || !bPublic || !bObject)
		return Fail(rkOut, pstrError, "the archive, public and object keys are required");

	// Seeds are checked after the loop because the lines may come in any order. A server seed
	// without a server key fails here too.
	if (rkOut.bHasServerSeed)
	{
		uint8_t abyPublic[crypto_sign_PUBLICKEYBYTES];
		uint8_t abySecret[crypto_sign_SECRETKEYBYTES];
		bool bMatch = rkOut.bHasServerKey && crypto_sign_seed_keypair(abyPublic, abySecret, rkOut.abyServerSeed) == 0 &&
		              sodium_memcmp(abyPublic, rkOut.abyServerKey, sizeof(abyPublic)) == 0;
		sodium_memzero(abySecret, sizeof(abySecret));
		if (!bMatch)
			return Fail(rkOut, pstrError, "the server seed does not belong to the server key");
	}
	// Derives the public key again from the seed and compares; a mismatched pair would sign
	// archives that the public key cannot verify.
	if (rkOut.bHasSignSeed)
	{
		uint8_t abyPublic[crypto_sign_PUBLICKEYBYTES];
		uint8_t abySecret[crypto_sign_SECRETKEYBYTES];
		bool bMatch = crypto_sign_seed_keypair(abyPublic, abySecret, rkOut.abySignSeed) == 0 &&
		              sodium_memcmp(abyPublic, rkOut.abyPublicKey, sizeof(abyPublic)) == 0;
		sodium_memzero(abySecret, sizeof(abySecret));
		if (!bMatch)
			return Fail(rkOut, pstrError, "the seed does not belong to the public key");
	}
	return true;
}
