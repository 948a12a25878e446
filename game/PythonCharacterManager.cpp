#include "game/PythonCharacterManager.h"

CPythonCharacterManager::CPythonCharacterManager() = default;
CPythonCharacterManager::~CPythonCharacterManager() = default;

void CPythonCharacterManager::UpdateAll() {}
void CPythonCharacterManager::DeformAll() {}
void CPythonCharacterManager::RenderAll() {}
void CPythonCharacterManager::Destroy() {}

void CPythonCharacterManager::GetInfo(std::string* pstInfo) const
{
	if (pstInfo)
		*pstInfo = "Actor: Container - Live 0, Dead 0";
}

bool CPythonCharacterManager::GetPickedVID(uint32_t*) const { return false; }

CInstanceBase* CPythonCharacterManager::GetInstancePtr(uint32_t dwVID) const
{
	const auto it = m_kMapInstance.find(dwVID);
	return it == m_kMapInstance.end() ? nullptr : it->second;
}

void CPythonCharacterManager::InsertInstance(uint32_t dwVID, CInstanceBase* pkInstance)
{
	if (pkInstance)
	{
		m_kMapInstance[dwVID] = pkInstance;
		return;
	}
	const auto it = m_kMapInstance.find(dwVID);
	if (it == m_kMapInstance.end())
		return;
	if (m_pkMainInstance == it->second)
		m_pkMainInstance = nullptr;
	m_kMapInstance.erase(it);
}

bool CPythonCharacterManager::SetMainInstance(uint32_t dwVID)
{
	m_pkMainInstance = GetInstancePtr(dwVID);
	return m_pkMainInstance != nullptr;
}
void CPythonCharacterManager::RenderMainCharacterShadow() {}
void CPythonCharacterManager::RenderAllCharacterShadows() {}
