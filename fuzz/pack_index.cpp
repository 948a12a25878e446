// The index record parser, fed deciphered index bytes directly (nothing forged gets past the
// signature check, so this is the only way to reach it). Input: entry count (4 bytes), file
// size (8 bytes), then the index.
#include "base/ByteReader.h"
#include "base/PackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	CByteReader kInput(c_pbyData, uSize);
	uint32_t    dwCount    = 0;
	uint64_t    qwFileSize = 0;
	if (!kInput.ReadU32(&dwCount) || !kInput.ReadU64(&qwFileSize))
		return 0;
	std::vector<SPackEntry> kEntries;
	TPackNameTable          kNames;
	if (ParsePackIndex(c_pbyData + 12, uSize - 12, dwCount, qwFileSize, kEntries, kNames))
	{
		for (const SPackEntry& c_rkEntry : kEntries)
		{
			if (c_rkEntry.strName.empty() || c_rkEntry.strName.size() > PACK_MAX_NAME_LENGTH ||
			    c_rkEntry.qwDataOffset > qwFileSize || c_rkEntry.dwStoredSize > qwFileSize - c_rkEntry.qwDataOffset)
				__builtin_trap();
		}
	}
	return 0;
}
