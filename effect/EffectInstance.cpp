/*
 * Runs one effect: binding data makes one particle system, mesh or light instance per data
 * element, each reading this object's global matrix through a pointer. OnUpdate feeds them the
 * elapsed effect time and takes the active flag from their answers, OnRender draws particles and
 * meshes inside one state block, and Clear hands everything back to the pools. The order is New,
 * SetEffectDataPointer, a matrix, updates and renders, then Delete. Only a pointer to the data is
 * kept, so the data must outlive the instance.
 */
#include "effect/EffectInstance.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "effect/EffectCategory.h"
#include "effect/EffectClock.h"
#include "effect/EffectData.h"
#include "effect/EffectMeshInstance.h"
#include "effect/EffectMeshScript.h"
#include "effect/LightData.h"
#include "effect/LightInstance.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "sound/SoundManager.h"

CEffectInstance::CEffectInstance() = default;

CEffectInstance::~CEffectInstance()
{
	__DeleteElements();
}

void CEffectInstance::__DeleteElements()
{
	// The vectors are emptied after their elements are freed, so a second call, as by the
	// destructor after Clear, finds nothing to free twice.
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		CParticleSystemInstance::Delete(pkParticle);
	m_kVec_pkParticleInstance.clear();
	for (CEffectMeshInstance* pkMesh : m_kVec_pkMeshInstance)
		CEffectMeshInstance::Delete(pkMesh);
	m_kVec_pkMeshInstance.clear();
	for (CLightInstance* pkLight : m_kVec_pkLightInstance)
		CLightInstance::Delete(pkLight);
	m_kVec_pkLightInstance.clear();
}

CDynamicPool<CEffectInstance>& CEffectInstance::GetPool()
{
	static CDynamicPool<CEffectInstance> s_kPool;
	return s_kPool;
}

CEffectInstance* CEffectInstance::New()
{
	return GetPool().Alloc();
}

void CEffectInstance::Delete(CEffectInstance* pkInstance)
{
	if (!pkInstance)
		return;
	pkInstance->Clear();
	GetPool().Free(pkInstance);
}

void CEffectInstance::SetGlobalMatrix(const SMatrix& c_rkMatrix)
{
	// GetBoundingSphere reads the translation of this matrix, so it is stored before the sphere is
	// refreshed.
	m_kGlobalMatrix = c_rkMatrix;
	UpdateCullingSphere();
}

// Only the translation row is added; rotation and scale leave the data's centre and radius as they
// are. A data centre of (0, 0, 50) with a translation of (100, 200, 0) gives (100, 200, 50).
void CEffectInstance::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
{
	*pv3Center = m_v3BoundingSphereCenter + SVector3(m_kGlobalMatrix.m[3][0], m_kGlobalMatrix.m[3][1], m_kGlobalMatrix.m[3][2]);
	*pfRadius  = m_fBoundingSphereRadius;
}

// Needs a new or cleared instance, because elements are appended to the vectors and do not replace
// earlier ones. c_pkData must not be null.
void CEffectInstance::SetEffectDataPointer(const CEffectData* c_pkData)
{
	m_isActive     = true;
	m_pkEffectData = c_pkData;
	// The clock starts at binding, so the first update passes on only the time since then and not
	// the whole effect clock.
	m_fLastTime    = GetEffectSeconds();
	m_fBoundingSphereRadius  = c_pkData->GetBoundingSphereRadius();
	m_v3BoundingSphereCenter = c_pkData->GetBoundingSpherePosition();
	// Data without a positive radius gets no culling sphere.
	if (m_fBoundingSphereRadius > 0.0f)
		RegisterCullingSphere();

	{
		CLoadTimingScope kScope("efekt parcacik ornekleri", "alt: yukleme");
		for (size_t i = 0; i < c_pkData->GetParticleCount(); ++i)
		{
			CParticleSystemInstance* pkParticle = CParticleSystemInstance::New();
			// The element keeps the address of the member matrix, so a later SetGlobalMatrix
			// reaches it without another call.
			pkParticle->SetGlobalMatrixPointer(&m_kGlobalMatrix);
			pkParticle->SetDataPointer(c_pkData->GetParticlePointer(i));
			m_kVec_pkParticleInstance.push_back(pkParticle);
		}
	}
	{
		CLoadTimingScope kScope("efekt mesh ornekleri", "alt: yukleme");
		for (size_t i = 0; i < c_pkData->GetMeshCount(); ++i)
		{
			CEffectMeshInstance* pkMesh = CEffectMeshInstance::New();
			pkMesh->SetGlobalMatrixPointer(&m_kGlobalMatrix);
			pkMesh->SetDataPointer(c_pkData->GetMeshPointer(i));
			m_kVec_pkMeshInstance.push_back(pkMesh);
		}
	}
	for (size_t i = 0; i < c_pkData->GetLightCount(); ++i)
	{
		CLightInstance* pkLight = CLightInstance::New();
		pkLight->SetDataPointer(c_pkData->GetLightPointer(i));
		pkLight->SetGlobalMatrixPointer(&m_kGlobalMatrix);	// after binding, whose reset clears it
		m_kVec_pkLightInstance.push_back(pkLight);
	}
	// Null stands for no sounds: HasSoundEvents tests this pointer, and the manager lists only
	// instances that have some.
	m_c_pkSoundEvents = c_pkData->GetSoundInstanceVector().empty() ? nullptr : &c_pkData->GetSoundInstanceVector();
	// Only an effect with an element that loops endlessly (a particle system or a light), every
	// such element endless, and something drawn (a particle system or a mesh) may freeze:
	// freezing then never delays an end. Meshes alone never freeze, so a hidden mesh effect that
	// does not loop still ends on time.
	bool bEndless = !m_kVec_pkParticleInstance.empty() || !m_kVec_pkLightInstance.empty();
	for (size_t i = 0; i < c_pkData->GetParticleCount() && bEndless; ++i)
		bEndless = c_pkData->GetParticlePointer(i)->GetEmitterPropertyPointer()->IsEndlessLoop();
	for (size_t i = 0; i < c_pkData->GetLightCount() && bEndless; ++i)
		bEndless = c_pkData->GetLightPointer(i)->isEndless();
	// An endless light with a mesh may freeze; an endless light alone may not, as nothing of it is
	// drawn.
	m_bMayFreeze = bEndless && (!m_kVec_pkParticleInstance.empty() || !m_kVec_pkMeshInstance.empty());
}

