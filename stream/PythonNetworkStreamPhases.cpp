// The phase machine of the game stream and the packets of the HandShake, Login, Select and
// Loading phases. Every handler reads from a reader over exactly its framed packet and answers
// false only when that record cannot be read.
#include "stream/PythonNetworkStream.h"

#include "actor/FlyingManager.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/PacketText.h"
#include "world/PythonBackground.h"

namespace
{
	enum
	{
		HEADER_GC_CHARACTER_ADD        = 1,
		HEADER_GC_CHARACTER_DEL        = 2,
		HEADER_GC_CHARACTER_MOVE       = 3,
		HEADER_GC_SYNC_POSITION        = 5,
		HEADER_GC_LOGIN_SUCCESS3       = 6,
		HEADER_GC_LOGIN_FAILURE        = 7,
		HEADER_GC_PLAYER_CREATE_OK     = 8,
		HEADER_GC_PLAYER_CREATE_FAIL   = 9,
		HEADER_GC_PLAYER_DELETE_OK     = 10,
		HEADER_GC_PLAYER_DELETE_FAIL   = 11,
		HEADER_GC_STUN                 = 13,
		HEADER_GC_DEAD                 = 14,
		HEADER_GC_MAIN_CHARACTER       = 15,
		HEADER_GC_SELECT_IGNORED       = 17,
		HEADER_GC_SPEED                = 18,
		HEADER_GC_CHARACTER_UPDATE     = 19,
		HEADER_GC_LOGIN_SUCCESS4       = 32,
		HEADER_GC_PAIR_LOOKUP          = 36,
		HEADER_GC_DUEL_START           = 40,
		HEADER_GC_PVP                  = 41,
		HEADER_GC_CHARACTER_LOOKUP     = 43,
		HEADER_GC_PING                 = 44,
		HEADER_GC_MOUNT                = 61,
		HEADER_GC_ACTOR_VALUE          = 62,
		HEADER_GC_TARGET               = 63,
		HEADER_GC_EMPIRE               = 90,
		HEADER_GC_CHANGE_NAME          = 107,
		HEADER_GC_MAIN_CHARACTER2      = 113,
		HEADER_GC_CHINA_MATRIX_CARD    = 116,
		HEADER_GC_LOGIN_KEY            = 118,
		HEADER_GC_MAIN_CHARACTER3      = 137,
		HEADER_GC_MAIN_CHARACTER4      = 138,
		HEADER_GC_RUNUP_MATRIX_QUIZ    = 201,
		HEADER_GC_NEWCIBN_PASSPOD_REQ  = 202,
		HEADER_GC_NEWCIBN_PASSPOD_FAIL = 203,
		HEADER_GC_HANDSHAKE_OK         = 252,
		HEADER_GC_PHASE                = 253,
		HEADER_GC_BINDUDP              = 254,
		HEADER_GC_HANDSHAKE            = 255,
		HEADER_CG_PONG                 = 254,
		HANDSHAKE_SIZE                 = 13,
	};
}

void CPythonNetworkStream::__SetPhase(const char* c_szName, const char* c_szBanner,
                                      bool (CPythonNetworkStream::*pfnRecv)(uint8_t, CByteReader&))
{
	if (m_strPhase != c_szName)
		m_kPhaseLeave.Run();
	Tracen("");
	Tracen(c_szBanner);
	Tracen("");
	m_strPhase = c_szName;
	m_kPhaseRecv.Set(this, pfnRecv);
	m_kPhaseLeave.Clear();
	m_dwPhaseStartTime = ElapsedMSec();
	m_bAwaitingLoginAnswer = false;
}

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
	if (!m_dwDirectEnter)
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnHandShake", "()");
}

