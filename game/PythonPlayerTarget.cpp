// The player's target with its hold-off and board notifications, the party table and the rules
// deciding who may attack whom under the PK modes, the special maps and the duel, PvP and
// guild-war relations.
#include "game/PythonPlayer.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayerEventHandler.h"
#include "graphics/RenderTargetManager.h"
#include "ui/AbstractBackground.h"

#include <cstring>

namespace
{
	enum
	{
		// Added to the current time to form m_dwTargetEndTime. Until that moment an unforced
		// switch to another VID is dropped; a forced one ignores the wait and starts the longer
		// one.
		TARGET_HOLD_OFF_MS       = 1000,
		TARGET_FORCED_HOLD_OFF_MS = 2000,
		AFFECT_REVIVE_INVISIBLE  = 18,
		PK_MODE_REVENGE          = 1,
		PK_MODE_FREE             = 2,
		PK_MODE_PROTECT          = 3,
		PK_MODE_GUILD            = 4,
		PK_MODE_FAKE_SHOP        = 11,
	};

	// VID 0 stands for no instance, and a missing manager gives the same null, so callers need to
	// test just the pointer.
	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		if (!dwVID || !CPythonCharacterManager::IsInstance())
			return nullptr;
		return CPythonCharacterManager::Instance().GetInstancePtr(dwVID);
	}

	uint32_t Now() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }

	// A player character with affect 18, 27 or 1 may not be a target, nor may anyone dead.
	bool CanBeTargeted(const CInstanceBase& c_rk)
	{
		if (c_rk.IsDead())
			return false;
		if (c_rk.IsPC() && (c_rk.IsAffect(AFFECT_REVIVE_INVISIBLE) || c_rk.IsAffect(CInstanceBase::AFFECT_REVIVE_HIDDEN) ||
		                    c_rk.IsAffect(CInstanceBase::AFFECT_INVISIBILITY)))
			return false;
		return true;
	}

	bool IsMap(const char* c_szName)
	{
		// The match is exact and case-sensitive. Without a background there is no current map, so
		// the answer is false.
		return IBackground::IsInstance() && std::strcmp(IBackground::Instance().GetCurrentMapName(), c_szName) == 0;
	}

	bool IsEventMap() { return IBackground::IsInstance() && IBackground::Instance().IsEventNameMap(); }

	// The alignment class: 0 for grades 0..5, 2 for 7..10, 1 otherwise.
	int AlignmentClass(const CInstanceBase& c_rk)
	{
		const uint32_t c_dwGrade = c_rk.GetAlignmentGrade();
		if (c_dwGrade <= 5)
			return 0;
		if (c_dwGrade >= 7 && c_dwGrade <= 10)
			return 2;
		// Grade 6 and any grade above 10 end up here.
		return 1;
	}

	// A map whose modes pair up: the same mode never fights; the fighting pairs decide; any
	// other pair does not fight.
	struct SModeMap
	{
		const char* c_szName;
		uint8_t     byPeace;		// this mode against itself: false
		// IsFightingMode skips the zero slots, so a character in mode 0 is not taken for a
		// fighter.
		uint8_t     abyFight[4];	// modes of the fighting sides (0: unused)
		bool        bSelfFights;	// the sides fight their own mode (the duel maps)
	};

	// The names are compared with the current map name in IsAttackableInstance, and a matching row
	// settles a fight between two players there.
	const SModeMap c_akModeMaps[] = {
		{"ruvak2_pvp_arena", 5,  {6, 7, 8, 0}, false},
		{"qrv_new_imp",      20, {21, 22, 23, 0}, false},
		{"qrv_8vs8_map",     12, {13, 14, 0, 0}, false},
		{"ruvak2_map_duel3", 15, {16, 0, 0, 0}, true},
		{"ruvak2_map_t10",   17, {18, 19, 0, 0}, false},
		{"ruvak2_map_duel2", 9,  {10, 0, 0, 0}, true},
	};

	bool IsFightingMode(const SModeMap& c_rk, uint8_t byMode)
	{
		for (uint8_t by : c_rk.abyFight)
			if (by && by == byMode)
				return true;
		return false;
	}

	// The rule of a special map for two player characters' modes.
	bool ModeMapAllows(const SModeMap& c_rk, uint8_t byA, uint8_t byB)
	{
		if (byA == c_rk.byPeace && byB == c_rk.byPeace)
			return false;
		if (!IsFightingMode(c_rk, byA) || !IsFightingMode(c_rk, byB))
			return false;
		// In ruvak2_pvp_arena 6 against 7 may fight, while 6 against 6 and 5 against 6 may not. In
		// ruvak2_map_duel3 it is the reverse for equals: 16 against 16 fights, 15 against 16 does
		// not.
		return c_rk.bSelfFights ? byA == byB : byA != byB;
	}
}

