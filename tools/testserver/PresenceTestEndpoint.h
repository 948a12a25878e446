#pragma once
// A fake presence endpoint: listens on "discord-ipc-0" in the given folder, takes one client at
// a time on its own thread until destroyed, and keeps every frame it received (opcode and JSON
// body). It answers nothing, as the endpoint's replies are not read by the client.
#include "platform/Socket.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPresenceTestEndpoint
{
public:
	struct SFrame
	{
		uint32_t    dwOpcode = 0;
		std::string strJson;
	};

	explicit CPresenceTestEndpoint(const std::string& c_rstrFolder);
	~CPresenceTestEndpoint();

	bool                IsListening() const { return m_hListen != platform::INVALID_SOCKET_HANDLE; }
	std::vector<SFrame> GetFrames();
	// Blocks until the frames received so far satisfy the test (checked at each new frame); no
	// time limit: the test's own bound ends a client that never sends.
	std::vector<SFrame> WaitForFrames(const std::function<bool(const std::vector<SFrame>&)>& c_rfnEnough);
	size_t              GetConnections() const { return m_uConnections; }

private:
	void __Run();

	platform::TSocket   m_hListen = platform::INVALID_SOCKET_HANDLE;
	std::string         m_strPath;
	std::atomic<bool>   m_bStop{false};
	std::atomic<size_t> m_uConnections{0};
	std::mutex          m_kMutex;
	std::condition_variable m_kFrameCame;
	std::vector<SFrame> m_kFrames;
	std::thread         m_kThread;
};
