/*
 * Poses one drawn copy of a shared model and draws it. AddElapsed and AdvanceTime move the clocks
 * of the playing motions, SamplePose blends those motions into world and skinning matrices, and
 * the Render passes draw the meshes with them. Skinned vertices come either from
 * DeformDynamicBuffer, which skins on the CPU into a vertex buffer, or from bone palettes handed
 * to the GPU. An instance either owns its pose or reads that of a skeleton owner, which therefore
 * has to be posed first. A stamp on each built pose tells the palettes and the ahead-skinned
 * vertices whether they still match it.
 */
#include "model/GrannyModelInstance.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

CDynamicPool<CGrannyModelInstance> CGrannyModelInstance::ms_kPool;

namespace
{
	// Shared by the instances and incremented before use, so a built pose has a stamp of at least
	// 1 and no two poses share one. Atomic because poses may be built on several threads.
	std::atomic<int64_t>  s_i64PoseStamp{0};
	std::atomic<uint32_t> s_dwDrawnTriangles{0};
	// Stands in wherever a bone index does not resolve, so the matrix getters can return a pointer
	// that is never null.
	const SMatrix         c_kIdentity;
	const char            c_szLoadLabel[] = "alt: yukleme";

	// PICK_CORNERS caps the bone boxes one pick collects; bindings beyond it take no part in the
	// pick.
	enum { DEFORM_FVF = 0x112, RIGID_FVF_TWO_SETS = 0x212, DEFORM_USAGE = 8, DEFORM_POOL = 1, PICK_CORNERS = 1024 };

	// One buffer per thread, so posing threads do not share it and repeated poses reuse its
	// memory. The contents last only until the next SamplePose on the same thread.
	std::vector<SK4GTransform>& ScratchPose()
	{
		static thread_local std::vector<SK4GTransform> s_vec;
		return s_vec;
	}

	// Vectors are rows here, so a is applied first and b second. The product is built in a local,
	// which lets pOut be the same matrix as a or b.
	void Multiply(const SMatrix& a, const SMatrix& b, SMatrix* pOut)
	{
		SMatrix r;
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
		*pOut = r;
	}

	// Treats v as a point: row 3 is added as translation and there is no division by w.
	SVector3 Transform(const SVector3& v, const SMatrix& m)
	{
		return SVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
		                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
		                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
	}

	// An exact comparison is enough: a matrix that is only nearly identity takes the general path,
	// which handles it too.
	bool IsIdentity3(const float* s)
	{
		return s[0] == 1 && s[1] == 0 && s[2] == 0 && s[3] == 0 && s[4] == 1 && s[5] == 0 && s[6] == 0 && s[7] == 0 && s[8] == 1;
	}
}

uint32_t GetGrannyDrawnTriangleCount() { return s_dwDrawnTriangles.load(); }
void     ResetGrannyDrawnTriangleCount() { s_dwDrawnTriangles = 0; }

CGrannyModelInstance::CGrannyModelInstance() = default;
CGrannyModelInstance::~CGrannyModelInstance() { Clear(); }

CGrannyModelInstance* CGrannyModelInstance::New() { return ms_kPool.Alloc(); }

// Clear runs before the slot goes back to the pool, so a free slot holds no model reference,
// buffer or motion. It leaves null pointers behind and may run again.
void CGrannyModelInstance::Delete(CGrannyModelInstance* pkInstance)
{
	if (!pkInstance)
		return;
	pkInstance->Clear();
	ms_kPool.Free(pkInstance);
}

void   CGrannyModelInstance::DestroyPool() { ms_kPool.Destroy(); }
size_t CGrannyModelInstance::GetPoolFreeCount() { return ms_kPool.GetFreeCount(); }

// Builds scale/shear, then rotation, then translation for row vectors. The quaternion is x, y, z,
// w and must have unit length, as nothing normalises it here. Example: (0, 0, 0.7071, 0.7071)
// gives r[0][0] = 1 - 2 * 0.5 = 0 and r[0][1] = 2 * 0.5 = 1, so the x axis turns onto y.
SMatrix CGrannyModelInstance::LocalMatrix(const SK4GTransform& c_rk)
{
	const float x = c_rk.afOrientation[0], y = c_rk.afOrientation[1], z = c_rk.afOrientation[2], w = c_rk.afOrientation[3];
	const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
	                       {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
	                       {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
	SMatrix k;
	const float* s = c_rk.afScaleShear;
	if (IsIdentity3(s))
	{
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 3; ++j)
				k.m[i][j] = r[i][j];
	}
	else
	{
		// The transposed scale/shear times the rotation.
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 3; ++j)
				k.m[i][j] = s[0 * 3 + i] * r[0][j] + s[1 * 3 + i] * r[1][j] + s[2 * 3 + i] * r[2][j];
	}
	k.m[0][3] = k.m[1][3] = k.m[2][3] = 0.0f;
	// The position is written unscaled, so scale and shear act about the bone's own origin.
	k.m[3][0] = c_rk.afPosition[0];
	k.m[3][1] = c_rk.afPosition[1];
	k.m[3][2] = c_rk.afPosition[2];
	k.m[3][3] = 1.0f;
	return k;
}

// Returns the instance to its unlinked state and gives back the one model reference taken when
// linking. The parent bone and the skeleton owner are dropped too, so both have to be set again
// after a relink.
void CGrannyModelInstance::Clear()
{
	m_kPalette.Clear();
	m_pkOwnDeformBuffer.reset();
	m_pkDeformBuffer = nullptr;
	m_pkBoneTables.reset();
	m_vecMeshMatrices.clear();
	m_vecControls.clear();
	// A plain pointer to one of the controls just destroyed, so it has to go with them.
	m_pkCurrent = nullptr;
	m_pkCurrentMotion.reset();
	m_pkWorldPose.reset();
	m_vecPalettes.clear();
	if (m_pkModel)
		m_pkModel->Release();
	m_pkModel = nullptr;
	m_pkParent = nullptr;
	m_iParentBone = 0;
	m_iFrameMarker = 0;
	m_fClock = m_fLastElapsed = 0.0f;
	m_iStoredTick = 0;
	m_ppkSkeletonOwner = nullptr;
	m_bPosed = m_bDeformed = m_bGpuSkinBound = 0;
}

