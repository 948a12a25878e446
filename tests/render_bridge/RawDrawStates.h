#pragma once
// The state tables a bridge test hands to its draws as the state cache would: every state unset
// but no depth test, no culling, no lighting and the diffuse colour and alpha selected.
#include "render_bridge/BgfxBridge.h"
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
		uint32_t     m_uRenderStateVersion = 10;	// a test that changes m_adwRS within a frame moves it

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

		// A rectangle of two triangles in clip space at depth z (y up) in one colour, drawn
		// through the given projection with these states.
		void SubmitClipRect(float x0, float y0, float x1, float y1, float z, uint32_t dwColor, const float* c_pfProjection)
		{
			struct SVertex { float x, y, z; uint32_t dwColor; };
			const SVertex ak[6] = {{x0, y0, z, dwColor}, {x1, y0, z, dwColor}, {x0, y1, z, dwColor},
			                       {x1, y0, z, dwColor}, {x1, y1, z, dwColor}, {x0, y1, z, dwColor}};
			SXlatDrawCommand c{};
			c.iKind = XLAT_DRAW_USER;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.uPrimCount = 2;
			c.pRenderStates = m_adwRS;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
			c.pWorld = c.pView = m_afIdentity;
			c.pProjection = c_pfProjection;
			c.pMaterial = &m_kMaterial;
			c.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = 10 + i;
			c.auVersions[0] = m_uRenderStateVersion;
			Bgfx::GetCurrentViewport(&c.viewport);
			c.pVertexData = ak;
			c.uVertexStride = sizeof(SVertex);
			Bgfx::SubmitDraw(c);
		}
	};
}
