/*
 * Keeps the lights in use in a map by id and the freed ids in a queue, with the light objects
 * taken from a pool. Whatever frees a light has to keep map and queue in step, or CreateLight
 * could hand out an id twice.
 */
#include "effect/LightManager.h"

CLightManager::CLightManager() = default;

CLightManager::~CLightManager()
{
	Destroy();
}

void CLightManager::Initialize()
{
	for (auto& rkPair : m_kLightMap)
	{
		rkPair.second->Clear();
		m_kLightPool.Free(rkPair.second);
	}
	m_kLightMap.clear();
	m_kReservedIDQueue.clear();
}

void CLightManager::Destroy()
{
	Initialize();
	m_kLightPool.Destroy();
}

uint32_t CLightManager::CreateLight(const SD3DLight& c_rkLight)
{
	CLight* pkLight = m_kLightPool.Alloc();
	uint32_t dwID;
	// With lights 1, 2 and 3 in use, deleting 2 makes the next light 2 again and the one after it
	// 4.
	if (!m_kReservedIDQueue.empty())
	{
		dwID = m_kReservedIDQueue.back();
		m_kReservedIDQueue.pop_back();
	}
	else
		dwID = uint32_t(m_kLightMap.size()) + 1;	// ids in use and freed ids are exactly 1..n
	pkLight->SetLightRecord(dwID, c_rkLight);
	m_kLightMap[dwID] = pkLight;
	return dwID;
}

void CLightManager::DeleteLight(uint32_t dwID)
{
	auto it = m_kLightMap.find(dwID);
	if (it == m_kLightMap.end())
		return;
	it->second->Clear();
	m_kLightPool.Free(it->second);
	m_kLightMap.erase(it);
	m_kReservedIDQueue.push_back(dwID);
}

CLight* CLightManager::GetLight(uint32_t dwID) const
{
	auto it = m_kLightMap.find(dwID);
	return it == m_kLightMap.end() ? nullptr : it->second;
}
