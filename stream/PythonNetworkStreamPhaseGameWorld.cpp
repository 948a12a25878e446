// The game phase's packets of the world around the player: server time and affects, the details
// of characters in view (appearance, damage, walking mode, digging, special effects and their
// files, the target direction), the skill group, the mini-map's atlas marks, way points and guild areas. Every
// handler reads from a reader over exactly its framed packet; counts and texts from the server
// are bounded by the bytes that came.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"
#include "platform/Time.h"
#include "script/AbstractApplication.h"
#include "social/GuildMarkDownloader.h"
#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"

#include <cstring>
#include <string_view>

namespace
{
	// Sizes are in bytes and follow the reads below. An atlas record is a type (1), a name field
	// (25) and two coordinates (4 + 4), 34 in all, after a head of 5: header, size and count. A
	// guild area record is six 32-bit values, 24 bytes. The text fields have fixed widths, so a
	// wrong width shifts everything read after them.
	enum
	{
		ATLAS_MARK_HEAD_SIZE         = 5,
		ATLAS_MARK_RECORD_SIZE       = 34,
		GUILD_AREA_HEAD_SIZE         = 3,
		GUILD_AREA_RECORD_SIZE       = 24,
		TARGET_DIRECTION_HEAD_SIZE   = 4,
		TARGET_DIRECTION_POINT       = 1,
		WAYPOINT_MARK_TYPE           = 13,
		WAYPOINT_KIND_LAND2          = 1,
		WAYPOINT_KIND_4              = 4,
		NAME_FIELD                   = 25,
		WAYPOINT_NAME_FIELD          = 33,
		EFFECT_NAME_FIELD            = 128,
		SPECIAL_EFFECT_SLOT          = 507,
		MOTION_DIG                   = 325,
		POINT_ENERGY                 = 128,
		POINT_ENERGY_END_TIME        = 129,
	};

	// Null while there is no player object, so callers test the result before using it.
	CPythonPlayer* Player() { return CPythonPlayer::InstancePtr(); }

	// Null both when the character manager does not exist and when it returns no character for the
	// id. Handlers treat this as normal and return true, since the packet itself was well formed.
	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVID) : nullptr;
	}

	// A name from the server with a ".." folder ("\" counts as a separator) is refused: effect
	// files come from the packs, named from the client's asset root down, never from above it.
	bool HasParentFolder(std::string_view c_kName)
	{
		size_t uStart = 0;
		// The <= lets a start equal to the length through, as after a trailing slash; substr
		// accepts that position and gives an empty part.
		while (uStart <= c_kName.size())
		{
			size_t uEnd = c_kName.find_first_of("/\\", uStart);
			// Without this clamp the last part would make uEnd + 1 wrap round to 0 and the loop
			// would start over for ever. With it, the next start lies past the length and the loop
			// ends.
			if (uEnd == std::string_view::npos)
				uEnd = c_kName.size();
			if (c_kName.substr(uStart, uEnd - uStart) == "..")
				return true;
			uStart = uEnd + 1;
		}
		return false;
	}
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

bool CPythonNetworkStream::__IsIgnoredRace(uint32_t dwRace)
{
	return dwRace == 20025 || dwRace == 20038 || dwRace == 20039;
}

// The local player's main character: the player's while it has one, else the character
// manager's main instance.
CInstanceBase* CPythonNetworkStream::__GetMainInstance() const
{
	if (CPythonPlayer* pkPlayer = Player())
		if (CInstanceBase* pkMain = pkPlayer->GetMainInstancePtr())
			return pkMain;
	return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstance() : nullptr;
}

// The server time stamp in seconds: the application's when it runs, else the stream's own copy
// of the last header 106 and the seconds since.
int64_t CPythonNetworkStream::__GetGlobalTimeStamp() const
{
	if (IAbstractApplication::IsInstance())
		return IAbstractApplication::Instance().GetGlobalTimeStamp();
	// Works from the pair RecvTimePacket stores. A stamp of 1000 taken when the local clock read
	// 5000 gives 1030 once that clock reads 5030.
	return int64_t(m_iServerTimeStamp) + (platform::GetCalendarSeconds() - m_qwServerTimeEpoch);
}

