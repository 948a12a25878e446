/*
 * Collects interface quads by texture during a board pass and draws them together when it ends.
 * BeginBoardPass opens the image and text batches; AppendBoardImage fills the image entries, while
 * the text maps are filled from outside through their getters. EndBoardPass flushes images, then
 * text, then puts the depth states back. Everything shares one static state, and textures are held
 * as plain pointers, so a texture must live until its quads are flushed.
 */
#include "graphics/BoardBatch.h"

#include "base/Profiler.h"
#include "graphics/GraphicTexture.h"
#include "graphics/Screen.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <functional>

namespace
{
	struct SImageEntry
	{
		const CGraphicTexture*  c_pkTexture = nullptr;
		// The image counter's value when this texture was first used in the batch; it decides the
		// drawing order.
		uint32_t                dwKey       = 0;
		std::vector<SPDTVertex> vecVertices;
	};

	struct SBoardState
	{
		bool                     bImageActive = false;
		bool                     bTextActive  = false;
		std::vector<SImageEntry> vecEntries;	// storage kept between passes
		// Entries below this index belong to the current batch; those above it are spare and keep
		// their vertex storage.
		uint32_t                 uInUse       = 0;
		// Index of the entry appended to last, tried first because neighbouring images often share
		// a texture.
		uint32_t                 uLastUsed    = 0;
		// Counts appended images, not textures. A flush does not reset it; only
		// ResetBoardImageCount does.
		uint32_t                 dwKeyCounter = 0;
		TBoardVertexMap          mapOutline;
		TBoardVertexMap          mapGlyph;
		bool                     bNearEnabled = false, bFarEnabled = false;
		float                    fNear = 0.0f, fFar = 0.0f;
		bool                     bPassOpen    = false;
		bool                     bPassDepth   = false;
		TBoardDrawObserver       pfnObserver  = nullptr;
	};

	SBoardState& Board()
	{
		static SBoardState s_kState;
		return s_kState;
	}

	// The depth states of an open pass with depth, put back by EndBoardPass.
	CStateSaveGuard& PassDepthStates()
	{
		// Static because the states are saved in BeginBoardPass and restored in EndBoardPass, so
		// the guard must outlive both calls.
		static CStateSaveGuard s_kStates;
		return s_kStates;
	}

	// Triangle-list user-pointer draws of at most 65532 vertices each; a run's primitive count is
	// its vertex count divided by 3 (a trailing partial triangle is not drawn).
	void DrawVertexList(const CGraphicTexture* c_pkTexture, const std::vector<SPDTVertex>& c_rvec)
	{
		const size_t c_uTotal = c_rvec.size();
		// The limit divides by 6, so a split does not cut an image quad: 11000 quads make 66000
		// vertices, drawn as 65532 and then 468.
		for (size_t uFirst = 0; uFirst < c_uTotal; uFirst += BOARD_MAX_DRAW_VERTICES)
		{
			const uint32_t c_uCount = uint32_t(std::min<size_t>(BOARD_MAX_DRAW_VERTICES, c_uTotal - uFirst));
			if (Board().pfnObserver)
				Board().pfnObserver(c_pkTexture, c_rvec.data() + uFirst, c_uCount);
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, c_uCount / 3, c_rvec.data() + uFirst, sizeof(SPDTVertex));
		}
	}

	bool MapHasVertices(const TBoardVertexMap& c_rmap)
	{
		// A map that is not empty may still have nothing to draw, since DrawMap clears the vertex
		// lists but leaves their keys.
		for (const auto& c_rkPair : c_rmap)
			if (!c_rkPair.second.empty())
				return true;
		return false;
	}

	void DrawMap(TBoardVertexMap& rmap)
	{
		for (auto& rkPair : rmap)
		{
			// Skipped before the key is used: a key left from an earlier pass may point to a
			// texture that is gone.
			if (rkPair.second.empty())
				continue;
			if (rkPair.first)
				rkPair.first->SetTextureStage(0);
			else
				STATEMANAGER.SetTexture(0, nullptr);
			DrawVertexList(rkPair.first, rkPair.second);
			rkPair.second.clear();
		}
	}
}

void BeginBoardImageBatch() { Board().bImageActive = true; }
void BeginBoardTextBatch()  { Board().bTextActive = true; }
bool IsBoardImageBatchActive() { return Board().bImageActive; }
bool IsBoardTextBatchActive()  { return Board().bTextActive; }
bool IsBoardPassOpen()         { return Board().bPassOpen; }
void ResetBoardImageCount()    { Board().dwKeyCounter = 0; }
TBoardVertexMap& GetBoardTextOutlineMap() { return Board().mapOutline; }
TBoardVertexMap& GetBoardTextGlyphMap()   { return Board().mapGlyph; }