// ---- target --------------------------------------------------------------------------------

void CPythonPlayer::SetTarget(uint32_t dwVID, bool bForce)
{
	// With no main character, or a dead one, nothing changes: even a forced call or a clear with
	// VID 0 is ignored.
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || pkMain->IsDead())
		return;
	const uint32_t c_dwNow = Now();
	IAbstractGameStream* pkNet = __Net();

	if (dwVID == m_dwTargetVID)
	{
		// Choosing the current target again just restarts the wait, with no packet. The end time
		// is overwritten, not extended: a forced switch at 5000 sets 7000, and choosing the same
		// VID at 5100 sets it to 6100. The main character is the exception, since choosing
		// yourself twice drops the target.
		if (dwVID != m_dwMainCharacterIndex)
		{
			m_dwTargetEndTime = c_dwNow + TARGET_HOLD_OFF_MS;
			return;
		}
		pkMain->DetachKeyedEffect(EFFECT_TARGET_INDICATOR);
		m_dwTargetVID = 0;
	}
	else
	{
		if (!bForce && !IsTimeReached(c_dwNow, m_dwTargetEndTime))
			return;
		// The wait starts before the new VID is checked, so a VID that turns out to be refused
		// also uses it up. An unforced switch at 5000 blocks the next unforced one until 6000.
		m_dwTargetEndTime = c_dwNow + (bForce ? TARGET_FORCED_HOLD_OFF_MS : TARGET_HOLD_OFF_MS);
		// m_dwTargetVID still holds the old target here; it has to lose its indicator before the
		// member is overwritten below.
		if (CInstanceBase* pkOld = FindInstance(m_dwTargetVID))
			pkOld->DetachKeyedEffect(EFFECT_TARGET_INDICATOR);
		CInstanceBase* pkNew = FindInstance(dwVID);
		// VID 0, an unknown VID and a character that may not be targeted all fall through to the
		// clearing code, so a refused switch also loses the old target.
		if (pkNew && CanBeTargeted(*pkNew))
		{
			m_dwTargetVID = dwVID;
			if (!pkNew->IsDead() && !pkNew->GetKeyedEffect(EFFECT_TARGET_INDICATOR))
				pkNew->AttachKeyedEffect(EFFECT_TARGET_INDICATOR);
			CActorInstance& rkMainActor = pkMain->GetActorInstanceRef();
			rkMainActor.SetFlyTarget(CFlyTarget(pkNew->GetGraphicThingInstancePtr()));
			rkMainActor.SetFlyEventHandler(&CPythonPlayerEventHandler::GetSingleton().GetNormalBowAttackFlyEventHandler(pkMain, pkNew));
			if (pkNet)
				pkNet->SendTargetPacket(dwVID);
			return;
		}
		m_dwTargetVID = 0;
	}
	// Reached both when the player deselects themselves and when the new VID was refused.
	// m_dwTargetVID is already 0 in either case, and the packet with 0 reports that there is no
	// target.
	pkMain->GetActorInstanceRef().ClearFlyTarget();
	if (pkNet)
		pkNet->SendTargetPacket(0);
}

CInstanceBase* CPythonPlayer::__GetAliveTargetInstancePtr() const
{
	// The instance is looked up by VID on each call instead of being kept as a pointer, so a
	// target that has left the manager gives null although m_dwTargetVID still names it.
	CInstanceBase* pk = FindInstance(m_dwTargetVID);
	return pk && !pk->IsDead() ? pk : nullptr;
}

CInstanceBase* CPythonPlayer::__GetDeadTargetInstancePtr() const
{
	CInstanceBase* pk = FindInstance(m_dwTargetVID);
	return pk && pk->IsDead() ? pk : nullptr;
}

void CPythonPlayer::RefreshTargetBoard(uint32_t dwVID)
{
	// Notices about characters other than the current target are ignored. The zero test matters
	// because m_dwTargetVID is 0 without a target and would equal a VID of 0.
	if (!dwVID || dwVID != m_dwTargetVID || !GetMainInstancePtr())
		return;
	CInstanceBase* pkTarget = FindInstance(dwVID);
	if (!pkTarget)
		return;
	if (CanBeTargeted(*pkTarget))
	{
		__NotifyGameWindow("RefreshTargetBoardByVID", "(i)", int(dwVID));
		return;
	}
	// Forced, because an unforced clear could be dropped by the hold-off, leaving the target set
	// while its board closes.
	SetTarget(0, true);
	__NotifyGameWindow("CloseTargetBoard", "()");
}

