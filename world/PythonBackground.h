#pragma once
// The background: the one object through which the rest of the client reaches the loaded map.
// It switches maps on a warp (the atlas gives each map its global rectangle), keeps the map's
// name and base position, the shadow level, the five view-distance levels, the dungeon map names
// and the shown portals, places the direction markers and the seasonal decoration tree, forwards
// the frame's passes to the map and answers the world queries; every query is safe while no map
// is loaded. Main thread only.
#include "base/Singleton.h"
#include "world/MapManager.h"
#include "world/SnowEnvironment.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CInstanceBase;

class CPythonBackground : public CMapManager, public CSingleton<CPythonBackground>
{
public:
	// The background's own singleton; the physics world's publication is IPhysicsWorld's.
	using CSingleton<CPythonBackground>::Instance;
	using CSingleton<CPythonBackground>::InstancePtr;
	using CSingleton<CPythonBackground>::IsInstance;
	using CSingleton<CPythonBackground>::GetSingleton;

	enum EShadowLevel
	{
		SHADOW_NONE, SHADOW_GROUND, SHADOW_GROUND_AND_SOLO, SHADOW_ALL, SHADOW_ALL_HIGH, SHADOW_ALL_MAX,
	};

	enum
	{
		DISTANCE0, DISTANCE1, DISTANCE2, DISTANCE3, DISTANCE4, NUM_DISTANCE_SET,
		XMAS_TREE_KIND_NUM = 3,
	};

	// One view-distance level: fog start and end, far clip and the sky box scale.
	struct SViewDistanceSet
	{
		float m_fFogStart = 0.0f;
		float m_fFogEnd   = 0.0f;
		float m_fFarClip  = 0.0f;
		float m_afSkyBoxScale[3] = {0.0f, 0.0f, 0.0f};
	};

	// The atlas is read from "<locale path>/AtlasInfo.txt", else "AtlasInfo.txt"; an empty locale
	// path reads the second alone.
	explicit CPythonBackground(const std::string& c_strLocalePath = std::string());
	~CPythonBackground() override;

	// ---- lifetime ----
	bool Initialize();		// the first call loads the property list; then the map object and the snow
	void Destroy();			// environments and map gone, snow destroyed, guild areas hidden
	void LoadPropertyList();	// "pack/property", else every file of the "property" folder on disk
	// The frame's update at the player's local position (y in script orientation): the map and
	// its ambience, snow centre, portals above the position, the direction markers.
	void Update(float x, float y, float z);

	// ---- maps ----
	// Loads the map of the atlas entry holding the global position. Outside every entry: the
	// line "NOT_FOUND_GLOBAL_POSITION(%d, %d)" and false, nothing changed. A map that does not
	// load: a line naming it, the map of before loaded again at the last position the frame
	// gave (or where it was loaded; no map when there was none), and false.
	bool Warp(uint32_t dwX, uint32_t dwY);
	bool IsEventMap() const                          { return m_bEventMapName; }
	static bool __IsEventMapName(const std::string& c_rstrName);	// one of the nine, exact
	const std::string& GetCurrentMapName() const     { return m_strCurrentMapName; }
	void  GlobalPositionToLocalPosition(int32_t& rlx, int32_t& rly) const;	// minus the base
	void  GetBasePosition(uint32_t* pdwX, uint32_t* pdwY) const { *pdwX = m_dwBaseX; *pdwY = m_dwBaseY; }
	const SMapInfo* FindMapInfo(uint32_t dwX, uint32_t dwY) const;	// the first entry holding it; null
	void  RegisterDungeonMapName(const char* c_szName);
	bool  IsDungeonMapName(const std::string& c_rstrName) const { return m_kSetDungeonMapName.count(c_rstrName) != 0; }

	// ---- shadows ----
	// False without a map; the stored level again on the map it was given to: true, nothing
	// changes; levels above 5 (and negative ones) are only stored; else the map's shadow switches
	// and target size follow it. Every map a warp loads gets the stored level.
	bool SetShadowLevel(int iLevel);
	void RefreshShadowLevel();			// the level of the user settings (IWorldSettings); nothing without one
	int  GetShadowLevel() const          { return m_iShadowLevel; }
	void CreateCharacterShadowTexture();	// when a map exists
	void RenderCharacterShadowToTexture();	// levels 2..5: the characters' shadows into the target
	int  GetRenderShadowTime() const     { return int(m_dwRenderShadowTime); }	// ms of the last pass

