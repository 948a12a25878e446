#pragma once
// The outdoor map: a rectangle of 25600-unit blocks, each a terrain block and an area block in a
// folder of its own. Only the 3 x 3 blocks around the player stay loaded: blocks that fall
// behind go to garbage lists and are deleted one per minute. It reads "Setting.txt" with its
// texture set, holds the environment it was given, answers height queries over terrain and
// objects, and keeps the map's special effects.
#include "base/Pool.h"
#include "graphics/GraphicMath.h"
#include "graphics/StateManager.h"
#include "world/Area.h"
#include "world/LensFlare.h"
#include "world/MapBase.h"
#include "world/ScreenFilter.h"
#include "world/SkyBox.h"
#include "world/TextureSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CArea;
class CGraphicImageInstance;
class CGraphicObjectInstance;
class CGraphicRenderTargetTexture;
struct SPickingRay;
class CMonsterAreaInfo;
class CSpeedTreeWrapper;
class CTerrain;
class CTerrainPass;

class CMapOutdoor : public CMapBase
{
public:
	enum
	{
		CELLSCALE             = 200,
		TERRAIN_SIZE          = 128,	// cells of a block side
		TERRAIN_XSIZE         = TERRAIN_SIZE * CELLSCALE,	// 25600
		TERRAIN_PATCHSIZE     = 16,
		PATCH_XSIZE           = TERRAIN_PATCHSIZE * CELLSCALE,	// 3200
		AROUND_AREA_NUM       = 9,
		MAX_TERRAIN_COUNT     = 256,
		MAX_VIEW_RADIUS       = 256,	// cells; larger radii make proxy tables of no use
		LOAD_SIZE_WIDTH       = 1,
		COLLECT_FAR_MIN       = 10,	// loaded blocks before far blocks are collected
		GARBAGE_PERIOD_MS     = 60000,
		WATER_TEXTURE_COUNT   = 30,
		HEIGHT_CACHE_BUCKETS  = 100,
		HEIGHT_CACHE_BUCKET_LIMIT = 200,
		HEIGHT_CACHE_RANGE    = 480000,
	};

	enum EPart
	{
		PART_TERRAIN, PART_OBJECT, PART_CLOUD, PART_WATER, PART_TREE, PART_SKY, PART_NUM,
	};

	struct SGuildArea
	{
		int32_t lLeft = 0, lTop = 0, lRight = 0, lBottom = 0;
	};

	// What the environment gave the tree forest (slot 8); the forest reads it when it draws.
	struct STreeEnvironment
	{
		bool      bApplied = false;
		float     fFogNear = 0.0f, fFogFar = 0.0f;
		SD3DLight kLight{};
		float     fWindStrength = 0.0f;
	};

	// The lens flare state set from the environment (enabled, main flare, brightness).
	struct SLensFlareState
	{
		bool           bEnabled = false, bMainFlare = false;
		float          fMaxBrightness = 1.0f;
		float          afBrightnessColor[3] = {1.0f, 1.0f, 1.0f};
		std::string    strFlareDirectory;
		float          fMainFlareSize = 0.2f;
		std::string    strMainFlareImage;
	};

	using TTerrainPtrVector = std::vector<CTerrain*>;
	using TAreaPtrVector    = std::vector<CArea*>;
	using TClock            = uint32_t (*)();

	CMapOutdoor();
	~CMapOutdoor() override;

	// ---- the slots (in order after CMapBase's) ----
	void  Clear() override;
	bool  Initialize() override;
	bool  Destroy() override;
	bool  Load(float x, float y, float z) override;
	bool  Update(float fX, float fY, float fZ) override;
	void  UpdateAroundAmbience(float fX, float fY, float fZ) override;
	float GetHeight(float fx, float fy) override;
	void  ApplyEnvironmentToTrees() override;
	void  ApplyLight(const SD3DLight& c_rkLight) override;
	// The area pass and blended buildings while the object part shows; the terrain while its
	// part shows and the setting's "terrainvisible" is not 0.
	void  Render() override;
	void  RenderEffect();	// the window areas' effects, updated and drawn while the object part shows
	void  OnEnvironmentDataChanged() override;
	void  OnEnvironmentDataSet() override;
	virtual void  OnPreAssignBlockPointers() {}
	virtual float GetCacheHeight(float fX, float fY);
	virtual void  __FlushGarbage();
	virtual void  __DeleteOneGarbageBlock(uint32_t dwPeriodMS);	// 0: 60000
	virtual bool  LoadTerrain(uint16_t wBlockX, uint16_t wBlockY, uint16_t wCellX, uint16_t wCellY);
	virtual bool  LoadArea(uint16_t wBlockX, uint16_t wBlockY, uint16_t wCellX, uint16_t wCellY);
	virtual void  __CollectFarBlocks(int32_t lCellX, int32_t lCellY);
	virtual void  DestroyTerrain();
	virtual void  DestroyArea();