void CPythonPlayer::SetPCTargetBoard(uint32_t dwVID)
{
	if (!GetMainInstancePtr())
		return;
	CInstanceBase* pk = FindInstance(dwVID);
	if (!pk || !(pk->IsPC() || pk->IsBuilding()))
		return;
	// The values must keep the order and types of the format string: VID, name, rank points,
	// maximum HP, current HP.
	__NotifyGameWindow("SetPCTargetBoard", "(isiii)", int(dwVID), pk->GetName().c_str(), int(pk->GetRankPoints()), int(pk->GetMaxHP()),
	                   int(pk->GetHP()));
}

void CPythonPlayer::NotifyChangePKMode()
{
	__NotifyGameWindow("OnChangePKMode", "()");
}

uint8_t CPythonPlayer::GetPKMode() const
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	return pkMain ? pkMain->GetPKMode() : 0;
}

// ---- party ---------------------------------------------------------------------------------

// A PID already listed keeps its whole record (name, state, VID) unchanged.
void CPythonPlayer::AppendPartyMember(uint32_t dwPID, const char* c_szName)
{
	if (m_kMap_kPartyMemberInfo.count(dwPID))
		return;
	SPartyMemberInfo& rk = m_kMap_kPartyMemberInfo[dwPID];
	rk.dwPID   = dwPID;
	rk.strName = c_szName ? c_szName : "";
}

void CPythonPlayer::LinkPartyMember(uint32_t dwPID, uint32_t dwVID)
{
	// The member must have been appended first. Using find instead of operator[] keeps an unknown
	// PID from creating an empty record.
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
	{
		TraceError(" CPythonPlayer::LinkPartyMember(dwPID=%d, dwVID=%d) - Failed to find party member", int(dwPID), int(dwVID));
		return;
	}
	it->second.dwVID = dwVID;
	if (CInstanceBase* pk = FindInstance(dwVID))
		pk->RefreshTextTail();
}

void CPythonPlayer::UnlinkPartyMember(uint32_t dwPID)
{
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
	{
		TraceError(" CPythonPlayer::UnlinkPartyMember(dwPID=%d) - Failed to find party member", int(dwPID));
		return;
	}
	// The member stays in the party with its name and state; VID 0 just means that no instance is
	// linked to it.
	it->second.dwVID = 0;
}

void CPythonPlayer::UpdatePartyMemberInfo(uint32_t dwPID, uint8_t byState, uint8_t byHPPercentage)
{
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
	{
		TraceError(" CPythonPlayer::UpdatePartyMemberInfo(dwPID=%d, byState=%d, byHPPercentage=%d) - Failed to find character", int(dwPID),
		           int(byState), int(byHPPercentage));
		return;
	}
	it->second.byState        = byState;
	it->second.byHPPercentage = byHPPercentage;
}

void CPythonPlayer::UpdatePartyMemberAffect(uint32_t dwPID, uint8_t byAffectSlot, int16_t sAffectNumber)
{
	// Guards the array index below: valid slots run from 0 to PARTY_AFFECT_SLOT_MAX_NUM - 1.
	if (byAffectSlot >= PARTY_AFFECT_SLOT_MAX_NUM)
	{
		TraceError(" CPythonPlayer::UpdatePartyMemberAffect(dwPID=%d, byAffectSlotIndex=%d, sAffectNumber=%d) - Strange affect slot index",
		           int(dwPID), int(byAffectSlot), int(sAffectNumber));
		return;
	}
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
	{
		TraceError(" CPythonPlayer::UpdatePartyMemberAffect(dwPID=%d, byAffectSlotIndex=%d, sAffectNumber=%d) - Failed to find character",
		           int(dwPID), int(byAffectSlot), int(sAffectNumber));
		return;
	}
	it->second.sAffects[byAffectSlot] = sAffectNumber;
}

void CPythonPlayer::RemovePartyMember(uint32_t dwPID)
{
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
		return;
	// Copied before the erase, which destroys the record. The text tail is refreshed afterwards,
	// when the table no longer lists the member.
	const uint32_t c_dwVID = it->second.dwVID;
	m_kMap_kPartyMemberInfo.erase(it);
	if (CInstanceBase* pk = FindInstance(c_dwVID))
		pk->RefreshTextTail();
}

