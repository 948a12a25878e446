/*
 * Converts pack headers and index records between structs and bytes one field at a time, so struct
 * padding never enters the layout. Reader and writer of each pair must keep the same fields in the
 * same order, and a layout change must also reach the size constants.
 */
#include "base/PackFormat.h"

#include "base/ByteReader.h"

void ParsePackHeader(const uint8_t* c_pbyBytes, SPackHeader& rkOut)
{
	// The caller supplies all 128 bytes: 4 + 4 + 4 + 4 + 8 + 24 + 64 + 16.
	CByteReader kReader(c_pbyBytes, PACK_HEADER_SIZE);
	kReader.Read(rkOut.abyMagic);
	kReader.ReadI32(&rkOut.iVersion);
	kReader.ReadU32(&rkOut.dwEntryCount);
	kReader.ReadU32(&rkOut.dwIndexSize);
	kReader.ReadU64(&rkOut.qwIndexOffset);
	kReader.Read(rkOut.abyIndexNonce);
	kReader.Read(rkOut.abySignature);
	kReader.Read(rkOut.abyReserved);
}

void WritePackHeader(const SPackHeader& c_rkHeader, uint8_t* pbyOut)
{
	CByteWriter kWriter(pbyOut, PACK_HEADER_SIZE);
	kWriter.Write(c_rkHeader.abyMagic, sizeof(c_rkHeader.abyMagic));
	kWriter.WriteI32(c_rkHeader.iVersion);
	kWriter.WriteU32(c_rkHeader.dwEntryCount);
	kWriter.WriteU32(c_rkHeader.dwIndexSize);
	kWriter.WriteU64(c_rkHeader.qwIndexOffset);
	kWriter.Write(c_rkHeader.abyIndexNonce, sizeof(c_rkHeader.abyIndexNonce));
	kWriter.Write(c_rkHeader.abySignature, sizeof(c_rkHeader.abySignature));
	kWriter.Write(c_rkHeader.abyReserved, sizeof(c_rkHeader.abyReserved));
}

bool ReadPackRecord(CByteReader& rkReader, SPackRecord& rkOut)
{
	uint16_t wNameLength = 0;
	// Results go unchecked up to the name length because ParsePackIndex calls this only with 75
	// bytes left, exactly the fixed part: 8 + 4 + 4 + 1 + 24 + 32 + 2.
	rkReader.ReadU64(&rkOut.qwDataOffset);
	rkReader.ReadU32(&rkOut.dwStoredSize);
	rkReader.ReadU32(&rkOut.dwUnpackedSize);
	rkReader.ReadU8(&rkOut.byFlags);
	rkReader.Read(rkOut.abyNonce);
	rkReader.Read(rkOut.abyDigest);
	if (!rkReader.ReadU16(&wNameLength) || wNameLength == 0 || wNameLength > PACK_MAX_NAME_LENGTH)
		return false;
	const uint8_t* c_pbyName = nullptr;
	if (!rkReader.ReadView(wNameLength, &c_pbyName))
		return false;
	// Copies the name by length, as the entry outlives the index buffer in CPackFile::Load.
	rkOut.strName.assign(reinterpret_cast<const char*>(c_pbyName), wNameLength);
	return true;
}

// The name must hold 1 to 1024 bytes; it is not checked here, and ReadPackRecord refuses other
// lengths.
void AppendPackRecord(std::vector<uint8_t>& rkIndex, const SPackRecord& c_rkRecord)
{
	CByteWriter kWriter(rkIndex);
	kWriter.WriteU64(c_rkRecord.qwDataOffset);
	kWriter.WriteU32(c_rkRecord.dwStoredSize);
	kWriter.WriteU32(c_rkRecord.dwUnpackedSize);
	kWriter.WriteU8(c_rkRecord.byFlags);
	kWriter.Write(c_rkRecord.abyNonce, sizeof(c_rkRecord.abyNonce));
	kWriter.Write(c_rkRecord.abyDigest, sizeof(c_rkRecord.abyDigest));
	kWriter.WriteString16(c_rkRecord.strName);
}
