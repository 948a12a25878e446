#pragma once
// The area block of one map block: the objects placed on it (trees, buildings, effects, ambience
// sound areas, dungeon blocks), read from "AreaData.txt" and "AreaAmbienceData.txt" of the block
// folder, the instance the client makes for each through its property, and the draw lists,
// which portals can filter. Areas and their instances come from process-wide pools.
#include "actor/AmbienceStep.h"
#include "base/MultipleTextData.h"
#include "base/Pool.h"
#include "graphics/CollisionInstance.h"
#include "graphics/Screen.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CAttributeInstance;
class CDungeonBlock;
class CEffectInstance;
class CGraphicObjectInstance;
class CGraphicThingInstance;
class CMapOutdoor;
class CProperty;
class CSpeedTreeWrapper;

// Where the ambience players play: the sound manager, or a test's recorder.
class IAreaAmbiencePlayer : public IAmbienceSoundPlayer
{
public:
	virtual void  StopSound3D(int iVoice)                     = 0;
	virtual void  SetSoundVolume3D(int iVoice, float fVolume) = 0;
	virtual float GetSoundVolume()                            = 0;	// the effect volume, 0 while muted
};

// The character shadow as the area pass gives it to its receivers: the target on stage 1 with
// camera-space coordinates through the shadow matrix; the receivers are drawn with it (and left
// out of the opaque pass) only while both shadow switches are on.
struct SAreaShadowReceiverPass
{
	const std::vector<CGraphicObjectInstance*>* pkVec_pkReceiver = nullptr;
	struct SBgfxTexture*                        pkShadowTexture = nullptr;
	SMatrix                                     kShadowMatrix;
	bool                                        bDrawShadow = false, bDrawCharacterShadow = false;
	bool                                        bEnvironment = false;	// the fog goes white for the pass
};

// The map's rendered-object statistics: what the area pass drew in its frame. First count: the
// objects it drew (dungeon blocks, shadow receivers drawn with the character shadow, opaque
// buildings), each once; second count: how many different object properties they come from, so
// the two together tell how many models a frame's objects share. Emptied at every frame's start.
struct SAreaRenderedObjects
{
	std::vector<const CGraphicObjectInstance*> kVec_pkObject;	// in draw order
	uint32_t                                   dwObjectNum   = 0;
	uint32_t                                   dwPropertyNum = 0;

	void Reset() { kVec_pkObject.clear(); dwObjectNum = dwPropertyNum = 0; }
};

class CArea
{
public:
	enum
	{
		ROTATION_STEP_AMOUNT = 1000,
		YAW_STEP_AMOUNT      = 100,
		PITCH_STEP_AMOUNT    = 0,
		PORTAL_ID_MAX_NUM    = 8,
		MAX_OBJECT_COUNT     = 1000,	// "objectcount" beyond it reads only the keys present
	};

	// One placed object as the files give it.
	struct SObjectData
	{
		float    fx = 0.0f, fy = 0.0f, fz = 0.0f;
		uint32_t dwCRC = 0;
		uint8_t  abyPortalID[PORTAL_ID_MAX_NUM] = {};	// 0: none; the list ends at the first 0
		float    fRotation[3] = {0.0f, 0.0f, 0.0f};	// yaw, pitch, roll in degrees
		float    fHeightBias = 0.0f;
		int32_t  iRange = 0;							// ambience only
		float    fMaxVolumeAreaPercentage = 0.0f;		// ambience only
	};

	// The ambience sound of one object: the STEP record (position, range, voice, times, sounds)
	// and what the ONCE and LOOP players need besides.
	struct SAmbienceInstance : public CScreen, public SAmbienceStepFields
	{
		SAmbienceInstance() = default;
		~SAmbienceInstance() override = default;

		void  __Update(float fxListener, float fyListener, float fzListener);	// the play routine, unless the range is 0
		void  UpdateOnceSound(float fxListener, float fyListener, float fzListener);
		void  UpdateStepSound(float fxListener, float fyListener, float fzListener);
		void  UpdateLoopSound(float fxListener, float fyListener, float fzListener);
		float GetVolume(float fDistance) const;	// 1 inside the full-volume part, then down to 0 at the range
		void  Clear();

		std::string strPlayType;
		float       fMaxVolumeAreaPercentage = 0.0f;
		void (SAmbienceInstance::*pfnUpdate)(float, float, float) = nullptr;
	};

