/*
 * Builds tree descriptions in memory and turns them into tree file text, which the tests add to
 * their file world under a path. Each builder starts from a default STreeDescription and sets only
 * what its tree needs, so the rest keeps that type's defaults. Nothing is shared between calls: a
 * test may change the returned copy before it passes it to TreeFile, as the dense-tree test does
 * with the oak.
 */
#pragma once
// The trees of the tree tests: an oak (three branch levels, fronds, leaves, a billboard, its bark
// and composite images in its folder, three collision objects), a fir whose composite image is
// missing, and a bare tree of a given height; written by the tree writer.
#include "tools/k4tree/TreeWriter.h"
#include "world/treekit/TreeDescription.h"

#include <string>

namespace treetest
{
	inline constexpr const char* c_szOak = "d:/vesk work/tree/oak.spt";
	inline constexpr const char* c_szFir = "d:/vesk work/tree/fir.spt";

	inline STreeDescription Oak()
	{
		STreeDescription k;
		k.fSize               = 800.0f;
		k.strBranchTexture    = "oak_bark";
		k.strCompositeTexture = "oak_leaves";
		STreeLevel kTrunk;
		kTrunk.kRadius   = {0.04f, 0.0f};
		kTrunk.iSegments = 6;
		STreeLevel kLimbs;
		kLimbs.kCount  = {5.0f, 1.0f};
		kLimbs.kLength = {0.45f, 0.05f};
		kLimbs.kRadius = {0.4f, 0.0f};
		kLimbs.eProfile = TREE_PROFILE_ROUND;
		// The twigs start as a copy of the finished limbs and so keep their radius and round
		// profile; a later change to the limbs would not reach them.
		STreeLevel kTwigs = kLimbs;
		kTwigs.kCount  = {3.0f, 0.0f};
		kTwigs.kLength = {0.4f, 0.0f};
		kTwigs.iSides  = 4;
		// Tests change levels by index: 0 is the trunk, 1 the limbs, 2 the twigs.
		k.vecLevels = {kTrunk, kLimbs, kTwigs};
		k.kFronds.bEnabled    = true;
		k.kFronds.iLevel      = 1;
		k.kFronds.afRegion[2] = 0.5f;
		k.kLeaves.bEnabled = true;
		k.kLeaves.iLevel   = 2;
		k.kLeaves.kCount   = {6.0f, 0.0f};
		STreeLeafCluster kCluster;
		kCluster.afRegion[0] = 0.5f;
		kCluster.afRegion[3] = 0.5f;
		k.kLeaves.vecClusters = {kCluster};
		k.kBillboard.bEnabled    = true;
		k.kBillboard.afRegion[1] = 0.5f;
		STreeCollisionObject kTrunkCylinder, kCrown, kBox;
		kTrunkCylinder.iType           = 1;
		kTrunkCylinder.afDimensions[0] = 40.0f;
		kTrunkCylinder.afDimensions[1] = 400.0f;
		kCrown.iType           = 0;
		kCrown.afPosition[2]   = 550.0f;
		kCrown.afDimensions[0] = 250.0f;
		kBox.iType           = 2;
		kBox.afDimensions[0] = kBox.afDimensions[1] = kBox.afDimensions[2] = 50.0f;
		// The collision test counts on this mix: three objects, of which the box makes no shape,
		// leave two shapes.
		k.vecCollisionObjects = {kTrunkCylinder, kCrown, kBox};
		return k;
	}

	inline STreeDescription Fir()
	{
		STreeDescription k;
		k.fSize               = 1000.0f;
		k.strBranchTexture    = "fir_bark";
		k.strCompositeTexture = "fir_needles";	// not in the packs
		STreeLevel kTrunk;
		kTrunk.kRadius = {0.03f, 0.0f};
		STreeLevel kBoughs;
		kBoughs.kCount   = {8.0f, 0.0f};
		kBoughs.fStart   = 0.2f;
		kBoughs.kAngle   = {80.0f, 5.0f};
		kBoughs.kLength  = {0.35f, 0.0f};
		kBoughs.eProfile = TREE_PROFILE_CONE;
		k.vecLevels   = {kTrunk, kBoughs};
		k.iBranchLods = 2;
		k.kLeaves.bEnabled    = true;
		k.kLeaves.iLevel      = 1;
		k.kLeaves.vecClusters = {STreeLeafCluster{}};
		k.kBillboard.bEnabled = true;
		return k;
	}

	// The loading test expects a bounding box within 2 of the height asked for.
	inline STreeDescription OfHeight(float fHeight)
	{
		STreeDescription k;
		k.fSize            = fHeight;
		k.strBranchTexture = "bare";
		k.vecLevels        = {STreeLevel{}};
		k.iBranchLods      = 1;
		return k;
	}

	inline std::string TreeFile(const STreeDescription& c_rk) { return TreeWriter::DescriptionText(c_rk); }
}
