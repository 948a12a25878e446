#include "effect/EffectManager.h"

#include "script/PathTables.h"

CEffectManager::CEffectManager() = default;
CEffectManager::~CEffectManager() = default;

void CEffectManager::Update() {}
void CEffectManager::UpdateSound() {}
void CEffectManager::Render() {}
void CEffectManager::Destroy() {}
void CEffectManager::DeleteAllInstances() {}

void CEffectManager::GetInfo(std::string* pstInfo) const
{
	if (pstInfo)
		*pstInfo = "Effect: Inst - ED 0, EI 0 Pool - PSI 0, MI 0, LI 0, PI 0, EI 0, ED 0, PSD 0, EM 0, LD 0";
}

uint32_t CEffectManager::GetEffectCategory(const char* c_szFileName) const
{
	return c_szFileName ? ::GetEffectCategory(c_szFileName) : uint32_t(EFFECT_CATEGORY_COUNT);
}

void CEffectManager::SetEffectVisibility(uint8_t byFlag, bool bOn)
{
	if (byFlag == EFFECT_FLAG_ALL)
		m_isAllEffectOn = bOn;
	else if (byFlag < EFFECT_CATEGORY_COUNT)
		m_abHidden[byFlag] = !bOn;
}

// While all effects are off only damage values are drawn; while on, a listed category is hidden
// by its own flag, and damage values and effects in no list are drawn.
bool CEffectManager::IsEffectHidden(uint32_t dwCategory) const
{
	if (dwCategory == EFFECT_CATEGORY_DAMAGE)
		return false;
	if (!m_isAllEffectOn)
		return true;
	return dwCategory < EFFECT_CATEGORY_COUNT && m_abHidden[dwCategory];
}
