#include "world/MapManager.h"

#include "base/Debug.h"
#include "graphics/StateManager.h"
#include "world/EnvironmentData.h"
#include "world/MapOutdoor.h"
#include "world/TerrainPass.h"

#include <cmath>

CMapManager::CMapManager() = default;

CMapManager::~CMapManager() { DestroyEnvironmentAndMap(); }

void CMapManager::Clear()
{
	if (m_pkMap)
		m_pkMap->Clear();
}

CMapOutdoor* CMapManager::AllocMap() { return new CMapOutdoor; }

void CMapManager::Create()
{
	if (m_pkMap)
		m_pkMap->Clear();
	else
		m_pkMap.reset(AllocMap());
}

void CMapManager::DestroyEnvironmentAndMap()
{
	for (auto& rkEntry : m_kEnvironmentByIndex)
		DeleteEnvironmentData(rkEntry.second);
	m_kEnvironmentByIndex.clear();
	mc_pcurEnvironmentData = nullptr;
	if (m_pkMap)
	{
		m_pkMap->Clear();
		m_pkMap.reset();
	}
}

bool CMapManager::IsMapReady() const { return m_pkMap && m_pkMap->IsReady(); }

bool CMapManager::LoadMap(const std::string& c_rstrMapName, float x, float y, float z)
{
	Create();
	CMapOutdoor& rkMap = *m_pkMap;
	rkMap.ResetReady();
	rkMap.SetName(c_rstrMapName);
	rkMap.LoadProperty();
	if (rkMap.GetType() == CMapBase::MAPTYPE_INDOOR)
	{
		TraceError("CMapManager::LoadMap() Indoor Map Load Failed");
		return false;
	}
	if (rkMap.GetType() != CMapBase::MAPTYPE_OUTDOOR)
	{
		TraceError("CMapManager::LoadMap() Invalid Map Type");
		return false;
	}
	if (!rkMap.Load(x, y, z))
	{
		TraceError("CMapManager::LoadMap() Outdoor Map Load Failed");
		return false;
	}
	RegisterEnvironmentData(0, rkMap.GetEnvironmentDataName().c_str());
	SetEnvironmentDataByIndex(0);
	rkMap.SetReady();
	return true;
}

float CMapManager::GetHeight(float x, float y)
{
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return 0.0f;
	}
	return m_pkMap->GetHeight(x, y);
}

float CMapManager::GetTerrainHeight(float x, float y)
{
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetTerrainHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return 0.0f;
	}
	return m_pkMap->GetTerrainHeight(x, y);
}

bool CMapManager::GetTerrainHeight(int32_t x, int32_t y, float* pfHeight)
{
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetTerrainHeight(%d, %d) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return false;
	}
	return m_pkMap->GetTerrainHeight(x, y, pfHeight);
}

bool CMapManager::GetGroundHeightAt(const SVector3& c_rkPosition, float* pfHeight)
{
	if (!std::isfinite(c_rkPosition.x) || !std::isfinite(c_rkPosition.y) || std::fabs(c_rkPosition.x) > 2.0e9f || std::fabs(c_rkPosition.y) > 2.0e9f)
		return false;
	return GetTerrainHeight(int32_t(c_rkPosition.x), int32_t(c_rkPosition.y), pfHeight);
}

bool CMapManager::TestAttribute(float x, float y, uint8_t byFlag)
{
	return IsMapReady() && m_pkMap->TestAttribute(x, y, byFlag);
}

void CMapManager::UpdateAroundAmbience(float x, float y, float z)
{
	if (m_pkMap)
		m_pkMap->UpdateAroundAmbience(x, -y, z);
}

void CMapManager::GetRenderedSplatNum(int32_t* piPatches, int32_t* piSplats, float* pfRatio)
{
	*piPatches = 0;
	*piSplats  = 0;
	*pfRatio   = 0.0f;
	if (m_pkMap)
		m_pkMap->GetTerrainPass().GetRenderedSplatInfo(piPatches, piSplats, pfRatio);
}