void CPythonNetworkStream::EnterPhaseLogin()
{
	__SetPhase("Login", "## Network - Login Phase ##", &CPythonNetworkStream::LoginPhase);
	m_bAwaitingLoginAnswer = true;
	if (m_dwLoginKey)
		SendLoginByKeyPacket(m_strID.c_str());
	else
		SendLoginPacket(m_strID.c_str(), m_strPassword.c_str());
	ClearLoginSecrets();
	if (CAccountConnector::IsInstance())
		CAccountConnector::Instance().ClearLoginSecrets();
	if (!m_dwDirectEnter)
	{
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnLoginStart", "()");
		for (int i = 0; i < PLAYER_PER_ACCOUNT; ++i)
		{
			m_akSlot[i] = SNetworkCharacterSlot();
			m_adwGuildID[i] = 0;
			m_astrGuildName[i].clear();
		}
	}
}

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
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().Clear();
	if (CFlyingManager::IsInstance())
	{
		// Clearing the flying objects drops their map link: the map is linked again, so that
		// the objects of every later login still meet its ground.
		CFlyingManager::Instance().DeleteAllInstances();
		if (CPythonBackground::IsInstance())
			CFlyingManager::Instance().SetMapLink(&CPythonBackground::Instance());
	}
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().DeleteAllInstances();
	m_dwDirectEnter     = 0;
	m_dwDirectEnterSlot = 0;
}

void CPythonNetworkStream::EnterPhaseGame()
{
	__SetPhase("Game", "## Network - Game Phase ##", &CPythonNetworkStream::GamePhase);
	m_kPhaseLeave.Set(this, &CPythonNetworkStream::__LeaveGamePhase);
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
	if (CPythonPlayer::IsInstance())
	{
		CPythonPlayer::Instance().OnGameLeaveReset();
		return;
	}
	CInstanceBase::ClearPVPKeys();
	ResetOnGameLeave();
}

bool CPythonNetworkStream::RecvPhasePacket(CByteReader& rkPacket)
{
	uint8_t byPhase = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byPhase))
		return false;
	switch (byPhase)
	{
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

bool CPythonNetworkStream::RecvPingPacket(CByteReader&)
{
	Tracef("recv ping packet. (securitymode %u)\n", 0u);
	m_dwLastPingTime = ElapsedMSec();
	const uint8_t byPong = HEADER_CG_PONG;
	return Send(1, &byPong);
}

namespace
{
	struct SHandshakeRecord
	{
		uint32_t dwID    = 0;
		uint32_t dwTime  = 0;
		int32_t  iDelta  = 0;

		bool Read(CByteReader& rkPacket)
		{
			return rkPacket.Skip(1) && rkPacket.ReadU32(&dwID) && rkPacket.ReadU32(&dwTime) && rkPacket.ReadI32(&iDelta);
		}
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

bool CPythonNetworkStream::RecvHandshakePacket(CByteReader& rkPacket)
{
	SHandshakeRecord kRecord;
	if (!kRecord.Read(rkPacket))
		return false;
	Tracenf("HANDSHAKE RECV %u %d", kRecord.dwTime, kRecord.iDelta);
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

bool CPythonNetworkStream::RecvHandshakeOKPacket(CByteReader&)
{
	const uint32_t dwElapsed = ElapsedMSec() - m_dwServerTimeTakenAt;
	SetServerTime(m_dwServerTimeEstimate + dwElapsed);
	Tracenf("HANDSHAKE OK RECV %u %u", m_dwServerTimeEstimate, dwElapsed);
	return true;
}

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

bool CPythonNetworkStream::__RecvMatrixCardPacket(CByteReader& rkPacket)
{
	const uint8_t* c_pby = nullptr;
	if (!rkPacket.Skip(1) || !rkPacket.ReadView(8, &c_pby))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnMatrixCard", "(iiiiiiii)", int(c_pby[3]), int(c_pby[2]), int(c_pby[1]), int(c_pby[0]),
	                  int(c_pby[7]), int(c_pby[6]), int(c_pby[5]), int(c_pby[4]));
	return true;
}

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

bool CPythonNetworkStream::OffLinePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	return byHeader == HEADER_GC_PHASE && RecvPhasePacket(rkPacket);
}

bool CPythonNetworkStream::HandShakePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	switch (byHeader)
	{
	case HEADER_GC_PHASE:     return RecvPhasePacket(rkPacket);
	case HEADER_GC_BINDUDP:   return true;
	case HEADER_GC_HANDSHAKE: RecvHandshakePacket(rkPacket); return true;
	case HEADER_GC_PING:      RecvPingPacket(rkPacket); return true;
	default:                  return false;
	}
}

bool CPythonNetworkStream::LoginPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	if (byHeader != HEADER_GC_PING && byHeader != HEADER_GC_PHASE)
		m_bAwaitingLoginAnswer = false;	// the server answered: a result, a key or a challenge
	switch (byHeader)
	{
	case HEADER_GC_PHASE:                return RecvPhasePacket(rkPacket);
	case HEADER_GC_PING:                 return RecvPingPacket(rkPacket);
	case HEADER_GC_LOGIN_SUCCESS3:       return __RecvLoginSuccessPacket(rkPacket, 3);
	case HEADER_GC_LOGIN_SUCCESS4:       return __RecvLoginSuccessPacket(rkPacket, 4);
	case HEADER_GC_LOGIN_FAILURE:        return __RecvLoginFailurePacket(rkPacket);
	case HEADER_GC_EMPIRE:               return __RecvEmpirePacket(rkPacket);
	case HEADER_GC_CHINA_MATRIX_CARD:    return __RecvMatrixCardPacket(rkPacket);
	case HEADER_GC_LOGIN_KEY:            return __RecvLoginKeyPacket(rkPacket);
	case HEADER_GC_RUNUP_MATRIX_QUIZ:    return __RecvRunupMatrixQuizPacket(rkPacket);
	case HEADER_GC_NEWCIBN_PASSPOD_REQ:
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnNEWQOTZPasspodRequest", "()");
		return true;
	case HEADER_GC_NEWCIBN_PASSPOD_FAIL:
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "BINARY_OnNEWQOTZPasspodFailure", "()");
		return true;
	default:
		__ReportUnknownLoginHeader(byHeader);
		return true;
	}
}

