/*
 * Runs the connection's frame-by-frame life: it watches the login deadline, hands waiting phase
 * changes to the scripts and moves received bytes to the handlers of the current phase. Bytes are
 * framed first, copied out as one whole packet, taken off the input and only then given to the
 * phase's receive function. Socket input and bytes supplied by a caller meet in the same dispatch
 * step. The phase name, the framing state and the refusal flag are shared along that path. Login
 * texts, script objects, the insult list and the presence calls are kept alongside.
 */
#include "stream/PythonNetworkStream.h"
#include "stream/PacketTable.h"
#include "stream/DiscordPresence.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "actor/ActorInstance.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "net/AccountConnector.h"
#include "net/PacketText.h"

#include <utility>

// The field widths below, skips included, add up to WIRE_SIZE: 4 + 25 + 1 + 1 + 4 and so on to 75.
// A changed width must be balanced by a Skip, or every later field shifts.
bool SNetworkCharacterSlot::Read(CByteReader& rkReader)
{
	CByteReader kRecord;
	// Taking the whole record at once keeps the caller's reader aligned on the next slot. When too
	// few bytes are left, no field has been changed.
	if (!rkReader.ReadReader(WIRE_SIZE, &kRecord))
		return false;
	kRecord.ReadU32(&dwID);
	ReadPacketText(kRecord, 25, &strName);
	kRecord.ReadU8(&byRace);
	kRecord.ReadU8(&byLevel);
	kRecord.ReadU32(&dwPlayMinutes);
	kRecord.ReadU8(&byStrength);
	kRecord.ReadU8(&byHealth);
	kRecord.ReadU8(&byDexterity);
	kRecord.ReadU8(&byIntelligence);
	kRecord.ReadU32(&dwBodyPart);
	kRecord.ReadU8(&byChangeName);
	kRecord.ReadU32(&dwHairPart);
	kRecord.ReadU8(&byBattleRank);
	kRecord.ReadU8(&byVerified);
	kRecord.ReadU8(&byLastPlayed);
	kRecord.Skip(1);
	kRecord.ReadU32(&dwWeaponPart);
	kRecord.ReadU32(&dwLastPlayTime);
	kRecord.Skip(8);
	kRecord.ReadU32(&dwAddress);
	kRecord.ReadU16(&wPort);
	kRecord.Skip(1);
	return kRecord.IsOk();
}

// The framing takes its packet sizes from the shared size map.
CPythonNetworkStream::CPythonNetworkStream() : m_kFraming(GetMainPacketHeaderMap())
{
	EnterPhaseOffLine();
}

CPythonNetworkStream::~CPythonNetworkStream()
{
	Tracen("PythonNetworkMainStream Clear");
	WipeText(m_strPassword);
	WipeText(m_strThird);
}

// Once the references are empty, __CallHandler and __CallPhaseWindow find no object and skip the
// call.
void CPythonNetworkStream::ResetScriptObjects()
{
	m_kHandler.Reset();
	for (CScriptObjectRef& rkWindow : m_akPhaseWindow)
		rkWindow.Reset();
	m_kServerCommandParser.Reset();
}

void CPythonNetworkStream::SetPhaseWindow(int iIndex, PyObject* poWindow)
{
	if (iIndex >= 0 && iIndex < PHASE_WINDOW_NUM)
		m_akPhaseWindow[iIndex].Set(poWindow);
}

// The identity test lets an old window deregister late: if a new one already holds the slot, it
// stays.
void CPythonNetworkStream::ClearPhaseWindow(int iIndex, PyObject* poWindow)
{
	if (iIndex >= 0 && iIndex < PHASE_WINDOW_NUM && m_akPhaseWindow[iIndex].Get() == poWindow)
		m_akPhaseWindow[iIndex].Reset();
}

bool CPythonNetworkStream::ConnectTCP(const char* c_szAddress, int iPort)
{
	return Connect(c_szAddress, iPort);
}

// The old secrets are wiped before the assignment, because a string that grows may release its old
// buffer with the text still in it. Null arguments become empty texts.
void CPythonNetworkStream::SetLoginInfo(const char* c_szID, const char* c_szPassword, const char* c_szThird)
{
	ClearLoginSecrets();
	m_strID       = c_szID ? c_szID : "";
	m_strPassword = c_szPassword ? c_szPassword : "";
	m_strThird    = c_szThird ? c_szThird : "";
}

void CPythonNetworkStream::ClearLoginSecrets()
{
	WipeText(m_strPassword);
	WipeText(m_strThird);
}

bool CPythonNetworkStream::DirectEnter(int iSlot)
{
	if (iSlot < 0 || iSlot >= PLAYER_PER_ACCOUNT)
		return false;
	// Set before connecting, since OnConnectFailure reads m_dwDirectEnter to choose whom to tell.
	m_dwSelectedSlot    = uint32_t(iSlot);
	m_dwDirectEnter     = 1;
	m_dwDirectEnterSlot = uint32_t(iSlot);
	return __ConnectToGameServer(m_akSlot[iSlot].dwAddress, m_akSlot[iSlot].wPort);
}

