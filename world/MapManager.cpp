/*
 * Loads a named map, keeps the registry of environment records and passes world queries, settings,
 * markers and drawing passes on to one outdoor map object. LoadMap runs the whole sequence:
 * Create, property file, type check, terrain load, environment 0, then the ready flag. Some calls
 * need only a map object, others a ready one, so during or after a failed load the first group
 * still reaches the map while the second answers neutrally. The current environment is a bare
 * pointer, usually into the registry, that BeginEnvironment, EndEnvironment and the light setters
 * read. BeginEnvironment and EndEnvironment bracket the drawing.
 */
#include "world/MapManager.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/StateManager.h"
#include "world/Area.h"
#include "world/EnvironmentData.h"
#include "world/MapOutdoor.h"
#include "world/TerrainPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CMapManager::CMapManager()
{
	// Each singleton is made only when none lives yet. Otherwise the member stays null, and the
	// destructor leaves the other owner's instance alone.
	if (!CSpeedTreeForestDirectX8::IsInstance())
		m_pkTreeForest = std::make_unique<CSpeedTreeForestDirectX8>();
	if (!CPropertyManager::IsInstance())
		m_pkPropertyManager = std::make_unique<CPropertyManager>();
}

CMapManager::~CMapManager()
{
	// The map has to go here and not with the members: m_pkMap is declared before the forest and
	// the property manager, so left to itself it would be destroyed after them.
	DestroyEnvironmentAndMap();
}

bool CMapManager::TestBlockAt(const SVector3& c_rkPosition)
{
	if (!IsMapReady())
		return false;
	// Floor, not truncation, so negative coordinates fall into the right cell, and y changes sign
	// on the way into the map: (100.7, -250.5) asks for cell (100, 250).
	const double c_dX = std::floor(double(c_rkPosition.x)), c_dY = std::floor(-double(c_rkPosition.y));
	// Written as a negated range test so that NaN, which fails every comparison, is turned away
	// too. The bounds are compared as doubles because a float cannot hold 2147483647 exactly, and
	// converting a value outside the range to int32_t is undefined.
	if (!(c_dX >= -2147483648.0 && c_dX < 2147483647.0 && c_dY >= -2147483648.0 && c_dY < 2147483647.0))
		return false;
	return m_pkMap->isAttrOn(int32_t(c_dX), int32_t(c_dY), 1);
}

void CMapManager::Clear()
{
	++m_dwMapSerial;
	if (m_pkMap)
		m_pkMap->Clear();
}

// Create hands the result to m_pkMap, which owns it. An override must therefore return a fresh
// heap object that nobody else deletes.
CMapOutdoor* CMapManager::AllocMap() { return new CMapOutdoor; }

void CMapManager::Create()
{
	++m_dwMapSerial;
	if (m_pkMap)
		m_pkMap->Clear();
	else
		m_pkMap.reset(AllocMap());
}

void CMapManager::DestroyEnvironmentAndMap()
{
	// The registry holds raw pointers, so clearing the table alone would leak the records.
	for (auto& rkEntry : m_kEnvironmentByIndex)
		DeleteEnvironmentData(rkEntry.second);
	m_kEnvironmentByIndex.clear();
	// The current pointer may name one of the records just deleted. Nulling it makes
	// BeginEnvironment and the light setters do nothing until another record is set.
	mc_pcurEnvironmentData = nullptr;
	++m_dwMapSerial;
	if (m_pkMap)
	{
		m_pkMap->Clear();
		m_pkMap.reset();
	}
}

bool CMapManager::IsMapReady() const { return m_pkMap && m_pkMap->IsReady(); }

bool CMapManager::LoadMap(const std::string& c_rstrMapName, float x, float y, float z)
{
	Create();
	CMapOutdoor& rkMap = *m_pkMap;
	// The flag drops before anything is read, so every early return below leaves a map object that
	// exists but is not ready.
	rkMap.ResetReady();
	rkMap.SetName(c_rstrMapName);
	rkMap.LoadProperty();
	// The type is tested only after LoadProperty, and the name must be set before that call.
	if (rkMap.GetType() == CMapBase::MAPTYPE_INDOOR)
	{
		TraceError("CMapManager::LoadMap() Indoor Map Load Failed");
		return false;
	}
	if (rkMap.GetType() != CMapBase::MAPTYPE_OUTDOOR)
	{
		TraceError("CMapManager::LoadMap() Invalid Map Type");
		return false;
	}
	if (!rkMap.Load(x, y, z))
	{
		TraceError("CMapManager::LoadMap() Outdoor Map Load Failed");
		return false;
	}
	// Neither call's result is checked: a map whose environment file fails to load still becomes
	// ready.
	RegisterEnvironmentData(0, rkMap.GetEnvironmentDataName().c_str());
	SetEnvironmentDataByIndex(0);
	rkMap.SetReady();
	return true;
}

