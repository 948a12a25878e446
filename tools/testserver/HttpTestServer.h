#pragma once
// A loopback HTTP/1.1 server for the web validation and web page tests: answers GET requests by
// path from a table (status, body, content type and further header lines such as a redirect's
// Location or an attachment's Content-Disposition; paths not in the table get 404), one request
// per connection, on its own thread until destroyed, and keeps the paths it was asked for in
// order. It listens on 127.0.0.1 and, on the same port, on 127.0.0.2: a second host that is
// another site to the web page's address rules (an IP literal is its own site), answering from
// the same table.
#include "platform/Socket.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHttpTestServer
{
public:
	struct SAnswer
	{
		int         iStatus = 200;
		std::string strBody;
		std::string strContentType;		// none when empty
		std::string strHeaders;			// further header lines, each ending "\r\n"
	};

	CHttpTestServer();
	~CHttpTestServer();

	uint16_t GetPort() const { return m_wPort; }
	std::string GetBase() const { return "http://127.0.0.1:" + std::to_string(m_wPort); }
	// The other site's base, "http://127.0.0.2:<port>"; empty when that address could not be
	// taken (a system without the whole loopback range).
	std::string GetOtherSiteBase() const;
	bool HasOtherSite() const { return m_hOtherListen != platform::INVALID_SOCKET_HANDLE; }
	void SetAnswer(const std::string& c_rstrPath, int iStatus, const std::string& c_rstrBody);
	void SetAnswer(const std::string& c_rstrPath, const SAnswer& c_rkAnswer);
	// Every regular file directly in the folder answers as "/<name>" (read now; nothing the
	// requests name ever opens a file), typed by its extension. False when the folder cannot be
	// listed or holds more than FOLDER_FILES_MAX files or a file over FOLDER_FILE_BYTES_MAX.
	bool AddFolder(const std::string& c_rstrFolder);
	std::vector<std::string> GetRequests();				// the paths asked of either address
	std::vector<std::string> GetOtherSiteRequests();	// the paths asked of 127.0.0.2

	enum
	{
		FOLDER_FILES_MAX     = 64,
		FOLDER_FILE_BYTES_MAX = 4 << 20,
	};

private:
	void __Run();
	void __Serve(platform::TSocket hClient, bool bOtherSite);

	platform::TSocket                 m_hListen      = platform::INVALID_SOCKET_HANDLE;
	platform::TSocket                 m_hOtherListen = platform::INVALID_SOCKET_HANDLE;
	uint16_t                          m_wPort   = 0;
	std::atomic<bool>                 m_bStop{false};
	std::mutex                        m_kMutex;
	std::map<std::string, SAnswer>    m_kAnswers;
	std::vector<std::string>          m_kRequests;
	std::vector<std::string>          m_kOtherSiteRequests;
	std::thread                       m_kThread;
};