// ---------------------------------------------------------------------------------------------
// Headers 106, 126 and 127: server time and affects

bool CPythonNetworkStream::RecvTimePacket(CByteReader& rkPacket)
{
	int32_t iTime = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadI32(&iTime))
		return false;
	// The stamp and the local clock reading belong together and must be set in the same place;
	// updating one alone would shift the result of __GetGlobalTimeStamp by the time between them.
	m_iServerTimeStamp  = iTime;
	m_qwServerTimeEpoch = platform::GetCalendarSeconds();
	if (IAbstractApplication::IsInstance())
		IAbstractApplication::Instance().SetServerTime(iTime);
	// The script is told last, so a handler that asks for the time already gets the new one.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "OnServerTimeSync", "()");
	return true;
}

bool CPythonNetworkStream::RecvAffectAddPacket(CByteReader& rkPacket)
{
	uint32_t dwType = 0, dwFlag = 0;
	uint8_t  byPoint = 0;
	int32_t  iValue = 0, iDuration = 0, iCost = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwType) || !rkPacket.ReadU8(&byPoint) || !rkPacket.ReadI32(&iValue) ||
	    !rkPacket.ReadU32(&dwFlag) || !rkPacket.ReadI32(&iDuration) || !rkPacket.ReadI32(&iCost))
		return false;
	// An affect on the energy point also sets a second status, the moment it ends. The packet
	// carries a duration, so the current server time is added: 60 seconds at time 1000 store 1060.
	// This relies on a time packet having come before.
	if (byPoint == POINT_ENERGY)
	{
		if (CPythonPlayer* pkPlayer = Player())
			pkPlayer->SetStatus(POINT_ENERGY_END_TIME, int32_t(__GetGlobalTimeStamp() + iDuration));
		__RefreshStatus();
	}
	// Runs for energy affects too, after the status is set, and hands the script the duration as
	// it came rather than the end time.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_NEW_AddAffect", "(iiiiii)", int(dwType), int(byPoint), int(iValue), int(dwFlag),
	                  int(iDuration), int(iCost));
	return true;
}

bool CPythonNetworkStream::RecvAffectRemovePacket(CByteReader& rkPacket)
{
	uint32_t dwType = 0;
	uint8_t  byPoint = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwType) || !rkPacket.ReadU8(&byPoint))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_NEW_RemoveAffect", "(ii)", int(dwType), int(byPoint));
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 136, 120 and 117: character details