void CPythonPlayer::ExitParty()
{
	// The members' VIDs are lost with the table, so the text tails of all player characters are
	// refreshed instead of single ones.
	m_kMap_kPartyMemberInfo.clear();
	if (CPythonCharacterManager::IsInstance())
		CPythonCharacterManager::Instance().RefreshAllPCTextTails();
}

bool CPythonPlayer::GetPartyMemberPtr(uint32_t dwPID, const SPartyMemberInfo** ppkInfo) const
{
	// On success the caller gets a pointer into the table, valid until that member is removed or
	// the party is left. On failure *ppkInfo is not written.
	auto it = m_kMap_kPartyMemberInfo.find(dwPID);
	if (it == m_kMap_kPartyMemberInfo.end())
		return false;
	*ppkInfo = &it->second;
	return true;
}

bool CPythonPlayer::IsPartyMemberByVID(uint32_t dwVID)
{
	// Unlinked members hold VID 0, so a caller has to pass a real VID for the answer to mean
	// anything.
	for (const auto& c_rk : m_kMap_kPartyMemberInfo)
		if (c_rk.second.dwVID == dwVID)
			return true;
	return false;
}

bool CPythonPlayer::IsPartyMemberByName(const char* c_szName) const
{
	for (const auto& c_rk : m_kMap_kPartyMemberInfo)
		if (c_szName && c_rk.second.strName == c_szName)
			return true;
	return false;
}

bool CPythonPlayer::PartyMemberVIDToPID(uint32_t dwVID, uint32_t* pdwPID) const
{
	for (const auto& c_rk : m_kMap_kPartyMemberInfo)
		if (c_rk.second.dwVID == dwVID)
		{
			*pdwPID = c_rk.second.dwPID;
			return true;
		}
	return false;
}

bool CPythonPlayer::IsSamePartyMember(uint32_t dwVID1, uint32_t dwVID2)
{
	// Both must be in this player's own party table; two strangers who share some other party do
	// not count.
	return IsPartyMemberByVID(dwVID1) && IsPartyMemberByVID(dwVID2);
}

bool CPythonPlayer::IsPartyLeaderByPID(uint32_t dwPID) const
{
	const SPartyMemberInfo* c_pk = nullptr;
	return GetPartyMemberPtr(dwPID, &c_pk) && c_pk->byState == PARTY_STATE_LEADER;
}

void CPythonPlayer::SetChallengeInstance(uint32_t dwVID, bool bOn) { if (bOn) m_kChallengeSet.insert(dwVID); else m_kChallengeSet.erase(dwVID); }
void CPythonPlayer::SetRevengeInstance(uint32_t dwVID, bool bOn)   { if (bOn) m_kRevengeSet.insert(dwVID); else m_kRevengeSet.erase(dwVID); }
void CPythonPlayer::SetCantFightInstance(uint32_t dwVID, bool bOn) { if (bOn) m_kCantFightSet.insert(dwVID); else m_kCantFightSet.erase(dwVID); }

// ---- PK rules ------------------------------------------------------------------------------

bool CPythonPlayer::IsPVPInstance(CInstanceBase& rkAttacker, CInstanceBase& rkTarget) const
{
	// The attacker's duel mode alone is enough here, whatever the target. Otherwise a PvP key
	// between the two VIDs or a guild-war key between the two guilds decides.
	if (rkAttacker.GetDuelMode() != 0)
		return true;
	if (CInstanceBase::FindPVPKey(rkAttacker.GetVirtualID(), rkTarget.GetVirtualID()))
		return true;
	return CInstanceBase::FindGVGKey(rkAttacker.GetGuildID(), rkTarget.GetGuildID());
}

