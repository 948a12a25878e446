/*
 * Keeps flying data, launch recipes and live objects in three containers tied together by file
 * name ids. A file is loaded once into a pooled data object; a launch looks it up by id, takes an
 * instance from the second pool and appends it to the list. Update walks that list and returns
 * each finished instance to its pool. Instances point into the flying data, so they must be
 * released before the data is.
 */
#include "actor/FlyingManager.h"

#include "actor/ActorInstanceInterface.h"
#include "actor/FlyTrace.h"
#include "actor/FlyingData.h"
#include "actor/FlyingInstance.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Random.h"

#include <cmath>

CFlyingManager::CFlyingManager() = default;	// the effect registry is published by its construction

CFlyingManager::~CFlyingManager()
{
	// Clearing instances hands their trails back to the trail pool, so that pool is destroyed
	// last.
	DeleteAllInstances();
	m_kMap_dwIndexFlyData.clear();
	m_kFlyingInstancePool.Destroy();
	m_kFlyingDataPool.Destroy();
	CFlyTrace::DestroyPool();
}

// The shared loader behind both public calls, which differ only in what they report.
bool CFlyingManager::__LoadData(const char* c_szFileName, uint32_t* pdwRetID, bool bReportExisting, bool bErrorLog)
{
	const char*    c_szName = c_szFileName ? c_szFileName : "";
	const uint32_t c_dwID   = GetFlyingFileID(c_szName);
	// Written before any check, so the caller gets the id even when the result is false, for
	// instance for a file that is already registered.
	if (pdwRetID)
		*pdwRetID = c_dwID;
	if (m_kMap_pkFlyingData.count(c_dwID))
	{
		if (bReportExisting)
			TraceError("CFlyingManager::RegisterFlyingData - Already exists flying data named [%s]", c_szName);
		return false;
	}
	CFlyingData* pkData = m_kFlyingDataPool.Alloc();
	if (!pkData->LoadScriptFile(c_szName))
	{
		if (bErrorLog)
			TraceError("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", c_szName);
		else
			Tracenf("CEffectManager::RegisterFlyingData %s - Failed to load flying data file", c_szName);
		// Reset before it goes back, so the pool does not hold a half-read script.
		pkData->Destroy();
		m_kFlyingDataPool.Free(pkData);
		return false;
	}
	m_kMap_pkFlyingData.emplace(c_dwID, pkData);
	return true;
}

bool CFlyingManager::RegisterFlyingData(const char* c_szFileName, uint32_t* pdwRetID)
{
	return __LoadData(c_szFileName, pdwRetID, true, true);
}

bool CFlyingManager::LoadFlyingData(const char* c_szFileName, uint32_t* pdwRetID)
{
	return __LoadData(c_szFileName, pdwRetID, false, false);
}

bool CFlyingManager::RegisterIndexFlyData(uint32_t dwIndex, uint8_t byType, const char* c_szFileName)
{
	uint32_t dwID = 0;
	if (!RegisterFlyingData(c_szFileName, &dwID))
	{
		TraceError("CFlyingManager::RegisterIndexFlyData(dwIndex=%d, c_szFileName=%s) - Failed to load flying data file", int(dwIndex),
		           c_szFileName ? c_szFileName : "");
		return false;
	}
	// An index already in use keeps its old recipe, yet the call still returns true and the new
	// file stays loaded.
	m_kMap_dwIndexFlyData.emplace(dwIndex, SIndexFlyData{byType, dwID});
	return true;
}

// The manager keeps ownership: the pointer is good only until Update or a destroy call releases
// the instance. Handler, owner and skill index are for the caller to set on the result.
CFlyingInstance* CFlyingManager::CreateFlyInstance(uint32_t dwID, const SVector3& c_rv3StartPosition, const CFlyTarget& c_rkTarget,
                                                   bool bNotifyTarget)
{
	auto it = m_kMap_pkFlyingData.find(dwID);
	if (it == m_kMap_pkFlyingData.end())
		return nullptr;
	CFlyingInstance* pkInstance = m_kFlyingInstancePool.Alloc();
	pkInstance->Create(it->second, c_rv3StartPosition, c_rkTarget, bNotifyTarget);
	m_kLst_pkFlyingInstance.push_back(pkInstance);
	pkInstance->SetID(m_IDCounter++);
	return pkInstance;
}