float CMapManager::GetHeight(float x, float y)
{
	// A map object is enough here, ready or not. __CreateDirectionEffect likewise asks the map for
	// heights without testing the ready flag.
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return 0.0f;
	}
	return m_pkMap->GetHeight(x, y);
}

float CMapManager::GetTerrainHeight(float x, float y)
{
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetTerrainHeight(%f, %f) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return 0.0f;
	}
	return m_pkMap->GetTerrainHeight(x, y);
}

bool CMapManager::GetTerrainHeight(int32_t x, int32_t y, float* pfHeight)
{
	if (!m_pkMap)
	{
		TraceError("CMapManager::GetTerrainHeight(%d, %d) - 맵이 생성되지 않은 상태에서 접근", x, y);
		return false;
	}
	return m_pkMap->GetTerrainHeight(x, y, pfHeight);
}

bool CMapManager::GetGroundHeightAt(const SVector3& c_rkPosition, float* pfHeight)
{
	// The limit of 2.0e9 stays below the int32_t maximum of 2147483647, so the casts below are
	// defined. Infinity and NaN are refused first.
	if (!std::isfinite(c_rkPosition.x) || !std::isfinite(c_rkPosition.y) || std::fabs(c_rkPosition.x) > 2.0e9f || std::fabs(c_rkPosition.y) > 2.0e9f)
		return false;
	// The cast truncates toward zero and y keeps its sign, unlike TestBlockAt, which floors and
	// negates: -0.5 becomes 0 here.
	return GetTerrainHeight(int32_t(c_rkPosition.x), int32_t(c_rkPosition.y), pfHeight);
}

bool CMapManager::TestAttribute(float x, float y, uint8_t byFlag)
{
	return IsMapReady() && m_pkMap->TestAttribute(x, y, byFlag);
}

void CMapManager::UpdateAroundAmbience(float x, float y, float z)
{
	if (m_pkMap)
		m_pkMap->UpdateAroundAmbience(x, -y, z);
}

void CMapManager::GetRenderedSplatNum(int32_t* piPatches, int32_t* piSplats, float* pfRatio, std::string* pstrTextures)
{
	*piPatches = 0;
	*piSplats  = 0;
	*pfRatio   = 0.0f;
	if (pstrTextures)
		pstrTextures->clear();
	// The outputs were zeroed above, so a caller without a map reads zeros, not leftovers.
	if (!m_pkMap)
		return;
	const std::vector<uint32_t>& c_rvecTextures = m_pkMap->GetTerrainPass().GetRenderedSplatInfo(piPatches, piSplats, pfRatio);
	if (pstrTextures)
		*pstrTextures = FormatRenderedSplatTextures(c_rvecTextures);
}

std::string FormatRenderedSplatTextures(const std::vector<uint32_t>& c_rvecTextures)
{
	std::string strText;
	char        szEntry[16];
	for (uint32_t uTexture : c_rvecTextures)
	{
		// The longest entry, "-2147483648 ", takes 12 characters and its end, so 16 are enough.
		// Indices from 2147483648 up print as negative numbers.
		const int c_iLen = std::snprintf(szEntry, sizeof(szEntry), "%d ", int(uTexture));
		// An entry that would pass 259 characters ends the text, so no number is cut in half. With
		// entries like "10 " of three characters, 86 fit (258), and the 87th would make 261.
		if (c_iLen <= 0 || strText.size() + size_t(c_iLen) > size_t(CMapManager::SPLAT_TEXT_LIMIT - 1))
			break;
		strText.append(szEntry, size_t(c_iLen));
	}
	return strText;
}

