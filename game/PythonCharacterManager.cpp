#include "game/PythonCharacterManager.h"

#include "actor/ActorInstance.h"
#include "game/InstanceBase.h"

CPythonCharacterManager::CPythonCharacterManager() = default;
CPythonCharacterManager::~CPythonCharacterManager() = default;

void CPythonCharacterManager::UpdateAll() {}
void CPythonCharacterManager::DeformAll() {}
void CPythonCharacterManager::RenderAll() {}

void CPythonCharacterManager::Destroy()
{
	m_kAliveInstanceMap.clear();
	m_pkInstMain  = nullptr;
	m_dwPickedVID = 0;
}

void CPythonCharacterManager::GetInfo(std::string* pstInfo) const
{
	if (pstInfo)
		*pstInfo = "Actor: Container - Live " + std::to_string(m_kAliveInstanceMap.size()) + ", Dead 0";
}

bool CPythonCharacterManager::GetPickedVID(uint32_t*) const { return false; }

void CPythonCharacterManager::RegisterInstance(uint32_t dwVID, CInstanceBase* pkInstance)
{
	if (pkInstance)
		m_kAliveInstanceMap[dwVID] = pkInstance;
}

void CPythonCharacterManager::UnregisterInstance(uint32_t dwVID)
{
	auto it = m_kAliveInstanceMap.find(dwVID);
	if (it == m_kAliveInstanceMap.end())
		return;
	if (it->second == m_pkInstMain)
		m_pkInstMain = nullptr;
	m_kAliveInstanceMap.erase(it);
}

CInstanceBase* CPythonCharacterManager::GetInstancePtr(uint32_t dwVID) const
{
	auto it = m_kAliveInstanceMap.find(dwVID);
	return it == m_kAliveInstanceMap.end() ? nullptr : it->second;
}

std::vector<CInstanceBase*> CPythonCharacterManager::GetInstancesInView() const
{
	std::vector<CInstanceBase*> vecInstances;
	vecInstances.reserve(m_kAliveInstanceMap.size());
	for (const auto& c_rkPair : m_kAliveInstanceMap)
		vecInstances.push_back(c_rkPair.second);
	return vecInstances;
}

bool CPythonCharacterManager::SetMainInstance(uint32_t dwVID)
{
	m_pkInstMain = GetInstancePtr(dwVID);
	return m_pkInstMain != nullptr;
}

bool CPythonCharacterManager::WalkToPoint(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition, float fDegree)
{
	CActorInstance& rkActor = rkInstance.GetActorInstanceRef();
	if (!rkActor.CanAct())
		return false;
	rkInstance.SetAdvancingRotation(fDegree);
	rkActor.SetMovingTarget(SVector3(c_rkPixelPosition.x, -c_rkPixelPosition.y, c_rkPixelPosition.z));
	if (!rkActor.IsMoving())
		rkInstance.StartWalking();
	return true;
}

void CPythonCharacterManager::ClearMainInstanceState()
{
	m_dwPickedVID = 0;
}

void CPythonCharacterManager::RenderMainCharacterShadow() {}
void CPythonCharacterManager::RenderAllCharacterShadows() {}
