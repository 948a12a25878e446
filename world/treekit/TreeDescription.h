#pragma once
// A tree description as read from its group text (the format is given at the top of
// TreeDescription.cpp): what the growth of CSpeedTreeRT::Compute starts from. Lengths are
// fractions of the tree height unless named in units; angles are degrees.
#include <cstdint>
#include <string>
#include <vector>

// A value and the most a random draw moves it either way.
struct STreeRange
{
	float fValue    = 0.0f;
	float fVariance = 0.0f;
};

enum ETreeProfile : int
{
	TREE_PROFILE_FLAT  = 0,	// children as long wherever they start on the parent
	TREE_PROFILE_CONE  = 1,	// longest at the parent's base (a conifer)
	TREE_PROFILE_ROUND = 2,	// longest in the middle (a broadleaf crown)
};

// One branch level; level 0 is the trunk.
struct STreeLevel
{
	STreeRange   kCount;	// children per parent branch (not the trunk)
	float        fStart      = 0.3f;	// where on the parent the children grow, 0 base .. 1 tip
	float        fEnd        = 1.0f;
	STreeRange   kAngle      = {45.0f, 10.0f};	// from the parent's direction
	STreeRange   kLength     = {1.0f, 0.0f};	// trunk: of the height; others: of the parent's length
	STreeRange   kRadius     = {0.05f, 0.0f};	// trunk: of the height; others: of the parent's radius there
	ETreeProfile eProfile    = TREE_PROFILE_FLAT;
	float        fTaper      = 0.3f;	// tip radius over base radius
	int          iSegments   = 4;
	int          iSides      = 6;
	float        fBend       = 0.05f;	// random turn per segment, radians
	float        fGravity    = 0.0f;	// pull of the direction downwards per segment (< 0: upwards)
	float        afColour[3] = {0.45f, 0.35f, 0.25f};
	float        afRepeat[2] = {1.0f, 1.0f};	// texture repeats around and along the branch
};

struct STreeFronds
{
	bool        bEnabled    = false;
	int         iLevel      = 0;	// the branch level that carries them
	STreeRange  kWidth      = {50.0f, 0.0f};	// units
	int         iBlades     = 2;	// crossed ribbons per branch
	int         iLods       = 3;
	float       afRegion[4] = {0.0f, 0.0f, 1.0f, 1.0f};	// u0, v0, u1, v1 of the composite image
	float       afColour[3] = {1.0f, 1.0f, 1.0f};
	std::string strTexture;
};

struct STreeLeafCluster
{
	float       afRegion[4] = {0.0f, 0.0f, 1.0f, 1.0f};
	std::string strTexture;
};

struct STreeLeaves
{
	bool                          bEnabled        = false;
	int                           iLevel          = 0;	// the branch level that carries them
	STreeRange                    kCount          = {8.0f, 0.0f};	// per branch
	float                         fWidth          = 40.0f;	// units
	float                         fHeight         = 40.0f;
	float                         fSizeVariance   = 0.0f;	// of the size, 0 .. < 1
	float                         fSpread         = 0.0f;	// units off the branch
	float                         afColour[3]     = {1.0f, 1.0f, 1.0f};
	float                         fColourVariance = 0.0f;
	int                           iLods           = 3;
	std::vector<STreeLeafCluster> vecClusters;	// at least one
};

struct STreeBillboard
{
	bool  bEnabled    = false;
	int   iViews      = 1;	// images side by side in the region, around the tree
	float afRegion[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

struct STreeCollisionObject
{
	int   iType           = 0;	// CSpeedTreeRT::ECollisionObjectType
	float afPosition[3]   = {};	// units at the described height
	float afDimensions[3] = {};
};

struct STreeMaterial
{
	float afDiffuse[3]  = {1.0f, 1.0f, 1.0f};
	float afAmbient[3]  = {0.5f, 0.5f, 0.5f};
	float afSpecular[3] = {0.0f, 0.0f, 0.0f};
	float afEmissive[3] = {0.0f, 0.0f, 0.0f};
	float fShininess    = 5.0f;
};

struct STreeDescription
{
	enum
	{
		MAX_LEVELS            = 4,
		MAX_CHILDREN          = 32,
		MAX_SEGMENTS          = 32,
		MAX_SIDES             = 16,
		MAX_LODS              = 8,
		MAX_LEAVES_PER_BRANCH = 64,
		MAX_CLUSTERS          = 8,
		MAX_VIEWS             = 8,
		MAX_COLLISION_OBJECTS = 16,
		MAX_NAME_LENGTH       = 64,
	};

	float                             fSize         = 0.0f;	// height in units
	float                             fSizeVariance = 0.0f;
	int                               iBranchLods   = 3;
	std::string                       strBranchTexture;
	std::string                       strCompositeTexture;
	std::string                       strShadowTexture;
	std::vector<STreeLevel>           vecLevels;	// at least the trunk
	STreeFronds                       kFronds;
	STreeLeaves                       kLeaves;
	STreeBillboard                    kBillboard;
	std::vector<STreeCollisionObject> vecCollisionObjects;
	STreeMaterial                     kBranchMaterial;
	STreeMaterial                     kFrondMaterial;
	STreeMaterial                     kLeafMaterial;
};

// Reads a description. False with the reason in *pstrError (the first fault found) for text
// that is not one; *pkOut is then unspecified.
bool ReadTreeDescription(const char* c_szName, const void* c_pvData, uint32_t dwSize, STreeDescription* pkOut,
                         std::string* pstrError);
