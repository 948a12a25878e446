/*
 * Connects the game to the outdoor map: it picks the map for a global position, loads it, and
 * drives its per-frame update, render passes, shadows, view distances, portals, markers and
 * collision. Warp is the main entry; it finds the atlas entry, loads the map and then lets
 * __OnMapLoaded reapply the settings that have to survive a map change. Map serials are remembered
 * beside the portal and shadow state, so that cached values are not mistaken for those of a newer
 * map. Game positions and map positions have opposite y signs, and the conversions happen at this
 * boundary.
 */
#include "world/PythonBackground.h"

#include "actor/ActorInstance.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/RangeTester.h"
#include "graphics/StateManager.h"
#include "world/Area.h"
#include "world/EnvironmentData.h"
#include "world/MapFunctors.h"
#include "world/MapOutdoor.h"
#include "world/PythonMiniMap.h"
#include "world/WorldSettings.h"

#include <algorithm>
#include <cstring>

const char* const CPythonBackground::ms_c_aszXMasTreeFileName[XMAS_TREE_KIND_NUM] = {
	"d:/vesk work/tree/christmastree1.spt",
	"d:/vesk work/tree/christmastree2.spt",
	"d:/vesk work/tree/christmastree3.spt",
};
// Each effect belongs to the tree at the same position in the table above, because SetXMasTree
// uses one index for both.
const char* const CPythonBackground::ms_c_aszXMasTreeEffectFileName[XMAS_TREE_KIND_NUM] = {
	"d:/vesk work/effect/etc/christmas_tree/tree_1s.mse",
	"d:/vesk work/effect/etc/christmas_tree/tree_2s.mse",
	"d:/vesk work/effect/etc/christmas_tree/tree_3s.mse",
};

namespace
{
	bool IsViewDistanceLevel(int iLevel) { return iLevel >= 0 && iLevel < CPythonBackground::NUM_DISTANCE_SET; }

	// Without a background no map is current, so each of the named map tests below answers false.
	bool IsCurrentMap(const char* c_szName)
	{
		return CPythonBackground::IsInstance() && CPythonBackground::Instance().GetCurrentMapName() == c_szName;
	}
}

CPythonBackground::CPythonBackground(const std::string& c_strLocalePath)
{
	for (int iLevel = DISTANCE4; iLevel >= DISTANCE0; --iLevel)
		SetViewDistanceSet(iLevel, 25600.0f);	// no map yet: these change nothing
	// An empty locale path leaves the name empty, which makes __LoadAtlasInfo go straight to the
	// plain file name.
	m_strAtlasInfoFileName = c_strLocalePath.empty() ? std::string() : c_strLocalePath + "/AtlasInfo.txt";
	mc_pcurEnvironmentData = nullptr;
	__LoadAtlasInfo();
}

CPythonBackground::~CPythonBackground() { Tracen("CPythonBackground Clear"); }

// ---------------------------------------------------------------------------------------------
// Lifetime

bool CPythonBackground::Initialize()
{
	// The flag is set before the load and Destroy leaves it set, so the property list is read at
	// most once per object, even across a Destroy and a new Initialize.
	if (!m_bPropertyListLoaded)
	{
		m_bPropertyListLoaded = true;
		LoadPropertyList();
	}
	Create();
	return m_kSnowEnvironment.Create();
}

void CPythonBackground::Destroy()
{
	DestroyEnvironmentAndMap();
	m_kSnowEnvironment.Destroy();
	m_bVisibleGuildArea = 0;
}

void CPythonBackground::LoadPropertyList()
{
	// One folder name for the test and the walk: loose files lie under the names the archives
	// give them ("property/..." in lower case), and a disk that tells cases apart finds only that.
	static constexpr const char c_szPropertyFolder[] = "property";
	// The archive is used when the pack manager exists and either its search mode is not disk
	// first or the loose folder is absent. Without a pack manager the loose files are walked.
	const bool c_bPack = CUldaPackManager::IsInstance() &&
	                     (CUldaPackManager::Instance().GetSearchMode() != PACK_SEARCH_DISK_FIRST ||
	                      !CUldaPackManager::Instance().IsExistOnDisk(c_szPropertyFolder));
	CPropertyManager& rkProperties = GetPropertyManager();
	if (c_bPack)
	{
		rkProperties.Initialize("pack/property");
		return;
	}
	rkProperties.Initialize(nullptr);
	CPropertyLoader kLoader;
	kLoader.SetPropertyManager(&rkProperties);
	kLoader.Create("*.*", c_szPropertyFolder, false);
}

