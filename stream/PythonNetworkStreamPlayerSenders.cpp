// The game stream's senders of what the local player does in the world: the character state with
// its rate filter, attacks, skills, shots and their flying targets, the target, clicks, the
// stance, fishing, the quick-slot bar and the positions of pushed characters. Positions arrive as
// map pixels of the current map and leave as global map coordinates; every record is built whole
// in a buffer of its own and appended in one Send.
#include "stream/PythonNetworkStream.h"
#include "net/PacketHeaders.h"

#include "actor/ActorInstance.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "world/PythonBackground.h"

#include <cmath>
#include <vector>

namespace
{
	// The head is a header byte and a 16-bit total, 1 + 2 = 3; an element is a VID and four 32-bit
	// coordinates, 4 + 16 = 20.
	enum
	{
		SYNC_POSITION_HEAD_SIZE        = 3,
		SYNC_POSITION_ELEMENT_SIZE     = 20,
	};

	// A float position truncated toward zero; values beyond the 32-bit range stay at its ends.
	int32_t Truncate(float f)
	{
		// INT32_MAX has no exact float, so the test is against 2^31 itself, with >=. The lower
		// end, -2^31, is exact and may be converted, hence the plain < below.
		if (f >= 2147483648.0f)
			return INT32_MAX;
		if (f < -2147483648.0f)
			return INT32_MIN;
		return int32_t(f);
	}

	// A map-pixel position of the current map as global map coordinates (wrapping like the
	// server's 32-bit coordinates).
	void ToGlobal(int32_t lX, int32_t lY, int32_t* plX, int32_t* plY)
	{
		uint32_t dwBaseX = 0, dwBaseY = 0;
		if (CPythonBackground::IsInstance())
			CPythonBackground::Instance().GetBasePosition(&dwBaseX, &dwBaseY);
		*plX = int32_t(uint32_t(lX) + dwBaseX);
		*plY = int32_t(uint32_t(lY) + dwBaseY);
	}

	// Null when there is no character manager.
	CInstanceBase* MainInstance()
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstance() : nullptr;
	}
}