bool CPythonNetworkStream::RecvCharacterAdditionalInfo(CByteReader& rkPacket)
{
	uint32_t    dwVID = 0, dwArmor = 0, dwWeapon = 0, dwHair = 0, dwGuildID = 0, dwLevel = 0, dwRankPoints = 0, dwMaxHP = 0, dwMount = 0;
	int32_t     iAlignment = 0;
	uint8_t     byEmpire = 0, byStateA = 0, byStateB = 0, byPKMode = 0, byMarker = 0;
	std::string strName;
	// The single reads are not tested; the IsOk call after the last one answers for the whole
	// sequence. The order is the packet's order, and the skipped four bytes between weapon and
	// hair have to stay for the hair to be read from its place.
	rkPacket.Skip(1);
	rkPacket.ReadU32(&dwVID);
	ReadPacketText(rkPacket, NAME_FIELD, &strName);
	rkPacket.ReadU32(&dwArmor);
	rkPacket.ReadU32(&dwWeapon);
	rkPacket.Skip(4);
	rkPacket.ReadU32(&dwHair);
	rkPacket.ReadU8(&byEmpire);
	rkPacket.ReadU32(&dwGuildID);
	rkPacket.ReadU32(&dwLevel);
	rkPacket.ReadI32(&iAlignment);
	rkPacket.ReadU32(&dwRankPoints);
	rkPacket.ReadU32(&dwMaxHP);
	rkPacket.ReadU8(&byStateA);
	rkPacket.ReadU8(&byStateB);
	rkPacket.ReadU8(&byPKMode);
	rkPacket.ReadU32(&dwMount);
	rkPacket.ReadU8(&byMarker);
	if (!rkPacket.IsOk())
		return false;

	// This is a copy, so the pending record itself is not altered by the values filled in here.
	SNetworkActorRecord kRecord = GetPendingCharacterRecord();
	// The race is checked before the id, so an ignored race leaves quietly and does not write the
	// mismatch line below.
	if (__IsIgnoredRace(kRecord.m_dwRace))
		return true;
	// The two packets are matched by character id. If they differ, the details belong to someone
	// else, and filling them in would give one character another's name and equipment, so nothing
	// is appended.
	if (kRecord.m_dwVID != dwVID)
	{
		TraceError("TPacketGCCharacterAdditionalInfo name=%s vid=%d race=%d Error", strName.c_str(), int(dwVID), int(kRecord.m_dwRace));
		return true;
	}
	kRecord.m_stName       = strName;
	kRecord.m_dwArmor      = dwArmor;
	kRecord.m_dwWeapon     = dwWeapon;
	kRecord.m_dwHair       = dwHair;
	kRecord.m_dwEmpireID   = byEmpire;
	kRecord.m_dwGuildID    = dwGuildID;
	kRecord.m_dwLevel      = dwLevel;
	kRecord.m_sAlignment   = iAlignment;
	kRecord.m_dwRankPoints = dwRankPoints;
	kRecord.m_dwMaxHP      = dwMaxHP;
	kRecord.m_dwCvi        = byStateA;
	kRecord.m_dwHvi        = byStateB;
	kRecord.m_byPKMode     = byPKMode;
	kRecord.m_dwMountVnum  = dwMount;
	kRecord.m_byVerified   = byMarker;
	__AppendCharacter(kRecord);
	return true;
}

// Unlike the two-step path of RecvCharacterAdditionalInfo, this packet carries position, race,
// speeds and equipment together, so the record is built from scratch and appended at once. It
// writes its line each time it arrives and then handles the packet in full.
bool CPythonNetworkStream::RecvCharacterAppendPacketAdd2(CByteReader& rkPacket)
{
	TraceError("TPacketGCCharacterAdd2는 쓰지 않는 패킷입니다.");
	SNetworkActorRecord kRecord;
	// These locals take fields whose width in the packet differs from the record's, or which are
	// converted first; they are copied over after the IsOk test. The others are read directly into
	// the record.
	int32_t  lX = 0, lY = 0;
	uint16_t wRace = 0;
	uint8_t  byType = 0, byMovSpd = 0, byAtkSpd = 0, byState = 0, byEmpire = 0, byStateA = 0, byStateB = 0;
	uint32_t dwGuildID = 0, dwRankPoints = 0, dwMount = 0;
	int32_t  iAlignment = 0;
	uint8_t  abyAffect[20] = {};
	rkPacket.Skip(1);
	rkPacket.ReadU32(&kRecord.m_dwVID);
	ReadPacketText(rkPacket, NAME_FIELD, &kRecord.m_stName);
	rkPacket.ReadFloat(&kRecord.m_fRot);
	rkPacket.ReadI32(&lX);
	rkPacket.ReadI32(&lY);
	rkPacket.Skip(4);
	rkPacket.ReadU8(&byType);
	rkPacket.ReadU16(&wRace);
	rkPacket.ReadU32(&kRecord.m_dwArmor);
	rkPacket.ReadU32(&kRecord.m_dwWeapon);
	rkPacket.Skip(4);
	rkPacket.ReadU32(&kRecord.m_dwHair);
	rkPacket.ReadU8(&byMovSpd);
	rkPacket.ReadU8(&byAtkSpd);
	rkPacket.ReadU8(&byState);
	rkPacket.Read(abyAffect);
	rkPacket.ReadU8(&byEmpire);
	rkPacket.ReadU32(&dwGuildID);
	rkPacket.ReadI32(&iAlignment);
	rkPacket.ReadU32(&dwRankPoints);
	rkPacket.ReadU8(&byStateA);
	rkPacket.ReadU8(&byStateB);
	rkPacket.ReadU8(&kRecord.m_byPKMode);
	rkPacket.ReadU32(&dwMount);
	if (!rkPacket.IsOk())
		return false;
	if (__IsIgnoredRace(wRace))
		return true;

	// The packet has world coordinates, and the conversion to the loaded map's own must come
	// before they are stored below. Without a background they are stored unchanged.
	if (CPythonBackground::IsInstance())
		CPythonBackground::Instance().GlobalPositionToLocalPosition(lX, lY);
	kRecord.m_bType        = byType;
	kRecord.m_dwRace       = wRace;
	kRecord.m_dwMovSpd     = byMovSpd;
	kRecord.m_dwAtkSpd     = byAtkSpd;
	kRecord.m_dwStateFlags = byState;
	// Current, source and destination positions start out equal, so the new character has no
	// distance to walk.
	kRecord.m_lCurX = kRecord.m_lSrcX = kRecord.m_lDstX = lX;
	kRecord.m_lCurY = kRecord.m_lSrcY = kRecord.m_lDstY = lY;
	// The 20 bytes hold 160 flags, lowest bit first. Flag 13, for example, is byte 13 / 8 = 1, bit
	// 13 % 8 = 5. The loop's limit and the array's size have to change together.
	for (uint32_t i = 0; i < 160; ++i)
		kRecord.m_kAffectFlags.Set(i, (abyAffect[i / 8] >> (i % 8)) & 1);
	kRecord.m_dwEmpireID   = byEmpire;
	kRecord.m_dwGuildID    = dwGuildID;
	kRecord.m_sAlignment   = iAlignment;
	kRecord.m_dwRankPoints = dwRankPoints;
	kRecord.m_dwCvi        = byStateA;
	kRecord.m_dwHvi        = byStateB;
	kRecord.m_dwMountVnum  = dwMount;
	// Level and maximum health are not in this packet, so they are set to 0 explicitly.
	kRecord.m_dwLevel      = 0;
	kRecord.m_dwMaxHP      = 0;
	__AppendCharacter(kRecord);
	return true;
}

