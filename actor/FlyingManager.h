#pragma once
// The flying manager: every flying data file, loaded once under the CRC of its normalised name,
// every flying object in flight (in creation order), the launch recipes the scripts register by
// index, and the link to the map the background tests use. Actors launch flying objects from
// fly motion events, the network launches indexed ones and clears them all, and the game script
// drives the manager once per frame through the fly module. Main thread only.
#include "actor/FlyTarget.h"
#include "base/Pool.h"
#include "base/Singleton.h"
#include "effect/EffectFlyingRegistry.h"

#include <cstdint>
#include <list>
#include <map>

class CFlyingData;
class CFlyingInstance;
class IActorInstance;
class IActorWorld;

class CFlyingManager : public CSingleton<CFlyingManager>
{
public:
	enum EIndexFlyType
	{
		INDEX_FLY_TYPE_NORMAL       = 0,	// at the target actor
		INDEX_FLY_TYPE_FIRE_CRACKER = 1,	// up to a random point ahead of the shooter
		INDEX_FLY_TYPE_AUTO_FIRE    = 2,	// at the target actor, from above the shooter
	};

	struct SIndexFlyData
	{
		uint8_t  byType = 0;
		uint32_t dwID   = 0;	// of the flying data
	};

	CFlyingManager();
	~CFlyingManager() override;

	// False, with an error line, when the name is registered already or its file does not load.
	bool RegisterFlyingData(const char* c_szFileName, uint32_t* pdwRetID);
	// The same, silently false when registered already; a failed load goes to the trace log.
	bool LoadFlyingData(const char* c_szFileName, uint32_t* pdwRetID = nullptr);
	// A launch recipe under an index: the first stays. False when the file cannot be registered
	// (also when another index registered it already).
	bool RegisterIndexFlyData(uint32_t dwIndex, uint8_t byType, const char* c_szFileName);

	// None (and nothing taken from the pool) for an id that is not registered.
	CFlyingInstance* CreateFlyInstance(uint32_t dwID, const SVector3& c_rv3StartPosition, const CFlyTarget& c_rkTarget, bool bNotifyTarget);
	// A launch by recipe from the start actor; the recipes aimed at an actor need a target actor.
	void CreateIndexedFly(uint32_t dwIndex, IActorInstance* pkStartActor, IFlyTargetableObject* pkTargetActor);

	void Update();
	void Render();
	void DestroyFlyInstances();
	void DeleteAllInstances();	// the instances, the flying data and the map link

	// The instances an owner launched forget it (their event handlers stay); an actor going
	// away calls it, so no instance keeps its address.
	void DropOwner(const IActorInstance* c_pkOwner);

	void         SetMapLink(IActorWorld* pkWorld) { m_pkMap = pkWorld; }
	IActorWorld* GetMapLink() const              { return m_pkMap; }

	// Inspection for the tests.
	size_t              GetInstanceCount() const       { return m_kLst_pkFlyingInstance.size(); }
	size_t              GetFlyingDataCount() const     { return m_kMap_pkFlyingData.size(); }
	CFlyingData*        GetFlyingData(uint32_t dwID) const;
	CFlyingInstance*    GetInstance(size_t uPosition) const;	// in list order; null beyond it
	const SIndexFlyData* GetIndexFlyData(uint32_t dwIndex) const;
	uint32_t            GetCreatedInstanceCount() const { return m_kFlyingInstancePool.GetCreatedCount(); }

private:
	// The effect module's registry of launch recipes ("effect.RegisterIndexedFlyData").
	class CEffectRegistry : public IEffectFlyingRegistry
	{
	public:
		explicit CEffectRegistry(CFlyingManager& rkManager) : m_rkManager(rkManager) {}
		void RegisterIndexFlyData(uint32_t dwIndex, uint8_t byType, const char* c_szFileName) override
		{
			m_rkManager.RegisterIndexFlyData(dwIndex, byType, c_szFileName);
		}

	private:
		CFlyingManager& m_rkManager;
	};

	bool __LoadData(const char* c_szFileName, uint32_t* pdwRetID, bool bReportExisting, bool bErrorLog);
	void __Release(CFlyingInstance* pkInstance);

	std::map<uint32_t, CFlyingData*>   m_kMap_pkFlyingData;
	std::list<CFlyingInstance*>        m_kLst_pkFlyingInstance;
	std::map<uint32_t, SIndexFlyData>  m_kMap_dwIndexFlyData;
	IActorWorld*                       m_pkMap     = nullptr;
	uint32_t                           m_IDCounter = 0;
	CDynamicPool<CFlyingData>          m_kFlyingDataPool;
	CDynamicPool<CFlyingInstance>      m_kFlyingInstancePool;
	CEffectRegistry                    m_kEffectRegistry{*this};
};

// The `fly` script module (Update and Render): created among the built-in modules.
void InitFlyModule();
