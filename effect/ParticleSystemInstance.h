#pragma once
// The running form of one particle element: its emission cycle, the live particles grouped by
// texture frame (list k holds the particles showing frame k; lists T to 2T - 1 collect those
// whose frame changed during an update), and its drawing, immediate or prepared on a worker.
#include "base/Pool.h"
#include "effect/EffectElementBaseInstance.h"
#include "effect/ParticleRender.h"

#include <cstdint>
#include <vector>

class CEmitterProperty;
class CGraphicImageInstance;
class CParticleInstance;
class CParticleProperty;
class CParticleSystemData;
class CStateSaveGuard;

class CParticleSystemInstance : public CEffectElementBaseInstance
{
public:
	CParticleSystemInstance() = default;
	~CParticleSystemInstance() override;

	static CDynamicPool<CParticleSystemInstance>& GetPool();
	static CParticleSystemInstance* New();
	static void                     Delete(CParticleSystemInstance* pkInstance);	// Destroy, then back to the pool
	static void                     DestroyPool();	// every system, then every particle

	// The emission step at the current local time, after the particles moved (it hides the
	// element's Update, which callers reach as CEffectElementBaseInstance::Update).
	void     Update(float fElapsedTime);
	uint32_t GetParticleCount() const { return m_dwCurrentEmissionCount; }

	void  SetMerged(bool bMerged)           { m_bMerged = bMerged; }
	bool  IsMerged() const                  { return m_bMerged; }
	void  SetParticleScale(float fScale)    { m_fParticleScale = fScale; }
	float GetParticleScale() const          { return m_fParticleScale; }
	float GetEmissionCarry() const          { return m_fEmissionResidue; }
	int32_t GetLoopsRemaining() const       { return m_iLoopCount; }
	// The merge test: destination blend 2, fewer than 4096 particles, source blend 1 to 6,
	// colour operation 2 to 13.
	bool  CanMerge() const;

	const CParticleSystemData* GetParticleSystemData() const { return m_pData; }
	const CParticleProperty*   GetParticleProperty() const   { return m_pParticleProperty; }
	const CEmitterProperty*    GetEmitterProperty() const    { return m_pEmitterProperty; }
	size_t GetListCount() const { return m_kVec_kParticleList.size(); }
	const std::vector<CParticleInstance*>& GetParticleList(size_t k) const { return m_kVec_kParticleList[k]; }
	size_t GetTextureInstanceCount() const { return m_kVec_pkImageInstance.size(); }

	// Drawing (on the main thread unless said otherwise).
	void PrepareRender();	// on a worker: the quads into the own block or the merge buckets
	void RenderMerged();	// every thread's buckets of this element, for a merged run
	const TParticleVertexBlock& GetPreparedVertices() const { return m_kVec_kPreparedVertex; }
	const std::vector<int32_t>& GetEndMarks() const         { return m_kVec_iEndMark; }
	uint32_t GetPreparedStamp() const                       { return m_dwPreparedStamp; }

protected:
	void OnSetDataPointer(const CEffectElementBase* c_pkElement) override;
	void OnInitialize() override;
	void OnDestroy() override;
	bool OnUpdate(float fElapsedTime) override;
	void OnRender() override;

private:
	enum ERenderMode { RENDER_DRAW, RENDER_PREPARE };
	void __RenderParticles(ERenderMode eMode);
	void __DrawPrepared();
	void __SetTexture(size_t k) const;
	static void __BeginRenderStates(CStateSaveGuard& rkStates, const CParticleProperty& c_rkProperty);
	static void __EndRenderStates(CStateSaveGuard& rkStates);

	bool                                         m_bMerged          = false;
	float                                        m_fEmissionResidue = 0.0f;
	float                                        m_fParticleScale   = 1.0f;
	uint32_t                                     m_dwCurrentEmissionCount = 0;
	int32_t                                      m_iLoopCount       = 0;
	std::vector<std::vector<CParticleInstance*>> m_kVec_kParticleList;
	std::vector<CGraphicImageInstance*>          m_kVec_pkImageInstance;
	TParticleVertexBlock                         m_kVec_kPreparedVertex;
	uint32_t                                     m_dwDrawnFrame     = 0;	// bridge frame + 1 of the last draw of the block
	std::vector<int32_t>                         m_kVec_iEndMark;
	uint32_t                                     m_dwPreparedStamp  = 0;
	const CParticleSystemData*                   m_pData            = nullptr;
	const CParticleProperty*                     m_pParticleProperty = nullptr;
	const CEmitterProperty*                      m_pEmitterProperty  = nullptr;
};
