#include "base/PackFile.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/LZObject.h"
#include "base/LoadStatistics.h"
#include "base/MappedFile.h"
#include "base/PackKeys.h"

#include "platform/File.h"

#include <sodium.h>
#include <zstd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace
{
	// True when [qwOffset, qwOffset + qwSize) lies inside qwLimit bytes; never overflows.
	bool FitsInside(uint64_t qwOffset, uint64_t qwSize, uint64_t qwLimit)
	{
		return qwOffset <= qwLimit && qwSize <= qwLimit - qwOffset;
	}

	// The key lives in this scope only and is wiped however the scope ends.
	struct SKeyScope
	{
		uint8_t abyKey[32];
		bool    bBuilt = false;

		void Build()
		{
			BuildPackKey(abyKey);
			bBuilt = true;
		}
		~SKeyScope()
		{
			if (bBuilt)
				sodium_memzero(abyKey, sizeof(abyKey));
		}
	};

	struct SThreadZstd
	{
		ZSTD_DCtx* pkContext = nullptr;
		~SThreadZstd() { ZSTD_freeDCtx(pkContext); }
	};

	// The reader's steps for the load statistics; inert unless load logging is on for this thread.
	struct SStepClock
	{
		bool                                  bOn;
		std::chrono::steady_clock::time_point kLast;
		SPackStepStatistics                   kStats = {};

		SStepClock() : bOn(IsPackLoadLogEnabled()), kLast(bOn ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point()) {}
		void Step(int iSlot)	// 0 map, 1 touch, 2 digest, 3 allocation, 4 decipher, 5 decompress or copy, 6 unmap
		{
			if (!bOn)
				return;
			auto kNow = std::chrono::steady_clock::now();
			kStats.adStepMs[iSlot] += std::chrono::duration<double, std::milli>(kNow - kLast).count();
			kLast = kNow;
		}
	};

	thread_local SThreadZstd          t_kZstd;
	thread_local std::vector<uint8_t> t_kPackBuffer;
}

ZSTD_DCtx_s* GetThreadZstdContext()
{
	if (!t_kZstd.pkContext)
		t_kZstd.pkContext = ZSTD_createDCtx();
	return t_kZstd.pkContext;
}

std::vector<uint8_t>& GetThreadPackBuffer()
{
	return t_kPackBuffer;
}

bool ParsePackIndex(const uint8_t* c_pbyIndex, size_t uSize, uint32_t dwEntryCount, uint64_t qwFileSize,
                    std::vector<SPackEntry>& rkEntries, TPackNameTable& rkNames)
{
	rkEntries.clear();
	rkNames.clear();
	// The count comes from the file: never reserve more records than the index can hold.
	rkEntries.reserve(std::min<size_t>(dwEntryCount, uSize / PACK_RECORD_SIZE));

	CByteReader kReader(c_pbyIndex, uSize);
	while (rkEntries.size() < dwEntryCount && kReader.Left() >= PACK_RECORD_SIZE)
	{
		SPackEntry kEntry;
		if (!ReadPackRecord(kReader, kEntry) || !FitsInside(kEntry.qwDataOffset, kEntry.dwStoredSize, qwFileSize))
			return false;
		uint32_t dwPosition = uint32_t(rkEntries.size());
		rkEntries.push_back(std::move(kEntry));
		rkNames.insert_or_assign(rkEntries.back().strName, dwPosition);	// the later record wins
	}
	return kReader.Left() == 0;
}

CPackFile::~CPackFile()
{
	Close();
}

void CPackFile::Close()
{
	platform::CloseFile(m_pkFile);
	m_pkFile     = nullptr;
	m_qwFileSize = 0;
	m_kEntries.clear();
	m_kNames.clear();
}

bool CPackFile::ReadIndex(const SPackHeader& c_rkHeader, std::vector<uint8_t>& rkOut)
{
	if (!FitsInside(c_rkHeader.qwIndexOffset, c_rkHeader.dwIndexSize, m_qwFileSize))
		return false;
	rkOut.resize(c_rkHeader.dwIndexSize);
	if (c_rkHeader.dwIndexSize == 0)
		return true;
	if (!platform::SeekFile(m_pkFile, c_rkHeader.qwIndexOffset) || !platform::ReadFile(m_pkFile, rkOut.data(), rkOut.size()))
		return false;

	SKeyScope kKey;
	kKey.Build();
	crypto_stream_xchacha20_xor(rkOut.data(), rkOut.data(), rkOut.size(), c_rkHeader.abyIndexNonce, kKey.abyKey);
	return true;
}