	struct SObjectInstance
	{
		SObjectInstance() { Clear(); }
		virtual ~SObjectInstance() = default;
		void Clear();

		uint32_t               dwType = 0;					// property type, 0 none
		CAttributeInstance*    pAttributeInstance = nullptr;
		CSpeedTreeWrapper*     pTree = nullptr;
		bool                   isShadowFlag = false;
		CGraphicThingInstance* pThingInstance = nullptr;
		uint32_t               dwEffectID = 0xFFFFFFFFu;	// CRC of the effect file, -1 none
		int32_t                iEffectKey = -1;			// key in the area's effect table
		SAmbienceInstance*     pAmbienceInstance = nullptr;
		CDungeonBlock*         pDungeonBlock = nullptr;
		uint8_t                abyPortalID[PORTAL_ID_MAX_NUM] = {};
		// The stand-in box of a building without collision data: the object's own, never added
		// to the shared attribute resource.
		CStaticCollisionDataVector kVec_kDummyCollision;
	};

	using TObjectDataVector       = std::vector<SObjectData>;
	using TObjectInstanceVector   = std::vector<SObjectInstance*>;
	using TTreeInstanceVector     = std::vector<CSpeedTreeWrapper*>;
	using TThingInstanceVector    = std::vector<CGraphicThingInstance*>;
	using TDungeonBlockVector     = std::vector<CDungeonBlock*>;
	using TAmbienceInstanceVector = std::vector<SAmbienceInstance*>;

	CArea();
	virtual ~CArea();

	static CArea* New();					// the last freed area, else a new one
	static void   Delete(CArea* pkArea);	// cleared, then back to the pool; null ignored
	// Every pooled area, object, ambience, attribute instance and dungeon block deleted; only when
	// none is in use (the map's destruction).
	static void   DestroySystem();
	static void   SetAmbiencePlayer(IAreaAmbiencePlayer* pkPlayer);	// null: the sound manager

	// Clears, reads "AreaData.txt" and "AreaAmbienceData.txt" of the folder (with its trailing
	// separator), builds the instances and the lists; always true (file errors are logged).
	bool Load(const char* c_szPathName);
	void Clear();

	// The two readers over a key file already read (the fuzz target and tests feed them): false
	// with the format line when a required key is missing; records of unknown properties are
	// logged and dropped.
	bool LoadObjectData(const TTokenVectorMap& c_rkMap, const char* c_szFileName);
	bool LoadAmbienceData(const TTokenVectorMap& c_rkMap, const char* c_szFileName);
	// One "object%03d" line of each file into a record; false when it has too few tokens.
	static bool ParseObjectLine(const std::vector<std::string>& c_rkTokens, SObjectData* pkOut);
	static bool ParseAmbienceLine(const std::vector<std::string>& c_rkTokens, SObjectData* pkOut);

	void SetMapOutDoor(CMapOutdoor* pkMap)          { m_pkMapOutDoor = pkMap; }
	void SetCoordinate(uint16_t wx, uint16_t wy)    { m_wX = wx; m_wY = wy; }
	void GetCoordinate(uint16_t* pwx, uint16_t* pwy) const { *pwx = m_wX; *pwy = m_wY; }

	// Portals: the mode (stored when it changes), the shown numbers, and the lists rebuilt from them.
	void EnablePortal(bool bFlag);
	void ClearPortal()                              { m_kSet_iShowingPortalID.clear(); }
	void AddShowingPortalID(int iID)                { m_kSet_iShowingPortalID.insert(iID); }
	const std::set<int>& GetShowingPortalIDSet() const { return m_kSet_iShowingPortalID; }
	void RefreshPortal();

	// Per frame: the shown buildings' level of detail, the animated ones updated and deformed.
	void Update();
	void UpdateAroundAmbience(float fX, float fY, float fZ);
	void RenderEffect();
	void RenderDungeon(SAreaRenderedObjects* pkRendered = nullptr);	// the blocks drawn appended when given
	// Debug: the collision shapes of the shown trees, buildings and dungeon blocks, solid and black.
	void RenderCollision();
	// The shown buildings with ordinary meshes (the opaque pass draws those), and the shown ones
	// with two-texture meshes (the blended pass draws those): a building with both is in both.
	void CollectOpaqueBuildings(std::vector<CGraphicThingInstance*>& rkList) const;
	void CollectBlendRenderObjects(std::vector<CGraphicThingInstance*>& rkList) const;

