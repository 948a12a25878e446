/*
 * Loads sound files through the pack manager and has the audio layer decode them in the
 * background. CSoundData::ReadFromDisk puts the file bytes into a registry under their name and
 * starts a data source with that same name, so that the sound file system finds them there. Later
 * calls of Get poll the decode and drop the registry entry once it has ended, while the data
 * source stays until the CSoundData is destroyed. The registry is shared between threads and
 * guarded by its mutex; CSoundData itself has no lock.
 */
#include "sound/SoundData.h"

#include "sound/SoundBase.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/UldaPackManager.h"

#include <mutex>
#include <unordered_map>

using namespace platform::audio;

namespace
{
	// The registry: the main thread registers and unregisters, the job thread looks names up.
	struct SRegistry
	{
		// Guards the map only. The byte vectors are const and shared, so they are read without it.
		std::mutex kMutex;
		std::unordered_map<std::string, TSoundFileBytes> kFiles;
		SRegistry() { kFiles.max_load_factor(1.0f); kFiles.rehash(8); }
	};

	SRegistry& Registry()
	{
		static SRegistry s_kRegistry;
		return s_kRegistry;
	}
}

bool ReadSoundFileBytes(const char* c_szFileName, TSoundFileBytes& rkOut)
{
	rkOut.reset();
	if (!CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;
	const uint8_t* c_pbData = static_cast<const uint8_t*>(c_pvData);
	// Copies the bytes, because kFile and what it maps end with this function.
	rkOut = std::make_shared<const std::vector<uint8_t>>(c_pbData, c_pbData + kFile.Size());
	return true;
}

void RegisterSoundFileBytes(const std::string& c_rstrFileName, TSoundFileBytes kBytes)
{
	std::lock_guard<std::mutex> kLock(Registry().kMutex);
	Registry().kFiles[c_rstrFileName] = std::move(kBytes);
}

void UnregisterSoundFileBytes(const std::string& c_rstrFileName)
{
	std::lock_guard<std::mutex> kLock(Registry().kMutex);
	Registry().kFiles.erase(c_rstrFileName);
}

// Leaves rkOut untouched when the name is unknown. The copied pointer adds a reference, so a later
// unregister cannot free bytes that are still being read.
bool FindSoundFileBytes(const char* c_szFileName, TSoundFileBytes& rkOut)
{
	std::lock_guard<std::mutex> kLock(Registry().kMutex);
	auto it = Registry().kFiles.find(c_szFileName);
	if (it == Registry().kFiles.end())
		return false;
	rkOut = it->second;
	return true;
}

void ClearSoundFileBytes()
{
	std::lock_guard<std::mutex> kLock(Registry().kMutex);
	Registry().kFiles.clear();
}

size_t GetSoundFileBytesCount()
{
	std::lock_guard<std::mutex> kLock(Registry().kMutex);
	return Registry().kFiles.size();
}

CSoundData::CSoundData() = default;

CSoundData::~CSoundData()
{
	if (m_pkSource)
	{
		// Uninit comes before the unregister: until the decode has ended, the job thread may still
		// look the name up.
		m_pkSource->Uninit();
		if (m_bPending)
			UnregisterSoundFileBytes(m_strFileName);
		m_pkSource.reset();
	}
}

void CSoundData::SetFileName(const char* c_szFileName) { m_strFileName = c_szFileName ? c_szFileName : ""; }

bool CSoundData::ReadFromDisk()
{
	// Without an engine nothing is stored, so a later Get tries again.
	CEngine* pkEngine = CSoundBase::GetEngine();
	if (!pkEngine)
		return false;
	TSoundFileBytes kBytes;
	if (!ReadSoundFileBytes(m_strFileName.c_str(), kBytes))
		return false;
	// Must precede Init, since the job thread may open the name before Init returns.
	RegisterSoundFileBytes(m_strFileName, kBytes);
	m_pkSource = std::make_unique<CDataSource>();
	m_bPending = true;
	// Success means only that the decode was started; Get learns how it ended.
	const int iResult = m_pkSource->Init(pkEngine->GetResourceManager(), m_strFileName.c_str(), SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC);
	if (iResult != RESULT_SUCCESS)
	{
		TraceError("CSoundData::ReadFromDisk - %s: %s", ResultDescription(iResult), m_strFileName.c_str());
		UnregisterSoundFileBytes(m_strFileName);
		m_pkSource.reset();
		m_bPending = false;
		return false;
	}
	// The size of the file as stored, not of the decoded audio.
	m_iSize = static_cast<int>(kBytes->size());
	return true;
}

// Without a source it reads the file, with a pending one it polls, and with a settled one it just
// returns it. A failed read leaves no source, so the next call reads again; a failed decode is
// reported once and the source is kept.
CDataSource* CSoundData::Get()
{
	if (!m_pkSource)
	{
		ReadFromDisk();
		return m_pkSource.get();
	}
	if (m_bPending)
	{
		const int iResult = m_pkSource->Result();
		// Still decoding: the source is already handed out, but the registry entry has to stay.
		if (iResult == RESULT_BUSY)
			return m_pkSource.get();
		UnregisterSoundFileBytes(m_strFileName);
		m_bPending = false;
		if (iResult != RESULT_SUCCESS)
			TraceError("CSoundData::Get - %s: %s", ResultDescription(iResult), m_strFileName.c_str());
		else if (IsSoundLogEnabled())
		{
			uint32_t dwChannels = 0, dwRate = 0;
			uint64_t u64Frames = 0;
			m_pkSource->GetFormat(&dwChannels, &dwRate);
			m_pkSource->GetLengthInFrames(&u64Frames);
			// 88200 frames at 44100 Hz print as 2.00 seconds; a rate of 0 prints 0 instead of
			// dividing by it.
			TraceError("[SES] cozuldu %s: kanal=%u hz=%u kare=%u (%.2f sn), dosya %u bayt", m_strFileName.c_str(), dwChannels, dwRate,
			           static_cast<uint32_t>(u64Frames), dwRate ? static_cast<double>(u64Frames) / dwRate : 0.0, static_cast<uint32_t>(m_iSize));
		}
	}
	return m_pkSource.get();
}