void CPythonBackground::__LoadAtlasInfo()
{
	// The locale's atlas is tried first; when it has no name or does not load, the common one
	// fills the same list.
	if (!m_strAtlasInfoFileName.empty() && LoadAtlasInfo(m_strAtlasInfoFileName.c_str(), &m_kMapInfoList))
		return;
	LoadAtlasInfo("AtlasInfo.txt", &m_kMapInfoList);
}

// ---------------------------------------------------------------------------------------------
// Frame update

void CPythonBackground::Update(float x, float y, float z)
{
	ProfileScope kZone("BG::Update");
	if (!IsMapReady())
		return;
	// The position is kept in the caller's own y sign, because Warp passes it back to LoadMap when
	// it has to restore the previous map.
	m_fLastLocalX = x;
	m_fLastLocalY = y;
	m_pkMap->Update(x, -y, z);
	m_pkMap->UpdateAroundAmbience(x, -y, z);
	m_kSnowEnvironment.SetCenter(SVector3(x, -y, z));
	// Portal areas are searched for only on maps with portals enabled, which __OnMapLoaded does
	// for dungeon maps.
	if (m_pkMap->IsEnablePortal())
		__UpdatePortals(x, y, z);
	__UpdateDirectionMarkers(m_kMapDirectionChrVID, m_kMapDirectionReserve, ms_c_szDirectionEffectFileName);
	__UpdateDirectionMarkers(m_kMapDirection2ChrVID, m_kMapDirection2Reserve, ms_c_szDirection2EffectFileName);
}

// Collects the portal ids met by a vertical ray at the player's position and shows them in the
// loaded areas. The work on the areas is skipped while the ids, the area load count and the map
// serial are all unchanged.
void CPythonBackground::__UpdatePortals(float x, float y, float z)
{
	if (!CCullingManager::IsInstance())
		return;
	FGetPortalID                kPortal;
	RangeTester<FGetPortalID>   kTester(&kPortal);
	CCullingManager::Instance().RayTrace(SVector3(x, -y, z), SVector3(0.0f, 0.0f, 25000.0f), &kTester);
	// The same ids change nothing for the areas that have them; an area loaded since (a block
	// crossed) has none yet and gets them all the same.
	const uint32_t c_dwAreaLoads = m_pkMap->GetAreaLoadCount();
	if (kPortal.m_kSet_iPortalID == m_kSetShowingPortalID && c_dwAreaLoads == m_dwPortalAreaLoads && m_dwPortalMapSerial == GetMapSerial())
		return;
	m_dwPortalAreaLoads = c_dwAreaLoads;
	m_dwPortalMapSerial = GetMapSerial();
	// The old ids have to go before the new ones are added, and the areas are refreshed once at
	// the end rather than once per id.
	ClearPortal();
	for (int32_t iID : kPortal.m_kSet_iPortalID)
		ShowPortal(iID);
	RefreshPortal();
	// The set is moved only after the loop above has finished reading it.
	m_kSetShowingPortalID = std::move(kPortal.m_kSet_iPortalID);
}

// Handles two kinds of marker: those attached to a character follow it on each update, and those
// with a fixed position wait in the reserve until the ground there has a height.
void CPythonBackground::__UpdateDirectionMarkers(std::map<uint32_t, uint32_t>& rkChrVID, std::map<uint32_t, TReservePosition>& rkReserve,
                                                 const char* c_szEffectFileName)
{
	// A character that is not found is skipped but its entry stays, so the marker follows it once
	// the manager knows it.
	if (CPythonCharacterManager::IsInstance())
		for (const auto& c_rkPair : rkChrVID)
			if (CInstanceBase* pkInstance = CPythonCharacterManager::Instance().GetInstancePtr(c_rkPair.second))
			{
				SVector3 kPixel;
				pkInstance->GetPixelPosition(&kPixel);
				PlaceSpecialEffect(c_rkPair.first, kPixel.x, -kPixel.y, kPixel.z, c_szEffectFileName);
			}
	for (auto it = rkReserve.begin(); it != rkReserve.end();)
	{
		const float c_fX = float(it->second.first), c_fY = float(it->second.second);
		const float c_fHeight = m_pkMap->GetHeight(c_fX, c_fY);
		// A height of exactly 0 is taken as not available yet and the entry is tried again on the
		// next update. Any other height places the effect once and removes the entry.
		if (c_fHeight == 0.0f)
		{
			++it;
			continue;
		}
		PlaceSpecialEffect(it->first, c_fX, c_fY, c_fHeight, c_szEffectFileName);
		// erase returns the following entry; advancing the erased iterator would be undefined.
		it = rkReserve.erase(it);
	}
}

