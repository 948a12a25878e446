/*
 * Draws one textured quad through the state cache; the corners go into the vertex stream first, so
 * a refusal returns before any binding or draw.
 */
#include "graphics/ImageQuad.h"

#include "graphics/GraphicImageTexture.h"

namespace
{
	constexpr uint32_t QUAD_INDEX_BUFFER = 5;	// 0, 2, 1, 2, 3, 1
}

bool DrawImageQuad(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkCorners)
{
	if (!SetPDTStreamVertices(c_pkCorners, 4))
		return false;
	SetSharedIndexBuffer(QUAD_INDEX_BUFFER);
	SetTextureStage(c_pkTexture, 0);
	STATEMANAGER.SetTexture(1, nullptr);
	STATEMANAGER.SetFVF(PDT_FVF);
	STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
	return true;
}
