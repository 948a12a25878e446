#pragma once
// The writing side of the pack archives and compressed objects, for the pack tool and for the
// tests' fixtures. Layout written: header, entry data in the order added, then the enciphered
// index; the signature covers the header (with the signature zeroed) and the deciphered index.
// The layout itself, and the record appender, are base/PackFormat.h's.
#include "base/PackFile.h"
#include "base/PackKeyFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Entry names the writer accepts: 1 to 1024 bytes, no upper-case letter, no "\"; spaces and ":"
// are fine ("d:/vesk work/ui/a.png").
bool IsValidPackEntryName(std::string_view c_kName, std::string* pstrWhy);

// Appends the entry's stored bytes (zstd, then XChaCha20, as the flags say) to rkFile and
// returns its record with digest and nonce filled. False when compression fails.
bool StorePackEntryData(std::vector<uint8_t>& rkFile, const void* c_pvData, size_t uSize, uint8_t byFlags,
                        int iLevel, const SPackKeySet& c_rkKeys, SPackRecord& rkOut);
// Completes a file whose first 128 bytes are reserved for the header: appends the enciphered
// index, writes the header (magic, iVersion, dwCount) and signs. False without a signing seed.
bool SealPack(std::vector<uint8_t>& rkFile, const std::vector<uint8_t>& c_rkPlainIndex, uint32_t dwCount,
              const SPackKeySet& c_rkKeys, int32_t iVersion = PACK_VERSION);

class CPackWriter
{
public:
	explicit CPackWriter(const SPackKeySet& c_rkKeys, int iLevel = 9);
	~CPackWriter();

	CPackWriter(const CPackWriter&)            = delete;
	CPackWriter& operator=(const CPackWriter&) = delete;

	// Refuses invalid and duplicate names (the reason in *pstrError).
	bool AddEntry(std::string_view c_kName, const void* c_pvData, size_t uSize, uint8_t byFlags, std::string* pstrError);
	bool Build(std::vector<uint8_t>& rkOut, std::string* pstrError) const;
	bool Write(const char* c_szFileName, std::string* pstrError) const;	// temporary name, then renamed

	size_t GetEntryCount() const { return m_kEntries.size(); }

private:
	struct SInput
	{
		std::string          strName;
		std::vector<uint8_t> kData;
		uint8_t              byFlags;
	};

	SPackKeySet         m_kKeys;
	int                 m_iLevel;
	std::vector<SInput> m_kEntries;
};

// A compressed-object block: LZO1X-1, XTEA-enciphered under c_pdwKey when it is not null.
bool BuildWcozBlock(const void* c_pvData, size_t uSize, const uint32_t* c_pdwKey, std::vector<uint8_t>& rkOut);
