// The phase machine of the game stream and the packets of the HandShake, Login, Select and
// Loading phases. Every handler reads from a reader over exactly its framed packet and answers
// false only when that record cannot be read.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"
#include "stream/PacketTable.h"

#include "actor/FlyingManager.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/PacketText.h"
#include "world/PythonBackground.h"

namespace
{
	// The reply buffer and SHandshakeRecord share this size: one header byte, two 32-bit values
	// and a signed 32-bit delta, 1 + 4 + 4 + 4 = 13.
	enum
	{
		HANDSHAKE_SIZE                 = 13,
	};
}

// The shared part of every EnterPhase method. It resets the per-phase state first, so whatever a
// phase sets for itself (its leave step, the login wait flag) must come after this call.
void CPythonNetworkStream::__SetPhase(const char* c_szName, const char* c_szBanner,
                                      bool (CPythonNetworkStream::*pfnRecv)(uint8_t, CByteReader&))
{
	// The old phase's leave step runs while m_strPhase still holds the old name. Entering the
	// phase that is already current skips it, so a second Game entry in a row does not tear the
	// game down.
	if (m_strPhase != c_szName)
		m_kPhaseLeave.Run();
	Tracen("");
	Tracen(c_szBanner);
	Tracen("");
	m_strPhase = c_szName;
	m_kPhaseRecv.Set(this, pfnRecv);
	// Without this the step just run would run again at the next phase change. EnterPhaseGame
	// installs its own step after __SetPhase for the same reason.
	m_kPhaseLeave.Clear();
	m_dwPhaseStartTime = ElapsedMSec();
	m_bAwaitingLoginAnswer = false;
}

// Besides the phase itself this drops what belongs to one connection: waiting whispers, the
// selected slot, the direct-enter choice and the betting money.
void CPythonNetworkStream::EnterPhaseOffLine()
{
	__SetPhase("OffLine", "## Network - OffLine Phase ##", &CPythonNetworkStream::OffLinePhase);
	m_kPendingWhispers.clear();
	__UpdatePresence();
	m_dwSelectedSlot    = 0;
	m_dwDirectEnter     = 0;
	m_dwDirectEnterSlot = 0;
	m_dwBettingMoney    = 0;
}

void CPythonNetworkStream::EnterPhaseHandShake()
{
	__SetPhase("HandShake", "## Network - Hand Shake Phase ##", &CPythonNetworkStream::HandShakePhase);
	// During a direct enter the login window is left alone, here and in EnterPhaseLogin.
	if (!m_dwDirectEnter)
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnHandShake", "()");
}

// Sends the credentials as soon as the phase begins, then wipes them. The two sends must come
// before ClearLoginSecrets, because they read the ID, the password and the login key from the
// members.
void CPythonNetworkStream::EnterPhaseLogin()
{
	__SetPhase("Login", "## Network - Login Phase ##", &CPythonNetworkStream::LoginPhase);
	// Set after __SetPhase, which clears it. LoginPhase drops it again at the first packet other
	// than a ping or a phase change.
	m_bAwaitingLoginAnswer = true;
	// A nonzero key, stored by __RecvLoginKeyPacket, selects the login by key; zero means ID and
	// password.
	if (m_dwLoginKey)
		SendLoginByKeyPacket(m_strID.c_str());
	else
		SendLoginPacket(m_strID.c_str(), m_strPassword.c_str());
	ClearLoginSecrets();
	// The account connector has a ClearLoginSecrets of its own, so both are called.
	if (CAccountConnector::IsInstance())
		CAccountConnector::Instance().ClearLoginSecrets();
	if (!m_dwDirectEnter)
	{
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnLoginStart", "()");
		// The slots are emptied before the login answer arrives, so an answer that fills fewer
		// than PLAYER_PER_ACCOUNT slots leaves the rest blank instead of showing an earlier
		// account's characters.
		for (int i = 0; i < PLAYER_PER_ACCOUNT; ++i)
		{
			m_akSlot[i] = SNetworkCharacterSlot();
			m_adwGuildID[i] = 0;
			m_astrGuildName[i].clear();
		}
	}
}

