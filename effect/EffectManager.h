#pragma once
// The effect manager: registered effect data, live effect instances and the per-category
// visibility the settings switch. It holds no effect data and no instance: the manager answers
// categories and visibility and reports empty statistics.
#include "base/Singleton.h"

#include <array>
#include <cstdint>
#include <string>

class CEffectManager : public CSingleton<CEffectManager>
{
public:
	enum
	{
		EFFECT_FLAG_ALL         = 9,    // ALL_EFFECT: the all-effects switch
		EFFECT_CATEGORY_DAMAGE  = 9,    // damage values: drawn even while all effects are off
		EFFECT_CATEGORY_COUNT   = 11,   // 0 to 10; 11 is an effect in no list
	};

	CEffectManager();
	~CEffectManager() override;

	void Update();
	void UpdateSound();
	void Render();
	void Destroy();
	void DeleteAllInstances();		// every running effect instance (none are held)

	void     GetInfo(std::string* pstInfo) const;                      // the statistics line
	uint32_t GetEffectCategory(const char* c_szFileName) const;        // 0 to 10, 11 in no list

	// Flag 9 stores bOn as the all-effects switch; 0 to 8 and 10 store !bOn as that category's
	// hidden flag; other flags are ignored.
	void SetEffectVisibility(uint8_t byFlag, bool bOn);
	bool IsEffectHidden(uint32_t dwCategory) const;

private:
	std::array<bool, EFFECT_CATEGORY_COUNT> m_abHidden{};
	bool                                    m_isAllEffectOn = true;
};
