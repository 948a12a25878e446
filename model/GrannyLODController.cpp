/*
 * Keeps the detail levels of one part and forwards motion, pose, deform and draw calls to the
 * level shown. AddModel builds the levels and their common deform buffer, UpdateLODLevel picks one
 * from the distances, and SetCurrentModelInstance carries the motion over and rebinds the attached
 * parts. Motion reaches a hidden level only through that copy. Parent and child controllers point
 * at each other without owning, so Clear has to undo the links on both sides.
 */
#include "model/GrannyLODController.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"

#include <algorithm>
#include <cmath>

CDynamicPool<CGrannyLODController> CGrannyLODController::ms_kPool;

namespace
{
	const char c_szLoadLabel[] = "alt: yukleme";
}

CGrannyLODController::CGrannyLODController() = default;
CGrannyLODController::~CGrannyLODController() { Clear(); }

CGrannyLODController* CGrannyLODController::New() { return ms_kPool.Alloc(); }

void CGrannyLODController::Delete(CGrannyLODController* pk)
{
	if (!pk)
		return;
	// Instances, links and the deform buffer are given up before the object returns to the pool.
	pk->Clear();
	ms_kPool.Free(pk);
}

void CGrannyLODController::DestroyPool() { ms_kPool.Destroy(); }

void CGrannyLODController::Clear()
{
	// Must run while m_pkCurrent is still set: DetachModelInstance ignores a child without an
	// instance and would leave this one in the parent's list.
	if (m_pkParent)
		m_pkParent->DetachModelInstance(this);
	m_pkCurrent = nullptr;
	m_pkParent  = nullptr;
	for (CGrannyModelInstance* pk : m_kDeque)
		CGrannyModelInstance::Delete(pk);
	m_kDeque.clear();
	// Otherwise a later switch or Clear of a child would call into this controller.
	for (auto& [pkChild, c_strBone] : m_vecAttached)
		pkChild->m_pkParent = nullptr;
	m_vecAttached.clear();
	// Released after the instances that were drawing from it are gone.
	if (m_pkSharedDeformBuffer)
		ReleaseDynamicPNTBuffer(m_pkSharedDeformBuffer);
	m_pkSharedDeformBuffer = nullptr;
	m_fLODDistance = 0.0f;
	m_dwUpdateRate = 120;
	m_byLODLevel = 0;
}

// Models are added from full detail to coarsest. The first becomes the shown one and alone sets
// m_fLODDistance; a bad model index or a skeleton owner without models adds nothing.
void CGrannyLODController::AddModel(CGraphicThing* pkThing, int iModel, CGrannyLODController* pkSkeletonOwner)
{
	if (!pkThing || (pkSkeletonOwner && pkSkeletonOwner->m_kDeque.empty()))
		return;
	if (iModel < 0 || iModel >= pkThing->GetModelCount())
		return;
	CGrannyModel* pkModel = pkThing->GetModelPointer(iModel);
	CGrannyModelInstance* pkInstance = nullptr;
	{
		CLoadTimingScope kStep("alt LOD yeni instance + deform VB ayirma", c_szLoadLabel);
		pkInstance = CGrannyModelInstance::New();
		// A model skinned on the GPU needs no deform buffer. For the others one buffer serves all
		// levels and only grows: a need of 600 takes 1000 vertices, a next level of 900 fits, and
		// 1200 would replace it by 1500.
		const uint32_t c_uNeeded = pkModel->CanGpuSkin() && IsModelGpuSkinning() ? 0 : pkModel->GetDeformVertexCount();
		if (c_uNeeded > 0 && (!m_pkSharedDeformBuffer || m_pkSharedDeformBuffer->GetVertexCount() < c_uNeeded))
		{
			// The larger buffer replaces the old one for every instance of this part: none keeps
			// a buffer that went back to the pool.
			CGraphicVertexBuffer* pkNew = AcquireDynamicPNTBuffer(c_uNeeded);
			if (m_pkSharedDeformBuffer)
				ReleaseDynamicPNTBuffer(m_pkSharedDeformBuffer);
			m_pkSharedDeformBuffer = pkNew;
			for (CGrannyModelInstance* pk : m_kDeque)
				pk->SetDeformBuffer(pkNew);
		}
		// The address of the owner's current pointer is passed, not the instance, so the receiver
		// can read whichever level the owner shows at the time.
		pkInstance->SetLinkedModelPointer(pkModel, c_uNeeded > 0 ? m_pkSharedDeformBuffer : nullptr,
		                                  pkSkeletonOwner ? pkSkeletonOwner->GetCurrentInstanceSlot() : nullptr);
	}
	{
		CLoadTimingScope kStep("alt LOD DeformNoSkin + sinir kutusu", c_szLoadLabel);
		pkInstance->UpdateWorldPose(SMatrix());
		if (!m_pkCurrent)
		{
			m_pkCurrent = pkInstance;
			// Starts inside out; if GetBoundBox leaves it untouched, the extents are negative and
			// the shorter distance is chosen.
			SVector3 kMin(100000.0f, 100000.0f, 100000.0f), kMax(-100000.0f, -100000.0f, -100000.0f);
			pkInstance->GetBoundBox(&kMin, &kMax);
			const float c_fExtent = std::max({kMax.x - kMin.x, kMax.y - kMin.y, kMax.z - kMin.z});
			m_fLODDistance = c_fExtent < 500.0f ? 5000.0f : 25000.0f;
		}
	}
	m_kDeque.push_front(pkInstance);
}

