// The character instance as the character manager drives it: the timed frame update, the
// fade-out, the display limit's flag, the pick tests and the select mark, the draw order key,
// the weapon traces, the collision display and the untextured shadow pass.
#include "game/InstanceBase.h"

#include "base/Profiler.h"
#include "base/Timer.h"
#include "game/PythonCharacterManager.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicDevice.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{
	constexpr uint32_t c_dwDisplayLimitExemptAffect = 7;
	constexpr uint32_t c_dwSelectExemptVirtualNumber = 13001;
	constexpr float    c_fFadeRate                  = 1.5f;	// alpha units a second
	constexpr float    c_fShadowRange               = 2500.0f;

	// Times one step of the frame update into the manager's step table while the profiler
	// samples this thread and the user asked for the steps (K4_CPU_STEPS); reads no clock
	// otherwise.
	class CFrameStep
	{
	public:
		explicit CFrameStep(uint32_t uStep) : m_uStep(uStep), m_qwStart(IsProfilerOn() && CGraphicDevice::IsCpuStepsOn() ? ProfileNow() : 0) {}
		~CFrameStep()
		{
			if (m_qwStart)
				CPythonCharacterManager::AddStepTicks(m_uStep, ProfileNow() - m_qwStart);
		}
		CFrameStep(const CFrameStep&)            = delete;
		CFrameStep& operator=(const CFrameStep&) = delete;

	private:
		uint32_t m_uStep;
		uint64_t m_qwStart;
	};

	uint32_t FrameMilliseconds() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }

	float FrameSeconds()
	{
		if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
			return pkApp->GetFrameElapsedTime();
		return CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
	}

}

// ---------------------------------------------------------------------------------------------
// The frame update

void CInstanceBase::FrameUpdate()
{
	++ms_dwUpdateCounter;
	// An instance registered without a build (no race) has nothing to move or animate.
	if (!IsBuilt())
		return;
	using M = CPythonCharacterManager;
	CActorInstance& rkActor = *m_pkActor;
	{ CFrameStep k(M::STEP_STATE);        ProcessCommandQueue(); }
	{ CFrameStep k(M::STEP_PHYSICS);      rkActor.UpdatePhysics(); }
	{ CFrameStep k(M::STEP_ROTATION);     rkActor.RotationProcess(); }
	{ CFrameStep k(M::STEP_COMBO);        rkActor.ProcessAttacking(); }
	{ CFrameStep k(M::STEP_ACCUMULATION); rkActor.MovementProcess(); }
	{
		CFrameStep k(M::STEP_HEIGHT);
		// The ground under a moving actor: the main instance asks every time, the others reuse
		// the height while they stay in the same 16 x 16 cell.
		if (rkActor.IsMoving() || rkActor.HasPendingOffset())
		{
			SVector3 kPosition;
			GetPixelPosition(&kPosition);
			m_dwHeightTime = FrameMilliseconds();
			const int32_t c_iCellX = int32_t(kPosition.x) >> 4, c_iCellY = int32_t(kPosition.y) >> 4;
			if (IsMainInstance() || !m_isHeightCacheValid || c_iCellX != m_iHeightCellX || c_iCellY != m_iHeightCellY)
			{
				m_fCachedHeight      = __GetBackgroundHeight(kPosition.x, kPosition.y);
				m_iHeightCellX       = c_iCellX;
				m_iHeightCellY       = c_iCellY;
				m_isHeightCacheValid = 1;
			}
			kPosition.z = m_fCachedHeight;
			SetPixelPosition(kPosition);
		}
	}
	{ CFrameStep k(M::STEP_ADVPOINT);     rkActor.UpdateAdvancingPointInstance(); }
	{ CFrameStep k(M::STEP_ATTACK);       ProcessAttackHits(); }
	{ CFrameStep k(M::STEP_MOVEMENT);     UpdateMovement(); }
	{ CFrameStep k(M::STEP_MOTION);       rkActor.MotionProcess(IsPC()); }
	{
		CFrameStep k(M::STEP_HORSE);
		if (IsMountingHorse())
			m_kHorse.pkHorse->MotionProcess(false);
	}
	{ CFrameStep k(M::STEP_COMBOPROC); }
	{ CFrameStep k(M::STEP_DAMAGE);       ProcessDamage(); }
}