// Changes a character through __ApplyCharacterUpdate instead of appending one. The packet has no
// name, race or position, so none of these is filled in here.
bool CPythonNetworkStream::RecvCharacterUpdatePacketNew(CByteReader& rkPacket)
{
	SActorUpdateRecord kRecord;
	uint8_t            byMovSpd = 0, byAtkSpd = 0;
	uint8_t            abyAffect[20] = {};
	rkPacket.Skip(1);
	rkPacket.ReadU32(&kRecord.m_dwVID);
	rkPacket.ReadU32(&kRecord.m_dwArmor);
	rkPacket.ReadU32(&kRecord.m_dwWeapon);
	rkPacket.Skip(4);
	rkPacket.ReadU32(&kRecord.m_dwHair);
	rkPacket.ReadU8(&byMovSpd);
	rkPacket.ReadU8(&byAtkSpd);
	rkPacket.ReadU8(&kRecord.m_byExtraStateBits);
	rkPacket.Read(abyAffect);
	rkPacket.ReadU32(&kRecord.m_dwGuildID);
	rkPacket.ReadI32(&kRecord.m_sAlignment);
	rkPacket.ReadU32(&kRecord.m_dwRankPoints);
	rkPacket.ReadU8(&kRecord.m_byStateValueA);
	rkPacket.ReadU8(&kRecord.m_byStateValueB);
	rkPacket.ReadU8(&kRecord.m_byPKMode);
	rkPacket.ReadU32(&kRecord.m_dwExtraValue);
	if (!rkPacket.IsOk())
		return false;
	kRecord.m_dwMovSpd = byMovSpd;
	kRecord.m_dwAtkSpd = byAtkSpd;
	// Same bit order as in RecvCharacterAppendPacketAdd2: 20 bytes, lowest bit first. Each flag is
	// written whether set or clear, so the record describes the full set and not a difference.
	for (uint32_t i = 0; i < 160; ++i)
		kRecord.m_kAffectFlags.Set(i, (abyAffect[i / 8] >> (i % 8)) & 1);
	// The packet supplies neither of these two, so the record gets fixed zeros.
	kRecord.m_dwMaxHP          = 0;
	kRecord.m_byNameTailMarker = 0;
	__ApplyCharacterUpdate(kRecord);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 135, 111, 134 and 208: what characters in view show and do

bool CPythonNetworkStream::RecvDamageInfoPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	uint8_t  byFlag = 0;
	int32_t  iDamage = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.ReadU8(&byFlag) || !rkPacket.ReadI32(&iDamage))
	{
		Tracen("Recv Target Packet Error");
		return false;
	}
	CInstanceBase* pkInstance = FindInstance(dwVID);
	if (!pkInstance)
		return true;
	// Zero passes and reaches AddDamageEffect. A negative amount must stop here, since the cast
	// below would turn -1 into 4294967295.
	if (iDamage < 0)
	{
		TraceError("Damage is equal or below 0.");
		return true;
	}
	// The third argument tells whether the damaged character is the player's own, found by
	// comparing pointers with __GetMainInstance.
	pkInstance->AddDamageEffect(uint32_t(iDamage), byFlag, pkInstance == __GetMainInstance(), true);
	return true;
}

