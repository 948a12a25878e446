/*
 * Places a set of model parts in the world and animates, bounds and draws them as one object.
 * Things are registered in slots, the first entry followed by its further detail levels, and
 * SetModelInstance feeds a slot to one part's CGrannyLODController; motions are registered by key
 * and started on the parts. Each update picks detail levels and advances the clocks, OnDeform
 * poses the parts with the instance transform, and the render passes draw them. Slots and parts
 * must be reserved before they are filled, and registered things are held by reference until
 * replaced or cleared.
 */
#include "model/GraphicThingInstance.h"
#include "model/GrannyLODController.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "graphics/AttributeInstance.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include <algorithm>
#include <cmath>

CDynamicPool<CGraphicThingInstance> CGraphicThingInstance::ms_kPool;

namespace
{
	// Treats v as a row vector with the translation in row 3 of the matrix. There is no divide by
	// w, so the matrix has to be affine.
	SVector3 Transform(const SVector3& v, const SMatrix& m)
	{
		return SVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
		                v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
		                v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]);
	}

	// Gives the log lines a printable name, since passing a null pointer to %s is undefined.
	const char* ImageName(const CGraphicImage* c_pk) { return c_pk ? c_pk->GetFileName() : "NULL"; }
}

void DestroyModelInstancePools()
{
	// Outermost pool first: clearing a thing instance hands its parts back through
	// CGrannyLODController::Delete, so the controller pool has to outlast the instances.
	CGraphicThingInstance::DestroyPool();
	CGrannyLODController::DestroyPool();
	CGrannyModelInstance::DestroyPool();
}

CGraphicThingInstance::CGraphicThingInstance() { OnInitialize(); }
CGraphicThingInstance::~CGraphicThingInstance() { OnClear(); }

CGraphicThingInstance* CGraphicThingInstance::New() { return ms_kPool.Alloc(); }

void CGraphicThingInstance::Delete(CGraphicThingInstance* pk)
{
	if (!pk)
		return;
	// The object goes back to the pool holding no parts or thing references and with its starting
	// values restored, so the next New does not inherit state from this use.
	pk->Clear();
	pk->OnClear();
	pk->Initialize();
	ms_kPool.Free(pk);
}

void CGraphicThingInstance::DestroyPool() { ms_kPool.Destroy(); }

int CGraphicThingInstance::OnInitialize()
{
	CGraphicObjectInstance::OnInitialize();
	m_bDeformed = 0;
	m_fLocalTime = m_fPreviousLocalTime = m_fDelay = m_fLastElapsed = 0.0f;
	// Starting value for the running average kept by UpdateTime, so the first frames are smoothed
	// from 0.03 s and not from zero.
	m_fAverageElapsed = 0.03f;
	// A negative radius means not computed yet; GetBoundingSphere fills it in on its first call.
	m_fRadius = -1.0f;
	m_kCenter = SVector3(0, 0, 0);
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->ResetFrameMarker();
	return 0;
}

void CGraphicThingInstance::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
{
	// The box starts inverted. If there is no part 0 to fill it, the ends cancel in the centre
	// formula below and the centre becomes the instance's own origin.
	SVector3 kMin(100000.0f, 100000.0f, 100000.0f), kMax(-100000.0f, -100000.0f, -100000.0f);
	if (!m_vecParts.empty() && m_vecParts[0])
		m_vecParts[0]->GetBoundBox(&kMin, &kMax);
	if (m_fRadius < 0.0f)
	{
		const SVector3 d(kMax.x - kMin.x, kMax.y - kMin.y, kMax.z - kMin.z);
		// Half the box diagonal plus a margin of 50. A box of 100 x 200 x 200 has a diagonal of
		// 300, so the radius is 150 + 50 = 200. The value is kept until OnInitialize resets it,
		// while the centre is worked out again on each call.
		m_fRadius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f + 50.0f;
	}
	*pfRadius   = m_fRadius;
	*pv3Center  = Transform(SVector3((kMin.x + kMax.x) * 0.5f, (kMin.y + kMax.y) * 0.5f, (kMin.z + kMax.z) * 0.5f), GetTransform());
}

