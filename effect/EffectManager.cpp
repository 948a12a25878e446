/*
 * Owns the effect data, keyed by the CRC of the normalised file name, and the running instances,
 * keyed by a counted index. Registering loads data, creating binds a pooled instance to it, and
 * Update advances the instances, partly on worker threads, and releases those that are no longer
 * active. The set calls without an index act on the one selected instance, so a selection has to
 * come first. Data replaced by a reload waits on a retired list until no instance in the maps uses
 * it. Instances are released before the data they point to.
 */
#include "effect/EffectManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/PathStrings.h"
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectMeshInstance.h"
#include "effect/EffectThreadPool.h"
#include "effect/LightInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/Camera.h"
#include "sound/SoundManager.h"

#include "base/BgfxIni.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
	uint32_t s_dwNextIndex = 1;	// shared by the whole program; 0 is never handed out

	uint32_t IdOfNormalisedName(const char* c_szFileName)
	{
		// Normalising first gives spellings that normalise to the same text one shared ID.
		std::string strName;
		NormalizeFileName(c_szFileName, strName);
		return GetCaseCRC32(strName.data(), strName.size());
	}

	// Angles are in degrees, with yaw in x, pitch in y and roll in z, so (90, 0, 0) is a quarter
	// turn of yaw. The position is written into the fourth row after the rotation is built and is
	// therefore not rotated itself.
	SMatrix PlacementMatrix(const SVector3& c_rv3Position, const SVector3& c_rv3Rotation)
	{
		SMatrix kMatrix;
		MatrixRotationYawPitchRoll(&kMatrix, c_rv3Rotation.x * c_fDegToRad, c_rv3Rotation.y * c_fDegToRad, c_rv3Rotation.z * c_fDegToRad);
		kMatrix.m[3][0] = c_rv3Position.x;
		kMatrix.m[3][1] = c_rv3Position.y;
		kMatrix.m[3][2] = c_rv3Position.z;
		return kMatrix;
	}
}

CEffectManager::CEffectManager() = default;

CEffectManager::~CEffectManager()
{
	Destroy();
}

void CEffectManager::SetIndexCounter(uint32_t dwNext)
{
	s_dwNextIndex = dwNext;
}

CEffectInstance* CEffectManager::GetInstance(uint32_t dwIndex) const
{
	auto it = m_kEffectInstanceMap.find(dwIndex);
	return it == m_kEffectInstanceMap.end() ? nullptr : it->second;
}

bool CEffectManager::RegisterEffect(const char* c_szFileName, bool bReload, bool bCache)
{
	if (!c_szFileName)
		return false;
	const uint32_t c_dwID = IdOfNormalisedName(c_szFileName);
	auto it = m_kEffectDataMap.find(c_dwID);
	if (it != m_kEffectDataMap.end())
	{
		// Known data answers true without reading the file again; bCache has no effect on this
		// path.
		if (!bReload)
			return true;
		// Instances made from the old data keep reading it: it is retired until none uses it.
		CEffectData* pkOld = it->second;
		// The old entry leaves the map before the new script is read, so after a failed reload the
		// ID has no data until it is registered again.
		m_kEffectDataMap.erase(it);
		if (__IsDataInUse(pkOld))
			m_kVec_pkRetiredData.push_back(pkOld);
		else
			CEffectData::Delete(pkOld);
	}

	CEffectData* pkData = CEffectData::New();
	bool         bLoaded;
	{
		CLoadTimingScope kScope("efekt mse LoadScript (ilk kez)", "alt: yukleme");
		bLoaded = pkData->LoadScript(c_szFileName);
	}
	if (!bLoaded)
	{
		TraceError("CEffectManager::RegisterEffect - LoadScript(%s) Error", c_szFileName);
		// The data has not been entered in the map yet, so it can go straight back to its pool.
		CEffectData::Delete(pkData);
		return false;
	}
	// Needs the file name, so it follows LoadScript. The category is worked out once per data and
	// copied to each instance created from it.
	pkData->SetCategory(GetEffectCategoryByFileName(pkData->GetFileName().c_str()));
	pkData->SetRegistrationNumber(m_dwNextRegistration++);
	m_kEffectDataMap.emplace(c_dwID, pkData);

	// After a reload an existing cached instance stays bound to the old data, which therefore
	// remains on the retired list until Destroy.
	if (bCache && m_kCachedEffectInstanceMap.find(c_dwID) == m_kCachedEffectInstanceMap.end())
	{
		CEffectInstance* pkInstance = CEffectInstance::New();
		pkInstance->SetEffectDataPointer(pkData);
		m_kCachedEffectInstanceMap.emplace(c_dwID, pkInstance);
	}
	return true;
}