bool CPythonNetworkStream::RecvWalkModePacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	uint8_t  byWalk = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.ReadU8(&byWalk))
		return false;
	// Stored before the lookup, so the mode is kept even when the character is not in view yet.
	m_kNetworkActorManager.SetActorWalkMode(dwVID, byWalk != 0);	// for a character made later
	if (CInstanceBase* pkInstance = FindInstance(dwVID))
	{
		if (byWalk)
			pkInstance->GetGraphicThingInstancePtr()->SetWalkMode();
		else
			pkInstance->GetGraphicThingInstancePtr()->SetRunMode();
	}
	return true;
}

bool CPythonNetworkStream::RecvDigMotionPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0, dwTargetVID = 0;
	uint8_t  byCount = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.ReadU32(&dwTargetVID) || !rkPacket.ReadU8(&byCount))
		return false;
	CInstanceBase* pkDigger = FindInstance(dwVID);
	if (!pkDigger)
		return true;
	// The digger turns towards the target first and then gets its motions. A missing target is no
	// error: the digger keeps its direction and still digs.
	if (CInstanceBase* pkTarget = FindInstance(dwTargetVID))
		pkDigger->LookAt(*pkTarget);
	// One motion is queued per count, so 3 gives three digs in a row and 0 none.
	for (uint8_t i = 0; i < byCount; ++i)
		pkDigger->PushOnceMotion(MOTION_DIG, 0.1f, 1.0f);
	return true;
}

namespace
{
	// The character effect of each special-effect type of header 114 (types 1 to 24), and
	// whether it is attached to the character or played once where the character stands.
	struct SSpecialEffect
	{
		uint16_t wEffect;
		bool     bAttached;
	};
	// Indexed by type - 1, so the order is fixed and a new type goes at the end. Type 1 is effect
	// 13, attached; type 9 is effect 21, played where the character stands; type 24 is effect 506,
	// attached. The range check in RecvSpecialEffectPacket uses the array's size and follows
	// additions by itself.
	const SSpecialEffect c_akSpecialEffects[] = {
		{13, true}, {14, true}, {15, true}, {16, true}, {17, true}, {18, true}, {19, true}, {20, true},
		{21, false}, {22, false}, {493, false}, {494, true}, {495, false}, {496, false}, {497, false},
		{498, true}, {499, true}, {500, true}, {501, true}, {502, true}, {503, true}, {504, true}, {505, true}, {506, true},
	};
	enum { SPECIAL_EFFECT_POTION_LAST = 4 };
}

