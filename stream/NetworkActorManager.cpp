/*
 * Keeps a record of each announced character and makes the live character from it when it is in
 * view. Changes go to the live character, if there is one or one can be made, and to the record,
 * so a character made later starts from the latest state. Update moves the view centre, advances
 * the records and makes the characters that are still absent. SetMainVID has to come before the
 * records, because it empties the list. The remembered main character is shared by the whole
 * program, outside any manager object.
 */
#include "stream/NetworkActorManager.h"

#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"

#include <cmath>

namespace
{
	CPythonCharacterManager* Characters()
	{
		// Null while the character manager does not exist; the callers test for it, and the record
		// side of most changes still works without it.
		return CPythonCharacterManager::IsInstance() ? &CPythonCharacterManager::Instance() : nullptr;
	}

	// The actor kinds a rebuilt crowd loses: players, NPCs and enemies.
	bool IsCrowdType(uint32_t dwType)
	{
		return dwType == CActorInstance::TYPE_PC || dwType == CActorInstance::TYPE_NPC || dwType == CActorInstance::TYPE_ENEMY;
	}

	float Distance2D(float fX1, float fY1, float fX2, float fY2)
	{
		const float c_fX = fX1 - fX2, c_fY = fY1 - fY2;
		return std::sqrt(c_fX * c_fX + c_fY * c_fY);
	}

	// The character manager's create record from a network record.
	void FillCreateRecord(const SNetworkActorRecord& c_rk, bool isMain, CInstanceBase::SCreateRecord* pk)
	{
		pk->m_bType        = c_rk.m_bType;
		pk->m_dwStateFlags = c_rk.m_dwStateFlags;
		pk->m_dwEmpireID   = c_rk.m_dwEmpireID;
		pk->m_dwGuildID    = c_rk.m_dwGuildID;
		pk->m_dwLevel      = c_rk.m_dwLevel;
		pk->m_dwVID        = c_rk.m_dwVID;
		pk->m_dwRace       = c_rk.m_dwRace;
		pk->m_dwMovSpd     = c_rk.m_dwMovSpd;
		pk->m_dwAtkSpd     = c_rk.m_dwAtkSpd;
		// The character starts at the record's current position, not at either end of its move.
		// __AppendCharacterManagerActor may replace position and rotation afterwards.
		pk->m_lPosX        = c_rk.m_lCurX;
		pk->m_lPosY        = c_rk.m_lCurY;
		pk->m_fRot         = c_rk.m_fRot;
		pk->m_dwArmor      = c_rk.m_dwArmor;
		pk->m_dwWeapon     = c_rk.m_dwWeapon;
		pk->m_dwHair       = c_rk.m_dwHair;
		pk->m_dwMountVnum  = c_rk.m_dwMountVnum;
		pk->m_sAlignment   = c_rk.m_sAlignment;
		pk->m_dwRankPoints = c_rk.m_dwRankPoints;
		pk->m_dwMaxHP      = c_rk.m_dwMaxHP;
		pk->m_dwCvi        = c_rk.m_dwCvi;
		pk->m_dwHvi        = c_rk.m_dwHvi;
		pk->m_byPKMode     = c_rk.m_byPKMode;
		pk->m_byVerified   = c_rk.m_byVerified;
		pk->m_kAffectFlags = c_rk.m_kAffectFlags;
		pk->m_stName       = c_rk.m_stName;
		pk->m_isMain       = isMain ? 1 : 0;
	}

	// Neither Destroy nor SetMainVID resets this; ForgetRememberedMain does.
	CNetworkActorManager::SRememberedMain s_kRememberedMain;
}

const CNetworkActorManager::SRememberedMain& CNetworkActorManager::GetRememberedMain()
{
	return s_kRememberedMain;
}

void CNetworkActorManager::ForgetRememberedMain()
{
	s_kRememberedMain = SRememberedMain();
}

SNetworkActorRecord::SNetworkActorRecord(const SNetworkActorRecord& c_rkOther)
{
	*this = c_rkOther;
}

void SNetworkActorRecord::StartMovement(uint32_t dwServerTime, int32_t lDstX, int32_t lDstY, uint32_t dwDuration)
{
	// The new move starts where the last AdvanceMovement left the record, so a move that
	// interrupts another does not jump back to the old start.
	m_lSrcX           = m_lCurX;
	m_lSrcY           = m_lCurY;
	m_lDstX           = lDstX;
	m_lDstY           = lDstY;
	m_dwServerSrcTime = dwServerTime;
	// Progress is measured on the local clock alone. The server stamp is kept beside it so that a
	// character made in mid-move can be given a matching server time.
	m_dwClientSrcTime = ElapsedMSec();
	m_dwDuration      = dwDuration;
}