// ---------------------------------------------------------------------------------------------
// Maps

bool CPythonBackground::__IsEventMapName(const std::string& c_rstrName)
{
	static const char* const sc_aszEventMap[] = {
		"varnel_glade", "ruvak2_map_treen", "season2/map_n_snowm_02", "qrv_new_event", "qrv_new_year_event2",
		"qrv_ramadan_new", "qrv_summer_2024", "qrv_perfect", "quorvane_greedy_market",
	};
	return std::any_of(std::begin(sc_aszEventMap), std::end(sc_aszEventMap), [&](const char* c_sz) { return c_rstrName == c_sz; });
}

const SMapInfo* CPythonBackground::FindMapInfo(uint32_t dwX, uint32_t dwY) const
{
	// The coordinates are widened to signed 64 bits so that values above the int32_t range stay
	// positive in the comparisons. The end is exclusive: with a base of 1000 and an end of 2000, x
	// = 1000 matches and x = 2000 does not. The first matching entry wins, and the pointer
	// returned refers into the atlas list.
	const int64_t x = int64_t(dwX), y = int64_t(dwY);
	for (const SMapInfo& c_rkInfo : m_kMapInfoList)
		if (c_rkInfo.m_lBaseX <= x && x < c_rkInfo.m_lEndX && c_rkInfo.m_lBaseY <= y && y < c_rkInfo.m_lEndY)
			return &c_rkInfo;
	return nullptr;
}

void CPythonBackground::GlobalPositionToLocalPosition(int32_t& rlx, int32_t& rly) const
{
	// The subtraction is done unsigned, where wrapping is well defined, and converted back: a
	// global 409500 with a base of 409600 gives -100.
	rlx = int32_t(uint32_t(rlx) - m_dwBaseX);
	rly = int32_t(uint32_t(rly) - m_dwBaseY);
}

// A null name is ignored. __OnMapLoaded asks whether a map is a dungeon once per load, so a name
// has to be registered before the warp to that map.
void CPythonBackground::RegisterDungeonMapName(const char* c_szName)
{
	if (c_szName)
		m_kSetDungeonMapName.insert(c_szName);
}

// Changes to the map that holds a global position. True means the new map is in place; false means
// the position is in no atlas entry or the load failed, and in the second case the previous map is
// restored if possible.
bool CPythonBackground::Warp(uint32_t dwX, uint32_t dwY)
{
	const SMapInfo* c_pkInfo = FindMapInfo(dwX, dwY);
	if (!c_pkInfo)
	{
		TraceError("NOT_FOUND_GLOBAL_POSITION(%d, %d)", int(dwX), int(dwY));
		return false;
	}
	// The entry is copied: the load may not keep the atlas as it is.
	const SMapInfo c_kInfo = *c_pkInfo;
	RefreshShadowLevel();
	// The difference is taken in 64-bit integers before the conversion, because a float holds
	// large global coordinates less exactly than small local ones.
	const float c_fLocalX = float(int64_t(dwX) - c_kInfo.m_lBaseX);
	const float c_fLocalY = float(int64_t(dwY) - c_kInfo.m_lBaseY);
	if (!LoadMap(c_kInfo.m_strName, c_fLocalX, c_fLocalY, 0.0f))
	{
		// A server's position never ends the client: the map it had is loaded again where the
		// player stood (no map when there was none), and the warp answers false.
		const std::string c_strPrevious = m_strCurrentMapName;
		TraceError("CPythonBackground::Warp - the map %s did not load at (%d, %d)", c_kInfo.m_strName.c_str(), int(dwX), int(dwY));
		// With no previous name the reload is not attempted, and everything is torn down so that
		// no half-loaded map remains.
		if (c_strPrevious.empty() || !LoadMap(c_strPrevious, m_fLastLocalX, m_fLastLocalY, 0.0f))
		{
			if (!c_strPrevious.empty())
				TraceError("CPythonBackground::Warp - the previous map %s did not load again", c_strPrevious.c_str());
			DestroyEnvironmentAndMap();
			m_strCurrentMapName.clear();
			m_bEventMapName = false;
			return false;
		}
		// The restored map is a fresh load too, so it needs the same setup as any other, although
		// the warp itself failed.
		__OnMapLoaded();
		return false;
	}
	// The base, name and last position are written here only after the load has succeeded; until
	// then they describe the map the player came from.
	m_dwBaseX           = uint32_t(c_kInfo.m_lBaseX);
	m_dwBaseY           = uint32_t(c_kInfo.m_lBaseY);
	m_strCurrentMapName = c_kInfo.m_strName;
	m_fLastLocalX       = c_fLocalX;
	m_fLastLocalY       = c_fLocalY;
	__OnMapLoaded();
	return true;
}

