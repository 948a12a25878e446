/*
 * Keeps a list of falling snow flakes and draws them as camera-facing quads in one indexed call.
 * Enable creates the buffers and the image when needed; Update then ages the flakes, returns dead
 * ones to a shared pool and adds new ones up to the maximum, and Render writes the living ones
 * into the dynamic vertex buffer. A particle belongs either to the list or to the pool, and
 * Destroy deletes both. Without a current camera no flake moves and none is drawn.
 */
#include "world/SnowEnvironment.h"

#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateSaveGuard.h"
#include "graphics/StateManager.h"
#include "world/SkyClock.h"
#include "world/SnowParticle.h"

#include <algorithm>

namespace
{
	const char c_szSnowTexture[] = "d:/vesk work/special/snow.dds";
	constexpr uint32_t c_dwSnowFVF = D3DFVF_XYZ | D3DFVF_TEX1;
	constexpr uint32_t c_uSnowStride = sizeof(CSnowParticle::SVertex);
	constexpr uint32_t c_dwSystemMemoryPool = 2;	// recorded, not acted on
	static_assert(sizeof(CSnowParticle::SVertex) == 20, "the snow vertex is position and one coordinate pair");

	// One pool serves every CSnowEnvironment object, so emptying it through one takes the spare
	// particles from all.
	std::vector<CSnowParticle*>& ParticlePool()
	{
		static std::vector<CSnowParticle*> s_kPool;
		return s_kPool;
	}

	const CCamera* CurrentCamera() { return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr; }
}

CSnowEnvironment::CSnowEnvironment() { m_kVct_pkParticleSnow.reserve(MAX_PARTICLE_COUNT); }

CSnowEnvironment::~CSnowEnvironment()
{
	__DestroyParticles();
	if (m_pImageInstance)
		CGraphicImageInstance::Delete(m_pImageInstance);
}

// A pooled particle still carries its former flake's state, so the caller has to call Init before
// using it, as Update does.
CSnowParticle* CSnowEnvironment::__NewParticle()
{
	std::vector<CSnowParticle*>& rkPool = ParticlePool();
	if (rkPool.empty())
		return new CSnowParticle;
	CSnowParticle* pkParticle = rkPool.back();
	rkPool.pop_back();
	return pkParticle;
}

void CSnowEnvironment::__DeleteParticle(CSnowParticle* pkParticle) { ParticlePool().push_back(pkParticle); }

void CSnowEnvironment::__DestroyParticlePool()
{
	for (CSnowParticle* pkParticle : ParticlePool())
		delete pkParticle;
	ParticlePool().clear();
}

uint32_t CSnowEnvironment::GetPoolSize() { return uint32_t(ParticlePool().size()); }

void CSnowEnvironment::__DestroyParticles()
{
	for (CSnowParticle* pkParticle : m_kVct_pkParticleSnow)
		delete pkParticle;
	m_kVct_pkParticleSnow.clear();
}

void CSnowEnvironment::__Reset()
{
	// The image pointer is only forgotten here, so Destroy has to delete the instance first.
	// Clearing m_bHasLastTime makes the next running Update start with an elapsed time of 0.
	m_bSnowEnable  = false;
	m_pImageInstance = nullptr;
	m_bHasLastTime = false;
	m_kVct_pkParticleSnow.reserve(m_dwParticleMaxNum);
}

bool CSnowEnvironment::__CreateBuffers()
{
	// Both buffers are built in locals and handed over only after every step has succeeded, so a
	// failure leaves the members as they were.
	auto pkVB = std::make_unique<CGraphicVertexBuffer>();
	auto pkIB = std::make_unique<CGraphicIndexBuffer>();
	if (!pkVB->Create(MAX_PARTICLE_COUNT * 4, c_dwSnowFVF, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, c_dwSystemMemoryPool) ||
	    !pkIB->Create(MAX_PARTICLE_COUNT * 6, D3DFMT_INDEX16))
		return false;
	std::vector<uint16_t> vecIndices(MAX_PARTICLE_COUNT * 6);
	for (uint32_t i = 0; i < MAX_PARTICLE_COUNT; ++i)
	{
		// Each flake takes four vertices and two triangles that share an edge: flake 2 gives 8,
		// 10, 9 and 10, 11, 9.
		const uint16_t c_w = uint16_t(i * 4);
		const uint16_t c_aw[6] = {c_w, uint16_t(c_w + 2), uint16_t(c_w + 1), uint16_t(c_w + 2), uint16_t(c_w + 3), uint16_t(c_w + 1)};
		std::copy(std::begin(c_aw), std::end(c_aw), vecIndices.begin() + i * 6);
	}
	if (!pkIB->Copy(uint32_t(vecIndices.size() * sizeof(uint16_t)), vecIndices.data()))
		return false;
	m_pkVB = std::move(pkVB);
	m_pkIB = std::move(pkIB);
	return true;
}

bool CSnowEnvironment::Create()
{
	Destroy();
	if (!__CreateBuffers())
		return false;
	if (CGraphicImage* pkImage = CGraphicImage::Find(c_szSnowTexture))
	{
		m_pImageInstance = CGraphicImageInstance::New();
		m_pImageInstance->SetImage(pkImage);
	}
	return true;
}

void CSnowEnvironment::Destroy()
{
	m_pkVB.reset();
	m_pkIB.reset();
	__DestroyParticles();
	__DestroyParticlePool();
	if (m_pImageInstance)
		CGraphicImageInstance::Delete(m_pImageInstance);
	__Reset();
}

void CSnowEnvironment::Enable()
{
	if (!m_bSnowEnable && !IsCreated())
		Create();
	// Set after Create, because Create runs Destroy, whose __Reset switches the snow off.
	m_bSnowEnable = true;
}