// Picks one of three script screens. A direct enter goes straight to loading; otherwise a nonzero
// m_dwEmpireID leads to the character list and zero to the empire choice, so the empire has to be
// known before this phase packet arrives.
void CPythonNetworkStream::EnterPhaseSelect()
{
	__SetPhase("Select", "## Network - Select Phase ##", &CPythonNetworkStream::SelectPhase);
	m_kPendingWhispers.clear();
	StartMarkDownload(ElapsedMSec());
	if (m_dwDirectEnter)
		__CallHandler("SetLoadingPhase", "()");
	else if (m_dwEmpireID)
		__CallHandler("SetSelectCharacterPhase", "()");
	else
		__CallHandler("SetSelectEmpirePhase", "()");
}

void CPythonNetworkStream::EnterPhaseLoading()
{
	__SetPhase("Loading", "## Network - Loading Phase ##", &CPythonNetworkStream::LoadingPhase);
	// The player is cleared here, before the main character packet fills in its name and index
	// again through __RecvMainCharacterPacket.
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().Clear();
	// The flights end; the flying data and the map link stay for the next map's arrows.
	if (CFlyingManager::IsInstance())
		CFlyingManager::Instance().DestroyFlyInstances();
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().DeleteAllInstances();
	// The direct enter has done its work once loading starts. Left set, it would keep suppressing
	// the login and selection windows on a later pass through those phases.
	m_dwDirectEnter     = 0;
	m_dwDirectEnterSlot = 0;
}

void CPythonNetworkStream::EnterPhaseGame()
{
	__SetPhase("Game", "## Network - Game Phase ##", &CPythonNetworkStream::GamePhase);
	// Must follow __SetPhase, which would clear it. The next change to a phase of another name
	// runs it.
	m_kPhaseLeave.Set(this, &CPythonNetworkStream::__LeaveGamePhase);
	// Uses the VID that __RecvMainCharacterPacket stored, so that packet has to come before the
	// game phase.
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().SetMainCharacterIndex(m_dwMainActorVID);
	__RefreshStatus();
	m_dwComboSkillFlag = 0;
}

// The game leave step is the player's: the duel, PvP and guild-war pairs end with the game, so
// do the stream's own game values (ResetOnGameLeave), the render targets, the effects and the
// ground items.
void CPythonNetworkStream::__LeaveGamePhase()
{
	// With a player present the whole reset is handed to it. Without one, only the PvP keys and
	// the stream's own values are reset here.
	if (CPythonPlayer::IsInstance())
	{
		CPythonPlayer::Instance().OnGameLeaveReset();
		return;
	}
	CInstanceBase::ClearPVPKeys();
	ResetOnGameLeave();
}

// Turns the server's phase number into a phase change. The EnterPhase call comes first and extra
// calls follow, so those already see the new phase. An unknown number changes nothing and still
// answers true, since the record itself was readable.
bool CPythonNetworkStream::RecvPhasePacket(CByteReader& rkPacket)
{
	uint8_t byPhase = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byPhase))
		return false;
	switch (byPhase)
	{
	// Only the script is told; m_strPhase and the packet handler stay as they are until a script
	// or a later packet changes them.
	case 0:
		__CallHandler("SetLoginPhase", "()");
		break;
	case 1:
		EnterPhaseHandShake();
		break;
	case 2:
		EnterPhaseLogin();
		break;
	case 3:
		EnterPhaseSelect();
		__UpdatePresence();
		// The guild-mark download is requested here once the mark connections exist.
		break;
	case 4:
		EnterPhaseLoading();
		break;
	case 5:
		EnterPhaseGame();
		__CallPhaseWindow(PHASE_WINDOW_GAME, "SetApplicationText", "()");
		break;
	default:
		break;
	}
	return true;
}

