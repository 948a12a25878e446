#pragma once
// The network-quality figures the scripts read (ping and packet loss), sampled from the game
// stream's TCP statistics every NETWORK_SAMPLE_INTERVAL_MS.
#include <cstdint>
#include <functional>

class CNetworkQuality
{
public:
	enum
	{
		NETWORK_SAMPLE_INTERVAL_MS = 2000,
	};

	// The socket's figures: false when there is no connection or the query fails.
	using FTcpStatistics = std::function<bool(uint32_t* pdwRttMs, uint64_t* pqwBytesSent, uint32_t* pdwBytesRetrans)>;

	// One sample: the ping becomes the round trip; the loss follows the share of retransmitted
	// bytes since the last sample (smoothed 0.3 new, 0.7 old; 0..100). A failed query, the first
	// sample and counters that went back reset it.
	void     Sample(const FTcpStatistics& c_rfnStatistics);
	// Whether a sample is due at dwNow: the first call, then every interval (a signed
	// difference, so the wrap of the clock does no harm). Moves the next due time on when due.
	bool     IsSampleDue(uint32_t dwNow);

	int32_t  GetPingTime() const   { return m_iPingTime; }
	float    GetPacketLoss() const { return m_fPacketLoss; }

private:
	int32_t  m_iPingTime       = 0;
	float    m_fPacketLoss     = 0.0f;
	uint64_t m_qwPrevSent      = 0;
	uint32_t m_dwPrevRetrans   = 0;
	uint32_t m_dwNextSample    = 0;
	bool     m_bFirstSample    = true;
};