// What every loaded map of the background gets: the atlas of the mini-map, the decoration
// tree, the dungeon flags and fresh portal and marker lists.
void CPythonBackground::__OnMapLoaded()
{
	if (CPythonMiniMap::IsInstance())
		CPythonMiniMap::Instance().LoadAtlas();
	// The current map name has to be final before this point, since the event flag, the decoration
	// tree and the dungeon test all read it.
	m_bEventMapName = __IsEventMapName(m_strCurrentMapName);
	SetXMasTree(m_dwXMasTreeLevel);
	SetShadowLevel(m_iShadowLevel);	// the stored level reaches the new map
	if (IsDungeonMapName(m_strCurrentMapName))
	{
		m_pkMap->SetDungeonMap(true);
		m_pkMap->EnablePortal(true);
	}
	// The ids and markers belonged to the map before, and fixed positions waiting in the reserve
	// would otherwise be placed on the new one.
	m_kSetShowingPortalID.clear();
	m_kMapDirectionChrVID.clear();
	m_kMapDirectionReserve.clear();
	m_kMapDirection2ChrVID.clear();
	m_kMapDirection2Reserve.clear();
}

// ---------------------------------------------------------------------------------------------
// Shadows

bool CPythonBackground::SetShadowLevel(int iLevel)
{
	// Without a map the level is not stored either, so false means that the call left no trace.
	if (!m_pkMap)
		return false;
	// The same level changes nothing on the map it was given to; a new map (a warp, a server
	// transfer) starts with its own switches and a 512 target and gets the level again.
	if (m_iShadowLevel == iLevel && m_dwShadowLevelMapSerial == GetMapSerial())
		return true;
	m_iShadowLevel           = iLevel;
	m_dwShadowLevelMapSerial = GetMapSerial();
	// The cast turns a negative level into a large number, so one comparison rejects both ends
	// before the table is indexed. Such a level stays stored, and RenderCharacterShadowToTexture
	// then draws nothing for it.
	if (uint32_t(iLevel) > SHADOW_ALL_MAX)
		return true;
	m_pkMap->SetDrawShadow(true);
	if (iLevel == SHADOW_GROUND)
		m_pkMap->SetDrawCharacterShadow(false);
	else if (iLevel >= SHADOW_GROUND_AND_SOLO)
		m_pkMap->SetDrawCharacterShadow(true);
	static const uint32_t sc_auSize[] = {512, 512, 1024, 1024, 2048, 4096};
	// Level 2 gives a 1024 texture, level 4 gives 2048 and level 5 gives 4096.
	const uint32_t c_uSize = sc_auSize[iLevel];
	m_pkMap->SetShadowTextureSize(c_uSize);	// a new size is traced and asks for a new target
	return true;
}

void CPythonBackground::RefreshShadowLevel()
{
	int iLevel = 0;
	// When the settings give no level, the current one stays in force.
	if (WorldSettings().GetUserShadowLevel(&iLevel))
		SetShadowLevel(iLevel);
}

void CPythonBackground::CreateCharacterShadowTexture()
{
	if (m_pkMap)
		m_pkMap->CreateCharacterShadowTexture();
}

