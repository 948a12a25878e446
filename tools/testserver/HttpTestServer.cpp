#include "tools/testserver/HttpTestServer.h"

#include "platform/Time.h"

CHttpTestServer::CHttpTestServer()
{
	m_hListen = platform::ListenLoopback(0);
	m_wPort   = platform::GetSocketPort(m_hListen);
	m_kThread = std::thread(&CHttpTestServer::__Run, this);
}

CHttpTestServer::~CHttpTestServer()
{
	m_bStop = true;
	m_kThread.join();
	platform::CloseSocket(m_hListen);
}

void CHttpTestServer::SetAnswer(const std::string& c_rstrPath, int iStatus, const std::string& c_rstrBody)
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	m_kAnswers[c_rstrPath] = {iStatus, c_rstrBody, std::string(), std::string()};
}

void CHttpTestServer::SetAnswer(const std::string& c_rstrPath, const SAnswer& c_rkAnswer)
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	m_kAnswers[c_rstrPath] = c_rkAnswer;
}

std::vector<std::string> CHttpTestServer::GetRequests()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_kRequests;
}

void CHttpTestServer::__Run()
{
	while (!m_bStop)
	{
		const platform::TSocket hClient = platform::AcceptSocket(m_hListen);
		if (hClient == platform::INVALID_SOCKET_HANDLE)
		{
			platform::SleepMs(1);
			continue;
		}
		__Serve(hClient);
		platform::CloseSocket(hClient);
	}
}

void CHttpTestServer::__Serve(platform::TSocket hClient)
{
	std::string    strRequest;
	const uint32_t dwStart = platform::TimeGetTime();
	while (strRequest.find("\r\n\r\n") == std::string::npos && platform::TimeGetTime() - dwStart < 3000 && !m_bStop)
	{
		char      sz[1024];
		const int iRead = platform::RecvSocket(hClient, sz, sizeof(sz));
		if (iRead > 0)
			strRequest.append(sz, size_t(iRead));
		else if (iRead == 0 || iRead == platform::SOCKET_ERROR_RESULT)
			return;
		else
			platform::SleepMs(1);
	}
	const size_t uSpace = strRequest.find(' ');
	const size_t uEnd   = uSpace == std::string::npos ? std::string::npos : strRequest.find(' ', uSpace + 1);
	if (uEnd == std::string::npos)
		return;
	const std::string c_strPath = strRequest.substr(uSpace + 1, uEnd - uSpace - 1);
	SAnswer kAnswer{404, "missing", std::string(), std::string()};
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_kRequests.push_back(c_strPath);
		if (auto it = m_kAnswers.find(c_strPath); it != m_kAnswers.end())
			kAnswer = it->second;
	}
	const std::string c_strType = kAnswer.strContentType.empty() ? std::string() : "Content-Type: " + kAnswer.strContentType + "\r\n";
	const std::string c_strReply = "HTTP/1.1 " + std::to_string(kAnswer.iStatus) + " X\r\n" + c_strType + kAnswer.strHeaders +
	                               "Content-Length: " + std::to_string(kAnswer.strBody.size()) + "\r\nConnection: close\r\n\r\n" + kAnswer.strBody;
	size_t uAt = 0;
	while (uAt < c_strReply.size() && platform::TimeGetTime() - dwStart < 3000)
	{
		const int iSent = platform::SendSocket(hClient, c_strReply.data() + uAt, int(c_strReply.size() - uAt));
		if (iSent > 0)
			uAt += size_t(iSent);
		else if (iSent == platform::SOCKET_ERROR_RESULT)
			return;
		else
			platform::SleepMs(1);
	}
}