// Links the instance to a model, or only clears it when pkModel is null. With ppkOwner the
// instance borrows the owner's pose and makes none itself; without it, it gets a pose of its own.
// Clear comes first, so SetParentBone has to be called after this.
void CGrannyModelInstance::SetLinkedModelPointer(CGrannyModel* pkModel, CGraphicVertexBuffer* pkShared, CGrannyModelInstance** ppkOwner)
{
	CLoadTimingScope kTotal("alt model SetLinkedModelPointer (toplam)", c_szLoadLabel);
	{
		CLoadTimingScope kStep("alt model Clear + deform VB", c_szLoadLabel);
		Clear();
		if (!pkModel)
			return;
		m_pkModel = pkModel;
		// Taken once for each link; Clear releases it.
		m_pkModel->AddRef();
		// A shared buffer is only borrowed. Without one, a buffer is made only if the model has
		// skinned vertices, and if its creation fails the pointer stays null, which the deform and
		// draw code test for.
		if (pkShared)
			m_pkDeformBuffer = pkShared;
		else if (m_pkModel->GetDeformVertexCount() > 0)
		{
			m_pkOwnDeformBuffer = std::make_unique<CGraphicVertexBuffer>();
			if (m_pkOwnDeformBuffer->Create(m_pkModel->GetDeformVertexCount(), DEFORM_FVF, DEFORM_USAGE, DEFORM_POOL))
				m_pkDeformBuffer = m_pkOwnDeformBuffer.get();
			else
				m_pkOwnDeformBuffer.reset();
		}
	}
	{
		CLoadTimingScope kStep("alt model __CreateModelInstance", c_szLoadLabel);
		m_vecControls.clear();
		m_pkCurrent = nullptr;
	}
	if (ppkOwner)
	{
		// The address of the owner's pointer is kept, not the pointer itself, so a later change of
		// the owner is seen at the next pose lookup.
		m_ppkSkeletonOwner = ppkOwner;
		CLoadTimingScope kStep("alt model kemik eslestirme", c_szLoadLabel);
		CGrannyModelInstance* pkOwner = *ppkOwner;
		// The table is resolved once, against the model the owner has at this moment, or against
		// the instance's own model when the owner has none. The owner should therefore be linked
		// first.
		m_pkBoneTables = m_pkModel->GetBoneBindingTable(pkOwner && pkOwner->m_pkModel ? pkOwner->m_pkModel : m_pkModel);
	}
	else
	{
		{
			CLoadTimingScope kStep("alt model world pose", c_szLoadLabel);
			m_pkWorldPose = std::make_unique<SWorldPose>();
			const size_t c_uBones = size_t(m_pkModel->GetBoneCount());
			m_pkWorldPose->vecWorld.resize(c_uBones);
			m_pkWorldPose->vecSkinning.resize(c_uBones);
			// Starts from the rest pose, so bounds, picking and drawing have valid matrices before
			// the first SamplePose.
			std::vector<SK4GTransform> vecRest(c_uBones);
			for (size_t i = 0; i < c_uBones; ++i)
				vecRest[i] = m_pkModel->GetBoneRestTransform(int(i));
			__BuildWorld(vecRest.data(), m_pkWorldPose.get());
			m_pkWorldPose->i64Stamp = ++s_i64PoseStamp;
		}
		CLoadTimingScope kStep("alt model kemik eslestirme", c_szLoadLabel);
		m_pkBoneTables = m_pkModel->GetBoneBindingTable(m_pkModel);
	}
	{
		CLoadTimingScope kStep("alt model mesh matris", c_szLoadLabel);
		// One matrix for each mesh. The draw passes and DeformDynamicBuffer take an empty list as
		// nothing to draw.
		m_vecMeshMatrices.assign(size_t(m_pkModel->GetMeshCount()), SMatrix());
		m_vecPalettes.assign(size_t(m_pkModel->GetMeshCount()), SBonePalette());
	}
	m_iFrameMarker = 0;
	{
		CLoadTimingScope kStep("alt model malzeme kopya", c_szLoadLabel);
		// The draw passes take materials from this palette and not from the model's.
		m_kPalette.Copy(m_pkModel->GetMaterialPalette());
	}
}

// Has no effect on an instance that made its own buffer. Otherwise the new buffer does not hold
// this instance's vertices yet, so the deformed mark is dropped.
void CGrannyModelInstance::SetDeformBuffer(CGraphicVertexBuffer* pkShared)
{
	if (m_pkOwnDeformBuffer)
		return;
	m_pkDeformBuffer = pkShared;
	m_bDeformed = 0;
}

// Prefers the instance's own pose, then the one its owner holds itself; it does not follow the
// owner's owner. The result may be null, so callers have to test it.
const CGrannyModelInstance::SWorldPose* CGrannyModelInstance::__GetWorldPose() const
{
	if (m_pkWorldPose)
		return m_pkWorldPose.get();
	if (m_ppkSkeletonOwner && *m_ppkSkeletonOwner && *m_ppkSkeletonOwner != this)
		return (*m_ppkSkeletonOwner)->m_pkWorldPose.get();
	return nullptr;
}

// 0 means there is no pose, since real stamps start at 1.
int64_t CGrannyModelInstance::GetPoseStamp() const
{
	const SWorldPose* c_pk = __GetWorldPose();
	return c_pk ? c_pk->i64Stamp : 0;
}

// Fills both matrix lists in one pass. A bone's parent must stand before it in the skeleton,
// because the child multiplies by the parent's entry of this same pass; otherwise it would use the
// previous pose's matrix. Roots hang on the parent instance's bone: a root at x = 2 under a bone
// at x = 10, without rotation, ends at x = 12.
void CGrannyModelInstance::__BuildWorld(const SK4GTransform* c_pkLocal, SWorldPose* pkPose) const
{
	SMatrix kOffset;
	if (m_pkParent)
		kOffset = *m_pkParent->GetBoneMatrixPointer(m_iParentBone);
	const size_t c_uBones = pkPose->vecWorld.size();
	for (size_t i = 0; i < c_uBones; ++i)
	{
		const SMatrix c_kLocal = LocalMatrix(c_pkLocal[i]);
		const int c_iParent = m_pkModel->GetBoneParent(int(i));
		Multiply(c_kLocal, c_iParent >= 0 ? pkPose->vecWorld[size_t(c_iParent)] : kOffset, &pkPose->vecWorld[i]);
		// The inverse rest matrix comes first: it takes a vertex from the model's rest space into
		// the bone's space, and the world matrix then carries it to the posed place.
		Multiply(m_pkModel->GetBoneInverseWorld(int(i)), pkPose->vecWorld[i], &pkPose->vecSkinning[i]);
	}
}

