#include "social/GuildMarkDownloader.h"

CGuildMarkDownloader::CGuildMarkDownloader() = default;
CGuildMarkDownloader::~CGuildMarkDownloader() = default;

void CGuildMarkDownloader::StartSymbolDownload(uint32_t dwAddress, uint16_t wPort, const std::vector<uint32_t>& c_rkGuildIDs)
{
	m_dwSymbolAddress  = dwAddress;
	m_wSymbolPort      = wPort;
	m_kVecSymbolGuildID = c_rkGuildIDs;
	++m_dwSymbolRequests;
}
