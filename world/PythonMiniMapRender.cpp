// The mini-map's and the atlas's drawing: the 3 x 3 block grid through the round mask, the mark
// quads batched into one vertex list, the arrow, the camera cone and the animated marks, and the
// atlas picture with its points, waypoints, guild areas and the blinking player mark.
#include "world/PythonMiniMap.h"

#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateSaveGuard.h"
#include "world/PythonBackground.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Folds an angle of any size into one positive turn. std::fmod keeps the sign of its input, so
	// -90 stays -90 and needs the added 360 to become 270, while 450 gives 90 directly.
	float FoldDegrees(float fDegrees)
	{
		float f = std::fmod(fDegrees, 360.0f);
		if (f < 0.0f)
			f += 360.0f;
		return f;
	}

	// The colour scaled by a factor, alpha kept.
	uint32_t ScaleColor(uint32_t dwARGB, float fFactor)
	{
		// Clamping before the conversion keeps a brightened channel inside its 8 bits; otherwise
		// it would spill into its neighbour when the channels are packed. 200 times 1.5 is 300 and
		// becomes 255. Fractions are cut off, not rounded.
		auto Channel = [fFactor](uint32_t c) { return uint32_t(std::clamp(float(c) * fFactor, 0.0f, 255.0f)); };
		return (dwARGB & 0xFF000000) | (Channel((dwARGB >> 16) & 0xFF) << 16) | (Channel((dwARGB >> 8) & 0xFF) << 8) | Channel(dwARGB & 0xFF);
	}

	void DrawCentered(CGraphicExpandedImageInstance& rkImage, float fX, float fY)
	{
		if (rkImage.IsEmpty())
			return;
		// The image is placed by its top left corner, so half its size is taken off: a 32 pixel
		// wide image centred on x = 100 starts at 84.
		rkImage.SetPosition(fX - float(rkImage.GetWidth()) * 0.5f, fY - float(rkImage.GetHeight()) * 0.5f);
		rkImage.Render();
	}
}

// Queues one mark as two triangles, six vertices, in m_kVertexMarks; nothing is drawn until
// __FlushMarkVertices. The position is the top left corner of the mark, not its centre, unlike in
// DrawCentered.
void CPythonMiniMap::AddMarkQuad(float fX, float fY, uint32_t dwColor)
{
	if (m_kWhiteMark.IsEmpty())
		return;
	CGraphicImage* pkImage = m_kWhiteMark.GetGraphicImagePointer();
	const CGraphicTexture& c_rkTexture = *m_kWhiteMark.GetTexturePointer();
	const float c_fTexW = float(c_rkTexture.GetImageDescWidth()), c_fTexH = float(c_rkTexture.GetImageDescHeight());
	// Guards the divisions below; the negated form also turns away NaN.
	if (!(c_fTexW > 0.0f) || !(c_fTexH > 0.0f))
		return;
	// The mark may be just a part of a larger texture, so its coordinates come from the image
	// rectangle. A rectangle from 16 to 24 in a texture 64 wide gives u from 0.25 to 0.375.
	const SImageRect& c_rkRect = pkImage->GetRect();
	const float c_fU0 = float(c_rkRect.iLeft) / c_fTexW, c_fV0 = float(c_rkRect.iTop) / c_fTexH;
	const float c_fU1 = float(c_rkRect.iRight) / c_fTexW, c_fV1 = float(c_rkRect.iBottom) / c_fTexH;
	// Shifted by half a pixel because pixel centres lie on whole coordinates in Direct3D 9, which
	// lines texels up with pixels. A mark 4 wide at x = 10 spans 9.5 to 13.5 and covers pixels 10
	// to 13.
	const float c_fLeft = fX - 0.5f, c_fTop = fY - 0.5f;
	const float c_fRight = fX + float(m_kWhiteMark.GetWidth()) - 0.5f, c_fBottom = fY + float(m_kWhiteMark.GetHeight()) - 0.5f;
	const SPDTVertex c_kTopLeft{c_fLeft, c_fTop, 0.0f, dwColor, c_fU0, c_fV0};
	const SPDTVertex c_kBottomLeft{c_fLeft, c_fBottom, 0.0f, dwColor, c_fU0, c_fV1};
	const SPDTVertex c_kTopRight{c_fRight, c_fTop, 0.0f, dwColor, c_fU1, c_fV0};
	const SPDTVertex c_kBottomRight{c_fRight, c_fBottom, 0.0f, dwColor, c_fU1, c_fV1};
	// Both triangles run in the same direction, so culling treats the two halves of the quad
	// alike.
	m_kVertexMarks.insert(m_kVertexMarks.end(), {c_kTopLeft, c_kBottomLeft, c_kTopRight, c_kBottomLeft, c_kBottomRight, c_kTopRight});
}