// Collects the rest transforms into one array and passes them with the controls to the free
// function of the same name, which the member would hide without the leading colons. pkOut must
// have room for GetBoneCount() entries.
void CGrannyModelInstance::SampleLocalPose(SK4GTransform* pkOut)
{
	std::vector<SK4GTransform> vecRest(size_t(m_pkModel->GetBoneCount()));
	for (size_t i = 0; i < vecRest.size(); ++i)
		vecRest[i] = m_pkModel->GetBoneRestTransform(int(i));
	::SampleLocalPose(m_vecControls, vecRest.data(), vecRest.size(), m_fFillThreshold, pkOut);
}

void CGrannyModelInstance::SamplePose()
{
	// A borrower leaves the posing to its owner, even while the owner pointer is null.
	if (m_ppkSkeletonOwner && *m_ppkSkeletonOwner != this)
		return;
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	// With bSkipRepeat set, a second request keeps the pose already built.
	if (rkContext.bSkipRepeat && m_bPosed)
		return;
	m_bPosed = 1;
	if (!m_pkModel || !m_pkWorldPose || m_pkModel->GetBoneCount() == 0)
		return;
	const size_t c_uBones = size_t(m_pkModel->GetBoneCount());
	std::vector<SK4GTransform>& rvecLocal = ScratchPose();
	rvecLocal.resize(c_uBones);
	{
		ProfileScope kScope("Pose::SampleLocal");
		SampleLocalPose(rvecLocal.data());
	}
	{
		ProfileScope kScope("Pose::BuildWorld");
		__BuildWorld(rvecLocal.data(), m_pkWorldPose.get());
	}
	// The new stamp is what makes the palettes and vertices computed from the previous pose stale.
	m_pkWorldPose->i64Stamp = ++s_i64PoseStamp;
	// Done after sampling, so a control that has just reached its kill time still contributes to
	// this pose.
	__RemoveKilledControls();
}

// Poses first, then works out one world matrix for each mesh. Skinned meshes take c_rkWorld alone,
// because their bones already act on each vertex; adding a bone here would apply it twice.
void CGrannyModelInstance::UpdateWorldPose(const SMatrix& c_rkWorld)
{
	SamplePose();
	if (!m_pkModel)
		return;
	const SWorldPose* c_pkPose = __GetWorldPose();
	for (int i = 0; i < m_pkModel->GetMeshCount() && size_t(i) < m_vecMeshMatrices.size(); ++i)
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(i);
		// A rigid mesh hangs on the bone of its first binding; without one it takes the instance's matrix.
		if (c_pkMesh->IsRigid() && c_pkMesh->GetBoneBindingCount() > 0 && c_pkPose && m_pkBoneTables && size_t(i) < m_pkBoneTables->size() &&
		    !(*m_pkBoneTables)[size_t(i)].empty())
		{
			const int c_iBone = (*m_pkBoneTables)[size_t(i)][0];
			// The skinning matrix is used, not the bone's world matrix, so rigid vertices are read
			// as lying in the model's rest space. An unresolved bone leaves the mesh at c_rkWorld.
			const SMatrix& c_rkSkin = c_iBone >= 0 && size_t(c_iBone) < c_pkPose->vecSkinning.size() ? c_pkPose->vecSkinning[size_t(c_iBone)] : c_kIdentity;
			Multiply(c_rkSkin, c_rkWorld, &m_vecMeshMatrices[size_t(i)]);
		}
		else
			m_vecMeshMatrices[size_t(i)] = c_rkWorld;
	}
}

// Works in two stages that iDeformMode can split between threads: 1 poses and, with bSkinAhead,
// also skins into m_vecSkinAhead; 2 only fills the device buffer from the existing pose; other
// values do both in one call.
void CGrannyModelInstance::DeformDynamicBuffer(const SMatrix& c_rkWorld)
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	if (rkContext.iDeformMode != 2)
		UpdateWorldPose(c_rkWorld);
	if (rkContext.iDeformMode == 1 && !rkContext.bSkinAhead)
		return;
	if (!m_pkModel->HasSkinnedMesh() || IsGpuSkinned() || !m_pkDeformBuffer || !m_pkDeformBuffer->HasDeviceBuffer())
		return;
	// Holds only for the instance's own buffer. A shared one may have been overwritten by another
	// instance since, so it is filled again.
	if (rkContext.bSkipRepeat && m_bDeformed && m_pkOwnDeformBuffer)
		return;
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!c_pkPose || !m_pkBoneTables)
		return;
	const uint32_t c_uVertices = m_pkModel->GetDeformVertexCount();
	if (rkContext.iDeformMode == 1)
	{
		// Skinned ahead (a posing worker): into the instance's own copy, which the vertex pass of
		// the main thread hands to the device buffer. Only the skinned meshes' ranges are written.
		m_vecSkinAhead.resize(c_uVertices);
		__SkinMeshes(m_vecSkinAhead.data(), *c_pkPose);
		// Ties the copy to the pose it was made from; the vertex pass uses it only while that pose
		// is current.
		m_i64SkinAheadStamp = c_pkPose->i64Stamp;
		return;
	}
	void* pv = nullptr;
	// The size is tested before locking because a borrowed buffer may be smaller than this model
	// needs. On failure m_bDeformed is left alone, so a failed pass does not count as done.
	if (m_pkDeformBuffer->GetVertexCount() < c_uVertices || !m_pkDeformBuffer->LockRange(c_uVertices, &pv) || !pv)
	{
		TraceError("GRANNY DEFORM DYNAMIC BUFFER LOCK ERROR");
		return;
	}
	SGrannyPNTVertex* pkVertices = static_cast<SGrannyPNTVertex*>(pv);
	if (m_i64SkinAheadStamp == c_pkPose->i64Stamp && m_vecSkinAhead.size() == c_uVertices)
	{
		for (int i = 0; i < m_pkModel->GetMeshCount(); ++i)
		{
			const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(i);
			// The sum is taken in 64 bits, so a large vertex base cannot wrap around and slip past
			// the range test.
			if (c_pkMesh->IsSkinned() && size_t(i) < m_pkBoneTables->size() && uint64_t(c_pkMesh->GetVertexBase()) + c_pkMesh->GetVertexCount() <= c_uVertices)
				std::memcpy(pkVertices + c_pkMesh->GetVertexBase(), m_vecSkinAhead.data() + c_pkMesh->GetVertexBase(),
				            size_t(c_pkMesh->GetVertexCount()) * sizeof(SGrannyPNTVertex));
		}
		m_i64SkinAheadStamp = -1;	// handed over once; a later pass of the same pose skins again
	}
	else
		__SkinMeshes(pkVertices, *c_pkPose);
	m_pkDeformBuffer->Unlock();
	m_bDeformed = 1;
}

