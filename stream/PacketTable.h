#pragma once
// The game server's packets, one table per phase of the game stream: a row per header with its
// name, its size (fixed, or dynamic with the smallest whole size its head may announce) and its
// handler. The phase dispatch, the game phase's header test and the framing's size map are all
// read from these rows. A header the phase knows but has no handler for is a row without one
// (the game phase skips and counts it); a header the framing sizes but no phase takes is a row of
// the table PACKET_PHASE_NONE. Names are those of net/PacketHeaders.h without "HEADER_GC_"
// (null where the protocol names none).
#include "net/PacketHeaderMap.h"

#include <array>
#include <cstddef>
#include <cstdint>

class CByteReader;
class CPythonNetworkStream;

enum EPacketSizeKind
{
	PACKET_SIZE_NONE,		// not in the size map: the framing refuses the header
	PACKET_SIZE_FIXED,		// the whole packet's size, header included
	PACKET_SIZE_DYNAMIC,	// the packet carries its size after the header; the smallest valid one
};

struct SPacketSize
{
	EPacketSizeKind eKind  = PACKET_SIZE_NONE;
	uint32_t        dwSize = 0;
};

// A handler reads exactly its framed packet; false when the record cannot be read.
using TPacketHandler = bool (*)(CPythonNetworkStream& rkStream, uint8_t byHeader, CByteReader& rkPacket);

struct SPacketRow
{
	uint8_t        byHeader;
	const char*    c_szName;
	SPacketSize    kSize;
	TPacketHandler pfnRecv;		// null: the phase knows the header and has no handler for it
};

enum EPacketPhase : int
{
	PACKET_PHASE_OFFLINE,
	PACKET_PHASE_HANDSHAKE,
	PACKET_PHASE_LOGIN,
	PACKET_PHASE_SELECT,
	PACKET_PHASE_LOADING,	// its own rows; every other header is the game phase's
	PACKET_PHASE_GAME,
	PACKET_PHASE_NONE,		// sized for the framing, taken by no phase
	PACKET_PHASE_NUM,
};

class CPacketTable
{
public:
	CPacketTable(const char* c_szPhase, const SPacketRow* c_pkRows, size_t uCount);

	const SPacketRow* Find(uint8_t byHeader) const;	// null when the phase has no row for it
	const char*       GetPhaseName() const        { return m_c_szPhase; }
	const SPacketRow* begin() const               { return m_c_pkRows; }
	const SPacketRow* end() const                 { return m_c_pkRows + m_uCount; }

private:
	const char*              m_c_szPhase;
	const SPacketRow*        m_c_pkRows;
	size_t                   m_uCount;
	std::array<int16_t, 256> m_aiRowByHeader;	// -1: no row
};

// The framing's size map: every sized row of every phase table (137 headers).
class CMainPacketHeaderMap : public CNetworkPacketHeaderMap
{
public:
	CMainPacketHeaderMap();
};

// The one size map of the game stream, built on first use.
const CMainPacketHeaderMap& GetMainPacketHeaderMap();