void CEffectInstance::Clear()
{
	__DeleteElements();
	// The manager finds the instance in its sound list through this position, so it has to leave
	// that list before Clear.
	m_iSoundListPosition = -1;
	m_isActive           = false;
	m_dwSoundFrame       = 0;
	m_kGlobalMatrix      = SMatrix();
	m_byCategory         = 11;
	m_bHidden            = false;
	m_bRangeCulled       = false;
	m_pkEffectData       = nullptr;
	m_c_pkSoundEvents    = nullptr;
	m_fBoundingSphereRadius  = 0.0f;
	m_v3BoundingSphereCenter = SVector3(0.0f, 0.0f, 0.0f);
	m_fLastTime          = 0.0f;
	m_bMayFreeze         = false;
	m_bMerged            = false;
	m_bAlwaysUpdate      = false;
	CGraphicObjectInstance::Clear();
}

void CEffectInstance::Deactivate()
{
	// m_isActive is not touched here: it stays as it is until an OnUpdate finds no element alive.
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->SetDeactive();
	for (CEffectMeshInstance* pkMesh : m_kVec_pkMeshInstance)
		pkMesh->SetDeactive();
	for (CLightInstance* pkLight : m_kVec_pkLightInstance)
		pkLight->SetDeactive();
}

bool CEffectInstance::IsNotSeen() const
{
	// One true term is enough, so the range test runs only for a shown, unhidden instance of a
	// visible category.
	return !IsShow() || m_bHidden || IsEffectCategoryHidden(m_byCategory) ||
	       IsEffectRangeCulled(m_byCategory, m_bRangeCulled, m_kGlobalMatrix.m[3][0], m_kGlobalMatrix.m[3][1]);
}

void CEffectInstance::OnUpdate()
{
	UpdateTransform();
	const float c_fNow = GetEffectSeconds();
	// While frozen the elements are not called and m_isActive keeps its last value, so the manager
	// does not remove the instance as finished.
	if (!(m_bMayFreeze && !m_bAlwaysUpdate && IsNotSeen()))
	{
		// If the last frozen update was at 15.00 s and the next seen one is at 15.02 s, the
		// elements get 0.02 s, however long the freeze lasted.
		const float c_fElapsed = c_fNow - m_fLastTime;
		// Starts false, so an effect without elements turns inactive at its first update. An
		// element still in its start delay answers true and keeps the effect alive.
		bool bAlive = false;
		// The |= calls Update on each element even when one is already alive; a short-circuiting
		// || would stop the clocks of the rest.
		for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
			bAlive |= pkParticle->CEffectElementBaseInstance::Update(c_fElapsed);
		for (CEffectMeshInstance* pkMesh : m_kVec_pkMeshInstance)
			bAlive |= pkMesh->Update(c_fElapsed);
		for (CLightInstance* pkLight : m_kVec_pkLightInstance)
			bAlive |= pkLight->Update(c_fElapsed);
		m_isActive = bAlive;
	}
	// A frozen instance resumes where it stopped, without catching up.
	m_fLastTime = c_fNow;
}

