/*
 * Turns a pack file name into bytes, text lines or a decompressed block of records. OpenPackText
 * goes through ReadPackFile, while ReadTableBlock carries on wherever the caller left its reader.
 * Readers and text point into the mapped file, so it must outlive them.
 */
#include "game/PackTable.h"

#include "base/UldaPackManager.h"

#include <sodium.h>

bool ReadPackFile(const char* c_szFileName, CMappedFile& rkFile, CByteReader* pkOut)
{
	const void* c_pvData = nullptr;
	if (!c_szFileName || !CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().Get(rkFile, c_szFileName, &c_pvData))
		return false;
	*pkOut = CByteReader(c_pvData, rkFile.Size());
	return true;
}

bool OpenPackText(const char* c_szFileName, CMappedFile& rkFile, CMemoryTextFileLoader* pkText)
{
	CByteReader kReader;
	if (!ReadPackFile(c_szFileName, rkFile, &kReader))
		return false;
	pkText->Bind(uint32_t(kReader.Size()), kReader.Current());
	return true;
}

ETableBlockResult ReadTableBlock(CByteReader& rkReader, bool (*pfnBuildKey)(uint32_t (&)[4]), uint32_t* pdwCount,
                                 uint32_t* pdwBlockSize, LZObject* pkObject)
{
	*pdwCount = 0;
	*pdwBlockSize = 0;
	rkReader.ReadU32(pdwCount);
	rkReader.ReadU32(pdwBlockSize);
	// One check covers both reads.
	if (rkReader.Failed())
		return TABLE_BLOCK_HEADER_CUT;
	const uint8_t* c_pbyBlock = nullptr;
	if (!rkReader.ReadView(*pdwBlockSize, &c_pbyBlock))
		return TABLE_BLOCK_OUTSIDE_FILE;

	uint32_t adwKey[4];
	pfnBuildKey(adwKey);
	bool bDecompressed = false;
	if (CLZO::IsInstance())
		bDecompressed = CLZO::Instance().Decompress(*pkObject, c_pbyBlock, *pdwBlockSize, adwKey);
	else
	{
		CLZO kLZO;
		bDecompressed = kLZO.Decompress(*pkObject, c_pbyBlock, *pdwBlockSize, adwKey);
	}
	// A plain memset of an array that is about to die may be optimised away; this one is not. Both
	// outcomes pass here.
	sodium_memzero(adwKey, sizeof(adwKey));
	return bDecompressed ? TABLE_BLOCK_OK : TABLE_BLOCK_UNREADABLE;
}