bool CEffectManager::RegisterEffectWithID(const char* c_szFileName, uint32_t* pdwRetID, bool bCache)
{
	if (!c_szFileName)
		return false;
	*pdwRetID = IdOfNormalisedName(c_szFileName);
	// The ID is already written here, so the caller has it even when loading fails; only a null
	// name leaves *pdwRetID untouched.
	return RegisterEffect(c_szFileName, false, bCache);
}

bool CEffectManager::GetEffectData(uint32_t dwID, CEffectData** ppkData)
{
	auto it = m_kEffectDataMap.find(dwID);
	// On false *ppkData is left as the caller set it.
	if (it == m_kEffectDataMap.end())
		return false;
	*ppkData = it->second;
	return true;
}

uint32_t CEffectManager::GetEmptyIndex()
{
	uint32_t i = s_dwNextIndex;
	// Past MAX_INDEX the count starts again at 1; indices still held by long-lived instances are
	// skipped by the loop below.
	if (i > MAX_INDEX)
		i = 1;
	// Advanced from the starting value and not from the result. With the counter at 5 and indices
	// 5 and 6 in use, 7 is returned and the counter becomes 6; the next call passes over 6 again,
	// and over 7 if it has been entered by then.
	s_dwNextIndex = i + 1;
	while (m_kEffectInstanceMap.count(i))
		++i;
	return i;
}

void CEffectManager::CreateEffectInstance(uint32_t dwIndex, uint32_t dwID)
{
	// ID 0 is passed over silently, while an unknown ID is logged.
	if (dwID == 0)
		return;
	auto itData = m_kEffectDataMap.find(dwID);
	if (itData == m_kEffectDataMap.end())
	{
		TraceError("CEffectManager::CreateEffectInstance - NO DATA :%u", dwID);
		return;
	}
	CEffectInstance* pkInstance;
	{
		CLoadTimingScope kScope("efekt ornek olusturma (CreateEffectInstance)", "alt: yukleme");
		pkInstance = CEffectInstance::New();
		pkInstance->SetEffectDataPointer(itData->second);
		pkInstance->SetCategory(itData->second->GetCategory());
	}
	// emplace does not replace: if the index is taken, the running instance stays and the new one
	// returns to the pool.
	auto kEntered = m_kEffectInstanceMap.emplace(dwIndex, pkInstance);
	if (!kEntered.second)
	{
		CEffectInstance::Delete(pkInstance);
		return;
	}
	if (pkInstance->HasSoundEvents() && pkInstance->GetSoundListPosition() < 0)
	{
		// The instance remembers its own slot, so that removal needs no search. The size before
		// push_back is the slot it is about to get.
		pkInstance->SetSoundListPosition(int32_t(m_kVec_pkSoundInstance.size()));
		m_kVec_pkSoundInstance.push_back(pkInstance);
	}
}

// The caller owns the result. It enters neither instance map nor the sound list, so Update and
// Destroy do not reach it, and the caller returns it through CEffectInstance::Delete. For an
// unknown ID *ppkOut is not written, so it should be set to null beforehand.
void CEffectManager::CreateStandaloneEffectInstance(uint32_t dwID, CEffectInstance** ppkOut)
{
	auto itData = m_kEffectDataMap.find(dwID);
	if (itData == m_kEffectDataMap.end())
	{
		Tracenf("CEffectManager::CreateEffectInstance - NO DATA :%u", dwID);
		return;
	}
	CEffectInstance* pkInstance = CEffectInstance::New();
	pkInstance->SetEffectDataPointer(itData->second);
	pkInstance->SetCategory(itData->second->GetCategory());
	*ppkOut = pkInstance;
}

uint32_t CEffectManager::CreateEffect(uint32_t dwID, const SVector3& c_rv3Position, const SVector3& c_rv3Rotation)
{
	const uint32_t c_dwIndex = GetEmptyIndex();
	CreateEffectInstance(c_dwIndex, dwID);
	// For an unknown ID this clears the selection, the matrix call then does nothing, and the
	// index is still returned. Otherwise the new instance stays selected for the set calls that
	// follow.
	SelectEffectInstance(c_dwIndex);
	SetEffectInstanceGlobalMatrix(PlacementMatrix(c_rv3Position, c_rv3Rotation));
	return c_dwIndex;
}

