#pragma once
// An environment record: the background and character directional lights, the material, fog,
// the full-screen filter, the sky box with its gradient and clouds, and the lens flare, read from
// a ".msenv" group text. A new record holds the start values; the reader overwrites only what
// the file names.
#include "graphics/StateManager.h"

#include <cstdint>
#include <string>
#include <vector>

struct SEnvironmentColorPair
{
	SD3DColorValue kFrom{0.0f, 0.0f, 0.0f, 0.0f};
	SD3DColorValue kTo{0.0f, 0.0f, 0.0f, 0.0f};
};

struct SEnvironmentData
{
	enum { FACE_FRONT, FACE_BACK, FACE_LEFT, FACE_RIGHT, FACE_TOP, FACE_BOTTOM, FACE_COUNT };

	SEnvironmentData();

	int32_t        bDirLightsEnable[2];	// 0 background, 1 character
	SD3DLight      DirLights[2];
	SD3DMaterial   Material;

	int32_t        bFogEnable;
	int32_t        bDensityFog;
	float          m_fFogNearDistance;
	float          m_fFogFarDistance;
	SD3DColorValue FogColor;

	int32_t        bFilteringEnable;
	SD3DColorValue FilteringColor;
	uint8_t        byFilteringAlphaSrc;
	uint8_t        byFilteringAlphaDest;

	float          fWindStrength;

	float          v3SkyBoxScale[3];
	int32_t        bSkyBoxTextureRenderMode;
	uint8_t        bySkyBoxGradientLevelUpper;
	uint8_t        bySkyBoxGradientLevelLower;
	std::string    strSkyBoxFaceFileName[FACE_COUNT];
	float          v2CloudScale[2];
	float          fCloudHeight;
	float          v2CloudTextureScale[2];
	float          v2CloudSpeed[2];
	std::string    strCloudTextureFileName;
	SEnvironmentColorPair CloudGradientColor;
	std::vector<SEnvironmentColorPair> SkyBoxGradientColorVector;

	int32_t        bLensFlareEnable;
	SD3DColorValue LensFlareBrightnessColor;
	float          fLensFlareMaxBrightness;
	int32_t        bMainFlareEnable;
	std::string    strMainFlareTextureFileName;
	float          fMainFlareSize;

	int32_t        bReserve;

	// The fog distances under the view-distance fog limit (0.5 and 0.7 of it when it is set).
	float GetFogNearDistance() const;
	float GetFogFarDistance() const;
	// The fog colour as the device takes it: ARGB, each channel x 255, 255 at or above 1.
	uint32_t GetFogColorARGB() const;
};

SEnvironmentData* NewEnvironmentData();
void              DeleteEnvironmentData(SEnvironmentData* pkData);	// null is ignored

// The view-distance fog limit: 0 (none) for a far clip of 25600 or more, else the far clip.
void  SetFogDistanceLimit(float fDistance);
float GetFogDistanceLimit();

// Reads the file into the record (the groups directionallight, material, fog, filter, skybox,
// lensflare and the top-level "reserved"); false when the file cannot be read or its groups do
// not close. The memory form serves the fuzz target.
bool __LoadEnvironmentData(SEnvironmentData* pkData, const char* c_szFileName);
bool __LoadEnvironmentDataFromMemory(SEnvironmentData* pkData, const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
