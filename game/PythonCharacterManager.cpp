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

CInstanceBase* CPythonCharacterManager::GetInstancePtr(uint32_t) const { return nullptr; }
void CPythonCharacterManager::RenderMainCharacterShadow() {}
void CPythonCharacterManager::RenderAllCharacterShadows() {}
