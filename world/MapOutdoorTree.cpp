// The outdoor map's trees: the forest pass of the frame, the forest's time and environment, and
// the one decoration tree a map may hold.
#include "world/MapOutdoor.h"

#include "base/CRC32.h"
#include "base/Profiler.h"
#include "effect/EffectManager.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"

#include <cstring>

void CMapOutdoor::RenderTree()
{
	ProfileScope kZone("Map::Tree");
	if (!IsVisiblePart(PART_TREE) || !CSpeedTreeForestDirectX8::IsInstance())
		return;
	// The setting is shared by the tree wrappers and not passed to Render, so it has to be set
	// before the forest is drawn.
	CSpeedTreeWrapper::SetSelfShadow(m_bDrawShadow);
	CSpeedTreeForestDirectX8::Instance().Render(CSpeedTreeForestDirectX8::RENDER_ALL);
}

void CMapOutdoor::__UpdateTreeWind()
{
	// Passes on the forest's own clock reading, so the wind follows that clock and not the number
	// of frames.
	if (CSpeedTreeForestDirectX8::IsInstance())
		CSpeedTreeForestDirectX8::Instance().AdvanceTime(CSpeedTreeForestDirectX8::GetClockSeconds());
}

void CMapOutdoor::__ApplyTreeEnvironment()
{
	// Until an environment has been stored and marked as applied, the forest keeps its own fog,
	// light and wind.
	if (!CSpeedTreeForestDirectX8::IsInstance() || !m_kTreeEnvironment.bApplied)
		return;
	CSpeedTreeForestDirectX8& rkForest = CSpeedTreeForestDirectX8::Instance();
	const SD3DLight& c_rkLight = m_kTreeEnvironment.kLight;
	// The forest takes plain float arrays, so the light's fields are copied out one by one.
	const float c_afDirection[3] = {c_rkLight.Direction.x, c_rkLight.Direction.y, c_rkLight.Direction.z};
	const float c_afAmbient[4]   = {c_rkLight.Ambient.r, c_rkLight.Ambient.g, c_rkLight.Ambient.b, c_rkLight.Ambient.a};
	const float c_afDiffuse[4]   = {c_rkLight.Diffuse.r, c_rkLight.Diffuse.g, c_rkLight.Diffuse.b, c_rkLight.Diffuse.a};
	rkForest.SetFog(m_kTreeEnvironment.fFogNear, m_kTreeEnvironment.fFogFar);
	rkForest.SetLight(c_afDirection, c_afAmbient, c_afDiffuse);
	rkForest.SetWindStrength(m_kTreeEnvironment.fWindStrength);
}

int32_t CMapOutdoor::PlaceXMasTree(float x, float y, float z, const char* c_szTreeName, const char* c_szEffName)
{
	// A second placement replaces the first: the old tree and its effect would otherwise stay
	// in the forest with nothing left to remove them.
	__DestroySpecialTree();
	// A null or empty name means no tree. The effect below is decided separately, so either can be
	// placed without the other.
	if (c_szTreeName && *c_szTreeName && CSpeedTreeForestDirectX8::IsInstance())
		m_pkSpecialTree = CSpeedTreeForestDirectX8::Instance().CreateInstance(x, y, z, GetCaseCRC32(c_szTreeName, std::strlen(c_szTreeName)), c_szTreeName);
	if (c_szEffName && *c_szEffName && CEffectManager::IsInstance())
	{
		CEffectManager& rkEffects = CEffectManager::Instance();
		// The effect is registered first because the next call looks it up by name.
		rkEffects.RegisterEffect(c_szEffName, false, false);
		m_iSpecialTreeEffect = int32_t(rkEffects.CreateEffectByName(c_szEffName, SVector3(x, y, z), SVector3(0.0f, 0.0f, 0.0f)));
	}
	// Without an effect this is the -1 that __DestroySpecialTree has just set, even if a tree was
	// placed.
	return m_iSpecialTreeEffect;
}

void CMapOutdoor::__DestroySpecialTree()
{
	if (m_pkSpecialTree)
	{
		// The forest created the tree, so the forest deletes it. If the forest is already gone,
		// only the pointer is dropped.
		if (CSpeedTreeForestDirectX8::IsInstance())
			CSpeedTreeForestDirectX8::Instance().DeleteInstance(m_pkSpecialTree);
		m_pkSpecialTree = nullptr;
	}
	if (m_iSpecialTreeEffect != -1 && CEffectManager::IsInstance())
		CEffectManager::Instance().DestroyEffectInstance(uint32_t(m_iSpecialTreeEffect));
	// -1 stands for no effect, so a repeated call finds nothing to destroy.
	m_iSpecialTreeEffect = -1;
}
