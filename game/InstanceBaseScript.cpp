// The small instance operations the chr module calls on the selected instance: hiding and
// showing by alpha, reviving, and dropping every item glow.
#include "game/InstanceBase.h"

void CInstanceBase::Hide()
{
	m_pkActor->SetAlpha(0.0f);
	m_pkActor->BlendAlphaValue(0.0f, 0.1f);
}

void CInstanceBase::Show()
{
	m_pkActor->SetAlpha(1.0f);
	m_pkActor->BlendAlphaValue(1.0f, 0.1f);
}

void CInstanceBase::Revive()
{
	m_isGoing = 0;
	m_pkActor->SetResistKnockBack(false);
	m_pkActor->ResetPush();
	m_pkActor->SetStun(false);
	m_pkActor->SetStunAffect(false);
	m_pkActor->SetSleepAffect(false);
	m_pkActor->SetCollisionDisabled(false);
	if (IsMountingHorse())
		AttachSaddle();
}

void CInstanceBase::ClearAllItemEffects()
{
	ClearWeaponRefineEffects();
	ClearArmorRefineEffects();
	ClearWeaponShiningEffects();
	ClearArmorShiningEffects();
	m_pkActor->ClearAttachingEffect();
}
