// The actor's body: the shape with its level-of-detail files and skins, a tree for tree races,
// the hand weapons with their traces, the sphere lists and item effects, the guild symbol, and
// the attribute instance of races that carry one.
#include "actor/ActorInstance.h"
#include "model/GrannyLODController.h"

#include "actor/ActorSwitches.h"
#include "actor/ActorItemTable.h"
#include "actor/ActorMonsterTable.h"
#include "actor/ActorTreeForest.h"
#include "actor/RaceData.h"
#include "actor/WeaponTrace.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/Pool.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/PathStrings.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/GraphicImage.h"
#include "model/GrannyModelInstance.h"
#include "model/GraphicThing.h"

#include <cstring>
#include <string>

namespace
{
	// One pool serves all actors: __CreateAttributeInstance allocates from it, and
	// __DestroyAttributeInstance gives the instance back.
	CDynamicPool<CAttributeInstance> s_kAttributeInstancePool;

	// The first value is an item type and is compared with byType; the WEAPON_ values are subtypes
	// and are compared with bySubType. The two kinds must not be mixed, although they share one
	// enum.
	enum
	{
		ITEM_TYPE_COSTUME_WEAPON_HOLDER = 28,	// carried in the left hand only where the left hand takes it
		WEAPON_SWORD    = 0,
		WEAPON_DAGGER   = 1,
		WEAPON_BOW      = 2,
		WEAPON_TWO_HAND = 3,
		WEAPON_BELL     = 4,
		WEAPON_FAN      = 5,
		WEAPON_ARROW    = 6,
		WEAPON_CLAW     = 10,
		WEAPON_QUIVER   = 11,
		WEAPON_BOUQUET  = 13,
		WEAPON_PICK_LEFT = 14,
	};

	// This test and IsLeftHandWeapon are independent, so a subtype can pass both. A dagger (1) or
	// a claw (10) fills both hands, while a bow (2) or a quiver (11) goes to the left hand alone.
	bool IsRightHandWeapon(uint8_t bySubType)
	{
		return bySubType != WEAPON_BOW && bySubType != WEAPON_QUIVER;
	}
	// The mounted state matters only for the fan and WEAPON_PICK_LEFT. On foot a fan is in the
	// right hand only; mounted it passes both hand tests and is loaded twice.
	bool IsLeftHandWeapon(uint8_t bySubType, bool isMounted)
	{
		switch (bySubType)
		{
			case WEAPON_DAGGER:
			case WEAPON_BOW:
			case WEAPON_CLAW:
			case WEAPON_QUIVER:
				return true;
			case WEAPON_FAN:
			case WEAPON_PICK_LEFT:
				return isMounted;
			default:
				return false;
		}
	}
	// The list names the exceptions, so a new subtype gets a trace unless it is added here.
	bool HasWeaponTrace(uint8_t bySubType)
	{
		switch (bySubType)
		{
			case WEAPON_BOW:
			case WEAPON_BELL:
			case WEAPON_FAN:
			case WEAPON_QUIVER:
			case WEAPON_BOUQUET:
			case WEAPON_PICK_LEFT:
				return false;
			default:
				return true;
		}
	}

	// The file name without its extension (the part before the last '.'; all of it without one).
	std::string WithoutExtension(const std::string& c_rstrName)
	{
		const size_t c_uDot = c_rstrName.rfind('.');
		return c_uDot == std::string::npos ? c_rstrName : c_rstrName.substr(0, c_uDot);
	}

	// The bone of the name in the part's model; -1 without a name, a model or such a bone.
	int BoneIndexOf(const CGraphicThingInstance& c_rkThing, uint32_t dwPart, const char* c_szBoneName)
	{
		if (!c_szBoneName || !*c_szBoneName)
			return -1;
		const CGrannyLODController* c_pkPart = c_rkThing.GetPart(int(dwPart));
		// The model instance is dereferenced below, so both the part and its instance must exist
		// first. A part that was never given a model ends here with -1.
		if (!c_pkPart || !c_pkPart->HasModelInstance())
			return -1;
		int iBone = -1;
		if (!c_pkPart->GetModelInstance()->GetBoneIndexByName(c_szBoneName, &iBone))
			return -1;
		return iBone;
	}

	// The image resource of a file that exists; null for a missing file (the resource manager
	// would stand an empty image in for it).
	CGraphicImage* ExistingImage(const std::string& c_rstrFileName)
	{
		if (c_rstrFileName.empty() || !CResourceManager::IsInstance() || !CResourceManager::Instance().IsFileExist(c_rstrFileName.c_str()))
			return nullptr;
		return CGraphicImage::Find(c_rstrFileName.c_str());
	}

	uint32_t NowMilliseconds()
	{
		return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ELTimer_GetMSec();
	}
}

