#pragma once
// The size of every server packet by its one-byte header (the game stream's map is filled from its
// packet tables, stream/PacketTable.h). A static entry gives the whole
// packet's length (header included); a dynamic packet carries its own total length after the
// header, and its entry gives the smallest total that is valid.
#include <cstdint>

struct SPacketHeaderEntry
{
	uint32_t dwSize    = 0;
	bool     isDynamic = false;
};

class CNetworkPacketHeaderMap
{
public:
	virtual ~CNetworkPacketHeaderMap() = default;

	bool     Get(int iHeader, SPacketHeaderEntry& rkOut) const;	// false when the header is unknown
	void     Set(int iHeader, const SPacketHeaderEntry& c_rkEntry);	// inserts or overwrites; 0..255 only
	uint32_t GetCount() const;

private:
	SPacketHeaderEntry m_akEntries[256];
	bool               m_abPresent[256] = {};
};