// Draws the shadow casters into the map's shadow texture and records how long that took. It has an
// unfiltered path and a path limited to the casters that reach the light's box; the shadow level
// decides whether only the main character or all characters are considered.
void CPythonBackground::RenderCharacterShadowToTexture()
{
	ProfileScope kZone("BG::ShadowToTexture");
	if (!IsMapReady())
		return;
	const uint32_t c_dwStart = ElapsedMSec();
	if (m_iShadowLevel >= SHADOW_GROUND_AND_SOLO && m_iShadowLevel <= SHADOW_ALL_MAX && CStateManager::IsInstance())
	{
		CStateManager& sm = CStateManager::Instance();
		SMatrix        kWorld;
		// The world transform is saved here and put back after either path, so that drawing the
		// casters cannot leave another matrix for later passes.
		sm.GetTransform(D3DTS_WORLD, &kWorld);
		const bool c_bMainOnly = m_iShadowLevel == SHADOW_GROUND_AND_SOLO;
		SMatrix    kLightView;
		float      fHalfSide = 0.0f;
		// The unfiltered path is taken when the device's fill-all switch is on, when there is no
		// character manager, or when the map gives no light box. The matrix and half side are
		// therefore used only after the map has supplied them.
		if (CGraphicDevice::IsFillAllOn() || !CPythonCharacterManager::IsInstance() ||
		    !m_pkMap->GetCharacterShadowLightBox(&kLightView, &fHalfSide))
		{
			// Every caster near the main character drawn, the target cleared every frame.
			if (m_pkMap->BeginRenderCharacterShadowToTexture())
			{
				if (CPythonCharacterManager::IsInstance())
				{
					if (c_bMainOnly)
						CPythonCharacterManager::Instance().RenderMainCharacterShadow();
					else
						CPythonCharacterManager::Instance().RenderAllCharacterShadows();
				}
				m_pkMap->EndRenderCharacterShadowToTexture();
			}
		}
		else
		{
			// Only the casters whose bounds reach the light's box; none leaves a clear target as it is.
			CPythonCharacterManager::Instance().CollectShadowCasters(c_bMainOnly, kLightView, fHalfSide, &m_vecShadowCasters);
			if (m_pkMap->BeginRenderCharacterShadowToTexture(!m_vecShadowCasters.empty()))
			{
				for (CInstanceBase* pkCaster : m_vecShadowCasters)
					pkCaster->RenderUntextured();
				m_pkMap->EndRenderCharacterShadowToTexture();
			}
		}
		sm.SetTransform(D3DTS_WORLD, &kWorld);
	}
	// The time is written even when the level draws no shadows, so the value is that of the latest
	// call with a ready map.
	m_dwRenderShadowTime = ElapsedMSec() - c_dwStart;
}

// ---------------------------------------------------------------------------------------------
// View distances

void CPythonBackground::SetViewDistanceSet(int iLevel, float fFarClip)
{
	if (!m_pkMap || !IsViewDistanceLevel(iLevel))
		return;
	SViewDistanceSet& rkSet = m_akViewDistanceSet[iLevel];
	// A far clip of 25600 gives fog from 12800 to 17920 and a sky box scale of 15360. Both stay
	// inside the far clip, so distant ground fades before it is cut off.
	rkSet.m_fFogStart = 0.5f * fFarClip;
	rkSet.m_fFogEnd   = 0.7f * fFarClip;
	rkSet.m_fFarClip  = fFarClip;
	for (float& rf : rkSet.m_afSkyBoxScale)
		rf = 0.6f * fFarClip;
	// Only the level in use is applied at once; the values of other levels wait until
	// SelectViewDistanceNum chooses them.
	if (iLevel == m_eViewDistanceNum)
	{
		SetFogDistanceLimit(fFarClip);
		SelectViewDistanceNum(iLevel);
	}
}

