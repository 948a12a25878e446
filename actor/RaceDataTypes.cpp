/*
 * Reads the groups of a group text file into the records for attached spheres, effects and objects
 * and for attack hits, and keeps the pools the attached payloads come from. LoadAttachingData
 * walks the numbered child groups and hands each to the reader for its type, while
 * LoadMotionAttackData reads the attack keys and then one or more hit data groups. The readers
 * share the loader's current group as their position, so every step into a child is paired with a
 * guard that steps back out. A false result can leave a record partly filled.
 */
#include "actor/RaceDataTypes.h"

#include "base/Pool.h"
#include "base/TextFileLoader.h"
#include "effect/EffectManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
	// Each pool is a function-local static, built on first use, so it does not depend on the order
	// in which other globals are built.
	CDynamicPool<NRaceData::SCollisionData>&       CollisionPool() { static CDynamicPool<NRaceData::SCollisionData> s_k; return s_k; }
	CDynamicPool<NRaceData::SAttachingEffectData>& EffectPool()    { static CDynamicPool<NRaceData::SAttachingEffectData> s_k; return s_k; }
	CDynamicPool<NRaceData::SAttachingObjectData>& ObjectPool()    { static CDynamicPool<NRaceData::SAttachingObjectData> s_k; return s_k; }

	// Enters child "name%02u"; the guard's scope returns to the group.
	bool EnterNumbered(CTextFileLoader& rkLoader, const char* c_szName, uint32_t dwIndex)
	{
		return rkLoader.SetChildNodeNumbered(c_szName, dwIndex);
	}

	SVector3 ToVector(const float* c_pf) { return {c_pf[0], c_pf[1], c_pf[2]}; }
}

namespace NRaceData
{
	SCollisionData* NewCollisionData()
	{
		SCollisionData* p = CollisionPool().Alloc();
		// The reset happens on handing out, so a reused record does not show its former owner's
		// type or spheres.
		p->iCollisionType = 0;
		p->SphereDataVector.clear();
		return p;
	}

	SAttachingEffectData* NewAttachingEffectData()
	{
		SAttachingEffectData* p = EffectPool().Alloc();
		*p = SAttachingEffectData();
		return p;
	}

	SAttachingObjectData* NewAttachingObjectData()
	{
		SAttachingObjectData* p = ObjectPool().Alloc();
		p->strFileName.clear();
		return p;
	}

	void ClearAttachingData(TAttachingDataVector& rkVector)
	{
		// The elements hold raw pointers and have no destructor that frees them, so the payloads
		// must go back before the vector is cleared. A loaded element has at most one payload; its
		// other pointers are passed to Free as null.
		for (SAttachingData& rkData : rkVector)
		{
			CollisionPool().Free(rkData.pCollisionData);
			EffectPool().Free(rkData.pEffectData);
			ObjectPool().Free(rkData.pObjectData);
		}
		rkVector.clear();
	}

	void DestroyAttachingDataPools()
	{
		CollisionPool().Destroy();
		EffectPool().Destroy();
		ObjectPool().Destroy();
	}