// Builds the main part in one of three ways: from the shape's data, as a tree, or from the race's
// base model. The shape number is stored before the race is checked, because SetGuildSymbolImage
// later looks up the shape's skins by it.
void CActorInstance::SetShape(uint32_t dwShape, float fSpecular)
{
	m_dwShape = dwShape;
	CRaceData* pkRaceData = m_pkCurRaceData;
	if (!pkRaceData)
		return;

	if (CRaceData::SShapeData* pkShape = pkRaceData->GetShapeDataPointer(dwShape))
	{
		{
			CLoadTimingScope kScope("alt SetShape model kaydi + LOD arama", "alt: yukleme");
			// A shape without a file name of its own wears the race's base model. The search for
			// level-of-detail files below is then skipped, since their names are built from the
			// shape's file name.
			CGraphicThing* pkModel = pkShape->m_stModelFileName.empty() ? pkRaceData->GetBaseModelThing()
			                                                            : GetGraphicThingOrEmpty(pkShape->m_stModelFileName.c_str());
			RegisterModelThing(PART_MAIN, pkModel);
			if (!pkShape->m_stModelFileName.empty() && CResourceManager::IsInstance())
			{
				const std::string c_strStem = WithoutExtension(pkShape->m_stModelFileName);
				// The files must be numbered without a gap. For "body.gr2" the names tried are
				// "body_lod_01.gr2", "body_lod_02.gr2" and "body_lod_03.gr2"; if 02 is missing, 03
				// is not looked for.
				for (int c = 1; c <= 3; ++c)
				{
					char szSuffix[16];
					std::snprintf(szSuffix, sizeof(szSuffix), "_lod_%.2d.gr2", c);
					const std::string c_strLOD = c_strStem + szSuffix;
					if (!CResourceManager::Instance().IsFileExist(c_strLOD.c_str()))
						break;
					CGraphicThing* pkLOD = GetGraphicThingOrEmpty(c_strLOD.c_str());
					if (!pkLOD)
						break;
					AddAttachingModel(PART_MAIN, pkLOD);
				}
			}
		}
		{
			CLoadTimingScope kScope("alt SetShape SetModelInstance", "alt: yukleme");
			SetModelInstance(PART_MAIN, PART_MAIN, 0);
		}
		{
			CLoadTimingScope kScope("alt SetShape malzeme", "alt: yukleme");
			for (const CRaceData::SSkin& c_rkSkin : pkShape->m_kVct_kSkin)
			{
				// A skin whose image file is missing is passed over, which leaves that material as
				// it was instead of covering it with an empty image.
				CGraphicImage* pkImage = ExistingImage(c_rkSkin.m_stDstFileName);
				if (!pkImage)
					continue;
				// Only a positive specular needs the full material record. With zero or less the
				// image alone is exchanged.
				if (fSpecular > 0.0f)
				{
					SMaterialData kData;
					kData.pImage          = pkImage;
					kData.fSpecularPower  = fSpecular;
					kData.iSpecularMode   = 1;
					kData.bSphereMapIndex = 0;
					SetMaterialData(int(c_rkSkin.m_ePart), c_rkSkin.m_stSrcFileName.c_str(), kData);
				}
				else
					SetMaterialImagePointer(int(c_rkSkin.m_ePart), c_rkSkin.m_stSrcFileName.c_str(), pkImage);
			}
		}
	}
	else if (pkRaceData->IsTree())
		__CreateTree(pkRaceData->GetTreeFileName().c_str());
	else
	{
		// Reached when the race has no data for this shape number and is not a tree. The
		// level-of-detail model then comes from the race itself, not from a search by file name.
		RegisterModelThing(PART_MAIN, pkRaceData->GetBaseModelThing());
		AddAttachingModel(PART_MAIN, pkRaceData->GetLODModelThing());
		SetModelInstance(PART_MAIN, PART_MAIN, 0);
	}

	{
		CLoadTimingScope kScope("alt SetShape ek efekt", "alt: yukleme");
		for (uint32_t i = 0; i < pkRaceData->GetAttachingDataCount(); ++i)
		{
			const NRaceData::SAttachingData* c_pkData = pkRaceData->GetAttachingDataEntry(i);
			if (!c_pkData || c_pkData->dwType != NRaceData::ATTACHING_DATA_TYPE_EFFECT || !c_pkData->pEffectData)
				continue;
			// An entry that is not attaching passes a null bone name, which BoneIndexOf turns into
			// -1, so the effect is recorded against the main part without a named bone.
			AttachEffectByName(PART_MAIN, c_pkData->isAttaching ? c_pkData->strAttachingBoneName.c_str() : nullptr,
			                   c_pkData->pEffectData->strFileName.c_str());
		}
	}

	// The monster table's shine of the race lights the body.
	const float c_fRaceSpecular = ActorMonsterTable().GetSpecular(m_dwRace);
	if (c_fRaceSpecular > 0.0f)
		SetSpecularInfoOfPart(PART_MAIN, 1, c_fRaceSpecular);
}

