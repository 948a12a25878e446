// Skill use: whether the player may use a skill now, its target and the extra targets, the
// motion, the use request and the cool-down the interface shows; toggle skills through the
// affects, the combo flag, guild skills and the quick-bar slots.
#include "game/PythonPlayer.h"

#include "actor/FlyTarget.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "game/AbstractGuild.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayerEventHandler.h"
#include "game/PythonSkill.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractChat.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
	// " [ALERT] 동료에게 사용하는 기술임에도 적에게 타겟팅 되어있어서 자신에게로 재설정" in code page 949.
	const char c_szAllianceSelfTarget[] = " [ALERT] \xB5\xBF\xB7\xE1\xBF\xA1\xB0\xD4 \xBB\xE7\xBF\xEB\xC7\xCF\xB4\xC2 \xB1\xE2\xBC\xFA\xC0\xD3\xBF\xA1\xB5\xB5 \xC0\xFB\xBF\xA1\xB0\xD4 \xC5\xB8\xB0\xD9\xC6\xC3 \xB5\xC7\xBE\xEE\xC0\xD6\xBE\xEE\xBC\xAD \xC0\xDA\xBD\xC5\xBF\xA1\xB0\xD4\xB7\xCE \xC0\xE7\xBC\xB3\xC1\xA4";

	using SSkillData = CPythonSkill::SSkillData;

	enum
	{
		ITEM_EMPTY_BOTTLE    = 27995,
		ITEM_POISON_BOTTLE   = 27996,
		AFFECT_SKILL_RESERVE = 31,	// a skill reserved by click
		WEAPON_ARROW         = 6,
		// Also stands for an empty hand: __GetWeaponSubType returns it when no weapon part is worn
		// or its item data can't be found. The weapon check then tests bit 8 of dwNeedWeapon, so a
		// skill with that bit set accepts a player without a weapon.
		WEAPON_NONE          = 8,
		// Subtracted from a costume's sub-type to get the weapon sub-type it stands for: 9 becomes
		// 0, 11 becomes 2.
		COSTUME_WEAPON_SHIFT = 9,
		SEARCH_TARGET_RANGE  = 2000,
		// How far from the player the made-up fly targets are placed, whatever the real target's
		// distance.
		EXTRA_TARGET_DISTANCE = 8000,
		UNPUSHABLE_RACE      = 2493,
	};

	// Returns null both when the skill table doesn't exist yet and when the index is unknown, so
	// callers need a single check. The data still belongs to CPythonSkill and must not be freed.
	const SSkillData* FindSkill(uint32_t dwSkillIndex)
	{
		const SSkillData* c_pk = nullptr;
		if (!CPythonSkill::IsInstance() || !CPythonSkill::Instance().GetSkillData(dwSkillIndex, &c_pk))
			return nullptr;
		return c_pk;
	}

	// True when at least one of the given bits is set, which lets __UseSkill pass several
	// attributes joined with | as an "any of these" test.
	bool Has(const SSkillData& c_rk, uint32_t dwAttribute) { return (c_rk.dwSkillAttribute & dwAttribute) != 0; }

	// Seconds. Cool-downs are both stamped and measured through this function, so the two readings
	// stay comparable.
	float Now() { return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : float(ElapsedMSec()) / 1000.0f; }

	CInstanceBase* PickedInstance()
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetPickedInstancePtr() : nullptr;
	}

	// Height is left out, so a target on a ledge straight above counts as distance 0 in the range
	// checks.
	float Distance2D(CInstanceBase& rkA, CInstanceBase& rkB)
	{
		SVector3 kA, kB;
		rkA.GetPixelPosition(&kA);
		rkB.GetPixelPosition(&kB);
		return std::sqrt((kA.x - kB.x) * (kA.x - kB.x) + (kA.y - kB.y) * (kA.y - kB.y));
	}

	// The skills a movement-restricted player may still use.
	bool IsAllowedWhileRestricted(uint32_t dwSkillIndex)
	{
		static const uint32_t c_adw[] = {3, 4, 19, 34, 49, 63, 64, 65, 78, 79, 93, 95, 96, 109, 110, 111};
		return std::find(std::begin(c_adw), std::end(c_adw), dwSkillIndex) != std::end(c_adw);
	}

	void Chat(const char* c_szText)
	{
		if (IAbstractChat::IsInstance())
			IAbstractChat::Instance().AppendChat(IAbstractChat::CHAT_TYPE_INFO, c_szText);
	}

	// The actor keeps no movement restriction or affect hold of its own yet: never restricted.
	bool IsMovementRestricted(const CInstanceBase&) { return false; }

	bool IsRiding(const CInstanceBase& c_rk) { return c_rk.IsMountingHorse(); }
}

// ---- the checks ------------------------------------------------------------------------------

int CPythonPlayer::__GetWeaponSubType() const
{
	// Reads the weapon part the instance is wearing, not an inventory cell, so a costume shown
	// over the real weapon is what gets examined.
	CInstanceBase* pkMain = GetMainInstancePtr();
	const uint32_t c_dwWeapon = pkMain ? pkMain->GetPart(CActorInstance::PART_WEAPON) : 0;
	CItemData* pkItem = nullptr;
	if (!c_dwWeapon || !CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(c_dwWeapon, &pkItem))
		return WEAPON_NONE;
	if (pkItem->GetType() == ITEM_TYPE_COSTUME)
		return int(pkItem->GetSubType()) - COSTUME_WEAPON_SHIFT;
	return pkItem->GetSubType();
}

// One matching cell is enough; stack counts are not looked at. Both the inventory and the dragon
// soul cells are searched.
bool CPythonPlayer::__HasItem(uint32_t dwVnum) const
{
	for (const SItemCell& c_rk : m_akInventory)
		if (c_rk.vnum == dwVnum)
			return true;
	for (const SItemCell& c_rk : m_akDragonSoul)
		if (c_rk.vnum == dwVnum)
			return true;
	return false;
}