void CGraphicThingInstance::OnRender()
{
	// Nothing is drawn until OnDeform has run once since OnInitialize, because the parts have no
	// deformed pose before that.
	if (!m_bDeformed)
		return;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->RenderDeformedAndRigid();
}

void CGraphicThingInstance::OnRenderPass5()
{
	if (!m_bDeformed)
		return;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->RenderSecondTexture();
}

void CGraphicThingInstance::OnRenderPass6()
{
	if (!m_bDeformed)
		return;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->RenderWithoutTexture();
}

// Unlike the passes above, this one does not look at m_bDeformed; a part only needs a model
// instance to be drawn.
void CGraphicThingInstance::OnRenderPass7()
{
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->RenderDeformedAndRigid();
}

void CGraphicThingInstance::OnRenderPass8() { OnRenderPass7(); }

void CGraphicThingInstance::__ClearParts()
{
	for (CGrannyLODController*& rpk : m_vecParts)
	{
		CGrannyLODController::Delete(rpk);
		rpk = nullptr;
	}
	m_vecParts.clear();
}

// Gives back the one reference held for each slot entry and each motion key. The slots themselves
// stay, now empty, so their count is unchanged.
void CGraphicThingInstance::__ClearThings()
{
	for (std::vector<CGraphicThing*>& rvec : m_vecThingSlots)
	{
		for (CGraphicThing* pk : rvec)
			pk->Release();
		rvec.clear();
	}
	for (auto& [dwKey, pk] : m_kMapMotion)
		pk->Release();
	m_kMapMotion.clear();
}

void CGraphicThingInstance::OnClear()
{
	// Parts go first, because their models come from the things; releasing the things earlier
	// could take those models away while the parts still refer to them.
	__ClearParts();
	__ClearThings();
	m_vecThingSlots.clear();
}

void CGraphicThingInstance::OnUpdate()
{
	// The detail level is settled before the clock moves, so the elapsed time reaches the
	// controllers after their level for this frame has been chosen.
	UpdateLODLevel();
	UpdateTime();
}

void CGraphicThingInstance::OnDeform()
{
	// Opens the m_bDeformed gate of OnRender, OnRenderPass5 and OnRenderPass6. It stays open until
	// OnInitialize closes it.
	m_bDeformed = 1;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->DeformDynamic(GetTransform());
}

void CGraphicThingInstance::OnUpdateCollisionData(const CStaticCollisionDataVector* c_pkData)
{
	if (!c_pkData)
		return;
	for (const SCollisionShapeRecord& c_rk : *c_pkData)
		BuildCollisionData(c_rk, GetTransform());
}

void CGraphicThingInstance::OnUpdateHeightInstance(CAttributeInstance*) {}

bool CGraphicThingInstance::OnGetObjectHeight(float fX, float fY, float* pfHeight)
{
	// Without a height instance the result is false and *pfHeight is not written, so callers must
	// test the result first.
	CAttributeInstance* pk = GetHeightInstance();
	return pk && pk->GetHeight(fX, fY, pfHeight);
}

// Transforms the eight corners of the merged local box and takes their extremes. Moving just the
// two end points would give a wrong box as soon as the instance is rotated.
void CGraphicThingInstance::UpdateWorldBoundBox()
{
	SVector3 kMin, kMax;
	GetBoundBox(&kMin, &kMax);
	m_kWorldMin = SVector3(1e30f, 1e30f, 1e30f);
	m_kWorldMax = SVector3(-1e30f, -1e30f, -1e30f);
	for (int i = 0; i < 8; ++i)
	{
		// The low three bits of i choose the max or min end per axis: i = 5 is binary 101, which
		// picks max x, min y and max z.
		const SVector3 c((i & 1) ? kMax.x : kMin.x, (i & 2) ? kMax.y : kMin.y, (i & 4) ? kMax.z : kMin.z);
		m_akWorldCorners[i] = Transform(c, GetTransform());
		const SVector3& w = m_akWorldCorners[i];
		m_kWorldMin = SVector3(std::min(m_kWorldMin.x, w.x), std::min(m_kWorldMin.y, w.y), std::min(m_kWorldMin.z, w.z));
		m_kWorldMax = SVector3(std::max(m_kWorldMax.x, w.x), std::max(m_kWorldMax.y, w.y), std::max(m_kWorldMax.z, w.z));
	}
}

