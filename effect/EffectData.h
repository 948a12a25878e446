#pragma once
// One loaded effect script (".mse"): the bounding sphere, the element lists in file order and the
// effect's sound events from its sound script. Shared read-only by every instance made from it.
#include "base/Pool.h"
#include "effect/EffectMeshScript.h"
#include "effect/LightData.h"
#include "effect/ParticleSystemData.h"
#include "graphics/GraphicMath.h"
#include "sound/SoundScript.h"

#include <cstdint>
#include <string>
#include <vector>

class CEffectData
{
public:
	CEffectData() = default;
	virtual ~CEffectData();

	CEffectData(const CEffectData&)            = delete;
	CEffectData& operator=(const CEffectData&) = delete;

	static CDynamicPool<CEffectData>& GetPool();
	static CEffectData* New();
	static void         Delete(CEffectData* pkData);	// cleared, then back to the pool
	static CDynamicPool<CEffectMeshScript>& GetMeshScriptPool();

	// False when the script cannot be read. Groups other than "particle", "mesh" and "light" are
	// skipped; an element that fails to read stays with what it read.
	bool LoadScript(const char* c_szFileName);
	void Clear();	// category 11, no sphere, every element back to its pool, no sounds

	virtual CParticleSystemData* AllocParticle();	// from its pool, appended
	virtual CEffectMeshScript* AllocMesh();	// from its pool, appended
	virtual CLightData*        AllocLight();	// from its pool, appended
	static CDynamicPool<CLightData>& GetLightDataPool();

	size_t                   GetMeshCount() const { return m_kVec_pkMesh.size(); }
	const CEffectMeshScript* GetMeshPointer(size_t uIndex) const { return uIndex < m_kVec_pkMesh.size() ? m_kVec_pkMesh[uIndex] : nullptr; }
	size_t                   GetParticleCount() const { return m_kVec_pkParticle.size(); }
	CParticleSystemData*     GetParticlePointer(size_t uIndex) const { return uIndex < m_kVec_pkParticle.size() ? m_kVec_pkParticle[uIndex] : nullptr; }
	size_t                   GetLightCount() const    { return m_kVec_pkLight.size(); }
	const CLightData*        GetLightPointer(size_t uIndex) const { return uIndex < m_kVec_pkLight.size() ? m_kVec_pkLight[uIndex] : nullptr; }
	const std::vector<SSoundFrameEntry>& GetSoundInstanceVector() const { return m_kVec_kSound; }
	float                    GetBoundingSphereRadius() const { return m_fBoundingSphereRadius; }
	const SVector3&          GetBoundingSpherePosition() const { return m_v3BoundingSpherePosition; }
	const std::string&       GetFileName() const { return m_strFileName; }
	uint8_t                  GetCategory() const { return m_byCategory; }
	void                     SetCategory(uint8_t byCategory) { m_byCategory = byCategory; }
	// The order of registration: the draw order among different effects (not the heap address).
	uint32_t                 GetRegistrationNumber() const { return m_dwRegistrationNumber; }
	void                     SetRegistrationNumber(uint32_t dwNumber) { m_dwRegistrationNumber = dwNumber; }

private:
	bool __LoadSoundScript(const std::string& c_rstrFileName);

	std::vector<CParticleSystemData*> m_kVec_pkParticle;
	std::vector<CEffectMeshScript*> m_kVec_pkMesh;
	std::vector<CLightData*>        m_kVec_pkLight;
	std::vector<SSoundFrameEntry>   m_kVec_kSound;
	float                           m_fBoundingSphereRadius = 0.0f;
	SVector3                        m_v3BoundingSpherePosition;
	std::string                     m_strFileName;
	uint8_t                         m_byCategory = 11;
	uint32_t                        m_dwRegistrationNumber = 0;
};