// The first gate of __UseSkill. It fails silently, unlike __CheckSkillCondition, which tells the
// interface the reason for most refusals.
bool CPythonPlayer::__CheckSkillUsable() const
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || m_isObserverMode)
		return false;
	if (IsRiding(*pkMain))
	{
		uint32_t dwSlot = 0;
		// A mounted player needs the riding skill in a slot, at grade index 1 or more or at level
		// 20 or more. Grade 0 at level 19 is refused, and so is a player without the slot.
		const bool c_bRider = GetSkillSlotIndex(SKILL_INDEX_RIDING, &dwSlot) && (__GetSkillGradeIndex(dwSlot) >= 1 || __GetSkillLevel(dwSlot) >= 20);
		if (!c_bRider)
			return false;
	}
	return pkMain->CanUseSkill();
}

int32_t CPythonPlayer::__GetSkillRange(uint32_t dwSlot) const
{
	const SSkillData* c_pk = FindSkill(__GetSkillIndex(dwSlot));
	// A range of 0 means "no limit" to __CheckSkillApproach, so a slot without skill data is not
	// held back by distance.
	if (!c_pk)
		return 0;
	// Each point of bow distance adds 100 units: 5 points on a target range of 1000 give 1500.
	return int32_t(GetStatus(POINT_BOW_DISTANCE)) * 100 + int32_t(c_pk->GetTargetRange());
}

bool CPythonPlayer::IsSkillCoolTime(uint32_t dwSlot) const
{
	// With m_dwCoolTimeCheck at zero no slot counts as cooling, though __SendUseSkill still
	// records the times.
	if (!m_dwCoolTimeCheck || dwSlot >= SKILL_SLOT_COUNT)
		return false;
	const SSkillSlot& c_rk = m_akSkillSlot[dwSlot];
	// A skill used at 100.0 s with a cool-down of 10.3 s is ready again from 110.3 s. A cleared
	// slot has length 0 and is ready at once.
	return Now() - c_rk.fLastUsedTime < c_rk.fCoolTime;
}

void CPythonPlayer::GetSkillCoolTime(uint32_t dwSlot, float* pfLength, float* pfElapsed) const
{
	// Both outputs are written even for a bad slot, so the caller doesn't read uninitialised
	// values.
	if (dwSlot >= SKILL_SLOT_COUNT)
	{
		*pfLength = *pfElapsed = 0.0f;
		return;
	}
	*pfLength  = m_akSkillSlot[dwSlot].fCoolTime;
	*pfElapsed = Now() - m_akSkillSlot[dwSlot].fLastUsedTime;
}

// Runs the checks in a fixed order and stops at the first failure, so that order decides which
// single reason the player sees. It changes no skill state and can be called before any target is
// chosen.
bool CPythonPlayer::__CheckSkillCondition(uint32_t dwSlot)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	const SSkillData* c_pk = dwSlot < SKILL_SLOT_COUNT ? FindSkill(m_akSkillSlot[dwSlot].dwSkillIndex) : nullptr;
	if (!pkMain || !c_pk)
		return false;
	const uint32_t c_dwVID = m_dwMainCharacterIndex;
	// Returns false after notifying, so each check can report its reason and leave in one
	// statement. Plain "return false" below marks a refusal for which this method sends no reason.
	auto Refuse = [&](const char* c_szReason) { __NotifyGameHandler("OnCannotUseSkill", "(is)", int(c_dwVID), c_szReason); return false; };
	const SSkillSlot& c_rkSlot = m_akSkillSlot[dwSlot];

	if (IsRiding(*pkMain) && !Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_HORSE_SKILL))
		return Refuse("NOT_HORSE_SKILL");
	if (!IsRiding(*pkMain) && Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_HORSE_SKILL))
		return Refuse("HAVE_TO_RIDE");
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_ATTACK_SKILL) && pkMain->IsInSafe())
		return Refuse("IN_SAFE");
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_PASSIVE))
		return false;
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE) && !__HasItem(ITEM_EMPTY_BOTTLE))
		return Refuse("NEED_EMPTY_BOTTLE");
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_NEED_POISON_BOTTLE) && !__HasItem(ITEM_POISON_BOTTLE))
		return Refuse("NEED_POISON_BOTTLE");
	if (pkMain->GetActorInstanceRef().GetMotionMode() == MOTION_MODE_FISHING)
		return Refuse("REMOVE_FISHING_ROD");
	if (m_dwLevelLimitCheck && c_rkSlot.iSkillLevel < 1)
		return Refuse("NOT_YET_LEARN");
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_WEAPON_LIMITATION))
	{
		// A costume weapon's shifted sub-type can fall outside the mask's 32 bits: no match.
		const int c_iWeapon = __GetWeaponSubType();
		// The sub-type selects one bit of the mask: sub-type 2 needs bit value 4. The range test
		// must come first, because shifting by a negative count or by 32 and more is undefined.
		if (c_iWeapon < 0 || c_iWeapon > 31 || !(c_pk->dwNeedWeapon & (1u << c_iWeapon)))
			return Refuse("NOT_MATCHABLE_WEAPON");
	}
	// Mounted skills skip the arrow check even if their weapon mask includes the bow.
	if (!Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_HORSE_SKILL) && (c_pk->dwNeedWeapon & CPythonSkill::SKILL_NEED_WEAPON_BOW) && !__HasEnoughArrow())
		return false;
	// Under this affect the method returns before the HP and SP checks. A charge attack also
	// passes while cooling: __CheckSkillApproach starts its cool-down when the run begins, so the
	// hit on arrival would otherwise be refused.
	if (pkMain->IsAffect(AFFECT_SKILL_RESERVE))
	{
		if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_CHARGE_ATTACK) || !IsSkillCoolTime(dwSlot))
			return true;
		return Refuse("WAIT_COOLTIME");
	}
	if (IsSkillCoolTime(dwSlot))
		return Refuse("WAIT_COOLTIME");
	const float c_fPower = c_rkSlot.fcurEfficientPercentage;
	// The cost comes from the same GetNeedSP formula as for SP; the attribute makes it compared
	// with HP here.
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_USE_HP) && int32_t(GetStatus(POINT_HP)) < c_pk->GetNeedSP(c_fPower))
		return Refuse("NOT_ENOUGH_HP");
	if (c_pk->dwSkillIndex != SKILL_INDEX_SUMMON)
	{
		// A need of -1 skips the comparison, and 0 is accepted only from toggle skills. With a
		// need of 50, a player with 49 SP is refused, unless the skill has CAN_USE_IF_NOT_ENOUGH,
		// which asks for just 1 SP.
		const int c_iNeed = c_pk->GetNeedSP(c_fPower);
		const int32_t c_lSP = int32_t(GetStatus(POINT_SP));
		if (c_pk->IsToggleSkill() || c_iNeed != 0)
		{
			if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH))
			{
				if (c_lSP < 1)
					return Refuse("NOT_ENOUGH_SP");
			}
			else if (c_iNeed != -1 && c_lSP < c_iNeed)
				return Refuse("NOT_ENOUGH_SP");
		}
		else
		{
			Chat("!!! Find strange game data. Please reinstall ruvak2.");
			return Refuse("NOT_ENOUGH_SP");
		}
	}
	return true;
}