// Measures part 0 alone, whereas GetBoundBox merges the parts. The box stays in model space, but
// m_kCenter is stored in world space through the transform of this moment.
bool CGraphicThingInstance::GetLocalBoundBox(SVector3* pkMin, SVector3* pkMax)
{
	SVector3 kMin(100000.0f, 100000.0f, 100000.0f), kMax(-100000.0f, -100000.0f, -100000.0f);
	if (!m_vecParts.empty() && m_vecParts[0])
		m_vecParts[0]->GetBoundBox(&kMin, &kMax);
	m_kLocalMin = kMin;
	m_kLocalMax = kMax;
	*pkMin = kMin;
	*pkMax = kMax;
	m_kCenter = Transform(SVector3((kMin.x + kMax.x) * 0.5f, (kMin.y + kMax.y) * 0.5f, (kMin.z + kMax.z) * 0.5f), GetTransform());
	return true;
}

// Existing parts are deleted first, so reserving again discards the models and motions set on
// them. SetModelInstance has to be called afresh for the new parts.
void CGraphicThingInstance::ReserveModelInstance(int iCount)
{
	__ClearParts();
	for (int i = 0; i < iCount; ++i)
		m_vecParts.push_back(CGrannyLODController::New());
}

void CGraphicThingInstance::ReserveModelThing(int iCount)
{
	if (iCount < 0)
		return;
	// The slots hold plain pointers, so the references in the slots about to be cut are released
	// by hand before the resize. Going from 5 slots to 3 releases the things in slots 3 and 4;
	// growing skips this loop and adds empty slots.
	for (size_t i = size_t(iCount); i < m_vecThingSlots.size(); ++i)
		for (CGraphicThing* pk : m_vecThingSlots[i])
			pk->Release();
	m_vecThingSlots.resize(size_t(iCount));
}

// Replaces the whole content of the slot, including detail levels added by RegisterLODThing, so it
// must be called before those are added. A null thing just empties the slot. Parts already built
// from the slot change only at the next SetModelInstance.
void CGraphicThingInstance::RegisterModelThing(int iSlot, CGraphicThing* pkThing)
{
	if (!CheckModelThingIndex(iSlot))
	{
		TraceError("CGraphicThingInstance::RegisterModelThing(iModelThing=%d, pModelThing=%s)\n", iSlot, pkThing ? pkThing->GetFileName() : "NULL");
		return;
	}
	for (CGraphicThing* pk : m_vecThingSlots[size_t(iSlot)])
		pk->Release();
	m_vecThingSlots[size_t(iSlot)].clear();
	if (pkThing)
	{
		pkThing->AddRef();
		m_vecThingSlots[size_t(iSlot)].push_back(pkThing);
	}
}

void CGraphicThingInstance::RegisterLODThing(int iSlot, CGraphicThing* pkThing)
{
	if (!CheckModelThingIndex(iSlot) || !pkThing)
		return;
	pkThing->AddRef();
	// The position in the slot is the order in which SetModelInstance passes the things to
	// AddModel.
	m_vecThingSlots[size_t(iSlot)].push_back(pkThing);
}

void CGraphicThingInstance::RegisterMotionThing(uint32_t dwMotionKey, CGraphicThing* pkThing)
{
	if (!pkThing)
		return;
	// The new reference is taken before the old one is released. If the same thing is registered
	// again under its key, its count goes from 1 to 2 and back to 1 and never touches zero.
	pkThing->AddRef();
	auto it = m_kMapMotion.find(dwMotionKey);
	if (it != m_kMapMotion.end())
	{
		it->second->Release();
		it->second = pkThing;
	}
	else
		m_kMapMotion.emplace(dwMotionKey, pkThing);
}

