/*
 * Carries a named asset through its empty, loading, loaded and failed states as references come
 * and go. The first reference ends in Load, which reads the file through the pack manager and
 * gives the bytes to the derived class's OnLoad. The last release does not delete the object: its
 * data is cleared at once or queued with the resource manager, so a later reference may find it
 * still loaded.
 */
#include "base/Resource.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/LoadStatistics.h"
#include "base/MappedFile.h"
#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"

namespace
{
	bool ReadResourceFile(CMappedFile& rkFile, const char* c_szFileName, const void** ppvData)
	{
		*ppvData = nullptr;
		if (!CUldaPackManager::IsInstance())
			return false;
		return CUldaPackManager::Instance().Get(rkFile, c_szFileName, ppvData) && *ppvData && rkFile.Size() > 0;
	}

	double TicksToMs(uint64_t qwTicks)
	{
		return static_cast<double>(qwTicks) * 1000.0 / static_cast<double>(ProfileTicksPerSecond());
	}
}

CResource::CResource(const char* c_szFileName)
	: m_strFileName(c_szFileName ? c_szFileName : "")
{
}

uint32_t CResource::GetTypeId()
{
	static const uint32_t s_dwType = GetStringCRC32("CResource");
	return s_dwType;
}

bool CResource::OnIsType(uint32_t dwType) const
{
	return dwType == GetTypeId();
}

void CResource::OnConstruct()
{
	CReferenceObject::OnConstruct();
	Load();
}

// The base version is not called, since it would delete an object the resource manager still has
// in its maps.
void CResource::OnSelfDestruct()
{
	if (CResourceManager::IsShuttingDown() || !CResourceManager::IsInstance())
		Clear();
	else
		CResourceManager::Instance().ReserveDeletingResource(this);
}

void CResource::Load()
{
	// Only an empty resource loads: one referenced again before its queued clear keeps its data,
	// and a failed one is not retried on each reference.
	if (m_eState != STATE_EMPTY)
		return;
	if (OnLoadAsync())
	{
		m_eState = STATE_LOADING;
		return;
	}

	const bool measure = IsPackLoadLogEnabled();
	uint64_t   t0      = measure ? ProfileNow() : 0;
	double     packMs  = 0.0;
	if (measure)
		BeginResourceLoadTiming();
	{
		ProfileScope zone("Resource::Load");
		uint32_t    start = ElapsedMSec();
		CMappedFile file;
		const void* data = nullptr;
		if (ReadResourceFile(file, m_strFileName.c_str(), &data))
		{
			m_dwLoadCostMilliSec = ElapsedMSec() - start;
			if (measure)
				packMs = TicksToMs(ProfileNow() - t0);
			if (OnLoad(file.Size(), data))
				m_eState = STATE_EXIST;
			else
			{
				Tracef("CResource::Load Error %s\n", m_strFileName.c_str());
				m_eState = STATE_ERROR;
			}
		}
		else if (OnLoad(0, nullptr))
			m_eState = STATE_EXIST;
		else
		{
			Tracef("CResource::Load file not exist %s\n", m_strFileName.c_str());
			m_eState = STATE_ERROR;
		}
	}	// the file is released here; only what OnLoad built stays
	if (measure)
		EndResourceLoadTiming(m_strFileName.c_str(), TicksToMs(ProfileNow() - t0), packMs);
}

void CResource::Reload()
{
	Clear();
	Tracef("CResource::Reload %s\n", m_strFileName.c_str());
	CMappedFile file;
	const void* data = nullptr;
	// A missing file still reaches OnLoad, as size 0 and null, so a derived class may accept it.
	bool loaded = ReadResourceFile(file, m_strFileName.c_str(), &data) ? OnLoad(file.Size(), data) : OnLoad(0, nullptr);
	m_eState = loaded ? STATE_EXIST : STATE_ERROR;
}

void CResource::Clear()
{
	OnClear();
	m_eState = STATE_EMPTY;
}