// Header 114: types 1 to 4 on the main character play the potion sound first; an unknown type
// writes its line and changes nothing.
bool CPythonNetworkStream::RecvSpecialEffectPacket(CByteReader& rkPacket)
{
	uint8_t  byType = 0;
	uint32_t dwVID  = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byType) || !rkPacket.ReadU32(&dwVID))
		return false;
	const size_t c_uCount = sizeof(c_akSpecialEffects) / sizeof(c_akSpecialEffects[0]);
	// Type 0 has to be refused as well as those past the end, because the index below is byType -
	// 1.
	if (byType < 1 || byType > c_uCount)
	{
		// "%d is no special effect number.", kept in the Korean legacy code page.
		TraceError("%d \xb4\xc2 \xbe\xf8\xb4\xc2 \xbd\xba\xc6\xe4\xbc\xc8 \xc0\xcc\xc6\xe5\xc6\xae \xb9\xf8\xc8\xa3\xc0\xd4\xb4\xcf\xb4\xd9.TPacketGCSpecialEffect",
		           int(byType));
		return true;
	}
	const SSpecialEffect& c_rkEffect = c_akSpecialEffects[byType - 1];
	// The sound depends on the character id and not on the instance, so it plays even if the
	// lookup below finds no character to show the effect on.
	if (byType <= SPECIAL_EFFECT_POTION_LAST && Player() && Player()->IsMainCharacterIndex(dwVID) && CPythonItem::IsInstance())
		CPythonItem::Instance().PlayUsePotionSound();
	CInstanceBase* pkInstance = FindInstance(dwVID);
	if (!pkInstance)
		return true;
	if (c_rkEffect.bAttached)
		pkInstance->AttachSpecialEffect(c_rkEffect.wEffect);
	else
		pkInstance->CreateSpecialEffect(c_rkEffect.wEffect);
	return true;
}

// Plays an effect file named by the server on one character. Files from this packet share slot
// 507, the number after the last effect in the table above, so the file is registered there first
// and then attached by that number.
bool CPythonNetworkStream::RecvSpecialEffectFilePacket(CByteReader& rkPacket)
{
	uint32_t    dwVID = 0;
	std::string strFile;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !ReadPacketText(rkPacket, EFFECT_NAME_FIELD, &strFile))
		return false;
	// Refused before anything is loaded. The packet was read correctly, so the result is still
	// true.
	if (HasParentFolder(strFile))
	{
		TraceError("CPythonNetworkStream::RecvSpecialEffectFilePacket - the effect file name %s leaves the client's folders; refused",
		           strFile.c_str());
		return true;
	}
	// The character is looked up before the file is registered, so nothing is loaded for one that
	// is not in view.
	CInstanceBase* pkInstance = FindInstance(dwVID);
	if (!pkInstance)
		return true;
	// The file loads through the pack manager only (the effect manager's loader), whose disk
	// fallback refuses absolute names.
	if (CInstanceBase::RegisterEffect(SPECIAL_EFFECT_SLOT, nullptr, strFile.c_str(), false))
		pkInstance->AttachSpecialEffect(SPECIAL_EFFECT_SLOT);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Headers 110, 112 and 121

bool CPythonNetworkStream::RecvTargetDirectionPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	uint8_t  byType = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU8(&byType))
		return false;
	// Other types have a body this handler does not read. It is left in the reader, which ends
	// with this packet, and its length is noted in the trace.
	if (byType != TARGET_DIRECTION_POINT)
	{
		if (rkPacket.Left() > 0)
			Tracenf("CPythonNetworkStream::RecvTargetDirectionPacket - type %d: %u bytes of its body skipped", int(byType),
			        unsigned(rkPacket.Left()));
		return true;
	}
	int32_t iX = 0, iY = 0;
	if (!rkPacket.ReadI32(&iX) || !rkPacket.ReadI32(&iY))
		return false;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->SetTargetDirection(iX, iY);
	return true;
}

bool CPythonNetworkStream::RecvChangeSkillGroupPacket(CByteReader& rkPacket)
{
	uint8_t byGroup = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byGroup))
		return false;
	// The group is stored before the game button check and the character refresh, so that both
	// work with the new value.
	m_dwMainActorSkillGroup = byGroup;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->BINARY_CheckGameButton(false);
	__RefreshCharacter();
	return true;
}

// Nothing is taken from this packet; the result just says whether its two bytes were there.
bool CPythonNetworkStream::RecvEmptyNoticePacket(CByteReader& rkPacket)
{
	return rkPacket.Skip(2);
}