// The old tree goes first, so an empty name leaves the actor without a tree, and a repeated call
// cannot leave two trees in the forest.
void CActorInstance::__CreateTree(const char* c_szFileName)
{
	__DestroyTree();
	if (!c_szFileName || !*c_szFileName)
		return;
	IActorTreeForest& rkForest = ActorTreeForest();
	const uint32_t c_dwCRC = GetCaseCRC32(c_szFileName, std::strlen(c_szFileName));
	m_pkTreeInstance = rkForest.CreateInstance(m_x, m_y, m_z, c_dwCRC, c_szFileName);
	if (m_pkTreeInstance)
		rkForest.SetPosition(m_pkTreeInstance, m_x, m_y, m_z);
}

void CActorInstance::__DestroyTree()
{
	if (!m_pkTreeInstance)
		return;
	// The forest deletes the instance, so the pointer must be cleared afterwards; a second call
	// then returns at the check above.
	ActorTreeForest().DeleteInstance(m_pkTreeInstance);
	m_pkTreeInstance = nullptr;
}

// Uses the same two steps as loading a weapon, but with a null model, so that the part no longer
// shows the model it had.
void CActorInstance::__EmptyPart(uint32_t dwPart)
{
	RegisterModelThing(int(dwPart), nullptr);
	SetModelInstance(int(dwPart), int(dwPart), 0);
}

// The item number is kept under dwPartIndex, but the models go to PART_WEAPON and PART_WEAPON_LEFT
// whatever that index is. dwDstPart is the part whose bones carry them.
void CActorInstance::SetWeapon(uint32_t dwItemIndex, uint32_t dwDstPart, uint32_t dwPartIndex)
{
	if (dwPartIndex >= PART_MAX_NUM)
		return;
	// Must be stored before RefreshActorInstance runs, because that method finds the worn items,
	// and through them their spheres and effects, in this array.
	m_adwPartItemID[dwPartIndex] = dwItemIndex;

	SActorItemData kItem;
	// A number the item table does not know clears the given part and the left hand, and the
	// refresh rebuilds the sphere lists.
	if (!ActorItemTable().GetItemData(dwItemIndex, &kItem))
	{
		__EmptyPart(dwPartIndex);
		__EmptyPart(PART_WEAPON_LEFT);
		RefreshActorInstance();
		return;
	}

	// __LoadHandWeapon appends a trace for each hand it loads, so the old ones must go before
	// either hand is loaded. A dagger ends up with two traces, a sword with one and a bow with
	// none.
	__DestroyWeaponTrace();
	if (IsRightHandWeapon(kItem.bySubType))
		__LoadHandWeapon(dwDstPart, PART_WEAPON, kItem);
	else
		__EmptyPart(PART_WEAPON);

	// The mounted state is read at this moment only. After mounting or dismounting, a fan changes
	// hands only when SetWeapon is called again.
	const bool c_isLeft = IsLeftHandWeapon(kItem.bySubType, IsMounted());
	if (c_isLeft)
		__LoadHandWeapon(dwDstPart, PART_WEAPON_LEFT, kItem);
	else
		__EmptyPart(PART_WEAPON_LEFT);

	RefreshActorInstance();
	if (kItem.byType == ITEM_TYPE_COSTUME_WEAPON_HOLDER && !c_isLeft)
	{
		__EmptyPart(PART_WEAPON_LEFT);
		RefreshActorInstance();
	}
}