uint32_t CEffectManager::CreateEffectByName(const char* c_szFileName, const SVector3& c_rv3Position, const SVector3& c_rv3Rotation)
{
	// The CRC is taken of the name as given, without the normalising that RegisterEffect does, so
	// the name must already be in normalised form. Null becomes ID 0, which creates nothing.
	const uint32_t c_dwID = c_szFileName ? GetCaseCRC32(c_szFileName, std::strlen(c_szFileName)) : 0;
	return CreateEffect(c_dwID, c_rv3Position, c_rv3Rotation);
}

void CEffectManager::SetEffectTextures(uint32_t dwID, const std::vector<std::string>& c_rvecTextures)
{
	// The textures are written into the shared data and not into one instance, so they also hold
	// for effects created later from the same ID.
	CEffectData* pkData = nullptr;
	if (!GetEffectData(dwID, &pkData))
	{
		TraceError("CEffectManager::CreateEffectInstance - NO DATA :%u", dwID);
		return;
	}
	// Entry i goes to particle element i; names past the last element are ignored.
	for (size_t i = 0; i < c_rvecTextures.size() && i < pkData->GetParticleCount(); ++i)
		pkData->GetParticlePointer(i)->GetParticlePropertyPointer()->SetTexture(c_rvecTextures[i].c_str());
}

void CEffectManager::CreateEffectWithTextures(uint32_t dwID, const char* c_szTexture, const CCamera& c_rkCamera, const SVector3& c_rv3Position,
                                              const SVector3& c_rv3Rotation, int iStep, int iCount, float fParticleValue)
{
	// Comes before CreateEffect, so that the new instance is bound to data that already names this
	// texture.
	SetEffectTextures(dwID, {c_szTexture ? c_szTexture : ""});
	// Shifted left along the camera's right direction: view x shift x inverse view x position.
	SMatrix kShift, kPosition, kTemp, kTemp2, kOut;
	// A step of 20 and a count of 3 shift by -60 in view space.
	MatrixTranslation(&kShift, -float(iStep) * float(iCount), 0.0f, 0.0f);
	MatrixTranslation(&kPosition, c_rv3Position.x, c_rv3Position.y, c_rv3Position.z);
	MatrixMultiply(&kTemp, c_rkCamera.GetViewMatrix(), kShift);
	MatrixMultiply(&kTemp2, kTemp, c_rkCamera.GetInverseViewMatrix());
	MatrixMultiply(&kOut, kTemp2, kPosition);
	// The rotation of the view and of its inverse cancel, which leaves a pure translation. With
	// the camera's right direction along +x, a shift of -60 and the position (100, 0, 0) give (40,
	// 0, 0).
	CreateEffect(dwID, SVector3(kOut.m[3][0], kOut.m[3][1], kOut.m[3][2]), c_rv3Rotation);
	// Relies on CreateEffect having left the new instance selected.
	SetSelectedEffectParticleValue(fParticleValue);
}

void CEffectManager::__RemoveFromSoundList(CEffectInstance* pkInstance)
{
	const int32_t c_iPosition = pkInstance->GetSoundListPosition();
	// The slot must hold this very instance; a position of -1, one past the end or a slot with
	// another instance leaves the list unchanged.
	if (c_iPosition < 0 || size_t(c_iPosition) >= m_kVec_pkSoundInstance.size() || m_kVec_pkSoundInstance[size_t(c_iPosition)] != pkInstance)
		return;
	// The last entry fills the gap, so removal takes constant time but does not keep the order:
	// removing A from A, B, C gives C, B, and C's position becomes 0.
	CEffectInstance* pkLast = m_kVec_pkSoundInstance.back();
	m_kVec_pkSoundInstance[size_t(c_iPosition)] = pkLast;
	pkLast->SetSoundListPosition(c_iPosition);
	m_kVec_pkSoundInstance.pop_back();
	// Must follow the move: if the instance is itself the last entry, pkLast is the same object
	// and has just been given its old position again.
	pkInstance->SetSoundListPosition(-1);
}

void CEffectManager::__ReleaseInstance(CEffectInstance* pkInstance)
{
	// The selection may not outlive the instance: the next set call would write into the pool.
	if (m_pkSelectedInstance == pkInstance)
		m_pkSelectedInstance = nullptr;
	CEffectInstance::Delete(pkInstance);
}

