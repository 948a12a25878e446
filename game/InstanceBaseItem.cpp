// The character instance: the item glows that come with its parts. The item table is not read
// yet: no vnum has an item definition, so every part is shown by its vnum without glows.
#include "game/InstanceBase.h"

#include "base/Debug.h"
#include "effect/EffectManager.h"

const CItemData* CInstanceBase::__GetItemData(uint32_t) const { return nullptr; }
uint32_t         CInstanceBase::__GetItemShape(const CItemData&) { return 0; }
float            CInstanceBase::__GetItemSpecular(const CItemData&) { return 0.0f; }
void             CInstanceBase::__GetItemType(const CItemData&, uint32_t* pdwType, uint32_t* pdwSubType)
{
	*pdwType    = 255;
	*pdwSubType = 255;
}

void CInstanceBase::AttachItemRefineEffects(const CItemData&) {}
void CInstanceBase::AttachItemShiningEffects(const CItemData&) {}

void CInstanceBase::ClearWeaponRefineEffects()
{
	DetachEffect(m_dwWeaponRefineEffect);
	DetachEffect(m_dwWeaponRefineEffect2);
	m_dwWeaponRefineEffect = m_dwWeaponRefineEffect2 = 0;
}

void CInstanceBase::ClearWeaponShiningEffects()
{
	for (uint32_t& rdwEffect : m_adwWeaponShiningEffect)
	{
		DetachEffect(rdwEffect);
		rdwEffect = 0;
	}
}

void CInstanceBase::ClearArmorRefineEffects()
{
	DetachEffect(m_dwArmorRefineEffect);
	m_dwArmorRefineEffect = 0;
	for (uint32_t dwEffect : m_vecItemEffects)
		DetachEffect(dwEffect);
	m_vecItemEffects.clear();
}

void CInstanceBase::ClearArmorShiningEffects()
{
	for (uint32_t& rdwEffect : m_adwArmorShiningEffect)
	{
		DetachEffect(rdwEffect);
		rdwEffect = 0;
	}
}

void CInstanceBase::__AddItemEffect(uint32_t eEftType)
{
	if (const uint32_t c_dwID = AttachSpecialEffect(eEftType))
		m_vecItemEffects.push_back(c_dwID);
}

uint32_t CInstanceBase::AttachWeaponShiningEffect(uint32_t dwPart, uint32_t uIndex, const char* c_szEffectFileName)
{
	if (IsAffect(AFFECT_INVISIBILITY) || uIndex > 2 || !c_szEffectFileName || !*c_szEffectFileName)
		return 0;
	if (CEffectManager::IsInstance())
	{
		CLoadTimingScope kScope("efekt RegisterEffect (shining)", "alt: yukleme");
		CEffectManager::Instance().RegisterEffect(c_szEffectFileName);
	}
	const char* c_szBone = nullptr;
	if (!m_pkActor->GetAttachingBoneName(dwPart, &c_szBone) || !c_szBone || !*c_szBone)
		return 0;
	return m_pkActor->AttachEffectByName(CActorInstance::PART_MAIN, c_szBone, c_szEffectFileName);
}

uint32_t CInstanceBase::AttachArmorShiningEffect(uint32_t uIndex, const char* c_szEffectFileName)
{
	if (IsAffect(AFFECT_INVISIBILITY) || uIndex > 2 || !c_szEffectFileName || !*c_szEffectFileName)
		return 0;
	if (CEffectManager::IsInstance())
	{
		CLoadTimingScope kScope("efekt RegisterEffect (shining)", "alt: yukleme");
		CEffectManager::Instance().RegisterEffect(c_szEffectFileName);
	}
	return m_pkActor->AttachEffectByName(CActorInstance::PART_MAIN, "Bip01", c_szEffectFileName);
}
