#pragma once
// A loopback HTTP/1.1 server for the web validation and web page tests: answers GET requests by
// path from a table (status, body, content type and further header lines such as a redirect's
// Location or an attachment's Content-Disposition; paths not in the table get 404), one request
// per connection, on its own thread until destroyed, and keeps the paths it was asked for in
// order.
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
	void SetAnswer(const std::string& c_rstrPath, int iStatus, const std::string& c_rstrBody);
	void SetAnswer(const std::string& c_rstrPath, const SAnswer& c_rkAnswer);
	std::vector<std::string> GetRequests();

private:
	void __Run();
	void __Serve(platform::TSocket hClient);

	platform::TSocket                 m_hListen = platform::INVALID_SOCKET_HANDLE;
	uint16_t                          m_wPort   = 0;
	std::atomic<bool>                 m_bStop{false};
	std::mutex                        m_kMutex;
	std::map<std::string, SAnswer>    m_kAnswers;
	std::vector<std::string>          m_kRequests;
	std::thread                       m_kThread;
};