// Fills a part with model iModel of each thing in the slot, one AddModel call per detail level. An
// iSkeletonPart of -1 gives the part no owner; any other value names the part whose controller is
// passed along as the skeleton owner.
bool CGraphicThingInstance::SetModelInstance(int iPart, int iSlot, int iModel, int iSkeletonPart)
{
	if (!CheckModelInstanceIndex(iPart) || !CheckModelThingIndex(iSlot))
	{
		TraceError("CGraphicThingInstance::SetModelInstance(iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n", iPart, iSlot, iModel);
		return false;
	}
	CGrannyLODController* pkPart = m_vecParts[size_t(iPart)];
	if (!pkPart)
		return false;
	CGrannyLODController* pkOwner = nullptr;
	if (iSkeletonPart != -1)
	{
		if (!CheckModelInstanceIndex(iSkeletonPart))
		{
			TraceError("CGraphicThingInstance::SetModelInstanceByOtherSkeletonInstance(iSkelInstance=%d, iDstModelInstance=%d, pModelThing=%d, iSrcModel=%d)\n",
			           iSkeletonPart, iPart, iSlot, iModel);
			return false;
		}
		pkOwner = m_vecParts[size_t(iSkeletonPart)];
		if (!pkOwner)
			return false;
	}
	// Cleared only after the indices and the owner have been checked, so a rejected call leaves
	// the part as it was. An empty slot leaves the part without models and still returns true.
	pkPart->Clear();
	for (CGraphicThing* pkThing : m_vecThingSlots[size_t(iSlot)])
	{
		if (!pkThing)
			return false;
		pkPart->AddModel(pkThing, iModel, pkOwner);
	}
	return true;
}

void CGraphicThingInstance::AttachModelInstance(int iDstPart, const char* c_szBoneName, int iSrcPart)
{
	AttachModelInstance(iDstPart, c_szBoneName, *this, iSrcPart);
}

void CGraphicThingInstance::AttachModelInstance(int iDstPart, const char* c_szBoneName, CGraphicThingInstance& rkOther, int iSrcPart)
{
	// The two indices are checked against different instances, as iSrcPart counts the parts of
	// rkOther.
	if (!CheckModelInstanceIndex(iDstPart) || !rkOther.CheckModelInstanceIndex(iSrcPart))
	{
		TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, c_szBoneName=%s, iSrcModelInstance=%d)", iDstPart, c_szBoneName ? c_szBoneName : "", iSrcPart);
		return;
	}
	m_vecParts[size_t(iDstPart)]->AttachModelInstance(rkOther.m_vecParts[size_t(iSrcPart)], c_szBoneName);
}

void CGraphicThingInstance::DetachModelInstance(int iDstPart, CGraphicThingInstance& rkOther, int iSrcPart)
{
	if (!CheckModelInstanceIndex(iDstPart) || !rkOther.CheckModelInstanceIndex(iSrcPart))
	{
		TraceError("CGraphicThingInstance::AttachModelInstance(iDstModelInstance=%d, iSrcModelInstance=%d)", iDstPart, iSrcPart);
		return;
	}
	m_vecParts[size_t(iDstPart)]->DetachModelInstance(rkOther.m_vecParts[size_t(iSrcPart)]);
}

void CGraphicThingInstance::UpdateLODLevel()
{
	// Without a current camera the parts keep the level they have.
	CCamera* pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!pkCamera)
	{
		TraceError("CGraphicThingInstance::UpdateLODLevel - GetCurrentCamera() == NULL");
		return;
	}
	const SVector3& c_rkPos = GetPosition();
	const SVector3& c_rkTarget = pkCamera->GetTarget();
	const SVector3& c_rkEye = pkCamera->GetEye();
	const float dx = c_rkTarget.x - c_rkPos.x, dy = c_rkTarget.y - c_rkPos.y;
	// Two distances are passed on: from the camera target in the ground plane, and from the eye in
	// all three axes. With a target offset of (300, 400) the first is 500 whatever the height
	// difference.
	const float c_fD1 = std::sqrt(dx * dx + dy * dy);
	const float ex = c_rkEye.x - c_rkPos.x, ey = c_rkEye.y - c_rkPos.y, ez = c_rkEye.z - c_rkPos.z;
	const float c_fD2 = std::sqrt(ex * ex + ey * ey + ez * ez);
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->UpdateLODLevel(c_fD1, c_fD2);
}