// Notes the arrival time and answers with a bare one-byte pong. The result is that of Send, so a
// pong that cannot be queued is reported to the caller as a failure.
bool CPythonNetworkStream::RecvPingPacket(CByteReader&)
{
	Tracef("recv ping packet. (securitymode %u)\n", 0u);
	m_dwLastPingTime = ElapsedMSec();
	const uint8_t byPong = HEADER_CG_PONG;
	return Send(1, &byPong);
}

namespace
{
	// Both handshake handlers read and answer with this record. Read skips the header byte because
	// the reader covers the whole packet; Write puts a header of the caller's choice in its place.
	struct SHandshakeRecord
	{
		uint32_t dwID    = 0;
		uint32_t dwTime  = 0;
		int32_t  iDelta  = 0;

		bool Read(CByteReader& rkPacket)
		{
			return rkPacket.Skip(1) && rkPacket.ReadU32(&dwID) && rkPacket.ReadU32(&dwTime) && rkPacket.ReadI32(&iDelta);
		}
		// The array reference fixes the buffer at exactly HANDSHAKE_SIZE bytes, so a buffer of
		// another size does not compile.
		void Write(uint8_t byHeader, uint8_t (&abyOut)[HANDSHAKE_SIZE]) const
		{
			CByteWriter kWriter(abyOut, sizeof(abyOut));
			kWriter.WriteU8(byHeader);
			kWriter.WriteU32(dwID);
			kWriter.WriteU32(dwTime);
			kWriter.WriteI32(iDelta);
		}
	};
}

// Sets the clock from the record and echoes the record with the delta applied twice. With time
// 1000 and delta 20 the server time becomes 1020 and the reply carries 1040 with delta 0.
bool CPythonNetworkStream::RecvHandshakePacket(CByteReader& rkPacket)
{
	SHandshakeRecord kRecord;
	if (!kRecord.Read(rkPacket))
		return false;
	Tracenf("HANDSHAKE RECV %u %d", kRecord.dwTime, kRecord.iDelta);
	// The delta may be negative. Cast to unsigned, the sum wraps to the right value: 1000 with -20
	// gives 980.
	SetServerTime(kRecord.dwTime + uint32_t(kRecord.iDelta));
	kRecord.dwTime += 2u * uint32_t(kRecord.iDelta);
	kRecord.iDelta = 0;
	Tracenf("HANDSHAKE SEND %u", kRecord.dwTime);
	uint8_t abyReply[HANDSHAKE_SIZE];
	kRecord.Write(HEADER_GC_HANDSHAKE, abyReply);
	if (!Send(HANDSHAKE_SIZE, abyReply))
		return false;
	if (CTimer::IsInstance())
		CTimer::Instance().ResetTime();
	return true;
}

// The same arithmetic as RecvHandshakePacket, but the time is only kept as an estimate with the
// moment it was taken. The clock is set later, by RecvHandshakeOKPacket, and the reply goes out
// under the OK header.
bool CPythonNetworkStream::__RecvSelectHandshakePacket(CByteReader& rkPacket)
{
	SHandshakeRecord kRecord;
	if (!kRecord.Read(rkPacket))
		return false;
	Tracenf("HANDSHAKE RECV %u %d", kRecord.dwTime, kRecord.iDelta);
	m_dwServerTimeEstimate = kRecord.dwTime + uint32_t(kRecord.iDelta);
	m_dwServerTimeTakenAt  = ElapsedMSec();
	kRecord.dwTime += 2u * uint32_t(kRecord.iDelta);
	kRecord.iDelta = 0;
	Tracenf("HANDSHAKE SEND %u", kRecord.dwTime);
	uint8_t abyReply[HANDSHAKE_SIZE];
	kRecord.Write(HEADER_GC_HANDSHAKE_OK, abyReply);
	return Send(HANDSHAKE_SIZE, abyReply);
}