// True means the skill can be used from where the player stands. False ends the current use:
// either the target is too far and the use has been reserved, or the target stands on blocked
// ground and the interface is told.
bool CPythonPlayer::__CheckSkillApproach(CInstanceBase& rkTarget, uint32_t dwSlot)
{
	const int32_t c_iRange = __GetSkillRange(dwSlot);
	if (c_iRange <= 0)
		return true;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return false;
	float fDistance = Distance2D(*pkMain, rkTarget);
	// This race can be hit from 200 units further away: at distance 1150 it counts as 950, within
	// a range of 1000.
	if (rkTarget.GetRace() == UNPUSHABLE_RACE)
		fDistance -= 200.0f;
	// A distance equal to the range is already too far; only a strictly smaller one passes.
	if (float(c_iRange) <= fDistance)
	{
		const SSkillData* c_pk = FindSkill(__GetSkillIndex(dwSlot));
		// True when this very slot is already waiting as the reserved action. Without it, each new
		// attempt during the approach would send the charge request and restart the cool-down
		// again.
		const bool c_bReserved = m_eReservedAction == RESERVED_SKILL && m_dwReservedSkillSlot == dwSlot;
		// A charge attack begins with the run itself, so its use is sent without a target and its
		// cool-down starts now, before the player is in range.
		if (c_pk && Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_CHARGE_ATTACK) && !c_bReserved)
		{
			if (IAbstractGameStream* pkNet = __Net())
				pkNet->SendUseSkillPacket(c_pk->dwSkillIndex, 0);
			__SendUseSkill(dwSlot);
		}
		// Not a refusal, so no reason is sent. The reservation keeps target, slot and range for a
		// later attempt.
		__ReserveUseSkill(rkTarget.GetVirtualID(), dwSlot, uint32_t(c_iRange));
		return false;
	}
	// The coordinates are tested for being finite before the cast, since converting NaN or
	// infinity to int is undefined. IsBlock gets the absolute value of y.
	SVector3 kTarget;
	rkTarget.GetPixelPosition(&kTarget);
	if (IBackground::IsInstance() && std::isfinite(kTarget.x) && std::isfinite(kTarget.y) &&
	    IBackground::Instance().IsBlock(int(kTarget.x), int(std::fabs(kTarget.y))))
	{
		__NotifyGameHandler("OnCannotUseSkill", "(is)", int(m_dwMainCharacterIndex), "CANNOT_APPROACH");
		return false;
	}
	return true;
}