void CGraphicThingInstance::UpdateTime()
{
	float e = CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
	// A pending delay uses up elapsed time before the animation moves. With a delay of 0.05 and
	// frames of 0.03, the first frame leaves 0.02 and advances nothing; the second uses up that
	// 0.02 and advances by 0.01.
	if (e < m_fDelay)
	{
		m_fDelay -= e;
		e = 0.0f;
	}
	else
	{
		e -= m_fDelay;
		m_fDelay = 0.0f;
	}
	m_fPreviousLocalTime = m_fLocalTime;
	m_fLastElapsed = e;
	m_fLocalTime += e;
	// Moves the average a quarter of the way to the new value: from 0.03, a frame of 0.05 gives
	// 0.035.
	m_fAverageElapsed += (e - m_fAverageElapsed) * 0.25f;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->UpdateTime(e);
}

// The deferred counterpart of OnUpdate for a thread's deform context. Levels are evaluated only if
// the context is deferred and no switch is pending.
bool CGraphicThingInstance::UpdateLODAndTime()
{
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	if (rkContext.bDeferred && !rkContext.bSwitchPending)
		UpdateLODLevel();
	rkContext.bDeferred = false;
	// Read again after the level pass. With a switch pending it returns false before UpdateTime,
	// so neither the delay nor the local clock has used up this frame's time.
	if (rkContext.bSwitchPending)
		return false;
	UpdateTime();
	return true;
}

void CGraphicThingInstance::GetBoundBox(SVector3* pkMin, SVector3* pkMax) const
{
	*pkMin = SVector3(100000.0f, 100000.0f, 100000.0f);
	*pkMax = SVector3(-100000.0f, -100000.0f, -100000.0f);
	// The same two vectors go through each part in turn, so they build up one box. Parts without a
	// model instance are left out.
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->GetBoundBox(pkMin, pkMax);
}

bool CGraphicThingInstance::GetPartBoundBox(int iPart, SVector3* pkMin, SVector3* pkMax) const
{
	*pkMin = SVector3(100000.0f, 100000.0f, 100000.0f);
	*pkMax = SVector3(-100000.0f, -100000.0f, -100000.0f);
	// The outputs already hold the inverted box here, so after a false result they must not be
	// used as a size.
	const CGrannyLODController* c_pk = GetPart(iPart);
	if (!c_pk || !c_pk->HasModelInstance())
		return false;
	c_pk->GetBoundBox(pkMin, pkMax);
	return true;
}

float CGraphicThingInstance::GetHeight() const
{
	SVector3 kMin, kMax;
	if (!GetPartBoundBox(0, &kMin, &kMax))
		return 0.0f;
	return kMax.z - kMin.z;
}

// Returns false and leaves *pkOut untouched when the part has no model instance;
// GetBoneWorldPosition relies on this to give up early.
bool CGraphicThingInstance::GetBoneMatrix(int iPart, int iBone, SMatrix* pkOut) const
{
	const CGrannyLODController* c_pk = GetPart(iPart);
	if (!c_pk || !c_pk->HasModelInstance())
		return false;
	*pkOut = *c_pk->GetModelInstance()->GetBoneMatrixPointer(iBone);
	return true;
}

bool CGraphicThingInstance::GetSkinningMatrix(int iPart, int iBone, SMatrix* pkOut) const
{
	const CGrannyLODController* c_pk = GetPart(iPart);
	if (!c_pk || !c_pk->HasModelInstance())
		return false;
	*pkOut = *c_pk->GetModelInstance()->GetSkinningMatrixPointer(iBone);
	return true;
}