// Stops new flakes only; those in the air go on in Update and Render until they die.
void CSnowEnvironment::Disable() { m_bSnowEnable = false; }

void CSnowEnvironment::SetCenter(const SVector3& c_rv3Center)
{
	// A centre given while snow is off and no flake lives is dropped, so Enable has to come first.
	if (m_bSnowEnable || !m_kVct_pkParticleSnow.empty())
		m_v3Center = c_rv3Center;
}

void CSnowEnvironment::Update()
{
	if (!m_bSnowEnable && m_kVct_pkParticleSnow.empty())
		return;
	const CCamera* c_pkCamera = CurrentCamera();
	if (!c_pkCamera)
		return;
	const uint32_t c_dwNow = SkyGameMSec();
	if (!m_bHasLastTime)
	{
		m_dwLastTime   = c_dwNow;
		m_bHasLastTime = true;
	}
	const float c_fElapsed = float(c_dwNow - m_dwLastTime) / 1000.0f;
	m_dwLastTime = c_dwNow;

	const SVector3& c_rv3View = c_pkCamera->GetView();
	// The emission point lies ahead in the view direction, with its height taken from the centre:
	// view (0.6, 0.8, 0) and centre (1000, 2000, 50) give (3100, 4800, 50).
	const SVector3  c_v3Emission(c_rv3View.x * 3500.0f + m_v3Center.x, c_rv3View.y * 3500.0f + m_v3Center.y, m_v3Center.z);

	// Living flakes keep their order; the dead go back to the pool.
	size_t uKept = 0;
	// uKept never passes the read position, so packing the list in place overwrites no flake that
	// is still to be visited.
	for (CSnowParticle* pkParticle : m_kVct_pkParticleSnow)
	{
		pkParticle->Update(c_fElapsed, c_v3Emission);
		if (pkParticle->IsActivate())
			m_kVct_pkParticleSnow[uKept++] = pkParticle;
		else
			__DeleteParticle(pkParticle);
	}
	// Cuts off the leftover slots, whose pointers now belong to the pool or stand earlier in the
	// list.
	m_kVct_pkParticleSnow.resize(uKept);

	if (!m_bSnowEnable)
		return;
	const uint32_t c_uLive = uint32_t(m_kVct_pkParticleSnow.size());
	// The comparison guards the unsigned subtraction, which would wrap to a huge room if the
	// maximum were set below the live count.
	const uint32_t c_uRoom = c_uLive < m_dwParticleMaxNum ? m_dwParticleMaxNum - c_uLive : 0;
	for (uint32_t i = std::min<uint32_t>(c_uRoom, SPAWN_PER_UPDATE); i > 0; --i)
	{
		CSnowParticle* pkParticle = __NewParticle();
		pkParticle->Init(c_v3Emission);
		m_kVct_pkParticleSnow.push_back(pkParticle);
	}
}

void CSnowEnvironment::Render()
{
	m_uDrawnParticles = 0;
	if (!m_bSnowEnable && m_kVct_pkParticleSnow.empty())
		return;
	const CCamera* c_pkCamera = CurrentCamera();
	if (!c_pkCamera || !m_pkVB || !m_pkIB || !CStateManager::IsInstance())
		return;
	// The buffers hold the first 3000 flakes at most, whatever the maximum was set to.
	const uint32_t c_uCount = std::min<uint32_t>({m_dwParticleMaxNum, uint32_t(m_kVct_pkParticleSnow.size()), uint32_t(MAX_PARTICLE_COUNT)});
	if (c_uCount == 0)
		return;
	void* pvData = nullptr;
	// Locks just the part in use: 100 flakes take 100 * 4 * 20 = 8000 bytes.
	if (!m_pkVB->Lock(0, c_uCount * 4 * c_uSnowStride, &pvData) || !pvData)
		return;
	CSnowParticle::SVertex* pkVertex = static_cast<CSnowParticle::SVertex*>(pvData);
	const SVector3& c_rv3Right = c_pkCamera->GetCross();
	const SVector3& c_rv3Up    = c_pkCamera->GetUp();
	for (uint32_t i = 0; i < c_uCount; ++i, pkVertex += 4)
	{
		CSnowParticle* pkParticle = m_kVct_pkParticleSnow[i];
		pkParticle->SetCameraVertex(c_rv3Right, c_rv3Up);
		pkParticle->GetVerticies(pkVertex[0], pkVertex[1], pkVertex[2], pkVertex[3]);
	}
	m_pkVB->Unlock();

	CStateManager& sm = STATEMANAGER;
	// The flakes are placed in world units: whatever the pass before left as the world
	// transform would carry them off.
	const SMatrix c_kIdentity;
	CStateSaveGuard kStates;
	kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
	kStates.SaveRenderStates({{D3DRS_ZWRITEENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_CULLMODE, D3DCULL_NONE},
	                          {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	// The vertex format has no colour, so colour and alpha both come from the texture.
	sm.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	sm.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	sm.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	sm.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
	sm.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	sm.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	sm.SetTexture(1, nullptr);
	if (m_pImageInstance && m_pImageInstance->GetTexturePointer())
		m_pImageInstance->GetTexturePointer()->SetTextureStage(0);
	else
		sm.SetTexture(0, nullptr);
	sm.SetFVF(c_dwSnowFVF);
	m_pkVB->SetStream(c_uSnowStride, 0);
	m_pkIB->SetIndices(0);
	sm.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, c_uCount * 4, 0, c_uCount * 2);
	m_uDrawnParticles = c_uCount;
	kStates.Restore();
}