bool CPythonNetworkStream::SelectPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	if (byHeader <= 5)
		return false;
	switch (byHeader)
	{
	case HEADER_GC_PHASE:              return RecvPhasePacket(rkPacket);
	case HEADER_GC_PING:               return RecvPingPacket(rkPacket);
	case HEADER_GC_HANDSHAKE:          return __RecvSelectHandshakePacket(rkPacket);
	case HEADER_GC_HANDSHAKE_OK:       return RecvHandshakeOKPacket(rkPacket);
	case HEADER_GC_LOGIN_SUCCESS3:     return __RecvLoginSuccessPacket(rkPacket, 3);
	case HEADER_GC_LOGIN_SUCCESS4:     return __RecvLoginSuccessPacket(rkPacket, 4);
	case HEADER_GC_EMPIRE:             return __RecvEmpirePacket(rkPacket);
	case HEADER_GC_PLAYER_CREATE_OK:   return __RecvPlayerCreateSuccessPacket(rkPacket);
	case HEADER_GC_PLAYER_CREATE_FAIL: return __RecvPlayerCreateFailurePacket(rkPacket);
	case HEADER_GC_PLAYER_DELETE_OK:   return __RecvPlayerDestroySuccessPacket(rkPacket);
	case HEADER_GC_PLAYER_DELETE_FAIL:
		__CallPhaseWindow(PHASE_WINDOW_SELECT, "OnDeleteFailure", "()");
		return true;
	case HEADER_GC_SELECT_IGNORED:     return true;
	case HEADER_GC_CHANGE_NAME:        return __RecvChangeNamePacket(rkPacket);
	default:                           return false;
	}
}

bool CPythonNetworkStream::LoadingPhase(uint8_t byHeader, CByteReader& rkPacket)
{
	switch (byHeader)
	{
	case HEADER_GC_PHASE:          return RecvPhasePacket(rkPacket);
	case HEADER_GC_PING:           return RecvPingPacket(rkPacket);
	case HEADER_GC_MAIN_CHARACTER:
	case HEADER_GC_MAIN_CHARACTER2:
	case HEADER_GC_MAIN_CHARACTER3:
	case HEADER_GC_MAIN_CHARACTER4:
		return __RecvMainCharacterPacket(byHeader, rkPacket);
	default:
		return GamePhase(byHeader, rkPacket);
	}
}

