// The actor's body: its shape model, its sphere records and the effects attached to it.
#include "actor/ActorInstance.h"

#include "actor/ActorUpward.h"
#include "actor/RaceData.h"
#include "actor/WeaponTrace.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "graphics/AttributeInstance.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include <cstring>

namespace
{
	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : 0; }

	template <typename T>
	T* ResourceOf(const std::string& c_rstrName)
	{
		if (c_rstrName.empty() || !CResourceManager::IsInstance())
			return nullptr;
		return dynamic_cast<T*>(CResourceManager::Instance().GetResourcePointer(c_rstrName.c_str()));
	}
}

void CActorInstance::SetShape(uint32_t dwShape, float fSpecular)
{
	m_dwShape = dwShape;
	if (!m_pkCurRaceData)
		return;
	if (CRaceData::SShapeData* pkShape = m_pkCurRaceData->GetShapeDataPointer(dwShape))
	{
		CGraphicThing* pkModel = pkShape->m_stModelFileName.empty() ? m_pkCurRaceData->GetBaseModelThing() : ResourceOf<CGraphicThing>(pkShape->m_stModelFileName);
		RegisterModelThing(PART_MAIN, pkModel);
		SetModelInstance(PART_MAIN, PART_MAIN, 0);
		for (const CRaceData::SSkin& c_rkSkin : pkShape->m_kVct_kSkin)
		{
			CGraphicImage* pkImage = ResourceOf<CGraphicImage>(c_rkSkin.m_stDstFileName);
			if (!pkImage)
				continue;
			if (fSpecular > 0.0f)
			{
				SMaterialData kData;
				kData.pImage = pkImage;
				kData.fSpecularPower = fSpecular;
				kData.iSpecularMode = 1;
				kData.bSphereMapIndex = 0;
				SetMaterialData(int(c_rkSkin.m_ePart), c_rkSkin.m_stSrcFileName.c_str(), kData);
			}
			else
				SetMaterialImagePointer(int(c_rkSkin.m_ePart), c_rkSkin.m_stSrcFileName.c_str(), pkImage);
		}
	}
	else if (!m_pkCurRaceData->IsTree())
	{
		RegisterModelThing(PART_MAIN, m_pkCurRaceData->GetBaseModelThing());
		AddAttachingModel(PART_MAIN, m_pkCurRaceData->GetLODModelThing());
		SetModelInstance(PART_MAIN, PART_MAIN, 0);
	}
	const float c_fRaceSpecular = GetActorRaceSpecular(m_dwRace);
	if (c_fRaceSpecular > 0.0f)
		SetSpecularInfoOfPart(PART_WEAPON, 0, c_fRaceSpecular);
}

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
		const NRaceData::SCollisionData& c_rkCollision = *c_pkData->pCollisionData;
		if (c_rkCollision.iCollisionType == NRaceData::COLLISION_TYPE_ATTACKING)
			continue;
		SCollisionPointInstance kRecord;
		kRecord.c_pvSource = &c_rkCollision;
		kRecord.iPart = PART_MAIN;
		if (c_pkData->isAttaching)
		{
			kRecord.bAttached = true;
			CGrannyLODController* pkPart = GetPart(PART_MAIN);
			int iBone = 0;
			if (!pkPart || !pkPart->HasModelInstance() || !pkPart->GetModelInstance()->GetBoneIndexByName(c_pkData->strAttachingBoneName.c_str(), &iBone))
				iBone = 0;
			kRecord.iBone = iBone;
		}
		for (const CSphereCollisionInstance& c_rkSphere : c_rkCollision.SphereDataVector)
		{
			SAttachedSphere kSphere;
			kSphere.kLocalCenter = c_rkSphere.m_v3Center;
			kSphere.fRadius = c_rkSphere.m_fRadius;
			kRecord.vecSpheres.push_back(kSphere);
		}
		(c_rkCollision.iCollisionType == NRaceData::COLLISION_TYPE_BODY ? m_BodySphereList : m_DefendingSphereList).push_back(kRecord);
	}
	m_isItemEffectsAttached = 1;
}