// ---------------------------------------------------------------------------------------------
// Headers 115, 123, 124, 125 and 130: the mini-map, the atlas and the guild areas

bool CPythonNetworkStream::RecvAtlasMarkInfoPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0, wCount = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize) || !rkPacket.ReadU16(&wCount))
		return false;
	CPythonMiniMap* pkMiniMap = CPythonMiniMap::InstancePtr();
	// The old marks go as soon as the head is read, so a count of 0 empties the atlas.
	if (pkMiniMap)
		pkMiniMap->ClearAtlasMarkInfo();
	// The count is bounded by the records that came.
	const size_t c_uRecords = (rkPacket.Size() - ATLAS_MARK_HEAD_SIZE) / ATLAS_MARK_RECORD_SIZE;
	size_t       uCount     = wCount;
	if (uCount > c_uRecords)
	{
		TraceError("CPythonNetworkStream::RecvAtlasMarkInfoPacket - count %u, but the packet of %u bytes holds %u records",
		           unsigned(wCount), unsigned(rkPacket.Size()), unsigned(c_uRecords));
		uCount = c_uRecords;
	}
	for (size_t i = 0; i < uCount; ++i)
	{
		uint8_t     byType = 0;
		std::string strName;
		int32_t     iX = 0, iY = 0;
		if (!rkPacket.ReadU8(&byType) || !ReadPacketText(rkPacket, NAME_FIELD, &strName) || !rkPacket.ReadI32(&iX) || !rkPacket.ReadI32(&iY))
			return false;
		// The reads above run even without a mini-map, and the records are then dropped.
		if (pkMiniMap)
			pkMiniMap->RegisterAtlasMark(byType, strName, iX, iY);
	}
	return true;
}

bool CPythonNetworkStream::RecvWayPointPositionPacket(CByteReader& rkPacket)
{
	uint32_t dwID = 0;
	int32_t  iX = 0, iY = 0;
	uint8_t  byKind = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwID) || !rkPacket.ReadI32(&iX) || !rkPacket.ReadI32(&iY) || !rkPacket.ReadU8(&byKind))
		return false;
	// The mini-map and the background keep their own state for a way point under the same id, so a
	// move must reach both. RecvWayPointRemovePacket clears the pair in the same way.
	if (CPythonMiniMap* pkMiniMap = CPythonMiniMap::InstancePtr())
		pkMiniMap->UpdateWayPoint(int32_t(dwID), iX, iY);
	if (CPythonBackground::IsInstance())
		CPythonBackground::Instance().ShowDirectionEffect(dwID, iX, iY, byKind == WAYPOINT_KIND_LAND2 ? CMapManager::ms_c_szDirection2EffectFileName
		                                                                                               : CMapManager::ms_c_szDirectionEffectFileName);
	return true;
}

bool CPythonNetworkStream::RecvWayPointRemovePacket(CByteReader& rkPacket)
{
	uint32_t dwID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwID))
		return false;
	if (CPythonMiniMap* pkMiniMap = CPythonMiniMap::InstancePtr())
		pkMiniMap->RemoveWayPoint(int32_t(dwID));
	if (CPythonBackground::IsInstance())
		CPythonBackground::Instance().RemoveWayPoint(dwID);
	return true;
}

// The packet has no coordinates, so the mark is added at 0, 0 and gets its place when
// RecvWayPointPositionPacket brings a position for the same id.
bool CPythonNetworkStream::RecvWayPointRegisterPacket(CByteReader& rkPacket)
{
	uint32_t    dwID = 0, dwValue = 0;
	std::string strName;
	uint8_t     byKind = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwID) || !ReadPacketText(rkPacket, WAYPOINT_NAME_FIELD, &strName) || !rkPacket.ReadU32(&dwValue) ||
	    !rkPacket.ReadU8(&byKind))
		return false;
	CPythonMiniMap* pkMiniMap = CPythonMiniMap::InstancePtr();
	// For this kind the value from the packet is replaced by 0 on the mini-map and the background
	// is not told. Other kinds pass the value to both, with kind 4 going through a registration of
	// its own.
	if (byKind == WAYPOINT_KIND_LAND2)
	{
		if (pkMiniMap)
			pkMiniMap->AddWayPoint(WAYPOINT_MARK_TYPE, int32_t(dwID), 0.0f, 0.0f, strName, 0);
	}
	else
	{
		if (pkMiniMap)
			pkMiniMap->AddWayPoint(WAYPOINT_MARK_TYPE, int32_t(dwID), 0.0f, 0.0f, strName, dwValue);
		if (CPythonBackground::IsInstance())
		{
			if (byKind == WAYPOINT_KIND_4)
				CPythonBackground::Instance().RegisterWayPointKind4(dwID, dwValue);
			else
				CPythonBackground::Instance().RegisterWayPoint(dwID, dwValue);
		}
	}
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_OpenAtlasWindow", "()");
	return true;
}

