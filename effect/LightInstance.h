#pragma once
// The running form of a light element: it holds one light of the light manager from binding to
// destruction and writes the data's colours, range and path position into it every update. It
// ignores the element's start delay (binding resets the base) and never switches the light on.
#include "base/Pool.h"
#include "effect/EffectElementBaseInstance.h"

#include <cstdint>

class CLightData;

class CLightInstance : public CEffectElementBaseInstance
{
public:
	CLightInstance() = default;
	~CLightInstance() override;

	static CDynamicPool<CLightInstance>& GetPool();
	static CLightInstance* New();
	static void            Delete(CLightInstance* pkInstance);	// Destroy, then back to the pool

	uint32_t          GetLightID() const        { return m_dwLightID; }
	int32_t           GetLoopsRemaining() const { return m_iLoopCount; }

protected:
	void OnSetDataPointer(const CEffectElementBase* c_pkElement) override;
	void OnInitialize() override;
	void OnDestroy() override;	// the manager's light released
	// False when the element was deactivated or its last cycle is over.
	bool OnUpdate(float fElapsedTime) override;
	void OnRender() override {}

	uint32_t          m_dwLightID  = 0;	// 0: no light
	const CLightData* m_pkData     = nullptr;
	int32_t           m_iLoopCount = 0;
};
