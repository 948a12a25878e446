#include "base/MappedFile.h"
#include "base/Debug.h"
#include "base/LZObject.h"

#include <cstring>

const void* MapFileView(platform::SMapping* pkMapping, uint64_t uOffset, size_t uSize, void** ppvViewBase, size_t* puViewLength)
{
	if (ppvViewBase)
		*ppvViewBase = nullptr;
	if (puViewLength)
		*puViewLength = 0;

	// The granularity is read on every call: the platform keeps the system's value, and tests
	// set their own.
	const uint64_t c_uGranularity = platform::GetAllocationGranularity();
	const uint64_t c_uRemainder   = c_uGranularity ? uOffset % c_uGranularity : 0;
	const uint64_t c_uViewStart   = uOffset - c_uRemainder;
	if (uSize > SIZE_MAX - c_uRemainder)
		return nullptr;
	const size_t c_uViewLength = uSize + static_cast<size_t>(c_uRemainder);

	void* pvBase = platform::MapView(pkMapping, c_uViewStart, c_uViewLength);
	if (!pvBase)
		return nullptr;
	if (ppvViewBase)
		*ppvViewBase = pvBase;
	if (puViewLength)
		*puViewLength = c_uViewLength;
	return static_cast<const uint8_t*>(pvBase) + c_uRemainder;
}

CMappedFile::CMappedFile()
	: m_pbData(nullptr), m_dwDataSize(0), m_dwSeekPosition(0), m_pkMapping(nullptr), m_dwViewOffset(0),
	  m_dwViewSize(0), m_pvViewBase(nullptr), m_uViewLength(0), m_pvMapData(nullptr), m_pkPackBuffer(nullptr)
{
}

CMappedFile::~CMappedFile()
{
	Close();
}

bool CMappedFile::Create(const char* c_szFileName, const void** ppvData, uint32_t dwOffset, uint32_t dwSize)
{
	if (ppvData)
		*ppvData = nullptr;
	if (!Open(c_szFileName))
		return false;
	return Map(ppvData, dwOffset, dwSize) != 0;
}

bool CMappedFile::Open(const char* c_szFileName)
{
	Close();
	return CFileBase::Create(c_szFileName, FILEMODE_READ);
}

uint32_t CMappedFile::Map(const void** ppvData, uint32_t dwOffset, uint32_t dwSize)
{
	// A second Map replaces the first bytes instead of leaking them.
	if (m_pvViewBase)
		Unmap(m_pvViewBase);
	if (m_pvMapData)
	{
		if (m_pbData == m_pvMapData)
		{
			m_pbData     = nullptr;
			m_dwDataSize = 0;
		}
		m_pvMapData = nullptr;
	}
	std::vector<uint8_t>().swap(m_kReadBytes);
	if (m_pkMapping)
	{
		platform::CloseFileMapping(m_pkMapping);
		m_pkMapping = nullptr;
	}

	const uint64_t c_uFileSize = platform::GetFileSize(m_pkFile);
	if (dwSize == 0)
	{
		// The whole file; a file of 4 GiB or more does not fit the 32-bit size.
		if (c_uFileSize > UINT32_MAX)
			return 0;
		dwSize = m_dwSize;
	}
	m_dwViewOffset = dwOffset;
	m_dwViewSize   = dwSize;

	const uint64_t c_uEnd = static_cast<uint64_t>(dwOffset) + dwSize;	// no 32-bit wrap
	if (c_uFileSize < c_uEnd)
	{
		// A file cut since it was opened (a patcher rewriting it, a full disk) says so; a range
		// asked for past the end of an unchanged file is the caller's and fails quietly.
		if (c_uFileSize < m_dwSize)
			TraceError("CMappedFile::Map - %s is %llu bytes, %u when it was opened: not read", m_szFileName,
			           static_cast<unsigned long long>(c_uFileSize), m_dwSize);
		return 0;
	}

	// The bytes are read into memory the object owns, never read through a mapping: a file that
	// shrinks while a loader still reads it would end the client on the first lost page. A file
	// cut during this read fails it with a line.
	std::vector<uint8_t> kBytes(dwSize);
	if (dwSize && !platform::ReadFileAt(m_pkFile, dwOffset, kBytes.data(), dwSize))
	{
		TraceError("CMappedFile::Map - %s: %u bytes at %u could not be read (error %d)", m_szFileName, dwSize, dwOffset,
		           platform::GetLastErrorCode());
		return 0;
	}
	m_kReadBytes.swap(kBytes);

	static const uint8_t s_abEmpty[1] = {0};
	const void* c_pvData = m_kReadBytes.empty() ? s_abEmpty : m_kReadBytes.data();
	m_pvMapData      = c_pvData;
	m_dwSeekPosition = 0;
	m_pbData         = static_cast<const uint8_t*>(c_pvData);
	m_dwDataSize     = dwSize;
	if (ppvData)
		*ppvData = c_pvData;
	return dwSize;
}