// Fills one hand part in a fixed order: register the model and its level-of-detail files, make the
// instance, hang it on the bone, then set material, trace and motion. When the race names no bone
// for the part, it returns before touching anything.
void CActorInstance::__LoadHandWeapon(uint32_t dwDstPart, uint32_t dwPart, const SActorItemData& c_rkItem)
{
	const char* c_szBoneName = nullptr;
	if (!GetAttachingBoneName(dwPart, &c_szBoneName) || !c_szBoneName)
		return;

	// Both hands show the same model unless the item brings a separate sub model, which only the
	// left hand uses.
	CGraphicThing* pkModel = c_rkItem.pkModelThing;
	if (dwPart == PART_WEAPON_LEFT && c_rkItem.pkSubModelThing)
		pkModel = c_rkItem.pkSubModelThing;
	{
		CLoadTimingScope kScope("alt silah2 model kaydi + LOD", "alt: yukleme");
		RegisterModelThing(int(dwPart), pkModel);
		for (CGraphicThing* pkLOD : c_rkItem.vecLODThings)
			AddAttachingModel(int(dwPart), pkLOD);
	}
	{
		CLoadTimingScope kScope("alt silah2 SetModelInstance", "alt: yukleme");
		SetModelInstance(int(dwPart), int(dwPart), 0);
	}
	{
		CLoadTimingScope kScope("alt silah2 AttachModelInstance", "alt: yukleme");
		AttachModelInstance(int(dwDstPart), c_szBoneName, int(dwPart));
	}
	CLoadTimingScope kScope("alt silah2 malzeme + iz + motion", "alt: yukleme");
	if (IsWeaponSpecularEnable())
	{
		SMaterialData kData;
		kData.iSpecularMode  = 1;
		kData.fSpecularPower = c_rkItem.fSpecularPower;
		// The null name addresses the part without picking out one material, unlike the skins in
		// SetShape, which name the source image they replace.
		SetMaterialData(int(dwPart), nullptr, kData);
	}
	if (HasWeaponTrace(c_rkItem.bySubType))
	{
		CWeaponTrace* pkTrace = CWeaponTrace::New();
		// The trace is given this actor and the part number, and m_WeaponTraceVector keeps it
		// until __DestroyWeaponTrace deletes it.
		pkTrace->SetWeaponInstance(this, dwPart);
		m_WeaponTraceVector.push_back(pkTrace);
	}
	CGrannyLODController* pkPart = GetPart(int(dwPart));
	// A weapon model that carries motions of its own starts its first one as soon as it is held.
	// The motion comes from the model chosen above, so a left-hand sub model plays its own.
	if (pkPart && pkPart->HasModelInstance() && pkModel && pkModel->GetMotionCount() > 0)
	{
		if (std::shared_ptr<CGrannyMotion> pkMotion = pkModel->GetMotionPointer(0))
			pkPart->ChangeMotion(pkMotion, 0.0f, 0, 1.0f);
	}
}

// Turns one collision entry into a record with its own copy of the sphere centres and radii. The
// address of the entry is kept as well, so it must stay valid for as long as the record uses it.
CActorInstance::SCollisionPointInstance CActorInstance::__MakeSphereRecord(const NRaceData::SCollisionData& c_rkData, uint32_t dwPart, int isAttaching,
                                                                           const std::string& c_rstrBoneName) const
{
	SCollisionPointInstance kRecord;
	kRecord.c_pvSource = &c_rkData;
	kRecord.iPart      = int(dwPart);
	if (isAttaching)
	{
		kRecord.bAttached = true;
		const int c_iBone = BoneIndexOf(*this, dwPart, c_rstrBoneName.c_str());
		// A bone that is not found becomes bone 0, so an attached record always has an index of
		// zero or more.
		kRecord.iBone = c_iBone < 0 ? 0 : c_iBone;
	}
	kRecord.vecSpheres.reserve(c_rkData.SphereDataVector.size());
	for (const CSphereCollisionInstance& c_rkSphere : c_rkData.SphereDataVector)
	{
		SAttachedSphere kSphere;
		kSphere.kLocalCenter = c_rkSphere.m_v3Center;
		kSphere.fRadius      = c_rkSphere.m_fRadius;
		kRecord.vecSpheres.push_back(kSphere);
	}
	return kRecord;
}

// Sorts a record into the body or the defending list. Other collision types are dropped, which
// also keeps the attacking spheres of items out of both lists.
void CActorInstance::__AppendSphereRecord(const NRaceData::SCollisionData* c_pkData, uint32_t dwPart, int isAttaching, const std::string& c_rstrBoneName)
{
	if (!c_pkData)
		return;
	if (c_pkData->iCollisionType == NRaceData::COLLISION_TYPE_BODY)
		m_BodySphereList.push_back(__MakeSphereRecord(*c_pkData, dwPart, isAttaching, c_rstrBoneName));
	else if (c_pkData->iCollisionType == NRaceData::COLLISION_TYPE_DEFENDING)
		m_DefendingSphereList.push_back(__MakeSphereRecord(*c_pkData, dwPart, isAttaching, c_rstrBoneName));
}