void CFlyingManager::CreateIndexedFly(uint32_t dwIndex, IActorInstance* pkStartActor, IFlyTargetableObject* pkTargetActor)
{
	auto it = m_kMap_dwIndexFlyData.find(dwIndex);
	if (it == m_kMap_dwIndexFlyData.end())
	{
		TraceError("CFlyingManager::CreateIndexedFly(dwIndex=%d) - Not registered index", int(dwIndex));
		return;
	}
	if (!pkStartActor)
	{
		TraceError("CFlyingManager::CreateIndexedFly(dwIndex=%d) - No start actor", int(dwIndex));
		return;
	}
	const SIndexFlyData c_kRecipe = it->second;
	const SVector3      c_v3Start = pkStartActor->GetPosition();
	switch (c_kRecipe.byType)
	{
		case INDEX_FLY_TYPE_NORMAL:
		case INDEX_FLY_TYPE_AUTO_FIRE:
		{
			if (!pkTargetActor)
			{
				TraceError("CFlyingManager::CreateIndexedFly(dwIndex=%d) - No target actor", int(dwIndex));
				return;
			}
			// Auto fire starts 100 units above the shooter, the normal type at the shooter's own
			// position.
			const SVector3 c_v3Lift(0.0f, 0.0f, c_kRecipe.byType == INDEX_FLY_TYPE_AUTO_FIRE ? 100.0f : 0.0f);
			CreateFlyInstance(c_kRecipe.dwID, c_v3Start + c_v3Lift, CFlyTarget(pkTargetActor), false);
			break;
		}
		case INDEX_FLY_TYPE_FIRE_CRACKER:
		{
			// Subtracting 90 turns the actor's rotation into an angle for cos and sin, since
			// forward is -y: rotation 0 gives 270, the direction (0, -1). The random part then
			// swings it up to 30 degrees to either side. With no swing, distance 2000 and height
			// 1000, the target is the start plus (0, -2000, 1000).
			const float c_fAngle    = std::fmod(pkStartActor->GetRotation().z - 90.0f + 360.0f, 360.0f) + RandomFloatRange(-30.0f, 30.0f);
			const float c_fDistance = RandomFloatRange(2000.0f, 5000.0f);
			const float c_fHeight   = RandomFloatRange(1000.0f, 2500.0f);
			const float c_fRadians  = c_fAngle * c_fDegToRad;
			const SVector3 c_v3Target = c_v3Start + SVector3(std::cos(c_fRadians) * c_fDistance, std::sin(c_fRadians) * c_fDistance, c_fHeight);
			CreateFlyInstance(c_kRecipe.dwID, c_v3Start + SVector3(0.0f, 0.0f, 200.0f), CFlyTarget(c_v3Target), false);
			break;
		}
		// An unknown type launches nothing and logs nothing.
		default:
			break;
	}
}

// Clear comes before Free, because Create relies on getting a cleared instance. The list entry is
// left to the caller.
void CFlyingManager::__Release(CFlyingInstance* pkInstance)
{
	pkInstance->Clear();
	m_kFlyingInstancePool.Free(pkInstance);
}

// Objects launched from a handler during this loop join the end of the list and are updated in the
// same pass. Handlers must not call DestroyFlyInstances, which would empty the list under the
// iterator.
void CFlyingManager::Update()
{
	ProfileScope kZone("Flying::Update");
	for (auto it = m_kLst_pkFlyingInstance.begin(); it != m_kLst_pkFlyingInstance.end();)
	{
		CFlyingInstance* pkInstance = *it;
		if (pkInstance->Update())
		{
			++it;
			continue;
		}
		__Release(pkInstance);
		it = m_kLst_pkFlyingInstance.erase(it);
	}
}

void CFlyingManager::Render()
{
	ProfileScope kZone("Flying::Render");
	for (CFlyingInstance* pkInstance : m_kLst_pkFlyingInstance)
		pkInstance->Render();
}

void CFlyingManager::DestroyFlyInstances()
{
	for (CFlyingInstance* pkInstance : m_kLst_pkFlyingInstance)
		__Release(pkInstance);
	m_kLst_pkFlyingInstance.clear();
}

// Launch recipes stay. Until their files are loaded again, an indexed launch finds its recipe but
// no flying data and creates nothing.
void CFlyingManager::DeleteAllInstances()
{
	DestroyFlyInstances();
	for (auto& rkEntry : m_kMap_pkFlyingData)
	{
		rkEntry.second->Destroy();
		m_kFlyingDataPool.Free(rkEntry.second);
	}
	m_kMap_pkFlyingData.clear();
	m_pkMap = nullptr;
}

// Without this, a later actor at the same address would be taken for the shooter and passed over
// by the hit test.
void CFlyingManager::DropOwner(const IActorInstance* c_pkOwner)
{
	if (!c_pkOwner)
		return;
	for (CFlyingInstance* pkInstance : m_kLst_pkFlyingInstance)
		if (pkInstance->GetOwner() == c_pkOwner)
			pkInstance->SetOwner(nullptr);
}

CFlyingData* CFlyingManager::GetFlyingData(uint32_t dwID) const
{
	auto it = m_kMap_pkFlyingData.find(dwID);
	return it == m_kMap_pkFlyingData.end() ? nullptr : it->second;
}

// Walks the list from the front, so the cost grows with the position.
CFlyingInstance* CFlyingManager::GetInstance(size_t uPosition) const
{
	if (uPosition >= m_kLst_pkFlyingInstance.size())
		return nullptr;
	auto it = m_kLst_pkFlyingInstance.begin();
	std::advance(it, uPosition);
	return *it;
}

// The pointer leads into the map and stays valid while the entry exists, even as other recipes are
// added.
const CFlyingManager::SIndexFlyData* CFlyingManager::GetIndexFlyData(uint32_t dwIndex) const
{
	auto it = m_kMap_dwIndexFlyData.find(dwIndex);
	return it == m_kMap_dwIndexFlyData.end() ? nullptr : &it->second;
}
