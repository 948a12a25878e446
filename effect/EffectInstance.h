#pragma once
// One running effect: built from effect data, placed by a global matrix that every element reads,
// one element instance per element of the data; a scene object with a culling sphere. It reports
// itself inactive once no element is alive.
#include "base/Pool.h"
#include "graphics/GraphicObjectInstance.h"
#include "sound/SoundScript.h"

#include <cstdint>
#include <vector>

class CEffectData;
class CEffectMeshInstance;
class CLightInstance;
class CParticleSystemInstance;

class CEffectInstance : public CGraphicObjectInstance
{
public:
	enum { ID = 0x1CFA97C6 };

	CEffectInstance();
	~CEffectInstance() override;

	static CDynamicPool<CEffectInstance>& GetPool();
	static CEffectInstance* New();
	static void             Delete(CEffectInstance* pkInstance);	// Clear, then back to the pool

	uint32_t GetType() const override { return ID; }
	void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;	// data centre + global translation
	void     OnRender() override;		// the state block around every mesh element
	void     OnRenderPass5() override {}
	void     OnRenderPass6() override {}
	void     OnRenderPass7() override {}
	void     OnRenderPass8() override {}
	void     OnUpdate() override;		// advances the elements unless it may freeze and is not seen
	void     OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
	void     OnUpdateHeightInstance(CAttributeInstance*) override {}
	bool     OnGetObjectHeight(float, float, float*) override { return false; }

	void SetEffectDataPointer(const CEffectData* c_pkData);
	void Clear();		// every element back to its pool, every field to its start value
	void Deactivate();	// every element's active flag cleared
	bool IsActive() const { return m_isActive; }
	void UpdateSound(bool bSoundOn);	// plays the events of this frame when on; the frame counter advances always

	// The state block of effect drawing: linear sampling, alpha blending, no alpha test, no
	// culling, no depth writes, texture-factor modulation, position with one texture coordinate.
	static void BeginRenderStates();
	static void EndRenderStates();

	const CEffectData* GetEffectDataPointer() const { return m_pkEffectData; }
	SMatrix&       GetGlobalMatrix()       { return m_kGlobalMatrix; }
	const SMatrix& GetGlobalMatrix() const { return m_kGlobalMatrix; }
	void           SetGlobalMatrix(const SMatrix& c_rkMatrix);	// and moves the culling sphere with it
	uint8_t  GetCategory() const           { return m_byCategory; }
	void     SetCategory(uint8_t byCategory) { m_byCategory = byCategory; }
	bool     IsHidden() const              { return m_bHidden; }
	void     SetHidden(bool bHidden)       { m_bHidden = bHidden; }
	bool     IsRangeCulled() const         { return m_bRangeCulled; }
	void     SetRangeCulled(bool bCulled)  { m_bRangeCulled = bCulled; }
	bool     MayFreeze() const             { return m_bMayFreeze; }
	void     SetAlwaysUpdate(bool bAlways) { m_bAlwaysUpdate = bAlways; }
	int32_t  GetSoundListPosition() const  { return m_iSoundListPosition; }
	void     SetSoundListPosition(int32_t i) { m_iSoundListPosition = i; }
	bool     HasSoundEvents() const        { return m_c_pkSoundEvents != nullptr; }
	uint32_t GetSoundFrame() const         { return m_dwSoundFrame; }
	bool     HasLights() const             { return !m_kVec_pkLightInstance.empty(); }	// updated on the main thread only
	bool     IsMerged() const              { return m_bMerged; }
	void     SetMerged(bool bMerged);		// the instance's mark and each particle system's
	// False without particle systems; true with one; with more, true when every one can merge.
	bool     CanMergeParticles() const;
	void     PrepareRender();				// on a worker: every particle system's preparation
	void     SetParticleScale(float fScale);	// every particle system's scale of new particles
	bool     CanMergeMeshes() const;
	// True when not shown, hidden, filtered out by its category or range-culled.
	bool     IsNotSeen() const;
	void     SetIgnoreFrustum();			// every element's view-test override (one-off drawing)

	size_t                     GetParticleInstanceCount() const { return m_kVec_pkParticleInstance.size(); }
	CParticleSystemInstance*   GetParticleInstance(size_t uIndex) const
	{
		return uIndex < m_kVec_pkParticleInstance.size() ? m_kVec_pkParticleInstance[uIndex] : nullptr;
	}
	size_t                     GetMeshInstanceCount() const { return m_kVec_pkMeshInstance.size(); }
	CEffectMeshInstance*       GetMeshInstance(size_t uIndex) const { return uIndex < m_kVec_pkMeshInstance.size() ? m_kVec_pkMeshInstance[uIndex] : nullptr; }
	CLightInstance*            GetLightInstance(size_t uIndex) const { return uIndex < m_kVec_pkLightInstance.size() ? m_kVec_pkLightInstance[uIndex] : nullptr; }

private:
	void __DeleteElements();	// every element instance back to its pool

	int32_t                              m_iSoundListPosition = -1;
	bool                                 m_isActive           = false;
	uint32_t                             m_dwSoundFrame       = 0;
	SMatrix                              m_kGlobalMatrix;
	uint8_t                              m_byCategory         = 11;
	bool                                 m_bHidden            = false;
	bool                                 m_bRangeCulled       = false;
	const CEffectData*                   m_pkEffectData       = nullptr;
	std::vector<CParticleSystemInstance*> m_kVec_pkParticleInstance;
	std::vector<CEffectMeshInstance*>    m_kVec_pkMeshInstance;
	std::vector<CLightInstance*>         m_kVec_pkLightInstance;
	const std::vector<SSoundFrameEntry>* m_c_pkSoundEvents    = nullptr;
	float                                m_fBoundingSphereRadius = 0.0f;
	SVector3                             m_v3BoundingSphereCenter;
	float                                m_fLastTime          = 0.0f;
	bool                                 m_bMayFreeze         = false;
	bool                                 m_bMerged            = false;
	bool                                 m_bAlwaysUpdate      = false;
};
