#pragma once
// The state tables a bridge test hands to its draws as the state cache would: every state unset
// but no depth test, no culling, no lighting and the diffuse colour and alpha selected.
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>

namespace k4test
{
	struct SRawDrawStates
	{
		uint32_t     m_adwRS[256];
		uint32_t     m_adwStage[3][128];
		uint32_t     m_adwSampler[2][128];
		float        m_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		SD3DMaterial m_kMaterial{};

		void ResetRawDrawStates()
		{
			for (uint32_t& v : m_adwRS) v = XLAT_STATE_UNSET;
			for (auto& s : m_adwStage) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
			for (auto& s : m_adwSampler) for (uint32_t& v : s) v = XLAT_STATE_UNSET;
			m_adwRS[D3DRS_ZENABLE] = 0;
			m_adwRS[D3DRS_CULLMODE] = D3DCULL_NONE;
			m_adwRS[D3DRS_LIGHTING] = 0;
			m_adwStage[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
			m_adwStage[0][D3DTSS_COLORARG1] = D3DTA_DIFFUSE;
			m_adwStage[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
			m_adwStage[0][D3DTSS_ALPHAARG1] = D3DTA_DIFFUSE;
		}
	};
}