// Walks both maps, so the cost grows with the number of instances; it is asked only on a reload or
// while retired data is waiting.
bool CEffectManager::__IsDataInUse(const CEffectData* c_pkData) const
{
	for (const auto& c_rkPair : m_kEffectInstanceMap)
		if (c_rkPair.second->GetEffectDataPointer() == c_pkData)
			return true;
	for (const auto& c_rkPair : m_kCachedEffectInstanceMap)
		if (c_rkPair.second->GetEffectDataPointer() == c_pkData)
			return true;
	return false;
}

void CEffectManager::__FreeUnusedRetiredData()
{
	for (size_t i = 0; i < m_kVec_pkRetiredData.size();)
	{
		if (__IsDataInUse(m_kVec_pkRetiredData[i]))
		{
			++i;
			continue;
		}
		CEffectData::Delete(m_kVec_pkRetiredData[i]);
		// The next entry slides into slot i, so i advances only past entries that are kept.
		m_kVec_pkRetiredData.erase(m_kVec_pkRetiredData.begin() + std::ptrdiff_t(i));
	}
}

bool CEffectManager::DestroyEffectInstance(uint32_t dwIndex)
{
	auto it = m_kEffectInstanceMap.find(dwIndex);
	if (it == m_kEffectInstanceMap.end())
		return false;
	CEffectInstance* pkInstance = it->second;
	// The entry goes before the instance is released, as __IsDataInUse reads each instance in the
	// map and must not meet a released one.
	m_kEffectInstanceMap.erase(it);
	__RemoveFromSoundList(pkInstance);
	__ReleaseInstance(pkInstance);
	if (!m_kVec_pkRetiredData.empty())
		__FreeUnusedRetiredData();
	return true;
}

void CEffectManager::DeactivateEffectInstance(uint32_t dwIndex)
{
	// The instance stays in the map until an Update finds it inactive; only then is it released.
	if (CEffectInstance* pkInstance = GetInstance(dwIndex))
		pkInstance->Deactivate();
}

bool CEffectManager::IsAliveEffectInstance(uint32_t dwIndex) const
{
	const CEffectInstance* c_pkInstance = GetInstance(dwIndex);
	return c_pkInstance && c_pkInstance->IsActive();
}

bool CEffectManager::SelectEffectInstance(uint32_t dwIndex)
{
	// An unknown index clears the selection, so the set calls that follow do nothing and do not
	// hit the instance selected before.
	m_pkSelectedInstance = GetInstance(dwIndex);
	return m_pkSelectedInstance != nullptr;
}

void CEffectManager::SetEffectInstanceGlobalMatrix(const SMatrix& c_rkMatrix)
{
	if (!m_pkSelectedInstance)
		return;
	m_pkSelectedInstance->SetGlobalMatrix(c_rkMatrix);
}

void CEffectManager::SetEffectInstancePosition(const SVector3& c_rkPosition)
{
	if (m_pkSelectedInstance)
		m_pkSelectedInstance->SetPosition(c_rkPosition);
}

void CEffectManager::SetEffectInstanceType(uint32_t dwIndex, uint8_t byCategory)
{
	if (CEffectInstance* pkInstance = GetInstance(dwIndex))
		pkInstance->SetCategory(byCategory);
}

void CEffectManager::SetEffectInstanceHidden(uint32_t dwIndex, bool bHidden)
{
	if (CEffectInstance* pkInstance = GetInstance(dwIndex))
		pkInstance->SetHidden(bHidden);
}

void CEffectManager::SetEffectInstanceRangeCulled(uint32_t dwIndex)
{
	if (CEffectInstance* pkInstance = GetInstance(dwIndex))
		pkInstance->SetRangeCulled(true);
}

void CEffectManager::HideSelectedEffectInstance()
{
	if (m_pkSelectedInstance)
		m_pkSelectedInstance->Hide();
}

void CEffectManager::SetSelectedEffectParticleValue(float fValue)
{
	if (m_pkSelectedInstance)
		m_pkSelectedInstance->SetParticleScale(fValue);
}

