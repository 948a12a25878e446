#pragma once
// The effect manager: every loaded effect script under its effect id (the CRC of its normalised
// name), every running effect under an instance index, an optional cached instance per id, the
// list of instances with sound events and the selected instance the set calls write into. Main
// thread only; the effect pool runs per-instance work while the main thread waits.
#include "base/Singleton.h"
#include "effect/EffectCategory.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CCamera;
class CEffectData;
class CEffectInstance;
class CEffectMeshInstance;
struct SMatrix;
struct SVector3;

class CEffectManager : public CSingleton<CEffectManager>
{
public:
	enum
	{
		EFFECT_FLAG_ALL         = EFFECT_CATEGORY_OPTION_ALL,
		EFFECT_CATEGORY_COUNT   = 11,	// 0 to 10; 11 is an effect in no list
		MAX_INDEX               = 2100000000,
		// Instances without lights before the update is offered to the pool, which hands it over
		// only when its first sixteenth shows it long enough (platform/WorkShare.h, 100 us on one
		// thread). Below 32 not even that is tried: the cheapest effect (a ring mesh, no
		// particles) updates in about 20 ns, and the offer itself (timing, shares) costs about
		// 0.3 us (bench/effect_update, HandOff against Loop: 64 empty indices).
		PARALLEL_UPDATE_COUNT   = 32,
		MERGE_DRAW_COUNT        = 32,	// visible instances before merging is tried
		MERGE_RUN_COUNT         = 3,
	};

	CEffectManager();
	~CEffectManager() override;

	bool RegisterEffect(const char* c_szFileName, bool bReload = false, bool bCache = false);
	bool RegisterEffectWithID(const char* c_szFileName, uint32_t* pdwRetID, bool bCache = false);
	bool GetEffectData(uint32_t dwID, CEffectData** ppkData);
	uint32_t GetEmptyIndex();

	void     CreateEffectInstance(uint32_t dwIndex, uint32_t dwID);
	void     CreateStandaloneEffectInstance(uint32_t dwID, CEffectInstance** ppkOut);	// the caller's; Delete returns it
	uint32_t CreateEffect(uint32_t dwID, const SVector3& c_rv3Position, const SVector3& c_rv3Rotation);
	uint32_t CreateEffectByName(const char* c_szFileName, const SVector3& c_rv3Position, const SVector3& c_rv3Rotation);
	void     CreateEffectWithTextures(uint32_t dwID, const char* c_szTexture, const CCamera& c_rkCamera, const SVector3& c_rv3Position,
	                                  const SVector3& c_rv3Rotation, int iStep, int iCount, float fParticleValue);
	void     SetEffectTextures(uint32_t dwID, const std::vector<std::string>& c_rvecTextures);

	bool DestroyEffectInstance(uint32_t dwIndex);
	void DeactivateEffectInstance(uint32_t dwIndex);
	bool IsAliveEffectInstance(uint32_t dwIndex) const;
	bool SelectEffectInstance(uint32_t dwIndex);
	void SetEffectInstanceGlobalMatrix(const SMatrix& c_rkMatrix);
	void SetEffectInstancePosition(const SVector3& c_rkPosition);
	void SetEffectInstanceType(uint32_t dwIndex, uint8_t byCategory);
	void SetEffectInstanceHidden(uint32_t dwIndex, bool bHidden);
	void SetEffectInstanceRangeCulled(uint32_t dwIndex);
	void HideSelectedEffectInstance();
	void SetSelectedEffectParticleValue(float fValue);

	void DeleteAllInstances();
	void Destroy();
	void Update();
	void UpdateSound();
	void Render();
	void RenderOne(uint32_t dwIndex);

	void     GetInfo(std::string* pstInfo) const;	// appends the statistics line
	uint32_t GetEffectCategory(const char* c_szFileName) const { return GetEffectCategoryByFileName(c_szFileName); }
	void     SetEffectVisibility(uint8_t byFlag, bool bOn)     { SetEffectCategoryVisible(byFlag, bOn); }
	bool     IsEffectHidden(uint32_t dwCategory) const         { return IsEffectCategoryHidden(dwCategory); }