void CGraphicThingInstance::GetBoneWorldPosition(const SThingAttachingData& c_rk, CGraphicObjectInstance* pkObject) const
{
	if (!pkObject)
		return;
	SMatrix kMatrix = c_rk.kLocal;
	// An iBone of -1 means the local matrix is relative to the instance itself and no bone is
	// looked up. If a bone is asked for but its part has no model, the object keeps its previous
	// transform.
	if (c_rk.iBone != -1)
	{
		SMatrix kBone;
		if (!GetBoneMatrix(c_rk.iPart, c_rk.iBone, &kBone))
			return;
		MatrixMultiply(&kMatrix, kBone, c_rk.kLocal);
	}
	SMatrix kWorld;
	MatrixMultiply(&kWorld, kMatrix, GetTransform());
	pkObject->SetTransform(kWorld);
}

void CGraphicThingInstance::UpdatePartTransform(SMatrix* pkMatrix, float fElapsed, int iPart) const
{
	const CGrannyLODController* c_pk = GetPart(iPart);
	if (c_pk && c_pk->HasModelInstance())
		c_pk->GetModelInstance()->UpdateTransform(pkMatrix, fElapsed);
}

void CGraphicThingInstance::PrepareGpuSkinPalettes()
{
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->PrepareGpuSkinPalettes();
}

// Updates only the world pose of the parts. It does not set m_bDeformed, so it does not by itself
// let OnRender draw.
void CGraphicThingInstance::DeformNoSkin()
{
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->UpdateWorldPose(GetTransform());
}

void CGraphicThingInstance::SetMaterialImagePointer(int iPart, const char* c_szImageName, CGraphicImage* pkImage)
{
	if (!CheckModelInstanceIndex(iPart))
	{
		TraceError("CGraphicThingInstance::SetMaterialImagePointer(ePart(%d)<uPartCount(%d), c_szImageName=%s, pImage=%s) - ePart OUT OF RANGE",
		           iPart, int(m_vecParts.size()), c_szImageName ? c_szImageName : "", ImageName(pkImage));
		return;
	}
	CGrannyLODController* pk = m_vecParts[size_t(iPart)];
	if (!pk)
	{
		TraceError("CGraphicThingInstance::SetMaterialImagePointer(ePart(%d), c_szImageName=%s, pImage=%s) - ePart Data is NULL", iPart, c_szImageName ? c_szImageName : "", ImageName(pkImage));
		return;
	}
	// Applied to the palette of each detail level, so the replaced image is still in place after
	// the part switches level.
	for (size_t i = 0; i < pk->GetLODCount(); ++i)
		pk->GetLODInstance(i)->GetMaterialPalette().SetMaterialImagePointer(c_szImageName, pkImage);
}

void CGraphicThingInstance::SetMaterialData(int iPart, const char* c_szImageName, const SMaterialData& c_rkData)
{
	if (!CheckModelInstanceIndex(iPart))
	{
		TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", iPart, int(m_vecParts.size()));
		return;
	}
	CGrannyLODController* pk = m_vecParts[size_t(iPart)];
	if (!pk)
	{
		TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)) - ePart Data is NULL", iPart);
		return;
	}
	// Each level has its own palette, so the data is written to all of them and not just to the
	// one now shown.
	for (size_t i = 0; i < pk->GetLODCount(); ++i)
		pk->GetLODInstance(i)->GetMaterialPalette().SetMaterialData(c_szImageName, c_rkData);
}

void CGraphicThingInstance::SetSpecularInfo(int iPart, const char* c_szImageName, int iMode, float fPower)
{
	if (!CheckModelInstanceIndex(iPart))
	{
		TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", iPart, int(m_vecParts.size()));
		return;
	}
	CGrannyLODController* pk = m_vecParts[size_t(iPart)];
	if (!pk)
	{
		TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)) - ePart Data is NULL", iPart);
		return;
	}
	for (size_t i = 0; i < pk->GetLODCount(); ++i)
		pk->GetLODInstance(i)->GetMaterialPalette().SetSpecularInfo(c_szImageName, iMode, fPower);
}