void CEffectManager::DeleteAllInstances()
{
	for (auto& rkPair : m_kEffectInstanceMap)
	{
		// The whole sound list is emptied below, so resetting the position replaces the removal
		// one by one.
		rkPair.second->SetSoundListPosition(-1);
		__ReleaseInstance(rkPair.second);
	}
	// Until here the map holds pointers to released instances; it has to be empty before
	// __FreeUnusedRetiredData walks it. Cached instances are not touched and may still hold
	// retired data back.
	m_kEffectInstanceMap.clear();
	m_kVec_pkSoundInstance.clear();
	m_kVec_pkDrawList.clear();
	__FreeUnusedRetiredData();
}

void CEffectManager::Destroy()
{
	DeleteAllInstances();
	// Cached instances go before their data. They are never selected or listed for sound, so they
	// need no __ReleaseInstance.
	for (auto& rkPair : m_kCachedEffectInstanceMap)
		CEffectInstance::Delete(rkPair.second);
	m_kCachedEffectInstanceMap.clear();
	for (auto& rkPair : m_kEffectDataMap)
		CEffectData::Delete(rkPair.second);
	m_kEffectDataMap.clear();
	// What is left here was held back by the cached instances, which are gone by now.
	for (CEffectData* pkData : m_kVec_pkRetiredData)
		CEffectData::Delete(pkData);
	m_kVec_pkRetiredData.clear();
	m_pkSelectedInstance = nullptr;
}

void CEffectManager::Update()
{
	ProfileScope kZone("Effect::Update");
	// The instances without lights go to the pool from 32 of them on; the walk below then only
	// refreshes their culling spheres.
	m_kVec_pkParallel.clear();
	// If Start gives 0, the list stays empty and the walk below updates every instance itself.
	if (CEffectThreadPool::Instance().Start() > 0)
	{
		// Collected in map order, which the walk below needs to match the list against the map.
		for (const auto& c_rkPair : m_kEffectInstanceMap)
			if (!c_rkPair.second->HasLights())
				m_kVec_pkParallel.push_back(c_rkPair.second);
		// With 31 instances the list is emptied and the walk updates them all; with 32 they all go
		// to the pool.
		if (m_kVec_pkParallel.size() < PARALLEL_UPDATE_COUNT)
			m_kVec_pkParallel.clear();
	}
	if (!m_kVec_pkParallel.empty())
	{
		ProfileScope kParallel("Effect::UpdateMT");
		static bool s_bLogRead = false;
		// The setting is read once, at the first parallel update, so a change of the ini file
		// takes effect only in the next run of the program.
		if (!s_bLogRead)
		{
			s_bLogRead = true;
			const bool c_bOn = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_PARTICLE_LOG", 0) != 0;
			TraceDebugError("[BGFX] parcacik guncelleme olcumu: %s (bgfx.ini K4_PARTICLE_LOG)", c_bOn ? "acik" : "kapali");
			SetParticleMeasurement(c_bOn);
		}
		ReadParticlePrefetchSetting();
		if (IsParticleMeasurementOn())
		{
			const auto c_kStart = std::chrono::steady_clock::now();
			// The workers only run OnUpdate. Culling spheres, the map, the sound list and the
			// release to the pool are left to the walk on the calling thread.
			CEffectThreadPool::Instance().ParallelFor(m_kVec_pkParallel.size(), [](void* pvContext, size_t i) {
				CEffectInstance* pkInstance = (*static_cast<std::vector<CEffectInstance*>*>(pvContext))[i];
				SEffectThreadStatsSlot* pkSlot = EffectThreadStatsSlot();
				if (!pkSlot)	// a thread past the sixteenth slot goes unmeasured
				{
					pkInstance->OnUpdate();
					return;
				}
				// The counter keeps adding up over all effects of the slot, so an instance's share
				// is the difference: 1000 before and 1040 after add 40 live particles to its
				// data's entry.
				const uint64_t c_qwLive  = pkSlot->aqwCounter[STAT_LIVE_PARTICLES];
				const auto     c_kBegin  = std::chrono::steady_clock::now();
				pkInstance->OnUpdate();
				const uint64_t c_qwNs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - c_kBegin).count());
				pkSlot->aqwCounter[STAT_EFFECT_UPDATE_NS] += c_qwNs;
				++pkSlot->aqwCounter[STAT_EFFECT_UPDATES];
				SEffectUpdateStats& rkEffect = pkSlot->kEffects[pkInstance->GetEffectDataPointer()];
				rkEffect.qwTimeNs += c_qwNs;
				++rkEffect.qwUpdates;
				rkEffect.qwLiveParticles += pkSlot->aqwCounter[STAT_LIVE_PARTICLES] - c_qwLive;
			}, &m_kVec_pkParallel);
			const uint64_t c_qwWall = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - c_kStart).count());
			// The thread count is the workers plus the calling thread.
			ReportParticleStatistics(c_qwWall, uint32_t(CEffectThreadPool::Instance().GetWorkerCount() + 1));
		}
		else
			CEffectThreadPool::Instance().ParallelFor(
				m_kVec_pkParallel.size(), [](void* pvContext, size_t i) { (*static_cast<std::vector<CEffectInstance*>*>(pvContext))[i]->OnUpdate(); },
				&m_kVec_pkParallel);
	}

	// The next expected entry of the parallel list. As list and map share one order, a single
	// comparison tells whether an instance is done: with A, B, C in the map and lights only in B,
	// the list is A, C; A matches, B does not and is updated here, C matches.
	size_t uParallel = 0;
	bool   bRemoved  = false;
	for (auto it = m_kEffectInstanceMap.begin(); it != m_kEffectInstanceMap.end();)
	{
		CEffectInstance* pkInstance = it->second;
		if (uParallel < m_kVec_pkParallel.size() && m_kVec_pkParallel[uParallel] == pkInstance)
		{
			++uParallel;
			// The pool called OnUpdate directly, so the sphere still has to follow the instance.
			pkInstance->UpdateCullingSphere();
		}
		else
			pkInstance->Update();
		if (!pkInstance->IsActive())
		{
			// erase gives the next position, so the walk goes on unharmed. The instance leaves the
			// map and the sound list before it returns to the pool.
			it = m_kEffectInstanceMap.erase(it);
			__RemoveFromSoundList(pkInstance);
			__ReleaseInstance(pkInstance);
			bRemoved = true;
		}
		else
			++it;
	}
	// Retired data can become free only when an instance has gone, so other frames skip the
	// search.
	if (bRemoved && !m_kVec_pkRetiredData.empty())
		__FreeUnusedRetiredData();
}