namespace
{
	// The game world's headers (app/network/PythonNetworkStreamPhaseGameWorld.cpp).
	enum
	{
		HEADER_GC_CHAT                = 4,
		HEADER_GC_WHISPER             = 34,
		HEADER_GC_TIME                = 106,
		HEADER_GC_TARGET_DIRECTION    = 110,
		HEADER_GC_WALK_MODE           = 111,
		HEADER_GC_SKILL_GROUP         = 112,
		HEADER_GC_ATLAS_MARK_INFO     = 115,
		HEADER_GC_CHARACTER_UPDATE2   = 117,
		HEADER_GC_CHARACTER_ADD2      = 120,
		HEADER_GC_EMPTY_NOTICE        = 121,
		HEADER_GC_WAYPOINT_POSITION   = 123,
		HEADER_GC_WAYPOINT_REMOVE     = 124,
		HEADER_GC_WAYPOINT_REGISTER   = 125,
		HEADER_GC_AFFECT_ADD          = 126,
		HEADER_GC_AFFECT_REMOVE       = 127,
		HEADER_GC_GUILD_AREA_LIST     = 130,
		HEADER_GC_DIG_MOTION          = 134,
		HEADER_GC_DAMAGE_INFO         = 135,
		HEADER_GC_CHAR_ADDITIONAL     = 136,
		HEADER_GC_SPECIAL_EFFECT_FILE = 208,
	};
}

namespace
{
	// The messenger and guild headers (app/network/PythonNetworkStreamPhaseGameGuild.cpp).
	enum
	{
		HEADER_GC_MESSENGER = 74,
		HEADER_GC_GUILD     = 75,
	};

	// The party, lover, guild war and imperial war headers
	// (app/network/PythonNetworkStreamPhaseGameParty.cpp, ...PhaseGameGuildWar.cpp).
	enum
	{
		HEADER_GC_PARTY_INVITE       = 77,
		HEADER_GC_PARTY_ADD          = 78,
		HEADER_GC_PARTY_UPDATE       = 79,
		HEADER_GC_PARTY_REMOVE       = 80,
		HEADER_GC_REQUEST_MAKE_GUILD = 82,
		HEADER_GC_PARTY_PARAMETER    = 83,
		HEADER_GC_PARTY_LINK         = 91,
		HEADER_GC_PARTY_UNLINK       = 92,
		HEADER_GC_LOVER_INFO         = 131,
		HEADER_GC_LOVE_POINT_UPDATE  = 132,
		HEADER_GC_GUILD_WAR_RANKING  = 233,
		HEADER_GC_GUILD_WAR_TARGET   = 236,
		HEADER_GC_GUILD_WAR_MARKER   = 237,
		HEADER_GC_IMPWAR_STAT_SELF   = 238,
		HEADER_GC_IMPWAR_STAT_PAGE   = 239,
	};
}

namespace
{
	// The quest and dialog headers (app/network/PythonNetworkStreamPhaseGameQuest.cpp).
	enum
	{
		HEADER_GC_SCRIPT          = 45,
		HEADER_GC_QUEST_CONFIRM   = 46,
		HEADER_GC_BIND_SMS        = 47,
		HEADER_GC_DICE            = 48,
		HEADER_GC_SANAL_OPEN      = 49,
		HEADER_GC_SANAL_OPEN_LIST = 50,
		HEADER_GC_POINT_SMS       = 51,
		HEADER_GC_QUEST_INFO      = 81,
		HEADER_GC_POLL            = 222,
		HEADER_GC_CAMPAIGN        = 223,
	};