// Replaces the whole list of guild land. Each area goes to the mini-map, while the background gets
// just those of the player's own guild; the guild ids are gathered for the symbol download at the
// end.
bool CPythonNetworkStream::RecvGuildAreaListPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize))
		return false;
	// Null if the player has no main character yet. The mini-map is filled all the same, but no
	// area is then registered as the player's own.
	CInstanceBase*  pkMain    = Player() ? Player()->GetMainInstancePtr() : nullptr;
	CPythonMiniMap* pkMiniMap = CPythonMiniMap::InstancePtr();
	CPythonBackground* pkBackground = CPythonBackground::InstancePtr();
	// Both lists are cleared before the records are read, so a packet without any leaves no areas
	// behind.
	if (pkMiniMap)
		pkMiniMap->ClearGuildArea();
	if (pkBackground)
		pkBackground->ClearGuildArea();

	std::vector<uint32_t> kGuildIDs;
	// The packet has no count; records are read until the bytes run out. A rest shorter than 24
	// bytes ends the loop, and the areas read before it stay registered.
	while (rkPacket.Left() > 0)
	{
		if (rkPacket.Left() < size_t(GUILD_AREA_RECORD_SIZE))
		{
			TraceError("CPythonNetworkStream::RecvGuildAreaListPacket - a partial area record of %u bytes skipped", unsigned(rkPacket.Left()));
			break;
		}
		uint32_t dwAreaID = 0, dwGuildID = 0;
		int32_t  iX = 0, iY = 0, iWidth = 0, iHeight = 0;
		if (!rkPacket.ReadU32(&dwAreaID) || !rkPacket.ReadI32(&iX) || !rkPacket.ReadI32(&iY) || !rkPacket.ReadI32(&iWidth) ||
		    !rkPacket.ReadI32(&iHeight) || !rkPacket.ReadU32(&dwGuildID))
			return false;
		if (pkMiniMap)
			pkMiniMap->RegisterGuildArea(int32_t(dwAreaID), dwGuildID, iX, iY, iWidth, iHeight);
		// Id 0 is an area with no owner: a player without a guild owns none of them.
		if (pkMain && pkBackground && dwGuildID != 0 && pkMain->GetGuildID() == dwGuildID)
			pkBackground->RegisterGuildArea(iX, iY, int32_t(uint32_t(iX) + uint32_t(iWidth)), int32_t(uint32_t(iY) + uint32_t(iHeight)));
		// Unowned areas have no symbol to fetch. A guild with several areas is listed once for
		// each of them.
		if (dwGuildID != 0)
			kGuildIDs.push_back(dwGuildID);
	}
	// Called once after the loop, so a single request covers the guilds of the whole list.
	__DownloadGuildSymbols(kGuildIDs);
	return true;
}

// The guilds whose symbols the mark server (the one net.SetMarkServer named) should send: the
// mark downloader's symbol download.
void CPythonNetworkStream::__DownloadGuildSymbols(const std::vector<uint32_t>& c_rkGuildIDs)
{
	// Without a downloader the request is dropped, and the areas registered before are unaffected.
	if (CGuildMarkDownloader::IsInstance())
		CGuildMarkDownloader::Instance().ConnectToRecvSymbol(m_kMarkServer, m_dwMarkHandle, m_dwMarkRandomKey, c_rkGuildIDs);
}
