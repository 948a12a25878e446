#pragma once
// A rich-presence client for the desktop chat program, over its local IPC socket
// ("discord-ipc-0" to "-9" under XDG_RUNTIME_DIR, else TMPDIR, else /tmp): frames of an opcode
// and a length (32-bit little-endian each) with a JSON body; a handshake (version 1 and the
// application id), then SET_ACTIVITY frames. Shaped like the library calls of the presence code:
// Initialize, UpdatePresence, ClearPresence, Shutdown. Its own I/O thread does every socket
// call: the latest presence wins, a lost or missing endpoint is tried again at most every few
// seconds, and nothing blocks or reports an error when no program listens. Texts are UTF-8.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform
{
	struct SPresenceActivity
	{
		std::string strState;			// empty fields are left out of the JSON
		std::string strDetails;
		int64_t     llStartTime = 0;	// seconds since 1970; 0: none
		std::string strLargeImageKey;
		std::string strLargeImageText;
		bool        bSecrets    = false;	// empty match, join and spectate secrets
		std::string astrButtonLabel[2];
		std::string astrButtonUrl[2];
	};

	// One frame read from a byte run: false when the run holds no whole frame yet; a length
	// above 65536 or a run too short for the header answers false and sets *pbBad.
	bool ReadPresenceFrame(const uint8_t* c_pbData, size_t uSize, uint32_t* pdwOpcode, size_t* puFrameSize, bool* pbBad);
	// The JSON of a handshake and of a SET_ACTIVITY command (pid and nonce given).
	std::string FormatPresenceHandshake(const std::string& c_rstrApplicationId);
	std::string FormatPresenceActivity(const SPresenceActivity& c_rkActivity, bool bClear, int iPid, uint32_t dwNonce);

	class CPresenceClient
	{
	public:
		enum { RECONNECT_SECONDS = 3 };

		CPresenceClient() = default;
		~CPresenceClient() { Shutdown(); }

		void Initialize(const std::string& c_rstrApplicationId);	// starts the thread
		void UpdatePresence(const SPresenceActivity& c_rkActivity);	// nothing before Initialize
		void ClearPresence();
		void Shutdown();											// joins the thread
		bool IsInitialized() const { return m_kThread.joinable(); }

		CPresenceClient(const CPresenceClient&)            = delete;
		CPresenceClient& operator=(const CPresenceClient&) = delete;

	private:
		void __Run();

		std::thread             m_kThread;
		std::mutex              m_kMutex;
		std::condition_variable m_kWake;
		bool                    m_bStop       = false;
		bool                    m_bPending    = false;
		bool                    m_bClear      = false;
		SPresenceActivity       m_kActivity;
		std::string             m_strApplicationId;
	};
}
