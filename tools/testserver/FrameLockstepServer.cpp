#include "tools/testserver/FrameLockstepServer.h"

#include "platform/Env.h"
#include "platform/FrameLockstep.h"
#include "platform/Time.h"

#include <cstdio>

namespace
{
	// How many times a frame is served after the clock moved: an answer a packet brings is queued
	// in one pass and leaves in the next.
	enum { SERVE_PASSES = 3 };
}

CFrameLockstepServer::~CFrameLockstepServer()
{
	platform::CloseSocket(m_hPeer);
	platform::RemoveLocalSocket(m_hListen, m_strPath);
}

bool CFrameLockstepServer::Start()
{
	if (!platform::GetEnv("K4_FRAME_LOCKSTEP", m_strPath) || m_strPath.empty())
		return false;
	m_hListen = platform::ListenLocalSocket(m_strPath);
	if (m_hListen == platform::INVALID_SOCKET_HANDLE)
	{
		std::fprintf(stderr, "cannot listen on the frame lockstep's socket %s\n", m_strPath.c_str());
		return false;
	}
	platform::SetFixedFrameStep(1);	// the clock stands still but where Turn moves it
	__RunFree();
	return true;
}

void CFrameLockstepServer::__RunFree()
{
	m_dwFreeBase  = platform::TimeGetTime();
	m_qwFreeStart = platform::QueryPerformanceCounter();
}

void CFrameLockstepServer::Turn(const std::function<void()>& fnServe)
{
	if (!IsOn())
	{
		platform::SleepMs(1);
		return;
	}
	if (m_hPeer == platform::INVALID_SOCKET_HANDLE)
	{
		platform::WaitSocketReadable(m_hListen, 1);
		m_hPeer = platform::AcceptSocket(m_hListen);
		m_bHasFrame = false;
		m_iInBytes  = 0;
		if (m_hPeer == platform::INVALID_SOCKET_HANDLE)
		{
			const uint64_t c_qwTicks = (platform::QueryPerformanceCounter() - m_qwFreeStart) / (platform::QueryPerformanceFrequency() / 1000);
			platform::SetFixedFrameNow(m_dwFreeBase + uint32_t(c_qwTicks));
		}
		return;
	}
	platform::WaitSocketReadable(m_hPeer, 1);
	const int c_iGot = platform::RecvSocket(m_hPeer, m_abyIn + m_iInBytes, int(sizeof(m_abyIn)) - m_iInBytes);
	if (c_iGot == platform::SOCKET_WOULD_BLOCK)
		return;
	if (c_iGot <= 0)
	{
		// The client left: from here the clock runs free again, for the end of the run.
		platform::CloseSocket(m_hPeer);
		m_hPeer = platform::INVALID_SOCKET_HANDLE;
		__RunFree();
		return;
	}
	m_iInBytes += c_iGot;
	if (m_iInBytes < int(sizeof(m_abyIn)))
		return;
	m_iInBytes = 0;
	const uint32_t c_dwFrame = platform::DecodeFrameLockstepTime(m_abyIn);
	if (!m_bHasFrame)
	{
		m_bHasFrame = true;
		m_dwOffset  = platform::TimeGetTime() - c_dwFrame;
	}
	fnServe();	// what the client sent in the frame before, at its time
	platform::SetFixedFrameNow(c_dwFrame + m_dwOffset);
	for (int i = 0; i < SERVE_PASSES; ++i)
		fnServe();
	uint8_t abyAnswer[platform::FRAME_LOCKSTEP_MESSAGE_BYTES];
	platform::EncodeFrameLockstepTime(c_dwFrame, abyAnswer);
	// Four bytes into an empty local socket: they fit at once, or the client has gone.
	if (platform::SendSocket(m_hPeer, abyAnswer, int(sizeof(abyAnswer))) != int(sizeof(abyAnswer)))
	{
		platform::CloseSocket(m_hPeer);
		m_hPeer = platform::INVALID_SOCKET_HANDLE;
		__RunFree();
	}
}
