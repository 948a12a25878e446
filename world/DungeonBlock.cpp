/*
 * Holds a static model made of several parts, and poses, draws and measures them with one world
 * matrix. Load takes a reference on the model file, sizes one vertex buffer and creates an
 * instance per model; Destroy undoes the instances and the reference. OnUpdate refreshes the
 * matrix that OnDeform, the bounding sphere and the collision shapes then read. Because the
 * instances share the buffer, its size has to suit the largest of them. Blocks obtained from New
 * go back through Delete, which empties them before they return to the pool.
 */
#include "world/DungeonBlock.h"

#include "base/Debug.h"
#include "graphics/AttributeInstance.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "world/DungeonModelInstance.h"

#include <algorithm>
#include <cmath>

CDynamicPool<CDungeonBlock> CDungeonBlock::ms_kPool;

namespace
{
	// Row-vector convention: the translation sits in row 3 and the fourth column is ignored, so
	// there is no perspective divide. With an identity rotation and row 3 of (100, 0, 0), the
	// point (1, 2, 3) becomes (101, 2, 3).
	SVector3 TransformPoint(const SVector3& v, const SMatrix& m)
	{
		return SVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
		                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
		                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
	}

	// Position, normal and one texture coordinate pair: the block's deform vertices.
	constexpr uint32_t c_dwDeformFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
}

CDungeonBlock::CDungeonBlock() = default;

CDungeonBlock::~CDungeonBlock()
{
	Destroy();
	// Destroy does not release the vertex buffer, so the destructor does it here. A block emptied
	// by Destroy keeps its buffer until the next Load that finds a model.
	m_kDeformVertexBuffer.DestroyDeviceBuffer();
}

CDungeonBlock* CDungeonBlock::New()
{
	return ms_kPool.Alloc();
}

void CDungeonBlock::Delete(CDungeonBlock* pk)
{
	if (!pk)
		return;
	pk->Destroy();
	ms_kPool.Free(pk);
}

void CDungeonBlock::DestroySystem()
{
	ms_kPool.Destroy();
}

uint32_t CDungeonBlock::GetPoolCreatedCount()
{
	return ms_kPool.GetCreatedCount();
}

uint32_t CDungeonBlock::TypeId()
{
	return CGraphicThingInstance::TYPE_ID;
}

void CDungeonBlock::Destroy()
{
	// The instances go first, because they are linked to models that belong to the thing released
	// below. On an empty block the loop and the null test do nothing, so Load can call this
	// unconditionally.
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
		delete pkInstance;
	m_kVec_pkModelInstance.clear();
	if (m_pkThing)
	{
		m_pkThing->Release();
		m_pkThing = nullptr;
	}
	m_v3Center = SVector3(0.0f, 0.0f, 0.0f);
	m_fRadius  = 0.0f;
	ClearCollisionData();
	Initialize();
}

bool CDungeonBlock::Load(const char* c_szFileName)
{
	Destroy();
	CGraphicThing* pkThing = GetGraphicThingOrEmpty(c_szFileName);
	if (!pkThing)
	{
		TraceError("CDungeonBlock::Load(filename=%s) - model count is %d\n", c_szFileName ? c_szFileName : "", 0);
		return false;
	}
	// The reference is taken before the model count is tested. If the count is below 1, the thing
	// stays held, without instances, until the next Destroy.
	m_pkThing = pkThing;
	m_pkThing->AddRef();
	const int c_iModelCount = m_pkThing->GetModelCount();
	if (c_iModelCount < 1)
	{
		TraceError("CDungeonBlock::Load(filename=%s) - model count is %d\n", c_szFileName, c_iModelCount);
		return false;
	}

	// One buffer serves every model in turn: it is sized for the largest before any model is
	// bound, so no model deforms into a buffer made for a smaller one.
	uint32_t dwLargest = 0;
	for (int i = 0; i < c_iModelCount; ++i)
		if (const CGrannyModel* c_pkModel = m_pkThing->GetModelPointer(i))
			dwLargest = std::max(dwLargest, c_pkModel->GetDeformVertexCount() + c_pkModel->GetRigidVertexCount());
	m_kDeformVertexBuffer.DestroyDeviceBuffer();
	if (dwLargest > 0)
		m_kDeformVertexBuffer.Create(dwLargest, c_dwDeformFVF, D3DUSAGE_WRITEONLY, 1);	// managed pool

	m_kVec_pkModelInstance.reserve(size_t(c_iModelCount));
	// One instance is made per index, even where the model pointer is null, so instance i always
	// belongs to model i. That is why the sphere and the shadow pass test GetModel first.
	for (int i = 0; i < c_iModelCount; ++i)
	{
		CDungeonModelInstance* pkInstance = new CDungeonModelInstance;
		pkInstance->SetLinkedModelPointer(m_pkThing->GetModelPointer(i), &m_kDeformVertexBuffer);
		m_kVec_pkModelInstance.push_back(pkInstance);
	}
	return true;
}