// Rebuilds both sphere lists from nothing, first from the race and then from the worn items, so it
// may be called after each change of equipment. Item effects are not rebuilt this way: they are
// attached once and then held back by m_isItemEffectsAttached. Without a race the old lists stay
// as they are.
void CActorInstance::RefreshActorInstance()
{
	if (!m_pkCurRaceData)
	{
		TraceError("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL");
		return;
	}
	m_BodySphereList.clear();
	m_DefendingSphereList.clear();

	for (uint32_t i = 0; i < m_pkCurRaceData->GetAttachingDataCount(); ++i)
	{
		const NRaceData::SAttachingData* c_pkData = m_pkCurRaceData->GetAttachingDataEntry(i);
		if (!c_pkData || c_pkData->dwType != NRaceData::ATTACHING_DATA_TYPE_COLLISION || !c_pkData->pCollisionData)
			continue;
		if (c_pkData->pCollisionData->iCollisionType == NRaceData::COLLISION_TYPE_ATTACKING)
			continue;
		__AppendSphereRecord(c_pkData->pCollisionData, PART_MAIN, c_pkData->isAttaching, c_pkData->strAttachingBoneName);
	}

	for (uint32_t dwPart = 0; dwPart < PART_MAX_NUM; ++dwPart)
	{
		// Item number zero marks a part with nothing on it.
		if (!m_adwPartItemID[dwPart])
			continue;
		SActorItemData kItem;
		if (!ActorItemTable().GetItemData(m_adwPartItemID[dwPart], &kItem))
			return;	// the item pass stops; item effects stay to be attached later
		for (size_t i = 0; i < kItem.vecAttaching.size(); ++i)
		{
			const SActorItemData::SAttaching& c_rkAttaching = kItem.vecAttaching[i];
			// The collision pointer is untyped; the entry's dwType is what makes the cast valid,
			// so the type must be tested first.
			if (c_rkAttaching.dwType == NRaceData::ATTACHING_DATA_TYPE_COLLISION)
				__AppendSphereRecord(static_cast<const NRaceData::SCollisionData*>(c_rkAttaching.c_pvCollisionData), dwPart, c_rkAttaching.isAttaching,
				                     c_rkAttaching.strBoneName);
			else if (c_rkAttaching.dwType == NRaceData::ATTACHING_DATA_TYPE_EFFECT && !m_isItemEffectsAttached)
				__AttachItemEffect(dwPart, c_rkAttaching.strBoneName, c_rkAttaching.strEffectFileName, uint32_t(i));
		}
	}
	// From here on a refresh rebuilds the spheres only. The effects of an item put on later are
	// attached by this route only after ClearAttachingEffect has reset the flag and another
	// refresh has run.
	m_isItemEffectsAttached = 1;
}

void CActorInstance::__AttachItemEffect(uint32_t dwPart, const std::string& c_rstrBoneName, const std::string& c_rstrEffectFileName, uint32_t dwAttachingIndex)
{
	if (!CEffectManager::IsInstance())
		return;
	CEffectManager& rkEffects = CEffectManager::Instance();
	std::string strFileName = c_rstrEffectFileName;
	// The effect's number is the CRC of its name, so the spelling must be brought to lower case
	// and one kind of slash before it is hashed; otherwise the same file could give two numbers.
	StringToLowerSlash(strFileName);
	const uint32_t c_dwEffectID = GetCaseCRC32(strFileName.data(), strFileName.size());
	const uint32_t c_dwIndex    = rkEffects.GetEmptyIndex();
	rkEffects.CreateEffectInstance(c_dwIndex, c_dwEffectID);
	rkEffects.SetEffectInstanceRangeCulled(c_dwIndex);

	int iBone = BoneIndexOf(*this, dwPart, c_rstrBoneName.c_str());
	if (iBone < 0)
	{
		Tracef("Cannot get Bone Index\n");
		// Item effects fall back to bone 0, whereas AttachEffectByBone keeps -1.
		iBone = 0;
	}
	Tracef("Creating %p %d %d\n", static_cast<void*>(this), int(dwPart), int(dwAttachingIndex));

	// An identity local matrix: the effect sits on the bone itself (a zero matrix would collapse it).
	SAttachingEffectInstance kRecord;
	kRecord.dwEffectIndex = c_dwIndex;
	kRecord.iBoneIndex    = iBone;
	kRecord.dwModelIndex  = dwPart;
	kRecord.matLocal      = SMatrix();
	kRecord.isAttaching   = 1;
	kRecord.iLifeType     = 1;
	__KeepAttachedEffect(kRecord);
}

// Gives a new effect its place at once instead of at the next update. The callers must already
// have made sure that the effect manager exists, and the call changes which instance the manager
// has selected.
void CActorInstance::__PlaceAttachedEffect(const SAttachingEffectInstance& c_rkRecord)
{
	CEffectManager& rkEffects = CEffectManager::Instance();
	if (!rkEffects.SelectEffectInstance(c_rkRecord.dwEffectIndex))
		return;
	SThingAttachingData kAttach;
	kAttach.iPart  = int(c_rkRecord.dwModelIndex);
	kAttach.iBone  = c_rkRecord.iBoneIndex;
	kAttach.kLocal = c_rkRecord.matLocal;
	GetBoneWorldPosition(kAttach, rkEffects.GetSelectedInstance());
}

