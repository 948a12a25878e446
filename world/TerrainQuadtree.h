#pragma once
// The quadtree over the square window of patch proxies: leaves name one proxy, every node keeps
// the bounding sphere of the used proxies below it, and a walk against the view frustum collects
// the visible leaves (a subtree found fully inside is not tested again).
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <utility>
#include <vector>

class CTerrainPatchProxy;

class CTerrainQuadtreeNode
{
public:
	CTerrainQuadtreeNode() = default;
	virtual ~CTerrainQuadtreeNode();	// deletes the four children
	CTerrainQuadtreeNode(const CTerrainQuadtreeNode&)            = delete;
	CTerrainQuadtreeNode& operator=(const CTerrainQuadtreeNode&) = delete;

	int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;	// proxy rectangle, inclusive
	CTerrainQuadtreeNode* NW_Node = nullptr;	// top-left
	CTerrainQuadtreeNode* NE_Node = nullptr;	// top-right
	CTerrainQuadtreeNode* SW_Node = nullptr;	// bottom-left
	CTerrainQuadtreeNode* SE_Node = nullptr;	// bottom-right
	int32_t  Size     = 0;						// max(width, height); 1 for a leaf
	int32_t  PatchNum = 0;						// x0 + y0 x side
	SVector3 center   = SVector3(-1.0f, -1.0f, -1.0f);
	float    radius   = 0.0f;
};

// Null for an empty rectangle (x0 = x1 + 1 or y0 = y1 + 1).
CTerrainQuadtreeNode* AllocQuadTreeNode(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t iSide);
void                  SubDivideNode(CTerrainQuadtreeNode* pkNode, int32_t iSide);	// down to leaves
// The tree over side x side proxies; null (with its error line) for a side of 0.
CTerrainQuadtreeNode* BuildTerrainQuadTree(int32_t iSide);
// Node spheres from the bounds of the used proxies below each node (map y, as the patches keep it).
void UpdateQuadTreeBounds(CTerrainQuadtreeNode* pkNode, const CTerrainPatchProxy* c_pkProxies, int32_t iSide);

// A collected leaf: (key, proxy index); key = the larger axis distance to the eye.
using TTerrainRenderEntry = std::pair<float, uint32_t>;
// Appends the visible used leaves; null planes: every leaf is visible. The proxies take their
// leaf centres.
void CollectVisiblePatches(const CTerrainQuadtreeNode* c_pkNode, const SPlane* c_pkPlanes, bool bTest,
                           CTerrainPatchProxy* pkProxies, float fEyeX, float fEyeY,
                           std::vector<TTerrainRenderEntry>* pvecOut);
// Every leaf of the tree (for the reference collection: each proxy tested on its own).
void CollectQuadTreeLeaves(const CTerrainQuadtreeNode* c_pkNode, std::vector<const CTerrainQuadtreeNode*>* pvecOut);