void  SetBoardDepthNear(bool bEnable, float fDepth) { Board().bNearEnabled = bEnable; Board().fNear = fDepth; }
void  SetBoardDepthFar(bool bEnable, float fDepth)  { Board().bFarEnabled = bEnable; Board().fFar = fDepth; }
bool  IsBoardDepthNearEnabled() { return Board().bNearEnabled; }
float GetBoardDepthNear()       { return Board().fNear; }
bool  IsBoardDepthFarEnabled()  { return Board().bFarEnabled; }
float GetBoardDepthFar()        { return Board().fFar; }
void  SetBoardDrawObserver(TBoardDrawObserver pfnObserver) { Board().pfnObserver = pfnObserver; }

void AppendBoardImage(const CGraphicTexture* c_pkTexture, const SPDTVertex& c_rkTL, const SPDTVertex& c_rkTR,
                      const SPDTVertex& c_rkBL, const SPDTVertex& c_rkBR)
{
	SBoardState& rk = Board();
	SImageEntry* pkEntry = nullptr;
	// The index test matters after a flush, when uLastUsed is 0 but no entry is in use.
	if (rk.uLastUsed < rk.uInUse && rk.vecEntries[rk.uLastUsed].c_pkTexture == c_pkTexture)
		pkEntry = &rk.vecEntries[rk.uLastUsed];
	for (uint32_t i = 0; !pkEntry && i < rk.uInUse; ++i)
		if (rk.vecEntries[i].c_pkTexture == c_pkTexture)
		{
			pkEntry = &rk.vecEntries[i];
			rk.uLastUsed = i;
		}
	if (!pkEntry)
	{
		if (rk.uInUse == rk.vecEntries.size())
			rk.vecEntries.resize(rk.vecEntries.size() + 1);
		rk.uLastUsed = rk.uInUse++;
		pkEntry = &rk.vecEntries[rk.uLastUsed];
		pkEntry->c_pkTexture = c_pkTexture;
		// Images with textures A, B, A give A key 0 and B key 1 and leave the counter at 3. The
		// flush then draws B before A.
		pkEntry->dwKey       = rk.dwKeyCounter;
		pkEntry->vecVertices.clear();
	}
	++rk.dwKeyCounter;

	const size_t c_uAt = pkEntry->vecVertices.size();
	pkEntry->vecVertices.resize(c_uAt + 6);
	SPDTVertex* pk = pkEntry->vecVertices.data() + c_uAt;
	// Both triangles wind the same way, so culling treats the halves of a quad alike.
	pk[0] = c_rkTL; pk[1] = c_rkBL; pk[2] = c_rkTR;
	pk[3] = c_rkBL; pk[4] = c_rkBR; pk[5] = c_rkTR;
	// Depth is stamped at append time, so a later SetBoardDepthNear does not move quads already
	// batched.
	if (rk.bNearEnabled)
		for (int i = 0; i < 6; ++i)
			pk[i].z = rk.fNear;
}

void FlushBoardImageBatch()
{
	SBoardState& rk = Board();
	if (!rk.bImageActive)
		return;
	// Cleared even when nothing was batched; appending does not raise it again.
	rk.bImageActive = false;
	if (rk.uInUse == 0)
		return;

	// Untextured first; then the highest key first (the texture used first is drawn last);
	// equal keys by texture address, lowest first.
	std::vector<SImageEntry*> vecOrder(rk.uInUse);
	// These pointers lead into vecEntries, so nothing may append during the flush: growing the
	// vector would leave them dangling.
	for (uint32_t i = 0; i < rk.uInUse; ++i)
		vecOrder[i] = &rk.vecEntries[i];
	std::sort(vecOrder.begin(), vecOrder.end(), [](const SImageEntry* a, const SImageEntry* b) {
		if ((a->c_pkTexture == nullptr) != (b->c_pkTexture == nullptr))
			return a->c_pkTexture == nullptr;
		if (a->dwKey != b->dwKey)
			return a->dwKey > b->dwKey;
		// Keys can tie when ResetBoardImageCount is called in the middle of a batch; std::less
		// gives unrelated pointers a defined order.
		return std::less<const CGraphicTexture*>()(a->c_pkTexture, b->c_pkTexture);
	});

	STATEMANAGER.SetTexture(1, nullptr);
	STATEMANAGER.SetFVF(PDT_FVF);
	for (SImageEntry* pkEntry : vecOrder)
	{
		if (!pkEntry->vecVertices.empty())
		{
			if (pkEntry->c_pkTexture)
			{
				pkEntry->c_pkTexture->SetTextureStage(0);
				DrawVertexList(pkEntry->c_pkTexture, pkEntry->vecVertices);
			}
			else
			{
				STATEMANAGER.SetTexture(0, nullptr);
				// Scoped to this one draw, so the guard has ended before the textured entries
				// follow.
				SDiffuseOnlyStageGuard kGuard;
				DrawVertexList(nullptr, pkEntry->vecVertices);
			}
		}
		pkEntry->vecVertices.clear();
		pkEntry->c_pkTexture = nullptr;
	}
	rk.uInUse    = 0;
	rk.uLastUsed = 0;
}