// The child needs a model before it can be attached. An unknown bone or a missing own instance
// still records the link, and RefreshAttachedModelInstance looks the bone up again later.
void CGrannyLODController::AttachModelInstance(CGrannyLODController* pkChild, const char* c_szBoneName)
{
	if (!pkChild || !pkChild->m_pkCurrent)
		return;
	if (m_pkCurrent)
	{
		int iBone = 0;
		if (m_pkCurrent->GetBoneIndexByName(c_szBoneName, &iBone))
			pkChild->m_pkCurrent->SetParentBone(m_pkCurrent, iBone);
	}
	pkChild->m_pkParent = this;
	// Drops an earlier entry of the same child, so it is listed once, with its latest bone.
	m_vecAttached.erase(std::remove_if(m_vecAttached.begin(), m_vecAttached.end(), [&](const auto& c_rk) { return c_rk.first == pkChild; }), m_vecAttached.end());
	m_vecAttached.emplace_back(pkChild, c_szBoneName ? c_szBoneName : "");
}

void CGrannyLODController::DetachModelInstance(CGrannyLODController* pkChild)
{
	if (!pkChild || !pkChild->m_pkCurrent)
		return;
	if (m_pkCurrent)
		pkChild->m_pkCurrent->SetParentBone(nullptr, 0);
	m_vecAttached.erase(std::remove_if(m_vecAttached.begin(), m_vecAttached.end(), [&](const auto& c_rk) { return c_rk.first == pkChild; }), m_vecAttached.end());
	pkChild->m_pkParent = nullptr;
}

// Bones are searched by name again because the index belongs to the instance shown. A name that is
// not found leaves the child's parent bone as it was.
void CGrannyLODController::RefreshAttachedModelInstance()
{
	if (!m_pkCurrent)
		return;
	for (size_t i = 0; i < m_vecAttached.size(); ++i)
	{
		CGrannyLODController* pkChild = m_vecAttached[i].first;
		if (!pkChild->m_pkCurrent)
		{
			Tracenf("CGrannyLODController::RefreshAttachedModelInstance : m_AttachedModelDataVector[%d]->pkLODController->GetModelIntance()==NULL", int(i));
			continue;
		}
		int iBone = 0;
		if (m_pkCurrent->GetBoneIndexByName(m_vecAttached[i].second.c_str(), &iBone))
			pkChild->m_pkCurrent->SetParentBone(m_pkCurrent, iBone);
	}
}

// With fewer than two levels nothing changes, the update rate included. A target within 500 takes
// full detail at rate 120, before the force flags are looked at.
void CGrannyLODController::UpdateLODLevel(float fTargetDistance, float fEyeDistance)
{
	const size_t c_uCount = m_kDeque.size();
	if (c_uCount < 2)
		return;
	size_t uIndex = c_uCount - 1;
	if (fTargetDistance <= 500.0f)
		m_dwUpdateRate = 120;
	else
	{
		const float D = m_fLODDistance;
		const float c = D > 0.0f ? std::clamp(D - fEyeDistance, 0.0f, D) : 0.0f;
		// Falls from 120 at the eye to 30 at D and beyond, in steps of 10: D 5000 and eye 2000
		// give c 3000, then 84, rounded down to 80.
		m_dwUpdateRate = D > 0.0f ? uint32_t(std::floor((c * 90.0f / D + 30.0f) / 10.0f)) * 10u : 30u;
		if (D <= 5000.0f)
		{
			// Small models use fixed steps counted from the back: with four levels an eye distance
			// of 1600 gives g 2 and index 1. Too few levels end at index 0.
			const size_t g = fEyeDistance < 500.0f ? 0 : fEyeDistance < 1500.0f ? 1 : fEyeDistance < 2500.0f ? 2 : 3;
			uIndex = g >= c_uCount - 1 ? 0 : c_uCount - 1 - g;
		}
		else
		{
			// Large models split D evenly: 25000 over five levels is 5000 each, so eye 8000 gives
			// c 17000 and index 3. Eye 0 gives 5, which the min below brings back to 4.
			const float c_fBand = D / float(c_uCount);
			uIndex = c_fBand > 0.0f ? size_t(std::floor(c / c_fBand)) : 0;
		}
		if (CGraphicBase::ms_bForceFirstLOD)
			uIndex = 0;
		else if (CGraphicBase::ms_bForceLastLOD)
		{
			uIndex = c_uCount - 1;
			m_dwUpdateRate = 120;
		}
		uIndex = std::min(uIndex, c_uCount - 1);
	}
	m_byLODLevel = uint8_t(uIndex);
	CGrannyModelInstance* pkChosen = m_kDeque[uIndex];
	if (pkChosen == m_pkCurrent)
		return;
	// A switch also touches the parent and the attached parts. In deferred mode only the flag is
	// raised and m_pkCurrent stays, while m_byLODLevel already names the new level.
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	if (rkContext.bDeferred)
		rkContext.bSwitchPending = true;
	else
		SetCurrentModelInstance(pkChosen);
}