bool CPackFile::Load(const char* c_szFileName)
{
	Close();
	if (!InitSodiumOnce())
	{
		TraceError("CPackFile::Load - libsodium baslatilamadi");
		return false;
	}
	m_strPath = c_szFileName ? c_szFileName : "";
	m_pkFile  = platform::OpenFile(m_strPath.c_str(), false);
	if (!m_pkFile)
	{
		// A missing archive is no error of its own; one that is there but cannot be opened (a
		// folder, a FIFO) is.
		const int c_iError = platform::GetLastErrorCode();
		if (platform::FileExists(m_strPath.c_str()))
			TraceError("CPackFile::Load - acilamadi: %s (hata %d)", m_strPath.c_str(), c_iError);
		return false;
	}

	m_qwFileSize = platform::GetFileSize(m_pkFile);
	uint8_t     abyHeader[PACK_HEADER_SIZE];
	SPackHeader kHeader;
	if (m_qwFileSize < PACK_HEADER_SIZE || !platform::ReadFile(m_pkFile, abyHeader, sizeof(abyHeader)) ||
	    (ParsePackHeader(abyHeader, kHeader), std::memcmp(kHeader.abyMagic, "K4PK", 4) != 0) ||
	    kHeader.iVersion != int32_t(PACK_VERSION))
	{
		TraceError("CPackFile::Load - gecersiz baslik: %s", m_strPath.c_str());
		Close();
		return false;
	}

	std::vector<uint8_t> kIndex;
	if (!ReadIndex(kHeader, kIndex))
	{
		TraceError("CPackFile::Load - index okunamadi: %s", m_strPath.c_str());
		Close();
		return false;
	}

	// The signed message: the header with zeros where the signature stands, then the deciphered
	// index.
	std::vector<uint8_t> kMessage(PACK_HEADER_SIZE + kIndex.size());
	std::memcpy(kMessage.data(), abyHeader, PACK_HEADER_SIZE);
	std::memset(kMessage.data() + PACK_SIGNATURE_OFFSET, 0, PACK_SIGNATURE_SIZE);
	if (!kIndex.empty())
		std::memcpy(kMessage.data() + PACK_HEADER_SIZE, kIndex.data(), kIndex.size());
	uint8_t abyPublic[32];
	BuildPackPublicKey(abyPublic);
	int iVerify = crypto_sign_verify_detached(kHeader.abySignature, kMessage.data(), kMessage.size(), abyPublic);
	sodium_memzero(abyPublic, sizeof(abyPublic));
	if (iVerify != 0)
	{
		TraceError("CPackFile::Load - imza gecersiz, pack reddedildi: %s", m_strPath.c_str());
		Close();
		return false;
	}

	if (!ParsePackIndex(kIndex.data(), kIndex.size(), kHeader.dwEntryCount, m_qwFileSize, m_kEntries, m_kNames))
	{
		TraceError("CPackFile::Load - index bozuk: %s", m_strPath.c_str());
		Close();
		return false;
	}
	return true;
}

const SPackEntry* CPackFile::FindEntry(std::string_view c_kName) const
{
	auto it = m_kNames.find(c_kName);
	return it == m_kNames.end() ? nullptr : &m_kEntries[it->second];
}

bool CPackFile::__ReadStored(const SPackEntry* c_pkEntry, uint8_t* pbyOut) const
{
	// Read at the entry's offset, never through a mapping: an archive that a patcher rewrites or
	// a full disk cuts while the client runs makes this read fail, not the process.
	return m_pkFile && FitsInside(c_pkEntry->qwDataOffset, c_pkEntry->dwStoredSize, m_qwFileSize) &&
	       platform::ReadFileAt(m_pkFile, c_pkEntry->qwDataOffset, pbyOut, c_pkEntry->dwStoredSize);
}

