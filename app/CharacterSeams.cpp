/*
 * Copies character positions, names and colours, the camera's rotation and guild names out of the
 * game's managers, and builds stand-alone preview characters for render targets. Manager lookups
 * first test that the manager exists, so a missing one gives false, an empty list or 0 and not a
 * crash. The results are copies, so a caller holds no pointer into a character. Preview models are
 * the exception: they are new objects that the caller receives.
 */
#include "app/CharacterSeams.h"

#include "actor/ActorInstance.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicMath.h"
#include "graphics/StateManager.h"
#include "social/PythonGuild.h"

#include <memory>

namespace
{
	// Null while no character manager exists, so callers test one pointer and need not ask
	// IsInstance themselves.
	CPythonCharacterManager* Characters()
	{
		return CPythonCharacterManager::IsInstance() ? &CPythonCharacterManager::Instance() : nullptr;
	}

	// A render target's preview: a character instance of its own (no VID, in no manager),
	// always visible, so no display limit or invisibility hides it.
	class CPreviewModel : public IRenderTargetModel
	{
	public:
		// After false the object is not usable; CreateModel then destroys it, so a half-made
		// preview does not reach the caller.
		bool Create(int iInstanceType, int iRace)
		{
			CInstanceBase::SCreateRecord kRecord;
			kRecord.m_bType  = uint8_t(iInstanceType);
			kRecord.m_dwRace = uint32_t(iRace);
			if (!m_kInstance.Create(kRecord))
				return false;
			m_kInstance.SetAlwaysVisible(true);
			m_kInstance.GetActorInstanceRef().SetAlpha(1.0f);
			return true;
		}

		void SetPixelPosition(float x, float y, float z) override { m_kInstance.SetPixelPosition(SVector3(x, y, z)); }
		void ClearAttachingEffect() override                      { m_kInstance.GetActorInstanceRef().ClearAttachingEffect(); }
		void RefreshMotionMode() override                         { m_kInstance.RefreshMotionMode(); }
		void SetLoopMotion(uint32_t dwMotion, float fBlendTime, float fSpeed) override
		{
			m_kInstance.GetActorInstanceRef().SetLoopMotion(uint16_t(dwMotion), fBlendTime, fSpeed);
		}
		void SetPreviewFlag() override                            { m_kInstance.SetAlwaysVisible(true); }
		void SetRotation(float fDegrees) override                 { m_kInstance.SetRotation(fDegrees); }
		void ChangeShape(uint32_t dwArmor) override               { m_kInstance.ChangeShape(dwArmor); }
		void ChangeHair(uint32_t dwHair) override                 { m_kInstance.ChangeHair(dwHair); }
		void ChangeWeapon(uint32_t dwWeapon) override             { m_kInstance.ChangeWeapon(dwWeapon); }
		// Advances one frame: the instance updates, then the rotation, then the horse's motion if
		// there is a horse actor, then the character's own motion. Transform comes last, once
		// rotation and motions have moved on. Deform and Render are separate calls.
		void Update() override
		{
			m_kInstance.Update();
			CActorInstance& rkActor = m_kInstance.GetActorInstanceRef();
			rkActor.RotationProcess();
			if (CActorInstance* pkHorse = m_kInstance.GetHorseActor())
				pkHorse->MotionProcess(false);
			rkActor.MotionProcess(false);
			m_kInstance.Transform();
		}
		void Deform() override { m_kInstance.Deform(); }
		void Show() override   { m_kInstance.GetActorInstanceRef().Show(); }
		void Render() override
		{
			// The preview has no map and so no character light: it shows the model's own colours.
			const bool c_bStates = CStateManager::IsInstance();
			// The answer is stored so that the save and the restore stay paired; a save without
			// its restore would leave lighting off for whatever is drawn next.
			if (c_bStates)
				CStateManager::Instance().SaveRenderState(D3DRS_LIGHTING, 0);
			m_kInstance.Render();
			if (c_bStates)
				CStateManager::Instance().RestoreRenderState(D3DRS_LIGHTING);
			// Attached effects are drawn after the model, with the former lighting state back in
			// place; without an effect manager only the model is drawn.
			if (!CEffectManager::IsInstance())
				return;
			for (const CActorInstance::SAttachingEffectInstance& c_rkEffect : m_kInstance.GetActorInstanceRef().GetAttachingEffectList())
				CEffectManager::Instance().RenderOne(c_rkEffect.dwEffectIndex);
		}

	private:
		CInstanceBase m_kInstance;
	};
}

bool CCharacterEffectSource::GetSelectedCharacterPosition(SVector3* pv3Out)
{
	CPythonCharacterManager* pkCharacters = Characters();
	CInstanceBase*           pkSelected   = pkCharacters ? pkCharacters->GetSelectedInstancePtr() : nullptr;
	// The output is written only on success, so on false the caller's vector keeps its value.
	if (!pkSelected || !pv3Out)
		return false;
	*pv3Out = pkSelected->GetActorPosition();
	return true;
}

