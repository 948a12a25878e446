/*
 * Decides when the connection should be measured and turns running TCP totals into a ping and a
 * smoothed loss percentage, by keeping the previous totals between samples.
 */
#include "app/NetworkQuality.h"

bool CNetworkQuality::IsSampleDue(uint32_t dwNow)
{
	if (!m_bFirstSample && static_cast<int32_t>(dwNow - m_dwNextSample) < 0)
		return false;
	m_bFirstSample = false;
	m_dwNextSample = dwNow + NETWORK_SAMPLE_INTERVAL_MS;
	return true;
}

void CNetworkQuality::Sample(const FTcpStatistics& c_rfnStatistics)
{
	uint32_t dwRtt = 0, dwRetrans = 0;
	uint64_t qwSent = 0;
	if (!c_rfnStatistics || !c_rfnStatistics(&dwRtt, &qwSent, &dwRetrans))
	{
		m_iPingTime     = 0;
		m_fPacketLoss   = 0.0f;
		m_qwPrevSent    = 0;
		m_dwPrevRetrans = 0;
		return;
	}
	m_iPingTime = static_cast<int32_t>(dwRtt);
	// A previous total of 0 means there is no baseline yet.
	if (qwSent >= m_qwPrevSent && dwRetrans >= m_dwPrevRetrans && m_qwPrevSent != 0)
	{
		const uint64_t c_qwSentDelta    = qwSent - m_qwPrevSent;
		const uint32_t c_dwRetransDelta = dwRetrans - m_dwPrevRetrans;
		m_qwPrevSent    = qwSent;
		m_dwPrevRetrans = dwRetrans;
		// With nothing sent there is no share to compute, so the old loss stands.
		if (c_qwSentDelta == 0)
			return;
		float fLoss = static_cast<float>(c_dwRetransDelta) * 100.0f / static_cast<float>(c_qwSentDelta);
		if (fLoss > 100.0f)
			fLoss = 100.0f;
		// An old loss of 10 and 50 of 1000 bytes retransmitted (5 percent) give 1.5 + 7 = 8.5.
		m_fPacketLoss = 0.3f * fLoss + 0.7f * m_fPacketLoss;
		return;
	}
	m_qwPrevSent    = qwSent;
	m_dwPrevRetrans = dwRetrans;
	m_fPacketLoss   = 0.0f;
}