uint32_t CActorInstance::AttachEffectByBone(uint32_t dwParentPartIndex, const char* c_szBoneName, uint32_t dwEffectID, const SVector3* c_pv3Position)
{
	if (!CEffectManager::IsInstance())
		return 0;
	CEffectManager& rkEffects = CEffectManager::Instance();
	SAttachingEffectInstance kInstance;
	kInstance.dwEffectIndex = rkEffects.GetEmptyIndex();
	if (c_pv3Position)
		MatrixTranslation(&kInstance.matLocal, c_pv3Position->x, c_pv3Position->y, c_pv3Position->z);
	rkEffects.CreateEffectInstance(kInstance.dwEffectIndex, dwEffectID);
	rkEffects.SetEffectInstanceRangeCulled(kInstance.dwEffectIndex);
	CGrannyLODController* pkPart = GetPart(int(dwParentPartIndex));
	int iBone = -1;
	if (!c_szBoneName || !pkPart || !pkPart->HasModelInstance() || !pkPart->GetModelInstance()->GetBoneIndexByName(c_szBoneName, &iBone))
		iBone = -1;
	kInstance.iBoneIndex = iBone;
	kInstance.dwModelIndex = dwParentPartIndex;
	kInstance.isAttaching = 1;
	kInstance.iLifeType = 1;
	m_AttachingEffectList.push_back(kInstance);
	if (rkEffects.SelectEffectInstance(kInstance.dwEffectIndex))
		if (CGraphicObjectInstance* pkEffect = rkEffects.GetSelectedInstance())
		{
			SThingAttachingData kAttach;
			kAttach.iPart = int(dwParentPartIndex);
			kAttach.iBone = iBone;
			kAttach.kLocal = kInstance.matLocal;
			GetBoneWorldPosition(kAttach, pkEffect);
		}
	return kInstance.dwEffectIndex;
}

void CActorInstance::ClearAttachingEffect()
{
	if (CEffectManager::IsInstance())
		for (const SAttachingEffectInstance& c_rk : m_AttachingEffectList)
			CEffectManager::Instance().DestroyEffectInstance(c_rk.dwEffectIndex);
	m_AttachingEffectList.clear();
	m_isItemEffectsAttached = 0;
}

void CActorInstance::UpdateAttachingEffects()
{
	if (!CEffectManager::IsInstance())
		return;
	for (const SAttachingEffectInstance& c_rk : m_AttachingEffectList)
	{
		CEffectInstance* pkEffect = CEffectManager::Instance().GetInstance(c_rk.dwEffectIndex);
		if (!pkEffect)
			continue;
		if (c_rk.isAttaching && c_rk.iLifeType != 2 && pkEffect->IsActive())
		{
			SThingAttachingData kAttach;
			kAttach.iPart = int(c_rk.dwModelIndex);
			kAttach.iBone = c_rk.iBoneIndex;
			kAttach.kLocal = c_rk.matLocal;
			GetBoneWorldPosition(kAttach, pkEffect);
		}
		pkEffect->Show();
	}
}

void CActorInstance::UpdateAttachingEffectsLife()
{
	const bool c_hasEffects = CEffectManager::IsInstance();
	for (auto it = m_AttachingEffectList.begin(); it != m_AttachingEffectList.end();)
	{
		bool isAlive = true;
		if (it->iLifeType == 1)
			isAlive = c_hasEffects && CEffectManager::Instance().IsAliveEffectInstance(it->dwEffectIndex);
		else if (it->iLifeType == 0)
			isAlive = int32_t(NowMs() - it->dwEndTime) <= 0 && c_hasEffects && CEffectManager::Instance().IsAliveEffectInstance(it->dwEffectIndex);
		if (isAlive)
		{
			++it;
			continue;
		}
		if (c_hasEffects)
			CEffectManager::Instance().DestroyEffectInstance(it->dwEffectIndex);
		it = m_AttachingEffectList.erase(it);
	}
}

void CActorInstance::UpdateAttributeInstance() {}

void CActorInstance::__CreateAttributeInstance(CGraphicThing*) {}

void CActorInstance::__DestroyAttributeInstance()
{
	delete m_pkAttributeInstance;
	m_pkAttributeInstance = nullptr;
}

void CActorInstance::__DestroyTree()
{
	if (m_pkTreeInstance)
		if (IActorTreeForest* pkForest = GetActorTreeForest())
			pkForest->DeleteInstance(m_pkTreeInstance);
	m_pkTreeInstance = nullptr;
}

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