// Returns the index that SetAttachingEffectLife and DetachEffect take, or 0 when there is no
// effect manager. A position, if given, becomes a translation in the record's local matrix, so it
// is an offset from the bone and not a place in the world.
uint32_t CActorInstance::AttachEffectByBone(uint32_t dwParentPartIndex, const char* c_szBoneName, uint32_t dwEffectID, const SVector3* c_pv3Position)
{
	if (!CEffectManager::IsInstance())
		return 0;
	CEffectManager& rkEffects = CEffectManager::Instance();
	const uint32_t  c_dwIndex = rkEffects.GetEmptyIndex();
	SMatrix         kLocal;
	if (c_pv3Position)
		MatrixTranslation(&kLocal, c_pv3Position->x, c_pv3Position->y, c_pv3Position->z);
	rkEffects.CreateEffectInstance(c_dwIndex, dwEffectID);
	rkEffects.SetEffectInstanceRangeCulled(c_dwIndex);

	int iBone = -1;
	{
		CLoadTimingScope kScope("efekt kemik arama + ilk matris", "alt: yukleme");
		// A bone that is not found stays -1 in the record and is passed on like that whenever the
		// effect is placed.
		iBone = BoneIndexOf(*this, dwParentPartIndex, c_szBoneName);
	}
	SAttachingEffectInstance kRecord;
	kRecord.dwEffectIndex = c_dwIndex;
	kRecord.iBoneIndex    = iBone;
	kRecord.dwModelIndex  = dwParentPartIndex;
	kRecord.matLocal      = kLocal;
	kRecord.isAttaching   = 1;
	kRecord.iLifeType     = 1;
	__KeepAttachedEffect(kRecord);
	return c_dwIndex;
}

uint32_t CActorInstance::AttachEffectByName(uint32_t dwParentPartIndex, const char* c_szBoneName, const char* c_szEffectName)
{
	// The effect manager keys its data by the normalised name: a name with back slashes or
	// capitals finds the data its registration made.
	std::string strName;
	NormalizeFileName(c_szEffectName ? c_szEffectName : "", strName);
	return AttachEffectByBone(dwParentPartIndex, c_szBoneName, GetCaseCRC32(strName.data(), strName.size()));
}

uint32_t CActorInstance::AttachSmokeEffect(uint32_t eSmoke)
{
	if (!m_pkCurRaceData)
		return 0;
	return AttachEffectByBone(PART_MAIN, m_pkCurRaceData->GetSmokeBoneName().c_str(), m_pkCurRaceData->GetSmokeEffectID(eSmoke));
}

// Type 2 keeps the record until it is detached or cleared, type 1 until the effect itself ends,
// and other types until the effect ends or dwEndTime passes. That time is a point on the
// millisecond clock, not a duration: at 10000, three more seconds means 13000.
void CActorInstance::SetAttachingEffectLife(uint32_t dwEffectIndex, uint32_t iLifeType, uint32_t dwEndTime)
{
	for (SAttachingEffectInstance& rkRecord : m_AttachingEffectList)
	{
		if (rkRecord.dwEffectIndex != dwEffectIndex)
			continue;
		rkRecord.iLifeType = iLifeType;
		rkRecord.dwEndTime = dwEndTime;
	}
}

void CActorInstance::ClearAttachingEffect()
{
	// Resetting the flag lets the next RefreshActorInstance attach the item effects again, since
	// this call removes them along with the others.
	m_isItemEffectsAttached = 0;
	if (CEffectManager::IsInstance())
	{
		for (const SAttachingEffectInstance& c_rkRecord : m_AttachingEffectList)
			CEffectManager::Instance().DestroyEffectInstance(c_rkRecord.dwEffectIndex);
	}
	m_AttachingEffectList.clear();
}

// The instance is destroyed even when the index is not in this actor's list, so the caller must
// pass an index that belongs to this actor.
void CActorInstance::DetachEffect(uint32_t dwEffectIndex)
{
	m_AttachingEffectList.remove_if([dwEffectIndex](const SAttachingEffectInstance& c_rk) { return c_rk.dwEffectIndex == dwEffectIndex; });
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().DestroyEffectInstance(dwEffectIndex);
}

// Each reason is a bit, and the effects show again only when no bit is left. With reasons 1 and 2
// set the mask is 3; lifting 1 leaves 2 and they stay hidden, lifting 2 gives 0 and they appear.
// The mask is changed even without an effect manager, so that effects attached later follow it.
void CActorInstance::SetAttachedEffectsHidden(uint32_t dwReason, bool isHidden)
{
	if (isHidden)
		m_dwEffectHideReasons |= dwReason;
	else
		m_dwEffectHideReasons &= ~dwReason;
	if (!CEffectManager::IsInstance())
		return;
	for (const SAttachingEffectInstance& c_rkRecord : m_AttachingEffectList)
		CEffectManager::Instance().SetEffectInstanceHidden(c_rkRecord.dwEffectIndex, m_dwEffectHideReasons != 0);
}