	// ---- settings ----
	// "Setting.txt": false for an unreadable file, a missing required key, a script type other
	// than "MapSetting", a view radius outside 1..256 or a texture set that does not load.
	bool LoadSetting(const char* c_szFileName);
	bool ReadSetting(const std::map<std::string, std::vector<std::string>>& c_rkMap, const char* c_szFileName);	// the keys already read
	bool SetTerrainCount(int32_t lCountX, int32_t lCountY);	// each 1..256, else false and unchanged
	void SetBaseXY(int32_t lBaseX, int32_t lBaseY)          { m_lBaseX = lBaseX; m_lBaseY = lBaseY; }
	void GetBasePosition(int32_t* plBaseX, int32_t* plBaseY) const { *plBaseX = m_lBaseX; *plBaseY = m_lBaseY; }
	void GetTerrainCount(int16_t* psX, int16_t* psY) const  { *psX = int16_t(m_wTerrainCountX); *psY = int16_t(m_wTerrainCountY); }
	int32_t GetViewRadius() const                           { return m_lViewRadius; }
	float   GetHeightScale() const                          { return m_fHeightScale; }
	float   GetTerrainTexCoordBase() const                  { return m_fTerrainTexCoordBase; }
	float   GetWaterTexCoordBase() const                    { return m_fWaterTexCoordBase; }
	bool    IsTerrainVisibleSetting() const                 { return m_bSettingTerrainVisible; }
	const std::string& GetEnvironmentDataName() const       { return m_strEnvironmentDataName; }
	CTextureSet&       GetTextureSet()                      { return m_kTextureSet; }
	const SMatrix& GetSplatAlphaMatrix() const              { return m_kMatSplatAlpha; }
	const SMatrix& GetStaticShadowMatrix() const            { return m_kMatStaticShadow; }
	const SMatrix& GetDynamicShadowScaleMatrix() const      { return m_kMatDynamicShadowScale; }
	const SMatrix& GetScreenSpaceMatrix() const             { return m_kMatScreenSpace; }

	// ---- blocks ----
	// Slot of a block in the 3 x 3 window: true only for blocks within one of the current block.
	bool GetTerrainNumFromCoord(int32_t lBlockX, int32_t lBlockY, uint8_t* pbyTerrainNum) const;
	bool GetTerrainNumFromPosition(float fx, float fy, uint8_t* pbyTerrainNum) const;
	bool GetTerrainPointer(uint8_t byTerrainNum, CTerrain** ppkTerrain) const;	// false, null: none
	bool GetAreaPointer(uint8_t byAreaNum, CArea** ppkArea) const;
	bool isTerrainLoaded(uint16_t wX, uint16_t wY) const;
	bool isAreaLoaded(uint16_t wX, uint16_t wY) const;
	const TTerrainPtrVector& GetLoadedTerrains() const  { return m_kVec_pkTerrain; }
	const TAreaPtrVector&    GetLoadedAreas() const     { return m_kVec_pkArea; }
	// Counts the areas loaded into the map object: an area loaded since a count was taken knows
	// nothing of what was given to the areas before it (the shown portals).
	uint32_t                 GetAreaLoadCount() const   { return m_dwAreaLoadCount; }
	const TTerrainPtrVector& GetGarbageTerrains() const { return m_kVec_pkTerrainDelete; }
	const TAreaPtrVector&    GetGarbageAreas() const    { return m_kVec_pkAreaDelete; }
	void GetCurrentBlock(int16_t* psX, int16_t* psY) const { *psX = m_sCurCoordX; *psY = m_sCurCoordY; }
	void GetCenterPatch(int32_t* plX, int32_t* plY) const  { *plX = m_lCenterX; *plY = m_lCenterY; }
	void UpdateAreas();	// each window area's update
	static void SetGarbageClock(TClock pfnClock);	// tests; null restores ElapsedMSec
	static void ResetGarbageTimer();				// the next deletion call takes the time again

