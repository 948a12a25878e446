#pragma once
// The guild-mark download stream. It only polls its connection (nothing while unconnected): no
// marks are exchanged. A symbol download request (the guilds of the map's areas) is kept, with
// the mark server it names, for the exchange to come.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

#include <cstdint>
#include <vector>

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader>
{
public:
	CGuildMarkDownloader();
	~CGuildMarkDownloader() override;

	// The symbols of these guilds (duplicates as given) from the mark server at the address
	// (IPv4, first octet in the lowest byte) and port.
	void StartSymbolDownload(uint32_t dwAddress, uint16_t wPort, const std::vector<uint32_t>& c_rkGuildIDs);
	const std::vector<uint32_t>& GetSymbolRequest() const      { return m_kVecSymbolGuildID; }
	uint32_t                     GetSymbolRequestCount() const { return m_dwSymbolRequests; }

private:
	uint32_t              m_dwSymbolAddress  = 0;
	uint16_t              m_wSymbolPort      = 0;
	std::vector<uint32_t> m_kVecSymbolGuildID;
	uint32_t              m_dwSymbolRequests = 0;
};
