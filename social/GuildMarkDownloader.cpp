/*
 * Talks to the mark server as a small state machine on top of CNetworkStream. Connect or
 * ConnectToRecvSymbol sets the work, and Process, called repeatedly, moves the socket and then
 * frames and handles the next message. The handshake is answered with the login, the phase packet
 * starts the requests, and for marks each block message leads to the next CRC list until
 * m_uNextImage has passed the end of m_kVecImage. A handler that returns false makes Process reset
 * the state and close.
 */
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/FileUtil.h"
#include "base/PathStrings.h"
#include "base/Resource.h"
#include "base/ResourceManager.h"
#include "game/PythonCharacterManager.h"
#include "graphics/GraphicImage.h"
#include "platform/File.h"

#include <vector>

namespace
{
	// GC values arrive and CG values are sent. The two sets are separate: 100 and 101 stand for
	// different messages in each direction.
	enum : uint8_t
	{
		HEADER_GC_EMPTY       = 0,
		HEADER_GC_PING        = 44,
		HEADER_GC_MARK_BLOCK  = 100,
		HEADER_GC_MARK_DIFF   = 101,
		HEADER_GC_MARK_IDX    = 102,
		HEADER_GC_SYMBOL_DATA = 133,
		HEADER_GC_PHASE       = 253,
		HEADER_GC_HANDSHAKE   = 255,

		HEADER_CG_MARK_LOGIN     = 100,
		HEADER_CG_MARK_CRCLIST   = 101,
		HEADER_CG_MARK_IDXLIST   = 104,
		HEADER_CG_SYMBOL_CRC     = 113,
		HEADER_CG_PONG           = 254,
	};
	// The heads count the header byte and the total: mark blocks 1 + 4 + 1 (image) + 4 (count) =
	// 10, the index list 1 + 4 + 2 (count) = 7, symbols 1 + 2 + 4 (guild) = 7.
	enum : uint32_t
	{
		PHASE_AUTH_DONE     = 2,	// the phase after which the stream is keyed
		HANDSHAKE_SIZE      = 13,
		MARK_BLOCK_HEAD     = 10,
		MARK_BLOCK_ENTRY    = 5,	// block index and compressed size
		MARK_IDX_HEAD       = 7,
		MARK_IDX_RECORD     = 8,
		MARK_IDX_MAX_TOTAL  = MARK_IDX_HEAD + 65535 * MARK_IDX_RECORD,
		SYMBOL_HEAD         = 7,
		CRC_LIST_SIZE       = 2 + GUILD_MARK_BLOCK_COUNT * 4,	// 322
	};
}

CGuildMarkDownloader::CGuildMarkDownloader()
{
	__AllocRecvBuffer(RECV_BUFFER_SIZE);
	__AllocSendBuffer(SEND_BUFFER_SIZE);
}

CGuildMarkDownloader::~CGuildMarkDownloader() = default;

// Returns to idle before a connection and after its end. The last symbol request and its counter
// are not reset, since the getters report them afterwards.
void CGuildMarkDownloader::__Initialize()
{
	m_iState     = STATE_IDLE;
	m_iWork      = WORK_NONE;
	m_dwLogin1   = 0;
	m_dwLogin2   = 0;
	m_uNextImage = 0;
	m_bSkipZeros = true;
	m_kVecGuildID.clear();
	m_kSetAskedGuildID.clear();
	m_kVecImage.clear();
}

// The reset comes first because it clears the login and the work. The state stays idle until
// OnConnectSuccess, so no message is handled before that.
bool CGuildMarkDownloader::Connect(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2)
{
	__Initialize();
	m_dwLogin1 = dwLogin1;
	m_dwLogin2 = dwLogin2;
	m_iWork    = WORK_MARKS;
	return CNetworkStream::Connect(c_rkAddress, CONNECT_TIMEOUT_SECONDS);
}