// pkVertices is the start of the whole vertex range, and each skinned mesh writes at its own
// vertex base. The caller must already have checked m_pkBoneTables.
void CGrannyModelInstance::__SkinMeshes(SGrannyPNTVertex* pkVertices, const SWorldPose& c_rkPose) const
{
	for (int i = 0; i < m_pkModel->GetMeshCount(); ++i)
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(i);
		if (c_pkMesh->IsSkinned() && size_t(i) < m_pkBoneTables->size())
			c_pkMesh->DeformCpu(pkVertices + c_pkMesh->GetVertexBase(), c_rkPose.vecSkinning.data(), c_rkPose.vecSkinning.size(), (*m_pkBoneTables)[size_t(i)]);
	}
}

// ---------------------------------------------------------------------------------------------
// GPU skinning

bool CGrannyModelInstance::IsGpuSkinned() const
{
	// Decides for the whole instance, not per mesh. Both the deform step and the draw passes ask
	// it, so CPU skinning is left out exactly when the draws read the GPU skin stream. The size
	// test keeps mesh indices valid in the table.
	return m_pkModel && m_pkModel->CanGpuSkin() && m_pkBoneTables && m_pkBoneTables->size() == size_t(m_pkModel->GetMeshCount()) && IsModelGpuSkinning();
}

// Packs 12 floats per binding, in the order of the mesh's bindings and not of the skeleton. Each
// group of four is one matrix column; the fourth column is constant and left out. Example: binding
// 2 starts at 24, and its x translation m[3][0] lands at 24 + 0 * 4 + 3 = 27.
void CGrannyModelInstance::__BuildPalette(int iMesh)
{
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!c_pkPose || !m_pkBoneTables || size_t(iMesh) >= m_pkBoneTables->size() || size_t(iMesh) >= m_vecPalettes.size())
		return;
	const std::vector<int>& c_rvecTable = (*m_pkBoneTables)[size_t(iMesh)];
	SBonePalette& rkPalette = m_vecPalettes[size_t(iMesh)];
	// Already built for this pose. The size is compared as well, so a palette that was not filled
	// yet is not taken as current.
	if (rkPalette.i64Stamp == c_pkPose->i64Stamp && rkPalette.vecValues.size() == c_rvecTable.size() * 12)
		return;
	rkPalette.vecValues.resize(c_rvecTable.size() * 12);
	for (size_t b = 0; b < c_rvecTable.size(); ++b)
	{
		const int c_iBone = c_rvecTable[b];
		const SMatrix& m = c_iBone >= 0 && size_t(c_iBone) < c_pkPose->vecSkinning.size() ? c_pkPose->vecSkinning[size_t(c_iBone)] : c_kIdentity;
		float* pf = &rkPalette.vecValues[b * 12];
		for (int col = 0; col < 3; ++col)
			for (int row = 0; row < 4; ++row)
				pf[col * 4 + row] = m.m[row][col];
	}
	rkPalette.i64Stamp = c_pkPose->i64Stamp;
}

// Builds the palettes ahead of drawing so that SetBonePalette finds them current. It needs the
// frame's pose to be finished, since a later pose makes them stale again.
void CGrannyModelInstance::PrepareGpuSkinPalettes()
{
	if (!IsGpuSkinned())
		return;
	for (int i = 0; i < m_pkModel->GetMeshCount(); ++i)
	{
		const size_t n = m_pkModel->GetMeshPointer(i)->GetBoneBindingCount();
		if (n > 0 && n <= GetModelBoneLimit())
			__BuildPalette(i);
	}
}

void CGrannyModelInstance::SetBonePalette(int iMesh)
{
	const CGrannyMesh* c_pkMesh = m_pkModel ? m_pkModel->GetMeshPointer(iMesh) : nullptr;
	const size_t n = c_pkMesh ? c_pkMesh->GetBoneBindingCount() : 0;
	// A mesh without bindings, or with more than the palette can hold, is drawn with skinning data
	// switched off.
	if (n == 0 || n > GetModelBoneLimit())
	{
		STATEMANAGER.SetSkinningData(nullptr, 0);
		return;
	}
	__BuildPalette(iMesh);	// a stale palette is rebuilt here
	const SBonePalette& c_rkPalette = m_vecPalettes[size_t(iMesh)];
	// __BuildPalette returns without filling anything when there is no pose or table, so the size
	// shows whether the palette is usable.
	if (c_rkPalette.vecValues.size() != n * 12)
	{
		STATEMANAGER.SetSkinningData(nullptr, 0);
		return;
	}
	STATEMANAGER.SetSkinningData(c_rkPalette.vecValues.data(), uint32_t(n));
}

// Without this, the last mesh's palette would stay set for whatever is drawn next.
void CGrannyModelInstance::ClearBonePalette()
{
	STATEMANAGER.SetSkinningData(nullptr, 0);
	m_bGpuSkinBound = 0;
}

// ---------------------------------------------------------------------------------------------
// Draw passes