// The first thing of slot 0, or null if there is none. No reference is added, so a caller that
// keeps the pointer must take its own.
CGraphicThing* CGraphicThingInstance::GetBaseThing() const
{
	return !m_vecThingSlots.empty() && !m_vecThingSlots[0].empty() ? m_vecThingSlots[0][0] : nullptr;
}

bool CGraphicThingInstance::SetMotion(uint32_t dwMotionKey, float fBlendTime, int iLoopCount, float fSpeed)
{
	auto it = m_kMapMotion.find(dwMotionKey);
	if (it == m_kMapMotion.end())
		return false;
	// Only the first motion of the thing is played. An unknown key or a thing without motions
	// returns false before a part is touched, so whatever is playing goes on.
	std::shared_ptr<CGrannyMotion> pkMotion = it->second->GetMotionPointer(0);
	if (!pkMotion)
		return false;
	// Parts 1 and 3 are skipped here and keep their own motion; SetMotionAtOnce does include them.
	for (size_t i = 0; i < m_vecParts.size(); ++i)
		if (i != 1 && i != 3 && m_vecParts[i] && m_vecParts[i]->HasModelInstance())
			m_vecParts[i]->ChangeMotion(pkMotion, fBlendTime, iLoopCount, fSpeed);
	return true;
}

void CGraphicThingInstance::SetLocalTime(float fSeconds)
{
	// The old time is kept as the previous one, so the pair spans the jump. The delay, the last
	// elapsed time and the average stay as they were.
	m_fPreviousLocalTime = m_fLocalTime;
	m_fLocalTime = fSeconds;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->GetModelInstance()->SetClock(fSeconds);
}

CGraphicThing* CGraphicThingInstance::GetMotionThing(uint32_t dwMotionKey) const
{
	auto it = m_kMapMotion.find(dwMotionKey);
	return it == m_kMapMotion.end() ? nullptr : it->second;
}

// Starts the motion without a blend time, on each part that has a model instance. True means the
// motion was found, even if no part could play it.
bool CGraphicThingInstance::SetMotionAtOnce(uint32_t dwMotionKey, int iLoopCount, float fSpeed)
{
	CGraphicThing* pkThing = GetMotionThing(dwMotionKey);
	std::shared_ptr<CGrannyMotion> pkMotion = pkThing ? pkThing->GetMotionPointer(0) : nullptr;
	if (!pkMotion)
		return false;
	for (CGrannyLODController* pk : m_vecParts)
		if (pk && pk->HasModelInstance())
			pk->SetMotion(pkMotion, iLoopCount, fSpeed);
	return true;
}

void CGraphicThingInstance::SetMotionAtEnd()
{
	for (CGrannyLODController* pk : m_vecParts)
		if (pk)
			pk->SetMotionAtEnd();
}

bool CGraphicThingInstance::IntersectMainModel(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const
{
	const CGrannyLODController* c_pkPart  = GetPart(0);
	const CGrannyModelInstance* c_pkModel = c_pkPart ? c_pkPart->GetModelInstance() : nullptr;
	SMatrix kInverse;
	// A transform that cannot be inverted, such as one with a zero scale, counts as no hit.
	if (!c_pkModel || !MatrixInverse(&kInverse, nullptr, GetTransform()))
		return false;
	SVector3 kOrigin, kDirection;
	// The ray is brought into the model's space instead of moving the model. The origin takes the
	// translation and the direction does not: for an instance moved by (100, 0, 0), the origin
	// (100, 0, 50) becomes (0, 0, 50) and the direction is unchanged.
	Vec3TransformCoord(&kOrigin, c_rkOrigin, kInverse);
	Vec3TransformNormal(&kDirection, c_rkDirection, kInverse);
	float fX = 0.0f, fY = 0.0f, fT = 0.0f;
	return c_pkModel->GetWorldPointIntersection(kOrigin, kDirection, &fX, &fY, &fT);
}