// Both ways of attaching end here, so a new effect takes on the current hidden state before it is
// placed. The effect manager must exist.
void CActorInstance::__KeepAttachedEffect(const SAttachingEffectInstance& c_rkRecord)
{
	m_AttachingEffectList.push_back(c_rkRecord);
	if (m_dwEffectHideReasons)
		CEffectManager::Instance().SetEffectInstanceHidden(c_rkRecord.dwEffectIndex, true);
	__PlaceAttachedEffect(m_AttachingEffectList.back());
}

void CActorInstance::__UpdateAttachingEffects(bool isShow)
{
	if (!CEffectManager::IsInstance())
		return;
	CEffectManager& rkEffects = CEffectManager::Instance();
	for (const SAttachingEffectInstance& c_rkRecord : m_AttachingEffectList)
	{
		CEffectInstance* pkInstance = rkEffects.GetInstance(c_rkRecord.dwEffectIndex);
		if (!pkInstance)
			continue;
		// Type 2 effects and inactive ones are not moved with the bone, but they still reach the
		// Show call below.
		if (c_rkRecord.isAttaching && c_rkRecord.iLifeType != 2 && pkInstance->IsActive())
		{
			SThingAttachingData kAttach;
			kAttach.iPart  = int(c_rkRecord.dwModelIndex);
			kAttach.iBone  = c_rkRecord.iBoneIndex;
			kAttach.kLocal = c_rkRecord.matLocal;
			GetBoneWorldPosition(kAttach, pkInstance);
		}
		if (isShow)
			pkInstance->Show();
	}
}

void CActorInstance::UpdateAttachingEffects()
{
	__UpdateAttachingEffects(true);
}

void CActorInstance::UpdateAttachingEffectPositions()
{
	__UpdateAttachingEffects(false);
}

// Drops the records whose effect has ended and destroys their instances. It does not move or show
// anything; the other update methods do that.
void CActorInstance::UpdateAttachingEffectsLife()
{
	if (!CEffectManager::IsInstance())
		return;
	CEffectManager& rkEffects = CEffectManager::Instance();
	const uint32_t  c_dwNow   = NowMilliseconds();
	for (auto it = m_AttachingEffectList.begin(); it != m_AttachingEffectList.end();)
	{
		bool isAlive = true;
		switch (it->iLifeType)
		{
			case 2:
				break;
			case 1:
				isAlive = rkEffects.IsAliveEffectInstance(it->dwEffectIndex);
				break;
			// With an end time of 13000 and the clock at 10000 the difference is -3000, so the
			// effect lives on. Across the wrap, an end time of 4294967290 and a clock of 5 give
			// 11, so it has ended, although 5 is the smaller number.
			default:
				// Signed: the millisecond clock wraps after 49.7 days.
				isAlive = int32_t(c_dwNow - it->dwEndTime) <= 0 && rkEffects.IsAliveEffectInstance(it->dwEffectIndex);
				break;
		}
		if (isAlive)
		{
			++it;
			continue;
		}
		// The instance is destroyed first because its index is read from the record, which the
		// erase removes. The erase returns the next record, so the loop must not advance again.
		rkEffects.DestroyEffectInstance(it->dwEffectIndex);
		it = m_AttachingEffectList.erase(it);
	}
}

bool CActorInstance::GetAttachingBoneName(uint32_t dwPartIndex, const char** c_pszBoneName) const
{
	if (!m_pkCurRaceData)
		return false;
	return m_pkCurRaceData->GetAttachingBoneName(dwPartIndex, c_pszBoneName);
}

// Puts the symbol in place of the image of the current shape's first skin, so the order of skins
// in the race data decides where it appears. SetShape must have run before; a missing image file
// leaves the old picture.
void CActorInstance::SetGuildSymbolImage(const char* c_szFileName)
{
	if (!m_pkCurRaceData)
		return;
	const CRaceData::SShapeData* c_pkShape = m_pkCurRaceData->GetShapeDataPointer(m_dwShape);
	if (!c_pkShape || c_pkShape->m_kVct_kSkin.empty())
		return;
	CGraphicImage* pkImage = ExistingImage(c_szFileName ? c_szFileName : "");
	if (!pkImage)
		return;
	const CRaceData::SSkin& c_rkSkin = c_pkShape->m_kVct_kSkin.front();
	SetMaterialImagePointer(int(c_rkSkin.m_ePart), c_rkSkin.m_stSrcFileName.c_str(), pkImage);
}

