#pragma once
// Interface board batching: while a board pass is open, image and text renderers append their
// quads here instead of drawing, and the pass end draws one triangle list per texture (split at
// 65532 vertices). With depth, the pass clears the depth buffer and sets depth and alpha tests
// so quads drawn out of order still cover each other. Main thread only.
#include "graphics/StateManager.h"

#include <cstdint>
#include <map>
#include <vector>

class CGraphicTexture;

using TBoardVertexMap = std::map<const CGraphicTexture*, std::vector<SPDTVertex>>;

void BeginBoardImageBatch();
void BeginBoardTextBatch();
void FlushBoardImageBatch();					// nothing unless the image batch is active
void FlushBoardTextBatches();					// nothing unless the text batch is active
bool BeginBoardPass(bool bUseDepth);			// false: a pass is already open, nothing changed
void EndBoardPass();							// nothing when no pass is open
bool IsBoardPassOpen();
uint64_t TakeBoardFlushTicks();				// profiler ticks the pass ends spent flushing since the last call
bool IsBoardImageBatchActive();
bool IsBoardTextBatchActive();

// Corners top-left, top-right, bottom-left, bottom-right; the texture may be null (diffuse only).
void AppendBoardImage(const CGraphicTexture* c_pkTexture, const SPDTVertex& c_rkTL, const SPDTVertex& c_rkTR,
                      const SPDTVertex& c_rkBL, const SPDTVertex& c_rkBR);
void ResetBoardImageCount();					// key counter to 0
// An image that must draw at once (its own blending or a mirrored cull mode) while the image
// batch is open: the quads batched so far are drawn first, so the image lands above what was
// handed in before it, and the batch opens again. The four corners take the board's near depth
// as batched quads do. Nothing when the batch is not open.
void FlushBoardImagesBeforeDirectDraw(SPDTVertex* pkCorners);

// The text renderer's maps, filled while the text batch is active: outlines, then glyphs.
TBoardVertexMap& GetBoardTextOutlineMap();
TBoardVertexMap& GetBoardTextGlyphMap();

// The window manager's board depth settings; a pass end resets both to (disabled, 0).
void  SetBoardDepthNear(bool bEnable, float fDepth);	// z of every appended image vertex
void  SetBoardDepthFar(bool bEnable, float fDepth);		// z the text renderer gives text vertices
bool  IsBoardDepthNearEnabled();
float GetBoardDepthNear();
bool  IsBoardDepthFarEnabled();
float GetBoardDepthFar();

// Observer of every board draw (texture bound on stage 0, vertices of the draw), called before
// the draw reaches the state cache; null (the default) for none.
using TBoardDrawObserver = void (*)(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkVertices, uint32_t uVertexCount);
void SetBoardDrawObserver(TBoardDrawObserver pfnObserver);

enum { BOARD_MAX_DRAW_VERTICES = 65532 };