// Answers true both when the state was queued and when it was held back on purpose; false means a
// position that is no number or a failed Send. The steps run in order: direction, duplicate
// checks, rate limits, filter update, then the record.
bool CPythonNetworkStream::SendCharacterStatePacket(float fX, float fY, float fZ, float fRotation, uint32_t eFunc, uint32_t uArg)
{
	(void)fZ;
	if (!__CanActMainInstance())
		return true;
	// A position or rotation that is no number has no place on the wire.
	if (!std::isfinite(fX) || !std::isfinite(fY) || !std::isfinite(fRotation))
		return false;

	// Brings the angle into one turn. -90 becomes 270; -800 becomes -440 here, and the last step
	// below makes that -80 + 360 = 280.
	if (fRotation < 0.0f)
		fRotation += 360.0f;
	else if (fRotation > 360.0f)
		fRotation = std::fmod(fRotation, 360.0f);
	if (fRotation < 0.0f)	// below -360: still within one turn after the remainder
		fRotation = std::fmod(fRotation, 360.0f) + 360.0f;
	// Directions are steps of 5 degrees, rounded to the nearest. 270 gives 54; 358 gives 71.6 +
	// 0.5, cut to 72, which the remainder turns into 0.
	const uint8_t c_byDirection = uint8_t(int(fRotation / 5.0f + 0.5f) % 72);

	// Such a combo is dropped without an error and without touching the filter.
	if (eFunc == CInstanceBase::COMMAND_COMBO && uArg > COMBO_ARGUMENT_MAX)
		return true;

	const uint32_t c_dwNow = ELTimer_GetMSec();
	SVector3 kActor;
	// MainInstance() is used without a null test, so the __CanActMainInstance check above must
	// stay ahead of it.
	MainInstance()->GetGraphicThingInstancePtr()->GetPosition(&kActor);
	if (!std::isfinite(kActor.x) || !std::isfinite(kActor.y))
		return false;

	SCharacterStateFilter& rk = m_kStateFilter;
	// The signed difference of two unsigned times stays right when the millisecond counter wraps.
	const int32_t c_iSinceLast = int32_t(c_dwNow - rk.dwLastTime);
	// The same place, direction and function within a second adds nothing and is held back.
	// Functions from COMMAND_COMBO upward are exempt, so repeated attacks on one spot still go
	// out.
	if (kActor.x == rk.fLastX && kActor.y == rk.fLastY && c_byDirection == rk.byLastDirection && c_iSinceLast < 1000 &&
	    eFunc == rk.dwLastFunc && eFunc < CInstanceBase::COMMAND_COMBO)
		return true;
	// Catches a second wait within 10 ms even when the actor has moved a little, which the check
	// above lets through.
	if (rk.dwLastFunc == CInstanceBase::COMMAND_WAIT && eFunc == CInstanceBase::COMMAND_WAIT && c_byDirection == rk.byLastDirection &&
	    c_iSinceLast < 10)
		return true;
	// Entries lie in time order from uHead, so dropping from the head and stopping at the first
	// one still inside the window is enough.
	while (rk.uCount > 0 && int32_t(c_dwNow - rk.akRing[rk.uHead].dwTime) > STATE_RING_WINDOW_MS)
	{
		rk.uHead = (rk.uHead + 1) % STATE_RING_SIZE;
		--rk.uCount;
	}
	size_t uMoves = 0, uWaits = 0;
	for (size_t i = 0; i < rk.uCount; ++i)
	{
		const uint32_t c_dwFunc = rk.akRing[(rk.uHead + i) % STATE_RING_SIZE].dwFunc;
		uMoves += c_dwFunc == CInstanceBase::COMMAND_MOVE;
		uWaits += c_dwFunc == CInstanceBase::COMMAND_WAIT;
	}
	// Moves and waits have limits of their own within the window, and a full ring stops every
	// function. That last test also keeps the write below from landing on a live entry. A state
	// held back here is not recorded.
	if ((eFunc == CInstanceBase::COMMAND_MOVE && uMoves >= STATE_RING_MOVES_MAX) ||
	    (eFunc == CInstanceBase::COMMAND_WAIT && uWaits >= STATE_RING_WAITS_MAX) || rk.uCount >= STATE_RING_SIZE)
		return true;

	// The filter is updated before the record is built, so a state whose Send fails still counts
	// towards the limits.
	rk.fLastX = kActor.x;
	rk.fLastY = kActor.y;
	// The first free place lies uCount entries after the head, wrapped: with head 2 and 3 entries
	// it is index 5 modulo the ring size.
	rk.akRing[(rk.uHead + rk.uCount) % STATE_RING_SIZE] = {c_dwNow, eFunc};
	++rk.uCount;
	rk.byLastDirection = c_byDirection;
	rk.dwLastFunc      = eFunc;
	rk.dwLastTime      = c_dwNow;

	// The actor's own place, in map pixels; the caller's destination while the actor stands at
	// the origin (not placed yet).
	int32_t lX = 0, lY = 0;
	if (kActor.x == 0.0f && kActor.y == 0.0f)
	{
		lX = Truncate(fX);
		lY = Truncate(fY);
	}
	else
	{
		lX = Truncate(kActor.x);
		// The actor's y can be negative while map rows count upwards from zero, so -3200.5 becomes
		// 3200. The caller's fY above is taken with its own sign.
		lY = Truncate(std::fabs(kActor.y));
	}
	ToGlobal(lX, lY, &lX, &lY);

	// Four single bytes and three 32-bit values fill the 16 bytes exactly. Function and argument
	// are cut to their low byte.
	uint8_t     abyPacket[16];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHARACTER_STATE);
	kWriter.WriteU8(uint8_t(eFunc));
	kWriter.WriteU8(uint8_t(uArg));
	kWriter.WriteU8(c_byDirection);
	kWriter.WriteI32(lX);
	kWriter.WriteI32(lY);
	kWriter.WriteU32(GetServerMillisecond());
	if (kWriter.IsOk() && Send(int(kWriter.Position()), abyPacket))
		return true;
	Tracenf("CPythonNetworkStream::SendCharacterStatePacket(dwCmdTime=%u, fDstPos=(%f, %f), fDstRot=%f, eFunc=%d uArg=%d) - PACKET SEND ERROR",
	        GetServerMillisecond(), double(fX), double(fY), double(fRotation), int(eFunc), int(uArg));
	return false;
}

