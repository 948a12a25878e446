/*
 * Builds a quadtree over a square grid of terrain patch proxies and walks it to gather the leaves
 * a camera can see. BuildTerrainQuadTree makes the root and SubDivideNode splits it down to single
 * proxies; UpdateQuadTreeBounds then fills the spheres that CollectVisiblePatches tests, so it has
 * to run after the patches change and before a collection. Building and bounds must use the same
 * iSide, because proxies are addressed as x + y * iSide in both.
 */
#include "world/TerrainQuadtree.h"

#include "base/Debug.h"
#include "graphics/Frustum.h"
#include "world/TerrainPatch.h"

#include <algorithm>
#include <cmath>

// Each child deletes its own children in turn, so deleting the root frees the whole tree; an
// absent quadrant is null, which delete ignores.
CTerrainQuadtreeNode::~CTerrainQuadtreeNode()
{
	delete NW_Node;
	delete NE_Node;
	delete SW_Node;
	delete SE_Node;
}

CTerrainQuadtreeNode* AllocQuadTreeNode(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t iSide)
{
	if (x0 > x1 || y0 > y1)
		return nullptr;
	auto* pkNode     = new CTerrainQuadtreeNode;
	pkNode->x0       = x0;
	pkNode->y0       = y0;
	pkNode->x1       = x1;
	pkNode->y1       = y1;
	// The larger side counts, so a 2 x 1 strip has Size 2 and is split again; only a single proxy
	// gets Size 1.
	pkNode->Size     = std::max(x1 - x0 + 1, y1 - y0 + 1);
	pkNode->PatchNum = x0 + y0 * iSide;
	return pkNode;
}

void SubDivideNode(CTerrainQuadtreeNode* pkNode, int32_t iSide)
{
	if (!pkNode || pkNode->Size <= 1)
		return;
	// The west and north children take h proxies and the others the rest: 5 columns give h = 2, so
	// 0..1 and 2..4. A 2 x 1 node has h = 1, and its two southern rectangles are empty and become
	// null.
	const int32_t h  = pkNode->Size / 2;
	const int32_t x0 = pkNode->x0, y0 = pkNode->y0, x1 = pkNode->x1, y1 = pkNode->y1;
	pkNode->NW_Node = AllocQuadTreeNode(x0, y0, std::min(x0 + h - 1, x1), std::min(y0 + h - 1, y1), iSide);
	pkNode->NE_Node = AllocQuadTreeNode(x0 + h, y0, x1, std::min(y0 + h - 1, y1), iSide);
	pkNode->SW_Node = AllocQuadTreeNode(x0, y0 + h, std::min(x0 + h - 1, x1), y1, iSide);
	pkNode->SE_Node = AllocQuadTreeNode(x0 + h, y0 + h, x1, y1, iSide);
	for (CTerrainQuadtreeNode* pk : {pkNode->NW_Node, pkNode->NE_Node, pkNode->SW_Node, pkNode->SE_Node})
		SubDivideNode(pk, iSide);
}

CTerrainQuadtreeNode* BuildTerrainQuadTree(int32_t iSide)
{
	if (iSide <= 0)
	{
		TraceError("MapOutdoor::BuildQuadTree : m_wPatchCount is zero, you must call ConvertPatchSplat before call this method.");
		return nullptr;
	}
	CTerrainQuadtreeNode* pkRoot = AllocQuadTreeNode(0, 0, iSide - 1, iSide - 1, iSide);
	if (!pkRoot)
	{
		TraceError("CMapOutdoor::BuildQuadTree() RootNode is NULL");
		return nullptr;
	}
	SubDivideNode(pkRoot, iSide);
	return pkRoot;
}