// Brings the stored estimate up to the present. An estimate of 1020 confirmed 150 ms later sets
// the server time to 1170; the unsigned subtraction stays right when the millisecond counter
// wraps.
bool CPythonNetworkStream::RecvHandshakeOKPacket(CByteReader&)
{
	const uint32_t dwElapsed = ElapsedMSec() - m_dwServerTimeTakenAt;
	SetServerTime(m_dwServerTimeEstimate + dwElapsed);
	Tracenf("HANDSHAKE OK RECV %u %u", m_dwServerTimeEstimate, dwElapsed);
	return true;
}

// iSlots is the number of character records in this form of the packet and must not exceed
// PLAYER_PER_ACCOUNT, the size of the local arrays. Everything is read into locals first, so a
// record that cannot be read leaves the members untouched.
bool CPythonNetworkStream::__RecvLoginSuccessPacket(CByteReader& rkPacket, int iSlots)
{
	SNetworkCharacterSlot akSlot[PLAYER_PER_ACCOUNT];
	uint32_t              adwGuild[PLAYER_PER_ACCOUNT] = {};
	std::string           astrGuild[PLAYER_PER_ACCOUNT];
	uint32_t              dwHandle = 0, dwRandomKey = 0;
	bool bOk = rkPacket.Skip(1);
	for (int i = 0; i < iSlots; ++i)
		bOk = akSlot[i].Read(rkPacket) && bOk;
	for (int i = 0; i < iSlots; ++i)
		rkPacket.ReadU32(&adwGuild[i]);
	for (int i = 0; i < iSlots; ++i)
		ReadPacketText(rkPacket, 21, &astrGuild[i]);
	rkPacket.ReadU32(&dwHandle);
	rkPacket.ReadU32(&dwRandomKey);
	// The guild, handle and key reads above are not checked one by one; IsOk judges them together.
	if (!bOk || !rkPacket.IsOk())
		return false;

	for (int i = 0; i < iSlots; ++i)
	{
		m_akSlot[i]        = akSlot[i];
		m_adwGuildID[i]    = adwGuild[i];
		m_astrGuildName[i] = astrGuild[i];
	}
	m_dwMarkHandle    = dwHandle;
	m_dwMarkRandomKey = dwRandomKey;
	if (!m_dwDirectEnter)
		__CallPhaseWindow(PHASE_WINDOW_SELECT, "Refresh", "()");
	return true;
}

// The last read decides the answer, and the window is only called once both the status text and
// the value are in hand.
bool CPythonNetworkStream::__RecvLoginFailurePacket(CByteReader& rkPacket)
{
	std::string strStatus;
	uint32_t    dwValue = 0;
	rkPacket.Skip(1);
	ReadPacketText(rkPacket, 9, &strStatus);
	if (!rkPacket.ReadU32(&dwValue))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnLoginFailure", "(si)", strStatus.c_str(), int(dwValue));
	return true;
}

bool CPythonNetworkStream::__RecvEmpirePacket(CByteReader& rkPacket)
{
	uint8_t byEmpire = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byEmpire))
		return false;
	m_dwEmpireID = byEmpire;
	return true;
}

// The eight bytes go to the script reversed within each group of four: 1 2 3 4 5 6 7 8 arrives as
// 4 3 2 1 8 7 6 5.
bool CPythonNetworkStream::__RecvMatrixCardPacket(CByteReader& rkPacket)
{
	const uint8_t* c_pby = nullptr;
	if (!rkPacket.Skip(1) || !rkPacket.ReadView(8, &c_pby))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnMatrixCard", "(iiiiiiii)", int(c_pby[3]), int(c_pby[2]), int(c_pby[1]), int(c_pby[0]),
	                  int(c_pby[7]), int(c_pby[6]), int(c_pby[5]), int(c_pby[4]));
	return true;
}

// Only stores the key; EnterPhaseLogin uses it the next time it runs.
bool CPythonNetworkStream::__RecvLoginKeyPacket(CByteReader& rkPacket)
{
	uint32_t dwKey = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwKey))
		return false;
	m_dwLoginKey = dwKey;
	return true;
}