void CPythonBackground::SelectViewDistanceNum(int iLevel)
{
	if (!m_pkMap || !IsViewDistanceLevel(iLevel))
		return;
	// The level is stored only when an environment exists, so a refused selection leaves the
	// earlier level in force.
	if (!mc_pcurEnvironmentData)
	{
		TraceError("CPythonBackground::SelectViewDistanceNum(int eNum=%d) mc_pcurEnvironmentData is NULL", iLevel);
		return;
	}
	m_eViewDistanceNum = iLevel;
	// The fog (terrain, objects and trees) ends within the far clip of the level chosen.
	SetFogDistanceLimit(m_akViewDistanceSet[iLevel].m_fFarClip);
	// The record is one of ours: found in the registry it may be changed.
	SEnvironmentData* pkData = nullptr;
	// The current environment is held through a pointer to const, and this search by address finds
	// the same record in a form that can be written.
	for (auto& rkEntry : m_kEnvironmentByIndex)
		if (rkEntry.second == mc_pcurEnvironmentData)
			pkData = rkEntry.second;
	// Only a registered record with bReserve set takes its fog and sky scale from the level; other
	// environments keep their own values, but the fog limit set above still applies to them.
	if (!pkData || !pkData->bReserve)
		return;
	const SViewDistanceSet& c_rkSet = m_akViewDistanceSet[iLevel];
	pkData->m_fFogNearDistance = c_rkSet.m_fFogStart;
	pkData->m_fFogFarDistance  = c_rkSet.m_fFogEnd;
	std::copy(std::begin(c_rkSet.m_afSkyBoxScale), std::end(c_rkSet.m_afSkyBoxScale), pkData->v3SkyBoxScale);
	// The sky box is set again last, after the new scale has been copied into the record.
	m_pkMap->SetEnvironmentSkyBox();
}

float CPythonBackground::GetFarClip()
{
	if (!m_pkMap)
		return 50000.0f;
	SViewDistanceSet& rkSet = m_akViewDistanceSet[m_eViewDistanceNum];
	// A zero far clip is replaced and stored, so the following calls return 25600 for this level
	// without logging again.
	if (rkSet.m_fFarClip == 0.0f)
	{
		TraceError("CPythonBackground::GetFarClip m_eViewDistanceNum=%d", m_eViewDistanceNum);
		rkSet.m_fFarClip = 25600.0f;
	}
	return rkSet.m_fFarClip;
}

void CPythonBackground::GetDistanceSetInfo(int* piLevel, float* pfFogStart, float* pfFogEnd, float* pfFarClip) const
{
	// Without a map, fixed values are reported, with the same far clip of 50000 that GetFarClip
	// returns.
	if (!m_pkMap)
	{
		*piLevel    = 4;
		*pfFogStart = 10000.0f;
		*pfFogEnd   = 15000.0f;
		*pfFarClip  = 50000.0f;
		return;
	}
	const SViewDistanceSet& c_rkSet = m_akViewDistanceSet[m_eViewDistanceNum];
	*piLevel    = m_eViewDistanceNum;
	*pfFogStart = c_rkSet.m_fFogStart;
	*pfFogEnd   = c_rkSet.m_fFogEnd;
	*pfFarClip  = c_rkSet.m_fFarClip;
}

const CPythonBackground::SViewDistanceSet& CPythonBackground::GetViewDistanceSet(int iLevel) const
{
	// A level outside the range gives the nearest valid set, so -1 reads set 0 and the reference
	// is always valid.
	return m_akViewDistanceSet[std::clamp(iLevel, 0, NUM_DISTANCE_SET - 1)];
}

// ---------------------------------------------------------------------------------------------
// Passes

void CPythonBackground::Render()
{
	ProfileScope kZone("BG::Render");
	if (!IsMapReady())
		return;
	m_kSnowEnvironment.Update();
	m_pkMap->Render();
	// The guild areas are marked after the map is drawn, and only while their flag is set.
	if (m_bVisibleGuildArea)
		m_pkMap->RenderMarkedArea();
}

void CPythonBackground::RenderPCBlocker()
{
	ProfileScope kZone("BG::PCBlocker");
	if (IsMapReady())
		m_pkMap->RenderPCBlocker();
}

void CPythonBackground::RenderEffect()
{
	ProfileScope kZone("BG::Effect");
	if (!IsMapReady())
		return;
	m_pkMap->RenderEffect();	// the window areas' placed effects
}

void CPythonBackground::RenderSky()
{
	ProfileScope kZone("BG::Sky");
	if (IsMapReady())
		m_pkMap->RenderSky();
}

void CPythonBackground::RenderWater()
{
	ProfileScope kZone("BG::Water");
	if (IsMapReady())
		m_pkMap->RenderWater();
}