// Appends to pvecOut without clearing it, nearest instance first. The order matters because
// __AddSkillTargets stops once the skill's target count is reached.
void CPythonPlayer::__GetCircleTargets(CInstanceBase& rkMain, float fRange, std::vector<CInstanceBase*>* pvecOut) const
{
	if (!CPythonCharacterManager::IsInstance())
		return;
	std::vector<std::pair<float, CInstanceBase*>> vecFound;
	for (const auto& c_rk : CPythonCharacterManager::Instance().GetInstances())
	{
		CInstanceBase* pk = c_rk.second;
		if (pk == &rkMain || !IsAttackableInstance(rkMain, *pk))
			continue;
		if (!rkMain.GetActorInstanceRef().IsInBodyRange(pk->GetActorInstanceRef(), fRange))
			continue;
		vecFound.emplace_back(Distance2D(rkMain, *pk), pk);
	}
	// Compares distances only. Instances at equal distance keep the order in which they were
	// found, instead of being ordered by pointer value.
	std::stable_sort(vecFound.begin(), vecFound.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
	for (const auto& c_rk : vecFound)
		pvecOut->push_back(c_rk.second);
}

// ---- using a skill ---------------------------------------------------------------------------

bool CPythonPlayer::__UseSpecialSkill(uint32_t dwSlot, bool* pbResult)
{
	// Returns true when the skill was fully handled here, and only then writes *pbResult. The
	// result is true even if the player was refused, so __UseSkill reports the click as dealt
	// with.
	const uint32_t c_dwSkill = __GetSkillIndex(dwSlot);
	const int c_iVID = int(m_dwMainCharacterIndex);
	if (c_dwSkill == SKILL_INDEX_FISHING)
	{
		CInstanceBase* pkMain = GetMainInstancePtr();
		if (pkMain && pkMain->GetActorInstanceRef().GetMotionMode() == MOTION_MODE_FISHING)
			__Fishing();
		else
			__NotifyGameHandler("OnCannotUseSkill", "(is)", c_iVID, "EQUIP_FISHING_ROD");
		*pbResult = true;
		return true;
	}
	uint32_t dwComboSlot = 0;
	// Combo has no motion or target: the use is just a request. Without a combo slot this returns
	// false and the ordinary path goes on.
	if (c_dwSkill == SKILL_INDEX_COMBO && GetSkillSlotIndex(SKILL_INDEX_COMBO, &dwComboSlot))
	{
		if (__GetSkillLevel(dwComboSlot) < 1)
			__NotifyGameHandler("OnCannotUseSkill", "(is)", c_iVID, "NOT_YET_LEARN");
		else if (IAbstractGameStream* pkNet = __Net())
			pkNet->SendUseSkillPacket(SKILL_INDEX_COMBO, 0);
		*pbResult = true;
		return true;
	}
	return false;
}

// One skill use being decided: the slot, its skill, the main instance, the chosen target.
struct CPythonPlayer::SSkillUse
{
	uint32_t             dwSlot   = 0;
	const SSkillData*    c_pk     = nullptr;
	CInstanceBase*       pkMain   = nullptr;
	// Null for a skill that needs no target, and equal to pkMain when the skill is used on
	// oneself.
	CInstanceBase*       pkTarget = nullptr;
	// May be null; the use then runs locally and its requests are skipped.
	IAbstractGameStream* pkNet    = nullptr;
	// This field and those below are filled in by __UseSkill only after the target has been
	// chosen.
	uint16_t             wMotion  = 0;
	uint32_t             dwLoop   = 0;
	bool                 bMoving  = false;
	// Includes the main target: a count of 3 leaves two extra fly targets.
	int                  iTargetCount = 0;
};

bool CPythonPlayer::__RefuseSkill(const char* c_szReason)
{
	__NotifyGameHandler("OnCannotUseSkill", "(is)", int(m_dwMainCharacterIndex), c_szReason);
	return false;
}

// A skill that needs, searches or turns to a target: the live (or dead) target, the picked
// instance, the nearest in front, or the player; the alliance, safe-area and range checks.
// False when the use stops here.
bool CPythonPlayer::__ChooseSkillTarget(SSkillUse& rkUse)
{
	const bool c_bCorpse = Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_NEED_CORPSE);
	// Asked twice, before and after the picked instance becomes the target. Going through
	// SetTarget and asking again, instead of taking the picked instance directly, keeps the alive
	// or dead condition in force.
	auto Candidate = [&]() { return c_bCorpse ? __GetDeadTargetInstancePtr() : __GetAliveTargetInstancePtr(); };
	rkUse.pkTarget = Candidate();
	if (!rkUse.pkTarget)
	{
		if (CInstanceBase* pkPicked = PickedInstance())
			SetTarget(pkPicked->GetVirtualID(), true);
		rkUse.pkTarget = Candidate();
	}
	bool bSelf = false;
	if (!rkUse.pkTarget)
	{
		if (Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_SEARCH_TARGET))
		{
			CInstanceBase* pkFound = rkUse.pkMain->FindNearestTargetInFront(float(SEARCH_TARGET_RANGE));
			// A search that finds nobody ends the use, even for a skill one may use on oneself.
			if (!pkFound)
				return __RefuseSkill("NEED_TARGET");
			SetTarget(pkFound->GetVirtualID(), true);
			if (!__CheckSkillApproach(*pkFound, rkUse.dwSlot))
				return false;
		}
		if (Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_CAN_USE_FOR_ME))
		{
			rkUse.pkTarget = rkUse.pkMain;
			// Skips the whole block below: no alliance or range check, no fly target and no turn
			// are needed for oneself.
			bSelf          = true;
			Tracef(" [ALERT] The target is set to yourself\n");
		}
		else
			return __RefuseSkill(c_bCorpse ? "ONLY_FOR_CORPSE" : "NEED_TARGET");
	}
	if (!bSelf)
	{
		// Alliance skills accept another player who can't be attacked. An attackable instance or a
		// non-player is refused, or replaced by the player if the skill may be used on oneself.
		if (Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_ONLY_FOR_ALLIANCE))
		{
			const bool c_bForMe = Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_CAN_USE_FOR_ME);
			if (rkUse.pkTarget == rkUse.pkMain)
			{
				if (!c_bForMe)
					return __RefuseSkill("CANNOT_USE_SELF");
			}
			else if (IsAttackableInstance(*rkUse.pkMain, *rkUse.pkTarget) || !rkUse.pkTarget->IsPC())
			{
				if (!c_bForMe)
					return __RefuseSkill("ONLY_FOR_ALLIANCE");
				rkUse.pkTarget = rkUse.pkMain;
				Tracef("%s\n", c_szAllianceSelfTarget);
			}
			else
			{
				const int32_t c_iRange = __GetSkillRange(rkUse.dwSlot);
				// An ally out of range is approached by reservation as well, but without the
				// blocked-ground test and the early charge request of __CheckSkillApproach.
				if (c_iRange > 0 && Distance2D(*rkUse.pkMain, *rkUse.pkTarget) >= float(c_iRange))
				{
					__ReserveUseSkill(rkUse.pkTarget->GetVirtualID(), rkUse.dwSlot, uint32_t(c_iRange));
					return false;
				}
			}
		}
		else
		{
			// Tested before the general attack check, so that the player gets the more precise
			// reason.
			if (rkUse.pkTarget->IsInSafe())
				return __RefuseSkill("CANNOT_ATTACK_ENEMY_IN_SAFE_AREA");
			if (!IsAttackableInstance(*rkUse.pkMain, *rkUse.pkTarget))
				return __RefuseSkill("CANNOT_ATTACK");
			if (!__CheckSkillApproach(*rkUse.pkTarget, rkUse.dwSlot))
				return false;
		}
		CActorInstance& rkActor = rkUse.pkMain->GetActorInstanceRef();
		// Sets the main fly target. Those added later by __AddSkillTargets come on top of it, so
		// this has to run first.
		rkActor.SetFlyTarget(CFlyTarget(rkUse.pkTarget->GetGraphicThingInstancePtr()));
		rkActor.SetFlyEventHandler(&CPythonPlayerEventHandler::GetSingleton().GetNormalBowAttackFlyEventHandler(rkUse.pkMain, rkUse.pkTarget));
		// The target can have been switched to the player just above, and then there is no
		// direction to turn to.
		if (rkUse.pkTarget != rkUse.pkMain)
		{
			if (rkActor.GetFlyTarget().GetType() != CFlyTarget::TYPE_NONE)
				rkActor.LookAtFlyTarget();
			else
				rkUse.pkMain->LookAt(*rkUse.pkTarget);
		}
	}
	return true;
}