// ---------------------------------------------------------------------------------------------
// Fading out

void CInstanceBase::DeleteBlendOut()
{
	// A fade still running (the fade-in of a new character) would set the alpha and, at its
	// end, the render mode back every frame and keep the fade-out from taking hold.
	// The fade-out starts from the alpha the character has: a stealthed one stays unseen.
	m_pkActor->StopAlphaFade();
	m_pkActor->SetBlendRenderMode();
	DetachTextTail();
	if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
		pkPlayer->NotifyDeletingCharacterInstance(GetVirtualID());
}

bool CInstanceBase::UpdateDeleting()
{
	FrameUpdate();
	Transform();
	const float c_fAlpha = m_pkActor->GetAlpha() - c_fFadeRate * FrameSeconds();
	m_pkActor->SetAlpha(c_fAlpha);
	return c_fAlpha >= 0.0f;
}

// ---------------------------------------------------------------------------------------------
// The display limit

bool CInstanceBase::IsDisplayLimitExempt() const
{
	if (IsAffect(c_dwDisplayLimitExemptAffect))
		return true;
	const uint32_t c_dwType = m_pkActor->GetActorType();
	return c_dwType == CActorInstance::TYPE_OBJECT || c_dwType == CActorInstance::TYPE_BUILDING || c_dwType == CActorInstance::TYPE_DOOR;
}

void CInstanceBase::SetHiddenByDisplayLimit(bool isHidden)
{
	if (!isHidden && !m_isHiddenByLimit)
		return;
	// One reason of the actor's: stealth keeps its effects hidden when the limit shows the body.
	m_isHiddenByLimit = isHidden;
	m_pkActor->SetAttachedEffectsHidden(CActorInstance::EFFECT_HIDE_DISPLAY_LIMIT, isHidden);
	if (IsMountingHorse())
		m_kHorse.pkHorse->SetAttachedEffectsHidden(CActorInstance::EFFECT_HIDE_DISPLAY_LIMIT, isHidden);
}

bool CInstanceBase::IsShow() const
{
	return m_pkActor->IsShow();
}

bool CInstanceBase::IsPushed() const
{
	return m_pkActor->IsPushed();
}

// ---------------------------------------------------------------------------------------------
// Picking

bool CInstanceBase::IntersectBodyModel(const SVector3& c_rkOrigin, const SVector3& c_rkDirection) const
{
	if (!m_pkActor->IsShow() || !IsBuilt() || m_pkActor->GetPartCount() == 0)
		return false;
	return m_pkActor->IntersectMainModel(c_rkOrigin, c_rkDirection);	// PART_MAIN is part 0
}

bool CInstanceBase::IsSelectEffectExempt() const
{
	return IsDead() || (m_pkActor->IsActorTypeFour() && m_dwVirtualNumber == c_dwSelectExemptVirtualNumber);
}

// ---------------------------------------------------------------------------------------------
// The transform's finishing half

void CInstanceBase::TransformFinish()
{
	m_pkActor->TransformFinish();
}

// ---------------------------------------------------------------------------------------------
// Drawing

CInstanceBase::SRenderSortKey CInstanceBase::GetRenderSortKey() const
{
	SRenderSortKey kKey;
	kKey.iTranslucent = m_pkActor->GetAlpha() < 1.0f ? 1 : 0;
	kKey.dwRace       = m_dwRace;
	kKey.dwShape      = m_dwShape;
	const CGrannyLODController* c_pkPart = m_pkActor->GetPart(CActorInstance::PART_MAIN);
	kKey.dwLOD        = c_pkPart ? c_pkPart->GetLODLevel() : 0;
	kKey.dwWeapon     = m_adwPartVnum[CActorInstance::PART_WEAPON];
	return kKey;
}

void CInstanceBase::RenderTrace()
{
	if (CanRender())
		m_pkActor->RenderTrace();
}