	// ---- view distances (levels 0..4; others are refused) ----
	void  SetViewDistanceSet(int iLevel, float fFarClip);	// only while a map exists
	// Needs a current environment (else a line, the old level kept); the fog of the terrain, the
	// objects and the trees then ends within the level's far clip; a reserved environment takes
	// the level's fog and sky distances.
	void  SelectViewDistanceNum(int iLevel);
	float GetFarClip();		// 50000 without a map; an unset far clip becomes 25600 (logged once)
	void  GetDistanceSetInfo(int* piLevel, float* pfFogStart, float* pfFogEnd, float* pfFarClip) const;
	int   GetViewDistanceNum() const     { return m_eViewDistanceNum; }
	const SViewDistanceSet& GetViewDistanceSet(int iLevel) const;	// levels clamped into 0..4

	// ---- passes (nothing unless ready) ----
	void Render();
	void RenderPCBlocker();
	void RenderEffect();
	void RenderSky();
	void RenderWater();
	void RenderSnow();
	void EnableSnow();
	void DisableSnow();

	// ---- portals ----
	void ShowPortal(int iPortalID);		// ready: each window area shows the id
	void ClearPortal();					// ready: each window area shows none
	void RefreshPortal();				// ready: each window area rebuilds its shown objects
	const std::set<int32_t>& GetShowingPortalIDs() const { return m_kSetShowingPortalID; }

	// ---- special effects and direction markers ----
	// The first (CreateSpecialEffect, CreateDirectionEffect) or second kind of marker at a global
	// position: placed at once over known ground (height not 0), else waiting for it. An id that
	// follows a character is left alone.
	void CreateSpecialEffect(uint32_t dwID, uint32_t dwX, uint32_t dwY);
	void CreateDirectionEffect(uint32_t dwID, int32_t lX, int32_t lY);
	void CreateDirection2Effect(uint32_t dwID, int32_t lX, int32_t lY);
	void AttachDirectionEffect(uint32_t dwID, uint32_t dwVID);		// first kind follows the character
	void AttachDirection2Effect(uint32_t dwID, uint32_t dwVID);	// second kind follows the character
	void DeleteSpecialEffect(uint32_t dwID) { RemoveWayPoint(dwID); }	// forgotten by the four registries, then destroyed

	// ---- the seasonal decoration tree ----
	// Without a map nothing. Level 0, or any level on "map_n_snowm_01", removes it; else tree
	// min(level - 1, 2) goes to the map's decoration position (no such setting: none is placed).
	void     SetXMasTree(uint32_t dwLevel);
	uint32_t GetXMasTreeLevel() const   { return m_dwXMasTreeLevel; }

	// A character against the map's objects: true without a ready map; else whether the
	// character's move is blocked (its offset cleared) or false (its destination made its place).
	bool CheckCollision(CInstanceBase& rkInstance);

	static const char* const ms_c_aszXMasTreeFileName[XMAS_TREE_KIND_NUM];
	static const char* const ms_c_aszXMasTreeEffectFileName[XMAS_TREE_KIND_NUM];

protected:
	void __LoadAtlasInfo();
	void __UpdateDirectionMarkers(std::map<uint32_t, uint32_t>& rkChrVID, std::map<uint32_t, TReservePosition>& rkReserve,
	                              const char* c_szEffectFileName);
	void __UpdatePortals(float x, float y, float z);
	void __OnMapLoaded();

	std::string       m_strCurrentMapName;
	bool              m_bEventMapName = false;
	CSnowEnvironment  m_kSnowEnvironment;
	uint32_t          m_dwXMasTreeLevel = 0;
	int               m_iShadowLevel = -1;
	uint32_t          m_dwShadowLevelMapSerial = 0;	// the map the level was given to
	std::vector<CInstanceBase*> m_vecShadowCasters;	// the shadow pass's, kept for its storage
	int               m_eViewDistanceNum = 0;
	uint32_t          m_dwRenderShadowTime = 0;
	uint32_t          m_dwBaseX = 0, m_dwBaseY = 0;
	float             m_fLastLocalX = 0.0f, m_fLastLocalY = 0.0f;	// the player's last place on the map
	bool              m_bPropertyListLoaded = false;
	SViewDistanceSet  m_akViewDistanceSet[NUM_DISTANCE_SET];
	std::set<int32_t>     m_kSetShowingPortalID;
	uint32_t              m_dwPortalAreaLoads = 0, m_dwPortalMapSerial = 0;	// the areas the set was given to
	std::set<std::string> m_kSetDungeonMapName;
};

// Free tests of the current map by exact name, and the world queries others call by name.
bool  __IsMapPvpArena();		// "ruvak2_pvp_arena"
bool  __IsMapQrvNewImp();		// "qrv_new_imp"
bool  __IsMapDuel2();			// "ruvak2_map_duel2"
bool  __IsMapDuel3();			// "ruvak2_map_duel3"
bool  __IsMap8vs8();			// "qrv_8vs8_map"
bool  __GetBackgroundPickingPoint(SVector3* pkPoint);	// y negated on success
bool  __IsWaterAttribute(float x, float y);			// attribute bit 2 at the point
float __GetBackgroundHeight(float x, float y);
