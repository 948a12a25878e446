#pragma once
// The two things every game table reads first: its file through the pack manager, and for the
// binary tables the keyed, compressed block of records behind their header.
#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"

#include <cstdint>

// The whole file through the pack manager, as a reader over the mapped bytes (rkFile keeps them);
// false when there is no pack manager or no such file.
bool ReadPackFile(const char* c_szFileName, CMappedFile& rkFile, CByteReader* pkOut);

// A text table of the packs: its lines in pkText, over rkFile's mapped bytes; false as above.
bool OpenPackText(const char* c_szFileName, CMappedFile& rkFile, CMemoryTextFileLoader* pkText);

enum ETableBlockResult
{
	TABLE_BLOCK_OK,
	TABLE_BLOCK_HEADER_CUT,     // the count or the block size is missing
	TABLE_BLOCK_OUTSIDE_FILE,   // the block runs past the end of the file
	TABLE_BLOCK_UNREADABLE,     // the block does not decompress with the table's key
};

// Reads the record count and the block size at the reader's position, takes the block (it must
// lie within the file) and decompresses it into pkObject with the key pfnBuildKey gives; the key
// is wiped before returning. The count is not checked against the block here: the caller knows
// its record size.
ETableBlockResult ReadTableBlock(CByteReader& rkReader, bool (*pfnBuildKey)(uint32_t (&)[4]), uint32_t* pdwCount,
                                 uint32_t* pdwBlockSize, LZObject* pkObject);
