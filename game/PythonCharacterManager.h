#pragma once
// The character manager: the one owner of every character instance of the map, keyed by VID.
// It creates instances from creation records, deletes them at once or lets them fade out,
// keeps the main, selected and picked instances, and drives every instance through the frame:
// update, display limit, effect range, collision and transform, fading, the pick under the
// cursor, posing and skinning, and drawing. The lower floors reach it as the interface's
// character list (IAbstractCharacterManager) and as the actors' object manager
// (IObjectManager). Main thread only; the worker pool touches single instances during the
// transform and deform passes and never the containers.
#include "actor/ObjectManager.h"
#include "base/Singleton.h"
#include "game/InstanceBase.h"
#include "graphics/GraphicMath.h"
#include "ui/AbstractCharacterManager.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CPythonCharacterManager : public CSingleton<CPythonCharacterManager>, public IAbstractCharacterManager, public IObjectManager
{
public:
	enum
	{
		FAR_REMOVAL_DISTANCE    = 20000 + 10,	// world units from the main instance
		DISPLAY_LIMIT_PERIOD_MS = 250,
		POINT_EFFECT_COUNT      = 255,			// indices 0..254
		POINT_TYPE_LEVEL        = 1,			// the point types that show an effect
		POINT_TYPE_SKILL        = 25,
		EFFECT_LEVELUP          = 11,
		EFFECT_SKILLUP          = 12,
		INSTANCE_TYPE_PLAYER    = 6,
		NO_VID                  = 0xFFFFFFFF,	// "none"; as an argument: the selected (or main) instance
	};
	// The profiler steps of the frame, in the order UpdateAll flushes them: the thirteen of the
	// instance update, then the actor's transform and update steps.
	enum EStep
	{
		STEP_STATE, STEP_PHYSICS, STEP_ROTATION, STEP_COMBO, STEP_ACCUMULATION, STEP_HEIGHT, STEP_ADVPOINT,
		STEP_ATTACK, STEP_MOVEMENT, STEP_MOTION, STEP_HORSE, STEP_COMBOPROC, STEP_DAMAGE,
		STEP_ACTOR_UPDATE, STEP_ACTOR_TRANSFORM_PROCESS, STEP_ACTOR_TRANSFORM, STEP_ACTOR_POINT_INSTANCE, STEP_ACTOR_SHAKE,
		STEP_ACTOR_BOUNDING_SPHERE, STEP_ACTOR_ATTRIBUTE, STEP_ACTOR_LOD_TIME, STEP_ACTOR_ATTACH_FX, STEP_ACTOR_BLEND_ALPHA,
		STEP_ACTOR_CULL_SPHERE,
		STEP_COUNT
	};
	static const char* GetStepName(uint32_t uStep);			// null beyond the table
	static void        AddStepTicks(uint32_t uStep, uint64_t qwTicks);	// ignored beyond the table
	static uint64_t    GetStepTicks(uint32_t uStep);

	// The manager's own accessor (the interfaces' are reached through their own names).
	using CSingleton<CPythonCharacterManager>::Instance;
	using CSingleton<CPythonCharacterManager>::InstancePtr;
	using CSingleton<CPythonCharacterManager>::GetSingleton;
	using CSingleton<CPythonCharacterManager>::IsInstance;

	CPythonCharacterManager();
	~CPythonCharacterManager() override;

	// ---- creation and removal ----
	// Registers and builds an instance from the record; null (logged) for a VID already live or
	// a failed build (the half-built instance goes back to the pool).
	CInstanceBase* CreateInstance(const CInstanceBase::SCreateRecord& c_rkCreate);
	// A fresh, unbuilt instance from the pool under the VID; null when the VID is live.
	CInstanceBase* RegisterInstance(uint32_t dwVID);
	void           DeleteCharacterInstance(uint32_t dwVID);	// at once; unknown VID: a log line
	void           DeleteInstanceByFade(uint32_t dwVID);		// leaves the map and fades; unknown: nothing
	void           DeleteAllInstances();						// live and fading back to the pool
	void           __DeleteDeadInstances();					// every fading instance back to the pool at once
	void           Destroy();								// all instances, the pool, the start state

	// An instance the caller owns (a tool's, a test's, a preview's) listed under the VID like a
	// pooled one; the manager never returns it to the pool, it only forgets it. Registering a
	// live VID again replaces a borrowed entry and is refused for a pooled one.
	bool           RegisterInstance(uint32_t dwVID, CInstanceBase* pkInstance);
	void           UnregisterInstance(uint32_t dwVID);		// forgets a borrowed entry (also as main, selected, picked)
	// An instance ends (its reset ran): no distinguished pointer may keep it.
	void           ForgetInstance(const CInstanceBase* c_pkInstance);

	// ---- lookup ----
	CInstanceBase* GetInstancePtr(uint32_t dwVID) const;		// live only; fading instances are not found
	bool           IsRegisteredVID(uint32_t dwVID) const;
	bool           IsAliveVID(uint32_t dwVID) const;
	bool           IsDeadVID(uint32_t dwVID) const;			// a fading instance has the VID
	CInstanceBase* GetInstancePtrByName(const char* c_szName) const;	// first in VID order, exact bytes
	CInstanceBase* GetMainInstance() const         { return m_pkInstMain; }
	CInstanceBase* GetMainInstancePtr() const      { return m_pkInstMain; }
	CInstanceBase* GetSelectedInstancePtr() const  { return m_pkInstSelected; }
	CInstanceBase* GetPickedInstancePtr() const    { return m_pkInstPick; }
	bool           GetPickedVID(uint32_t* pdwVID) const;		// false: nothing is picked
	bool           SetMainInstance(uint32_t dwVID);			// true when found; else the main is none
	void           SetMainInstancePtr(CInstanceBase* pkInstance) { m_pkInstMain = pkInstance; }
	void           SelectCharacterInstance(uint32_t dwVID);	// unknown VID: a log line, the old selection stays
	// An ordered walk: the cursor at the first VID not below dwVID; then each find advances it
	// while its VID is below and answers the instance it then sits on exactly, else null.
	void           BeginOrderedWalk(uint32_t dwVID);
	CInstanceBase* FindInOrderedWalk(uint32_t dwVID);
	const std::map<uint32_t, CInstanceBase*>& GetInstances() const { return m_kAliveInstMap; }
	std::vector<CInstanceBase*> GetInstancesInView() const;	// the live instances, in VID order
	size_t         GetDeadCount() const  { return m_kDeadInstList.size(); }

	// ---- per-frame passes ----
	void     UpdateAll();
	void     UpdateTransform();
	void     UpdateDeleting();
	void     DeformAll();
	void     RenderAll();
	void     RenderCollision();
	// The pick under the cursor ray of this frame (the screen's): the nearest instance hit, its
	// model before its spheres, the main instance last; the winner wears the select mark. A ray
	// without a direction (no cursor yet) picks nothing.
	void     Pick();
	void     Pick(const SVector3& c_rkOrigin, const SVector3& c_rkDirection);
	uint32_t PickAll();									// first live VID whose body spheres the ray meets, or NO_VID
	uint32_t PickAll(const SVector3& c_rkOrigin, const SVector3& c_rkDirection);
	void     RenderMainCharacterShadow();					// the shadow pass: the main character untextured
	void     RenderAllCharacterShadows();					// every live character untextured
	// The shadow pass's casters: the main character alone (bMainOnly) or every live one, that
	// cast a shadow and whose bounds reach across the light's box (c_rkLightView's x and y within
	// fHalfSide; the box is deeper than any caster stands from the light). Each is drawn with
	// RenderUntextured.
	void     CollectShadowCasters(bool bMainOnly, const SMatrix& c_rkLightView, float fHalfSide, std::vector<CInstanceBase*>* pvecOut) const;
	int      __StartDeformThreads();						// the worker pool's worker count (0 to 7)
	const std::vector<CInstanceBase*>& GetPickCandidates() const { return m_kPickCandidates; }
	// The order RenderAll drew the live instances in last (tests and the statistics).
	const std::vector<CInstanceBase*>& GetLastRenderOrder() const { return m_kLastRenderOrder; }
	bool     IsDisplayLimitActive() const { return m_isDisplayLimitActive; }

	// ---- group operations ----
	void RefreshAllPCTextTails();
	void RefreshAllGuildMark();
	void RefreshTextTailsOfGuilds(uint32_t dwGuildID1, uint32_t dwGuildID2);
	void ShowAllPlayers();									// game masters only
	void RemoveAllPlayersTitle();							// game masters only
	void ShowPointEffect(uint32_t dwPointType, uint32_t dwVID);	// NO_VID: the main instance
	bool RegisterPointEffect(uint32_t uIndex, const char* c_szFileName);	// false above 254
	uint32_t GetPointEffect(uint32_t uIndex) const { return uIndex < POINT_EFFECT_COUNT ? m_adwPointEffect[uIndex] : 0; }
	void SetEmoticon(uint32_t dwVID, uint32_t dwEmoticon);	// NO_VID: the selected instance
	void SetAffect(uint32_t dwVID, uint32_t dwAffect, bool isOn);
	bool IsPossibleEmoticon(uint32_t dwVID) const;

	// ---- the object manager (IObjectManager) ----
	// A player-type actor whose push runs into a building or an object stops there: its push
	// becomes one of zero length lasting a second.
	void AdjustCollisionWithOtherObjects(CActorInstance* pkActor) override;

	// ---- the interface's view (IAbstractCharacterManager) ----
	void     GetInstanceVIDs(std::vector<uint32_t>* pkVIDs) override;
	bool     GetInstanceState(uint32_t dwVID, SCharacterState* pkState) override;
	uint32_t GetMainInstanceVID() override;

	// The walk of a character to a point at the given degree (the main character's moves).
	bool WalkToPoint(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition, float fDegree);
	void GetInfo(std::string* pstInfo) const;			// "Actor: Container - Live %d, Dead %d"

private:
	struct SRenderEntry
	{
		CInstanceBase::SRenderSortKey kKey;
		CInstanceBase*                pkInstance;
	};

	bool           __IsBorrowed(const CInstanceBase* c_pkInstance) const;
	void           __ReleaseInstance(CInstanceBase* pkInstance);	// to the pool, or forgotten when borrowed
	void           __ClearDistinguished(const CInstanceBase* c_pkInstance);
	void           __MoveToDeleting(std::map<uint32_t, CInstanceBase*>::iterator it);	// returns nothing; erases it
	void           __UpdateDisplayLimit(CInstanceBase* pkMain);
	void           __ShowAllByDisplayLimit();
	void           __UpdateEffectRange(CInstanceBase* pkMain);
	void           __FlushStepTimers();
	void           __RenderSorted(std::vector<SRenderEntry>& rkList);
	void           __SetPicked(CInstanceBase* pkWinner);
	CInstanceBase* __FindByVIDOrSelected(uint32_t dwVID) const;

	// The members, in the manager's order.
	uint32_t                            m_dwNextDisplayLimitTime = 0;
	bool                                m_isDisplayLimitActive   = false;
	bool                                m_isDisplayLimitDirty    = true;
	CInstanceBase*                      m_pkInstMain             = nullptr;
	CInstanceBase*                      m_pkInstPick             = nullptr;
	CInstanceBase*                      m_pkInstSelected         = nullptr;
	SVector2                            m_v2SelectedScreenPos;
	std::map<uint32_t, CInstanceBase*>  m_kAliveInstMap;
	std::map<uint32_t, CInstanceBase*>::iterator m_kAliveInstWalkCursor;
	std::list<CInstanceBase*>           m_kDeadInstList;
	std::vector<CInstanceBase*>         m_kPickCandidates;
	uint32_t                            m_adwPointEffect[POINT_EFFECT_COUNT] = {};
	// Kept between frames (emptied, not freed).
	std::vector<std::pair<float, CInstanceBase*>> m_kDisplayRanking;
	std::vector<SRenderEntry>           m_kRenderList;
	std::vector<CInstanceBase*>         m_kLastRenderOrder;
	std::vector<CInstanceBase*>         m_kLiveList;
	std::vector<CInstanceBase*>         m_kDeadList;
	std::vector<CInstanceBase*>         m_kBorrowedList;	// instances listed but owned elsewhere
};