void CMapManager::GetRenderedGraphicThingInstanceNum(uint32_t* pdwGraphicThingInstanceNum, uint32_t* pdwCRCNum)
{
	*pdwGraphicThingInstanceNum = 0;
	*pdwCRCNum                  = 0;
	if (m_pkMap)
		m_pkMap->GetRenderedObjectInfo(pdwGraphicThingInstanceNum, pdwCRCNum);
}

void CMapManager::SetTransparentTree(bool bOn)
{
	if (IsMapReady())
		m_pkMap->SetTransparentTree(bOn);
}

void CMapManager::SetDungeonMap()
{
	if (m_pkMap)
		m_pkMap->SetDungeonMap(true);
}

bool CMapManager::SetSplatLimit(int32_t iLimit)
{
	if (!m_pkMap)
		return false;
	// Negative limits become 0. A plain cast would turn -1 into 4294967295, practically no limit.
	m_pkMap->GetTerrainPass().SetSplatLimit(uint32_t(iLimit < 0 ? 0 : iLimit));
	return true;
}

void CMapManager::RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom)
{
	if (IsMapReady())
		m_pkMap->RegisterGuildArea(lLeft, lTop, lRight, lBottom);
}

bool CMapManager::LoadEnvironmentData(const char* c_szFileName, SEnvironmentData* pkData)
{
	return pkData && __LoadEnvironmentData(pkData, c_szFileName);
}

bool CMapManager::RegisterEnvironmentData(int32_t iIndex, const char* c_szFileName)
{
	// The new record is loaded in full before the registry is touched, so a failed load leaves the
	// index with its earlier record. On success the registry takes ownership.
	SEnvironmentData* pkData = NewEnvironmentData();
	if (!LoadEnvironmentData(c_szFileName, pkData))
	{
		DeleteEnvironmentData(pkData);
		TraceError("background.RegisterEnvironmentData(iIndex=%d, szEnvironmentFileName=%s)", iIndex, c_szFileName ? c_szFileName : "");
		return false;
	}
	auto it = m_kEnvironmentByIndex.find(iIndex);
	if (it != m_kEnvironmentByIndex.end())
	{
		// The map may still point at the old record: it takes the new one in its place.
		const bool c_bCurrent = mc_pcurEnvironmentData == it->second;
		DeleteEnvironmentData(it->second);
		it->second = pkData;
		if (c_bCurrent)
			ChangeEnvironmentData(pkData);
	}
	else
		m_kEnvironmentByIndex.emplace(iIndex, pkData);
	return true;
}

bool CMapManager::GetEnvironmentData(uint32_t dwIndex, const SEnvironmentData** ppkData) const
{
	// The lookup uses the index as a signed key, the way RegisterEnvironmentData stores it. The
	// output is written on a miss too, as null.
	auto it = m_kEnvironmentByIndex.find(int32_t(dwIndex));
	*ppkData = it == m_kEnvironmentByIndex.end() ? nullptr : it->second;
	return *ppkData != nullptr;
}

void CMapManager::SetEnvironmentData(const SEnvironmentData* c_pkData)
{
	if (!m_pkMap)
		return;
	if (!c_pkData)
	{
		TraceError("null environment data");
		return;
	}
	// Only the pointer is kept, here and in ChangeEnvironmentData, so the record must outlive its
	// time as the current one. The two differ just in the map call that receives it.
	mc_pcurEnvironmentData = c_pkData;
	m_pkMap->SetEnvironmentDataPtr(c_pkData);
}

void CMapManager::ChangeEnvironmentData(const SEnvironmentData* c_pkData)
{
	if (!m_pkMap)
		return;
	if (!c_pkData)
	{
		TraceError("null environment data");
		return;
	}
	mc_pcurEnvironmentData = c_pkData;
	m_pkMap->ResetEnvironmentDataPtr(c_pkData);
}

void CMapManager::SetEnvironmentDataByIndex(uint32_t dwIndex)
{
	const SEnvironmentData* c_pkData = nullptr;
	if (GetEnvironmentData(dwIndex, &c_pkData))
		SetEnvironmentData(c_pkData);
}

// ---------------------------------------------------------------------------------------------
// Queries

bool CMapManager::isAttrOn(int32_t x, int32_t y, uint8_t byFlag)
{
	// Takes map coordinates, where y is already negated. A caller holding an engine position flips
	// it first, as CanEscapeBlockedCell does.
	return IsMapReady() && m_pkMap->isAttrOn(x, y, byFlag);
}