bool CCharacterEffectSource::GetMainCharacterPosition(SVector3* pv3Out)
{
	CPythonCharacterManager* pkCharacters = Characters();
	CInstanceBase*           pkMain       = pkCharacters ? pkCharacters->GetMainInstancePtr() : nullptr;
	if (!pkMain || !pv3Out)
		return false;
	*pv3Out = pkMain->GetActorPosition();
	return true;
}

IRenderTargetModel* CCharacterModelFactory::CreateModel(int iInstanceType, int iRace)
{
	// A negative race would wrap in the unsigned conversion: -1 becomes 4294967295.
	if (iRace < 0)
		return nullptr;
	auto pkModel = std::make_unique<CPreviewModel>();
	if (!pkModel->Create(iInstanceType, iRace))
		return nullptr;
	// Ownership passes to the caller here; on the failing path above unique_ptr frees the model.
	return pkModel.release();
}

// Shared by the three character queries; pkOut must not be null. The record is reset before it is
// filled, so a reused one carries nothing over and fields not set here hold their defaults.
void CCharacterMiniMapSource::Describe(const CInstanceBase& c_rkInstance, SCharacter* pkOut)
{
	SVector3 kPosition;
	c_rkInstance.GetPixelPosition(&kPosition);
	*pkOut               = SCharacter();
	pkOut->dwVID         = c_rkInstance.GetVirtualID();
	pkOut->fX            = kPosition.x;
	pkOut->fY            = kPosition.y;
	pkOut->fRotation     = c_rkInstance.GetActorInstanceRef().GetRotation();
	pkOut->byActorType   = uint8_t(c_rkInstance.GetActorInstanceRef().GetActorType());
	pkOut->bPC           = c_rkInstance.IsPC();
	pkOut->bEnemy        = c_rkInstance.IsEnemy();
	pkOut->bAffectHidden = c_rkInstance.IsAffect(CInstanceBase::AFFECT_INVISIBILITY);
	pkOut->dwNameColorIndex = uint32_t(c_rkInstance.GetNameColorIndex());
	pkOut->strName       = c_rkInstance.GetNameString();
}

bool CCharacterMiniMapSource::GetMainCharacter(SCharacter* pkOut)
{
	CPythonCharacterManager* pkCharacters = Characters();
	CInstanceBase*           pkMain       = pkCharacters ? pkCharacters->GetMainInstancePtr() : nullptr;
	if (!pkMain || !pkOut)
		return false;
	Describe(*pkMain, pkOut);
	return true;
}

void CCharacterMiniMapSource::GetCharacters(std::vector<SCharacter>* pvecOut)
{
	// Emptied first, so that without a manager the caller gets an empty list and not the
	// characters of an earlier call.
	pvecOut->clear();
	CPythonCharacterManager* pkCharacters = Characters();
	if (!pkCharacters)
		return;
	for (const auto& c_rkPair : pkCharacters->GetInstances())
	{
		if (!c_rkPair.second)
			continue;
		// Appended first and filled in place, which saves copying the record.
		pvecOut->emplace_back();
		Describe(*c_rkPair.second, &pvecOut->back());
	}
}

bool CCharacterMiniMapSource::GetCharacter(uint32_t dwVID, SCharacter* pkOut)
{
	CPythonCharacterManager* pkCharacters = Characters();
	CInstanceBase*           pkInstance   = pkCharacters ? pkCharacters->GetInstancePtr(dwVID) : nullptr;
	if (!pkInstance || !pkOut)
		return false;
	Describe(*pkInstance, pkOut);
	return true;
}

uint32_t CCharacterMiniMapSource::GetIndexedNameColor(uint32_t dwIndex)
{
	// An index outside the table is white, as the instance's own lookup answers.
	const SVector4& c_rkColor = CInstanceBase::GetIndexedNameColor(dwIndex < CInstanceBase::NAMECOLOR_NUM ? int(dwIndex) : -1);
	return PackColorARGB(c_rkColor.x, c_rkColor.y, c_rkColor.z, c_rkColor.w);
}

float CCharacterMiniMapSource::GetCameraRotation()
{
	const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	// With no camera manager or no current camera the rotation is 0.
	return c_pkCamera ? c_pkCamera->GetRoll() : 0.0f;
}

bool CCharacterMiniMapSource::GetGuildName(uint32_t dwGuildID, std::string* pstrName)
{
	// The && stops before Instance() when there is no guild object; *pstrName is then left
	// untouched.
	return CPythonGuild::IsInstance() && CPythonGuild::Instance().GetGuildNameByID(dwGuildID, pstrName);
}