	// ---- queries ----
	float GetTerrainHeight(float fx, float fy);	// 0 where no window block holds the point
	bool  GetTerrainHeight(int32_t x, int32_t y, float* pfHeight);
	bool  TestAttribute(float fx, float fy, uint8_t byFlag);
	bool  isAttrOn(int32_t x, int32_t y, uint8_t byFlag);	// integer map position, |y|
	bool  IsHeightCacheEnabled() const { return m_bEnableHeightCache; }
	void  __ClearHeightCache();

	// ---- flags ----
	bool IsVisiblePart(int iPart) const;
	void SetVisiblePart(int iPart, bool bVisible);	// parts 0..31; others ignored
	void __ResetVisibleParts()                   { m_iVisiblePartMask = -1; }
	void SetDungeonMap(bool bOn)                 { m_bDungeonMap = bOn; }
	bool IsDungeonMap() const                    { return m_bDungeonMap; }
	void EnablePortal(bool bFlag);
	bool IsEnablePortal() const                  { return m_bEnablePortal; }
	void SetTransparentTree(bool bOn)            { m_bTransparentTree = bOn; }
	bool IsTransparentTree() const               { return m_bTransparentTree; }
	void SetDrawShadow(bool bOn)                 { m_bDrawShadow = bOn; }
	void SetDrawCharacterShadow(bool bOn)        { m_bDrawChrShadow = bOn; }
	bool IsDrawShadow() const                    { return m_bDrawShadow; }
	bool IsDrawCharacterShadow() const           { return m_bDrawChrShadow; }
	// The character-shadow target's size: one the map does not have yet is traced and asks for a
	// new target at the next shadow pass (also after a target that could not be made at all).
	void     SetShadowTextureSize(uint32_t uSize);
	uint32_t GetShadowTextureSize() const;
	const float* GetShadowParams() const         { return m_afShadowParams; }

	// ---- guild areas, monster areas ----
	void RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
	void ClearGuildArea()                        { m_kVec_kGuildArea.clear(); }
	const std::vector<SGuildArea>& GetGuildAreas() const { return m_kVec_kGuildArea; }	// the areas the overlay marks
	CMonsterAreaInfo* AddMonsterAreaInfo(int32_t lOriginX, int32_t lOriginY, int32_t lSizeX, int32_t lSizeY);
	void ClearMonsterAreaInfo();
	const std::vector<CMonsterAreaInfo*>& GetMonsterAreaInfoList() const { return m_kVec_pkMonsterAreaInfo; }

	// ---- map effects ----
	// Key -> effect instance: a live instance is moved, else the file's effect is made at the point.
	void CreateSpecialEffect(uint32_t dwID, float fx, float fy, float fz, const char* c_szEffName);
	void DeleteSpecialEffect(uint32_t dwID);	// destroys the instance and forgets the key
	const std::map<uint32_t, uint32_t>& GetSpecialEffects() const { return m_kMap_dwSpecialEffect; }
	void __DestroyMapEffects();
	void __DestroySpecialTree();

	// ---- environment ----
	void SetEnvironmentLensFlare();
	const STreeEnvironment& GetTreeEnvironment() const { return m_kTreeEnvironment; }
	const SLensFlareState&  GetLensFlareState() const  { return m_kLensFlare; }

	// ---- trees ----
	void RenderTree();	// the forest pass (branches, fronds, leaves, billboards) while the tree part shows
	// The decoration tree: a tree of the file at (x, y, z) in place of any earlier one, with the
	// effect file's effect there; answers the effect instance index (-1 without an effect).
	int32_t PlaceXMasTree(float x, float y, float z, const char* c_szTreeName, const char* c_szEffName);
	void    RemoveXMasTree()                     { __DestroySpecialTree(); }
	CSpeedTreeWrapper* GetSpecialTree() const    { return m_pkSpecialTree; }
	int32_t GetSpecialTreeEffect() const         { return m_iSpecialTreeEffect; }
	void    __UpdateTreeWind();					// the forest's time from its clock, once per update
	void    __ApplyTreeEnvironment();			// fog, light and wind of the applied environment to the forest

