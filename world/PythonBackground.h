#pragma once
// The world: the map manager with its outdoor map (terrain, objects, environment, lens flare)
// and the background that streams and draws it. No map is loaded: none is ready, heights are 0,
// and the drawing steps draw nothing; the view distance is kept.
#include "base/Singleton.h"

#include <cstdint>

class CMapManager
{
public:
	CMapManager();
	virtual ~CMapManager();

	bool  IsMapReady() const;                       // false: no map
	float GetHeight(float x, float y);              // 0 without a map
	void  EnableSoftwareTiling(bool bEnable);
	void  RenderBeforeLensFlare();
	void  RenderCloud();
	void  BeginEnvironment();
	void  SetCharacterDirLight();
	void  SetBackgroundDirLight();
	void  EndEnvironment();
	void  RenderAfterLensFlare();
};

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