// When the main character cannot act nothing is sent and the answer is still true, so the caller
// does not take it for a network error. The quick-slot senders do the same.
bool CPythonNetworkStream::SendBattleAttackPacket(uint8_t byType, uint32_t dwVictimVID)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[8];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ATTACK);
	kWriter.WriteU8(byType);
	kWriter.WriteU32(dwVictimVID);
	kWriter.WriteZeros(2);	// no server reads these two bytes
	return __SendRecord(kWriter, abyPacket, "Send Battle Attack Packet Error");
}

bool CPythonNetworkStream::SendQuickSlotAddPacket(uint8_t byGlobalSlot, uint8_t byType, uint16_t wPosition)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_QUICKSLOT_ADD);
	// The slot is a byte in the parameters but 16 bits on the wire; the record is 1 + 2 + 1 + 2 =
	// 6 bytes.
	kWriter.WriteU16(byGlobalSlot);
	kWriter.WriteU8(byType);
	kWriter.WriteU16(wPosition);
	return __SendRecord(kWriter, abyPacket, "SendQuickSlotAddPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotDelPacket(uint16_t wGlobalSlot)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[3];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_QUICKSLOT_DEL);
	kWriter.WriteU16(wGlobalSlot);
	return __SendRecord(kWriter, abyPacket, "SendQuickSlotDelPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotSwapPacket(uint8_t byGlobalSlot, uint8_t byOtherGlobalSlot)
{
	if (!__CanActMainInstance())
		return true;
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_QUICKSLOT_SWAP);
	// Both slots are widened to 16 bits, as in the add and delete records, which makes 5 bytes.
	kWriter.WriteU16(byGlobalSlot);
	kWriter.WriteU16(byOtherGlobalSlot);
	return __SendRecord(kWriter, abyPacket, "SendQuickSlotSwapPacket Error");
}

// Has no __CanActMainInstance check, so a click goes out whatever state the main character is in.
bool CPythonNetworkStream::SendOnClickPacket(uint32_t dwVID, uint8_t byType)
{
	uint8_t     abyPacket[6];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_ON_CLICK);
	kWriter.WriteU32(dwVID);
	kWriter.WriteU8(byType);
	if (!__SendRecord(kWriter, abyPacket, "Send On_Click Packet Error"))
		return false;
	Tracef("SendOnClickPacket\n");
	return true;
}

bool CPythonNetworkStream::SendCharacterPositionPacket(uint8_t byPosition)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_CHARACTER_POSITION);
	kWriter.WriteU8(byPosition);
	return __SendRecord(kWriter, abyPacket, "Send Character Position Packet Error");
}

// The shared body of the two flying-target senders, which differ only in the header. The finite
// test has to come before Truncate.
bool CPythonNetworkStream::__SendFlyTargeting(uint8_t byHeader, uint32_t dwVID, float fX, float fY)
{
	if (!std::isfinite(fX) || !std::isfinite(fY))
		return false;
	int32_t lX = 0, lY = 0;
	ToGlobal(Truncate(fX), Truncate(fY), &lX, &lY);
	uint8_t     abyPacket[13];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(byHeader);
	kWriter.WriteU32(dwVID);
	kWriter.WriteI32(lX);
	kWriter.WriteI32(lY);
	return __SendRecord(kWriter, abyPacket, "Send FlyTargeting Packet Error");
}

// The height is ignored: the record has room for x and y only.
bool CPythonNetworkStream::SendFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ)
{
	(void)fZ;
	return __SendFlyTargeting(HEADER_CG_FLY_TARGETING, dwVID, fX, fY);
}

bool CPythonNetworkStream::SendAddFlyTargetingPacket(uint32_t dwVID, float fX, float fY, float fZ)
{
	(void)fZ;
	return __SendFlyTargeting(HEADER_CG_ADD_FLY_TARGETING, dwVID, fX, fY);
}

