#pragma once
// Skin instancing, effect mesh instancing and the terrain batch as the graphics core sees them:
// the counters of the last frame and the terrain batch's layer count (the terrain pass record
// the terrain draws carry is in XlatDrawCommand.h).
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>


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
		uint32_t uTerrainKeyedDraws;	// of them, with the program made for their key
	};
	const SInstancingCounters& GetInstancingCounters();	// of the last frame ended

	// Layers per draw the terrain code may hand over: 6 while the batch is on and the diagnostic
	// terrain switch is off, else 0 (the terrain is then drawn layer by layer).
	int GetTerrainLayersPerDraw();
}