bool CPackFile::ReadEntry(const SPackEntry* c_pkEntry, LZObject& rkOut) const
{
	rkOut.Clear();
	if (!c_pkEntry || !m_pkFile || !FitsInside(c_pkEntry->qwDataOffset, c_pkEntry->dwStoredSize, m_qwFileSize))
	{
		TraceError("CPackFile::Get - eslenemedi: %s", c_pkEntry ? c_pkEntry->strName.c_str() : "(null)");
		return false;
	}
	const uint32_t c_dwStored   = c_pkEntry->dwStoredSize;
	const uint32_t c_dwUnpacked = c_pkEntry->dwUnpackedSize;
	const bool     c_bZstd      = (c_pkEntry->byFlags & PACK_FLAG_COMPRESSED) != 0;
	const bool     c_bCipher    = (c_pkEntry->byFlags & PACK_FLAG_ENCIPHERED) != 0;
	// An entry stored at its unpacked size is read straight into the output and deciphered there;
	// a compressed one (or one of the wrong size, which fails below) into the thread's scratch.
	const bool     c_bInOutput  = !c_bZstd && c_dwStored == c_dwUnpacked;
	SStepClock     kClock;
	kClock.Step(0);	// no view to map: the stored bytes are read at their offset
	uint8_t* pbyStored = nullptr;
	if (c_bInOutput)
	{
		const bool c_bAllocated = rkOut.AllocBuffer(c_dwUnpacked);
		kClock.Step(3);
		if (!c_bAllocated)
		{
			rkOut.Clear();
			TraceError("CPackFile::Get - acilamadi: %s (%s)", c_pkEntry->strName.c_str(), m_strPath.c_str());
			return false;
		}
		pbyStored = rkOut.GetBuffer();
	}
	else
	{
		std::vector<uint8_t>& rkScratch = GetThreadPackBuffer();
		if (rkScratch.size() < c_dwStored)
			rkScratch.resize(c_dwStored);
		pbyStored = rkScratch.data();
	}
	if (!__ReadStored(c_pkEntry, pbyStored))
	{
		rkOut.Clear();
		TraceError("CPackFile::Get - eslenemedi: %s", c_pkEntry->strName.c_str());
		return false;
	}
	kClock.Step(1);

	// The digest is checked before any other byte of the entry is trusted.
	uint8_t abyDigest[32];
	crypto_generichash(abyDigest, sizeof(abyDigest), pbyStored, c_dwStored, nullptr, 0);
	if (sodium_memcmp(abyDigest, c_pkEntry->abyDigest, sizeof(abyDigest)) != 0)
	{
		rkOut.Clear();
		TraceError("CPackFile::Get - dosya ozeti uyusmuyor, reddedildi: %s (%s)", c_pkEntry->strName.c_str(),
		           m_strPath.c_str());
		return false;
	}
	kClock.Step(2);

	bool      bOk = false;
	SKeyScope kKey;
	if (c_bCipher)
		kKey.Build();
	if (c_bInOutput)
	{
		if (c_bCipher)
		{
			crypto_stream_xchacha20_xor(pbyStored, pbyStored, c_dwStored, c_pkEntry->abyNonce, kKey.abyKey);
			kClock.Step(4);	// an uncompressed enciphered entry counts under deciphering
		}
		else
			kClock.Step(5);	// read in place: no copy
		bOk = true;
	}
	else if (c_bZstd)
	{
		const bool c_bAllocated = rkOut.AllocBuffer(c_dwUnpacked);
		kClock.Step(3);
		if (c_bAllocated)
		{
			if (c_bCipher)
			{
				crypto_stream_xchacha20_xor(pbyStored, pbyStored, c_dwStored, c_pkEntry->abyNonce, kKey.abyKey);
				kClock.Step(4);
			}
			ZSTD_DCtx* pkContext = GetThreadZstdContext();
			if (pkContext)
			{
				size_t uDone = ZSTD_decompressDCtx(pkContext, rkOut.GetBuffer(), c_dwUnpacked, pbyStored, c_dwStored);
				bOk = !ZSTD_isError(uDone) && uDone == c_dwUnpacked;
			}
			kClock.Step(5);
		}
	}
	if (kClock.bOn)
	{
		kClock.Step(6);
		kClock.kStats.qwStoredBytes   = c_dwStored;
		kClock.kStats.qwUnpackedBytes = c_dwUnpacked;
		kClock.kStats.dwEntries       = 1;
		kClock.kStats.dwEnciphered    = c_bCipher ? 1 : 0;
		kClock.kStats.dwCompressed    = c_bZstd ? 1 : 0;
		AddPackStepStatistics(kClock.kStats);
	}
	if (!bOk)
	{
		rkOut.Clear();
		TraceError("CPackFile::Get - acilamadi: %s (%s)", c_pkEntry->strName.c_str(), m_strPath.c_str());
	}
	return bOk;
}

bool CPackFile::VerifyEntry(const SPackEntry* c_pkEntry) const
{
	if (!c_pkEntry)
		return false;
	if (c_pkEntry->dwUnpackedSize == 0)
		return true;	// Get reads it as empty, whatever is stored
	std::vector<uint8_t>& rkScratch = GetThreadPackBuffer();
	if (rkScratch.size() < c_pkEntry->dwStoredSize)
		rkScratch.resize(c_pkEntry->dwStoredSize);
	if (!__ReadStored(c_pkEntry, rkScratch.data()))
	{
		TraceError("CPackFile::Get - eslenemedi: %s", c_pkEntry->strName.c_str());
		return false;
	}
	uint8_t abyDigest[32];
	crypto_generichash(abyDigest, sizeof(abyDigest), rkScratch.data(), c_pkEntry->dwStoredSize, nullptr, 0);
	if (sodium_memcmp(abyDigest, c_pkEntry->abyDigest, sizeof(abyDigest)) != 0)
	{
		TraceError("CPackFile::Get - dosya ozeti uyusmuyor, reddedildi: %s (%s)", c_pkEntry->strName.c_str(),
		           m_strPath.c_str());
		return false;
	}
	return true;
}

bool CPackFile::Get(CMappedFile& rkFile, const SPackEntry* c_pkEntry, const void** ppvData) const
{
	rkFile.Close();
	if (ppvData)
		*ppvData = nullptr;
	if (!c_pkEntry)
		return false;
	// An empty entry needs no bytes: no view, no digest.
	static const char s_szEmpty[1] = "";
	if (c_pkEntry->dwUnpackedSize == 0)
	{
		rkFile.SetData(0, s_szEmpty);
		if (ppvData)
			*ppvData = s_szEmpty;
		return true;
	}
	auto pkBuffer = std::make_unique<LZObject>();
	if (!ReadEntry(c_pkEntry, *pkBuffer))
		return false;
	rkFile.SetMappedFileBuffer(pkBuffer.release());
	if (ppvData)
		*ppvData = rkFile.GetData();
	return true;
}
