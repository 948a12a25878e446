/*
 * Answers the map's small terrain queries and marked-area switches by passing them on. Each
 * terrain call packs the terrain pointers, the current coordinate and the terrain counts into a
 * fresh window, so the helpers work from the map's state at that moment. Drawing the marked area
 * goes through the terrain pass, and the tree position comes straight from a member.
 */
#include "world/MapOutdoor.h"

#include "base/Timer.h"
#include "world/TerrainPass.h"

#include <cmath>

// The small members of the map that the background's queries and switches reach.

namespace
{
	STerrainWindow MakeWindow(CTerrain* const* ppkTerrain, int16_t sCurX, int16_t sCurY, uint16_t wCountX, uint16_t wCountY)
	{
		// The coordinates go in as unsigned: a current coordinate of -1 would arrive in the window
		// as 65535.
		return STerrainWindow{ppkTerrain, uint16_t(sCurX), uint16_t(sCurY), wCountX, wCountY};
	}
}

uint32_t CMapOutdoor::GetShadowMapColor(float fx, float fy)
{
	return GetTerrainWindowShadowMapColor(MakeWindow(m_pTerrain, m_sCurCoordX, m_sCurCoordY, m_wTerrainCountX, m_wTerrainCountY), fx, fy);
}

bool CMapOutdoor::GetNormal(int32_t x, int32_t y, SVector3* pkNormal)
{
	return GetTerrainWindowNormal(MakeWindow(m_pTerrain, m_sCurCoordX, m_sCurCoordY, m_wTerrainCountX, m_wTerrainCountY), x, y, pkNormal);
}

void CMapOutdoor::VisibleMarkedArea()
{
	std::vector<SGuildAreaRect> vecRects;
	vecRects.reserve(m_kVec_kGuildArea.size());
	for (const SGuildArea& c_rkArea : m_kVec_kGuildArea)
		vecRects.push_back(SGuildAreaRect{c_rkArea.lLeft, c_rkArea.lTop, c_rkArea.lRight, c_rkArea.lBottom});
	::VisibleMarkedArea(MakeWindow(m_pTerrain, m_sCurCoordX, m_sCurCoordY, m_wTerrainCountX, m_wTerrainCountY), vecRects);
}

void CMapOutdoor::DisableMarkedArea()
{
	ClearTerrainMarks(MakeWindow(m_pTerrain, m_sCurCoordX, m_sCurCoordY, m_wTerrainCountX, m_wTerrainCountY));
}

void CMapOutdoor::RenderMarkedArea()
{
	m_pkTerrainPass->RenderMarkedArea(MakeWindow(m_pTerrain, m_sCurCoordX, m_sCurCoordY, m_wTerrainCountX, m_wTerrainCountY), ElapsedMSec());
}

bool CMapOutdoor::GetXMasTreePosition(SVector3* pkPosition) const
{
	// On false the caller's vector is left untouched.
	if (!m_bHasXMasTreePosition)
		return false;
	*pkPosition = m_kXMasTreePosition;
	return true;
}
