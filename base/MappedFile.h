#pragma once
// A read-only view of bytes with a read position: every file a loader reads reaches it as a
// CMappedFile, filled either by the bytes of a disk file read into memory it owns (Create; read,
// not mapped, so that a file cut while it is read fails the read instead of the process) or by the
// pack reader, which hands over a buffer the object then owns (SetPackBuffer).
#include "base/FileBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LZObject;

class CMappedFile : public CFileBase
{
public:
	CMappedFile();
	~CMappedFile() override;

	// Open, then Map; true when both succeed and at least one byte is mapped. A failure leaves
	// what was opened until Close.
	bool     Create(const char* c_szFileName, const void** ppvData, uint32_t dwOffset = 0, uint32_t dwSize = 0);
	bool     Open(const char* c_szFileName);	// Close, then the read-only CFileBase::Create
	// Reads dwSize bytes from dwOffset (0 bytes: the whole file) and makes them the data.
	// Returns the size read, 0 when the range lies outside the file or the read fails (a line
	// for a read that fails and for a file cut since it was opened).
	uint32_t Map(const void** ppvData, uint32_t dwOffset = 0, uint32_t dwSize = 0);
	void     Unmap(void* pvViewBase);	// releases the current view (error line when refused)
	void     Close();	// releases the pack buffer, the view and the mapping; empties the data

	bool        Read(void* pvDst, uint32_t dwCount);	// false, moving nothing, past the end
	uint32_t    Size() const { return m_dwDataSize; }
	const void* GetCurrentSeekPoint() const { return m_pbData ? m_pbData + m_dwSeekPosition : nullptr; }
	uint32_t    GetSeekPosition() const { return m_dwSeekPosition; }
	const void* GetData() const { return m_pbData; }

	// The bytes readers see; the pack reader points them at its buffer (or at an empty text).
	void SetData(uint32_t dwSize, const void* c_pvData);
	// Takes over a decoded pack entry: the object owns the buffer and its bytes become the data.
	// Buffers of 4 GiB or more are refused (false, nothing changed).
	bool SetPackBuffer(std::vector<uint8_t>&& rkBuffer);
	// The same for the pack reader's own output buffer, which the object owns (and deletes)
	// from now on; null is refused.
	bool SetMappedFileBuffer(LZObject* pkBuffer);
	bool HasPackBuffer() const { return m_pkPackBuffer != nullptr; }

private:
	const uint8_t*        m_pbData;
	uint32_t              m_dwDataSize;
	uint32_t              m_dwSeekPosition;
	platform::SMapping*   m_pkMapping;
	uint32_t              m_dwViewOffset;
	uint32_t              m_dwViewSize;
	void*                 m_pvViewBase;		// as the system returned it, for the unmap
	size_t                m_uViewLength;	// bytes mapped from m_pvViewBase
	const void*           m_pvMapData;
	LZObject*             m_pkPackBuffer;
	std::vector<uint8_t>  m_kReadBytes;	// what Map read
};

// Maps uSize bytes of a mapping from uOffset. The view starts at the offset rounded down to the
// allocation granularity; *ppvViewBase and *puViewLength receive its start and length (for the
// unmap). Returns the bytes at uOffset, null when the view cannot be mapped.
const void* MapFileView(platform::SMapping* pkMapping, uint64_t uOffset, size_t uSize, void** ppvViewBase, size_t* puViewLength);
