/*
 * Answers the actors' and the interface's questions about the world by handing each one to the
 * background or the mini-map singleton. Either may be absent, so every method tests for its
 * singleton first and falls back to a neutral answer. Questions about terrain go through
 * IsMapReady, which also covers a background whose map is not ready. The class keeps no state, so
 * an answer holds only for the moment of the call.
 */
#include "world/ActorInstanceBackground.h"

#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"
#include "world/Terrain.h"

bool CActorInstanceBackground::IsMapReady()
{
	// The order matters: Instance() is reached only once IsInstance() has said yes.
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().IsMapReady();
}

bool CActorInstanceBackground::IsBlock(int iX, int iY)
{
	return IsMapReady() && CPythonBackground::Instance().isAttrOn(iX, iY, 1);
}

const char* CActorInstanceBackground::GetCurrentMapName()
{
	return CPythonBackground::IsInstance() ? CPythonBackground::Instance().GetCurrentMapName().c_str() : "";
}

void CActorInstanceBackground::LocalToGlobalPosition(int32_t* plX, int32_t* plY)
{
	if (!CPythonBackground::IsInstance())
		return;
	// Local 100 on a base of 25600 becomes 25700.
	uint32_t dwBaseX = 0, dwBaseY = 0;
	CPythonBackground::Instance().GetBasePosition(&dwBaseX, &dwBaseY);
	*plX = int32_t(uint32_t(*plX) + dwBaseX);	// wraps as the server's unsigned coordinates do
	*plY = int32_t(uint32_t(*plY) + dwBaseY);
}

float CActorInstanceBackground::GetHeight(float fX, float fY)
{
	return IsMapReady() ? CPythonBackground::Instance().GetHeight(fX, fY) : 0.0f;
}

bool CActorInstanceBackground::GetTerrainNormal(int32_t iX, int32_t iY, SVector3* pkNormal)
{
	return IsMapReady() && CPythonBackground::Instance().GetNormal(iX, iY, pkNormal);
}

bool CActorInstanceBackground::IsAttrOn(int iX, int iY, uint8_t byFlag)
{
	return IsMapReady() && CPythonBackground::Instance().isAttrOn(iX, iY, byFlag);
}

// IsAttrOn hands its flag on untranslated, so the two water bits have to be equal.
static_assert(int(IBackground::ATTRIBUTE_WATER) == int(TERRAIN_ATTRIBUTE_WATER), "the interface's water bit is the terrain's");

bool CActorInstanceBackground::IsWaterAttribute(float fX, float fY)
{
	return IsMapReady() && __IsWaterAttribute(fX, fY);
}

bool CActorInstanceBackground::IsEventNameMap()
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().IsEventMap();
}

bool CActorInstanceBackground::CheckCollision(CInstanceBase& rkInstance)
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().CheckCollision(rkInstance);
}

void CActorInstanceBackground::AddMiniMapSignalPoint(float fX, float fY)
{
	if (CPythonMiniMap::IsInstance())
		CPythonMiniMap::Instance().AddSignalPoint(fX, fY);
}

void CActorInstanceBackground::ClearMiniMapSignalPoints()
{
	if (CPythonMiniMap::IsInstance())
		CPythonMiniMap::Instance().ClearSignalPoints();
}

struct _object* CActorInstanceBackground::GetMiniMapScriptWindow()
{
	return CPythonMiniMap::IsInstance() ? CPythonMiniMap::Instance().GetAtlasWindow() : nullptr;
}

bool CActorInstanceBackground::GetPickingPoint(float* pfX, float* pfY, float* pfZ)
{
	SVector3 kPoint;
	// On false the three outputs are left unwritten.
	if (!IsMapReady() || !CPythonBackground::Instance().GetPickingPoint(&kPoint))
		return false;
	*pfX = kPoint.x;
	*pfY = -kPoint.y;
	*pfZ = kPoint.z;
	return true;
}

int32_t CActorInstanceBackground::GetGuildAreaID(float fX, float fY)
{
	// Written as a negated range test so that NaN fails it too. 4294967040 is the largest float
	// below 2^32, so whatever passes converts to uint32_t without overflow.
	if (!CPythonMiniMap::IsInstance() || !(fX >= 0.0f && fY >= 0.0f && fX < 4294967040.0f && fY < 4294967040.0f))
		return -1;
	const uint32_t c_dwID = CPythonMiniMap::Instance().GetGuildAreaID(uint32_t(fX), uint32_t(fY));
	return c_dwID == CPythonMiniMap::NO_GUILD_AREA ? -1 : int32_t(c_dwID);
}
