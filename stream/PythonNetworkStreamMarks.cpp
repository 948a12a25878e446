// The game stream's side of the guild marks: the mark server's address, the spaced mark
// downloads (on entering Select, and once after an upload), and the uploads of the guild's mark
// and symbol with the login values the character list brought.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"

namespace
{
	// Scripts know these numbers by the names in the net module's constant table, which spells the
	// values out again, so a change here must be made there too. The value 1 has no name in that
	// table.
	enum
	{
		ERROR_NONE                       = 0,
		ERROR_UNKNOWN                    = 1,
		ERROR_CONNECT_MARK_SERVER        = 2,
		ERROR_LOAD_MARK                  = 3,
		ERROR_MARK_WIDTH                 = 4,
		ERROR_MARK_HEIGHT                = 5,
		ERROR_MARK_UPLOAD_NEED_RECONNECT = 6,
		ERROR_MARK_CHECK_NEED_RECONNECT  = 7,
	};

	// The uploader's error as the scripts' code.
	int ToScriptError(int iUploaderError)
	{
		// An uploader code without a case of its own, ERROR_NONE included, comes out as
		// ERROR_UNKNOWN.
		switch (iUploaderError)
		{
		case CGuildMarkUploader::ERROR_CONNECT: return ERROR_CONNECT_MARK_SERVER;
		case CGuildMarkUploader::ERROR_LOAD:    return ERROR_LOAD_MARK;
		case CGuildMarkUploader::ERROR_WIDTH:   return ERROR_MARK_WIDTH;
		case CGuildMarkUploader::ERROR_HEIGHT:  return ERROR_MARK_HEIGHT;
		default:                                return ERROR_UNKNOWN;
		}
	}

	bool ResolveAddress(const char* c_szAddress, int iPort, platform::SSocketAddress* pkOut)
	{
		// The port is checked before it is cut to 16 bits: 65536 would otherwise become 0, which
		// StartMarkDownload takes as no mark server set. The null check must stay ahead of the
		// resolver call.
		if (iPort <= 0 || iPort > 65535 || !c_szAddress || !platform::ResolveIPv4(c_szAddress, pkOut->dwAddress))
		{
			TraceError("CPythonNetworkStream: mark server %s:%d cannot be resolved", c_szAddress ? c_szAddress : "(null)", iPort);
			return false;
		}
		pkOut->wPort = uint16_t(iPort);
		return true;
	}
}

bool CPythonNetworkStream::SetMarkServer(const char* c_szAddress, int iPort)
{
	// Resolved into a local first, so a failed call leaves the earlier mark server in place.
	platform::SSocketAddress kAddress;
	if (!ResolveAddress(c_szAddress, iPort, &kAddress))
		return false;
	m_kMarkServer = kAddress;
	return true;
}

bool CPythonNetworkStream::StartMarkDownload(uint32_t dwNow)
{
	// The signed difference still works when the 32-bit clock wraps: a next time of 0x10 against a
	// now of 0xFFFFFFF0 gives 32, so the wait holds.
	if (m_bMarkSpacing && int32_t(m_dwMarkDownloadNextTime - dwNow) > 0)
		return false;
	// The spacing starts before the checks below, so an attempt without a downloader or a server
	// address uses up the interval as well.
	m_bMarkSpacing           = true;
	m_dwMarkDownloadNextTime = dwNow + uint32_t(MARK_DOWNLOAD_SPACING_MS);
	if (!CGuildMarkDownloader::IsInstance() || m_kMarkServer.wPort == 0)
		return false;
	return CGuildMarkDownloader::Instance().Connect(m_kMarkServer, m_dwMarkHandle, m_dwMarkRandomKey);
}

void CPythonNetworkStream::ProcessMarkDownloadRetry(uint32_t dwNow)
{
	if (!m_bMarkRetry || int32_t(m_dwMarkRetryTime - dwNow) > 0)
		return;
	// Clearing the flag first makes this a single try per upload, whatever StartMarkDownload
	// returns. Dropping the spacing keeps a download started since the upload from blocking this
	// one.
	m_bMarkRetry   = false;
	m_bMarkSpacing = false;
	StartMarkDownload(dwNow);
}

int CPythonNetworkStream::UploadMark(const char* c_szFileName, uint32_t dwNow)
{
	if (m_dwGuildID == 0)
		return ERROR_MARK_UPLOAD_NEED_RECONNECT;
	if (!CGuildMarkUploader::IsInstance())
		return ERROR_CONNECT_MARK_SERVER;
	int iError = CGuildMarkUploader::ERROR_NONE;
	if (!CGuildMarkUploader::Instance().Connect(m_kMarkServer, m_dwMarkHandle, m_dwMarkRandomKey, m_dwGuildID, c_szFileName, &iError))
		return ToScriptError(iError);
	// Only an upload that went out makes the new mark worth a download at once: a failed one
	// keeps the mark server's spacing (a player retrying a bad file asks for nothing).
	m_bMarkSpacing    = false;
	m_bMarkRetry      = true;
	m_dwMarkRetryTime = dwNow + uint32_t(MARK_DOWNLOAD_RETRY_MS);
	const CGuildMarkManager* c_pkMarks = CGuildMarkManager::InstancePtr();
	// The upload has already gone out and the delayed download stays armed; this code only tells
	// the script that no mark is known for the guild yet. A missing mark manager counts the same.
	if (!c_pkMarks || c_pkMarks->GetMarkID(m_dwGuildID) == GUILD_MARK_NONE)
		return ERROR_MARK_CHECK_NEED_RECONNECT;
	return ERROR_NONE;
}

int CPythonNetworkStream::UploadSymbol(const char* c_szFileName)
{
	if (!CGuildMarkUploader::IsInstance())
		return ERROR_CONNECT_MARK_SERVER;
	int iError = CGuildMarkUploader::ERROR_NONE;
	if (!CGuildMarkUploader::Instance().ConnectToSendSymbol(m_kMarkServer, m_dwMarkHandle, m_dwMarkRandomKey, m_dwGuildID, c_szFileName,
	                                                        &iError))
		return ToScriptError(iError);
	return ERROR_NONE;
}

void CPythonNetworkStream::SendGuildSymbol(const char* c_szAddress, int iPort, const char* c_szFileName, uint32_t dwGuildID)
{
	// Works with the address passed in, not the stored mark server, and gives 0 for handle and
	// key. The uploader's result is dropped, so the caller learns nothing of a failure.
	platform::SSocketAddress kAddress;
	if (!ResolveAddress(c_szAddress, iPort, &kAddress) || !CGuildMarkUploader::IsInstance())
		return;
	int iError = CGuildMarkUploader::ERROR_NONE;
	CGuildMarkUploader::Instance().ConnectToSendSymbol(kAddress, 0, 0, dwGuildID, c_szFileName, &iError);
}

void CPythonNetworkStream::RecvGuildSymbol(const char* c_szAddress, int iPort, uint32_t dwGuildID)
{
	platform::SSocketAddress kAddress;
	if (!ResolveAddress(c_szAddress, iPort, &kAddress) || !CGuildMarkDownloader::IsInstance())
		return;
	CGuildMarkDownloader::Instance().ConnectToRecvSymbol(kAddress, 0, 0, std::vector<uint32_t>{dwGuildID});
}