	// ---- statistics ----
	// The frame's rendered-object list with its two counts (SAreaRenderedObjects: the objects the
	// area pass drew, and the properties they come from); empty and 0, 0 before the first frame,
	// and in a frame whose object part is hidden.
	const std::vector<const CGraphicObjectInstance*>& GetRenderedObjectInfo(uint32_t* pdwObjectNum, uint32_t* pdwPropertyNum) const;

	// ---- front end: the queries and switches the background forwards ----
	uint32_t GetShadowMapColor(float fx, float fy);	// the window block's shadow-map colour; 0xFFFFFFFF outside
	bool     GetNormal(int32_t x, int32_t y, SVector3* pkNormal);	// clamped into the map; false without its block
	void     VisibleMarkedArea();	// the guild areas become the window blocks' overlays
	void     DisableMarkedArea();	// every window block's overlay dropped
	void     RenderMarkedArea();	// the overlays over the terrain
	void     SetRenderSort(int32_t iMode)        { m_iRenderSort = iMode; }
	// The decoration tree's place: the optional "xmastreeposition" key of "Setting.txt" (three
	// numbers, map orientation). False when the map has none: no tree is placed there.
	bool     GetXMasTreePosition(SVector3* pkPosition) const;
	void     SetXMasTreePosition(const SVector3& c_rkPosition) { m_kXMasTreePosition = c_rkPosition; m_bHasXMasTreePosition = true; }
	void     ClearXMasTreePosition()             { m_bHasXMasTreePosition = false; }

	CTerrainPass& GetTerrainPass() { return *m_pkTerrainPass; }

	// A patch seam piece: six triangles (18 indices) fanned around the centre b + s + 1 of a 2 x 2
	// cell block whose first-row and third-column edges have no middle vertex (s the row stride).
	// False, nothing written, when fewer than 18 indices fit after the write position.
	static bool __AddIndexFanCollapsedRow0Col2(uint16_t* pwIndices, size_t uCapacity, uint32_t* puWritePos, uint16_t b, uint16_t s);

protected:
	bool __LoadMonsterAreaInfo();
	void __AssignBlockPointers();
	// The terrain and area blocks of columns lMinX..lMaxX, rows lMinY..lMaxY that are not loaded
	// yet, in that order (rows outer): the terrains' file reads and patch data on the worker pool
	// together, then on this thread, block by block, the rest of each terrain and its area.
	void __LoadBlocks(int32_t lMinX, int32_t lMaxX, int32_t lMinY, int32_t lMaxY, uint16_t wCellX, uint16_t wCellY);
	void __UpdateGarbage()                       { __DeleteOneGarbageBlock(0); }
	void __InitializeShadowParams();
	void __SetDefaultTextureStages();
	void __LoadWaterTextures();
	void __ReleaseWaterTextures();
	static void __DeleteTerrain(CTerrain* pkTerrain);
	void __DeleteArea(CArea* pkArea);	// forgets the rendered-object list first

	// Block grid.
	CTerrain*         m_pTerrain[AROUND_AREA_NUM];
	CArea*            m_pArea[AROUND_AREA_NUM];
	uint16_t          m_wTerrainCountX = 0, m_wTerrainCountY = 0;
	int16_t           m_sCurCoordX = -1, m_sCurCoordY = -1;
	int16_t           m_sPrevCoordX = -1, m_sPrevCoordY = -1;
	int32_t           m_lCurCoordStartX = 0, m_lCurCoordStartY = 0;
	int32_t           m_lCenterX = -1, m_lCenterY = -1;
	TTerrainPtrVector m_kVec_pkTerrain;
	TTerrainPtrVector m_kVec_pkTerrainDelete;
	TAreaPtrVector    m_kVec_pkArea;
	TAreaPtrVector    m_kVec_pkAreaDelete;
	float             m_afLastPosition[3] = {0.0f, 0.0f, 0.0f};
	// The terrain blocks of one __LoadBlocks (kept, so that a crossing allocates nothing).
	struct STerrainLoad
	{
		uint16_t    wX = 0, wY = 0;
		CTerrain*   pkTerrain = nullptr;
		bool        bProperty = false;	// "AreaProperty.txt" read: the block loads
		std::string strAreaName;
	};
	std::vector<STerrainLoad> m_vecTerrainLoads;

