#pragma once
// The growth of a tree description into geometry: what CSpeedTreeRT::Compute keeps and its
// instances share. Nothing here changes after it is built.
#include "world/treekit/SpeedTreeRT.h"
#include "world/treekit/TreeDescription.h"

#include <cstdint>
#include <string>
#include <vector>

// A small, fully specified random stream (PCG-XSH-RR 32): the same seed gives the same
// numbers on every machine and library.
class CTreeRandom
{
public:
	explicit CTreeRandom(uint64_t qwSeed);
	uint32_t Next();
	float    Unit();	// 0 .. 1
	float    Signed();	// -1 .. 1
	uint32_t Below(uint32_t uBound);	// 0 .. uBound - 1; 0 for a bound of 0

private:
	uint64_t m_qwState = 0;
};

// Branches or fronds: shared vertices and per level either one joined strip (its start) or
// the first few separate strips.
struct STreeIndexedPart
{
	std::vector<float>    vecCoords;	// 3 per vertex
	std::vector<float>    vecNormals;
	std::vector<uint32_t> vecColours;
	std::vector<float>    vecTexCoords0;	// 2 per vertex
	std::vector<float>    vecTexCoords1;
	std::vector<float>    vecBaseColours;	// 3 per vertex, before light
	int                   iLevels = 0;

	bool                         bComposite = true;
	std::vector<uint16_t>        vecStrip;	// joined: every level is a start of it
	std::vector<uint16_t>        vecLevelLengths;	// joined: per level
	std::vector<const uint16_t*> vecStripStart;	// joined: one entry, the strip
	std::vector<uint16_t>        vecSeparateIndices;	// separate: strip after strip
	std::vector<uint16_t>        vecSeparateLengths;
	std::vector<const uint16_t*> vecSeparateStarts;
	std::vector<uint16_t>        vecLevelStripCounts;	// separate: per level

	size_t VertexCount() const { return vecCoords.size() / 3; }
};

struct STreeLeafLevel
{
	std::vector<float>        vecCentres;	// 3 per leaf
	std::vector<float>        vecNormals;
	std::vector<uint32_t>     vecColours;
	std::vector<uint16_t>     vecCornerSet;	// per leaf: (level * clusters + cluster) * 3 + size class
	std::vector<const float*> vecTexCoordPointers;	// per leaf: its cluster's 8 floats
	float                     fCardScale = 1.0f;
};

// Holds pointers into its own arrays: built in place, never copied.
struct STreeComputed
{
	STreeComputed()                                = default;
	STreeComputed(const STreeComputed&)            = delete;
	STreeComputed& operator=(const STreeComputed&) = delete;

	float fHeight = 0.0f;	// the grown height (before any transform)
	float fScale  = 1.0f;	// grown height over described height

	STreeIndexedPart            kBranches;
	STreeIndexedPart            kFronds;
	std::vector<STreeLeafLevel> vecLeafLevels;
	std::vector<float>          vecClusterTexCoords;	// 8 per cluster: top right, top left, bottom left, bottom right
	std::vector<float>          vecSizeClasses;	// 3 card size factors
	int                         iClusters = 0;
	float                       afCardSize[2] = {0.0f, 0.0f};	// width, height in units at scale 1 (already scaled by fScale)
	std::vector<float>          vecBillboardTexCoords;	// 8 per view: bottom left, bottom right, top right, top left
	float                       afBoundingBox[6] = {};
	std::vector<STreeCollisionObject> vecCollisionObjects;	// scaled and moved
	CSpeedTreeRT::SMaterial     akMaterials[3];	// branches, fronds, leaves (set by Compute)
};

struct STreeGrowth
{
	const float* pTransform = nullptr;	// 16 floats, row vectors, or null
	int32_t      iSeed      = 1;
	bool         bCompositeStrips = true;
	float        fSize      = 0.0f;	// the height asked for and its variance
	float        fVariance  = 0.0f;
	bool         abStaticLight[3] = {false, false, false};	// branches, fronds, leaves
	const float* pLight     = nullptr;	// 16 light attributes
	bool         bTextureFlip = false;
};

// False with the reason when a part would need more than 65535 vertices, strip indices or
// leaves.
bool GrowTree(const STreeDescription& c_rkDescription, const STreeGrowth& c_rkGrowth, STreeComputed* pkOut, std::string* pstrError);
