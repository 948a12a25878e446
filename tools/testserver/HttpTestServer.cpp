/*
 * Serves canned HTTP answers from a background thread on two loopback addresses that share one
 * port. The constructor opens the sockets and then starts the thread, which takes one connection
 * at a time, reads the request, looks its path up and sends the answer. Answers and the lists of
 * requested paths are shared with the caller's threads under one mutex. The destructor must stop
 * and join the thread before it closes the sockets the thread uses.
 */
#include "tools/testserver/HttpTestServer.h"

#include "platform/File.h"
#include "platform/Time.h"

namespace
{
	enum
	{
		PORT_TRIES = 8,		// ports tried until one is free on both addresses
	};

	// The last dot decides and case counts: "a.b.png" is an image, "a.PNG" and a name without a
	// dot are plain bytes.
	std::string ContentTypeOf(const std::string& c_rstrName)
	{
		const size_t c_uDot = c_rstrName.rfind('.');
		const std::string c_strExtension = c_uDot == std::string::npos ? std::string() : c_rstrName.substr(c_uDot + 1);
		if (c_strExtension == "html" || c_strExtension == "htm")
			return "text/html; charset=utf-8";
		if (c_strExtension == "css")
			return "text/css";
		if (c_strExtension == "png")
			return "image/png";
		if (c_strExtension == "txt")
			return "text/plain; charset=utf-8";
		return "application/octet-stream";
	}
}

CHttpTestServer::CHttpTestServer()
{
	// The same port on both addresses, so that the two sites differ by their host alone.
	uint32_t dwOtherSite = 0;
	const bool c_bOtherSite = platform::ResolveIPv4("127.0.0.2", dwOtherSite);
	for (int i = 0; i < PORT_TRIES && m_hOtherListen == platform::INVALID_SOCKET_HANDLE; ++i)
	{
		// Each try gives up the port of the try before, because a port free on the first address
		// may be taken on the second. If no try succeeds, the last first-address socket stays and
		// the server runs without the other site.
		platform::CloseSocket(m_hListen);
		m_hListen      = platform::ListenLoopback(0);
		m_wPort        = platform::GetSocketPort(m_hListen);
		// A port of 0 means the first listen failed; asking for it here would let the system
		// choose an unrelated port.
		m_hOtherListen = m_wPort && c_bOtherSite ? platform::ListenLoopbackAt(dwOtherSite, m_wPort) : platform::INVALID_SOCKET_HANDLE;
	}
	// Started last, since the thread reads the socket members without the lock.
	m_kThread = std::thread(&CHttpTestServer::__Run, this);
}

CHttpTestServer::~CHttpTestServer()
{
	m_bStop = true;
	m_kThread.join();
	platform::CloseSocket(m_hListen);
	platform::CloseSocket(m_hOtherListen);
}

std::string CHttpTestServer::GetOtherSiteBase() const
{
	return HasOtherSite() ? "http://127.0.0.2:" + std::to_string(m_wPort) : std::string();
}

bool CHttpTestServer::AddFolder(const std::string& c_rstrFolder)
{
	std::vector<platform::SDirEntry> kEntries;
	if (!platform::ListDirectory((c_rstrFolder + "/*.*").c_str(), kEntries))
		return false;
	// Files are gathered here first, so a failure halfway leaves the present answers as they were,
	// and the lock isn't held while the disk is read.
	std::map<std::string, SAnswer> kFiles;
	for (const platform::SDirEntry& c_rkEntry : kEntries)
	{
		if (c_rkEntry.bIsDirectory || c_rkEntry.strName.empty() || c_rkEntry.strName[0] == '.')
			continue;
		if (kFiles.size() >= FOLDER_FILES_MAX)
			return false;
		std::vector<uint8_t> kBytes;
		const std::string c_strPath = c_rstrFolder + "/" + c_rkEntry.strName;
		if (!platform::ReadWholeFile(c_strPath.c_str(), kBytes, FOLDER_FILE_BYTES_MAX))
			return false;
		SAnswer& rkAnswer      = kFiles["/" + c_rkEntry.strName];
		rkAnswer.strBody        = std::string(kBytes.begin(), kBytes.end());
		rkAnswer.strContentType = ContentTypeOf(c_rkEntry.strName);
	}
	std::lock_guard<std::mutex> kLock(m_kMutex);
	// A file replaces an answer already set for the same path.
	for (auto& rkFile : kFiles)
		m_kAnswers[rkFile.first] = std::move(rkFile.second);
	return true;
}

std::vector<std::string> CHttpTestServer::GetOtherSiteRequests()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_kOtherSiteRequests;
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
		bool bServed = false;
		// Both sites get a turn in each round; the thread sleeps only when neither had a
		// connection.
		for (const bool c_bOtherSite : {false, true})
		{
			const platform::TSocket hListen = c_bOtherSite ? m_hOtherListen : m_hListen;
			if (hListen == platform::INVALID_SOCKET_HANDLE)
				continue;
			const platform::TSocket hClient = platform::AcceptSocket(hListen);
			if (hClient == platform::INVALID_SOCKET_HANDLE)
				continue;
			__Serve(hClient, c_bOtherSite);
			platform::CloseSocket(hClient);
			bServed = true;
		}
		if (!bServed)
			platform::SleepMs(1);
	}
}

void CHttpTestServer::__Serve(platform::TSocket hClient, bool bOtherSite)
{
	std::string    strRequest;
	const uint32_t dwStart = platform::TimeGetTime();
	// The end of the headers is sought in everything received so far, as it can be split between
	// two reads. The 3 seconds run from here to the end of the reply; the unsigned difference
	// stays right when the clock wraps.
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
	// In "GET /a.txt HTTP/1.1" the spaces are at 3 and 10, which gives the 6 characters "/a.txt".
	// The method is ignored, and a query stays part of the path, so it must be part of the
	// answer's key too.
	const std::string c_strPath = strRequest.substr(uSpace + 1, uEnd - uSpace - 1);
	SAnswer kAnswer{404, "missing", std::string(), std::string()};
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		// Noted before the reply goes out, so a client that has its answer finds its request in
		// the list; unknown paths are noted as well.
		m_kRequests.push_back(c_strPath);
		if (bOtherSite)
			m_kOtherSiteRequests.push_back(c_strPath);
		if (auto it = m_kAnswers.find(c_strPath); it != m_kAnswers.end())
			kAnswer = it->second;
	}
	const std::string c_strType = kAnswer.strContentType.empty() ? std::string() : "Content-Type: " + kAnswer.strContentType + "\r\n";
	// The extra headers are inserted as they are, so each of their lines must bring its own line
	// end.
	const std::string c_strReply = "HTTP/1.1 " + std::to_string(kAnswer.iStatus) + " X\r\n" + c_strType + kAnswer.strHeaders +
	                               "Content-Length: " + std::to_string(kAnswer.strBody.size()) + "\r\nConnection: close\r\n\r\n" + kAnswer.strBody;
	size_t uAt = 0;
	while (uAt < c_strReply.size() && platform::TimeGetTime() - dwStart < 3000)
	{
		// A send may take only part of the reply; the next one continues at uAt.
		const int iSent = platform::SendSocket(hClient, c_strReply.data() + uAt, int(c_strReply.size() - uAt));
		if (iSent > 0)
			uAt += size_t(iSent);
		else if (iSent == platform::SOCKET_ERROR_RESULT)
			return;
		else
			platform::SleepMs(1);
	}
}