bool CPythonNetworkStream::SendUseSkillPacket(uint32_t dwSkillIndex, uint32_t dwTargetVID)
{
	uint8_t     abyPacket[9];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_USE_SKILL);
	kWriter.WriteU32(dwSkillIndex);
	kWriter.WriteU32(dwTargetVID);
	return __SendRecord(kWriter, abyPacket, "CPythonNetworkStream::SendUseSkillPacket - SEND PACKET ERROR");
}

bool CPythonNetworkStream::SendShootPacket(uint8_t byType)
{
	uint8_t     abyPacket[2];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_SHOOT);
	kWriter.WriteU8(byType);
	return __SendRecord(kWriter, abyPacket, "SendShootPacket Error");
}

bool CPythonNetworkStream::SendTargetPacket(uint32_t dwVID)
{
	uint8_t     abyPacket[5];
	CByteWriter kWriter(abyPacket, sizeof(abyPacket));
	kWriter.WriteU8(HEADER_CG_TARGET);
	kWriter.WriteU32(dwVID);
	return __SendRecord(kWriter, abyPacket, "Send Target Packet Error");
}

bool CPythonNetworkStream::SendFishingPacket(int iDirection)
{
	// Steps of 5 as in the character state, but cut instead of rounded: 274 gives 54 here, where
	// the state packet would send 55.
	const uint8_t c_abyPacket[2] = {HEADER_CG_FISHING, uint8_t(iDirection / 5)};
	return Send(int(sizeof(c_abyPacket)), c_abyPacket);
}

// Appends one element to the caller's writer and sends nothing itself. Start and destination are
// both converted to global coordinates. SendSyncPositionPacket checks the writer once, after the
// last element.
bool CPythonNetworkStream::SendSyncPositionElementPacket(CByteWriter& rkWriter, const SSyncPositionElement& c_rkElement)
{
	int32_t lX = 0, lY = 0, lDestX = 0, lDestY = 0;
	ToGlobal(c_rkElement.lStartX, c_rkElement.lStartY, &lX, &lY);
	ToGlobal(c_rkElement.lDestX, c_rkElement.lDestY, &lDestX, &lDestY);
	rkWriter.WriteU32(c_rkElement.dwVID);
	rkWriter.WriteI32(lX);
	rkWriter.WriteI32(lY);
	rkWriter.WriteI32(lDestX);
	return rkWriter.WriteI32(lDestY);
}

// The 16-bit total carries at most SYNC_POSITION_ELEMENTS_MAX elements: a longer list goes out in
// several requests, each appended whole (head and elements) or not at all, so the server never
// reads a head whose elements are missing.
bool CPythonNetworkStream::SendSyncPositionPacket(const SSyncPositionElement* c_pkElements, size_t uCount)
{
	// An empty list counts as sent.
	if (!c_pkElements || uCount == 0)
		return true;
	bool bAll = true;
	std::vector<uint8_t> kPacket;
	for (size_t uAt = 0; uAt < uCount;)
	{
		const size_t c_uLeft  = uCount - uAt;
		const size_t c_uChunk = c_uLeft < size_t(SYNC_POSITION_ELEMENTS_MAX) ? c_uLeft : size_t(SYNC_POSITION_ELEMENTS_MAX);
		// The total on the wire includes the head: two elements give 3 + 2 * 20 = 43.
		const size_t c_uSize  = SYNC_POSITION_HEAD_SIZE + c_uChunk * SYNC_POSITION_ELEMENT_SIZE;
		// Gives the buffer exactly this request's size, so the shorter last request carries
		// nothing over from the one before.
		kPacket.assign(c_uSize, 0);
		CByteWriter kWriter(kPacket.data(), kPacket.size());
		kWriter.WriteU8(HEADER_CG_SYNC_POSITION);
		kWriter.WriteU16(uint16_t(c_uSize));
		for (size_t i = 0; i < c_uChunk; ++i)
			SendSyncPositionElementPacket(kWriter, c_pkElements[uAt + i]);
		if (!kWriter.IsOk() || !Send(int(kWriter.Position()), kPacket.data()))
		{
			Tracen("CPythonNetworkStream::SendSyncPositionElementPacket - ERROR");
			// A failed request does not stop the rest. uAt moves on either way, which also ends
			// the loop, and the caller learns of the failure from the result.
			bAll = false;
		}
		uAt += c_uChunk;
	}
	return bAll;
}