// The box starts from the first used proxy of the rectangle (not from the origin, which would
// swell a node's sphere whenever its top-left proxy is unused); none used: a point at the origin.
void UpdateQuadTreeBounds(CTerrainQuadtreeNode* pkNode, const CTerrainPatchProxy* c_pkProxies, int32_t iSide)
{
	if (!pkNode)
		return;
	bool  bAny = false;
	float afMin[3] = {0, 0, 0}, afMax[3] = {0, 0, 0};
	for (int32_t y = pkNode->y0; y <= pkNode->y1; ++y)
		for (int32_t x = pkNode->x0; x <= pkNode->x1; ++x)
		{
			// Each node scans its whole rectangle instead of merging its children, so every tree
			// level visits the proxies again.
			const CTerrainPatchProxy& rkProxy = c_pkProxies[x + y * iSide];
			const CTerrainPatch*      c_pk    = rkProxy.GetTerrainPatchPtr();
			if (!rkProxy.isUsed() || !c_pk)
				continue;
			const float afLo[3] = {c_pk->GetMinX(), c_pk->GetMinY(), c_pk->GetMinZ()};
			const float afHi[3] = {c_pk->GetMaxX(), c_pk->GetMaxY(), c_pk->GetMaxZ()};
			for (int i = 0; i < 3; ++i)
			{
				afMin[i] = bAny ? std::min(afMin[i], afLo[i]) : afLo[i];
				afMax[i] = bAny ? std::max(afMax[i], afHi[i]) : afHi[i];
			}
			bAny = true;
		}
	pkNode->center = SVector3((afMin[0] + afMax[0]) * 0.5f, (afMin[1] + afMax[1]) * 0.5f, (afMin[2] + afMax[2]) * 0.5f);
	const float dx = afMax[0] - afMin[0], dy = afMax[1] - afMin[1], dz = afMax[2] - afMin[2];
	// Half the box diagonal, so the sphere encloses the box: sides 6, 8 and 0 give a radius of 5.
	pkNode->radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
	for (CTerrainQuadtreeNode* pk : {pkNode->NW_Node, pkNode->NE_Node, pkNode->SW_Node, pkNode->SE_Node})
		UpdateQuadTreeBounds(pk, c_pkProxies, iSide);
}

void CollectVisiblePatches(const CTerrainQuadtreeNode* c_pkNode, const SPlane* c_pkPlanes, bool bTest,
                           CTerrainPatchProxy* pkProxies, float fEyeX, float fEyeY,
                           std::vector<TTerrainRenderEntry>* pvecOut)
{
	if (!c_pkNode)
		return;
	// bTest is passed by value, so clearing it for a node fully inside affects only the walk below
	// that node.
	if (bTest && c_pkPlanes)
	{
		const int iState = IsSphereInFrustum(c_pkPlanes, c_pkNode->center, c_pkNode->radius);
		if (iState == 0)
			return;
		if (iState == 2)
			bTest = false;
	}
	if (c_pkNode->Size == 1)
	{
		CTerrainPatchProxy& rkProxy = pkProxies[c_pkNode->PatchNum];
		if (!rkProxy.isUsed())
			return;
		rkProxy.SetCenterPosition(c_pkNode->center);
		// The centre is in map y, the eye in world y: their sum is the y distance.
		const float fKey = std::max(std::fabs(c_pkNode->center.x - fEyeX), std::fabs(c_pkNode->center.y + fEyeY));
		// A centre at (100, 50) and an eye at (60, -20) are 40 and 30 apart, so the key is 40.
		// Entries arrive in tree order, unsorted.
		pvecOut->emplace_back(fKey, uint32_t(c_pkNode->PatchNum));
		return;
	}
	for (const CTerrainQuadtreeNode* c_pk : {c_pkNode->NW_Node, c_pkNode->NE_Node, c_pkNode->SW_Node, c_pkNode->SE_Node})
		CollectVisiblePatches(c_pk, c_pkPlanes, bTest, pkProxies, fEyeX, fEyeY, pvecOut);
}

void CollectQuadTreeLeaves(const CTerrainQuadtreeNode* c_pkNode, std::vector<const CTerrainQuadtreeNode*>* pvecOut)
{
	if (!c_pkNode)
		return;
	// Unused proxies are included here, unlike in CollectVisiblePatches.
	if (c_pkNode->Size == 1)
	{
		pvecOut->push_back(c_pkNode);
		return;
	}
	for (const CTerrainQuadtreeNode* c_pk : {c_pkNode->NW_Node, c_pkNode->NE_Node, c_pkNode->SW_Node, c_pkNode->SE_Node})
		CollectQuadTreeLeaves(c_pk, pvecOut);
}
