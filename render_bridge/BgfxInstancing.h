#pragma once
// Skin instancing, effect mesh instancing and the terrain batch as the rest of the engine sees
// them: the terrain pass record the terrain code hands over, and the counters of the last frame.
#include <cstdint>

struct SBgfxTexture;

// The layers of one terrain draw (712 bytes, copied per ring slot; the textures it names wait
// for the worker before they go). Matrices are texture-coordinate matrices in the engine's
// row-vector layout.
struct STerrainPassRecord
{
	uint32_t      uLayerCount;			// 0 to 6
	uint8_t       byFirstGroup;			// 1 for the first group of layers of a patch
	SBgfxTexture* apTiles[6];
	SBgfxTexture* apAlphaMaps[6];
	float         aafLayerMatrices[6][16];
	float         afBaseMatrix[16];
	uint8_t       byShadow;				// the terrain shadow map is used
	SBgfxTexture* pShadow;
	float         afShadowMatrix[16];
	uint8_t       byCharacterShadow;	// the character shadow map is used (only with the terrain shadow)
	SBgfxTexture* pCharacterShadow;
	float         afCharacterShadowMatrix[16];
};
static_assert(sizeof(void*) != 8 || sizeof(STerrainPassRecord) == 712, "the terrain pass record keeps its 712-byte shape");

namespace Bgfx
{
	struct SInstancingCounters
	{
		uint32_t uSkinPalette;		// skinned draws with their bones as uniforms
		uint32_t uSkinViaTexture;	// skinned draws of their own with their bones in the instance texture
		uint32_t uSkinBatchedDraws;	// skinned draws taken into batches
		uint32_t uSkinFastPath;		// of them, through the fast path
		uint32_t uSkinBatches;		// instanced submits of batches
		uint32_t uSkinInstances;	// instances those submits drew
		uint32_t uSkinDropped;		// batch instances without instance data room
		uint32_t uTexelOverflows;	// bone uploads that did not fit the instance texture
		uint32_t uTexelsUsed;		// the instance texture's cursor at the frame end
		uint32_t uEffectSubmits;	// instanced effect submits
		uint32_t uEffectInstances;	// effect instances drawn
		uint32_t uEffectDropped;	// effect instances without instance data room
		uint32_t uTerrainDraws;		// draws through the terrain batch
	};
	const SInstancingCounters& GetInstancingCounters();	// of the last frame ended

	// Layers per draw the terrain code may hand over: 6 while the batch is on and the diagnostic
	// terrain switch is off, else 0 (the terrain is then drawn layer by layer).
	int GetTerrainLayersPerDraw();
}