// A skill that may change direction faces its target, the picked instance or the picked ground.
void CPythonPlayer::__FaceSkillDirection(const SSkillUse& rkUse)
{
	if (!Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION))
		return;
	CInstanceBase* pkPicked = PickedInstance();
	// The picked point's y is negated before the actor looks at it; fly target points likewise
	// change the sign of y between actor and request. If nothing is picked, the player keeps the
	// current direction and only a trace is written.
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (rkUse.pkTarget && rkUse.pkTarget != rkUse.pkMain)
		rkUse.pkMain->LookAt(*rkUse.pkTarget);
	else if (pkPicked && pkPicked != rkUse.pkMain)
		rkUse.pkMain->LookAt(*pkPicked);
	else if (IBackground::IsInstance() && IBackground::Instance().GetPickingPoint(&fX, &fY, &fZ))
		rkUse.pkMain->GetActorInstanceRef().LookAtPosition(fX, -fY);
	else
		Tracef("CPythonPlayer::__UseSkill(%d) - 화면 기준 방향 설정을 해야함", int(rkUse.dwSlot));
}

// A skill of several targets: those in its cone or circle become fly targets (each sent), and
// the rest of its count goes to points spread around the target. False when the motion fails.
bool CPythonPlayer::__AddSkillTargets(const SSkillUse& rkUse, bool* pbMotionStarted)
{
	const int c_iTargetCount = rkUse.iTargetCount;
	const uint16_t c_wMotion = rkUse.wMotion;
	const uint32_t c_dwLoop  = rkUse.dwLoop;
	const bool c_bMoving     = rkUse.bMoving;
	const float c_fRange = float(__GetSkillRange(rkUse.dwSlot));
	std::vector<CInstanceBase*> vecTargets;
	if (Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_FAN_RANGE))
	{
		// A cone skill that finds targets starts its motion here, before the extra fly targets are
		// added. The flag then keeps __UseSkill from starting it a second time, and it is set for
		// skills without motion too.
		if (rkUse.pkMain->FindTargetsInCone(c_fRange, *rkUse.pkTarget, &vecTargets))
		{
			__ClearReservedAction();
			if (!rkUse.c_pk->bNoMotion && !rkUse.pkMain->UseSkillMotion(rkUse.c_pk->dwSkillIndex, c_wMotion, c_dwLoop, c_bMoving))
				return false;
			*pbMotionStarted = true;
		}
	}
	else if (Has(*rkUse.c_pk, CPythonSkill::SKILL_ATTRIBUTE_CIRCLE_RANGE))
		__GetCircleTargets(*rkUse.pkMain, c_fRange, &vecTargets);

	CActorInstance& rkActor = rkUse.pkMain->GetActorInstanceRef();
	int iCount = 1;	// the target counts as the first
	for (CInstanceBase* pk : vecTargets)
	{
		if (iCount >= c_iTargetCount)
			break;
		// The main target is already counted as the first, and corpses would use up places meant
		// for living targets.
		if (pk == rkUse.pkTarget || pk->IsDead())
			continue;
		rkActor.AddFlyTarget(CFlyTarget(pk->GetGraphicThingInstancePtr()));
		// The fly point has the actor's sign of y, so y is negated for the request.
		const SVector3 c_kPoint = pk->GetGraphicThingInstancePtr()->GetFlyTargetPoint();
		if (rkUse.pkNet)
			rkUse.pkNet->SendAddFlyTargetingPacket(pk->GetVirtualID(), c_kPoint.x, -c_kPoint.y, c_kPoint.z);
		++iCount;
	}
	// Passes on how many places are taken, so the rest is filled with points on the ground.
	__AddSpreadFlyTargets(rkUse, iCount);
	return true;
}

// The fly targets left of a skill's count, at points spread ten degrees around the target.
void CPythonPlayer::__AddSpreadFlyTargets(const SSkillUse& rkUse, int iCount)
{
	const int c_iTargetCount = rkUse.iTargetCount;
	if (iCount >= c_iTargetCount)
		return;
	CActorInstance& rkActor = rkUse.pkMain->GetActorInstanceRef();
	SVector3 kMain, kTarget;
	rkUse.pkMain->GetPixelPosition(&kMain);
	rkUse.pkTarget->GetPixelPosition(&kTarget);
	// An angle in degrees used with sine for x and cosine for y: 0 points along +y and 90 along
	// +x.
	const float c_fBase = GetDegreeBetweenPoints(kMain, kTarget);
	// Static with a fixed seed: the sequence continues from one skill use to the next and is the
	// same in each run of the program.
	static std::minstd_rand s_kRandom(12345u);
	std::uniform_real_distribution<float> kSpread(-10.0f, 10.0f);
	// With a count of 5 and two places taken, three points are made.
	for (; iCount < c_iTargetCount; ++iCount)
	{
		// For a base of 90 and a spread of 0 the point lies 8000 units along +x from the player,
		// at the same y.
		const float c_fRadian = (c_fBase + kSpread(s_kRandom)) * 3.14159265f / 180.0f;
		const float c_fX = kMain.x + std::sin(c_fRadian) * float(EXTRA_TARGET_DISTANCE);
		const float c_fY = kMain.y + std::cos(c_fRadian) * float(EXTRA_TARGET_DISTANCE);
		const float c_fZ = IBackground::IsInstance() ? IBackground::Instance().GetHeight(c_fX, c_fY) : 0.0f;
		// The actor gets y negated, while the request carries it as computed. The request's first
		// argument is 0 because no instance stands at the point.
		rkActor.AddFlyTarget(CFlyTarget(SVector3(c_fX, -c_fY, c_fZ)));
		if (rkUse.pkNet)
			rkUse.pkNet->SendAddFlyTargetingPacket(0, c_fX, c_fY, c_fZ);
	}
}