bool CPythonPlayer::IsAttackableInstance(CInstanceBase& rkA, CInstanceBase& rkB) const
{
	// IsSamePartyMember is not declared const, though it just reads the party table, so the cast
	// lets this const method call it without changing anything.
	CPythonPlayer& rkSelf = const_cast<CPythonPlayer&>(*this);
	// From here on the first rule that applies returns, so the order of the tests is part of the
	// rules. The result is not symmetric: in one empire, with no other relation, a player in
	// PK_MODE_FREE may attack one in mode 0 but not the other way round.
	if (&rkA == GetMainInstancePtr() && m_isObserverMode)
		return false;
	if (rkA.GetPKMode() == PK_MODE_FAKE_SHOP)
		return false;
	if (rkA.GetVirtualID() == rkB.GetVirtualID())
		return false;
	// Holds for every kind of attacker, so monsters cannot attack players on an event map either.
	if (rkB.IsPC() && IsEventMap())
		return false;
	if (rkA.GetActorInstanceRef().IsActorTypeTwo())
		return rkB.IsPC();
	if (rkA.IsPC())
	{
		if (rkB.GetActorInstanceRef().IsActorTypeTwo())
			return true;
		if (rkB.IsPC())
		{
			const uint8_t c_byA = rkA.GetPKMode(), c_byB = rkB.GetPKMode();
			if (c_byB == PK_MODE_FAKE_SHOP)
				return false;
			if (rkA.GetDuelMode() == 1)
				return false;
			// In duel mode 2 the duel key alone decides, ahead of the guild, map, party and empire
			// rules below.
			if (rkA.GetDuelMode() == 2)
				return CInstanceBase::FindDUELKey(rkA.GetVirtualID(), rkB.GetVirtualID());
			// Guild 0 means no guild, so two guildless players do not count as guild mates.
			const bool c_bSameGuild = rkA.GetGuildID() != 0 && rkA.GetGuildID() == rkB.GetGuildID();
			if (c_byA == PK_MODE_GUILD && c_bSameGuild)
				return false;
			// On a listed map the modes have the last word: killer status, party, empire and PvP
			// relations further down are not consulted.
			for (const SModeMap& c_rk : c_akModeMaps)
				if (IsMap(c_rk.c_szName))
					return ModeMapAllows(c_rk, c_byA, c_byB);
			const bool c_bSameParty = rkSelf.IsSamePartyMember(rkA.GetVirtualID(), rkB.GetVirtualID());
			// Stands before the mode tests, so a killer can be attacked even by or in
			// PK_MODE_PROTECT, unless both are in the player's party.
			if (rkB.IsKiller() && !c_bSameParty)
				return true;
			if (c_byA != PK_MODE_PROTECT)
			{
				if (c_byA == PK_MODE_FREE && c_byB != PK_MODE_PROTECT && !c_bSameParty)
					return true;
				if (c_byA == PK_MODE_GUILD && c_byB != PK_MODE_PROTECT && !c_bSameParty && rkA.GetGuildID() != rkB.GetGuildID())
					return true;
			}
			// Neither a shared party nor PK_MODE_PROTECT prevents an attack across empires.
			if (!rkA.IsSameEmpire(rkB))
				return true;
			if (IsPVPInstance(rkA, rkB))
				return true;
			if (c_byA == PK_MODE_REVENGE && !c_bSameParty && c_byB != PK_MODE_PROTECT)
			{
				// Class 2 and the two lower classes may attack each other, but not their own side.
				// Grade 3 (class 0) may attack grade 8 (class 2), and grade 8 may attack grade 6
				// (class 1); grade 3 against grade 6 gets no permission here.
				const int c_iA = AlignmentClass(rkA), c_iB = AlignmentClass(rkB);
				if ((c_iA == 0 || c_iA == 1) && c_iB == 2)
					return true;
				if (c_iA == 2 && c_iB != 2)
					return true;
			}
		}
		// Also reached for a player target that none of the rules above settled, which is then
		// refused unless one of these two tests holds.
		return rkB.IsEnemy() || rkB.IsAttackableBlockingObject();
	}
	if (rkA.IsEnemy())
		return rkB.IsPC() || rkB.IsBuilding();
	if (rkA.IsPoly())
		return rkB.IsPC() || rkB.IsEnemy();
	return false;
}

bool CPythonPlayer::IsAttackableInstance(uint32_t dwAttackerVID, uint32_t dwTargetVID)
{
	CInstanceBase* pkA = FindInstance(dwAttackerVID);
	CInstanceBase* pkB = FindInstance(dwTargetVID);
	// A VID without an instance makes the answer false, and the pointers are tested before they
	// are dereferenced.
	return pkA && pkB && IsAttackableInstance(*pkA, *pkB);
}

// ---- leaving the Game phase ----------------------------------------------------------------

void CPythonPlayer::OnGameLeaveReset()
{
	// PvP keys are looked up by VID in IsPVPInstance, so keys left over could match characters of
	// a later game session. The target, the party table and the challenge, revenge and can't-fight
	// sets are not touched in this method.
	CInstanceBase::ClearPVPKeys();
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->ResetOnGameLeave();
	if (CRenderTargetManager::IsInstance())
		CRenderTargetManager::Instance().ReleaseAll();
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().DeleteAllInstances();
	if (CPythonItem::IsInstance())
		CPythonItem::Instance().DeleteAllItems();
}