// Drops a wait left from an earlier connection, so that its deadline cannot close the new one.
void CPythonNetworkStream::OnConnectSuccess()
{
	m_bAwaitingLoginAnswer = false;
	CNetworkStream::OnConnectSuccess();
}

// A direct entry reports to the handler object, other connects to the login window.
void CPythonNetworkStream::OnConnectFailure()
{
	if (m_dwDirectEnter)
		__CallHandler("SetLoginPhase", "()");
	else
		__CallPhaseWindow(PHASE_WINDOW_LOGIN, "OnConnectFailure", "()");
}

void CPythonNetworkStream::OnRemoteDisconnect()
{
	__CallHandler("SetLoginPhase", "()");
}

bool CPythonNetworkStream::OnProcess()
{
	// The comparison is strict: 15000 ms after the start the wait goes on, at 15001 ms it ends.
	if (m_bAwaitingLoginAnswer && ElapsedMSec() - m_dwPhaseStartTime > uint32_t(LOGIN_ANSWER_TIMEOUT_MS))
	{
		// Cleared first, so the timeout is reported once and not again on the next call.
		m_bAwaitingLoginAnswer = false;
		TraceError("CPythonNetworkStream: the game server did not answer the login within %d s; closing", LOGIN_ANSWER_TIMEOUT_MS / 1000);
		Disconnect();
		OnConnectFailure();
		return true;
	}
	if (m_dwSetGamePhase)
	{
		// Reset before the script runs, so a StartGame made inside the call is kept for the next
		// OnProcess.
		m_dwSetGamePhase = 0;
		__CallHandler("SetGamePhase", "()");
	}
	ProcessMarkDownloadRetry(ElapsedMSec());
	m_kNetworkActorManager.Update();
	ReceiveOnce();
	return true;
}

// Consumes exactly one framed packet, then hands a copy of its bytes to the phase: the handler
// then cannot read past its packet, and a script call inside it that reconnects or resizes the
// stream cannot pull the bytes away under it. *piConsumed: the bytes to drop from the input
// (skipped zeros and the packet; all of it for input the framing refuses).
bool CPythonNetworkStream::__DispatchFramed(const uint8_t* c_pbData, int iSize, int iCapacity, int* piConsumed)
{
	const CPacketFraming::SCheck c_kCheck = m_kFraming.Inspect(c_pbData, iSize, iCapacity);
	*piConsumed = c_kCheck.iSkip;
	// Refused input cannot be resynchronised at a known packet start, so all of it is reported as
	// consumed; PACKET_CLOSE also breaks the connection.
	if (c_kCheck.eResult == CPacketFraming::PACKET_DISCARD || c_kCheck.eResult == CPacketFraming::PACKET_CLOSE)
	{
		*piConsumed = iSize;
		if (c_kCheck.eResult == CPacketFraming::PACKET_CLOSE)
			BreakConnection();
		return false;
	}
	// An incomplete packet consumes just the skipped zeros. With 2 zeros before a ready packet of
	// 10 bytes, *piConsumed ends at 12.
	if (c_kCheck.eResult != CPacketFraming::PACKET_READY)
		return false;

	const uint8_t* c_pbPacket = c_pbData + c_kCheck.iSkip;
	std::vector<uint8_t> kCopy(c_pbPacket, c_pbPacket + c_kCheck.dwSize);
	*piConsumed += int(c_kCheck.dwSize);
	return __HandlePacket(c_kCheck.byHeader, kCopy);
}

// Answers true even when the phase refused the packet: its bytes are already gone, so the receive
// loop can go on with the next one.
bool CPythonNetworkStream::__HandlePacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkPacket)
{
	CByteReader kPacket(c_rkPacket.data(), c_rkPacket.size());
	if (!m_kPhaseRecv.Run(byHeader, kPacket))
		__ReportUnhandledHeader(byHeader);
	return true;
}

bool CPythonNetworkStream::__RecvOnePacket()
{
	uint8_t  byHeader = 0;
	uint32_t dwSize   = 0;
	if (!m_kFraming.CheckPacket(*this, byHeader, &dwSize))
		return false;
	// The packet leaves the input before its handler runs.
	std::vector<uint8_t> kCopy(dwSize);
	if (!Recv(int(kCopy.size()), kCopy.data()))
		return false;
	return __HandlePacket(byHeader, kCopy);
}