void CGrannyModelInstance::__RenderMeshList(bool bSkinned, int iType, bool bApplyMaterial, bool bGpu, uint32_t dwRigidStride)
{
	// Draws one list, skinned or rigid, of one material type. The buffers belong to the model and
	// are shared between instances; the matrices, palettes and materials are this instance's.
	CGraphicIndexBuffer* pkIndices = m_pkModel->GetIndexBuffer();
	if (!pkIndices)
		return;
	// Stays null for CPU skinning without a device buffer, and the list is then not drawn.
	CGraphicVertexBuffer* pkStream = nullptr;
	uint32_t dwStride = 0;
	if (bSkinned)
	{
		if (bGpu)
		{
			pkStream = m_pkModel->GetSkinVertexBuffer();
			dwStride = m_pkModel->GetSkinStride();
		}
		else if (m_pkDeformBuffer && m_pkDeformBuffer->HasDeviceBuffer())
		{
			pkStream = m_pkDeformBuffer;
			// The size of SGrannyPNTVertex, the layout __SkinMeshes writes.
			dwStride = 32;
		}
	}
	else
	{
		pkStream = m_pkModel->GetRigidVertexBuffer();
		dwStride = dwRigidStride;
	}
	if (!pkStream || m_pkModel->GetRenderList(bSkinned, iType).empty())
		return;
	pkStream->SetStream(dwStride);
	// The vertex format of the stream: the deform buffer's and the rigid buffer's own. The GPU
	// skin stream's layout is the bridge's, but the bridge picks the skinning program from the
	// position-normal-texture format (one or two sets) of the draw, so that format is set too.
	if (!bSkinned)
		STATEMANAGER.SetFVF(m_pkModel->HasSecondTextureSet() ? RIGID_FVF_TWO_SETS : DEFORM_FVF);
	else if (bGpu)
		STATEMANAGER.SetFVF(m_pkModel->GetSkinStride() == 48 ? RIGID_FVF_TWO_SETS : DEFORM_FVF);
	else
		STATEMANAGER.SetFVF(DEFORM_FVF);
	for (int iMesh : m_pkModel->GetRenderList(bSkinned, iType))
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(iMesh);
		if (!c_pkMesh || size_t(iMesh) >= m_vecMeshMatrices.size())
			continue;
		if (bSkinned && bGpu)
		{
			// Set for each mesh, as a palette follows the bindings of one mesh and does not fit
			// another.
			SetBonePalette(iMesh);
			m_bGpuSkinBound = 1;
		}
		// The state cache records the base vertex from the draw's minimum index.
		pkIndices->SetIndices(c_pkMesh->GetVertexBase());
		STATEMANAGER.SetTransform(D3DTS_WORLD, &m_vecMeshMatrices[size_t(iMesh)]);
		for (const SGrannyTriangleGroup& c_rkGroup : c_pkMesh->GetTriangleGroupList(iType))
		{
			// A null material, by request or because the palette has none, draws the group with
			// the states as they are.
			CGrannyMaterial* pkMaterial = bApplyMaterial ? m_kPalette.GetMaterialPointer(size_t(c_rkGroup.iPaletteIndex)) : nullptr;
			if (pkMaterial)
				pkMaterial->Apply();
			// dwStartIndex already contains the mesh's index base: a group at triangle 10 in a
			// mesh with index base 600 starts at 10 * 3 + 600 = 630. Adding the base here would
			// count it twice.
			STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c_pkMesh->GetVertexBase(), c_pkMesh->GetVertexCount(), c_rkGroup.dwStartIndex, c_rkGroup.dwTriangleCount);
			s_dwDrawnTriangles += c_rkGroup.dwTriangleCount;
			CGraphicBase::ms_dwFaceCount += c_rkGroup.dwTriangleCount;	// the scene's face count (app.GetFaceCount)
			if (pkMaterial)
				pkMaterial->Restore();
		}
	}
	if (bSkinned && bGpu && m_bGpuSkinBound)
		ClearBonePalette();
}

// Draws the groups of material type 0 with their materials, skinned meshes before rigid ones.
// RenderSecondTexture does the same for type 1, so a full textured draw needs both.
void CGrannyModelInstance::RenderDeformedAndRigid()
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	const bool c_bGpu = IsGpuSkinned();
	__RenderMeshList(true, 0, true, c_bGpu, m_pkModel->GetRigidStride());
	__RenderMeshList(false, 0, true, c_bGpu, m_pkModel->GetRigidStride());
}

void CGrannyModelInstance::RenderSecondTexture()
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	const bool c_bGpu = IsGpuSkinned();
	__RenderMeshList(true, 1, true, c_bGpu, m_pkModel->GetRigidStride());
	__RenderMeshList(false, 1, true, c_bGpu, m_pkModel->GetRigidStride());
}

void CGrannyModelInstance::RenderWithoutTexture()
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	// Both stages are emptied once for the whole pass. That holds because no material is applied
	// below that could bind a texture again.
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	const bool c_bGpu = IsGpuSkinned();
	for (int iType = 0; iType < 2; ++iType)
		__RenderMeshList(true, iType, false, c_bGpu, m_pkModel->GetRigidStride());
	for (int iType = 0; iType < 2; ++iType)
		__RenderMeshList(false, iType, false, c_bGpu, m_pkModel->GetRigidStride());
}

// Draws both material types like RenderWithoutTexture, but leaves the bound textures alone, so the
// caller chooses what the meshes are drawn with.
void CGrannyModelInstance::RenderWithoutMaterial()
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	const bool c_bGpu = IsGpuSkinned();
	for (int iType = 0; iType < 2; ++iType)
		__RenderMeshList(true, iType, false, c_bGpu, m_pkModel->GetRigidStride());
	for (int iType = 0; iType < 2; ++iType)
		__RenderMeshList(false, iType, false, c_bGpu, m_pkModel->GetRigidStride());
}

// Draws only rigid meshes and only their type 1 groups; skinned meshes are left out.
void CGrannyModelInstance::RenderLightmapped()
{
	if (!m_pkModel || m_vecMeshMatrices.empty())
		return;
	CGraphicIndexBuffer* pkIndices = m_pkModel->GetIndexBuffer();
	CGraphicVertexBuffer* pkRigid = m_pkModel->GetRigidVertexBuffer();
	if (!pkIndices || !pkRigid)
		return;
	pkRigid->SetStream(m_pkModel->GetRigidStride());
	STATEMANAGER.SetFVF(m_pkModel->HasSecondTextureSet() ? RIGID_FVF_TWO_SETS : DEFORM_FVF);
	for (int iMesh : m_pkModel->GetRenderList(false, 1))
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(iMesh);
		if (!c_pkMesh || size_t(iMesh) >= m_vecMeshMatrices.size())
			continue;
		pkIndices->SetIndices(c_pkMesh->GetVertexBase());
		STATEMANAGER.SetTransform(D3DTS_WORLD, &m_vecMeshMatrices[size_t(iMesh)]);
		for (const SGrannyTriangleGroup& c_rkGroup : c_pkMesh->GetTriangleGroupList(1))
		{
			const CGrannyMaterial* c_pkMaterial = m_kPalette.GetMaterialPointer(size_t(c_rkGroup.iPaletteIndex));
			// Image 0 goes to stage 0 and image 1 to stage 1 directly, without the material's
			// Apply. No Restore follows, so the caller should not count on the earlier textures of
			// these stages.
			SetTextureStageFromImage(c_pkMaterial, 0, 0);
			SetTextureStageFromImage(c_pkMaterial, 1, 1);
			STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c_pkMesh->GetVertexBase(), c_pkMesh->GetVertexCount(), c_rkGroup.dwStartIndex, c_rkGroup.dwTriangleCount);
			s_dwDrawnTriangles += c_rkGroup.dwTriangleCount;
			CGraphicBase::ms_dwFaceCount += c_rkGroup.dwTriangleCount;	// the scene's face count (app.GetFaceCount)
		}
	}
}