void FlushBoardImagesBeforeDirectDraw(SPDTVertex* pkCorners)
{
	SBoardState& rk = Board();
	if (!rk.bImageActive)
		return;
	FlushBoardImageBatch();
	// The flush has just dropped the flag; without this, the end of the pass would skip all images
	// appended from here on.
	rk.bImageActive = true;
	if (rk.bNearEnabled && pkCorners)
		for (int i = 0; i < 4; ++i)
			pkCorners[i].z = rk.fNear;
}

void FlushBoardTextBatches()
{
	SBoardState& rk = Board();
	if (!rk.bTextActive)
		return;
	rk.bTextActive = false;
	if (!MapHasVertices(rk.mapOutline) && !MapHasVertices(rk.mapGlyph))
		return;

	CStateManager&  rkStates = STATEMANAGER;
	CStateSaveGuard kBlend;
	// These two states differ from those BeginBoardPass saves. That matters because this runs
	// inside an open pass and the state cache holds one saved level per state.
	kBlend.SaveRenderStates({{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	const uint32_t c_dwFog = rkStates.GetRenderState(D3DRS_FOGENABLE), c_dwLighting = rkStates.GetRenderState(D3DRS_LIGHTING);
	rkStates.SetRenderState(D3DRS_FOGENABLE, 0);
	rkStates.SetRenderState(D3DRS_LIGHTING, 0);
	rkStates.SetFVF(PDT_FVF);
	rkStates.SetTextureStageModulate(0, D3DTA_DIFFUSE);
	// Outlines go first so that the glyphs land on top of them.
	DrawMap(rk.mapOutline);
	DrawMap(rk.mapGlyph);
	kBlend.Restore();
	rkStates.SetRenderState(D3DRS_FOGENABLE, c_dwFog);
	rkStates.SetRenderState(D3DRS_LIGHTING, c_dwLighting);
}

namespace
{
	// Adds up over several passes until TakeBoardFlushTicks reads and zeroes it.
	uint64_t s_qwBoardFlushTicks = 0;
}

uint64_t TakeBoardFlushTicks()
{
	const uint64_t c_qwTicks = s_qwBoardFlushTicks;
	s_qwBoardFlushTicks = 0;
	return c_qwTicks;
}

bool BeginBoardPass(bool bUseDepth)
{
	SBoardState& rk = Board();
	// The state cache saves one level per state: a second open would lose the first saves.
	if (rk.bPassOpen)
		return false;
	rk.bPassOpen  = true;
	rk.bPassDepth = bUseDepth;
	if (bUseDepth)
	{
		CScreen().ClearDepthBuffer();
		CStateSaveGuard& rkStates = PassDepthStates();
		// The alpha test drops pixels with alpha 8 or less, which would otherwise write depth and
		// hide quads drawn later behind them. LESSEQUAL lets a later quad at equal depth draw over
		// an earlier one.
		rkStates.SaveRenderStates({{D3DRS_ZENABLE, 1}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
		                           {D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAREF, 8}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}});
	}
	BeginBoardImageBatch();
	BeginBoardTextBatch();
	return true;
}

void EndBoardPass()
{
	SBoardState& rk = Board();
	if (!rk.bPassOpen)
		return;
	ProfileScope kProfile("board pass");
	const uint64_t c_qwFlushStart = ProfileNow();
	// The batched quads are drawn only here, so both flushes must come before the depth and alpha
	// states are restored.
	FlushBoardImageBatch();
	FlushBoardTextBatches();
	s_qwBoardFlushTicks += ProfileNow() - c_qwFlushStart;
	// The image vertices already carry their depth; this keeps the settings from leaking into the
	// next pass.
	SetBoardDepthNear(false, 0.0f);
	SetBoardDepthFar(false, 0.0f);
	if (rk.bPassDepth)
	{
		PassDepthStates().Restore();
		rk.bPassDepth = false;
	}
	// Lowered last, so a BeginBoardPass call made during the flush is refused.
	rk.bPassOpen = false;
}