void CGrannyLODController::SetCurrentModelInstance(CGrannyModelInstance* pkInstance)
{
	if (!pkInstance || pkInstance == m_pkCurrent)
		return;
	// Copied while m_pkCurrent is still the old instance, so the new level continues the running
	// motion.
	pkInstance->CopyMotion(m_pkCurrent, true);
	m_pkCurrent = pkInstance;
	// Both directions need it: the children must hang on the new instance, and the parent must
	// bind the new instance to its bone.
	RefreshAttachedModelInstance();
	if (m_pkParent)
		m_pkParent->RefreshAttachedModelInstance();
}

// Only the shown level advances, at the rate UpdateLODLevel chose.
void CGrannyLODController::UpdateTime(float fElapsed)
{
	if (!m_pkCurrent)
		return;
	m_pkCurrent->AdvanceTime(int(m_dwUpdateRate));
	m_pkCurrent->AddElapsed(fElapsed);
}

void CGrannyLODController::SetMotion(const std::shared_ptr<CGrannyMotion>& c_rpk, int iLoopCount, float fSpeed)
{
	if (m_pkCurrent)
		m_pkCurrent->SetMotionPointer(c_rpk, iLoopCount, fSpeed);
}

void CGrannyLODController::ChangeMotion(const std::shared_ptr<CGrannyMotion>& c_rpk, float fBlendTime, int iLoopCount, float fSpeed)
{
	if (m_pkCurrent)
		m_pkCurrent->ChangeMotion(c_rpk, fBlendTime, iLoopCount, fSpeed);
}

void CGrannyLODController::SetMotionAtEnd()
{
	if (m_pkCurrent)
		m_pkCurrent->SetMotionAtEnd();
}

void CGrannyLODController::UpdateWorldPose(const SMatrix& c_rk)
{
	if (m_pkCurrent)
		m_pkCurrent->UpdateWorldPose(c_rk);
}

void CGrannyLODController::DeformDynamic(const SMatrix& c_rk)
{
	if (m_pkCurrent)
		m_pkCurrent->DeformDynamicBuffer(c_rk);
}

// Goes through each level, where DeformDynamic touches only the one shown.
void CGrannyLODController::SetAttachedDeform(const SMatrix& c_rk)
{
	for (CGrannyModelInstance* pk : m_kDeque)
		pk->DeformDynamicBuffer(c_rk);
}

void CGrannyLODController::RenderDeformedAndRigid()
{
	if (m_pkCurrent)
		m_pkCurrent->RenderDeformedAndRigid();
}

void CGrannyLODController::RenderSecondTexture()
{
	if (m_pkCurrent)
		m_pkCurrent->RenderSecondTexture();
}

void CGrannyLODController::RenderWithoutTexture()
{
	if (m_pkCurrent)
		m_pkCurrent->RenderWithoutTexture();
}

void CGrannyLODController::ResetFrameMarker()
{
	if (m_pkCurrent)
		m_pkCurrent->ResetFrameMarker();
}

// Without an instance the outputs stay as they were, so the caller should fill them first.
void CGrannyLODController::GetBoundBox(SVector3* pkMin, SVector3* pkMax) const
{
	if (m_pkCurrent)
		m_pkCurrent->GetBoundBox(pkMin, pkMax);
}

void CGrannyLODController::PrepareGpuSkinPalettes()
{
	if (m_pkCurrent)
		m_pkCurrent->PrepareGpuSkinPalettes();
}
