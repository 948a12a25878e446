/*
 * Holds a map's name, type, parent and environment record, and reads the basic settings from its
 * property file. LoadProperty builds the path from the name, so SetName must come first;
 * ReadProperty does the checking on tokens already read. The environment setters store the pointer
 * before calling the derived map's hook, so the hook already sees the new record.
 */
#include "world/MapBase.h"

#include "base/Debug.h"
#include "base/MultipleTextData.h"

CMapBase::CMapBase()  = default;
CMapBase::~CMapBase() = default;

void CMapBase::Clear()
{
	m_strName.clear();
	m_strParentMapName.clear();
	m_iType             = MAPTYPE_INVALID;
	// Only the pointer is dropped, and no hook is called.
	mc_pEnvironmentData = nullptr;
	m_bReady            = false;
}

bool CMapBase::LoadProperty()
{
	const std::string c_strFileName = m_strName + "\\MapProperty.txt";
	const char* c_szFileName = c_strFileName.c_str();

	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(c_szFileName, kMap))
	{
		TraceError("CMapBase::LoadProperty(FileName=%s) - LoadMultipleTextData ERROR 파일이 없을 가능성이 많습니다.", c_szFileName);
		return false;
	}
	return ReadProperty(kMap, c_szFileName);
}

bool CMapBase::ReadProperty(const TTokenVectorMap& kMap, const char* c_szFileName)
{
	const TTokenVector* c_pkScriptType = FindTokens(kMap, "scripttype");
	if (!c_pkScriptType)
	{
		TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'scripttype' - FAILED", c_szFileName);
		return false;
	}
	const TTokenVector* c_pkMapType = FindTokens(kMap, "maptype");
	if (!c_pkMapType)
	{
		TraceError("CMapBase::LoadProperty(FileName=%s) - FIND 'maptype' - FAILED", c_szFileName);
		return false;
	}
	if (c_pkScriptType->empty() || c_pkScriptType->front() != "MapProperty")
	{
		TraceError("CMapBase::LoadProperty(FileName=%s) - Resourse Type ERROR", c_szFileName);
		return false;
	}
	// Reached after all checks, so a rejected file changes neither parent nor type. Without this
	// key an earlier parent name stays until Clear.
	if (const TTokenVector* c_pkParent = FindTokens(kMap, "parentmapname"); c_pkParent && !c_pkParent->empty())
		m_strParentMapName = c_pkParent->front();

	if (!c_pkMapType->empty())
	{
		const std::string& c_rstrType = c_pkMapType->front();
		if (c_rstrType == "Indoor")
			SetType(MAPTYPE_INDOOR);
		else if (c_rstrType == "Outdoor" || c_rstrType == "Invalid")
			SetType(MAPTYPE_OUTDOOR);
	}
	return true;
}

void CMapBase::SetEnvironmentDataPtr(const SEnvironmentData* c_pkEnvironmentData)
{
	mc_pEnvironmentData = c_pkEnvironmentData;
	OnEnvironmentDataSet();
}

// Differs from SetEnvironmentDataPtr only in the hook it calls.
void CMapBase::ResetEnvironmentDataPtr(const SEnvironmentData* c_pkEnvironmentData)
{
	mc_pEnvironmentData = c_pkEnvironmentData;
	OnEnvironmentDataChanged();
}