bool CPythonNetworkStream::__RecvRunupMatrixQuizPacket(CByteReader& rkPacket)
{
	std::string strQuiz;
	if (!rkPacket.Skip(1) || !ReadPacketText(rkPacket, 9, &strQuiz))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnRunupMatrixQuiz", "(s)", strQuiz.c_str());
	return true;
}

bool CPythonNetworkStream::__RecvPlayerCreateSuccessPacket(CByteReader& rkPacket)
{
	uint8_t               bySlot = 0;
	SNetworkCharacterSlot kSlot;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&bySlot) || !kSlot.Read(rkPacket))
		return false;
	// The slot comes from the server and indexes m_akSlot, so it is checked first. The answer is
	// still true, because false is kept for records that cannot be read.
	if (bySlot >= PLAYER_PER_ACCOUNT)
	{
		TraceError("CPythonNetworkStream::RecvPlayerCreateSuccessPacket - OUT OF RANGE SLOT(%d) > PLATER_PER_ACCOUNT(%d)",
		           bySlot, int(PLAYER_PER_ACCOUNT));
		return true;
	}
	m_akSlot[bySlot] = kSlot;
	__CallPhaseWindow(PHASE_WINDOW_CREATE, "OnCreateSuccess", "()");
	return true;
}

bool CPythonNetworkStream::__RecvPlayerCreateFailurePacket(CByteReader& rkPacket)
{
	uint8_t byReason = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byReason))
		return false;
	// Both windows get the same reason code.
	__CallPhaseWindow(PHASE_WINDOW_CREATE, "OnCreateFailure", "(i)", int(byReason));
	__CallPhaseWindow(PHASE_WINDOW_SELECT, "OnCreateFailure", "(i)", int(byReason));
	return true;
}

bool CPythonNetworkStream::__RecvPlayerDestroySuccessPacket(CByteReader& rkPacket)
{
	uint8_t bySlot = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&bySlot))
		return false;
	if (bySlot >= PLAYER_PER_ACCOUNT)
		return true;
	m_akSlot[bySlot]        = SNetworkCharacterSlot();
	m_adwGuildID[bySlot]    = 0;
	m_astrGuildName[bySlot].clear();
	__CallPhaseWindow(PHASE_WINDOW_SELECT, "OnDeleteSuccess", "(i)", int(bySlot));
	return true;
}

// The answer names the character by ID, not by slot, so the slots are searched. The first match
// takes the new name and loses its rename flag; with no match the select window gets failure code
// 100.
bool CPythonNetworkStream::__RecvChangeNamePacket(CByteReader& rkPacket)
{
	uint32_t    dwID = 0;
	std::string strName;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwID) || !ReadPacketText(rkPacket, 25, &strName))
		return false;
	for (int i = 0; i < PLAYER_PER_ACCOUNT; ++i)
	{
		if (m_akSlot[i].dwID != dwID)
			continue;
		m_akSlot[i].strName      = strName;
		m_akSlot[i].byChangeName = 0;
		__CallPhaseWindow(PHASE_WINDOW_SELECT, "OnChangeName", "(is)", i, strName.c_str());
		return true;
	}
	__CallPhaseWindow(PHASE_WINDOW_SELECT, "OnCreateFailure", "(i)", 100);
	return true;
}