	// The objects.
	size_t GetObjectCount() const                   { return m_kVec_kObjectData.size(); }
	bool   CheckObjectIndex(size_t uIndex) const    { return uIndex < m_kVec_kObjectData.size(); }
	bool   GetObjectDataPointer(size_t uIndex, const SObjectData** ppkOut) const;
	bool   GetObjectInstancePointer(size_t uIndex, const SObjectInstance** ppkOut) const;

	const TTreeInstanceVector&     GetTreeList() const      { return m_kVec_pkTree; }
	const TThingInstanceVector&    GetBuildingList() const  { return m_kVec_pkBuilding; }
	const TThingInstanceVector&    GetShadowList() const    { return m_kVec_pkShadow; }
	const TDungeonBlockVector&     GetDungeonList() const   { return m_kVec_pkDungeonBlock; }
	const TAmbienceInstanceVector& GetAmbienceList() const  { return m_kVec_pkAmbience; }
	size_t GetEffectCount() const                   { return m_kMap_pkEffect.size(); }
	const std::map<int32_t, CEffectInstance*>& GetEffectTable() const { return m_kMap_pkEffect; }
	uint32_t GetBuildingCRC(const CGraphicThingInstance* c_pkInstance) const;	// 0 when not a building of the area
	// The property of a building or dungeon block of the area; false for any other object.
	bool     GetObjectCRC(const CGraphicObjectInstance* c_pkObject, uint32_t* pdwCRC) const;

	// The object passes of the outdoor map over its window areas (null slots skipped): the
	// map's RenderArea, RenderEffect and RenderBlendArea, when its visible-part mask shows objects.
	// The area pass resets the rendered objects, when given, and fills them with what it drew.
	static void RenderAreaPass(CArea* const* c_ppkArea, size_t uCount, const std::vector<CGraphicObjectInstance*>& c_rkObstructions,
	                           const struct SAreaShadowReceiverPass* c_pkShadow = nullptr, SAreaRenderedObjects* pkRendered = nullptr);
	static void RenderEffectPass(CArea* const* c_ppkArea, size_t uCount);
	static void RenderBlendPass(CArea* const* c_ppkArea, size_t uCount);

private:
	bool __LoadObject(const char* c_szFileName);
	bool __LoadAmbience(const char* c_szFileName);
	void __Load();
	void __SetObjectInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData);
	void __SetTreeInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty);
	void __SetBuildingInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty);
	void __SetEffectInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty);
	void __SetAmbienceInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty);
	void __SetDungeonBlockInstance(SObjectInstance* pkInstance, const SObjectData* c_pkData, const CProperty* c_pkProperty);
	void __CreateAttributeInstance(SObjectInstance* pkInstance, const char* c_szAttributeFileName);
	void __DeleteObjectInstance(SObjectInstance* pkInstance);
	void __RegisterObjectLists();
	bool __IsInShownPortal(const SObjectInstance* c_pkInstance) const;

	TObjectDataVector                   m_kVec_kObjectData;
	TObjectInstanceVector               m_kVec_pkObjectInstance;
	TTreeInstanceVector                 m_kVec_pkTree;
	TThingInstanceVector                m_kVec_pkBuilding;
	TDungeonBlockVector                 m_kVec_pkDungeonBlock;
	TThingInstanceVector                m_kVec_pkAnimated;
	TThingInstanceVector                m_kVec_pkShadow;
	TAmbienceInstanceVector             m_kVec_pkAmbience;
	std::map<const CGraphicThingInstance*, uint32_t> m_kMap_dwBuildingCRC;
	std::map<const CGraphicObjectInstance*, uint32_t> m_kMap_dwObjectCRC;	// buildings and dungeon blocks
	uint16_t                            m_wX = 0xFF, m_wY = 0xFF;
	CMapOutdoor*                        m_pkMapOutDoor = nullptr;
	std::map<int32_t, CEffectInstance*> m_kMap_pkEffect;
	int32_t                             m_iNextEffectKey = 0;	// keys never reused within one load
	bool                                m_bPortalEnable = false;
	std::set<int>                       m_kSet_iShowingPortalID;

	static CDynamicPool<CArea> ms_kPool;
};
