/*
 * Runs one element through its delay and then its life: SetDataPointer loads the delay, Update
 * counts it down, and only a started element reaches OnUpdate and OnRender.
 */
#include "effect/EffectElementBaseInstance.h"

#include "effect/EffectClock.h"
#include "effect/EffectElementBase.h"

void CEffectElementBaseInstance::SetDataPointer(const CEffectElementBase* c_pkElement)
{
	m_pkElementData  = c_pkElement;
	m_dwStartTime    = GetEffectMilliseconds();
	m_fRemainingTime = c_pkElement ? c_pkElement->GetStartTime() : 0.0f;
	m_isStart        = !(m_fRemainingTime > 0.0f);
	OnSetDataPointer(c_pkElement);
}

void CEffectElementBaseInstance::Initialize()
{
	m_isActive       = true;
	m_pkGlobalMatrix = nullptr;
	m_fLocalTime     = 0.0f;
	m_dwStartTime    = 0;
	m_fElapsedTime   = 0.0f;
	m_fRemainingTime = 0.0f;
	m_isStart        = false;
	m_bIgnoreFrustum = false;
	OnInitialize();
}

void CEffectElementBaseInstance::Destroy()
{
	// The derived class lets go first, while the base fields still hold their values.
	OnDestroy();
	Initialize();
}

bool CEffectElementBaseInstance::Update(float fElapsedTime)
{
	if (m_isStart)
	{
		m_fElapsedTime = fElapsedTime;
		m_fLocalTime += fElapsedTime;
		return OnUpdate(fElapsedTime);
	}
	// The step that ends the delay is not passed on: with 0.05 left and steps of 0.02, the third
	// starts the element and the fourth is its first OnUpdate.
	m_fRemainingTime -= fElapsedTime;
	if (m_fRemainingTime <= 0.0f)
		m_isStart = true;
	return true;
}

void CEffectElementBaseInstance::Render()
{
	if (m_isStart)
		OnRender();
}
