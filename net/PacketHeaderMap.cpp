/*
 * Keeps packet sizes in two parallel arrays of 256 slots, where the presence flag, not a zero
 * size, tells a header that was never set from one that was.
 */
#include "net/PacketHeaderMap.h"

bool CNetworkPacketHeaderMap::Get(int iHeader, SPacketHeaderEntry& rkOut) const
{
	if (iHeader < 0 || iHeader > 255 || !m_abPresent[iHeader])
		return false;
	rkOut = m_akEntries[iHeader];
	return true;
}

void CNetworkPacketHeaderMap::Set(int iHeader, const SPacketHeaderEntry& c_rkEntry)
{
	if (iHeader < 0 || iHeader > 255)
		return;
	m_akEntries[iHeader] = c_rkEntry;
	m_abPresent[iHeader] = true;
}

uint32_t CNetworkPacketHeaderMap::GetCount() const
{
	uint32_t dwCount = 0;
	for (bool b : m_abPresent)
		dwCount += b ? 1 : 0;
	return dwCount;
}
