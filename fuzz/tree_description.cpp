// Tree descriptions: any text loads or is refused without fault; what loads grows (or is
// refused for its size), and every level of every part then keeps its indices within its
// vertices, its counts within their bounds and its numbers finite, also with the wind on.
#include "base/TextFileLoader.h"
#include "world/treekit/SpeedTreeRT.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
	// Aborting rather than using assert keeps the check alive in builds with NDEBUG, and the
	// fuzzer records the input as a crash.
	void Check(bool b)
	{
		if (!b)
			std::abort();
	}

	void CheckIndexed(const CSpeedTreeRT::SGeometry::SIndexed& c_rk)
	{
		// Each strip has its own length, and every index in it must lie below the vertex count:
		// with 10 vertices, 9 passes and 10 aborts.
		for (uint16_t s = 0; s < c_rk.m_usNumStrips; ++s)
			for (uint16_t i = 0; i < c_rk.m_pStripLengths[s]; ++i)
				Check(c_rk.m_pStrips[s][i] < c_rk.m_usVertexCount);
		// Three floats per vertex: 65535 vertices make 196605, more than a uint16_t counter could
		// reach.
		for (size_t i = 0; i < size_t(c_rk.m_usVertexCount) * 3; ++i)
			Check(std::isfinite(c_rk.m_pCoords[i]) && std::isfinite(c_rk.m_pNormals[i]));
	}

	void CheckLeaves(const CSpeedTreeRT::SGeometry::SLeaf& c_rk)
	{
		if (!c_rk.m_bIsActive)
			return;
		for (size_t i = 0; i < c_rk.m_usLeafCount; ++i)
		{
			for (int a = 0; a < 3; ++a)
				Check(std::isfinite(c_rk.m_pCenterCoords[i * 3 + a]));
			for (int k = 0; k < 16; ++k)
				Check(std::isfinite(c_rk.m_pLeafMapCoords[i][k]));
			// Written as what must hold, so a NaN fails too: each comparison with it is false.
			for (int k = 0; k < 8; ++k)
				Check(c_rk.m_pLeafMapTexCoords[i][k] >= 0.0f && c_rk.m_pLeafMapTexCoords[i][k] <= 1.0f);
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	// These settings belong to the class, not to one tree; without the reset, an earlier input
	// could change how this one behaves.
	CSpeedTreeRT::ResetProcessSettings();
	CSpeedTreeRT::SetCameraFacingLeaves(true);
	{
		CSpeedTreeRT kTree;
		if (kTree.LoadTree(c_pbyData, uint32_t(uSize)))
		{
			kTree.SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
			kTree.SetNumLeafRockingGroups(3);
			kTree.SetWindStrength(0.7f);
			kTree.SetDropToBillboard(true);
			// Both arguments derive from the input's size, so a replay repeats them: 7 bytes give
			// 7 and false.
			if (kTree.Compute(nullptr, int32_t(uSize), (uSize & 1) == 0))
			{
				float afBox[6];
				kTree.GetBoundingBox(afBox);
				for (float f : afBox)
					Check(std::isfinite(f));
				// Declared after kTree, so the instance is destroyed before the tree it was made
				// from.
				std::unique_ptr<CSpeedTreeRT> pkInstance(kTree.MakeInstance());
				Check(pkInstance != nullptr);
				CSpeedTreeRT::SGeometry kGeometry;
				for (float fLevel : {1.0f, 0.55f, 0.15f, 0.0f})
				{
					// The time moves with the level, to 10, 5.5, 1.5 and 0, so each level is
					// checked at another moment of the wind.
					CSpeedTreeRT::SetTime(fLevel * 10.0f);
					pkInstance->SetLodLevel(fLevel);
					pkInstance->GetGeometry(kGeometry);
					CheckIndexed(kGeometry.m_sBranches);
					CheckIndexed(kGeometry.m_sFronds);
					CheckLeaves(kGeometry.m_sLeaves0);
					CheckLeaves(kGeometry.m_sLeaves1);
				}
				for (int l = 0; l < kTree.GetNumBranchLodLevels(); ++l)
				{
					kTree.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_BRANCHES, l);
					CheckIndexed(kGeometry.m_sBranches);
				}
				for (int l = 0; l < kTree.GetNumFrondLodLevels(); ++l)
				{
					kTree.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_FRONDS, -1, l);
					CheckIndexed(kGeometry.m_sFronds);
				}
				for (int l = 0; l < kTree.GetNumLeafLodLevels(); ++l)
				{
					kTree.GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, l);
					CheckLeaves(kGeometry.m_sLeaves0);
				}
				CSpeedTreeRT::ECollisionObjectType eType;
				float afPosition[3], afDimensions[3];
				// The call stands first in the condition, so eType is read only once the call has
				// succeeded.
				for (int i = 0; i < kTree.GetCollisionObjectCount(); ++i)
					Check(kTree.GetCollisionObject(i, eType, afPosition, afDimensions) && eType >= CSpeedTreeRT::CO_SPHERE &&
					      eType <= CSpeedTreeRT::CO_BOX);
			}
		}
	}
	// The inner scope has ended, so the tree and its instance are gone before the pool is
	// destroyed.
	CTextFileLoader::DestroyGroupNodePool();
	return 0;
}