	// Settings.
	int32_t     m_lViewRadius = 0;
	float       m_fHeightScale = 0.0f;
	float       m_fTerrainTexCoordBase = 1.0f / 3200.0f;
	float       m_fWaterTexCoordBase = 0.00125f;
	int32_t     m_lBaseX = 0, m_lBaseY = 0;
	bool        m_bSettingTerrainVisible = false;
	uint32_t    m_dwAreaLoadCount = 0;
	std::string m_strEnvironmentFileName;
	std::string m_strEnvironmentDataName;
	CTextureSet m_kTextureSet;
	SMatrix     m_kMatSplatAlpha, m_kMatStaticShadow, m_kMatDynamicShadowScale, m_kMatScreenSpace;

	// The terrain pass (patch proxies, quadtree, index buffers, drawing).
	class CTerrainTextureSetView;
	std::unique_ptr<CTerrainPass>           m_pkTerrainPass;
	std::unique_ptr<CTerrainTextureSetView> m_pkTerrainTextureSet;

	// Render support.
	std::vector<std::unique_ptr<CGraphicImageInstance>> m_vecWaterTexture;
	std::unique_ptr<CGraphicImageInstance> m_pkWhiteTexture;
	std::unique_ptr<CGraphicImageInstance> m_pkBlockerAlphaTexture;
	SMatrix     m_kMatWorldForCommonUse;

	int32_t     m_iVisiblePartMask = -1;
	bool        m_bDungeonMap = false;
	bool        m_bEnablePortal = false;
	bool        m_bTransparentTree = true;
	bool        m_bDrawShadow = false, m_bDrawChrShadow = false;
	float       m_afShadowParams[15];

	bool        m_bEnableHeightCache = false;
	std::vector<std::pair<uint32_t, float>> m_akHeightCache[HEIGHT_CACHE_BUCKETS];

	std::vector<SGuildArea>      m_kVec_kGuildArea;
	std::map<uint32_t, uint32_t> m_kMap_dwSpecialEffect;	// key -> effect instance index
	CSpeedTreeWrapper* m_pkSpecialTree = nullptr;			// the decoration tree, an instance of the forest
	int32_t     m_iSpecialTreeEffect = -1;

	STreeEnvironment m_kTreeEnvironment;
	SLensFlareState  m_kLensFlare;

	// Front end settings.
	int32_t     m_iRenderSort = 0;
	bool        m_bHasXMasTreePosition = false;
	SVector3    m_kXMasTreePosition{0.0f, 0.0f, 0.0f};

	CDynamicPool<CMonsterAreaInfo> m_kPool_kMonsterAreaInfo;
	std::vector<CMonsterAreaInfo*> m_kVec_pkMonsterAreaInfo;

	// ---- sky, clouds, lens flare, screen filter and water ----
public:
	void RenderSky();				// the sky box when the sky part (5) is visible
	void RenderCloud();				// the cloud layer when the cloud part (2) is visible
	// The main flare, then this frame's flare from the environment's sun direction.
	void RenderBeforeLensFlare();
	void RenderAfterLensFlare();	// occlusion, brightening, the flare elements, then the screen filter
	// Water of the render list's patches when the water part (3) is visible: near textured and
	// blended, far plain; the wave bobs the surfaces.
	void RenderWater();
	void SetEnvironmentSkyBox();		// the current environment's sky box; nothing without one
	void SetEnvironmentScreenFilter();	// the current environment's filter; nothing without one
	CSkyBox&       GetSkyBox()                   { return m_SkyBox; }
	CLensFlare&    GetLensFlare()                { return m_LensFlare; }
	CScreenFilter& GetScreenFilter()             { return m_ScreenFilter; }
	uint32_t       GetWaterFaceCount() const;	// the water faces drawn this frame
	static void    __ResetWaveState();			// tests: the wave as at program start
	// The wave at the game time: past its interval it picks a new interval of 1000..3000 ms and
	// a new target (0 after a dip, else -(0..15)); the offset runs from the start to the target.
	static float   __UpdateWave(uint32_t dwNow);

protected:

	CSkyBox        m_SkyBox;
	CLensFlare     m_LensFlare;
	CScreenFilter  m_ScreenFilter;
	uint32_t       m_uWaterFaces = 0;	// this frame's water faces

	// ---- character shadow, shadow receivers, camera blockers, picking ----
public:
	using TObjectInstancePtrVector = std::vector<CGraphicObjectInstance*>;