void CEffectManager::UpdateSound()
{
	ProfileScope kZone("Effect::UpdateSound");
	// A volume of 0 counts as off, but the listed instances are still called so that their frame
	// counters run on.
	const bool c_bSoundOn = CSoundManager::IsInstance() && CSoundManager::Instance().GetSoundVolume() > 0.0f;
	for (CEffectInstance* pkInstance : m_kVec_pkSoundInstance)
		pkInstance->UpdateSound(c_bSoundOn);
}

void CEffectManager::GetInfo(std::string* pstInfo) const
{
	if (!pstInfo)
		return;
	char szLine[256];
	// The pool figures count created objects, not those in use. A line longer than 255 characters
	// is cut, and the text is appended to what the string already holds.
	std::snprintf(szLine, sizeof(szLine), "Effect: Inst - ED %d, EI %d Pool - PSI %d, MI %d, LI %d, PI %d, EI %d, ED %d, PSD %d, EM %d, LD %d",
	              int(m_kEffectDataMap.size()), int(m_kEffectInstanceMap.size()), int(CParticleSystemInstance::GetPool().GetCreatedCount()),
	              int(CEffectMeshInstance::GetPool().GetCreatedCount()), int(CLightInstance::GetPool().GetCreatedCount()),
	              int(CParticleSystemInstance::GetHeldParticleRecordCount()), int(CEffectInstance::GetPool().GetCreatedCount()),
	              int(CEffectData::GetPool().GetCreatedCount()), int(CParticleSystemData::GetPool().GetCreatedCount()),
	              int(CEffectData::GetMeshScriptPool().GetCreatedCount()), int(CEffectData::GetLightDataPool().GetCreatedCount()));
	*pstInfo += szLine;
}

void DestroyEffectPools()
{
	// The destructor of an instance hands its elements back to their pools, so this pool goes
	// while those still exist.
	CEffectInstance::GetPool().Destroy();
	CParticleSystemInstance::DestroyPool();	// ends with the particle pool
	CEffectMeshInstance::DestroyPool();
	CLightInstance::GetPool().Destroy();
}

// Belongs after CEffectManager::Destroy and DestroyEffectPools, since instances and their elements
// hold plain pointers into this data.
void DestroyEffectDataPools()
{
	CEffectData::GetPool().Destroy();
	CParticleSystemData::GetPool().Destroy();
	CEffectData::GetMeshScriptPool().Destroy();
	CEffectData::GetLightDataPool().Destroy();
}