bool CGuildMarkDownloader::ConnectToRecvSymbol(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2,
                                               const std::vector<uint32_t>& c_rkGuildIDs)
{
	__Initialize();
	m_dwLogin1    = dwLogin1;
	m_dwLogin2    = dwLogin2;
	m_iWork       = WORK_SYMBOLS;
	m_kVecGuildID = c_rkGuildIDs;
	m_kSetAskedGuildID.insert(c_rkGuildIDs.begin(), c_rkGuildIDs.end());
	m_kVecLastSymbolRequest = c_rkGuildIDs;
	++m_dwSymbolRequests;
	return CNetworkStream::Connect(c_rkAddress, CONNECT_TIMEOUT_SECONDS);
}

void CGuildMarkDownloader::OnConnectSuccess()
{
	m_iState = STATE_CONNECTED;
}

void CGuildMarkDownloader::OnConnectFailure()
{
	__Initialize();
}

void CGuildMarkDownloader::OnRemoteDisconnect()
{
	__Initialize();
}

void CGuildMarkDownloader::OnDisconnect()
{
	__Initialize();
}

void CGuildMarkDownloader::Process()
{
	CNetworkStream::Process();
	// A finished mark download is closed here by the call after the one that finished it.
	if (!__StateProcess())
	{
		__Initialize();
		Close();
	}
}

bool CGuildMarkDownloader::__StateProcess()
{
	switch (m_iState)
	{
	case STATE_CONNECTED: return __ProcessPackets();
	case STATE_FINISHED:  return false;
	default:              return true;
	}
}

void CGuildMarkDownloader::ProcessBytes(int iWork, bool bPhase2, const uint8_t* c_pbData, size_t uSize, int iMaxMessages,
                                        const std::vector<uint32_t>& c_rkGuildIDs)
{
	__Initialize();
	m_kVecGuildID = c_rkGuildIDs;
	m_kSetAskedGuildID.insert(c_rkGuildIDs.begin(), c_rkGuildIDs.end());
	m_iWork      = iWork;
	m_iState     = STATE_CONNECTED;
	m_bSkipZeros = !bPhase2;
	ClearRecvBuffer();
	if (!__AppendRecvBytes(c_pbData, uSize > size_t(RECV_BUFFER_SIZE) ? int(RECV_BUFFER_SIZE) : int(uSize)))
		return;
	for (int i = 0; i < iMaxMessages && m_iState == STATE_CONNECTED && GetRecvBufferSize() > 0; ++i)
	{
		const int iBefore = GetRecvBufferSize();
		if (!__ProcessPackets())
		{
			__Initialize();
			ClearRecvBuffer();
			return;
		}
		// A step that took no bytes is waiting for the rest of a message, which cannot come here,
		// so further steps would change nothing.
		if (GetRecvBufferSize() == iBefore)
			break;
	}
}