// ---------------------------------------------------------------------------------------------
// Bounds, bones, picking

void CGrannyModelInstance::GetBoundBox(SVector3* pkMin, SVector3* pkMax) const
{
	// Only widens the box passed in, so the caller has to initialise both corners, and they stay
	// untouched when there is no pose. The result includes the pose but not the matrix given to
	// UpdateWorldPose.
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!m_pkModel || !c_pkPose || !m_pkBoneTables)
		return;
	for (int i = 0; i < m_pkModel->GetMeshCount() && size_t(i) < m_pkBoneTables->size(); ++i)
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(i);
		for (size_t b = 0; b < c_pkMesh->GetBoneBindingCount() && b < (*m_pkBoneTables)[size_t(i)].size(); ++b)
		{
			const CGrannyMesh::SBoneBinding& c_rk = c_pkMesh->GetBoneBinding(b);
			// Binding boxes lie in the bone's own space, so this takes the bone's world matrix and
			// not the skinning matrix.
			const SMatrix* c_pkBone = GetBoneMatrixPointer((*m_pkBoneTables)[size_t(i)][b]);
			for (const float* c_pf : {c_rk.afMin, c_rk.afMax})
			{
				// Each moved corner is compared with both outputs, as rotation can swap them: half
				// a turn about z takes (-1, -1, 0) to (1, 1, 0).
				const SVector3 v = Transform(SVector3(c_pf[0], c_pf[1], c_pf[2]), *c_pkBone);
				pkMin->x = std::min(pkMin->x, v.x);
				pkMin->y = std::min(pkMin->y, v.y);
				pkMin->z = std::min(pkMin->z, v.z);
				pkMax->x = std::max(pkMax->x, v.x);
				pkMax->y = std::max(pkMax->y, v.y);
				pkMax->z = std::max(pkMax->z, v.z);
			}
		}
	}
}

// Unresolved bones, which the tables mark with a negative index, get the identity. The pointer
// leads into the live pose: the next pose changes its values, and clearing or relinking the pose's
// holder ends its life.
const SMatrix* CGrannyModelInstance::GetBoneMatrixPointer(int iBone) const
{
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!c_pkPose || iBone < 0 || size_t(iBone) >= c_pkPose->vecWorld.size())
		return &c_kIdentity;
	return &c_pkPose->vecWorld[size_t(iBone)];
}

const SMatrix* CGrannyModelInstance::GetSkinningMatrixPointer(int iBone) const
{
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!c_pkPose || iBone < 0 || size_t(iBone) >= c_pkPose->vecSkinning.size())
		return &c_kIdentity;
	return &c_pkPose->vecSkinning[size_t(iBone)];
}

bool CGrannyModelInstance::GetBoneIndexByName(const char* c_szName, int* piOut) const
{
	return m_pkModel && m_pkModel->GetBoneIndexByName(c_szName, piOut);
}

// Takes no reference, so the parent must outlive the link or be unset first. The bone is read when
// the next pose is built, so the parent has to be posed earlier in the frame. It has no effect on
// an instance that borrows its pose.
void CGrannyModelInstance::SetParentBone(CGrannyModelInstance* pkParent, int iBone)
{
	m_pkParent    = pkParent;
	m_iParentBone = iBone;
}

// The posed binding boxes go into a list of this call's own: calls never share corners.
bool CGrannyModelInstance::GetWorldPointIntersection(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float* pfX, float* pfY, float* pfT) const
{
	// Tests the ray against one box around the posed bindings, then against each binding's box,
	// and reports the nearest hit. The boxes do not include the matrix given to UpdateWorldPose,
	// so the ray must be in the space of the pose. The outputs are written only when the result is
	// true.
	const SWorldPose* c_pkPose = __GetWorldPose();
	if (!m_pkModel || !c_pkPose || !m_pkBoneTables)
		return false;
	struct SCorners { SVector3 kMin, kMax; };
	std::vector<SCorners> vecBoxes;
	// Starts inside out, so the first corner replaces both limits.
	SVector3 kMin(10000000.0f, 10000000.0f, 10000000.0f), kMax(-10000000.0f, -10000000.0f, -10000000.0f);
	for (int i = 0; i < m_pkModel->GetMeshCount() && size_t(i) < m_pkBoneTables->size(); ++i)
	{
		const CGrannyMesh* c_pkMesh = m_pkModel->GetMeshPointer(i);
		for (size_t b = 0; b < c_pkMesh->GetBoneBindingCount() && b < (*m_pkBoneTables)[size_t(i)].size() && vecBoxes.size() < PICK_CORNERS; ++b)
		{
			const CGrannyMesh::SBoneBinding& c_rk = c_pkMesh->GetBoneBinding(b);
			const SMatrix* c_pkBone = GetBoneMatrixPointer((*m_pkBoneTables)[size_t(i)][b]);
			SCorners k;
			k.kMin = Transform(SVector3(c_rk.afMin[0], c_rk.afMin[1], c_rk.afMin[2]), *c_pkBone);
			k.kMax = Transform(SVector3(c_rk.afMax[0], c_rk.afMax[1], c_rk.afMax[2]), *c_pkBone);
			for (const SVector3* p : {&k.kMin, &k.kMax})
			{
				kMin = SVector3(std::min(kMin.x, p->x), std::min(kMin.y, p->y), std::min(kMin.z, p->z));
				kMax = SVector3(std::max(kMax.x, p->x), std::max(kMax.y, p->y), std::max(kMax.z, p->z));
			}
			vecBoxes.push_back(k);
		}
	}
	// Without binding boxes the limits are turned into a huge box, and the hit on that box is the
	// answer.
	if (vecBoxes.empty())
	{
		kMin = SVector3(-10000000.0f, -10000000.0f, -10000000.0f);
		kMax = SVector3(10000000.0f, 10000000.0f, 10000000.0f);
	}
	float x, y, t;
	if (!IntersectBox(c_kIdentity, kMin.x, kMin.y, kMin.z, kMax.x, kMax.y, kMax.z, c_rkOrigin, c_rkDir, &x, &y, &t))
		return false;
	if (vecBoxes.empty())
	{
		*pfX = x;
		*pfY = y;
		*pfT = t;
		return true;
	}
	float fBest = 100000000.0f;
	bool bHit = false;
	for (const SCorners& c_rk : vecBoxes)
	{
		// Rotation may have swapped the corners, so each axis is sorted again: x values 3 and -2
		// become a.x = -2 and b.x = 3.
		const SVector3 a(std::min(c_rk.kMin.x, c_rk.kMax.x), std::min(c_rk.kMin.y, c_rk.kMax.y), std::min(c_rk.kMin.z, c_rk.kMax.z));
		const SVector3 b(std::max(c_rk.kMin.x, c_rk.kMax.x), std::max(c_rk.kMin.y, c_rk.kMax.y), std::max(c_rk.kMin.z, c_rk.kMax.z));
		// Keeps the smallest t, so the order of the boxes does not matter. Hits at or beyond the
		// starting limit do not count.
		if (IntersectBox(c_kIdentity, a.x, a.y, a.z, b.x, b.y, b.z, c_rkOrigin, c_rkDir, &x, &y, &t) && t < fBest)
		{
			fBest = t;
			*pfX = x;
			*pfY = y;
			*pfT = t;
			bHit = true;
		}
	}
	return bHit;
}