	// Merged drawing: decides it for this frame (and marks runs); prepares particle vertices.
	bool IsMergeDrawingActive(std::vector<CEffectInstance*>& rkDrawList);
	void PrepareRenderMT(std::vector<CEffectInstance*>& rkDrawList);

	// Inspection for the tests and the effect module.
	size_t           GetInstanceCount() const   { return m_kEffectInstanceMap.size(); }
	size_t           GetDataCount() const       { return m_kEffectDataMap.size(); }
	size_t           GetSoundListSize() const   { return m_kVec_pkSoundInstance.size(); }
	size_t           GetRetiredDataCount() const { return m_kVec_pkRetiredData.size(); }
	CEffectInstance* GetInstance(uint32_t dwIndex) const;
	CEffectInstance* GetSelectedInstance() const { return m_pkSelectedInstance; }
	CEffectInstance* GetSoundListEntry(size_t uPosition) const { return uPosition < m_kVec_pkSoundInstance.size() ? m_kVec_pkSoundInstance[uPosition] : nullptr; }
	uint32_t         GetLastDrawCount() const   { return m_dwLastDrawCount; }
	size_t           GetLastParallelUpdateCount() const { return m_kVec_pkParallel.size(); }	// instances the last Update ran on the pool
	static void      SetIndexCounter(uint32_t dwNext);	// tests of the counter's wrap

private:
	void __RemoveFromSoundList(CEffectInstance* pkInstance);
	void __ReleaseInstance(CEffectInstance* pkInstance);	// selection cleared, retired data freed when unused
	void __FreeUnusedRetiredData();
	bool __IsDataInUse(const CEffectData* c_pkData) const;

	std::map<uint32_t, CEffectData*>     m_kEffectDataMap;
	std::map<uint32_t, CEffectInstance*> m_kEffectInstanceMap;
	std::map<uint32_t, CEffectInstance*> m_kCachedEffectInstanceMap;
	std::vector<CEffectInstance*>        m_kVec_pkSoundInstance;
	CEffectInstance*                     m_pkSelectedInstance = nullptr;
	std::vector<CEffectData*>            m_kVec_pkRetiredData;	// reloaded data still used by instances
	uint32_t                             m_dwNextRegistration = 1;

	std::vector<CEffectInstance*> m_kVec_pkDrawList;
	std::vector<CEffectInstance*> m_kVec_pkParallel;
	int64_t                       m_iLastMergeFrame = -1;
	bool                          m_bPreparedThisFrame = false;
	uint32_t                      m_dwLastDrawCount = 0;
};

// Draws a run of instances of one effect data merged (particles by element, meshes by element).
void EffectRenderMerged(CEffectInstance* const* c_ppkFirst, CEffectInstance* const* c_ppkEnd);
// Draws mesh element d of a run: records per instance, sorted by texture, colour and frame key,
// then batches of at most 65535 vertices (one frame above that alone, 32-bit indices).
void EffectMeshRenderMerged(CEffectMeshInstance* const* c_ppkMeshes, size_t uCount);
// The numbers of the last EffectMeshRenderMerged call (tests and the bench).
struct SEffectMeshMergeStats { uint32_t dwRecords = 0, dwDraws = 0, dwVertices = 0, dwIndices = 0, dwDraws32 = 0; };
const SEffectMeshMergeStats& GetEffectMeshMergeStats();
// Merged meshes are instanced: the bridge offers it and K4_EFFECT_NOINSTANCING is off.
bool IsEffectMeshInstancing();
// Tests: K4_EFFECT_RENDER_MT and K4_EFFECT_MERGE of "bgfx.ini" are read again at their next use
// (the client reads them once, on the main thread, before drawing with them).
void ReadEffectRenderSwitchesAgain();

// The pool clean-up at the end of the run, after CEffectManager::Destroy.
void DestroyEffectPools();
void DestroyEffectDataPools();