// The attribute data of the race's attribute model: the model's file name with ".mdatr"
// appended, as for buildings. An instance whose data is empty goes back to the pool at once.
void CActorInstance::__CreateAttributeInstance(CGraphicThing* pkAttributeThing)
{
	// Done before any check, so each early return below leaves the actor without an attribute
	// instance instead of with that of a former race.
	__DestroyAttributeInstance();
	if (!pkAttributeThing || !CResourceManager::IsInstance())
		return;
	// The ending is added and does not replace the old one: "gate.gr2" looks for "gate.gr2.mdatr".
	const std::string c_strName = std::string(pkAttributeThing->GetFileName()) + ".mdatr";
	CAttributeData*   pkData    = nullptr;
	if (CResourceManager::Instance().IsFileExist(c_strName.c_str()))
	{
		CResource* pkResource = CResourceManager::Instance().GetResourcePointer(c_strName.c_str());
		// The resource manager returns the general resource type, so the type is checked before
		// the cast.
		if (pkResource && pkResource->IsType(CAttributeData::GetTypeId()))
			pkData = static_cast<CAttributeData*>(pkResource);
	}
	CAttributeInstance* pkInstance = s_kAttributeInstancePool.Alloc();
	// Pool objects are used again, so anything left from an earlier owner is cleared before the
	// new data is set.
	pkInstance->Clear();
	pkInstance->SetObjectPointer(pkData);
	if (!pkData || pkData->IsEmpty())
	{
		pkInstance->Clear();
		s_kAttributeInstancePool.Free(pkInstance);
		return;
	}
	m_pkAttributeInstance  = pkInstance;
	// Zero makes the next UpdateAttributeInstance place the data even if the actor has not moved.
	m_isAttributePlaced    = 0;
}

void CActorInstance::__DestroyAttributeInstance()
{
	if (!m_pkAttributeInstance)
		return;
	// The height instance may be this same object. It has to be let go before the object returns
	// to the pool, where another actor could receive it.
	if (GetHeightInstance() == m_pkAttributeInstance)
		SetHeightInstance(nullptr);
	m_pkAttributeInstance->Clear();
	s_kAttributeInstancePool.Free(m_pkAttributeInstance);
	m_pkAttributeInstance = nullptr;
	m_isAttributePlaced   = 0;
}

// Ends the pool for all actors at once, so each actor must have given up its attribute instance
// before this is called.
void CActorInstance::DestroyAttributeInstancePool()
{
	s_kAttributeInstancePool.Destroy();
}

// Places the collision and height data again only when the position or rotation has changed since
// the last time. The test reads m_x, m_y, m_z and m_fRotation but the placing uses GetTransform,
// so the transform must be up to date when this is called.
void CActorInstance::UpdateAttributeInstance()
{
	if (!m_pkAttributeInstance)
		return;
	const SVector3 c_kPosition(m_x, m_y, m_z);
	if (m_isAttributePlaced && c_kPosition.x == m_kAttributePosition.x && c_kPosition.y == m_kAttributePosition.y &&
	    c_kPosition.z == m_kAttributePosition.z && m_fRotation == m_fAttributeRotation)
		return;
	m_isAttributePlaced  = 1;
	m_kAttributePosition = c_kPosition;
	m_fAttributeRotation = m_fRotation;

	// The former collision data is removed first, so that moving the actor does not leave a second
	// set at the old place.
	ClearCollisionData();
	const CAttributeData* c_pkData = m_pkAttributeInstance->GetObjectPointer();
	if (c_pkData)
		UpdateCollisionData(&c_pkData->GetCollisionData());
	m_pkAttributeInstance->RefreshObject(GetTransform());
	SetHeightInstance(m_pkAttributeInstance);
}

// Weapon traces.

void CActorInstance::__DestroyWeaponTrace()
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
		CWeaponTrace::Delete(pkTrace);
	m_WeaponTraceVector.clear();
}

void CActorInstance::__ShowWeaponTrace()
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
		pkTrace->TurnOn();
}

void CActorInstance::__HideWeaponTrace()
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
		pkTrace->TurnOff();
}

void CActorInstance::RenderTrace()
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
		pkTrace->Render();
}

// Reaches only the traces that exist now. SetWeapon replaces them with new ones, so the texture
// must be set again after a weapon change.
void CActorInstance::SetWeaponTraceTexture(const char* c_szFileName)
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
		pkTrace->SetTexture(c_szFileName);
}

// Like the texture itself, this choice is stored in the present traces and not in the actor, so
// new traces do not inherit it.
void CActorInstance::SetWeaponTraceUseTexture(bool isOn)
{
	for (CWeaponTrace* pkTrace : m_WeaponTraceVector)
	{
		if (isOn)
			pkTrace->UseTexture();
		else
			pkTrace->UseAlpha();
	}
}