// One message a call. The size of each message comes from its header (and, for the messages
// with a total, from the head); a total that cannot be a valid message ends the connection
// instead of waiting for bytes that never fit.
bool CGuildMarkDownloader::__ProcessPackets()
{
	uint8_t byHeader = 0;
	// After phase 2 a zero is not skipped and ends the connection as an unknown header.
	while (m_bSkipZeros && Peek(1, &byHeader) && byHeader == HEADER_GC_EMPTY)
		RecvSkip(1);
	if (!Peek(1, &byHeader))
		return true;

	// Fixed-size messages: an incomplete one returns true with its bytes left in the buffer, so a
	// later call tries again.
	switch (byHeader)
	{
	case HEADER_GC_PING:      return !IsRecvable(1) || __RecvPing();
	case HEADER_GC_MARK_DIFF: return !IsRecvable(1) || RecvSkip(1);
	case HEADER_GC_PHASE:     return !IsRecvable(2) || __RecvPhasePacket();
	case HEADER_GC_HANDSHAKE: return !IsRecvable(HANDSHAKE_SIZE) || __RecvHandshake();
	default:                  break;
	}

	uint32_t dwHead = 0, dwMin = 0, dwMax = 0;
	switch (byHeader)
	{
	case HEADER_GC_MARK_BLOCK:  dwHead = MARK_BLOCK_HEAD; dwMin = MARK_BLOCK_HEAD; dwMax = RECV_BUFFER_SIZE; break;
	case HEADER_GC_MARK_IDX:    dwHead = MARK_IDX_HEAD;   dwMin = MARK_IDX_HEAD;   dwMax = MARK_IDX_MAX_TOTAL; break;
	case HEADER_GC_SYMBOL_DATA: dwHead = SYMBOL_HEAD;     dwMin = SYMBOL_HEAD;     dwMax = uint32_t(SYMBOL_HEAD) + uint32_t(SYMBOL_MAX_FILE_SIZE); break;
	default:
		TraceError("CGuildMarkDownloader: unknown header %u from the mark server; closing", unsigned(byHeader));
		return false;
	}
	// Sized for the largest head; the other two need 7 bytes. Peek leaves them in the buffer,
	// since the handler takes the whole message, head included.
	uint8_t abHead[MARK_BLOCK_HEAD];
	if (!Peek(int(dwHead), abHead))
		return true;
	CByteReader kHead(abHead + 1, dwHead - 1);
	uint32_t dwTotal = 0;
	if (byHeader == HEADER_GC_SYMBOL_DATA)
	{
		uint16_t wTotal = 0;
		kHead.ReadU16(&wTotal);
		dwTotal = wTotal;
	}
	else
	{
		kHead.ReadU32(&dwTotal);
	}
	// The lower bound keeps the handlers' dwTotal - 5 and dwTotal - 3 from wrapping below zero,
	// and the upper bound limits what they allocate.
	if (dwTotal < dwMin || dwTotal > dwMax)
	{
		TraceError("CGuildMarkDownloader: message %u of %u bytes cannot be valid (%u to %u); closing", unsigned(byHeader), dwTotal,
		           dwMin, dwMax);
		return false;
	}
	if (!IsRecvable(int(dwTotal)))
		return true;

	switch (byHeader)
	{
	case HEADER_GC_MARK_BLOCK: return __RecvMarkBlock(dwTotal);
	case HEADER_GC_MARK_IDX:   return __RecvMarkIDXList(dwTotal);
	default:                   return __RecvSymbolData(dwTotal);
	}
}

bool CGuildMarkDownloader::__RecvHandshake()
{
	// The handshake's content is not used; its arrival is the cue to send the login, 1 + 4 + 4 = 9
	// bytes.
	RecvSkip(HANDSHAKE_SIZE);
	uint8_t     abLogin[9];
	CByteWriter kWriter(abLogin, sizeof(abLogin));
	kWriter.WriteU8(HEADER_CG_MARK_LOGIN);
	kWriter.WriteU32(m_dwLogin1);
	kWriter.WriteU32(m_dwLogin2);
	if (!Send(int(sizeof(abLogin)), abLogin))
		TraceError("CGuildMarkDownloader: the login does not fit in the output");
	return true;
}

bool CGuildMarkDownloader::__RecvPing()
{
	RecvSkip(1);
	const uint8_t byPong = HEADER_CG_PONG;
	Send(1, &byPong);
	return true;
}

bool CGuildMarkDownloader::__RecvPhasePacket()
{
	uint8_t abPhase[2];
	Recv(2, abPhase);
	// Other phases are consumed and ignored.
	if (abPhase[1] != PHASE_AUTH_DONE)
		return true;
	// The channel is keyed already; from here on a zero byte is no filler.
	m_bSkipZeros = false;
	if (m_iWork == WORK_MARKS)
	{
		const uint8_t byRequest = HEADER_CG_MARK_IDXLIST;
		Send(1, &byRequest);
	}
	else if (m_iWork == WORK_SYMBOLS)
	{
		__SendSymbolRequests();
	}
	return true;
}

