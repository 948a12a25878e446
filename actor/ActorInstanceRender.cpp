// The actor's body pass in its four render modes, and the direction lines.
#include "actor/ActorInstance.h"

#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <cmath>

namespace
{
	uint32_t FactorOf(const SVector4& c_rk)
	{
		// Each channel is clamped to 0..1 and rounded, so 0.5 becomes 128. With w as the top byte,
		// (1, 1, 1, 0.5) packs to 0x80FFFFFF.
		auto c = [](float f) { return uint32_t(f <= 0.0f ? 0.0f : f >= 1.0f ? 255.0f : f * 255.0f + 0.5f); };
		return (c(c_rk.w) << 24) | (c(c_rk.x) << 16) | (c(c_rk.y) << 8) | c(c_rk.z);
	}

	// The forward axis (0, -1, 0) turned about z by the angle.
	SVector3 Forward(float fDegrees)
	{
		// 0 degrees gives (0, -1, 0) and 90 gives (1, 0, 0).
		const float a = fDegrees * c_fDegToRad;
		return SVector3(std::sin(a), -std::cos(a), 0.0f);
	}
}

void CActorInstance::OnRender()
{
	CStateManager& rkState = CStateManager::Instance();

	SD3DMaterial kSaved;
	rkState.GetMaterial(&kSaved);
	SD3DMaterial kMaterial = kSaved;
	// m_dwMtrlColor is packed with alpha in the top byte, then red, green and blue.
	kMaterial.Diffuse.a = float((m_dwMtrlColor >> 24) & 0xFF) / 255.0f;
	kMaterial.Diffuse.r = float((m_dwMtrlColor >> 16) & 0xFF) / 255.0f;
	kMaterial.Diffuse.g = float((m_dwMtrlColor >> 8) & 0xFF) / 255.0f;
	kMaterial.Diffuse.b = float(m_dwMtrlColor & 0xFF) / 255.0f;
	rkState.SetMaterial(&kMaterial);
	CStateSaveGuard kCull;
	kCull.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

	auto Opaque = [&] {
		CStateSaveGuard kStage;
		// This guard outlives the inner block, so both passes share the stage setup, while
		// blending is forced off for the first pass alone.
		kStage.SaveTextureStageModulate(0, D3DTA_DIFFUSE);
		{
			CStateSaveGuard kBlend;
			kBlend.SaveRenderState(D3DRS_ALPHABLENDENABLE, 0);
			CGraphicThingInstance::OnRender();
		}
		CStateSaveGuard kTest;
		kTest.SaveRenderStates({{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAREF, 0}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}});
		OnRenderPass5();
		kTest.Restore();
	};

	// Stage 0 multiplies texture by diffuse, then stage 1 combines that with m_kAddColor by the
	// given operation: 0.5 with 0.2 becomes 0.7 when added and 0.1 when modulated.
	auto Colored = [&](uint32_t dwStage1Op) {
		CStateSaveGuard kColored;
		kColored.SaveRenderState(D3DRS_TEXTUREFACTOR, FactorOf(m_kAddColor));
		kColored.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
		                                    {D3DTSS_COLOROP, D3DTOP_MODULATE}});
		kColored.SaveTextureStageStates(1, {{D3DTSS_COLORARG1, D3DTA_CURRENT}, {D3DTSS_COLORARG2, D3DTA_TFACTOR},
		                                    {D3DTSS_COLOROP, dwStage1Op}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
		kColored.SaveRenderState(D3DRS_ALPHABLENDENABLE, 0);
		CGraphicThingInstance::OnRender();
		OnRenderPass5();
	};

	switch (m_eRenderMode)
	{
	case RENDER_MODE_BLEND:
		// Exactly 1 takes the opaque path. At 0 or below no body is drawn, yet the material is
		// still put back and the direction lines can still appear.
		if (m_fAlpha == 1.0f)
		{
			Opaque();
			break;
		}
		if (m_fAlpha > 0.0f)
		{
			// Depth first, so the translucent body hides its own far side.
			{
				CStateSaveGuard kDepthOnly;
				kDepthOnly.SaveRenderState(D3DRS_COLORWRITEENABLE, 0);
				CGraphicThingInstance::OnRender();
			}
			CStateSaveGuard kBlend;
			// Alpha comes from the texture factor alone, so the texture's own alpha plays no part:
			// at 0.25 about a quarter body mixes with three quarters background. The same geometry
			// is drawn again at equal depth, so the depth test must accept equal values.
			kBlend.SaveRenderStates({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
			                         {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
			                         {D3DRS_TEXTUREFACTOR, FactorOf(SVector4{1.0f, 1.0f, 1.0f, m_fAlpha})}});
			kBlend.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
			                                  {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
			                                  {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
			kBlend.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
			CGraphicThingInstance::OnRender();
			OnRenderPass5();
		}
		break;
	case RENDER_MODE_ADD:
		Colored(D3DTOP_ADD);
		break;
	case RENDER_MODE_MODULATE:
		Colored(D3DTOP_MODULATE);
		break;
	default:
		Opaque();
		break;
	}

	kCull.Restore();
	// The earlier material returns except for its diffuse colour, which is left white so this
	// actor's tint does not reach later draws.
	kSaved.Diffuse.r = kSaved.Diffuse.g = kSaved.Diffuse.b = kSaved.Diffuse.a = 1.0f;
	rkState.SetMaterial(&kSaved);

	if (!IsActorDirectionLine())
		return;
	CScreen kScreen;
	CStateSaveGuard kLine;
	// With depth testing off the lines show through the body.
	kLine.SaveRenderStates({{D3DRS_ZENABLE, 0}, {D3DRS_LIGHTING, 0}});
	rkState.SetTexture(0, nullptr);
	// Yellow marks the advancing rotation and cyan the facing. Cyan is drawn second, so it covers
	// yellow when both angles agree.
	const SVector3 c_kAdvancing = Forward(m_fAdvancingRotation) * 200.0f;
	const SVector3 c_kCurrent = Forward(m_fRotation) * 200.0f;
	kScreen.SetDiffuseColor(1.0f, 1.0f, 0.0f);
	kScreen.RenderLine3d(m_x, m_y, m_z, m_x + c_kAdvancing.x, m_y + c_kAdvancing.y, m_z + c_kAdvancing.z);
	kScreen.SetDiffuseColor(0.0f, 1.0f, 1.0f);
	kScreen.RenderLine3d(m_x, m_y, m_z, m_x + c_kCurrent.x, m_y + c_kCurrent.y, m_z + c_kCurrent.z);
}