void SNetworkActorRecord::AdvanceMovement(uint32_t dwNow)
{
	// The unsigned difference stays right across the wrap: a start at 0xFFFFFFFB and a now of 5
	// give 10 ms.
	const uint32_t c_dwElapsed = dwNow - m_dwClientSrcTime;	// wrapping clock
	// A duration of 0 fails this test, which keeps it out of the division below. With 250 of 1000
	// ms gone, a move from 100 to 200 stands at 125.
	if (c_dwElapsed < m_dwDuration)
	{
		// The way is taken in double: the server's two ends may lie further apart than an int holds.
		const double c_dRate = double(c_dwElapsed) / double(m_dwDuration);
		m_lCurX = int32_t(double(m_lSrcX) + (double(m_lDstX) - double(m_lSrcX)) * c_dRate);
		m_lCurY = int32_t(double(m_lSrcY) + (double(m_lDstY) - double(m_lSrcY)) * c_dRate);
	}
	else
	{
		// This also runs for a record that has never moved, so a record at rest must carry its
		// position as its destination too, or it would jump to (0, 0).
		m_lCurX = m_lDstX;
		m_lCurY = m_lDstY;
	}
}

CNetworkActorManager::CNetworkActorManager() = default;
CNetworkActorManager::~CNetworkActorManager() = default;

// Clears the records and the main actor's data only; no character is deleted here.
void CNetworkActorManager::Destroy()
{
	m_kActorMap.clear();
	m_dwMainVID = 0;
	m_lMainPosX = m_lMainPosY = 0;
}

void CNetworkActorManager::SetMainVID(uint32_t dwVID)
{
	m_dwMainVID = dwVID;
	m_lMainPosX = m_lMainPosY = 0;
	m_kActorMap.clear();
}

const SNetworkActorRecord* CNetworkActorManager::FindActor(uint32_t dwVID) const
{
	const auto it = m_kActorMap.find(dwVID);
	// Map entries keep their address while others are added or removed, so the pointer holds until
	// this VID's record is erased.
	return it == m_kActorMap.end() ? nullptr : &it->second;
}

bool CNetworkActorManager::__IsPositionInView(int32_t lX, int32_t lY) const
{
	// Doubles are used because the difference of two 32-bit coordinates, and still more its
	// square, can overflow an int.
	const double c_dX = double(lX) - double(m_lMainPosX), c_dY = double(lY) - double(m_lMainPosY);
	return int64_t(std::sqrt(c_dX * c_dX + c_dY * c_dY)) < VIEW_RANGE;
}

bool CNetworkActorManager::__IsInView(const SNetworkActorRecord& c_rkRecord) const
{
	// The main record must pass without a distance test: after SetMainVID the centre is (0, 0),
	// and it is the making of the main character that moves it.
	if (IsMainVID(c_rkRecord.m_dwVID) || c_rkRecord.m_kAffectFlags.IsSet(AFFECT_ALWAYS_VISIBLE))
		return true;
	if (__IsPositionInView(c_rkRecord.m_lCurX, c_rkRecord.m_lCurY))
		return true;
	return IsAnchoredObjectRaceNumber(c_rkRecord.m_dwRace);
}