bool CMapManager::GetPickingPoint(SVector3* pkPoint)
{
	return m_pkMap && m_pkMap->GetPickingPointWithScreenRay(pkPoint);
}

bool CMapManager::PickAlongRay(const SPickingRay& c_rkRay, SVector3* pkPoint)
{
	return m_pkMap && m_pkMap->GetPickingPointWithRay(c_rkRay, pkPoint);
}

bool CMapManager::GetNormal(int32_t x, int32_t y, SVector3* pkNormal)
{
	return IsMapReady() && m_pkMap->GetNormal(x, y, pkNormal);
}

uint32_t CMapManager::GetShadowMapColor(float x, float y)
{
	return IsMapReady() ? m_pkMap->GetShadowMapColor(x, y) : 0xFFFFFFFF;
}

bool CMapManager::CanEscapeBlockedCell(const SVector3& c_rkPosition, const SVector3& c_rkDirection)
{
	if (!isAttrOn(int32_t(std::floor(c_rkPosition.x)), int32_t(std::floor(-c_rkPosition.y)), 1))
		return false;
	const float c_fDirLen = std::sqrt(c_rkDirection.x * c_rkDirection.x + c_rkDirection.y * c_rkDirection.y);
	// The negated comparison also refuses a NaN length. Without a usable length the angle test
	// below would mean nothing.
	if (!(c_fDirLen >= 0.001f))
		return false;
	constexpr float c_fPi = 3.14159265358979f;
	float fFirstFree = -1.0f;
	// Forty rings, 25 units apart, are searched outward with 16 samples each, 22.5 degrees apart.
	for (int iRing = 1; iRing <= 40; ++iRing)
	{
		const float r = 25.0f * float(iRing);
		// Free ground in any direction sets the limit, not just ground ahead. If the first free
		// sample is at radius 100, rings 125 and 150 are still tried and 175 ends the search.
		if (fFirstFree >= 0.0f && r > fFirstFree + 50.0f)
			break;
		for (int i = 0; i < 16; ++i)
		{
			const float c_fAngle = float(i) * 2.0f * c_fPi / 16.0f;
			const float dx = std::cos(c_fAngle) * r, dy = std::sin(c_fAngle) * r;
			const SVector3 c_kSample(c_rkPosition.x + dx, c_rkPosition.y + dy, c_rkPosition.z);
			if (TestBlockAt(c_kSample))
				continue;
			if (fFirstFree < 0.0f)
				fFirstFree = r;
			// The dot product equals r * length * cos(angle), so exceeding half of r * length
			// means less than 60 degrees off the direction. For direction (1, 0) the samples at 0,
			// 22.5 and 45 degrees to either side pass, while 67.5 (cosine about 0.38) fails.
			if (dx * c_rkDirection.x + dy * c_rkDirection.y > 0.5f * r * c_fDirLen)
				return true;
		}
	}
	return false;
}

// ---------------------------------------------------------------------------------------------
// Settings

void CMapManager::SetRenderSort(int32_t iMode)
{
	if (IsMapReady())
		m_pkMap->SetRenderSort(iMode);
}