void CMapManager::GetRenderedGraphicThingInstanceNum(uint32_t* pdwGraphicThingInstanceNum, uint32_t* pdwCRCNum)
{
	*pdwGraphicThingInstanceNum = 0;
	*pdwCRCNum                  = 0;
	if (m_pkMap)
		m_pkMap->GetRenderedGraphicThingInstanceNum(pdwGraphicThingInstanceNum, pdwCRCNum);
}

void CMapManager::SetTransparentTree(bool bOn)
{
	if (IsMapReady())
		m_pkMap->SetTransparentTree(bOn);
}

void CMapManager::SetDungeonMap()
{
	if (m_pkMap)
		m_pkMap->SetDungeonMap(true);
}

bool CMapManager::SetSplatLimit(int32_t iLimit)
{
	if (!m_pkMap)
		return false;
	m_pkMap->GetTerrainPass().SetSplatLimit(uint32_t(iLimit < 0 ? 0 : iLimit));
	return true;
}

void CMapManager::RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom)
{
	if (IsMapReady())
		m_pkMap->RegisterGuildArea(lLeft, lTop, lRight, lBottom);
}

bool CMapManager::LoadEnvironmentData(const char* c_szFileName, SEnvironmentData* pkData)
{
	return pkData && __LoadEnvironmentData(pkData, c_szFileName);
}

bool CMapManager::RegisterEnvironmentData(int32_t iIndex, const char* c_szFileName)
{
	SEnvironmentData* pkData = NewEnvironmentData();
	if (!LoadEnvironmentData(c_szFileName, pkData))
	{
		DeleteEnvironmentData(pkData);
		TraceError("background.RegisterEnvironmentData(iIndex=%d, szEnvironmentFileName=%s)", iIndex, c_szFileName ? c_szFileName : "");
		return false;
	}
	auto it = m_kEnvironmentByIndex.find(iIndex);
	if (it != m_kEnvironmentByIndex.end())
	{
		// The map may still point at the old record: it takes the new one in its place.
		const bool c_bCurrent = mc_pcurEnvironmentData == it->second;
		DeleteEnvironmentData(it->second);
		it->second = pkData;
		if (c_bCurrent)
			ChangeEnvironmentData(pkData);
	}
	else
		m_kEnvironmentByIndex.emplace(iIndex, pkData);
	return true;
}

bool CMapManager::GetEnvironmentData(uint32_t dwIndex, const SEnvironmentData** ppkData) const
{
	auto it = m_kEnvironmentByIndex.find(int32_t(dwIndex));
	*ppkData = it == m_kEnvironmentByIndex.end() ? nullptr : it->second;
	return *ppkData != nullptr;
}

void CMapManager::SetEnvironmentData(const SEnvironmentData* c_pkData)
{
	if (!m_pkMap)
		return;
	if (!c_pkData)
	{
		TraceError("null environment data");
		return;
	}
	mc_pcurEnvironmentData = c_pkData;
	m_pkMap->SetEnvironmentDataPtr(c_pkData);
}

void CMapManager::ChangeEnvironmentData(const SEnvironmentData* c_pkData)
{
	if (!m_pkMap)
		return;
	if (!c_pkData)
	{
		TraceError("null environment data");
		return;
	}
	mc_pcurEnvironmentData = c_pkData;
	m_pkMap->ResetEnvironmentDataPtr(c_pkData);
}

void CMapManager::SetEnvironmentDataByIndex(uint32_t dwIndex)
{
	const SEnvironmentData* c_pkData = nullptr;
	if (GetEnvironmentData(dwIndex, &c_pkData))
		SetEnvironmentData(c_pkData);
}

void CMapManager::RenderBeforeLensFlare() {}
void CMapManager::RenderCloud() {}
void CMapManager::BeginEnvironment() {}
void CMapManager::SetCharacterDirLight() {}
void CMapManager::EndEnvironment() {}
void CMapManager::RenderAfterLensFlare() {}

void CMapManager::SetBackgroundDirLight()
{
	if (IsMapReady() && mc_pcurEnvironmentData)
		m_pkMap->ApplyLight(mc_pcurEnvironmentData->DirLights[0]);
}
