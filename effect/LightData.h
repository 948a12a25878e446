#pragma once
// The light element of an effect script: a point light that lives for a duration, optionally
// loops, and changes its range through time while it follows the element's path.
#include "effect/EffectElementBase.h"
#include "effect/TimeEvent.h"
#include "graphics/StateManager.h"

#include <array>
#include <cstdint>

class CLightData : public CEffectElementBase
{
public:
	CLightData() { OnClear(); }
	~CLightData() override = default;

	// The maximum range scaled by the range table at a time (the maximum itself without a
	// table); a negative result is 0.
	float GetRange(float fTime) const;
	// A point light at the path's start: the colours, attenuations and the range at time 0.
	void  InitializeLight(SD3DLight* pkLight) const;

	float                       GetMaxRange() const     { return m_fMaxRange; }
	float                       GetDuration() const     { return m_fDuration; }
	uint32_t                    GetLoopFlag() const     { return m_dwLoopFlag; }
	int32_t                     GetLoopCount() const    { return m_iLoopCount; }
	bool                        isEndless() const       { return m_dwLoopFlag != 0 && m_iLoopCount == 0; }
	const std::array<float, 4>& GetAmbientColor() const { return m_afAmbientColor; }
	const std::array<float, 4>& GetDiffuseColor() const { return m_afDiffuseColor; }
	const std::array<float, 3>& GetAttenuation() const  { return m_afAttenuation; }
	const TTimeEventTableFloat& GetRangeTable() const   { return m_kTimeEventRange; }

protected:
	void OnClear() override;
	bool OnIsData() const override { return true; }
	// False at the first required key that is missing (the colours need exactly four values);
	// what was read before stays, the rest keeps the cleared values.
	bool OnLoadScript(CTextFileLoader& rkLoader) override;

	float                m_fMaxRange = 300.0f;
	float                m_fDuration = 1.0f;
	TTimeEventTableFloat m_kTimeEventRange;
	std::array<float, 4> m_afAmbientColor{};
	std::array<float, 4> m_afDiffuseColor{};
	uint32_t             m_dwLoopFlag = 0;
	int32_t              m_iLoopCount = 0;
	std::array<float, 3> m_afAttenuation{};
};
