#pragma once
// One mounted pack archive (".pck", "K4PK", laid out as base/PackFormat.h says): a 128-byte
// header, an XChaCha20-enciphered index of entry records, an Ed25519 signature over header and index, and per entry a BLAKE2b digest of
// its stored bytes, optional zstd and optional XChaCha20. The file stays open from the load on;
// any thread reads an entry's stored bytes at their offset (never through a mapping, so that an
// archive cut short while the client runs fails that read instead of ending the process).
#include "base/PackFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform
{
	struct SFile;
}

class CMappedFile;
class LZObject;

using SPackEntry = SPackRecord;	// a record as read from the index

// Lookup by exact bytes without building a std::string.
struct SPackNameHash
{
	using is_transparent = void;
	size_t operator()(std::string_view c_kName) const { return std::hash<std::string_view>()(c_kName); }
};
using TPackNameTable = std::unordered_map<std::string, uint32_t, SPackNameHash, std::equal_to<>>;

// The record parser of a deciphered index: fills the entries (in index order) and the name table
// (a name listed twice maps to the later record). True only when the records end exactly at the
// index end, none is corrupt (name length 0 or above 1024, a name past the index end, data
// beyond qwFileSize) and at most dwEntryCount records were needed.
bool ParsePackIndex(const uint8_t* c_pbyIndex, size_t uSize, uint32_t dwEntryCount, uint64_t qwFileSize,
                    std::vector<SPackEntry>& rkEntries, TPackNameTable& rkNames);

class CPackFile
{
public:
	CPackFile() = default;
	~CPackFile();

	CPackFile(const CPackFile&)            = delete;
	CPackFile& operator=(const CPackFile&) = delete;

	bool Load(const char* c_szFileName);	// true when the archive is open and verified
	// Reads and deciphers the index named by the header; false when it lies outside the file.
	bool ReadIndex(const SPackHeader& c_rkHeader, std::vector<uint8_t>& rkOut);
	const SPackEntry* FindEntry(std::string_view c_kName) const;	// exact bytes; null when absent
	// The entry's unpacked bytes into the mapped file, which owns them from then on.
	bool Get(CMappedFile& rkFile, const SPackEntry* c_pkEntry, const void** ppvData) const;
	// The same decoding into an output buffer; false (with the error line) when the entry fails.
	bool ReadEntry(const SPackEntry* c_pkEntry, LZObject& rkOut) const;
	// The checks ReadEntry makes before it decodes: the stored bytes inside the file and their
	// digest the signed index's; false with the same error lines. Nothing is deciphered or
	// unpacked.
	bool VerifyEntry(const SPackEntry* c_pkEntry) const;
	void Close();

	bool                           IsOpen() const     { return m_pkFile != nullptr; }
	const std::string&             GetPath() const    { return m_strPath; }
	uint64_t                       GetFileSize() const { return m_qwFileSize; }
	const std::vector<SPackEntry>& GetEntries() const { return m_kEntries; }

private:
	// The entry's stored bytes into pbyOut; false when they lie outside the file as loaded or the
	// file now ends before them.
	bool __ReadStored(const SPackEntry* c_pkEntry, uint8_t* pbyOut) const;

	std::string             m_strPath;
	platform::SFile*        m_pkFile      = nullptr;
	uint64_t                m_qwFileSize  = 0;
	std::vector<SPackEntry> m_kEntries;
	TPackNameTable          m_kNames;
};

struct ZSTD_DCtx_s;
ZSTD_DCtx_s*          GetThreadZstdContext();	// the calling thread's, created on first use
std::vector<uint8_t>& GetThreadPackBuffer();		// the calling thread's scratch; grows, never shrinks
