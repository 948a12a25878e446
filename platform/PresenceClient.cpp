/*
 * Publishes a presence record to a local socket as length-prefixed JSON frames. Callers only store
 * the newest record and its flags under one mutex and wake the worker; __Run connects, sends the
 * handshake, then the record, and drains the replies. It releases the mutex around connecting,
 * sending and draining, so callers do not wait for the socket. Updates count only between
 * Initialize and Shutdown, which sets the stop flag and joins the worker.
 */
#include "platform/PresenceClient.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform
{
	namespace
	{
		enum
		{
			OP_HANDSHAKE    = 0,
			OP_FRAME        = 1,
			OP_CLOSE        = 2,
			FRAME_HEADER    = 8,
			FRAME_MAX       = 65536,
		};

		void PutU32(std::string& rstrOut, uint32_t dw)
		{
			// The lowest byte goes out first whatever the host's byte order: 65536 becomes 00 00
			// 01 00.
			for (int i = 0; i < 4; ++i)
				rstrOut += char((dw >> (8 * i)) & 0xFF);
		}

		std::string Frame(uint32_t dwOpcode, const std::string& c_rstrJson)
		{
			std::string strOut;
			PutU32(strOut, dwOpcode);
			PutU32(strOut, uint32_t(c_rstrJson.size()));
			return strOut + c_rstrJson;
		}

		std::string SocketFolder()
		{
			for (const char* c_szVar : {"XDG_RUNTIME_DIR", "TMPDIR"})
				if (const char* c_szValue = std::getenv(c_szVar); c_szValue && *c_szValue)
					return c_szValue;
			return "/tmp";
		}

		int ConnectEndpoint()
		{
			const std::string c_strFolder = SocketFolder();
			for (int i = 0; i < 10; ++i)
			{
				const std::string c_strPath = c_strFolder + "/discord-ipc-" + std::to_string(i);
				sockaddr_un kAddress = {};
				// One byte must stay free for the terminating zero, which the cleared address
				// already holds. The other numbers give paths of the same length, so one that does
				// not fit ends the search.
				if (c_strPath.size() >= sizeof(kAddress.sun_path))
					return -1;
				kAddress.sun_family = AF_UNIX;
				std::memcpy(kAddress.sun_path, c_strPath.c_str(), c_strPath.size());
				const int iSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
				if (iSocket < 0)
					return -1;
				if (connect(iSocket, reinterpret_cast<sockaddr*>(&kAddress), sizeof(kAddress)) == 0)
					return iSocket;
				// The next path gets a fresh socket, so this one must be closed or its descriptor
				// would leak.
				close(iSocket);
			}
			return -1;
		}

		bool WriteAll(int iSocket, const std::string& c_rstrData)
		{
			size_t uAt = 0;
			while (uAt < c_rstrData.size())
			{
				// send may take only a part, so the loop goes on from uAt. MSG_NOSIGNAL turns a
				// closed peer into an error result instead of a SIGPIPE, which would end the
				// process by default.
				const ssize_t iSent = send(iSocket, c_rstrData.data() + uAt, c_rstrData.size() - uAt, MSG_NOSIGNAL);
				if (iSent < 0 && errno == EINTR)
					continue;
				if (iSent <= 0)
					return false;
				uAt += size_t(iSent);
			}
			return true;
		}

		// Drops whatever the endpoint answered, frame by frame; false when it closed or spoke
		// nonsense (the connection is then renewed).
		bool DrainReplies(int iSocket, std::vector<uint8_t>& rkIn)
		{
			for (;;)
			{
				// A timeout of zero only asks whether bytes are waiting, so an idle endpoint does
				// not hold the worker here.
				pollfd kPoll = {iSocket, POLLIN, 0};
				if (poll(&kPoll, 1, 0) <= 0)
					return true;
				uint8_t abyChunk[4096];
				const ssize_t iRead = recv(iSocket, abyChunk, sizeof(abyChunk), MSG_DONTWAIT);
				// Zero bytes mean that the peer closed; only an empty queue or an interrupted call
				// leaves the connection alive.
				if (iRead <= 0)
					return iRead < 0 && (errno == EAGAIN || errno == EINTR);
				rkIn.insert(rkIn.end(), abyChunk, abyChunk + iRead);
				// One read may bring several frames or a part of one; an incomplete rest stays in
				// rkIn until more bytes arrive.
				for (;;)
				{
					uint32_t dwOpcode = 0;
					size_t   uFrame   = 0;
					bool     bBad     = false;
					if (!ReadPresenceFrame(rkIn.data(), rkIn.size(), &dwOpcode, &uFrame, &bBad))
					{
						if (bBad)
							return false;
						break;
					}
					rkIn.erase(rkIn.begin(), rkIn.begin() + std::ptrdiff_t(uFrame));
					if (dwOpcode == OP_CLOSE)
						return false;
				}
			}
		}

		void AddText(rapidjson::Writer<rapidjson::StringBuffer>& rkJson, const char* c_szKey, const std::string& c_rstrValue)
		{
			if (c_rstrValue.empty())
				return;
			rkJson.Key(c_szKey);
			rkJson.String(c_rstrValue.c_str(), rapidjson::SizeType(c_rstrValue.size()));
		}
	}

	bool ReadPresenceFrame(const uint8_t* c_pbData, size_t uSize, uint32_t* pdwOpcode, size_t* puFrameSize, bool* pbBad)
	{
		*pbBad = false;
		// Fewer than 8 bytes are not an error here: the caller keeps them and asks again with
		// more.
		if (!c_pbData || uSize < FRAME_HEADER)
			return false;
		uint32_t dwOpcode = 0, dwLength = 0;
		for (int i = 3; i >= 0; --i)
		{
			// Going from the highest byte down rebuilds both little-endian words: 08 00 00 00
			// gives 8.
			dwOpcode = dwOpcode << 8 | c_pbData[i];
			dwLength = dwLength << 8 | c_pbData[4 + i];
		}
		// The limit is tested before the body is waited for, so a senseless length does not make
		// the caller gather bytes without end.
		if (dwLength > FRAME_MAX)
		{
			*pbBad = true;
			return false;
		}
		// The subtraction cannot wrap, as uSize is at least 8 here. With a length of 10, 17 bytes
		// are still too few and 18 make a whole frame.
		if (uSize - FRAME_HEADER < dwLength)
			return false;
		*pdwOpcode   = dwOpcode;
		*puFrameSize = FRAME_HEADER + size_t(dwLength);
		return true;
	}

	std::string FormatPresenceHandshake(const std::string& c_rstrApplicationId)
	{
		rapidjson::StringBuffer                    kBuffer;
		rapidjson::Writer<rapidjson::StringBuffer> kJson(kBuffer);
		kJson.StartObject();
		kJson.Key("v");
		kJson.Int(1);
		kJson.Key("client_id");
		kJson.String(c_rstrApplicationId.c_str());
		kJson.EndObject();
		return kBuffer.GetString();
	}

	std::string FormatPresenceActivity(const SPresenceActivity& c_rkActivity, bool bClear, int iPid, uint32_t dwNonce)
	{
		rapidjson::StringBuffer                    kBuffer;
		rapidjson::Writer<rapidjson::StringBuffer> kJson(kBuffer);
		kJson.StartObject();
		kJson.Key("cmd");
		kJson.String("SET_ACTIVITY");
		kJson.Key("args");
		kJson.StartObject();
		kJson.Key("pid");
		kJson.Int(iPid);
		// A clear is the same command with the pid but without an activity member.
		if (!bClear)
		{
			kJson.Key("activity");
			kJson.StartObject();
			AddText(kJson, "state", c_rkActivity.strState);
			AddText(kJson, "details", c_rkActivity.strDetails);
			if (c_rkActivity.llStartTime)
			{
				kJson.Key("timestamps");
				kJson.StartObject();
				kJson.Key("start");
				kJson.Int64(c_rkActivity.llStartTime);
				kJson.EndObject();
			}
			if (!c_rkActivity.strLargeImageKey.empty() || !c_rkActivity.strLargeImageText.empty())
			{
				kJson.Key("assets");
				kJson.StartObject();
				AddText(kJson, "large_image", c_rkActivity.strLargeImageKey);
				AddText(kJson, "large_text", c_rkActivity.strLargeImageText);
				kJson.EndObject();
			}
			if (c_rkActivity.bSecrets)
			{
				kJson.Key("secrets");
				kJson.StartObject();
				for (const char* c_szKey : {"match", "join", "spectate"})
				{
					kJson.Key(c_szKey);
					kJson.String("");
				}
				kJson.EndObject();
			}
			bool bButtons = false;
			for (int i = 0; i < 2; ++i)
			{
				// A button needs both its label and its URL. The array is opened at the first such
				// button, so no empty list is written.
				if (c_rkActivity.astrButtonLabel[i].empty() || c_rkActivity.astrButtonUrl[i].empty())
					continue;
				if (!bButtons)
				{
					kJson.Key("buttons");
					kJson.StartArray();
					bButtons = true;
				}
				kJson.StartObject();
				AddText(kJson, "label", c_rkActivity.astrButtonLabel[i]);
				AddText(kJson, "url", c_rkActivity.astrButtonUrl[i]);
				kJson.EndObject();
			}
			if (bButtons)
				kJson.EndArray();
			kJson.EndObject();
		}
		kJson.EndObject();
		kJson.Key("nonce");
		kJson.String(std::to_string(dwNonce).c_str());
		kJson.EndObject();
		return kBuffer.GetString();
	}

	void CPresenceClient::Initialize(const std::string& c_rstrApplicationId)
	{
		// A running worker must end first: assigning to a std::thread that is still joinable
		// terminates the program.
		Shutdown();
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			m_strApplicationId = c_rstrApplicationId;
			m_bStop            = false;
			m_bPending         = false;
		}
		m_kThread = std::thread(&CPresenceClient::__Run, this);
	}

	void CPresenceClient::UpdatePresence(const SPresenceActivity& c_rkActivity)
	{
		if (!m_kThread.joinable())
			return;
		std::lock_guard<std::mutex> kLock(m_kMutex);
		// Overwrites a record that has not gone out yet, so only the newest one is sent.
		m_kActivity = c_rkActivity;
		m_bClear    = false;
		m_bPending  = true;
		m_kWake.notify_one();
	}

	void CPresenceClient::ClearPresence()
	{
		if (!m_kThread.joinable())
			return;
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_bClear   = true;
		m_bPending = true;
		m_kWake.notify_one();
	}

	void CPresenceClient::Shutdown()
	{
		if (!m_kThread.joinable())
			return;
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			// Set under the mutex, so the worker cannot miss it between testing its condition and
			// falling asleep.
			m_bStop = true;
			m_kWake.notify_one();
		}
		// The lock is released by now, because the worker needs it to return from its wait and see
		// the flag.
		m_kThread.join();
	}

	void CPresenceClient::__Run()
	{
		using TClock = std::chrono::steady_clock;
		int                  iSocket    = -1;
		TClock::time_point   kNextTry   = TClock::now();
		uint32_t             dwNonce    = 0;
		bool                 bHaveSent  = false;	// the latest presence reached the endpoint
		std::vector<uint8_t> kIn;
		std::unique_lock<std::mutex> kLock(m_kMutex);
		while (!m_bStop)
		{
			if (iSocket < 0 && TClock::now() >= kNextTry)
			{
				// Counted from the start of an attempt, so failed attempts are spaced too, while a
				// connection lost long after its start is renewed without a further delay.
				kNextTry = TClock::now() + std::chrono::seconds(RECONNECT_SECONDS);
				const std::string c_strId = m_strApplicationId;
				kLock.unlock();
				iSocket = ConnectEndpoint();
				if (iSocket >= 0 && !WriteAll(iSocket, Frame(OP_HANDSHAKE, FormatPresenceHandshake(c_strId))))
				{
					close(iSocket);
					iSocket = -1;
				}
				// Part of a frame from the old connection would be read as the start of the new
				// one's first frame.
				kIn.clear();
				kLock.lock();
				if (iSocket >= 0)
					m_bPending = m_bPending || bHaveSent;	// a renewed connection gets the presence again
			}
			if (iSocket >= 0 && m_bPending)
			{
				// Record and flag are copied and m_bPending is cleared before the lock goes. An
				// update that arrives during the send sets it again and goes out on a later pass.
				const SPresenceActivity c_kActivity = m_kActivity;
				const bool              c_bClear    = m_bClear;
				m_bPending = false;
				kLock.unlock();
				const bool bOk = WriteAll(iSocket, Frame(OP_FRAME, FormatPresenceActivity(c_kActivity, c_bClear, int(getpid()), ++dwNonce)));
				kLock.lock();
				bHaveSent = true;
				if (!bOk)
				{
					close(iSocket);
					iSocket    = -1;
					// The record counts as unsent again, so it follows the handshake of the next
					// connection.
					m_bPending = true;
				}
			}
			if (iSocket >= 0)
			{
				kLock.unlock();
				const bool bAlive = DrainReplies(iSocket, kIn);
				kLock.lock();
				if (!bAlive)
				{
					close(iSocket);
					iSocket = -1;
				}
			}
			m_kWake.wait_for(kLock, std::chrono::milliseconds(100), [this] { return m_bStop || m_bPending; });
		}
		if (iSocket >= 0)
			close(iSocket);
	}
}