// Order matters: cheap refusals come first, then the target, direction, extra fly targets and
// motion, then the request and last the cool-down. A use that stops early therefore leaves this
// slot's cool-down alone, except for a charge attack begun from afar.
bool CPythonPlayer::__UseSkill(uint32_t dwSlot)
{
	// Reports true although nothing is used, so the caller doesn't see a failure while the shop is
	// open.
	if (m_isOpenPrivateShop)
		return true;
	if (!__CheckSkillUsable())
		return false;
	if (dwSlot >= SKILL_SLOT_COUNT)
	{
		Tracef("CPythonPlayer::__UseSkill(dwSlotIndex=%d) It's not available skill slot number", int(dwSlot));
		return false;
	}
	bool bSpecial = false;
	// Fishing and combo go before the data lookup and the general checks, which they don't pass
	// through.
	if (__UseSpecialSkill(dwSlot, &bSpecial))
		return bSpecial;
	const SSkillSlot& c_rkSlot = m_akSkillSlot[dwSlot];
	const SSkillData* c_pk = FindSkill(c_rkSlot.dwSkillIndex);
	if (!c_pk)
	{
		Tracef("CPythonPlayer::__UseSkill(dwSlotIndex=%d) There is no skill data", int(dwSlot));
		return false;
	}
	IAbstractGameStream* pkNet = __Net();
	// Using a toggle that is on only sends a request, without cost or cool-down checks. isActive
	// stays set until DeactivavteSkill or DisableToggleSkills clears it.
	if (c_pk->IsToggleSkill() && c_rkSlot.isActive)
	{
		if (pkNet)
			pkNet->SendUseSkillPacket(c_pk->dwSkillIndex, dwSlot);
		return false;
	}
	// Done before choosing a target, so a refused skill doesn't change the player's current
	// target.
	if (!__CheckSkillCondition(dwSlot))
		return false;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
	{
		Tracef("CPythonPlayer::__UseSkill(dwSlotIndex=%d) There is no main player", int(dwSlot));
		return false;
	}
	if (IsMovementRestricted(*pkMain) && !IsAllowedWhileRestricted(c_pk->dwSkillIndex))
	{
		Chat("Hareket kısıtlamasına maruz bırakıldığında saldırı becerilerini kullanamazsın!");
		return false;
	}
	// A skill motion still running blocks the next one without a message.
	if (pkMain->GetActorInstanceRef().IsSkillMotion())
		return false;

	SSkillUse kUse;
	kUse.dwSlot = dwSlot;
	kUse.c_pk   = c_pk;
	kUse.pkMain = pkMain;
	kUse.pkNet  = pkNet;
	// A skill with none of these three attributes keeps a null target; it gets no extra fly
	// targets and its request carries 0.
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_NEED_TARGET | CPythonSkill::SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION | CPythonSkill::SKILL_ATTRIBUTE_SEARCH_TARGET) &&
	    !__ChooseSkillTarget(kUse))
		return false;
	__FaceSkillDirection(kUse);
	CInstanceBase* pkTarget = kUse.pkTarget;

	const float c_fPower = c_rkSlot.fcurEfficientPercentage;
	kUse.wMotion      = c_pk->GetSkillMotionIndex(int(__GetSkillGradeIndex(dwSlot)));
	// A negative loop count would turn into a huge number when converted to unsigned: -1 would
	// become 4294967295.
	kUse.dwLoop       = uint32_t(std::max(0, c_pk->GetMotionLoopCount(c_fPower)));
	kUse.bMoving      = Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_MOVING_SKILL);
	kUse.iTargetCount = c_pk->GetTargetCount(c_fPower);
	bool bMotionStarted = false;
	if (kUse.iTargetCount > 0 && pkTarget && !__AddSkillTargets(kUse, &bMotionStarted))
		return false;

	// Cleared only here, since the early returns above must keep a reservation that
	// __CheckSkillApproach or the alliance check has just made.
	__ClearReservedAction();
	// If the motion can't start, neither the use request nor the cool-down follows.
	if (!c_pk->bNoMotion && !bMotionStarted && !pkMain->UseSkillMotion(c_pk->dwSkillIndex, kUse.wMotion, kUse.dwLoop, kUse.bMoving))
	{
		Tracef("CPythonPlayer::__UseSkill(%d) - pkInstMain->NEW_UseSkill - ERROR", int(dwSlot));
		return false;
	}
	if (pkNet)
		pkNet->SendUseSkillPacket(c_pk->dwSkillIndex, pkTarget ? pkTarget->GetVirtualID() : 0);
	__SendUseSkill(dwSlot);
	return true;
}

// Sends no request itself; callers do that. It stamps the time of use, works out the cool-down and
// hands the same length to the interface, so the display agrees with IsSkillCoolTime.
void CPythonPlayer::__SendUseSkill(uint32_t dwSlot)
{
	const SSkillData* c_pk = dwSlot < SKILL_SLOT_COUNT ? FindSkill(m_akSkillSlot[dwSlot].dwSkillIndex) : nullptr;
	if (!c_pk)
	{
		Tracef("CPythonPlayer::__SendUseSkill(dwSkillSlotIndex=%d) - NOT CHECK", int(dwSlot));
		return;
	}
	SSkillSlot& rkSlot = m_akSkillSlot[dwSlot];
	float fLength = float(c_pk->GetSkillCoolTime(rkSlot.fcurEfficientPercentage));
	rkSlot.fLastUsedTime = Now();
	const int32_t c_lCast = int32_t(GetStatus(POINT_CASTING_SPEED));
	// Percentage applied to the base length, with 0.3 s added afterwards. For a 10 s skill,
	// casting speed 80 gives 120 and 12.3 s; speed 150 gives 10000 / 150 = 66 in whole numbers and
	// 6.9 s. The division runs only above 100, so a speed of 0 is harmless and gives 200.
	int32_t lFactor = 100;
	if (c_lCast < 100)
		lFactor = 200 - c_lCast;
	else if (c_lCast > 100)
		lFactor = 10000 / c_lCast;
	fLength = float(lFactor) * fLength / 100.0f + 0.3f;
	rkSlot.fCoolTime = fLength;
	__NotifyGameHandler("RunUseSkillEvent", "(if)", int(dwSlot), fLength);
}