// Replaces a live character of the same VID instead of changing it. What the create record does
// not carry (network value, rest of the move, walk mode, stun) is applied after creation. The
// record is not changed, even when the character is placed elsewhere.
CInstanceBase* CNetworkActorManager::__AppendCharacterManagerActor(const SNetworkActorRecord& c_rkRecord)
{
	LogLevelf(0, "CNetworkActorManager::__AppendCharacterManagerActor(%d, %s)", int(c_rkRecord.m_dwVID), c_rkRecord.m_stName.c_str());
	CPythonCharacterManager* pkCharacters = Characters();
	if (!pkCharacters)
		return nullptr;
	const bool c_isMain = IsMainVID(c_rkRecord.m_dwVID);
	CInstanceBase::SCreateRecord kCreate;
	FillCreateRecord(c_rkRecord, c_isMain, &kCreate);

	if (CInstanceBase* pkOld = pkCharacters->GetInstancePtr(c_rkRecord.m_dwVID))
	{
		// A character made again (its mount changed, say) stays where it stands when it is the
		// main one or the record is near it.
		SVector3 kPosition;
		pkOld->GetPixelPosition(&kPosition);
		// Only a change between riding and walking keeps the old place. For a character other than
		// the main one, standing at (1000, 1000) with a record at (1060, 1080) is a distance of
		// exactly 100 and no longer counts as near.
		if (pkOld->IsMountingHorse() != c_rkRecord.IsRiding() &&
		    (c_isMain || Distance2D(kPosition.x, kPosition.y, float(c_rkRecord.m_lCurX), float(c_rkRecord.m_lCurY)) < 100.0f))
		{
			kCreate.m_lPosX = int32_t(kPosition.x);
			kCreate.m_lPosY = int32_t(kPosition.y);
		}
		pkCharacters->DeleteCharacterInstance(c_rkRecord.m_dwVID);
	}
	else if (c_isMain && s_kRememberedMain.dwVID != 0 && s_kRememberedMain.dwVID == c_rkRecord.m_dwVID)
	{
		// The main character back soon after its removal with another race, near where it went:
		// it comes back there, turned as it was.
		const SRememberedMain& c_rk = s_kRememberedMain;
		// Read as signed, a gap of more than 2147483647 ms turns negative and is refused, so a
		// very old removal can't pass as a recent one.
		const int32_t c_lAge = int32_t(ElapsedMSec() - c_rk.dwTime);
		if (c_rk.dwRace != c_rkRecord.m_dwRace && c_lAge >= 0 && c_lAge < int32_t(MAIN_REMEMBER_MS) &&
		    Distance2D(float(c_rk.lX), float(c_rk.lY), float(c_rkRecord.m_lCurX), float(c_rkRecord.m_lCurY)) < float(MAIN_REMEMBER_RANGE))
		{
			kCreate.m_lPosX = c_rk.lX;
			kCreate.m_lPosY = c_rk.lY;
			kCreate.m_fRot  = c_rk.fRot;
		}
		// Cleared whether or not the place was used, so one removal serves at most one return. It
		// comes after the reads above because c_rk refers to this same object.
		s_kRememberedMain.dwVID = 0;
	}

	CInstanceBase* pkNew = pkCharacters->CreateInstance(kCreate);
	// On failure the old character is already gone and the remembered place used up, but the main
	// position and the player's main index are untouched.
	if (!pkNew)
		return nullptr;
	// The value of a header 62 that came while the character was out of view (a new actor
	// starts at 0).
	if (c_rkRecord.m_dwNetworkValue != 0)
		pkNew->GetActorInstanceRef().SetNetworkValue(c_rkRecord.m_dwNetworkValue);
	if (c_isMain)
	{
		if (CPythonPlayer::IsInstance())
			CPythonPlayer::Instance().SetMainCharacterIndex(c_rkRecord.m_dwVID);
		// Moves the view centre at once, so records appended next are judged from here; Update
		// later takes the character's own position.
		m_lMainPosX = c_rkRecord.m_lCurX;
		m_lMainPosY = c_rkRecord.m_lCurY;
	}
	// Hands over the rest of a move still running, at the server time it has reached: a stamp of
	// 50000 with 300 of 1000 ms gone gives 50300. A finished move or a duration of 0 pushes
	// nothing.
	const uint32_t c_dwElapsed = ElapsedMSec() - c_rkRecord.m_dwClientSrcTime;
	if (c_dwElapsed < c_rkRecord.m_dwDuration)
		pkNew->PushCommand(c_rkRecord.m_dwServerSrcTime + c_dwElapsed, SVector3(float(c_rkRecord.m_lDstX), float(c_rkRecord.m_lDstY), 0.0f),
		                   c_rkRecord.m_fRot, 1, 0);
	// The walk mode and a stun the server sent while the character was out of view (a dead
	// one came with bit 0 of its state flags and lies where it fell).
	if (c_rkRecord.m_isWalkMode)
		pkNew->GetActorInstanceRef().SetWalkMode();
	if (c_rkRecord.m_isStunned && !(c_rkRecord.m_dwStateFlags & 1u))
		StunCharacter(*pkNew);
	return pkNew;
}

