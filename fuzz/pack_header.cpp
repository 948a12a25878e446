// The archive's framing on any bytes, before and through the signature check: the header's
// magic and version, the index's offset and size against the file, the index read and
// deciphered into a buffer no larger than the file, then the signature (a seed signed with the
// build's keys passes it; a changed byte does not). Never an over-read, an allocation beyond the
// file's size or a crash; an archive that opens has every entry inside the file, and the start's
// check of each entry (its digest against the index) reads only inside it.
#include "base/PackFile.h"
#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	// One file per fuzzing process, beside (not in) the corpus folder the run works in.
	static const std::string s_strPath =
		(std::filesystem::temp_directory_path() / ("k4_fuzz_pack_header_" + std::to_string(std::random_device()()) + ".pck")).string();
	if (!platform::WriteFileAtomic(s_strPath.c_str(), c_pbyData, uSize))
		return 0;
	CPackFile kPack;
	if (!kPack.Load(s_strPath.c_str()))
		return 0;
	for (const SPackEntry& c_rkEntry : kPack.GetEntries())
	{
		if (c_rkEntry.qwDataOffset > uSize || c_rkEntry.dwStoredSize > uSize - c_rkEntry.qwDataOffset)
			__builtin_trap();
		kPack.VerifyEntry(&c_rkEntry);
	}
	return 0;
}