bool CMapManager::SetVisiblePart(int iPart, bool bShow)
{
	if (!m_pkMap || iPart < 0 || iPart >= CMapOutdoor::PART_NUM)
		return false;
	m_pkMap->SetVisiblePart(iPart, bShow);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Way points and their ground direction markers

const char* const CMapManager::ms_c_szDirectionEffectFileName  = "d:/vesk work/effect/etc/direction/direction_land.mse";
const char* const CMapManager::ms_c_szDirection2EffectFileName = "d:/vesk work/effect/etc/direction/direction_land2.mse";

// emplace does nothing for a known id. To change its value, RemoveWayPoint has to come first.
void CMapManager::RegisterWayPoint(uint32_t dwID, uint32_t dwValue)      { m_kMapDirectionChrVID.emplace(dwID, dwValue); }
void CMapManager::RegisterWayPointKind4(uint32_t dwID, uint32_t dwValue) { m_kMapDirection2ChrVID.emplace(dwID, dwValue); }

void CMapManager::ShowDirectionEffect(uint32_t dwID, int32_t lX, int32_t lY, const char* c_szEffectFileName)
{
	// The whole path is compared, case included. Null or any other name falls to the first kind,
	// and the class's own constant is passed on, never the caller's string.
	if (c_szEffectFileName && std::strcmp(c_szEffectFileName, ms_c_szDirection2EffectFileName) == 0)
		__CreateDirectionEffect(m_kMapDirection2ChrVID, m_kMapDirection2Reserve, dwID, lX, lY, ms_c_szDirection2EffectFileName);
	else
		__CreateDirectionEffect(m_kMapDirectionChrVID, m_kMapDirectionReserve, dwID, lX, lY, ms_c_szDirectionEffectFileName);
}

void CMapManager::__CreateDirectionEffect(std::map<uint32_t, uint32_t>& rkChrVID, std::map<uint32_t, TReservePosition>& rkReserve,
                                          uint32_t dwID, int32_t lX, int32_t lY, const char* c_szEffectFileName)
{
	if (!m_pkMap || rkChrVID.count(dwID))
		return;
	int32_t lBaseX = 0, lBaseY = 0;
	m_pkMap->GetBasePosition(&lBaseX, &lBaseY);
	// Subtracting as unsigned wraps where signed overflow would be undefined. Global y runs
	// against local y: with a base of (25600, 25600), the position (26000, 26000) becomes (400,
	// -400).
	const int32_t c_lLocalX = int32_t(uint32_t(lX) - uint32_t(lBaseX));
	const int32_t c_lLocalY = int32_t(uint32_t(lBaseY) - uint32_t(lY));
	const float   c_fHeight = m_pkMap->GetHeight(float(c_lLocalX), float(c_lLocalY));
	// A height of exactly 0 is read as ground not known yet, so the position goes to the reserve
	// table instead.
	if (c_fHeight != 0.0f)
	{
		PlaceSpecialEffect(dwID, float(c_lLocalX), float(c_lLocalY), c_fHeight, c_szEffectFileName);
		return;
	}
	rkReserve.emplace(dwID, TReservePosition(c_lLocalX, c_lLocalY));	// an id already waiting keeps its place
}

void CMapManager::RemoveWayPoint(uint32_t dwID)
{
	// The id may be in either kind's tables, and erasing an absent key is harmless, so all four
	// are cleared without asking which kind it was.
	m_kMapDirectionChrVID.erase(dwID);
	m_kMapDirectionReserve.erase(dwID);
	m_kMapDirection2ChrVID.erase(dwID);
	m_kMapDirection2Reserve.erase(dwID);
	DestroyMapSpecialEffect(dwID);
}

void CMapManager::PlaceSpecialEffect(uint32_t dwID, float x, float y, float z, const char* c_szEffectFileName)
{
	if (m_pkMap)
		m_pkMap->CreateSpecialEffect(dwID, x, y, z, c_szEffectFileName);
}

void CMapManager::DestroyMapSpecialEffect(uint32_t dwID)
{
	if (m_pkMap)
		m_pkMap->DeleteSpecialEffect(dwID);
}

const std::map<uint32_t, CMapManager::TReservePosition>& CMapManager::GetDirectionReserve(int iKind) const
{
	// Every kind other than 0 selects the second table.
	return iKind == 0 ? m_kMapDirectionReserve : m_kMapDirection2Reserve;
}

const std::map<uint32_t, uint32_t>& CMapManager::GetDirectionChrVID(int iKind) const
{
	return iKind == 0 ? m_kMapDirectionChrVID : m_kMapDirection2ChrVID;
}

void CMapManager::ClearGuildArea()
{
	if (IsMapReady())
		m_pkMap->ClearGuildArea();
}

void CMapManager::VisibleMarkedArea()
{
	if (!IsMapReady())
		return;
	m_pkMap->VisibleMarkedArea();
	// The flag changes only together with the map's overlay; setting it while the map is not ready
	// would let the two disagree.
	m_bVisibleGuildArea = 1;
}

void CMapManager::DisableMarkedArea()
{
	if (!IsMapReady())
		return;
	m_pkMap->DisableMarkedArea();
	m_bVisibleGuildArea = 0;
}

// ---------------------------------------------------------------------------------------------
// Environment states

namespace
{
	uint32_t FloatBits(float f)
	{
		// Render states are passed as 32-bit integers, so a float must travel as its bit pattern,
		// not its value: 1.0f becomes 0x3F800000. memcpy does this without breaking the aliasing
		// rules.
		uint32_t dw;
		std::memcpy(&dw, &f, sizeof(dw));
		return dw;
	}
}

void CMapManager::BeginEnvironment()
{
	if (!m_pkMap || !mc_pcurEnvironmentData || !CStateManager::IsInstance())
		return;
	CStateManager& sm = CStateManager::Instance();
	const SEnvironmentData& c_rkData = *mc_pcurEnvironmentData;
	// Only lighting and fog enable go through the guard. The material, light 0 and the other fog
	// states set below stay as they are after EndEnvironment.
	m_kEnvironmentStates.SaveRenderState(D3DRS_LIGHTING, 1);
	m_kEnvironmentStates.SaveRenderState(D3DRS_FOGENABLE, c_rkData.bFogEnable ? 1 : 0);
	m_bEnvironmentBegun = true;
	sm.SetMaterial(&c_rkData.Material);

	if (c_rkData.bDirLightsEnable[0])
	{
		sm.LightEnable(0, true);
		m_pkMap->ApplyLight(c_rkData.DirLights[0]);
	}
	else
		sm.LightEnable(0, false);

	const float c_fFogStart = c_rkData.GetFogNearDistance();
	const float c_fFogEnd   = c_rkData.GetFogFarDistance();
	if (c_rkData.bFogEnable)
	{
		sm.SetRenderState(D3DRS_FOGCOLOR, c_rkData.GetFogColorARGB());
		if (c_rkData.bDensityFog)
		{
			// Exponential fog is shaped by density alone, so the start and end distances matter
			// only to the linear branch.
			sm.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP);
			sm.SetRenderState(D3DRS_FOGDENSITY, FloatBits(0.00015f));
		}
		else
		{
			sm.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
			// Range fog measures the true distance from the eye instead of the depth, so fog on an
			// object does not shift as the camera turns.
			sm.SetRenderState(D3DRS_RANGEFOGENABLE, 1);
			sm.SetRenderState(D3DRS_FOGSTART, FloatBits(c_fFogStart));
			sm.SetRenderState(D3DRS_FOGEND, FloatBits(c_fFogEnd));
		}
	}
	// The trees take fog, light and wind from the same record (the map's tree slot).
	m_pkMap->ApplyEnvironmentToTrees();
}

