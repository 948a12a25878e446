#pragma once
// The records race definitions and motion data files share: what hangs on a race's bones
// (collision spheres, effects, objects) and what an attack motion hits with, and the readers of
// their groups. Every reader works on a group text loader positioned at the group it reads and
// leaves it there; counts never reach beyond the child groups the file has.
#include "graphics/CollisionInstance.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CTextFileLoader;

namespace NRaceData
{
	enum EAttachingDataType : uint32_t
	{
		ATTACHING_DATA_TYPE_NONE      = 0,
		ATTACHING_DATA_TYPE_COLLISION = 1,
		ATTACHING_DATA_TYPE_EFFECT    = 2,
		ATTACHING_DATA_TYPE_OBJECT    = 3,
	};

	enum ECollisionType
	{
		COLLISION_TYPE_BODY      = 1,	// into the actor's body sphere list
		COLLISION_TYPE_ATTACKING = 2,
		COLLISION_TYPE_DEFENDING = 3,	// into the actor's defending sphere list
	};

	struct SCollisionData
	{
		virtual ~SCollisionData() = default;

		int                                   iCollisionType = 0;
		std::vector<CSphereCollisionInstance> SphereDataVector;
	};

	struct SAttachingEffectData
	{
		virtual ~SAttachingEffectData() = default;

		std::string strFileName;
		SVector3    v3Position;
		SVector3    v3Rotation;
	};

	struct SAttachingObjectData
	{
		virtual ~SAttachingObjectData() = default;

		std::string strFileName;
	};

	// One element of a race's attaching list. The payload of its type comes from that payload's
	// pool and goes back with ClearAttachingData.
	struct SAttachingData
	{
		uint32_t              dwType                = ATTACHING_DATA_TYPE_NONE;
		int                   isAttaching           = 0;
		uint32_t              dwAttachingModelIndex = 0;
		std::string           strAttachingBoneName;
		SCollisionData*       pCollisionData = nullptr;
		SAttachingEffectData* pEffectData    = nullptr;
		SAttachingObjectData* pObjectData    = nullptr;
	};
	using TAttachingDataVector = std::vector<SAttachingData>;

	struct SAttackData
	{
		int   iAttackType     = 0;
		int   iHittingType    = 0;
		float fInvisibleTime  = 0.0f;
		float fExternalForce  = 0.0f;
		float fStiffenTime    = 0.0f;
		int   iHitLimitCount  = 0;
	};

	// Time -> the two points of a hit position entry: first values 5-7, then values 2-4.
	using THitTimePositionMap = std::map<float, std::pair<SVector3, SVector3>>;

	struct SHitData
	{
		float               fAttackStartTime = 0.0f;
		float               fAttackEndTime   = 0.0f;
		float               fWeaponLength    = 0.0f;
		std::string         strBoneName;
		THitTimePositionMap mapHitPosition;
	};
	using THitDataContainer = std::vector<SHitData>;

	struct SMotionAttackData : SAttackData
	{
		int               iMotionType = 0;
		THitDataContainer HitDataContainer;
	};

	// Pooled payloads.
	SCollisionData*       NewCollisionData();
	SAttachingEffectData* NewAttachingEffectData();
	SAttachingObjectData* NewAttachingObjectData();
	// Returns every payload of the list to its pool and empties the list.
	void ClearAttachingData(TAttachingDataVector& rkVector);
	// Deletes the pooled payloads (shutdown and tests; none may be in use).
	void DestroyAttachingDataPools();

	// `attachingdatacount` children "attachingdata%02u", each with its payload by type.
	bool LoadAttachingData(CTextFileLoader& rkLoader, TAttachingDataVector* pkVector);
	// `collisiontype`, `spheredatacount` children "spheredata%02u" (`radius`, `position`).
	bool LoadCollisionData(CTextFileLoader& rkLoader, SCollisionData* pkData);
	// `effectscriptname`, optional `effectposition` and `effectrotation`; registers the effect.
	bool LoadEffectData(CTextFileLoader& rkLoader, SAttachingEffectData* pkData);
	bool LoadObjectData(CTextFileLoader& rkLoader, SAttachingObjectData* pkData);

	// The six attack keys of an attack event or an `attackingdata` group.
	bool LoadAttackData(CTextFileLoader& rkLoader, SAttackData* pkData);
	// An `attackingdata` group: the attack keys, the motion type and its hit data.
	bool LoadMotionAttackData(CTextFileLoader& rkLoader, SMotionAttackData* pkData);
	// One hit data group; a `hitposition` list of other than a multiple of seven values drops
	// its incomplete tail.
	bool LoadHitData(CTextFileLoader& rkLoader, SHitData* pkData);
}
