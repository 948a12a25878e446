#include "tools/testserver/FrameLockstepServer.h"

#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FrameLockstep.h"
#include "platform/Time.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace
{
	// How many times a frame is served after the clock moved: an answer a packet brings is queued
	// in one pass and leaves in the next.
	enum { SERVE_PASSES = 3 };
}

CFrameLockstepServer::~CFrameLockstepServer()
{
	platform::CloseSocket(m_hPeer);
	for (const SCandidate& c_rk : m_kCandidates)
		platform::CloseSocket(c_rk.hSocket);
	platform::RemoveLocalSocket(m_hListen, m_strPath);	// only the socket this server made
}

bool CFrameLockstepServer::Start()
{
	if (!platform::GetEnv("K4_FRAME_LOCKSTEP", m_strPath) || m_strPath.empty())
		return false;
	// Only this user may reach the socket: its folder is private (made so when missing), and
	// whatever stands at the path already is refused, never removed.
	const std::string c_strFolder = platform::GetFrameLockstepFolder(m_strPath);
	if (!platform::MakePrivateFolder(c_strFolder.c_str()))
	{
		std::fprintf(stderr, "cannot listen on the frame lockstep's socket %s: its folder %s is not a private folder of this user "
		                     "(mode 0700)\n", m_strPath.c_str(), c_strFolder.c_str());
		return false;
	}
	if (platform::GetFileKind(m_strPath.c_str(), nullptr) != platform::FILE_KIND_MISSING || platform::IsDirectory(m_strPath.c_str()))
	{
		std::fprintf(stderr, "cannot listen on the frame lockstep's socket %s: something stands at that path already (left as it is)\n",
		             m_strPath.c_str());
		return false;
	}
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

void CFrameLockstepServer::__AcceptCandidates()
{
	for (platform::TSocket hNew; (hNew = platform::AcceptSocket(m_hListen)) != platform::INVALID_SOCKET_HANDLE;)
	{
		// One client: once it is in step, or while the waiting room is full, a newcomer is shut
		// out at once (it reads the end of the socket, never a wait).
		if (IsLinked() || m_kCandidates.size() >= CANDIDATES_MAX)
			platform::CloseSocket(hNew);
		else
			m_kCandidates.push_back({hNew, {}, 0});
	}
}

bool CFrameLockstepServer::__PickClient()
{
	// The client is the first connection whose first frame arrives whole; the others (a
	// stranger that connected first and says nothing, one that closed) are shut out.
	for (size_t i = 0; i < m_kCandidates.size();)
	{
		SCandidate& rk = m_kCandidates[i];
		const int c_iGot = platform::RecvSocket(rk.hSocket, rk.abyIn + rk.iInBytes, int(sizeof(rk.abyIn)) - rk.iInBytes);
		if (c_iGot == platform::SOCKET_WOULD_BLOCK)
		{
			++i;
			continue;
		}
		if (c_iGot <= 0)
		{
			platform::CloseSocket(rk.hSocket);
			m_kCandidates.erase(m_kCandidates.begin() + ptrdiff_t(i));
			continue;
		}
		rk.iInBytes += c_iGot;
		if (rk.iInBytes < int(sizeof(rk.abyIn)))
		{
			++i;
			continue;
		}
		m_hPeer = rk.hSocket;
		std::memcpy(m_abyIn, rk.abyIn, sizeof(m_abyIn));
		m_iInBytes  = int(sizeof(m_abyIn));
		m_bHasFrame = false;
		m_kCandidates.erase(m_kCandidates.begin() + ptrdiff_t(i));
		for (const SCandidate& c_rkOther : m_kCandidates)
			platform::CloseSocket(c_rkOther.hSocket);
		m_kCandidates.clear();
		return true;
	}
	return false;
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
		__AcceptCandidates();
		if (!__PickClient())
		{
			const uint64_t c_qwTicks = (platform::QueryPerformanceCounter() - m_qwFreeStart) / (platform::QueryPerformanceFrequency() / 1000);
			platform::SetFixedFrameNow(m_dwFreeBase + uint32_t(c_qwTicks));
			return;
		}
	}
	else
	{
		__AcceptCandidates();	// shuts out any later connection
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
	}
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