// ---------------------------------------------------------------------------------------------
// Motions

SMotionControl* CGrannyModelInstance::__CreateControl(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, float fClock, int iLoopCount, float fSpeed)
{
	// Returns null when the motion has no tracks bound for this model, so callers must be ready to
	// go on without a control.
	if (!c_rpkMotion || !m_pkModel || m_pkModel->GetBoneCount() == 0)
		return nullptr;
	const SBoundTrackGroup* c_pkBinding = c_rpkMotion->GetBoundTrackGroup(m_pkModel);
	if (!c_pkBinding)
		return nullptr;
	auto pkControl = std::make_unique<SMotionControl>();
	// The control shares ownership of the motion because the binding beside it is a plain pointer
	// obtained from that motion.
	pkControl->pkMotion    = c_rpkMotion;
	pkControl->c_pkBinding = c_pkBinding;
	pkControl->fClock      = fClock;
	pkControl->fSpeed      = fSpeed;
	pkControl->iLoopCount  = iLoopCount;
	pkControl->vecKnotCache.assign(size_t(m_pkModel->GetBoneCount()) * 3, 0);
	// Taken before the move. The control lives on the heap, so this address stays valid while the
	// list shifts its entries.
	SMotionControl* pk = pkControl.get();
	// The newest control goes to the front.
	m_vecControls.insert(m_vecControls.begin(), std::move(pkControl));
	return pk;
}

// Destroys the control, so pkControl is invalid afterwards. The current motion is forgotten first
// if it is the one removed, or m_pkCurrent would point to freed memory.
void CGrannyModelInstance::__RemoveControl(SMotionControl* pkControl)
{
	if (pkControl == m_pkCurrent)
	{
		m_pkCurrent = nullptr;
		m_pkCurrentMotion.reset();
	}
	m_vecControls.erase(std::remove_if(m_vecControls.begin(), m_vecControls.end(), [&](const auto& c_rpk) { return c_rpk.get() == pkControl; }), m_vecControls.end());
}

// The index moves on only when nothing was removed, because erasing shifts the next control into
// the same place.
void CGrannyModelInstance::__RemoveKilledControls()
{
	for (size_t i = 0; i < m_vecControls.size();)
	{
		SMotionControl* pk = m_vecControls[i].get();
		if (pk->bKillWhenDone && pk->fClock >= pk->fKillTime)
			__RemoveControl(pk);
		else
			++i;
	}
}

// Crossfades from the current motion to a new one. With the clock at 10 and a blend of 0.25, the
// old control eases out from 10 to 10.25 and is due for removal at 10.25, while the new one eases
// in over the same span. Needs a pose of its own, so it does nothing on a borrower.
void CGrannyModelInstance::ChangeMotion(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, float fBlendTime, int iLoopCount, float fSpeed)
{
	if (!m_pkModel || m_pkModel->GetBoneCount() == 0 || !m_pkWorldPose)
		return;
	const float t = m_fClock;
	SMotionControl* pkPrevious = m_pkCurrent;
	if (pkPrevious)
	{
		// The previous motion is already over, so it is removed and the new one starts without
		// easing in.
		if (pkPrevious->bKillWhenDone && pkPrevious->fClock >= pkPrevious->fKillTime)
		{
			__RemoveControl(pkPrevious);
			pkPrevious = nullptr;
		}
		else
		{
			pkPrevious->bEaseIn  = 0;
			pkPrevious->bEaseOut = 1;
			pkPrevious->fEaseOutStart = t;
			pkPrevious->fEaseOutEnd   = t + fBlendTime;
			pkPrevious->afEaseOutCurve[0] = 1.0f;
			pkPrevious->afEaseOutCurve[1] = 1.0f;
			pkPrevious->afEaseOutCurve[3] = 0.0f;
			// Lets the faded control be removed on its own once its clock reaches the end of the
			// blend.
			pkPrevious->bKillWhenDone = 1;
			pkPrevious->fKillTime     = t + fBlendTime;
		}
	}
	SMotionControl* pkNew = __CreateControl(c_rpkMotion, t, iLoopCount, fSpeed);
	if (!pkNew)
		return;
	m_pkCurrent = pkNew;
	m_pkCurrentMotion = c_rpkMotion;
	if (pkPrevious)
	{
		pkNew->bEaseIn = 1;
		if (fBlendTime > 0.0f)
		{
			pkNew->fEaseInStart = t;
			pkNew->fEaseInEnd   = t + fBlendTime;
			const float c_afCurve[4] = {0, 0, 1, 1};
			std::memcpy(pkNew->afEaseInCurve, c_afCurve, sizeof(c_afCurve));
		}
	}
}

// Switches without a blend. The new control's clock is set 0.3 s back, so its first advance covers
// that time as well: set at 5.0 with speed 1, an advance at 5.02 moves the motion by 0.32 s.
void CGrannyModelInstance::SetMotionPointer(const std::shared_ptr<CGrannyMotion>& c_rpkMotion, int iLoopCount, float fSpeed)
{
	if (!m_pkModel || m_pkModel->GetBoneCount() == 0)
		return;
	const float t = m_fClock;
	if (SMotionControl* pkPrevious = m_pkCurrent)
	{
		pkPrevious->bEaseIn = pkPrevious->bEaseOut = 0;
		pkPrevious->bKillWhenDone = 1;
		pkPrevious->fKillTime = t - 0.3f;
		// Removes the old control at once unless its clock lags more than 0.3 s behind. In that
		// case it stays until a later advance takes it past the kill time.
		if (pkPrevious->fClock >= pkPrevious->fKillTime)
			__RemoveControl(pkPrevious);
	}
	SMotionControl* pkNew = __CreateControl(c_rpkMotion, t - 0.3f, iLoopCount, fSpeed);
	if (!pkNew)
		return;
	m_pkCurrent = pkNew;
	m_pkCurrentMotion = c_rpkMotion;
}