void CPythonMiniMap::__FlushMarkVertices()
{
	if (m_kVertexMarks.empty() || m_kWhiteMark.IsEmpty())
	{
		// The list is emptied even when nothing can be drawn, so old marks do not pile up and
		// appear in a later frame.
		m_kVertexMarks.clear();
		return;
	}
	CStateManager& sm = STATEMANAGER;
	CStateSaveGuard kStates;
	// The texture is multiplied by the vertex colour, which lets one white image serve marks of
	// every colour in a single batch.
	kStates.SaveTextureStageModulate(0, D3DTA_DIFFUSE);
	kStates.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	m_kWhiteMark.GetImageTexture().SetTextureStage(0);
	sm.SetTexture(1, nullptr);
	sm.SetFVF(PDT_FVF);
	// Draws the list in pieces of at most MARK_VERTEX_CHUNK vertices. That constant must stay a
	// multiple of 3, or a triangle would be torn across two draw calls.
	for (size_t uStart = 0; uStart < m_kVertexMarks.size(); uStart += MARK_VERTEX_CHUNK)
	{
		const size_t c_uCount = std::min<size_t>(MARK_VERTEX_CHUNK, m_kVertexMarks.size() - uStart);
		sm.DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(c_uCount / 3), &m_kVertexMarks[uStart], sizeof(SPDTVertex));
	}
	kStates.Restore();
	m_kVertexMarks.clear();
}

// The frame depends on the clock alone and not on the mark, so target marks animate in step. The
// two methods below work the same way with their own image arrays.
void CPythonMiniMap::__RenderTargetMark(float fX, float fY)
{
	DrawCentered(m_akTargetMarkImage[GetTargetMarkFrame(__Now())], fX, fY);
}

void CPythonMiniMap::__RenderMiniWayPointMark(float fX, float fY)
{
	DrawCentered(m_akMiniWayPointImage[GetMiniWayPointFrame(__Now())], fX, fY);
}

void CPythonMiniMap::__RenderTargetAnimation(float fX, float fY)
{
	DrawCentered(m_akWayPointImage[GetWayPointFrame(__Now())], fX, fY);
}

