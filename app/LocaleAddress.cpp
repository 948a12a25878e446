/*
 * Turns a small enciphered file into the string it carries, and a payload back into such bytes.
 * Loading checks the name, reads the whole file, builds the key and deciphers; each step can end
 * the load, and the caller's string is assigned only after the length field has passed its check.
 * The working copies of key and plain text are wiped after use, so the result string is what
 * remains of them. Enciphering lays out the same length field and padding with a key the caller
 * supplies.
 */
#include "app/LocaleAddress.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/PackKeys.h"
#include "base/Xtea.h"

#include "platform/File.h"

#include <sodium.h>

#include <cstring>

namespace
{
	// Integer division drops the remainder: 13 with step 8 gives 20 / 8 = 2, so 16, and 16 itself
	// stays 16.
	uint32_t RoundUp(uint32_t dwValue, uint32_t dwStep) { return (dwValue + dwStep - 1) / dwStep * dwStep; }

	// The whole file, when it is no larger than LOCALE_ADDR_MAX_FILE_SIZE.
	enum EReadResult { READ_OK, READ_MISSING, READ_TOO_LARGE, READ_FAILED };
	EReadResult ReadSmallFile(const char* c_szFileName, std::vector<uint8_t>& rkOut)
	{
		platform::SFile* pkFile = platform::OpenFile(c_szFileName, false);
		if (!pkFile)
			return READ_MISSING;
		uint64_t qwSize = platform::GetFileSize(pkFile);
		EReadResult eResult = READ_OK;
		// The size is tested before the resize, so an oversized file costs no memory.
		if (qwSize > LOCALE_ADDR_MAX_FILE_SIZE)
			eResult = READ_TOO_LARGE;
		else
		{
			rkOut.resize(static_cast<size_t>(qwSize));
			// An empty file counts as READ_OK with no bytes; DecipherLocaleAddr refuses it later.
			if (qwSize && !platform::ReadFile(pkFile, rkOut.data(), rkOut.size()))
				eResult = READ_FAILED;
		}
		platform::CloseFile(pkFile);
		return eResult;
	}
}

bool DecipherLocaleAddr(const uint8_t* c_pbyData, size_t uSize, const uint32_t (&c_adwKey)[4], std::string& rstrOut)
{
	if (!c_pbyData || uSize == 0 || uSize > LOCALE_ADDR_MAX_FILE_SIZE)
		return false;
	const uint32_t dwSize = static_cast<uint32_t>(uSize);
	std::vector<uint8_t> kBuffer(RoundUp(dwSize, 16), 0);
	std::memcpy(kBuffer.data(), c_pbyData, dwSize);
	const uint32_t dwContent = XteaDecipherBlocks(kBuffer.data(), dwSize, c_adwKey);	// dwSize rounded up to 8
	uint32_t dwLength = 0;
	CByteReader(kBuffer.data(), kBuffer.size()).ReadU32(&dwLength);
	// A size of at least 1 makes dwContent at least 8, so the subtraction cannot wrap. A 13-byte
	// input gives dwContent 16 and admits lengths up to 12.
	bool bOk = dwLength <= dwContent - 4;
	if (bOk)
		rstrOut.assign(reinterpret_cast<const char*>(kBuffer.data() + 4), dwLength);
	sodium_memzero(kBuffer.data(), kBuffer.size());
	return bOk;
}

std::vector<uint8_t> EncipherLocaleAddr(const void* c_pvPayload, uint32_t dwLength, const uint32_t (&c_adwKey)[4])
{
	// A payload of 5 bytes needs 9 with its length field and takes 16; an empty one still takes a
	// block of 8.
	std::vector<uint8_t> kOut(RoundUp(dwLength + 4, 8), 0);
	CByteWriter(kOut.data(), kOut.size()).WriteU32(dwLength);
	if (dwLength)
		std::memcpy(kOut.data() + 4, c_pvPayload, dwLength);
	XteaEncipherBlocks(kOut.data(), static_cast<uint32_t>(kOut.size()), c_adwKey);
	return kOut;
}

bool LoadLocaleAddrFile(const char* c_szFileName, std::string& rstrOut)
{
	if (!platform::IsSafeRelativePath(c_szFileName))
	{
		TraceError("LoadLocaleAddr: refused file name outside the client folder: %s", c_szFileName ? c_szFileName : "(null)");
		return false;
	}
	std::vector<uint8_t> kBytes;
	switch (ReadSmallFile(c_szFileName, kBytes))
	{
	case READ_MISSING:
		return false;
	case READ_OK:
		break;
	default:
		TraceError("LoadLocaleAddr: %s is not a valid locale address file", c_szFileName);
		return false;
	}
	uint32_t adwKey[4];
	// Built only after the read, so a missing file stays silent even in a build without a key.
	if (!BuildLocaleAddrKey(adwKey))
	{
		TraceError("LoadLocaleAddr: this build has no locale address key; %s cannot be read", c_szFileName);
		return false;
	}
	bool bOk = DecipherLocaleAddr(kBytes.data(), kBytes.size(), adwKey, rstrOut);
	sodium_memzero(adwKey, sizeof(adwKey));
	if (!bOk)
		TraceError("LoadLocaleAddr: %s is not a valid locale address file", c_szFileName);
	return bOk;
}