void CPythonPlayer::ClickSkillSlot(uint32_t dwSlot)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
		return;
	const SSkillData* c_pk = FindSkill(m_akSkillSlot[dwSlot].dwSkillIndex);
	if (!c_pk)
		return;
	// Guild skills branch off first because they have their own checks and their own request.
	if (c_pk->byType == CPythonSkill::SKILL_TYPE_GUILD)
	{
		UseGuildSkill(dwSlot);
		return;
	}
	if (!c_pk->CanUseSkill())
		return;
	if (c_pk->IsStandingSkill())
	{
		// Switching an active toggle off needs a living player who isn't in a skill motion. The
		// click ends here even when nothing is sent.
		if (c_pk->IsToggleSkill() && m_akSkillSlot[dwSlot].isActive)
		{
			CInstanceBase* pkMain = GetMainInstancePtr();
			if (pkMain && !pkMain->GetActorInstanceRef().IsSkillMotion() && !pkMain->IsDead())
				if (IAbstractGameStream* pkNet = __Net())
					pkNet->SendUseSkillPacket(c_pk->dwSkillIndex, 0);
			return;
		}
	}
	else if (dwSlot != m_dwcurSkillSlotIndex && m_aeMBFButton[MBT_RIGHT] == MBF_SKILL)
	{
		// With the right button set to skills, the first click on a slot only makes it the current
		// skill. A second click finds it already current and falls through to __UseSkill.
		m_dwcurSkillSlotIndex = dwSlot;
		__NotifyGameHandler("ChangeCurrentSkill", "(i)", int(dwSlot));
		return;
	}
	__UseSkill(dwSlot);
}

void CPythonPlayer::ChangeCurrentSkillNumberOnly(uint32_t dwSlot)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
		return;
	const SSkillData* c_pk = FindSkill(m_akSkillSlot[dwSlot].dwSkillIndex);
	if (!c_pk || !c_pk->CanUseSkill())
		return;
	// The slot becomes the current skill only while the right button is set to skills. Otherwise
	// the call acts like a click if there is a target, and is refused if there is none.
	if (m_aeMBFButton[MBT_RIGHT] == MBF_SKILL)
	{
		m_dwcurSkillSlotIndex = dwSlot;
		__NotifyGameHandler("ChangeCurrentSkill", "(i)", int(dwSlot));
	}
	else if (m_dwTargetVID)
		ClickSkillSlot(dwSlot);
	else
		__NotifyGameHandler("OnCannotUseSkill", "(is)", int(m_dwMainCharacterIndex), "NEED_TARGET");
}

void CPythonPlayer::ClearSkillCoolTimes()
{
	for (uint32_t i = 0; i < SKILL_SLOT_COUNT; ++i)
	{
		SSkillSlot& rk = m_akSkillSlot[i];
		// Exact comparison works because cleared slots hold exactly 0. Skipping them spares the
		// interface an event for each unused slot.
		if (rk.fCoolTime == 0.0f && rk.fLastUsedTime == 0.0f)
			continue;
		rk.fCoolTime = rk.fLastUsedTime = 0.0f;
		__NotifyGameWindow("SkillClearCoolTime", "(i)", int(i));
	}
}

// ---- toggles, affects, combo ------------------------------------------------------------------

void CPythonPlayer::ActivavteSkill(uint32_t dwSlot)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
	{
		TraceError("CPythonPlayer::ActivavteSkill(dwSlotIndex=%d/%d) - OUT OF RANGE", int(dwSlot), int(SKILL_SLOT_COUNT));
		return;
	}
	// This flag makes the next use of a toggle skill a request to switch it off, so it has to
	// change together with what the interface shows.
	m_akSkillSlot[dwSlot].isActive = 1;
	__NotifyGameWindow("ActivateSkillSlot", "(i)", int(dwSlot));
}

void CPythonPlayer::DeactivavteSkill(uint32_t dwSlot)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
	{
		TraceError("CPythonPlayer::DeactivavteSkill(dwSlotIndex=%d/%d) - OUT OF RANGE", int(dwSlot), int(SKILL_SLOT_COUNT));
		return;
	}
	m_akSkillSlot[dwSlot].isActive = 0;
	__NotifyGameWindow("DeactivateSkillSlot", "(i)", int(dwSlot));
}

void CPythonPlayer::DisableToggleSkills(uint32_t dwFirstSlot)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	// Acts only when the player is dead; for a living one the call does nothing.
	if (!pkMain || !pkMain->IsDead())
		return;
	// Slots before dwFirstSlot keep their state, and a start past the last slot changes nothing.
	// No request is sent.
	for (uint32_t i = dwFirstSlot; i < SKILL_SLOT_COUNT; ++i)
		if (m_akSkillSlot[i].isActive)
		{
			m_akSkillSlot[i].isActive = 0;
			__NotifyGameWindow("DeactivateSkillSlot", "(i)", int(i));
		}
}

bool CPythonPlayer::AffectIndexToSkillIndex(uint32_t dwAffect, uint32_t* pdwSkillIndex) const
{
	// On a miss *pdwSkillIndex is left untouched, so callers must check the result.
	auto it = m_kMap_dwAffectIndexToSkillIndex.find(dwAffect);
	if (it == m_kMap_dwAffectIndexToSkillIndex.end())
		return false;
	*pdwSkillIndex = it->second;
	return true;
}

