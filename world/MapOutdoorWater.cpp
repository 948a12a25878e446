// The outdoor map's water pass: the water surfaces of the patches the terrain pass collected,
// with an animated texture that repeats every 800 units, a slow vertical bob, and the far water
// drawn plain and opaque.
#include "world/MapOutdoor.h"

#include "base/Random.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "world/SkyClock.h"
#include "world/TerrainPass.h"

#include <algorithm>

namespace
{
	// The wave of every map: interval, target, start and current offsets, the last change.
	struct SWaveState
	{
		bool     bStarted   = false;
		// Only the first interval is 300 ms; later ones are drawn at random.
		uint32_t dwInterval = 300;
		float    fTarget = 0.0f, fStart = 0.0f, fCurrent = 0.0f;
		uint32_t dwChanged = 0;
	};
	SWaveState s_kWave;
}

float CMapOutdoor::__UpdateWave(uint32_t dwNow)
{
	// Starts the timing at the first call; measured from zero, the first interval would already
	// seem long past.
	if (!s_kWave.bStarted)
	{
		s_kWave.bStarted  = true;
		s_kWave.dwChanged = dwNow;
	}
	// The unsigned difference stays right when the millisecond counter wraps around.
	if (dwNow - s_kWave.dwChanged > s_kWave.dwInterval)
	{
		s_kWave.dwInterval = RandomRange(1000, 3000);
		// The target alternates between rest and a random depth of up to 15 units. If 0 is drawn,
		// the next change draws again, since -0.0 also equals 0.
		s_kWave.fTarget    = s_kWave.fTarget == 0.0f ? -float(RandomRange(0, 15)) : 0.0f;
		// The new move begins at the last height returned, so the water does not jump even when a
		// late frame missed the end of the old move.
		s_kWave.fStart     = s_kWave.fCurrent;
		s_kWave.dwChanged  = dwNow;
	}
	// From 0 towards -10 over 2000 ms, 500 ms give a fraction of 0.25 and a height of -2.5.
	const float c_fFraction = std::clamp(float(dwNow - s_kWave.dwChanged) / float(s_kWave.dwInterval), 0.0f, 1.0f);
	s_kWave.fCurrent = s_kWave.fStart + (s_kWave.fTarget - s_kWave.fStart) * c_fFraction;
	return s_kWave.fCurrent;
}

void CMapOutdoor::__ResetWaveState() { s_kWave = SWaveState(); }

uint32_t CMapOutdoor::GetWaterFaceCount() const { return m_uWaterFaces; }

void CMapOutdoor::RenderWater()
{
	// Reset before the early return, so a frame without water reports zero faces.
	m_uWaterFaces = 0;
	const std::vector<TTerrainRenderEntry>& c_rvecList = m_pkTerrainPass->GetRenderList();
	if (c_rvecList.empty() || !IsVisiblePart(PART_WATER) || !CStateManager::IsInstance())
		return;
	CStateManager& sm = STATEMANAGER;
	CStateSaveGuard kStates;
	// Depth writes are off, so the water surfaces do not hide what is drawn after them.
	kStates.SaveRenderStates({{D3DRS_ZWRITEENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_CULLMODE, D3DCULL_NONE},
	                          {D3DRS_COLORVERTEX, 1}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1}});

	const uint32_t c_dwNow = SkyGameMSec();
	SBgfxTexture* pkSavedTexture = sm.GetTexture(0);
	if (!m_vecWaterTexture.empty())
	{
		// A frame whose file was missing shows the nearest one before it that loaded.
		const size_t c_uCount = m_vecWaterTexture.size();
		// Each frame shows for 70 ms: 30 frames repeat after 2100 ms.
		const size_t c_uFrame = (c_dwNow / 70) % c_uCount;
		const CGraphicTexture* c_pkTexture = nullptr;
		for (size_t i = 0; i < c_uCount && !c_pkTexture; ++i)
		{
			// Steps backwards from the wanted frame. Adding the count first keeps the unsigned sum
			// from going below zero: with 30 frames, frame 0 and i of 1 give 29.
			const CGraphicImageInstance* c_pkFrame = m_vecWaterTexture[(c_uFrame + c_uCount - i) % c_uCount].get();
			c_pkTexture = c_pkFrame ? c_pkFrame->GetTexturePointer() : nullptr;
		}
		if (c_pkTexture)
			c_pkTexture->SetTextureStage(0);
		else
			sm.SetTexture(0, nullptr);
	}
	SMatrix kScale, kTexture;
	MatrixScaling(&kScale, m_fWaterTexCoordBase, -m_fWaterTexCoordBase, 0.0f);
	// The inverse view turns the camera-space position back into a world position before scaling,
	// so the texture stays fixed to the world when the camera moves.
	MatrixMultiply(&kTexture, CGraphicBase::ms_kInverseView, kScale);
	kStates.SaveTransform(D3DTS_TEXTURE0, &kTexture);
	kStates.SaveTextureStageStates(0, {{D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION},
	                                   {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}});
	kStates.SaveSamplerStates(0, {{D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
	                              {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR}, {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
	                              {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}});
	uint32_t dwFVF = 0;
	// The vertex format and both textures are saved by hand and set back at the end, next to the
	// guard's own restore.
	sm.GetFVF(&dwFVF);
	sm.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
	// Colour comes from the texture and alpha from the vertex, so the vertices decide how
	// transparent the near water is.
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
	                                   {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	SBgfxTexture* pkSavedTexture1 = sm.GetTexture(1);
	sm.SetTexture(1, nullptr);

	// Element (3, 2) is the height in the world matrix. It must be set before the matrix is handed
	// to the state manager below.
	m_kMatWorldForCommonUse(3, 2) = __UpdateWave(c_dwNow);
	SMatrix kWorld;
	sm.GetTransform(D3DTS_WORLD, &kWorld);
	kStates.SaveTransform(D3DTS_WORLD, &m_kMatWorldForCommonUse);

	// The pass keeps a running count, so this frame's share is the difference: 1000 before and
	// 1240 after give 240.
	const uint32_t c_uFacesBefore = m_pkTerrainPass->GetWaterFaceCount();
	// The split lies at three quarters of the view radius: a radius of 128 cells puts it at 96
	// cells.
	const float    c_fSplit = 0.75f * float(m_lViewRadius) * float(CELLSCALE);
	for (const TTerrainRenderEntry& c_rkEntry : c_rvecList)
		if (c_rkEntry.first < c_fSplit)
			m_pkTerrainPass->DrawPatchWater(c_rkEntry.second);
	// The far patches are drawn after the near ones, so texture and blending change only once. The
	// guard saved the blend state above, so its restore also undoes this direct change.
	sm.SetTexture(0, nullptr);
	sm.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
	for (const TTerrainRenderEntry& c_rkEntry : c_rvecList)
		if (c_rkEntry.first >= c_fSplit)
			m_pkTerrainPass->DrawPatchWater(c_rkEntry.second);
	m_uWaterFaces = m_pkTerrainPass->GetWaterFaceCount() - c_uFacesBefore;

	// The matrix is a member with other uses, so the bob is taken out again once the water is
	// drawn.
	m_kMatWorldForCommonUse(3, 2) = 0.0f;
	sm.SetTexture(0, pkSavedTexture);
	sm.SetTexture(1, pkSavedTexture1);
	sm.SetFVF(dwFVF);
	kStates.Restore();
}