void CNetworkActorManager::__RemoveAllCharacters()
{
	CPythonCharacterManager* pkCharacters = Characters();
	if (!pkCharacters)
		return;
	// The VIDs are copied first because deleting while walking the manager's own map would disturb
	// the walk.
	std::vector<uint32_t> vecVIDs;
	for (const auto& c_rkPair : pkCharacters->GetInstances())
		vecVIDs.push_back(c_rkPair.first);
	for (uint32_t dwVID : vecVIDs)
	{
		CInstanceBase* pkInstance = pkCharacters->GetInstancePtr(dwVID);
		if (!pkInstance || !IsCrowdType(pkInstance->GetActorInstanceRef().GetActorType()))
			continue;
		pkCharacters->DeleteCharacterInstance(dwVID);
		// Only records whose character was live are dropped; those waiting out of view stay in the
		// list.
		m_kActorMap.erase(dwVID);
	}
	pkCharacters->__DeleteDeadInstances();
}

void CNetworkActorManager::AppendActor(const SNetworkActorRecord& c_rkRecord)
{
	if (IsMainVID(c_rkRecord.m_dwVID))
	{
		CInstanceBase* pkMain = Characters() ? Characters()->GetInstancePtr(c_rkRecord.m_dwVID) : nullptr;
		// A live main character whose riding state differs from the record is a mount change and
		// keeps the crowd. A main character not yet made, or sent again in the same riding state,
		// rebuilds it.
		if (!pkMain || pkMain->IsMountingHorse() == c_rkRecord.IsRiding())
		{
			// Must run before the record is stored below, since it erases the records of the
			// characters it deletes, the main one's included.
			__RemoveAllCharacters();
			if (CPythonItem::IsInstance())
				CPythonItem::Instance().DeleteAllItems();
		}
	}

	// A VID already listed may still be overwritten when the list is full, as that adds no entry.
	if (m_kActorMap.size() >= ACTOR_RECORD_MAX && !m_kActorMap.count(c_rkRecord.m_dwVID))
	{
		TraceError("CNetworkActorManager::AppendActor - %u records, the actor VID %u is refused", unsigned(m_kActorMap.size()),
		           unsigned(c_rkRecord.m_dwVID));
		return;
	}
	SNetworkActorRecord& rkRecord = m_kActorMap[c_rkRecord.m_dwVID];
	rkRecord = c_rkRecord;
	if (!__IsInView(rkRecord))
		return;
	// A failed creation drops the record here, whereas Update keeps it and tries again on the next
	// frame.
	if (!__AppendCharacterManagerActor(rkRecord))
		m_kActorMap.erase(c_rkRecord.m_dwVID);
}

void CNetworkActorManager::Update()
{
	ProfileScope kZone("NetActor::Update");
	CPythonCharacterManager* pkCharacters = Characters();
	if (!pkCharacters)
		return;
	// Done before the loop, whose view tests measure from this position. Without a main character
	// the last position stays in force.
	if (CInstanceBase* pkMain = pkCharacters->GetMainInstancePtr())
	{
		SVector3 kPosition;
		pkMain->GetPixelPosition(&kPosition);
		m_lMainPosX = int32_t(kPosition.x);
		m_lMainPosY = int32_t(kPosition.y);
	}
	// Both maps are in VID order: one pass over each through the manager's ordered walk. An
	// append changes the manager's map at the record's own VID: the walk begins again after it.
	const uint32_t c_dwNow = ElapsedMSec();
	pkCharacters->BeginOrderedWalk(0);
	for (auto& rkPair : m_kActorMap)
	{
		SNetworkActorRecord& rkRecord = rkPair.second;
		// Records with a live character advance too, so that a character made again later starts
		// from the right place.
		rkRecord.AdvanceMovement(c_dwNow);
		if (pkCharacters->FindInOrderedWalk(rkPair.first) || !__IsInView(rkRecord))
			continue;
		{
			ProfileScope kAppend("NetActor::Append");
			__AppendCharacterManagerActor(rkRecord);
		}
		// The highest VID has no successor: adding 1 would wrap to 0 and start the walk over. As
		// the last possible key, it also ends the loop.
		if (rkPair.first == 0xFFFFFFFFu)
			break;
		pkCharacters->BeginOrderedWalk(rkPair.first + 1);
	}
}

CInstanceBase* CNetworkActorManager::__FindActorInstance(const SNetworkActorRecord& c_rkRecord)
{
	CPythonCharacterManager* pkCharacters = Characters();
	if (!pkCharacters)
		return nullptr;
	if (CInstanceBase* pkInstance = pkCharacters->GetInstancePtr(c_rkRecord.m_dwVID))
		return pkInstance;
	if (!__IsInView(c_rkRecord))
		return nullptr;
	// The character is made from the record as it stands, so a caller that changes the record
	// afterwards must give the same change to the returned character.
	return __AppendCharacterManagerActor(c_rkRecord);
}