	// The light of the character shadow, from the sun's fixed place relative to the target.
	static constexpr float SHADOW_LIGHT_X = 21.650595f, SHADOW_LIGHT_Y = 12.500343f, SHADOW_LIGHT_Z = -43.301189f;

	// The character-shadow target at the shadow texture size, halved on failure down to 256;
	// 128 (or the graphics option) leaves none. False without a target.
	bool CreateCharacterShadowTexture();
	void ReleaseShadowTexture();
	CGraphicRenderTargetTexture* GetCharacterShadowTexture() const { return m_pkCharacterShadowTexture.get(); }
	// The light view into the target, lighting off, a grey texture factor, a one-texel border
	// kept white; false without a camera or a target. End restores what Begin changed.
	// bCasters false (no caster reaches the light's box) leaves a target that holds only its
	// clear as it is: not cleared again.
	bool BeginRenderCharacterShadowToTexture(bool bCasters = true);
	void EndRenderCharacterShadowToTexture();
	// The light's view of this frame's shadow pass and its box's half side across (x and y
	// within it); false without a camera.
	bool GetCharacterShadowLightBox(SMatrix* pkView, float* pfHalfSide) const;
	// The frame's character-shadow matrix and switches handed to the terrain pass (Render).
	void __UpdateCharacterShadowForFrame();
	// The device viewport to that rectangle with depth 0 to 1.
	static void __SetViewport(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight);

	// Run every frame by Update with the player position: both lists rebuilt (receivers under
	// the player and along the light, blockers around the eye sorted farthest first).
	void __UpdateShadowReceiversAndBlockers(const SVector3& c_rkPlayerPos);
	void __CollectShadowReceiversFromHeightData(const SVector3& c_rkPos, const SVector3& c_rkLightDir);
	void __CollectPCBlockers(const SVector3& c_rkEye, const SVector3& c_rkPlayerPos, float fCameraDistance);
	// Receivers met by a sphere of radius 50 moving from P + D to P + 2D, around P.
	void CollectShadowReceivers(const SVector3& c_rkPos, const SVector3& c_rkOffset);
	bool IsShadowReceiver(const CGraphicObjectInstance* c_pkObject) const;
	bool IsPCBlocker(const CGraphicObjectInstance* c_pkObject) const;
	const TObjectInstancePtrVector& GetShadowReceiverList() const { return m_kVec_pkShadowReceiver; }
	const TObjectInstancePtrVector& GetPCBlockerList() const      { return m_kVec_pkPCBlocker; }
	// The blockers drawn with the blocker image in screen space, so they fade where they hide
	// the player; nothing when there is none.
	void RenderPCBlocker();
	// Camera-space x and y to the blocker image: the screen-space scale of the current screen.
	SMatrix GetPCBlockerMatrix() const;

	// The nearer of the terrain and object hits of the ray (objects only off dungeon maps).
	bool GetPickingPoint(const SPickingRay& c_rkRay, SVector3* pv3Out);
	bool GetPickingPointWithScreenRay(SVector3* pv3Out);	// the screen's current picking ray
	bool GetPickingPointWithRay(const SPickingRay& c_rkRay, SVector3* pv3Out);	// terrain only
	// The terrain march from *pfT on: false when t reaches the search length or the ray length.
	bool __PickTerrainAlongRay(float* pfT, const SVector3& c_rkOrigin, const SVector3& c_rkEnd, float fStep, float fRayLength,
	                           float fSearchLength, SVector3* pv3Out);

protected:
	TObjectInstancePtrVector                     m_kVec_pkShadowReceiver;
	TObjectInstancePtrVector                     m_kVec_pkPCBlocker;
	SAreaRenderedObjects                         m_kRenderedObjects;	// the area pass's, of the last frame
	std::unique_ptr<CGraphicRenderTargetTexture> m_pkCharacterShadowTexture;
	struct SShadowPassSaved
	{
		SMatrix  kView, kProjection;
		uint32_t dwLighting = 0, dwTextureFactor = 0;
		bool     bBegun = false;
		SBgfxViewport kViewport{};
	} m_kShadowPassSaved;
	bool m_bShadowTargetClear = false;	// the target holds its clear and nothing drawn since
	// ---- end of character shadow, receivers, blockers, picking ----
};