// Paints back to front: the block grid, the batched marks, the player arrow, the target marks and
// last the camera cone. The background's IsInstance test has to stay first, since the last
// condition uses its instance.
void CPythonMiniMap::Render(float fScreenX, float fScreenY)
{
	if (!CPythonBackground::IsInstance() || !m_bShow || !CPythonBackground::Instance().IsMapReady())
		return;
	// The matrices are rebuilt here only when the screen position changes, so a caller may pass
	// the same position every frame at little cost.
	if (fScreenX != m_fScreenX || fScreenY != m_fScreenY)
	{
		m_fScreenX = fScreenX;
		m_fScreenY = fScreenY;
		__RecomputeMatrices();
	}

	CStateManager& sm = STATEMANAGER;
	// Stage 0: the block's texture, point sampled and clamped; stage 1: the round mask over the
	// screen position.
	CStateSaveGuard kMap;
	kMap.SaveSamplerStates(0, {{D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
	                           {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}});
	kMap.SaveSamplerStates(1, {{D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
	                           {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}});
	// Opaque black, used as the colour of blocks that have no texture.
	kMap.SaveRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
	kMap.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
	                                {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	const bool c_bMask = !m_kFilterImage.IsEmpty();
	if (c_bMask)
	{
		// Stage 1 derives its texture coordinates from the camera-space position through
		// m_kMatMiniMapTexture, so one mask spans all nine blocks. Colour passes through from
		// stage 0 and only alpha is taken from the mask.
		kMap.SaveTextureStageStates(1, {{D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION},
		                                {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}, {D3DTSS_COLORARG1, D3DTA_CURRENT},
		                                {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
		                                {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
		kMap.SaveTransform(D3DTS_TEXTURE1, &m_kMatMiniMapTexture);
		m_kFilterImage.GetTexturePointer()->SetTextureStage(1);
	}
	else
		kMap.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

	kMap.SaveTransform(D3DTS_WORLD, &m_kMatWorld);
	sm.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
	if (m_bBuffers)
	{
		// The stride of 20 bytes is three position floats plus two texture floats, and must agree
		// with the vertex format set above.
		m_kMiniMapVertexBuffer.SetStream(20);
		m_kMiniMapIndexBuffer.SetIndices();
		for (uint32_t i = 0; i < 9; ++i)
		{
			const CGraphicTexture* c_pkTexture = m_lpMiniMapTexture[i];
			if (c_pkTexture && !c_pkTexture->IsEmpty())
			{
				// Set again for each textured block, because an empty block before it may have
				// switched the colour source to the texture factor.
				sm.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
				c_pkTexture->SetTextureStage(0);
			}
			else
			{
				sm.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
				sm.SetTexture(0, nullptr);
			}
			// Nine quads of 4 vertices make the 36, and each quad takes 6 indices, so block 4
			// starts at index 24.
			sm.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 36, i * 6, 2);	// the indices carry each quad's first vertex
		}
	}
	sm.SetTexture(1, nullptr);
	kMap.Restore();

	// The marks: monsters, players and the party only from scale 2 up; NPCs and warps always.
	IMiniMapCharacterSource& rkSource = MiniMapCharacters();
	// Mark positions are used as they stand, so the grid's world matrix must not act on them.
	SMatrix kIdentity;
	MatrixIdentity(&kIdentity);
	CStateSaveGuard kMarksWorld;
	kMarksWorld.SaveTransform(D3DTS_WORLD, &kIdentity);
	if (m_fScale >= 2.0f)
	{
		const uint32_t c_dwMonster = rkSource.GetIndexedNameColor(COLOR_MONSTER);
		for (const SMarkPosition& c_rk : m_kMonsterPositions)
			AddMarkQuad(c_rk.m_fX, c_rk.m_fY, c_dwMonster);
		for (const SMarkPosition& c_rk : m_kOtherPCPositions)
			AddMarkQuad(c_rk.m_fX, c_rk.m_fY, rkSource.GetIndexedNameColor(uint32_t(c_rk.m_iColorIndex)));
		const float    c_fSeconds = float(__Now()) / 1000.0f;
		// The sine term swings the factor between 0.6 and 1.0, so party marks pulse about once a
		// second: at sine 0 the factor is 1/5 + 0.6 = 0.8.
		const uint32_t c_dwParty  = ScaleColor(rkSource.GetIndexedNameColor(COLOR_PARTY), (std::sin(6.0f * c_fSeconds) + 1.0f) / 5.0f + 0.6f);
		for (const SMarkPosition& c_rk : m_kPartyPositions)
			AddMarkQuad(c_rk.m_fX, c_rk.m_fY, c_dwParty);
	}
	const uint32_t c_dwNPC = rkSource.GetIndexedNameColor(COLOR_NPC), c_dwWarp = rkSource.GetIndexedNameColor(COLOR_WARP);
	for (const SMarkPosition& c_rk : m_kNPCPositions)
		AddMarkQuad(c_rk.m_fX, c_rk.m_fY, c_dwNPC);
	for (const SMarkPosition& c_rk : m_kWarpPositions)
		AddMarkQuad(c_rk.m_fX, c_rk.m_fY, c_dwWarp);
	// Must run before the world matrix is restored, since the queued quads are only drawn here.
	__FlushMarkVertices();
	kMarksWorld.Restore();

	IMiniMapCharacterSource::SCharacter kMain;
	// Without a main character the arrow keeps its last rotation and is still drawn. With one, it
	// turns against the character's angle from a half turn: 0 gives 180, 90 gives 90 and 270 gives
	// 270.
	if (rkSource.GetMainCharacter(&kMain))
		m_kPlayerMark.SetRotation(FoldDegrees(540.0f - kMain.fRotation));
	m_kPlayerMark.Render();
	for (const SWayPoint& c_rk : m_kWayPoints)
		if (c_rk.m_byType == TYPE_TARGET_MARK && c_rk.m_fMiniMapX > 0.0f && c_rk.m_fMiniMapY > 0.0f)
			__RenderTargetMark(c_rk.m_fMiniMapX, c_rk.m_fMiniMapY);
	m_kCameraImage.SetRotation(rkSource.GetCameraRotation());
	m_kCameraImage.Render();
}

void CPythonMiniMap::RenderAtlas(float fScreenX, float fScreenY)
{
	if (!m_bShowAtlas)
		return;
	if (fScreenX != m_fAtlasScreenX || fScreenY != m_fAtlasScreenY)
	{
		m_fAtlasScreenX = fScreenX;
		m_fAtlasScreenY = fScreenY;
	}
	// Built on every call, so a changed scale takes effect even when the window has not moved. The
	// offset sits in the fourth row: with scale 0.5 and screen x 100, atlas x 60 lands on 130.
	MatrixScaling(&m_kMatAtlas, m_fAtlasScale, m_fAtlasScale, 1.0f);
	m_kMatAtlas.m[3][0] = m_fAtlasScreenX;
	m_kMatAtlas.m[3][1] = m_fAtlasScreenY;

	CStateManager& sm = STATEMANAGER;
	// Two guards, because they end at different times: the drawing states go back before the
	// player mark, the world matrix only after it.
	CStateSaveGuard kWorld;
	kWorld.SaveTransform(D3DTS_WORLD, &m_kMatAtlas);
	CStateSaveGuard kStates;
	kStates.SaveSamplerStates(0, {{D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT}});
	m_kAtlasImage.Render();

	IMiniMapCharacterSource& rkSource = MiniMapCharacters();
	// The white mark is tinted by the texture factor, so changing that one state recolours a whole
	// group of marks.
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_TFACTOR},
	                                   {D3DTSS_COLOROP, D3DTOP_MODULATE}});
	kStates.SaveRenderState(D3DRS_TEXTUREFACTOR, rkSource.GetIndexedNameColor(COLOR_NPC));
	for (const SWayPoint& c_rk : m_kAtlasNPCMarks)
	{
		m_kWhiteMark.SetPosition(c_rk.m_fAtlasX, c_rk.m_fAtlasY);
		m_kWhiteMark.Render();
	}
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, rkSource.GetIndexedNameColor(COLOR_WARP));
	for (const SWayPoint& c_rk : m_kAtlasWarpMarks)
	{
		m_kWhiteMark.SetPosition(c_rk.m_fAtlasX, c_rk.m_fAtlasY);
		m_kWhiteMark.Render();
	}

	// Set directly on the state manager, because kStates already holds the earlier filter values
	// and puts them back on Restore.
	sm.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
	sm.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, rkSource.GetIndexedNameColor(COLOR_WAYPOINT));
	for (const SWayPoint& c_rk : m_kWayPoints)
	{
		// Waypoints without a positive atlas position are left out; NaN fails this test as well.
		if (!(c_rk.m_fAtlasX > 0.0f) || !(c_rk.m_fAtlasY > 0.0f))
			continue;
		if (c_rk.m_byType == TYPE_TARGET_MARK)
			__RenderMiniWayPointMark(c_rk.m_fAtlasX, c_rk.m_fAtlasY);
		else
			__RenderTargetAnimation(c_rk.m_fAtlasX, c_rk.m_fAtlasY);
	}
	kStates.Restore();

	if (IsAtlasPlayerMarkShown(__Now()))
		m_kAtlasPlayerMark.Render();
	kWorld.Restore();

	// The guild areas in screen pixels, centred on their rectangles.
	for (const SGuildArea& c_rk : m_kGuildAreas)
	{
		if (m_kGuildAreaImage.IsEmpty())
			break;
		// The atlas matrix is gone by now, so the screen position is added by hand. With edges 10
		// and 50, an image 20 wide and screen x 100, the left side is 30 - 10 + 100 = 120.
		const float c_fX = (c_rk.m_fAtlasLeft + c_rk.m_fAtlasRight) * 0.5f - float(m_kGuildAreaImage.GetWidth()) * 0.5f + fScreenX;
		const float c_fY = (c_rk.m_fAtlasTop + c_rk.m_fAtlasBottom) * 0.5f - float(m_kGuildAreaImage.GetHeight()) * 0.5f + fScreenY;
		m_kGuildAreaImage.SetPosition(c_fX, c_fY);
		m_kGuildAreaImage.Render();
	}
}