void CNetworkActorManager::RemoveActor(uint32_t dwVID)
{
	const auto it = m_kActorMap.find(dwVID);
	if (it == m_kActorMap.end())
		return;
	// When no character is live, the record goes alone and nothing is remembered, even for the
	// main VID.
	if (CPythonCharacterManager* pkCharacters = Characters())
	{
		if (CInstanceBase* pkInstance = pkCharacters->GetInstancePtr(dwVID))
		{
			if (IsMainVID(dwVID))
			{
				// Place, race and rotation are read before the deletion.
				// __AppendCharacterManagerActor uses them if the same VID returns in time.
				SVector3 kPosition;
				pkInstance->GetPixelPosition(&kPosition);
				s_kRememberedMain.dwVID  = dwVID;
				s_kRememberedMain.dwRace = pkInstance->GetRace();
				s_kRememberedMain.lX     = int32_t(kPosition.x);
				s_kRememberedMain.lY     = int32_t(kPosition.y);
				s_kRememberedMain.dwTime = ElapsedMSec();
				s_kRememberedMain.fRot   = pkInstance->GetRotation();
				pkCharacters->DeleteCharacterInstance(dwVID);
			}
			else
			{
				pkCharacters->DeleteInstanceByFade(dwVID);
			}
		}
	}
	m_kActorMap.erase(it);
}

void CNetworkActorManager::MoveActor(const SNetworkMoveActorData& c_rkMove)
{
	const auto it = m_kActorMap.find(c_rkMove.m_dwVID);
	if (it == m_kActorMap.end())
		return;
	SNetworkActorRecord& rkRecord = it->second;
	CPythonCharacterManager* pkCharacters = Characters();
	CInstanceBase* pkInstance = pkCharacters ? pkCharacters->GetInstancePtr(c_rkMove.m_dwVID) : nullptr;
	// Judged by the destination, not by where the record stands, so a character walking into view
	// is made at its old place and seen to arrive.
	if (!pkInstance && pkCharacters && __IsPositionInView(c_rkMove.m_lPosX, c_rkMove.m_lPosY))
		pkInstance = __AppendCharacterManagerActor(rkRecord);
	if (pkInstance)
		pkInstance->PushCommand(c_rkMove.m_dwTime, SVector3(float(c_rkMove.m_lPosX), float(c_rkMove.m_lPosY), 0.0f), c_rkMove.m_fRot,
		                        c_rkMove.m_dwFunc, c_rkMove.m_dwArg);
	// Must follow the creation above: with the move already in the record, a new character would
	// be given it there and again by PushCommand.
	rkRecord.StartMovement(c_rkMove.m_dwTime, c_rkMove.m_lPosX, c_rkMove.m_lPosY, c_rkMove.m_dwDuration);
	rkRecord.m_fRot = c_rkMove.m_fRot;
}

void CNetworkActorManager::SyncActor(uint32_t dwVID, int32_t lX, int32_t lY, bool isAllowReaction, bool isInput, bool isForce)
{
	const auto it = m_kActorMap.find(dwVID);
	if (it == m_kActorMap.end())
		return;
	SNetworkActorRecord& rkRecord = it->second;
	if (CInstanceBase* pkInstance = __FindActorInstance(rkRecord))
		pkInstance->ApplyServerPosition(lX, lY, isAllowReaction, isInput, isForce);
	// With start, destination and current position equal, AdvanceMovement gives this point
	// whatever time is left of the old move.
	rkRecord.m_lCurX = rkRecord.m_lSrcX = rkRecord.m_lDstX = lX;
	rkRecord.m_lCurY = rkRecord.m_lSrcY = rkRecord.m_lDstY = lY;
}

