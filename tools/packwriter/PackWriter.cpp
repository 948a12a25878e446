/*
 * Builds signed pack archives in one growing byte vector and, apart from that, single
 * compressed-object blocks. AddEntry checks and copies the inputs; Build reserves room for the
 * header, appends the data of each entry while a second buffer collects the records, and passes
 * both to SealPack, which fills in the header, signs, and appends the index. Offsets are the
 * vector's size at the moment of appending, so nothing may be inserted ahead of bytes already
 * placed. Write runs Build and puts the result in a file.
 */
#include "tools/packwriter/PackWriter.h"

#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/Xtea.h"

#include "platform/File.h"

#include <lzo/lzo1x.h>
#include <sodium.h>
#include <zstd.h>

#include <cstring>
#include <memory>
#include <unordered_set>

// Works on bytes: only ASCII A to Z count as upper-case, so bytes above 127 pass. "UI/a.png" fails
// at its first byte. pstrWhy may be null.
bool IsValidPackEntryName(std::string_view c_kName, std::string* pstrWhy)
{
	auto fail = [&](const char* c_szWhy) {
		if (pstrWhy)
			*pstrWhy = c_szWhy;
		return false;
	};
	if (c_kName.empty() || c_kName.size() > PACK_MAX_NAME_LENGTH)
		return fail("an entry name has 1 to 1024 bytes");
	for (char c : c_kName)
	{
		if (c >= 'A' && c <= 'Z')
			return fail("an entry name has no upper-case letters (the client asks in lower case)");
		if (c == '\\')
			return fail("an entry name uses \"/\" between folders, never \"\\\"");
	}
	return true;
}

// Compresses first, because enciphered bytes no longer shrink, and appends only at the end, so a
// failed compression leaves rkFile as it was, though rkOut is then half filled. rkOut.strName is
// the caller's to set.
bool StorePackEntryData(std::vector<uint8_t>& rkFile, const void* c_pvData, size_t uSize, uint8_t byFlags,
                        int iLevel, const SPackKeySet& c_rkKeys, SPackRecord& rkOut)
{
	if (uSize > UINT32_MAX)
		return false;
	rkOut.qwDataOffset   = rkFile.size();
	rkOut.dwUnpackedSize = uint32_t(uSize);
	rkOut.byFlags        = byFlags;
	std::memset(rkOut.abyNonce, 0, sizeof(rkOut.abyNonce));

	std::vector<uint8_t> kStored;
	if (byFlags & PACK_FLAG_COMPRESSED)
	{
		kStored.resize(ZSTD_compressBound(uSize));
		size_t uDone = ZSTD_compress(kStored.data(), kStored.size(), c_pvData, uSize, iLevel);
		if (ZSTD_isError(uDone) || uDone > UINT32_MAX)
			return false;
		kStored.resize(uDone);
	}
	else
	{
		const uint8_t* c_pby = static_cast<const uint8_t*>(c_pvData);
		kStored.assign(c_pby, c_pby + uSize);
	}
	if (byFlags & PACK_FLAG_ENCIPHERED)
	{
		// The entries share the archive key, so each needs its own nonce: the same key stream used
		// twice would give away the XOR of two entries.
		randombytes_buf(rkOut.abyNonce, sizeof(rkOut.abyNonce));
		crypto_stream_xchacha20_xor(kStored.data(), kStored.data(), kStored.size(), rkOut.abyNonce, c_rkKeys.abyArchiveKey);
	}
	rkOut.dwStoredSize = uint32_t(kStored.size());
	// Taken over the bytes as they lie in the file, so it can be checked before deciphering or
	// unpacking.
	crypto_generichash(rkOut.abyDigest, sizeof(rkOut.abyDigest), kStored.data(), kStored.size(), nullptr, 0);
	rkFile.insert(rkFile.end(), kStored.begin(), kStored.end());
	return true;
}

bool SealPack(std::vector<uint8_t>& rkFile, const std::vector<uint8_t>& c_rkPlainIndex, uint32_t dwCount,
              const SPackKeySet& c_rkKeys, int32_t iVersion)
{
	if (!c_rkKeys.bHasSignSeed || rkFile.size() < PACK_HEADER_SIZE || c_rkPlainIndex.size() > UINT32_MAX)
		return false;
	SPackHeader kHeader = {};
	std::memcpy(kHeader.abyMagic, "K4PK", 4);
	kHeader.iVersion      = iVersion;
	kHeader.dwEntryCount  = dwCount;
	kHeader.dwIndexSize   = uint32_t(c_rkPlainIndex.size());
	kHeader.qwIndexOffset = rkFile.size();
	randombytes_buf(kHeader.abyIndexNonce, sizeof(kHeader.abyIndexNonce));
	uint8_t* pbyHeader = rkFile.data();
	WritePackHeader(kHeader, pbyHeader);

	// Copied while the signature field is still zero from kHeader, since the signature cannot
	// cover itself.
	std::vector<uint8_t> kMessage(pbyHeader, pbyHeader + PACK_HEADER_SIZE);
	kMessage.insert(kMessage.end(), c_rkPlainIndex.begin(), c_rkPlainIndex.end());

	uint8_t abyPublic[crypto_sign_PUBLICKEYBYTES];
	uint8_t abySecret[crypto_sign_SECRETKEYBYTES];
	uint8_t abySignature[crypto_sign_BYTES];
	bool bOk = crypto_sign_seed_keypair(abyPublic, abySecret, c_rkKeys.abySignSeed) == 0 &&
	           crypto_sign_detached(abySignature, nullptr, kMessage.data(), kMessage.size(), abySecret) == 0;
	// Wiped ahead of the result check, so the failing path does not leave the secret key in this
	// buffer either.
	sodium_memzero(abySecret, sizeof(abySecret));
	if (!bOk)
		return false;
	std::memcpy(rkFile.data() + PACK_SIGNATURE_OFFSET, abySignature, sizeof(abySignature));

	size_t uIndexAt = rkFile.size();
	// Appended plain and enciphered in place; the XOR keeps the length, so dwIndexSize holds for
	// both forms.
	rkFile.insert(rkFile.end(), c_rkPlainIndex.begin(), c_rkPlainIndex.end());
	if (!c_rkPlainIndex.empty())
		crypto_stream_xchacha20_xor(rkFile.data() + uIndexAt, rkFile.data() + uIndexAt, c_rkPlainIndex.size(),
		                            kHeader.abyIndexNonce, c_rkKeys.abyArchiveKey);
	return true;
}

