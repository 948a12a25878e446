#include "world/PythonBackground.h"

CMapManager::CMapManager() = default;
CMapManager::~CMapManager() = default;

bool  CMapManager::IsMapReady() const { return false; }
float CMapManager::GetHeight(float, float) { return 0.0f; }
void  CMapManager::EnableSoftwareTiling(bool) {}
void  CMapManager::RenderBeforeLensFlare() {}
void  CMapManager::RenderCloud() {}
void  CMapManager::BeginEnvironment() {}
void  CMapManager::SetCharacterDirLight() {}
void  CMapManager::SetBackgroundDirLight() {}
void  CMapManager::EndEnvironment() {}
void  CMapManager::RenderAfterLensFlare() {}

CPythonBackground::CPythonBackground() = default;
CPythonBackground::~CPythonBackground() = default;

void CPythonBackground::Update(float, float, float) {}
void CPythonBackground::Destroy() {}

// Fog and sky distances follow the far clip once a map has an environment.
void  CPythonBackground::SetViewDistanceSet(int, float fFarDistance) { m_fFarClip = fFarDistance; }
float CPythonBackground::GetFarClip() const { return m_fFarClip; }

void CPythonBackground::RenderCharacterShadowToTexture() {}
void CPythonBackground::RenderSky() {}
void CPythonBackground::Render() {}
void CPythonBackground::RenderWater() {}
void CPythonBackground::RenderSnow() {}
void CPythonBackground::RenderEffect() {}
void CPythonBackground::RenderPCBlocker() {}

// Without a map the base position is (0, 0): the position stays as it is.
void CPythonBackground::GlobalPositionToLocalPosition(int32_t&, int32_t&) const {}
void CPythonBackground::RefreshShadowLevel() {}