// One handler for several layouts, told apart by the header. MAIN_CHARACTER3 and 4 add a music
// name, 4 also a volume, and plain MAIN_CHARACTER has no empire byte, which leaves the empire at
// 0. Fields must be read in wire order.
bool CPythonNetworkStream::__RecvMainCharacterPacket(uint8_t byHeader, CByteReader& rkPacket)
{
	uint32_t    dwVID = 0;
	uint16_t    wRace = 0;
	std::string strName, strMusic;
	float       fVolume = m_fFieldMusicVolume;
	int32_t     lX = 0, lY = 0;
	uint8_t     byEmpire = 0, bySkillGroup = 0;
	rkPacket.Skip(1);
	rkPacket.ReadU32(&dwVID);
	rkPacket.ReadU16(&wRace);
	ReadPacketText(rkPacket, 25, &strName);
	if (byHeader == HEADER_GC_MAIN_CHARACTER3 || byHeader == HEADER_GC_MAIN_CHARACTER4)
		ReadPacketText(rkPacket, 25, &strMusic);
	if (byHeader == HEADER_GC_MAIN_CHARACTER4)
		rkPacket.ReadFloat(&fVolume);
	rkPacket.ReadI32(&lX);
	rkPacket.ReadI32(&lY);
	if (byHeader == HEADER_GC_MAIN_CHARACTER)
	{
		rkPacket.Skip(4);
		rkPacket.ReadU8(&bySkillGroup);
	}
	else
	{
		rkPacket.Skip(4);
		rkPacket.ReadU8(&byEmpire);
		rkPacket.ReadU8(&bySkillGroup);
	}
	// Nothing is stored before this check, so a short record changes no member.
	if (!rkPacket.IsOk())
		return false;

	m_dwMainActorVID        = dwVID;
	m_dwMainActorRace       = wRace;
	m_dwMainActorEmpire     = byEmpire;
	m_dwMainActorSkillGroup = bySkillGroup;
	// The actor list forgets every actor when the main VID is set.
	m_kNetworkActorManager.SetMainVID(dwVID);
	if (CPythonPlayer::IsInstance())
	{
		CPythonPlayer::Instance().SetName(strName.c_str());
		CPythonPlayer::Instance().SetMainCharacterIndex(dwVID);
	}
	// The other forms carry no music, so the earlier field music and volume stay.
	if (byHeader == HEADER_GC_MAIN_CHARACTER3 || byHeader == HEADER_GC_MAIN_CHARACTER4)
	{
		m_strFieldMusic = strMusic;
		if (byHeader == HEADER_GC_MAIN_CHARACTER4)
			m_fFieldMusicVolume = fVolume;
	}
	__CallPhaseWindow(PHASE_WINDOW_LOAD, "LoadData", "(ii)", int(lX), int(lY));
	SendClientReportPacket();
	return true;
}

// The phases' packets by their tables (stream/PythonNetworkStreamPacketTable.cpp). A phase
// answers false for a header it has no row for, unless it says otherwise below.
bool CPythonNetworkStream::OffLinePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_OFFLINE).Find(byHeader);
	return c_pkRow && c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}

bool CPythonNetworkStream::HandShakePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_HANDSHAKE).Find(byHeader);
	return c_pkRow && c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}

// A header without a row is reported and taken.
bool CPythonNetworkStream::LoginPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	// Cleared before the packet is dispatched, so the handler already sees the wait as over.
	if (byHeader != HEADER_GC_PING && byHeader != HEADER_GC_PHASE)
		m_bAwaitingLoginAnswer = false;	// the server answered: a result, a key or a challenge
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_LOGIN).Find(byHeader);
	if (!c_pkRow)
	{
		__ReportUnknownLoginHeader(byHeader);
		return true;
	}
	return c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}

bool CPythonNetworkStream::SelectPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	// Headers 0 to 5 are refused before the table is asked, so a row for one of them would have no
	// effect.
	if (byHeader <= 5)
		return false;
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_SELECT).Find(byHeader);
	return c_pkRow && c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}

// A header without a row of its own is the game phase's.
bool CPythonNetworkStream::LoadingPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_LOADING).Find(byHeader);
	if (!c_pkRow)
		return GamePhase(byHeader, rkPacket);
	return c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}

// One packet of the game phase by its header: its row's handler; a header without a row, or
// whose row has no handler, is skipped and counted.
bool CPythonNetworkStream::GamePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	const SPacketRow* c_pkRow = GetPacketTable(PACKET_PHASE_GAME).Find(byHeader);
	if (!c_pkRow || !c_pkRow->pfnRecv)
		return __SkipGamePacket(byHeader);
	return c_pkRow->pfnRecv(*this, byHeader, rkPacket);
}