// Each request is 1 + 4 + 4 + 4 = 13 bytes: the guild with the CRC and size of its file on disk.
// The 1024-byte output holds at most 78 of them at once.
void CGuildMarkDownloader::__SendSymbolRequests()
{
	for (uint32_t dwGuildID : m_kVecGuildID)
	{
		const std::string c_strFile = GetGuildSymbolFileName(dwGuildID);
		uint8_t     abRequest[13];
		CByteWriter kWriter(abRequest, sizeof(abRequest));
		kWriter.WriteU8(HEADER_CG_SYMBOL_CRC);
		kWriter.WriteU32(dwGuildID);
		kWriter.WriteU32(GetFileCRC32(c_strFile.c_str()));
		kWriter.WriteU32(GetFileSizeOfPath(c_strFile.c_str()));
		if (!Send(int(sizeof(abRequest)), abRequest))
			return;	// the rest would not fit either
	}
}

bool CGuildMarkDownloader::__RecvMarkIDXList(uint32_t dwTotal)
{
	std::vector<uint8_t> kMessage(dwTotal);
	Recv(int(dwTotal), kMessage.data());
	CByteReader kReader(kMessage.data() + 5, dwTotal - 5);
	uint16_t wCount = 0;
	kReader.ReadU16(&wCount);
	// Three records need 24 bytes; a message of 23 bytes has 23 - 7 = 16 left after its head and
	// is refused before any record is stored.
	if (size_t(wCount) * MARK_IDX_RECORD > kReader.Left())
	{
		TraceError("CGuildMarkDownloader: mark index list of %u records in %u bytes; closing", unsigned(wCount), dwTotal);
		return false;
	}
	if (CGuildMarkManager* pkManager = CGuildMarkManager::InstancePtr())
	{
		for (uint16_t i = 0; i < wCount; ++i)
		{
			uint32_t dwGuildID = 0, dwMarkID = 0;
			kReader.ReadU32(&dwGuildID);
			kReader.ReadU32(&dwMarkID);
			pkManager->AddMarkIDByGuildID(dwGuildID, dwMarkID);
		}
		// The map must be filled first, because LoadAllImages loads the images its marks lie on.
		// The index list is then taken as a snapshot that __SendCRCListPacket walks.
		pkManager->LoadAllImages();
		m_kVecImage = pkManager->GetLoadedImageIndices();
	}
	m_uNextImage = 0;
	__SendCRCListPacket();
	return true;
}

bool CGuildMarkDownloader::__RecvMarkBlock(uint32_t dwTotal)
{
	std::vector<uint8_t> kMessage(dwTotal);
	Recv(int(dwTotal), kMessage.data());
	CByteReader kReader(kMessage.data() + 5, dwTotal - 5);
	uint8_t  byImage = 0;
	uint32_t dwCount = 0;
	kReader.ReadU8(&byImage);
	kReader.ReadU32(&dwCount);
	CGuildMarkManager* pkManager = CGuildMarkManager::InstancePtr();
	// dwCount is not checked by itself: each round takes at least 5 bytes, so a count too large
	// runs out of message and fails.
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		uint8_t  byBlock = 0;
		uint32_t dwSize  = 0;
		if (!kReader.ReadU8(&byBlock) || !kReader.ReadU32(&dwSize) || dwSize > kReader.Left())
		{
			TraceError("RecvMarkBlock: data corrupted");
			return false;	// a block crossing the message's end: nothing after it can be trusted
		}
		const uint8_t* c_pbData = kReader.Current();
		// Skipped before the size test, so that after an oversized block the reader already stands
		// at the next entry.
		kReader.Skip(dwSize);
		if (dwSize >= GUILD_MARK_BLOCK_CAPACITY + 1)
		{
			TraceError("RecvMarkBlock: data corrupted");
			continue;
		}
		if (pkManager)
			pkManager->SaveBlockFromCompressedData(byImage, byBlock, c_pbData, dwSize);
	}
	// One save after the last block, then the reload, which needs the new file in place. A count
	// of 0 changed nothing and skips both.
	if (dwCount != 0 && pkManager)
	{
		pkManager->SaveMarkImage(byImage);
		__ReloadImageResource(byImage);
	}
	// m_uNextImage was advanced when the list for this image was sent, so it already names the
	// next one.
	if (m_uNextImage < m_kVecImage.size())
		__SendCRCListPacket();
	else
		__CompleteMarkDownload();
	return true;
}