void CNetworkActorManager::UpdateActor(const SActorUpdateRecord& c_rkUpdate)
{
	const auto it = m_kActorMap.find(c_rkUpdate.m_dwVID);
	if (it == m_kActorMap.end())
		return;
	SNetworkActorRecord& rkRecord = it->second;
	// A character made by this call still has the record's old values; the setters below bring it
	// up to date. The record is written in either case.
	if (CInstanceBase* pkInstance = __FindActorInstance(rkRecord))
	{
		pkInstance->ChangeShape(c_rkUpdate.m_dwArmor);
		pkInstance->ChangeWeapon(c_rkUpdate.m_dwWeapon);
		pkInstance->ChangeHair(c_rkUpdate.m_dwHair);
		pkInstance->ChangeGuild(c_rkUpdate.m_dwGuildID);
		pkInstance->SetAffectFlagContainer(c_rkUpdate.m_kAffectFlags);
		pkInstance->SetMoveSpeed(c_rkUpdate.m_dwMovSpd);
		pkInstance->SetAttackSpeed(c_rkUpdate.m_dwAtkSpd);
		pkInstance->SetAlignment(c_rkUpdate.m_sAlignment);
		pkInstance->SetNameTailMarker(c_rkUpdate.m_byNameTailMarker);
		pkInstance->SetRankPoints(c_rkUpdate.m_dwRankPoints);
		pkInstance->SetMaxHP(c_rkUpdate.m_dwMaxHP);
		pkInstance->SetStateValueA(c_rkUpdate.m_byStateValueA);
		pkInstance->SetStateValueB(c_rkUpdate.m_byStateValueB);
		pkInstance->SetPKMode(c_rkUpdate.m_byPKMode);
		pkInstance->SetExtraStateBits(c_rkUpdate.m_byExtraStateBits);
	}
	rkRecord.m_kAffectFlags     = c_rkUpdate.m_kAffectFlags;
	rkRecord.m_dwGuildID        = c_rkUpdate.m_dwGuildID;
	rkRecord.m_dwMovSpd         = c_rkUpdate.m_dwMovSpd;
	rkRecord.m_dwAtkSpd         = c_rkUpdate.m_dwAtkSpd;
	rkRecord.m_dwArmor          = c_rkUpdate.m_dwArmor;
	rkRecord.m_dwWeapon         = c_rkUpdate.m_dwWeapon;
	rkRecord.m_dwHair           = c_rkUpdate.m_dwHair;
	rkRecord.m_sAlignment       = c_rkUpdate.m_sAlignment;
	rkRecord.m_dwRankPoints     = c_rkUpdate.m_dwRankPoints;
	rkRecord.m_dwMaxHP          = c_rkUpdate.m_dwMaxHP;
	rkRecord.m_dwCvi            = c_rkUpdate.m_byStateValueA;
	rkRecord.m_dwHvi            = c_rkUpdate.m_byStateValueB;
	rkRecord.m_byPKMode         = c_rkUpdate.m_byPKMode;
	rkRecord.m_byVerified       = c_rkUpdate.m_byNameTailMarker;
	// The killer and party bits the character reads from its state flags at creation.
	const uint32_t c_dwStateBits = (1u << 3) | (1u << 4);
	// Only bits 3 and 4 are replaced, so the death bit survives: flags 0x19 with extra bits 0x08
	// become 0x09.
	rkRecord.m_dwStateFlags = (rkRecord.m_dwStateFlags & ~c_dwStateBits) | (uint32_t(c_rkUpdate.m_byExtraStateBits) & c_dwStateBits);
}

void CNetworkActorManager::SetActorWalkMode(uint32_t dwVID, bool isWalk)
{
	const auto it = m_kActorMap.find(dwVID);
	if (it != m_kActorMap.end())
		it->second.m_isWalkMode = isWalk ? 1 : 0;
}

void CNetworkActorManager::MarkActorStunned(uint32_t dwVID)
{
	const auto it = m_kActorMap.find(dwVID);
	// The mark stays until the record is replaced or removed.
	if (it != m_kActorMap.end())
		it->second.m_isStunned = 1;
}

void CNetworkActorManager::MarkActorDead(uint32_t dwVID)
{
	const auto it = m_kActorMap.find(dwVID);
	if (it != m_kActorMap.end())
		it->second.m_dwStateFlags |= 1u;
}

void CNetworkActorManager::StunCharacter(CInstanceBase& rkInstance)
{
	rkInstance.EndWalking();
	rkInstance.GetActorInstanceRef().SetStun(true);
	rkInstance.AttachSpecialEffect(CInstanceBase::EFFECT_STUN);
}

void CNetworkActorManager::SetActorValue(uint32_t dwValue, uint32_t dwVID)
{
	const auto it = m_kActorMap.find(dwVID);
	if (it == m_kActorMap.end())
		return;
	// Stored before the lookup, so a character made by it already starts with a nonzero value; the
	// call below covers a live character and the value 0.
	it->second.m_dwNetworkValue = dwValue;
	if (CInstanceBase* pkInstance = __FindActorInstance(it->second))
		pkInstance->GetActorInstanceRef().SetNetworkValue(dwValue);
}