CPackWriter::CPackWriter(const SPackKeySet& c_rkKeys, int iLevel) : m_kKeys(c_rkKeys), m_iLevel(iLevel)
{
}

CPackWriter::~CPackWriter()
{
	// m_kKeys is this object's own copy; the caller's key set is left alone.
	WipePackKeySet(m_kKeys);
}

bool CPackWriter::AddEntry(std::string_view c_kName, const void* c_pvData, size_t uSize, uint8_t byFlags,
                           std::string* pstrError)
{
	std::string strWhy;
	if (!IsValidPackEntryName(c_kName, &strWhy))
	{
		if (pstrError)
			*pstrError = std::string(c_kName) + ": " + strWhy;
		return false;
	}
	for (const SInput& c_rkEntry : m_kEntries)
	{
		if (c_rkEntry.strName == c_kName)
		{
			if (pstrError)
				*pstrError = std::string(c_kName) + ": the name is listed twice";
			return false;
		}
	}
	const uint8_t* c_pby = static_cast<const uint8_t*>(c_pvData);
	m_kEntries.push_back(SInput{std::string(c_kName), std::vector<uint8_t>(c_pby, c_pby + uSize),
	                            uint8_t(byFlags & (PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED))});
	return true;
}

// Can be called again, but fresh nonces make the results differ. On failure rkOut may hold a
// partial archive.
bool CPackWriter::Build(std::vector<uint8_t>& rkOut, std::string* pstrError) const
{
	if (sodium_init() < 0 || !m_kKeys.bHasSignSeed)
	{
		if (pstrError)
			*pstrError = "the key file has no signing seed";
		return false;
	}
	rkOut.assign(PACK_HEADER_SIZE, 0);
	std::vector<uint8_t> kIndex;
	for (const SInput& c_rkEntry : m_kEntries)
	{
		SPackRecord kRecord;
		kRecord.strName = c_rkEntry.strName;
		if (!StorePackEntryData(rkOut, c_rkEntry.kData.data(), c_rkEntry.kData.size(), c_rkEntry.byFlags, m_iLevel,
		                        m_kKeys, kRecord))
		{
			if (pstrError)
				*pstrError = c_rkEntry.strName + ": cannot be stored";
			return false;
		}
		AppendPackRecord(kIndex, kRecord);
	}
	if (!SealPack(rkOut, kIndex, uint32_t(m_kEntries.size()), m_kKeys))
	{
		if (pstrError)
			*pstrError = "cannot sign the archive";
		return false;
	}
	return true;
}

bool CPackWriter::Write(const char* c_szFileName, std::string* pstrError) const
{
	std::vector<uint8_t> kBytes;
	if (!Build(kBytes, pstrError))
		return false;
	if (!platform::WriteFileAtomic(c_szFileName, kBytes.data(), kBytes.size()))
	{
		if (pstrError)
			*pstrError = std::string("cannot write ") + c_szFileName;
		return false;
	}
	return true;
}

bool BuildWcozBlock(const void* c_pvData, size_t uSize, const uint32_t* c_pdwKey, std::vector<uint8_t>& rkOut)
{
	if (uSize > LZOBJECT_MAX_REAL_SIZE || lzo_init() != LZO_E_OK)
		return false;
	// LZO's worst case for data that does not shrink; lzo1x_1_compress does not check the room
	// itself.
	std::vector<uint8_t> kStream(uSize + uSize / 16 + 64 + 3);
	std::unique_ptr<uint8_t[]> kWork(new uint8_t[LZO1X_1_MEM_COMPRESS]);
	lzo_uint uOut = kStream.size();
	if (lzo1x_1_compress(static_cast<const uint8_t*>(c_pvData), uSize, kStream.data(), &uOut, kWork.get()) != LZO_E_OK)
		return false;
	kStream.resize(uOut);

	// The area after the 16-byte head is the inner "WCOZ" plus the stream, padded with zeros to
	// XTEA's 8-byte blocks when there is a key. With uOut 21 and a key, dwEncrypt is 25, dwArea 32
	// and the block 48 bytes; without a key they are 0, 25 and 41.
	uint32_t dwEncrypt = c_pdwKey ? uint32_t(4 + uOut) : 0;
	uint32_t dwArea    = c_pdwKey ? ((dwEncrypt + 7u) & ~7u) : uint32_t(4 + uOut);
	rkOut.assign(16 + size_t(dwArea), 0);
	CByteWriter kBlock(rkOut.data(), rkOut.size());
	kBlock.Write("WCOZ", 4);
	kBlock.WriteU32(dwEncrypt);
	kBlock.WriteU32(uint32_t(uOut));
	kBlock.WriteU32(uint32_t(uSize));
	kBlock.Write("WCOZ", 4);
	kBlock.Write(kStream.data(), uOut);
	if (c_pdwKey)
		XteaEncipherBlocks(rkOut.data() + 16, dwEncrypt, c_pdwKey);
	return true;
}