// Load does not call this, so the sphere stays at zero centre and radius until a caller runs it.
void CDungeonBlock::UpdateBoundingSphere()
{
	SVector3 kMin(100000.0f, 100000.0f, 100000.0f), kMax(-100000.0f, -100000.0f, -100000.0f);
	bool bAny = false;
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
	{
		if (!pkInstance->GetModel())
			continue;
		// The boxes hang on the pose: a block not yet posed is posed here.
		if (!pkInstance->HasOwnWorldPose())
			pkInstance->UpdateWorldPose(GetTransform());
		SVector3 kInstanceMin(100000.0f, 100000.0f, 100000.0f), kInstanceMax(-100000.0f, -100000.0f, -100000.0f);
		pkInstance->GetBoundBox(&kInstanceMin, &kInstanceMax);
		// The box was seeded inside out, so a minimum still above the maximum means that the
		// instance supplied no box. Merging it would be pointless, and bAny must stay false if no
		// instance has one.
		if (kInstanceMin.x > kInstanceMax.x)
			continue;
		kMin = SVector3(std::min(kMin.x, kInstanceMin.x), std::min(kMin.y, kInstanceMin.y), std::min(kMin.z, kInstanceMin.z));
		kMax = SVector3(std::max(kMax.x, kInstanceMax.x), std::max(kMax.y, kInstanceMax.y), std::max(kMax.z, kInstanceMax.z));
		bAny = true;
	}
	if (!bAny)
	{
		m_v3Center = SVector3(0.0f, 0.0f, 0.0f);
		m_fRadius  = 0.0f;
		return;
	}
	m_v3Center = SVector3((kMin.x + kMax.x) * 0.5f, (kMin.y + kMax.y) * 0.5f, (kMin.z + kMax.z) * 0.5f);
	const SVector3 d(kMax.x - kMin.x, kMax.y - kMin.y, kMax.z - kMin.z);
	// A box of 300 x 400 x 0 has a diagonal of 500, which gives a radius of 250 + 150 = 400.
	m_fRadius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f + 150.0f;
}

void CDungeonBlock::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
{
	*pv3Center = TransformPoint(m_v3Center, GetTransform());
	*pfRadius  = m_fRadius;
}

void CDungeonBlock::OnUpdate()
{
	// The transform is rebuilt from position and rotation here, so a move made after this call
	// reaches OnDeform only with the next update.
	UpdateTransform();
	// The block's models are never animated: each frame advances them at rate 30 by no time.
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
	{
		pkInstance->AdvanceTime(30);
		pkInstance->AddElapsed(0.0f);
	}
}

void CDungeonBlock::OnDeform()
{
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
		pkInstance->DeformDynamicBuffer(GetTransform());
}

void CDungeonBlock::OnRender()
{
	// The lightmapped walls and floors (two-texture meshes: the image and its lightmap on stages
	// 0 and 1) draw lightmapped; ordinary meshes, which that pass leaves, draw as any model's.
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
	{
		pkInstance->RenderDeformedAndRigid();
		pkInstance->RenderLightmapped();
	}
}

void CDungeonBlock::OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkCollisionData)
{
	if (!c_pkCollisionData)
		return;
	// Each shape is placed with the matrix as it stands now; the transform must be current before
	// collision data is built.
	for (const SCollisionShapeRecord& c_rkRecord : *c_pkCollisionData)
		BuildCollisionData(c_rkRecord, GetTransform());
}

bool CDungeonBlock::OnGetObjectHeight(float fX, float fY, float* pfHeight)
{
	CAttributeInstance* pkInstance = GetHeightInstance();
	// Without a height instance the answer is false and the output is left unwritten.
	return pkInstance && pkInstance->GetHeight(fX, fY, pfHeight);
}

void CDungeonBlock::RenderShadowReceiver()
{
	if (!CStateManager::IsInstance())
		return;
	for (CDungeonModelInstance* pkInstance : m_kVec_pkModelInstance)
	{
		if (!pkInstance->GetModel())
			continue;
		CStateSaveGuard kStates;
		// Stage 0 puts out plain white, and the blend computes source x 0 + frame x source. A
		// shadow value of 0.5 therefore turns a frame value of 0.8 into 0.4, and white leaves it
		// unchanged. Stage 1 is not set here: it keeps whatever the caller has bound.
		kStates.SaveRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
		kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TFACTOR}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
		                                   {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
		kStates.SaveRenderStates({{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR}});
		pkInstance->RenderWithoutMaterial();
		kStates.Restore();
	}
}