void CPythonPlayer::SetAffect(uint32_t dwAffect)
{
	// Sent for each affect, before the lookup, since many affects may belong to no skill and must
	// still reach the interface.
	__NotifyGameHandler("SetAffect", "(i)", int(dwAffect));
	uint32_t dwSkill = 0, dwSlot = 0;
	if (!AffectIndexToSkillIndex(dwAffect, &dwSkill))
		return;
	const SSkillData* c_pk = FindSkill(dwSkill);
	// Only toggles show their state on the slot, and only if the player has the skill in one.
	if (c_pk && c_pk->IsToggleSkill() && GetSkillSlotIndex(dwSkill, &dwSlot))
		ActivavteSkill(dwSlot);
}

void CPythonPlayer::ResetAffect(uint32_t dwAffect)
{
	__NotifyGameHandler("ResetAffect", "(i)", int(dwAffect));
	uint32_t dwSkill = 0, dwSlot = 0;
	if (!AffectIndexToSkillIndex(dwAffect, &dwSkill))
		return;
	const SSkillData* c_pk = FindSkill(dwSkill);
	if (c_pk && c_pk->IsToggleSkill() && GetSkillSlotIndex(dwSkill, &dwSlot))
		DeactivavteSkill(dwSlot);
}

void CPythonPlayer::ClearAffects()
{
	// Tells the interface only; the isActive flags of the skill slots are not touched here.
	__NotifyGameHandler("ClearAffects", "()");
}

void CPythonPlayer::SetComboSkillFlag(bool bOn)
{
	uint32_t dwSlot = 0;
	if (!GetSkillSlotIndex(SKILL_INDEX_COMBO, &dwSlot))
	{
		Tracef("CPythonPlayer::SetComboSkillFlag(killIndex=%d) - Can't Find Slot Index\n", int(SKILL_INDEX_COMBO));
		return;
	}
	const int32_t c_iLevel = __GetSkillLevel(dwSlot);
	if (c_iLevel <= 0)
	{
		Tracef("CPythonPlayer::SetComboSkillFlag(skillIndex=%d, skillLevel=%d) - Invalid Combo Skill Level\n", int(SKILL_INDEX_COMBO), int(c_iLevel));
		return;
	}
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	if (bOn)
	{
		// The combo type is the skill level capped at 2: level 1 gives 1, level 5 gives 2. Type 0
		// below switches combos off.
		pkMain->GetActorInstanceRef().SetComboType(uint16_t(std::min(c_iLevel, 2)));
		ActivavteSkill(dwSlot);
	}
	else
	{
		pkMain->GetActorInstanceRef().SetComboType(0);
		DeactivavteSkill(dwSlot);
	}
}

// Guild skills bypass __CheckSkillCondition: only the player's ability to act, the cool-down and
// the guild war are tested, with no SP, weapon or target.
void CPythonPlayer::UseGuildSkill(uint32_t dwSlot)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !pkMain->CanUseSkill())
		return;
	if (dwSlot >= SKILL_SLOT_COUNT)
	{
		Tracef("CPythonPlayer::UseGuildSkill(dwSkillSlotIndex=%d) It's not available skill slot number", int(dwSlot));
		return;
	}
	const SSkillData* c_pk = FindSkill(m_akSkillSlot[dwSlot].dwSkillIndex);
	if (!c_pk)
		return;
	const int c_iVID = int(m_dwMainCharacterIndex);
	if (IsSkillCoolTime(dwSlot))
	{
		__NotifyGameHandler("OnCannotUseSkill", "(is)", c_iVID, "WAIT_COOLTIME");
		return;
	}
	// The war is the guild's (its enemy guilds), whoever is in view.
	if (Has(*c_pk, CPythonSkill::SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR) && !AbstractGuild().IsAtWar())
	{
		__NotifyGameHandler("OnCannotUseSkill", "(is)", c_iVID, "ONLY_FOR_GUILD_WAR");
		return;
	}
	// A motion that fails to start is only logged; the request and the cool-down still follow.
	if (!pkMain->UseSkillMotion(c_pk->dwSkillIndex, c_pk->GetSkillMotionIndex(), 1, false))
		Tracef("CPythonPlayer::UseGuildSkill(%d) - pkInstMain->NEW_UseSkill - ERROR", int(dwSlot));
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendGuildUseSkillPacket(c_pk->dwSkillIndex, 0);
	__SendUseSkill(dwSlot);
}

void CPythonPlayer::RequestUseLocalQuickSlot(uint32_t dwLocalSlot)
{
	if (dwLocalSlot >= QUICKSLOT_MAX_LINE)
		return;
	// The meaning of Position depends on Type: an inventory cell, a skill slot or an emotion
	// number. Other types do nothing.
	const SQuickSlot& c_rk = GetLocalQuickSlot(dwLocalSlot);
	switch (c_rk.Type)
	{
		case SLOT_TYPE_INVENTORY:
			if (IAbstractGameStream* pkNet = __Net())
				pkNet->SendItemUsePacket(WINDOW_INVENTORY, c_rk.Position);
			break;
		case SLOT_TYPE_SKILL:
			ClickSkillSlot(c_rk.Position);
			break;
		case SLOT_TYPE_EMOTION:
			__NotifyGameWindow("BINARY_ActEmotion", "(i)", int(c_rk.Position));
			break;
		default:
			break;
	}
}

uint32_t CPythonPlayer::GetItemUseSoundType(uint8_t byType, uint8_t bySubType)
{
	// Maps an item to a sound number from 0 to 7, with 1 as the fallback. A weapon of sub-type 2
	// gives 4, sub-type 6 gives 1 and the others give 3.
	switch (byType)
	{
		case ITEM_TYPE_WEAPON:
			return bySubType == 2 ? 4 : (bySubType == 6 ? 1 : 3);
		case ITEM_TYPE_ARMOR:
			return bySubType == 0 ? 2 : ((bySubType == 5 || bySubType == 6) ? 5 : 1);
		case ITEM_TYPE_USE:
			return bySubType == 0 ? 0 : (bySubType == 1 ? 7 : (bySubType == 7 ? 6 : 1));
		default:
			return 1;
	}
}