void CMapManager::EndEnvironment()
{
	// The flag makes an EndEnvironment without a matching BeginEnvironment, or a second one in a
	// row, do nothing.
	if (!mc_pcurEnvironmentData || !m_bEnvironmentBegun || !CStateManager::IsInstance())
		return;
	m_kEnvironmentStates.Restore();
	m_bEnvironmentBegun = false;
}

void CMapManager::SetCharacterDirLight()
{
	// Entry 1 of the record lights characters and entry 0 the background. After drawing
	// characters, SetBackgroundDirLight has to be called to bring entry 0 back. Neither setter
	// looks at bDirLightsEnable.
	if (IsMapReady() && mc_pcurEnvironmentData)
		m_pkMap->ApplyLight(mc_pcurEnvironmentData->DirLights[1]);
}

void CMapManager::SetBackgroundDirLight()
{
	if (IsMapReady() && mc_pcurEnvironmentData)
		m_pkMap->ApplyLight(mc_pcurEnvironmentData->DirLights[0]);
}

// ---------------------------------------------------------------------------------------------
// Passes

void CMapManager::RenderCloud()
{
	if (IsMapReady())
		m_pkMap->RenderCloud();
}

void CMapManager::RenderBeforeLensFlare()
{
	if (IsMapReady())
		m_pkMap->RenderBeforeLensFlare();
}

void CMapManager::RenderAfterLensFlare()
{
	if (IsMapReady())
		m_pkMap->RenderAfterLensFlare();
}

void CMapManager::RenderCollision()
{
	if (!IsMapReady())
		return;
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
	{
		CArea* pkArea = nullptr;
		// A slot of the window around the player may have no area, so both the result and the
		// pointer are tested before drawing.
		if (m_pkMap->GetAreaPointer(i, &pkArea) && pkArea)
			pkArea->RenderCollision();
	}
}

void CMapManager::RenderDungeon()
{
	if (!IsMapReady())
		return;
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
	{
		CArea* pkArea = nullptr;
		if (m_pkMap->GetAreaPointer(i, &pkArea) && pkArea)
			pkArea->RenderDungeon();
	}
}