	// The shop and trade packets.
	enum
	{
		HEADER_GC_SHOP      = 38,
		HEADER_GC_SHOP_SIGN = 39,
		HEADER_GC_EXCHANGE  = 42,
		HEADER_GC_SAFEBOX_MONEY_CHANGE = 84,
		HEADER_GC_SAFEBOX_SET          = 85,
		HEADER_GC_SAFEBOX_DEL          = 86,
		HEADER_GC_SAFEBOX_WRONG_PASSWORD = 87,
		HEADER_GC_SAFEBOX_SIZE         = 88,
		HEADER_GC_MALL_OPEN            = 122,
		HEADER_GC_MALL_SET             = 128,
		HEADER_GC_MALL_DEL             = 129,
		HEADER_GC_SWITCHBOT            = 171,
		HEADER_GC_PSHOP_SEARCH         = 216,
		HEADER_GC_PSHOP_SEARCH_CASH    = 217,
		HEADER_GC_FAVORITE_LIST        = 218,
		HEADER_GC_FAVORITE_SUMMARY     = 219,
		HEADER_GC_CHANGE_LOOK_SET      = 228,
		HEADER_GC_CHANGE_LOOK_DEL      = 229,
		HEADER_GC_CHANGE_LOOK_FREE_SET = 230,
		HEADER_GC_CHANGE_LOOK_FREE_DEL = 231,
		HEADER_GC_SHOP_SHOW_LIST       = 232,
		HEADER_GC_FAVORITE_NOTIFY      = 235,
	};

	// The player's packets.
	enum
	{
		HEADER_GC_POINTS            = 16,
		HEADER_GC_POINT_CHANGE      = 17,
		HEADER_GC_ITEM_SET          = 20,
		HEADER_GC_ITEM_SET2         = 21,
		HEADER_GC_INVENTORY_REFRESH = 22,
		HEADER_GC_ITEM_UPDATE       = 25,
		HEADER_GC_ITEM_GROUND_ADD   = 26,
		HEADER_GC_ITEM_GROUND_DEL   = 27,
		HEADER_GC_QUICKSLOT_ADD     = 28,
		HEADER_GC_QUICKSLOT_DEL     = 29,
		HEADER_GC_QUICKSLOT_SWAP    = 30,
		HEADER_GC_ITEM_OWNERSHIP    = 31,
		HEADER_GC_SKILL_LEVEL       = 72,
		HEADER_GC_SKILL_LEVEL_NEW   = 76,
	};

	// Flying objects, the server transfer and the item windows.
	enum
	{
		HEADER_GC_WARP               = 65,
		HEADER_GC_ADD_FLY_TARGETING  = 69,
		HEADER_GC_CREATE_FLY         = 70,
		HEADER_GC_FLY_TARGETING      = 71,
		HEADER_GC_FISHING            = 89,
		HEADER_GC_REFINE_INFORMATION = 95,
		HEADER_GC_VIEW_EQUIP         = 99,
		HEADER_GC_REFINE_INFORMATION_NEW = 119,
		HEADER_GC_DRAGON_SOUL_REFINE = 209,
		HEADER_GC_CUBE_RENEWAL       = 214,
		HEADER_GC_CHEST_DROP_INFO    = 220,
		HEADER_GC_EVENT_HUD          = 240,
	};
}