void CMappedFile::Unmap(void* pvViewBase)
{
	if (!pvViewBase)
		return;
	const size_t c_uLength = pvViewBase == m_pvViewBase ? m_uViewLength : 0;
	if (!platform::UnmapView(pvViewBase, c_uLength))
		TraceError("CMappedFile::Unmap - Error");
	if (pvViewBase == m_pvViewBase)
	{
		if (m_pbData == m_pvMapData)
		{
			m_pbData     = nullptr;
			m_dwDataSize = 0;
		}
		m_pvViewBase  = nullptr;
		m_uViewLength = 0;
	}
	m_pvMapData = nullptr;
}

void CMappedFile::Close()
{
	if (m_pkPackBuffer)
	{
		delete m_pkPackBuffer;
		m_pkPackBuffer = nullptr;
	}
	if (m_pvViewBase)
		Unmap(m_pvViewBase);
	if (m_pkMapping)
	{
		platform::CloseFileMapping(m_pkMapping);
		m_pkMapping = nullptr;
	}
	std::vector<uint8_t>().swap(m_kReadBytes);
	m_pvMapData      = nullptr;
	m_pbData         = nullptr;
	m_dwDataSize     = 0;
	m_dwSeekPosition = 0;
	m_dwViewOffset   = 0;
	m_dwViewSize     = 0;
	CFileBase::Close();
}

bool CMappedFile::Read(void* pvDst, uint32_t dwCount)
{
	if (static_cast<uint64_t>(m_dwSeekPosition) + dwCount > m_dwDataSize)
		return false;
	if (dwCount)
		std::memcpy(pvDst, m_pbData + m_dwSeekPosition, dwCount);
	m_dwSeekPosition += dwCount;
	return true;
}

void CMappedFile::SetData(uint32_t dwSize, const void* c_pvData)
{
	m_pbData         = static_cast<const uint8_t*>(c_pvData);
	m_dwDataSize     = c_pvData ? dwSize : 0;
	m_dwSeekPosition = 0;
}

bool CMappedFile::SetPackBuffer(std::vector<uint8_t>&& rkBuffer)
{
	if (rkBuffer.size() > UINT32_MAX)
		return false;
	LZObject* pkBuffer = new LZObject;
	if (!pkBuffer->AllocBuffer(static_cast<uint32_t>(rkBuffer.size())))
	{
		delete pkBuffer;
		return false;
	}
	if (!rkBuffer.empty())
		std::memcpy(pkBuffer->GetBuffer(), rkBuffer.data(), rkBuffer.size());
	rkBuffer.clear();
	return SetMappedFileBuffer(pkBuffer);
}

bool CMappedFile::SetMappedFileBuffer(LZObject* pkBuffer)
{
	if (!pkBuffer)
		return false;
	delete m_pkPackBuffer;
	m_pkPackBuffer = pkBuffer;
	static const uint8_t s_abEmpty[1] = {0};
	SetData(pkBuffer->GetBufferSize(), pkBuffer->GetBufferSize() ? pkBuffer->GetBuffer() : s_abEmpty);
	return true;
}
