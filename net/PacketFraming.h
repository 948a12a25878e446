#pragma once
// Packet framing of the game protocol: before a handler reads a packet, the framing looks at the
// next header, sizes the packet by the header map its owner gives it (the game stream's is read
// from its packet tables) and reports the header only when the whole packet is buffered. It never consumes a packet (only zero bytes between packets). It keeps the
// last two headers it reported, for the error lines of the packet layer.
#include <cstdint>

class CNetworkPacketHeaderMap;
class CNetworkStream;

class CPacketFraming
{
public:
	// The map must outlive the framing.
	explicit CPacketFraming(const CNetworkPacketHeaderMap& c_rkMap) : m_pkMap(&c_rkMap) {}

	enum EResult
	{
		PACKET_READY,	// a whole packet is buffered after uSkip zero bytes
		PACKET_WAIT,	// more bytes are needed (after uSkip zero bytes)
		PACKET_DISCARD,	// malformed: drop the unread input, the stream stays up
		PACKET_CLOSE,	// cannot resynchronise: drop the input and close the stream
	};

	struct SCheck
	{
		EResult  eResult  = PACKET_WAIT;
		int      iSkip    = 0;	// leading zero bytes to consume
		uint8_t  byHeader = 0;	// when ready
		uint32_t dwSize   = 0;	// the whole packet's size, when ready
	};

	// Looks at iSize unread bytes; iCapacity is the most the input buffer can ever hold. Bad
	// input gets its error line here. Updates the last headers when a packet is ready.
	SCheck Inspect(const uint8_t* c_pbData, int iSize, int iCapacity);

	// The stream form: consumes skipped zero bytes, acts on DISCARD and CLOSE (the input is
	// dropped; CLOSE breaks the connection through the remote-disconnect path); true with the
	// header (and, when asked, the packet's whole size) when a whole packet is buffered.
	bool CheckPacket(CNetworkStream& rkStream, uint8_t& rbyHeader, uint32_t* pdwSize = nullptr);

	uint32_t GetLastHeader() const   { return m_dwLastHeader; }
	uint32_t GetBeforeLastHeader() const { return m_dwBeforeLastHeader; }

private:
	const CNetworkPacketHeaderMap* m_pkMap;
	uint32_t m_dwLastHeader       = 0;
	uint32_t m_dwBeforeLastHeader = 0;
};