// One packet of the game phase by its header. Each case is the header's handler; a header whose
// handler comes later is skipped and counted.
bool CPythonNetworkStream::GamePhase(uint8_t byHeader, CByteReader& rkPacket)
{
	switch (byHeader)
	{
	case HEADER_GC_CHARACTER_ADD:       return RecvCharacterAppendPacket(rkPacket);
	case HEADER_GC_CHARACTER_DEL:       return RecvCharacterDeletePacket(rkPacket);
	case HEADER_GC_CHARACTER_MOVE:      return RecvCharacterMovePacket(rkPacket);
	case HEADER_GC_SYNC_POSITION:       return RecvSyncPositionPacket(rkPacket);
	case HEADER_GC_STUN:                return RecvStunPacket(rkPacket);
	case HEADER_GC_DEAD:                return RecvDeadPacket(rkPacket);
	case HEADER_GC_SPEED:               return RecvSpeedPacket(rkPacket);
	case HEADER_GC_CHARACTER_UPDATE:    return RecvCharacterUpdatePacket(rkPacket);
	case HEADER_GC_PAIR_LOOKUP:         return RecvCharacterPairLookupPacket(rkPacket);
	case HEADER_GC_DUEL_START:          return RecvDuelStartPacket(rkPacket);
	case HEADER_GC_PVP:                 return RecvPVPPacket(rkPacket);
	case HEADER_GC_CHARACTER_LOOKUP:    return RecvCharacterLookupPacket(rkPacket);
	case HEADER_GC_PING:                return RecvPingPacket(rkPacket);
	case HEADER_GC_MOUNT:               return RecvMountPacket(rkPacket);
	case HEADER_GC_ACTOR_VALUE:         return RecvActorValuePacket(rkPacket);
	case HEADER_GC_TARGET:              return RecvTargetPacket(rkPacket);
	case HEADER_GC_HANDSHAKE_OK:        return RecvHandshakeOKPacket(rkPacket);
	case HEADER_GC_PHASE:               return RecvPhasePacket(rkPacket);
	case HEADER_GC_HANDSHAKE:           return RecvHandshakePacket(rkPacket);
	case HEADER_GC_CHAT:                return RecvChatPacket(rkPacket);
	case HEADER_GC_WHISPER:             return RecvWhisperPacket(rkPacket);
	case HEADER_GC_TIME:                return RecvTimePacket(rkPacket);
	case HEADER_GC_AFFECT_ADD:          return RecvAffectAddPacket(rkPacket);
	case HEADER_GC_AFFECT_REMOVE:       return RecvAffectRemovePacket(rkPacket);
	case HEADER_GC_CHAR_ADDITIONAL:     return RecvCharacterAdditionalInfo(rkPacket);
	case HEADER_GC_CHARACTER_ADD2:      return RecvCharacterAppendPacketAdd2(rkPacket);
	case HEADER_GC_CHARACTER_UPDATE2:   return RecvCharacterUpdatePacketNew(rkPacket);
	case HEADER_GC_DAMAGE_INFO:         return RecvDamageInfoPacket(rkPacket);
	case HEADER_GC_WALK_MODE:           return RecvWalkModePacket(rkPacket);
	case HEADER_GC_DIG_MOTION:          return RecvDigMotionPacket(rkPacket);
	case HEADER_GC_SPECIAL_EFFECT_FILE: return RecvSpecialEffectFilePacket(rkPacket);
	case HEADER_GC_TARGET_DIRECTION:    return RecvTargetDirectionPacket(rkPacket);
	case HEADER_GC_SKILL_GROUP:         return RecvChangeSkillGroupPacket(rkPacket);
	case HEADER_GC_EMPTY_NOTICE:        return RecvEmptyNoticePacket(rkPacket);
	case HEADER_GC_ATLAS_MARK_INFO:     return RecvAtlasMarkInfoPacket(rkPacket);
	case HEADER_GC_WAYPOINT_POSITION:   return RecvWayPointPositionPacket(rkPacket);
	case HEADER_GC_WAYPOINT_REMOVE:     return RecvWayPointRemovePacket(rkPacket);
	case HEADER_GC_WAYPOINT_REGISTER:   return RecvWayPointRegisterPacket(rkPacket);
	case HEADER_GC_GUILD_AREA_LIST:     return RecvGuildAreaListPacket(rkPacket);
	case HEADER_GC_SCRIPT:              return RecvScriptPacket(rkPacket);
	case HEADER_GC_QUEST_CONFIRM:       return RecvQuestConfirmPacket(rkPacket);
	case HEADER_GC_BIND_SMS:            return RecvBindSmsPacket(rkPacket);
	case HEADER_GC_DICE:                return RecvDicePacket(rkPacket);
	case HEADER_GC_SANAL_OPEN:          return RecvSanalOpenPacket(rkPacket);
	case HEADER_GC_SANAL_OPEN_LIST:     return RecvSanalOpenListPacket(rkPacket);
	case HEADER_GC_POINT_SMS:           return RecvPointSmsPacket(rkPacket);
	case HEADER_GC_QUEST_INFO:          return RecvQuestInfoPacket(rkPacket);
	case HEADER_GC_POLL:                return RecvPollPacket(rkPacket);
	case HEADER_GC_CAMPAIGN:            return RecvCampaignPacket(rkPacket);
	// The player's points, items, quick slots and skill levels.
	case HEADER_GC_POINTS:              return RecvPointsPacket(rkPacket);
	case HEADER_GC_POINT_CHANGE:        return RecvPointChangePacket(rkPacket);
	case HEADER_GC_ITEM_SET:            return RecvItemSetPacket(rkPacket);
	case HEADER_GC_ITEM_SET2:           return RecvItemSetNewPacket(rkPacket);
	case HEADER_GC_INVENTORY_REFRESH:   return RecvInventoryRefreshPacket(rkPacket);
	case HEADER_GC_ITEM_UPDATE:         return RecvItemUpdatePacket(rkPacket);
	case HEADER_GC_ITEM_GROUND_ADD:     return RecvItemGroundAddPacket(rkPacket);
	case HEADER_GC_ITEM_GROUND_DEL:     return RecvItemGroundDelPacket(rkPacket);
	case HEADER_GC_QUICKSLOT_ADD:       return RecvQuickSlotAddPacket(rkPacket);
	case HEADER_GC_QUICKSLOT_DEL:       return RecvQuickSlotDelPacket(rkPacket);
	case HEADER_GC_QUICKSLOT_SWAP:      return RecvQuickSlotSwapPacket(rkPacket);
	case HEADER_GC_ITEM_OWNERSHIP:      return RecvItemOwnershipPacket(rkPacket);
	case HEADER_GC_SKILL_LEVEL:         return RecvSkillLevel(rkPacket);
	case HEADER_GC_SKILL_LEVEL_NEW:     return RecvSkillLevelNew(rkPacket);
	// Flying objects, the server transfer and the item windows.
	case HEADER_GC_WARP:                return RecvWarpPacket(rkPacket);
	case HEADER_GC_ADD_FLY_TARGETING:   return RecvFlyTargetingPacket(rkPacket);
	case HEADER_GC_CREATE_FLY:          return RecvCreateFlyPacket(rkPacket);
	case HEADER_GC_FLY_TARGETING:       return RecvSetFlyTargetPacket(rkPacket);
	case HEADER_GC_FISHING:             return RecvFishingPacket(rkPacket);
	case HEADER_GC_REFINE_INFORMATION:  return RecvRefineInformationPacket(rkPacket);
	case HEADER_GC_VIEW_EQUIP:          return RecvViewEquipPacket(rkPacket);
	case HEADER_GC_REFINE_INFORMATION_NEW: return RecvRefineInformationPacketNew(rkPacket);
	case HEADER_GC_DRAGON_SOUL_REFINE:  return RecvDragonSoulRefinePacket(rkPacket);
	case HEADER_GC_CUBE_RENEWAL:        return RecvCubeRenewalPacket(rkPacket);
	case HEADER_GC_CHEST_DROP_INFO:     return RecvChestDropInfoPacket(rkPacket);
	case HEADER_GC_EVENT_HUD:           return RecvEventHudPacket(rkPacket);
	// The messenger and the guild.
	case HEADER_GC_MESSENGER:           return RecvMessengerPacket(rkPacket);
	case HEADER_GC_GUILD:               return RecvGuildPacket(rkPacket);
	// The party, the lover, the guild war and the imperial war.
	case HEADER_GC_PARTY_INVITE:        return RecvPartyInvite(rkPacket);
	case HEADER_GC_PARTY_ADD:           return RecvPartyAddPacket(rkPacket);
	case HEADER_GC_PARTY_UPDATE:        return RecvPartyUpdatePacket(rkPacket);
	case HEADER_GC_PARTY_REMOVE:        return RecvPartyRemovePacket(rkPacket);
	case HEADER_GC_PARTY_PARAMETER:     return RecvPartyParameterPacket(rkPacket);
	case HEADER_GC_PARTY_LINK:          return RecvPartyLinkPacket(rkPacket);
	case HEADER_GC_PARTY_UNLINK:        return RecvPartyUnlinkPacket(rkPacket);
	case HEADER_GC_LOVER_INFO:          return RecvLoverInfoPacket(rkPacket);
	case HEADER_GC_LOVE_POINT_UPDATE:   return RecvLovePointUpdatePacket(rkPacket);
	case HEADER_GC_REQUEST_MAKE_GUILD:  return RecvRequestMakeGuild(rkPacket);
	case HEADER_GC_GUILD_WAR_RANKING:   return RecvGuildWarRankingPacket(rkPacket);
	case HEADER_GC_GUILD_WAR_TARGET:    return RecvGuildWarTargetStatsPacket(rkPacket);
	case HEADER_GC_GUILD_WAR_MARKER:    return RecvGuildWarMarkerPacket(rkPacket);
	case HEADER_GC_IMPWAR_STAT_SELF:    return RecvImpWarStatSelfPacket(rkPacket);
	case HEADER_GC_IMPWAR_STAT_PAGE:    return RecvImpWarStatPagePacket(rkPacket);
	// Shops and trades.
	case HEADER_GC_SHOP:                return RecvShopPacket(rkPacket);
	case HEADER_GC_SHOP_SIGN:           return RecvShopSignPacket(rkPacket);
	case HEADER_GC_EXCHANGE:            return RecvExchangePacket(rkPacket);
	case HEADER_GC_SAFEBOX_MONEY_CHANGE: return RecvSafeboxMoneyChangePacket(rkPacket);
	case HEADER_GC_SAFEBOX_SET:         return RecvSafeboxSetPacket(rkPacket);
	case HEADER_GC_SAFEBOX_DEL:         return RecvSafeboxDelPacket(rkPacket);
	case HEADER_GC_SAFEBOX_WRONG_PASSWORD: return RecvSafeboxWrongPasswordPacket(rkPacket);
	case HEADER_GC_SAFEBOX_SIZE:        return RecvSafeboxSizePacket(rkPacket);
	case HEADER_GC_MALL_OPEN:           return RecvMallOpenPacket(rkPacket);
	case HEADER_GC_MALL_SET:            return RecvMallItemSetPacket(rkPacket);
	case HEADER_GC_MALL_DEL:            return RecvMallItemDelPacket(rkPacket);
	case HEADER_GC_SWITCHBOT:           return RecvSwitchbotPacket(rkPacket);
	case HEADER_GC_PSHOP_SEARCH:        return RecvPrivateShopSearchPacket(rkPacket);
	case HEADER_GC_PSHOP_SEARCH_CASH:   return RecvPrivateShopSearchOpenCashPacket(rkPacket);
	case HEADER_GC_FAVORITE_LIST:       return RecvFavoriteListPacket(rkPacket);
	case HEADER_GC_FAVORITE_SUMMARY:    return RecvFavoriteSummaryPacket(rkPacket);
	case HEADER_GC_CHANGE_LOOK_SET:     return RecvChangeLookItemSetPacket(rkPacket);
	case HEADER_GC_CHANGE_LOOK_DEL:     return RecvChangeLookItemDelPacket(rkPacket);
	case HEADER_GC_CHANGE_LOOK_FREE_SET: return RecvChangeLookFreeItemSetPacket(rkPacket);
	case HEADER_GC_CHANGE_LOOK_FREE_DEL: return RecvChangeLookFreeItemDelPacket(rkPacket);
	case HEADER_GC_SHOP_SHOW_LIST:      return RecvShopShowListPacket(rkPacket);
	case HEADER_GC_FAVORITE_NOTIFY:     return RecvFavoriteNotifyPacket(rkPacket);
	default:                            return __SkipGamePacket(byHeader);
	}
}
