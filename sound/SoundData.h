#pragma once
// Sound data: the decoded file behind the voices, one per file name, and the process-wide
// registry of file bytes the sound file system serves to the audio layer's job thread.
#include "platform/audio/Audio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TSoundFileBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The bytes of a file through the pack manager; false when it cannot provide the file.
bool   ReadSoundFileBytes(const char* c_szFileName, TSoundFileBytes& rkOut);
void   RegisterSoundFileBytes(const std::string& c_rstrFileName, TSoundFileBytes kBytes);	// replaces
void   UnregisterSoundFileBytes(const std::string& c_rstrFileName);
bool   FindSoundFileBytes(const char* c_szFileName, TSoundFileBytes& rkOut);	// shared, under the lock
void   ClearSoundFileBytes();
size_t GetSoundFileBytesCount();

class CSoundData
{
public:
	CSoundData();
	~CSoundData();	// waits for a running decode
	CSoundData(const CSoundData&) = delete;
	CSoundData& operator=(const CSoundData&) = delete;

	void        SetFileName(const char* c_szFileName);	// the whole name
	const char* GetFileName() const { return m_strFileName.c_str(); }

	// The decoded data source: reads and starts the decode on first use, then checks it; null when
	// the file cannot be read.
	platform::audio::CDataSource* Get();
	bool ReadFromDisk();

	uint32_t GetPlayTime() const { return m_dwPlayTime; }
	void     SetPlayTime(uint32_t dwTime) { m_dwPlayTime = dwTime; }
	int      GetSize() const { return m_iSize; }

private:
	std::string m_strFileName;
	uint32_t    m_dwPlayTime = 0;
	int         m_iSize      = 0;
	std::unique_ptr<platform::audio::CDataSource> m_pkSource;
	bool        m_bPending   = false;
};
