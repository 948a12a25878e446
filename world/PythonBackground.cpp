#include "world/PythonBackground.h"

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