void CInstanceBase::RenderCollision()
{
	if (!CStateManager::IsInstance() || !IsBuilt())
		return;
	CStateManager& rkState = CStateManager::Instance();
	rkState.SaveRenderState(137, 0);	// lighting
	rkState.SaveRenderState(22, 1);		// no culling
	rkState.SaveRenderState(7, 0);		// no depth test
	// The shapes of the actor's attribute collision data first, then the spheres over them.
	for (size_t i = 0; i < m_pkActor->GetCollisionInstanceCount(); ++i)
		if (CBaseCollisionInstance* pkShape = m_pkActor->GetCollisionInstance(i))
			pkShape->Render(D3DFILL_SOLID);
	CScreen  kScreen;
	SVector3 kCenter;
	float    fRadius = 0.0f;
	m_pkActor->GetBoundingSphere(&kCenter, &fRadius);
	if (m_pkActor->IsShow())
		kScreen.SetDiffuseColor(1.0f, 1.0f, 0.0f);
	else
		kScreen.SetDiffuseColor(1.0f, 0.0f, 0.0f);
	kScreen.RenderCircle3d(kCenter.x, kCenter.y, kCenter.z, fRadius, 50);
	// The body spheres in blue, the defending spheres in green.
	const float c_aafColor[2][3] = {{0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
	const CActorInstance::TCollisionPointInstanceList* c_apkLists[2] = {&m_pkActor->GetBodySphereList(), &m_pkActor->GetDefendingSphereList()};
	for (int i = 0; i < 2; ++i)
	{
		kScreen.SetDiffuseColor(c_aafColor[i][0], c_aafColor[i][1], c_aafColor[i][2]);
		for (const CActorInstance::SCollisionPointInstance& c_rkSet : *c_apkLists[i])
			for (const SAttachedSphere& c_rkSphere : c_rkSet.vecSpheres)
				kScreen.RenderCircle3d(c_rkSphere.kCenter.x, c_rkSphere.kCenter.y, c_rkSphere.kCenter.z, c_rkSphere.fRadius, 50);
	}
	rkState.RestoreRenderState(7);
	rkState.RestoreRenderState(22);
	rkState.RestoreRenderState(137);
}

namespace
{
	// An actor that fades out casts no shadow.
	bool IsFadingOut(const CActorInstance& c_rk) { return c_rk.GetRenderMode() == CActorInstance::RENDER_MODE_BLEND && c_rk.GetAlpha() < 0.5f; }
}

bool CInstanceBase::CastsShadow() const
{
	if (m_pkActor->IsActorTypeFour() || !m_pkActor->IsShow() || !IsBuilt())
		return false;
	CInstanceBase* pkMain = __GetMainInstance();
	if (!pkMain || GetGroundDistanceTo(*pkMain) >= c_fShadowRange)
		return false;
	return !IsFadingOut(*m_pkActor) || (IsMountingHorse() && !IsFadingOut(*m_kHorse.pkHorse));
}

void CInstanceBase::GetShadowCasterSphere(SVector3* pkCenter, float* pfRadius) const
{
	// Around the actor's place on the ground: twice part 0's radius and 100 more reach over the
	// body standing on it, a weapon, a cape or a stretched limb (the box's own centre may still be
	// in the model's space before the first transform).
	SVector3 kBox;
	float    fRadius = 0.0f;
	m_pkActor->GetBoundingSphere(&kBox, &fRadius);
	fRadius = fRadius * 2.0f + 100.0f;
	const SVector3 c_kPlace = GetActorPosition();
	if (IsMountingHorse())
	{
		float fHorse = 0.0f;
		m_kHorse.pkHorse->GetBoundingSphere(&kBox, &fHorse);
		fRadius = std::max(fRadius, fHorse * 2.0f + 100.0f);
	}
	*pkCenter = c_kPlace;
	*pfRadius = fRadius;
}

void CInstanceBase::RenderUntextured()
{
	if (!CastsShadow())
		return;
	if (IsMountingHorse() && !IsFadingOut(*m_kHorse.pkHorse))
		m_kHorse.pkHorse->OnRenderPass6();
	if (!IsFadingOut(*m_pkActor))
		m_pkActor->OnRenderPass6();
}

float CInstanceBase::GetGroundDistanceTo(const CInstanceBase& c_rkOther) const
{
	const SVector3 c_kMine = GetActorPosition(), c_kOther = c_rkOther.GetActorPosition();
	const float    dx = c_kMine.x - c_kOther.x, dy = c_kMine.y - c_kOther.y;
	return std::sqrt(dx * dx + dy * dy);
}
