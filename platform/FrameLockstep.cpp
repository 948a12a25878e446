#include "platform/FrameLockstep.h"

#include "platform/Socket.h"

#include <atomic>

namespace platform
{
	namespace
	{
		std::atomic<TSocket> s_hLockstep{INVALID_SOCKET_HANDLE};

		// Sends or receives all bytes, waiting in poll (no time-out) while the socket is full or
		// empty; false when the peer closed or failed.
		bool SendAll(TSocket hSocket, const uint8_t* c_pbyData, int iSize)
		{
			while (iSize > 0)
			{
				const int c_iSent = SendSocket(hSocket, c_pbyData, iSize);
				if (c_iSent == SOCKET_WOULD_BLOCK)
				{
					bool bReadable = false, bWritable = false;
					if (!PollSocket(hSocket, -1, bReadable, bWritable))
						return false;
					continue;
				}
				if (c_iSent <= 0)
					return false;
				c_pbyData += c_iSent;
				iSize -= c_iSent;
			}
			return true;
		}

		bool RecvAll(TSocket hSocket, uint8_t* pbyData, int iSize)
		{
			while (iSize > 0)
			{
				const int c_iGot = RecvSocket(hSocket, pbyData, iSize);
				if (c_iGot == SOCKET_WOULD_BLOCK)
				{
					WaitSocketReadable(hSocket, -1);
					continue;
				}
				if (c_iGot <= 0)
					return false;
				pbyData += c_iGot;
				iSize -= c_iGot;
			}
			return true;
		}
	}

	void EncodeFrameLockstepTime(uint32_t dwNowMs, uint8_t (&abyOut)[FRAME_LOCKSTEP_MESSAGE_BYTES])
	{
		for (int i = 0; i < FRAME_LOCKSTEP_MESSAGE_BYTES; ++i)
			abyOut[i] = uint8_t(dwNowMs >> (8 * i));
	}

	uint32_t DecodeFrameLockstepTime(const uint8_t* c_pbyIn)
	{
		uint32_t dwNow = 0;
		for (int i = 0; i < FRAME_LOCKSTEP_MESSAGE_BYTES; ++i)
			dwNow |= uint32_t(c_pbyIn[i]) << (8 * i);
		return dwNow;
	}

	bool ConnectFrameLockstep(const std::string& c_strPath)
	{
		CloseFrameLockstep();
		const TSocket c_hSocket = ConnectLocalSocket(c_strPath);
		if (c_hSocket == INVALID_SOCKET_HANDLE)
			return false;
		s_hLockstep.store(c_hSocket);
		return true;
	}

	bool IsFrameLockstepOn() { return s_hLockstep.load() != INVALID_SOCKET_HANDLE; }

	void StepFrameLockstep(uint32_t dwNowMs)
	{
		const TSocket c_hSocket = s_hLockstep.load();
		if (c_hSocket == INVALID_SOCKET_HANDLE)
			return;
		uint8_t abyMessage[FRAME_LOCKSTEP_MESSAGE_BYTES];
		EncodeFrameLockstepTime(dwNowMs, abyMessage);
		uint8_t abyAnswer[FRAME_LOCKSTEP_MESSAGE_BYTES] = {};
		if (!SendAll(c_hSocket, abyMessage, FRAME_LOCKSTEP_MESSAGE_BYTES) || !RecvAll(c_hSocket, abyAnswer, FRAME_LOCKSTEP_MESSAGE_BYTES) ||
		    DecodeFrameLockstepTime(abyAnswer) != dwNowMs)
			CloseFrameLockstep();
	}

	void CloseFrameLockstep()
	{
		const TSocket c_hSocket = s_hLockstep.exchange(INVALID_SOCKET_HANDLE);
		CloseSocket(c_hSocket);
	}
}