void CPythonBackground::RenderSnow()
{
	ProfileScope kZone("BG::Snow");
	// Unlike the map passes, this one has no map check; it uses only the snow environment's own
	// state.
	m_kSnowEnvironment.Render();
}

void CPythonBackground::EnableSnow()  { m_kSnowEnvironment.Enable(); }
void CPythonBackground::DisableSnow() { m_kSnowEnvironment.Disable(); }

// ---------------------------------------------------------------------------------------------
// Portals

void CPythonBackground::ShowPortal(int iPortalID)
{
	if (!IsMapReady())
		return;
	// The id goes to each loaded area around the player, and slots without an area are skipped.
	// The ids are only added here; __UpdatePortals calls RefreshPortal once all of them are in.
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
	{
		CArea* pkArea = nullptr;
		if (m_pkMap->GetAreaPointer(i, &pkArea) && pkArea)
			pkArea->AddShowingPortalID(iPortalID);
	}
}

void CPythonBackground::ClearPortal()
{
	if (!IsMapReady())
		return;
	// This visits the same slots as ShowPortal, so an area that has left the window since is not
	// touched.
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
	{
		CArea* pkArea = nullptr;
		if (m_pkMap->GetAreaPointer(i, &pkArea) && pkArea)
			pkArea->ClearPortal();
	}
}

void CPythonBackground::RefreshPortal()
{
	if (!IsMapReady())
		return;
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
	{
		CArea* pkArea = nullptr;
		if (m_pkMap->GetAreaPointer(i, &pkArea) && pkArea)
			pkArea->RefreshPortal();
	}
}

// ---------------------------------------------------------------------------------------------
// Special effects and direction markers

void CPythonBackground::CreateSpecialEffect(uint32_t dwID, uint32_t dwX, uint32_t dwY)
{
	// The unsigned coordinates are reinterpreted as signed, and the result is an ordinary
	// direction effect of the first kind.
	CreateDirectionEffect(dwID, int32_t(dwX), int32_t(dwY));
}

void CPythonBackground::CreateDirectionEffect(uint32_t dwID, int32_t lX, int32_t lY)
{
	ShowDirectionEffect(dwID, lX, lY, ms_c_szDirectionEffectFileName);
}

void CPythonBackground::CreateDirection2Effect(uint32_t dwID, int32_t lX, int32_t lY)
{
	ShowDirectionEffect(dwID, lX, lY, ms_c_szDirection2EffectFileName);
}

// Attaching again under the same id replaces the character, and the effect is placed by the next
// Update. The two kinds have separate maps, so the same id can be used in each.
void CPythonBackground::AttachDirectionEffect(uint32_t dwID, uint32_t dwVID)  { m_kMapDirectionChrVID[dwID] = dwVID; }
void CPythonBackground::AttachDirection2Effect(uint32_t dwID, uint32_t dwVID) { m_kMapDirection2ChrVID[dwID] = dwVID; }

// ---------------------------------------------------------------------------------------------
// The seasonal decoration tree

void CPythonBackground::SetXMasTree(uint32_t dwLevel)
{
	if (!m_pkMap)
		return;
	// The level is stored before a place is looked for, so a map without one still passes it on to
	// the next map through __OnMapLoaded.
	m_dwXMasTreeLevel = dwLevel;
	// Level 0 removes the tree, and so does this one map whatever the level.
	if (dwLevel == 0 || m_strCurrentMapName == "map_n_snowm_01")
	{
		m_pkMap->__DestroySpecialTree();
		return;
	}
	SVector3 kPosition;
	if (!m_pkMap->GetXMasTreePosition(&kPosition))
		return;	// the map names no place for it
	// The map holds one: placing replaces the tree and effect placed before.
	const uint32_t c_uIndex = std::min<uint32_t>(dwLevel - 1, XMAS_TREE_KIND_NUM - 1);
	// Level 1 uses the first entry and level 3 the third; higher levels are held at the last, so
	// level 5 gives min(4, 2) = 2. Level 0 has returned above, so the subtraction cannot wrap.
	m_pkMap->PlaceXMasTree(kPosition.x, kPosition.y, kPosition.z, ms_c_aszXMasTreeFileName[c_uIndex], ms_c_aszXMasTreeEffectFileName[c_uIndex]);
}