void CEffectInstance::UpdateSound(bool bSoundOn)
{
	if (bSoundOn && m_c_pkSoundEvents && CSoundManager::IsInstance())
		CSoundManager::Instance().PlayMotionSounds(m_kGlobalMatrix.m[3][0], m_kGlobalMatrix.m[3][1], m_kGlobalMatrix.m[3][2], int(m_dwSoundFrame),
		                                           *m_c_pkSoundEvents, false);
	// Counts calls, not time. As it also runs while sound is off, switching sound on continues at
	// the current frame and not at the point of silence.
	++m_dwSoundFrame;
}

void CEffectInstance::SetIgnoreFrustum()
{
	// These are the two kinds OnRender draws; lights do not get the flag.
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->SetIgnoreFrustum(true);
	for (CEffectMeshInstance* pkMesh : m_kVec_pkMeshInstance)
		pkMesh->SetIgnoreFrustum(true);
}

void CEffectInstance::SetMerged(bool bMerged)
{
	// Reaches only the particle systems that exist now, so the call belongs after
	// SetEffectDataPointer; the same holds for the scale and the view-test override.
	m_bMerged = bMerged;
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->SetMerged(bMerged);
}

bool CEffectInstance::CanMergeParticles() const
{
	if (m_kVec_pkParticleInstance.empty())
		return false;
	if (m_kVec_pkParticleInstance.size() == 1)
		return true;
	for (const CParticleSystemInstance* c_pkParticle : m_kVec_pkParticleInstance)
		if (!c_pkParticle->CanMerge())
			return false;
	return true;
}

void CEffectInstance::PrepareRender()
{
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->PrepareRender();
}

void CEffectInstance::SetParticleScale(float fScale)
{
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->SetParticleScale(fScale);
}

// True without meshes, as nothing refuses. Otherwise one unfit mesh decides for the whole
// instance: source 5 with destination 2 and a texture image passes, source 5 with destination 6
// fails.
bool CEffectInstance::CanMergeMeshes() const
{
	for (const CEffectMeshInstance* c_pkMesh : m_kVec_pkMeshInstance)
	{
		const CEffectMesh*       c_pkFile   = c_pkMesh->GetMesh();
		const CEffectMeshScript* c_pkScript = c_pkMesh->GetMeshScript();
		if (!c_pkFile || !c_pkScript)
			return false;
		for (uint32_t m = 0; m < c_pkFile->GetMeshCount(); ++m)
		{
			const CEffectMeshScript::SMeshData* c_pkData = c_pkScript->GetMeshDataPointer(m);
			const STextureFrameController*      c_pkTexture = c_pkMesh->GetTextureFrameController(m);
			if (!c_pkData || !c_pkData->bBlendingEnable || c_pkData->byBlendingDestType != 2 || c_pkData->byBlendingSrcType < 1 ||
			    c_pkData->byBlendingSrcType > 6 || !c_pkTexture || c_pkTexture->m_pImageInstanceVector.empty())
				return false;
		}
	}
	return true;
}

namespace
{
	// What BeginRenderStates changed, put back by EndRenderStates.
	CStateSaveGuard& EffectStates()
	{
		// One guard for all instances, because the two static functions have to meet on the same
		// saved values.
		static CStateSaveGuard s_kStates;
		return s_kStates;
	}
}

void CEffectInstance::BeginRenderStates()
{
	if (!CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	CStateSaveGuard& rkSaved = EffectStates();
	rkSaved.SaveSamplerStates(0, {{D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}});
	rkSaved.SaveRenderStates({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
	                          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_CULLMODE, D3DCULL_NONE},
	                          {D3DRS_ZWRITEENABLE, 0}});
	// The stage states and the vertex format are set directly and not given to the guard, so
	// EndRenderStates does not put them back.
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
	rkState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
	rkState.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
}

void CEffectInstance::EndRenderStates()
{
	// The same test as in BeginRenderStates, so nothing is restored where nothing was saved.
	if (!CStateManager::IsInstance())
		return;
	EffectStates().Restore();
}

void CEffectInstance::OnRender()
{
	ProfileScope kZone("EffectR::Instance");
	// The block is set once per instance, not per element: a state that one element changes and
	// leaves changed also holds for those drawn after it.
	BeginRenderStates();
	for (CParticleSystemInstance* pkParticle : m_kVec_pkParticleInstance)
		pkParticle->Render();
	for (CEffectMeshInstance* pkMesh : m_kVec_pkMeshInstance)
		pkMesh->Render();
	EndRenderStates();
}
