#pragma once
// The background: the map manager's front end for the rest of the client. No script loads a map
// yet: until one does, no map is ready, heights are 0 and the drawing steps draw nothing; the
// view distance is kept.
#include "base/Singleton.h"
#include "world/MapManager.h"

#include <cstdint>

class CPythonBackground : public CMapManager, public CSingleton<CPythonBackground>
{
public:
	CPythonBackground();
	~CPythonBackground() override;

	void  Update(float x, float y, float z);
	void  Destroy();

	void  SetViewDistanceSet(int iIndex, float fFarDistance);
	float GetFarClip() const;                       // 25600 at start

	void  RenderCharacterShadowToTexture();
	void  RenderSky();
	void  Render();
	void  RenderWater();
	void  RenderSnow();
	void  RenderEffect();
	void  RenderPCBlocker();

	void  GlobalPositionToLocalPosition(int32_t& x, int32_t& y) const;    // base (0, 0) without a map
	void  RefreshShadowLevel();

private:
	float m_fFarClip = 25600.0f;
};
