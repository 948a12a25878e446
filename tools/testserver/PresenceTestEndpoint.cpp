/*
 * Records what a presence client sends over a local socket. The constructor opens the socket and
 * starts __Run, which accepts a client, gathers its bytes and cuts them into frames of an 8-byte
 * header and a body. Frames go into a list under the mutex, from which GetFrames and WaitForFrames
 * return copies to the test's thread.
 */
#include "tools/testserver/PresenceTestEndpoint.h"

CPresenceTestEndpoint::CPresenceTestEndpoint(const std::string& c_rstrFolder) : m_strPath(c_rstrFolder + "/discord-ipc-0")
{
	m_hListen = platform::ListenLocalSocket(m_strPath);
	if (m_hListen != platform::INVALID_SOCKET_HANDLE)
		m_kThread = std::thread(&CPresenceTestEndpoint::__Run, this);
}

CPresenceTestEndpoint::~CPresenceTestEndpoint()
{
	// The thread uses the listening socket, so it must have ended before the socket is removed.
	// Its waits are bounded, so it soon sees the flag.
	m_bStop = true;
	if (m_kThread.joinable())
		m_kThread.join();
	platform::RemoveLocalSocket(m_hListen, m_strPath);
}

std::vector<CPresenceTestEndpoint::SFrame> CPresenceTestEndpoint::GetFrames()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_kFrames;
}

std::vector<CPresenceTestEndpoint::SFrame> CPresenceTestEndpoint::WaitForFrames(const std::function<bool(const std::vector<SFrame>&)>& c_rfnEnough)
{
	std::unique_lock<std::mutex> kLock(m_kMutex);
	// The test runs with the mutex held, so it must not call GetFrames, which would lock it again.
	m_kFrameCame.wait(kLock, [&] { return c_rfnEnough(m_kFrames); });
	return m_kFrames;
}

void CPresenceTestEndpoint::__Run()
{
	platform::TSocket    hClient = platform::INVALID_SOCKET_HANDLE;
	std::vector<uint8_t> kIn;
	while (!m_bStop)
	{
		if (!platform::WaitSocketReadable(hClient != platform::INVALID_SOCKET_HANDLE ? hClient : m_hListen, 10))
			continue;
		if (hClient == platform::INVALID_SOCKET_HANDLE)
		{
			hClient = platform::AcceptSocket(m_hListen);
			if (hClient != platform::INVALID_SOCKET_HANDLE)
				++m_uConnections;
			// Drops a partial frame of the previous client, which would otherwise shift the new
			// client's headers.
			kIn.clear();
			continue;
		}
		uint8_t   abyChunk[4096];
		const int c_iRead = platform::RecvSocket(hClient, abyChunk, int(sizeof(abyChunk)));
		if (c_iRead == platform::SOCKET_WOULD_BLOCK)
			continue;
		if (c_iRead <= 0)
		{
			platform::CloseSocket(hClient);
			hClient = platform::INVALID_SOCKET_HANDLE;
			continue;
		}
		kIn.insert(kIn.end(), abyChunk, abyChunk + c_iRead);
		while (kIn.size() >= 8)
		{
			uint32_t dwOpcode = 0, dwLength = 0;
			// Both numbers are little-endian, so the loop goes from the high byte down: 2C 01 00
			// 00 becomes 300.
			for (int i = 3; i >= 0; --i)
			{
				dwOpcode = dwOpcode << 8 | kIn[size_t(i)];
				dwLength = dwLength << 8 | kIn[size_t(4 + i)];
			}
			// The body is still incomplete; its bytes stay in kIn until the next read adds to
			// them.
			if (kIn.size() - 8 < dwLength)
				break;
			{
				std::lock_guard<std::mutex> kLock(m_kMutex);
				m_kFrames.push_back({dwOpcode, std::string(kIn.begin() + 8, kIn.begin() + 8 + std::ptrdiff_t(dwLength))});
			}
			m_kFrameCame.notify_all();
			kIn.erase(kIn.begin(), kIn.begin() + 8 + std::ptrdiff_t(dwLength));
		}
	}
	platform::CloseSocket(hClient);
}