	bool LoadAttachingData(CTextFileLoader& rkLoader, TAttachingDataVector* pkVector)
	{
		uint32_t dwCount = 0;
		if (!rkLoader.GetTokenDoubleWord("attachingdatacount", &dwCount))
			return false;
		// Cleared only once the count is read, so a group without one leaves the old list
		// untouched.
		ClearAttachingData(*pkVector);
		// Each element is a child group of its own: a count above the children sizes nothing
		// beyond them; those that exist are read and kept, and the load reports the missing ones.
		const uint32_t c_dwChildren = uint32_t(rkLoader.GetChildNodeCount());
		// With a count of 5 and 3 children, 3 elements are read and the final comparison returns
		// false. With a count of 2 and 3 children, 2 are read, the third is ignored and the result
		// is true.
		const uint32_t c_dwRecords  = std::min(dwCount, c_dwChildren);
		pkVector->resize(c_dwRecords);
		for (uint32_t i = 0; i < c_dwRecords; ++i)
		{
			if (!EnterNumbered(rkLoader, "attachingdata", i))
				return false;
			// Made only after the child was entered; its destructor also runs on the early returns
			// below, which keeps the loader at the parent group for the caller.
			CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
			SAttachingData& rkData = (*pkVector)[i];
			if (!rkLoader.GetTokenDoubleWord("attachingdatatype", &rkData.dwType))
				return false;
			if (!rkLoader.GetTokenInteger("isattaching", &rkData.isAttaching))
				return false;
			if (!rkLoader.GetTokenDoubleWord("attachingmodelindex", &rkData.dwAttachingModelIndex))
				return false;
			if (!rkLoader.GetTokenString("attachingbonename", &rkData.strAttachingBoneName))
				return false;
			switch (rkData.dwType)
			{
				case ATTACHING_DATA_TYPE_COLLISION:
					// The payload is stored in the element before it is read, so after a failed
					// read the list still owns it and ClearAttachingData can return it.
					rkData.pCollisionData = NewCollisionData();
					if (!LoadCollisionData(rkLoader, rkData.pCollisionData))
						return false;
					break;
				case ATTACHING_DATA_TYPE_EFFECT:
					rkData.pEffectData = NewAttachingEffectData();
					if (!LoadEffectData(rkLoader, rkData.pEffectData))
						return false;
					break;
				case ATTACHING_DATA_TYPE_OBJECT:
					rkData.pObjectData = NewAttachingObjectData();
					if (!LoadObjectData(rkLoader, rkData.pObjectData))
						return false;
					break;
				// An unknown type is no error: the element stays in the list with its bone and
				// model index but without a payload.
				default:
					break;
			}
		}
		return dwCount <= c_dwChildren;
	}

	bool LoadCollisionData(CTextFileLoader& rkLoader, SCollisionData* pkData)
	{
		uint32_t dwCount = 0;
		if (!rkLoader.GetTokenInteger("collisiontype", &pkData->iCollisionType))
			return false;
		if (!rkLoader.GetTokenDoubleWord("spheredatacount", &dwCount))
			return false;
		pkData->SphereDataVector.clear();
		const uint32_t c_dwChildren = uint32_t(rkLoader.GetChildNodeCount());
		const uint32_t c_dwRecords  = std::min(dwCount, c_dwChildren);
		// Sized once before the loop; when a sphere fails to read, the ones after it remain in the
		// vector with their default values.
		pkData->SphereDataVector.resize(c_dwRecords);
		for (uint32_t i = 0; i < c_dwRecords; ++i)
		{
			if (!EnterNumbered(rkLoader, "spheredata", i))
				return false;
			CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
			CSphereCollisionInstance& rkSphere = pkData->SphereDataVector[i];
			float afPosition[3];
			if (!rkLoader.GetTokenFloat("radius", &rkSphere.m_fRadius))
				return false;
			if (!rkLoader.GetTokenPosition("position", afPosition))
				return false;
			rkSphere.m_v3Center = ToVector(afPosition);
		}
		return dwCount <= c_dwChildren;
	}

	bool LoadEffectData(CTextFileLoader& rkLoader, SAttachingEffectData* pkData)
	{
		if (!rkLoader.GetTokenString("effectscriptname", &pkData->strFileName))
			return false;
		float af[3];
		// Position and rotation are optional and independent of each other; a missing one becomes
		// a default vector, and the array is converted only after a successful read.
		pkData->v3Position = rkLoader.GetTokenPosition("effectposition", af) ? ToVector(af) : SVector3();
		pkData->v3Rotation = rkLoader.GetTokenPosition("effectrotation", af) ? ToVector(af) : SVector3();
		// Loaded now, so the first attachment finds it ready.
		if (CEffectManager::IsInstance())
			CEffectManager::Instance().RegisterEffect(pkData->strFileName.c_str());
		// The result depends only on the script name: neither an absent effect manager nor the
		// outcome of the registration fails the load.
		return true;
	}

	bool LoadObjectData(CTextFileLoader& rkLoader, SAttachingObjectData* pkData)
	{
		return rkLoader.GetTokenString("objectscriptname", &pkData->strFileName);
	}