// ---------------------------------------------------------------------------------------------
// Collision

namespace
{
	// Every object the body sphere reaches pushes the actor out of its shapes; any push counts.
	struct FCollisionAdjust
	{
		CActorInstance* m_pkActor   = nullptr;
		bool            m_bTouched  = false;

		void operator()(CGraphicObjectInstance* pkObject)
		{
			// The test does not stop at the first hit, because each object in reach has to get its
			// chance to push the actor.
			if (m_pkActor->CollideWithActor(*pkObject))
				m_bTouched = true;
		}
	};

	// The plain test, up to the first object that still holds the actor.
	struct FCollisionTest
	{
		CActorInstance* m_pkActor   = nullptr;
		bool            m_bCollided = false;

		void operator()(CGraphicObjectInstance* pkObject)
		{
			// After the first hit the remaining objects are still visited but no longer tested.
			if (!m_bCollided && m_pkActor->TestCollisionWithActor(*pkObject))
				m_bCollided = true;
		}
	};
}

// Resolves an actor's collision in two passes: the first lets nearby objects push it out of their
// shapes, the second checks whether it is still held. True means the move is blocked. A map that
// is not ready also answers true, while a missing actor or culling manager answers false.
bool CPythonBackground::CheckCollision(CInstanceBase& rkInstance)
{
	if (!IsMapReady())
		return true;
	CActorInstance* pkActor = rkInstance.GetGraphicThingInstancePtr();
	if (!pkActor || !CCullingManager::IsInstance())
		return false;
	SVector3 kCenter;
	float    fRadius = 0.0f;
	// The sphere is read once, before any push, and both passes search with it, so the second
	// looks around the position the actor had at the start.
	pkActor->GetBoundingSphere(&kCenter, &fRadius);

	FCollisionAdjust              kAdjust{pkActor};
	RangeTester<FCollisionAdjust> kAdjustTester(&kAdjust);
	CCullingManager::Instance().RangeTest(kCenter, fRadius, &kAdjustTester);
	// With no push the position is unchanged, so the second pass and the move are not needed.
	if (!kAdjust.m_bTouched)
		return false;

	FCollisionTest              kTest{pkActor};
	RangeTester<FCollisionTest> kTestTester(&kTest);
	CCullingManager::Instance().RangeTest(kCenter, fRadius, &kTestTester);
	if (kTest.m_bCollided)
	{
		// For a rider the offset is cleared on the mount instead of the actor.
		CActorInstance* pkMover = pkActor->IsMounted() ? pkActor->GetMount() : pkActor;
		pkMover->ClearPositionOffset();
		return true;
	}
	const SVector3 c_kPosition = pkActor->GetPositionVectorRef();
	// The actor came free, so the instance is sent to the pushed position, with y negated back to
	// the game's sign.
	rkInstance.MoveToDestPosition(SVector3(c_kPosition.x, -c_kPosition.y, c_kPosition.z));
	return false;
}

// ---------------------------------------------------------------------------------------------
// Free functions

bool __IsMapPvpArena()  { return IsCurrentMap("ruvak2_pvp_arena"); }
bool __IsMapQrvNewImp() { return IsCurrentMap("qrv_new_imp"); }
bool __IsMapDuel2()     { return IsCurrentMap("ruvak2_map_duel2"); }
bool __IsMapDuel3()     { return IsCurrentMap("ruvak2_map_duel3"); }
bool __IsMap8vs8()      { return IsCurrentMap("qrv_8vs8_map"); }

bool __GetBackgroundPickingPoint(SVector3* pkPoint)
{
	// The sign of y is changed only after a successful pick; on false the point is not converted
	// and is not to be used.
	if (!CPythonBackground::IsInstance() || !CPythonBackground::Instance().GetPickingPoint(pkPoint))
		return false;
	pkPoint->y = -pkPoint->y;
	return true;
}

bool __IsWaterAttribute(float x, float y)
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().TestAttribute(x, y, 2);
}

float __GetBackgroundHeight(float x, float y)
{
	// Without a background the ground reads as height 0, so a caller cannot tell that case from
	// real ground at 0.
	return CPythonBackground::IsInstance() ? CPythonBackground::Instance().GetHeight(x, y) : 0.0f;
}