void CGuildMarkDownloader::__ReloadImageResource(uint32_t dwImage)
{
	CGuildMarkManager* pkManager = CGuildMarkManager::InstancePtr();
	CResourceManager*  pkResources = CResourceManager::InstancePtr();
	std::string strName;
	if (!pkManager || !pkResources || !pkManager->GetImageFileName(dwImage, strName))
		return;
	CResource* pkResource = pkResources->FindResourcePointer(pkResources->__NormalizeName(strName.c_str(), nullptr));
	if (pkResource && pkResource->IsType(CGraphicImage::Type()))
		pkResource->Reload();
}

bool CGuildMarkDownloader::__RecvSymbolData(uint32_t dwTotal)
{
	std::vector<uint8_t> kMessage(dwTotal);
	Recv(int(dwTotal), kMessage.data());
	CByteReader kReader(kMessage.data() + 3, dwTotal - 3);
	uint32_t dwGuildID = 0;
	kReader.ReadU32(&dwGuildID);
	// The message has been consumed by now, so an unrequested reply is dropped and the stream
	// stays in step.
	if (!m_kSetAskedGuildID.count(dwGuildID))
	{
		TraceError("CGuildMarkDownloader: symbol of guild %u was not asked for; dropped", dwGuildID);
		return true;
	}
	const std::string c_strFile = GetGuildSymbolFileName(dwGuildID);
	MakeDirectories(c_strFile.c_str());
	if (!platform::WriteFileAtomic(c_strFile.c_str(), kReader.Current(), kReader.Left()))
		TraceError("CGuildMarkDownloader: cannot write %s; the old file stays", c_strFile.c_str());
	return true;
}

void CGuildMarkDownloader::__SendCRCListPacket()
{
	CGuildMarkManager* pkManager = CGuildMarkManager::InstancePtr();
	uint32_t adwCRC[GUILD_MARK_BLOCK_COUNT];
	// The images that were loaded, in index order (an image 1 alone gets its list too).
	const uint32_t c_dwImage = m_uNextImage < m_kVecImage.size() ? m_kVecImage[m_uNextImage] : uint32_t(m_uNextImage);
	// With no image loaded the index falls back to 0, which is not found either, and the download
	// ends here without a request.
	if (!pkManager || !pkManager->GetBlockCRCList(c_dwImage, adwCRC))
	{
		__CompleteMarkDownload();
		return;
	}
	uint8_t     abPacket[CRC_LIST_SIZE];
	CByteWriter kWriter(abPacket, sizeof(abPacket));
	kWriter.WriteU8(HEADER_CG_MARK_CRCLIST);
	kWriter.WriteU8(uint8_t(c_dwImage));
	for (uint32_t dwCRC : adwCRC)
		kWriter.WriteU32(dwCRC);
	Send(int(sizeof(abPacket)), abPacket);
	++m_uNextImage;
}

// Reached after the last image, and also when there is no manager or no CRC list; the characters
// are refreshed in these cases too.
void CGuildMarkDownloader::__CompleteMarkDownload()
{
	m_iState = STATE_FINISHED;
	if (CPythonCharacterManager* pkCharacters = CPythonCharacterManager::InstancePtr())
		pkCharacters->RefreshAllGuildMark();
}