void CPythonNetworkStream::ProcessPacketBytes(const uint8_t* c_pbData, size_t uSize)
{
	if ((m_strPhase == "Game" || m_strPhase == "Loading") && GetRecvBufferCapacity() > 0)
	{
		// Through the input in pieces that fit, each followed by game-phase calls until a call
		// takes nothing more (a phase change may end the game phase on the way).
		size_t uAt = 0;
		while (uAt < uSize && (m_strPhase == "Game" || m_strPhase == "Loading"))
		{
			const int c_iRoom = GetRecvBufferCapacity() - GetRecvBufferSize() - 1;
			if (c_iRoom <= 0)
			{
				// A full input that the game-phase calls could not reduce is thrown away;
				// otherwise this loop would never find room.
				ClearRecvBuffer();
				continue;
			}
			const size_t uPiece = uSize - uAt < size_t(c_iRoom) ? uSize - uAt : size_t(c_iRoom);
			if (!AppendInputBytes(c_pbData + uAt, uPiece))
				return;
			uAt += uPiece;
			// Repeats while calls shrink the input. With 100 bytes, a call that leaves 40 is
			// followed by another; if 40 remain again, the loop stops and the next piece is
			// appended behind them.
			for (int iLeft = GetRecvBufferSize(); iLeft > 0;)
			{
				GamePhase();
				const int c_iNow = GetRecvBufferSize();
				if (c_iNow >= iLeft || (m_strPhase != "Game" && m_strPhase != "Loading"))
					break;
				iLeft = c_iNow;
			}
		}
		// What is still buffered after a phase change goes on through the new phase.
		if (GetRecvBufferSize() > 0 && m_strPhase != "Game" && m_strPhase != "Loading")
		{
			// Copied out because clearing the input, or a handler run by the nested call, may
			// invalidate the buffer. These bytes go before the unread rest of c_pbData, which
			// keeps the stream order.
			std::vector<uint8_t> kRest(GetRecvData(), GetRecvData() + GetRecvBufferSize());
			ClearRecvBuffer();
			ProcessPacketBytes(kRest.data(), kRest.size());
		}
		if (uAt < uSize)
			ProcessPacketBytes(c_pbData + uAt, uSize - uAt);
		return;
	}
	// Without an allocated input buffer the framing still needs a capacity to judge sizes against,
	// so the minimum stands in.
	const int iCapacity = GetRecvBufferCapacity() > 0 ? GetRecvBufferCapacity() : int(MIN_INPUT_CAPACITY);
	size_t    uAt       = 0;
	while (uAt < uSize)
	{
		int iConsumed = 0;
		const bool bDone = __DispatchFramed(c_pbData + uAt, int(uSize - uAt), iCapacity, &iConsumed);
		uAt += size_t(iConsumed);
		if (!bDone)
			break;
	}
}

// A header the phase does not take, or a handler that refused its record: the line names it,
// and since the packet was consumed before its handler ran, exactly it is skipped.
void CPythonNetworkStream::__ReportUnhandledHeader(uint8_t byHeader)
{
	// Reading the flag also resets it, so one named refusal silences one report and not that of
	// the next packet.
	if (std::exchange(m_isRefusalNamed, false))
		return;
	TraceError("Phase %s does not handle this header (header: %d, last: %u, %u)", m_strPhase.c_str(), byHeader,
	           m_kFraming.GetBeforeLastHeader(), m_kFraming.GetLastHeader());
}

// Handlers return this result after writing their own line.
bool CPythonNetworkStream::__RefusePacket()
{
	m_isRefusalNamed = true;
	return false;
}

void CPythonNetworkStream::__ReportUnknownLoginHeader(uint8_t byHeader)
{
	TraceError("CPythonNetworkStream received an unknown header: %d, state %s", byHeader, m_strPhase.c_str());
}

// The character manager's main instance, when its actor is not dead, stunned or fainted.
bool CPythonNetworkStream::__CanActMainInstance() const
{
	// Also false when there is no manager, no main instance or no graphic instance yet.
	const CInstanceBase* c_pkMain = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstance() : nullptr;
	return c_pkMain && c_pkMain->GetGraphicThingInstancePtr() && c_pkMain->GetGraphicThingInstancePtr()->CanAct();
}

// A writer that overflowed its record fails here before Send, so no cut record leaves. A null
// c_szFailure means failure without a line.
bool CPythonNetworkStream::__SendRecord(const CByteWriter& c_rkWriter, const uint8_t* c_pbRecord, const char* c_szFailure)
{
	if (c_rkWriter.IsOk() && Send(int(c_rkWriter.Position()), c_pbRecord))
		return true;
	if (c_szFailure)
		Tracen(c_szFailure);
	return false;
}

bool CPythonNetworkStream::LoadInsultList(const char* c_szFileName)
{
	if (!c_szFileName || !CUldaPackManager::IsInstance())
		return false;

	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;

	CMemoryTextFileLoader kLoader;
	kLoader.Bind(kFile.Size(), c_pvData);

	// Emptied only once the file is open, so a failed load keeps the previous list. Empty lines
	// are left out, and list positions can therefore differ from line numbers.
	m_kVec_strInsult.clear();
	for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
	{
		const std::string& c_rstrLine = kLoader.GetLineString(i);
		if (!c_rstrLine.empty())
			m_kVec_strInsult.push_back(c_rstrLine);
	}
	return true;
}

void CPythonNetworkStream::StartDiscordPresence()
{
	CDiscordPresence::Instance().SetUp(false);
}

void CPythonNetworkStream::ShutdownDiscordPresence()
{
	CDiscordPresence::Instance().Shutdown();
}

void CPythonNetworkStream::__UpdatePresence()
{
	CDiscordPresence::Instance().Update(false);
}