// Takes over the other instance's current motion with its speed, loop count and local time, so
// both continue in step. Nothing changes when the other one is not playing. With bKillOther the
// other's control is removed even if no control could be made here.
void CGrannyModelInstance::CopyMotion(CGrannyModelInstance* pkOther, bool bKillOther)
{
	if (!pkOther || pkOther == this || !pkOther->IsMotionPlaying())
		return;
	SMotionControl* pkSource = pkOther->m_pkCurrent;
	// Holds the motion by a shared pointer, so it stays alive whichever controls are removed
	// below.
	const std::shared_ptr<CGrannyMotion> c_pkMotion = pkSource->pkMotion;
	const float c_fSpeed = pkSource->fSpeed, c_fLocal = pkSource->fLocalClock;
	const int c_iLoops = pkSource->iLoopCount;
	if (m_pkCurrent)
		__RemoveControl(m_pkCurrent);
	SMotionControl* pkNew = __CreateControl(c_pkMotion, m_fClock, c_iLoops, c_fSpeed);
	if (pkNew)
	{
		pkNew->fLocalClock = c_fLocal;
		pkNew->bEaseIn  = 1;
		pkNew->bEaseOut = 0;
		m_pkCurrent = pkNew;
		m_pkCurrentMotion = c_pkMotion;
	}
	if (bKillOther)
		pkOther->__RemoveControl(pkOther->m_pkCurrent);
}

// A control that has reached its kill time counts as stopped, even while it still waits in the
// list for removal.
bool CGrannyModelInstance::IsMotionPlaying() const
{
	return m_pkCurrent && !(m_pkCurrent->bKillWhenDone && m_pkCurrent->fClock >= m_pkCurrent->fKillTime);
}

// In the last round of a finite loop the motion stays at its end. An endless one wraps to its
// start at the next advance, because a full duration counts as one loop crossed.
void CGrannyModelInstance::SetMotionAtEnd()
{
	if (m_pkCurrent)
		m_pkCurrent->fLocalClock = m_pkCurrent->GetDuration();
}

// Moves only the instance's clock; the controls catch up in AdvanceTime.
void CGrannyModelInstance::AddElapsed(float fSeconds)
{
	m_fClock += fSeconds;
	m_fLastElapsed = fSeconds;
}

// Advances the controls at most once per step of 1/120 s ticks, and not at all for rate 0. At rate
// 30 a step is 4 ticks: after tick 60, a clock of 0.51 is tick 61 and is skipped (both give 15),
// while 0.54 is tick 64, gives 16 and advances.
void CGrannyModelInstance::AdvanceTime(int iUpdateRate)
{
	if (iUpdateRate == 0)
		return;
	// Rates above 120 would make the step 0; below 1 the division has no meaning.
	const int32_t c_iRate = std::clamp(iUpdateRate, 1, 120);
	// Whole ticks only, so some rates are rounded up: 50 gives 120 / 50 = 2 ticks, which is 60
	// updates a second.
	const int32_t c_iStep = 120 / c_iRate;
	const int32_t n = int32_t(std::floor(double(m_fClock) * 120.0));
	if (n > c_iStep && n / c_iStep == m_iStoredTick / c_iStep)
		return;
	m_iStoredTick = n;
	// Runs before the clocks move, so a control that reaches its kill time in this step is still
	// there for the next pose.
	__RemoveKilledControls();
	for (auto& rpk : m_vecControls)
	{
		SMotionControl& c = *rpk;
		// Measured from the control's own last clock, so time from skipped calls is made up here
		// and not lost.
		c.fLocalClock += (m_fClock - c.fClock) * c.fSpeed;
		c.fClock = m_fClock;
		const float fDuration = c.GetDuration();
		// Written as a negation so that a duration that is not a number is skipped along with zero
		// and negative ones.
		if (!(fDuration > 0.0f))
			continue;
		// The loops crossed. A quotient outside int, or not a number (a tiny duration in damaged
		// data), counts as INT32_MIN, what the x86 conversion gave, without the undefined conversion.
		const float c_fLoops = std::floor(c.fLocalClock / fDuration);
		int32_t k = c_fLoops >= -2147483648.0f && c_fLoops < 2147483648.0f ? int32_t(c_fLoops) : INT32_MIN;
		// Keeps a finite loop's index between 0 and its count - 1. With duration 2, count 3, index
		// 1 and local time 5, floor(2.5) = 2 is limited to 1, so the index becomes 2 and the local
		// time 3. Counts of 0 or less loop without end.
		if (c.iLoopCount > 0)
			k = std::clamp(k, -c.iLoopIndex, c.iLoopCount - 1 - c.iLoopIndex);
		if (k != 0)
		{
			// Wrapping, as the machine does: only a finite loop reads the index, and there k
			// stays within its count.
			c.iLoopIndex = int32_t(uint32_t(c.iLoopIndex) + uint32_t(k));
			c.fLocalClock -= float(k) * fDuration;
		}
	}
}

void CGrannyModelInstance::GetRootMotion(float fElapsed, float* pfTranslation, float* pfRotation) const
{
	::GetRootMotion(m_vecControls, fElapsed, pfTranslation, pfRotation);
}

// Moves the matrix by the root motion of the elapsed time. Only its translation row changes; the
// rotation obtained from GetRootMotion is not applied.
void CGrannyModelInstance::UpdateTransform(SMatrix* pkMatrix, float fElapsed) const
{
	if (!m_pkModel || m_pkModel->GetBoneCount() == 0)
	{
		TraceError("CGrannyModelIstance::UpdateTransform - model instance yok");
		return;
	}
	float t[3], r[3];
	GetRootMotion(fElapsed, t, r);
	const auto& m = pkMatrix->m;
	// Turns the step from the model's axes into the matrix's before adding it. For a matrix with a
	// quarter turn about z, row 0 is (0, 1, 0), so a step of (2, 0, 0) moves it by (0, 2, 0). Any
	// scale in the matrix scales the step as well.
	const float d[3] = {t[0] * m[0][0] + t[1] * m[1][0] + t[2] * m[2][0], t[0] * m[0][1] + t[1] * m[1][1] + t[2] * m[2][1],
	                    t[0] * m[0][2] + t[1] * m[1][2] + t[2] * m[2][2]};
	for (int c = 0; c < 3; ++c)
		pkMatrix->m[3][c] += d[c];
}
