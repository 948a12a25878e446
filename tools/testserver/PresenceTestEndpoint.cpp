// The test tools sit outside the floors: this endpoint speaks to the socket calls itself.
#include "tools/testserver/PresenceTestEndpoint.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

CPresenceTestEndpoint::CPresenceTestEndpoint(const std::string& c_rstrFolder) : m_strPath(c_rstrFolder + "/discord-ipc-0")
{
	sockaddr_un kAddress = {};
	if (m_strPath.size() >= sizeof(kAddress.sun_path))
		return;
	kAddress.sun_family = AF_UNIX;
	std::memcpy(kAddress.sun_path, m_strPath.c_str(), m_strPath.size());
	unlink(m_strPath.c_str());
	m_iListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (m_iListen < 0)
		return;
	if (bind(m_iListen, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) != 0 || listen(m_iListen, 4) != 0)
	{
		close(m_iListen);
		m_iListen = -1;
		return;
	}
	m_kThread = std::thread(&CPresenceTestEndpoint::__Run, this);
}

CPresenceTestEndpoint::~CPresenceTestEndpoint()
{
	m_bStop = true;
	if (m_kThread.joinable())
		m_kThread.join();
	if (m_iListen >= 0)
	{
		close(m_iListen);
		unlink(m_strPath.c_str());
	}
}

std::vector<CPresenceTestEndpoint::SFrame> CPresenceTestEndpoint::GetFrames()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_kFrames;
}

void CPresenceTestEndpoint::__Run()
{
	int                  iClient = -1;
	std::vector<uint8_t> kIn;
	while (!m_bStop)
	{
		pollfd kPoll = {iClient >= 0 ? iClient : m_iListen, POLLIN, 0};
		if (poll(&kPoll, 1, 10) <= 0)
			continue;
		if (iClient < 0)
		{
			iClient = accept(m_iListen, nullptr, nullptr);
			if (iClient >= 0)
				++m_uConnections;
			kIn.clear();
			continue;
		}
		uint8_t       abyChunk[4096];
		const ssize_t iRead = recv(iClient, abyChunk, sizeof(abyChunk), 0);
		if (iRead <= 0)
		{
			close(iClient);
			iClient = -1;
			continue;
		}
		kIn.insert(kIn.end(), abyChunk, abyChunk + iRead);
		while (kIn.size() >= 8)
		{
			uint32_t dwOpcode = 0, dwLength = 0;
			for (int i = 3; i >= 0; --i)
			{
				dwOpcode = dwOpcode << 8 | kIn[size_t(i)];
				dwLength = dwLength << 8 | kIn[size_t(4 + i)];
			}
			if (kIn.size() - 8 < dwLength)
				break;
			std::lock_guard<std::mutex> kLock(m_kMutex);
			m_kFrames.push_back({dwOpcode, std::string(kIn.begin() + 8, kIn.begin() + 8 + std::ptrdiff_t(dwLength))});
			kIn.erase(kIn.begin(), kIn.begin() + 8 + std::ptrdiff_t(dwLength));
		}
	}
	if (iClient >= 0)
		close(iClient);
}