	bool LoadAttackData(CTextFileLoader& rkLoader, SAttackData* pkData)
	{
		// Only the attack type and the hit limit may be missing. They are set to 0 explicitly, so
		// a record that is filled again does not keep old values.
		if (!rkLoader.GetTokenInteger("attacktype", &pkData->iAttackType))
			pkData->iAttackType = 0;
		if (!rkLoader.GetTokenInteger("hittingtype", &pkData->iHittingType))
			return false;
		if (!rkLoader.GetTokenFloat("stiffentime", &pkData->fStiffenTime))
			return false;
		if (!rkLoader.GetTokenFloat("invisibletime", &pkData->fInvisibleTime))
			return false;
		if (!rkLoader.GetTokenFloat("externalforce", &pkData->fExternalForce))
			return false;
		if (!rkLoader.GetTokenInteger("hitlimitcount", &pkData->iHitLimitCount))
			pkData->iHitLimitCount = 0;
		return true;
	}

	bool LoadMotionAttackData(CTextFileLoader& rkLoader, SMotionAttackData* pkData)
	{
		if (!LoadAttackData(rkLoader, pkData))
			return false;
		// The second key is tried only when the first is absent, so "motiontype" wins if a group
		// has both.
		if (!rkLoader.GetTokenInteger("motiontype", &pkData->iMotionType) && !rkLoader.GetTokenInteger("attackingtype", &pkData->iMotionType))
			return false;
		pkData->HitDataContainer.clear();
		uint32_t dwCount = 0;
		if (!rkLoader.GetTokenDoubleWord("hitdatacount", &dwCount))
		{
			// Without a count the group itself holds a single hit data, read from the current
			// position with no step into a child.
			pkData->HitDataContainer.resize(1);
			return LoadHitData(rkLoader, &pkData->HitDataContainer[0]);
		}
		// The hit data are the group's first children, whatever their names.
		const uint32_t c_dwChildren = uint32_t(rkLoader.GetChildNodeCount());
		const uint32_t c_dwRecords  = std::min(dwCount, c_dwChildren);
		pkData->HitDataContainer.resize(c_dwRecords);
		for (uint32_t i = 0; i < c_dwRecords; ++i)
		{
			if (!rkLoader.SetChildNodeByIndex(i))
				return false;
			CTextFileLoader::ChildNodeGuard kGuard(rkLoader);
			if (!LoadHitData(rkLoader, &pkData->HitDataContainer[i]))
				return false;
		}
		return dwCount <= c_dwChildren;
	}

	bool LoadHitData(CTextFileLoader& rkLoader, SHitData* pkData)
	{
		if (!rkLoader.GetTokenFloat("attackingstarttime", &pkData->fAttackStartTime))
			return false;
		if (!rkLoader.GetTokenFloat("attackingendtime", &pkData->fAttackEndTime))
			return false;
		if (!rkLoader.GetTokenString("attackingbone", &pkData->strBoneName))
			pkData->strBoneName.clear();
		if (!rkLoader.GetTokenFloat("weaponlength", &pkData->fWeaponLength))
			pkData->fWeaponLength = 0.0f;
		// The container may be filled anew, so old entries go first; a group without a hit
		// position list is valid and leaves the map empty.
		pkData->mapHitPosition.clear();
		const TTokenVector* pkTokens = nullptr;
		if (rkLoader.GetTokenVector("hitposition", &pkTokens))
		{
			// Seven values an entry; an incomplete last entry is dropped.
			const size_t c_uEntries = pkTokens->size() / 7;
			// 15 values give 15 / 7 = 2 entries, and the last value is ignored.
			for (size_t e = 0; e < c_uEntries; ++e)
			{
				float af[7];
				for (size_t v = 0; v < 7; ++v)
					af[v] = static_cast<float>(std::atof((*pkTokens)[e * 7 + v].c_str()));
				if (std::isnan(af[0]))
					continue;	// a time that orders against nothing cannot key the map
				// The values "0.1 1 2 3 4 5 6" give key 0.1 with first point (4, 5, 6) and second
				// point (1, 2, 3). A repeated time replaces the earlier entry.
				pkData->mapHitPosition[af[0]] = {SVector3(af[4], af[5], af[6]), SVector3(af[1], af[2], af[3])};
			}
		}
		return true;
	}
}
