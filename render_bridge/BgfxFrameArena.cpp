// The frame arena, the snapshot channels and the version watch.
#include "render_bridge/BgfxFrameArena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Bgfx
{
	CFrameArena::~CFrameArena()
	{
		for (uint32_t i = 0; i < m_uBlocks; ++i)
			std::free(m_apBlocks[i]);
	}

	TArenaRef CFrameArena::AllocInNextBlock(size_t uSize)
	{
		m_qwRequested += uSize;
		for (;;)
		{
			while (m_uBlock < m_uBlocks)
			{
				if (m_uOffset + uSize <= m_auBlockBytes[m_uBlock])
				{
					const TArenaRef uRef = (TArenaRef(m_uBlock + 1) << 24) | TArenaRef(m_uOffset / 16);
					m_uOffset += uSize;
					return uRef;
				}
				// Left behind for this frame; the next block starts at its beginning.
				++m_uBlock;
				m_uOffset = 0;
			}
			// A block's offsets must fit the reference's 24 bits of 16-byte units.
			if (m_uBlocks >= MAX_BLOCKS || uSize > (size_t(1) << 28))
				return 0;
			const size_t uBlockBytes = std::max<size_t>(MIN_BLOCK_BYTES, uSize);
			// Not cleared: every byte handed out is written (Copy) before it is read, and a block
			// the heap reuses would otherwise be touched whole at once.
			uint8_t* p = static_cast<uint8_t*>(std::malloc(uBlockBytes));
			if (!p)
				return 0;
			m_apBlocks[m_uBlocks] = p;
			m_auBlockBytes[m_uBlocks] = uBlockBytes;
			++m_uBlocks;
		}
	}

	void CFrameArena::Reset()
	{
		m_qwPeakKB = std::max<uint64_t>(m_qwPeakKB, m_qwRequested / 1024);
		m_uBlock = 0;
		m_uOffset = 0;
		m_qwRequested = 0;
	}

	TArenaRef CSnapshotChannels::Snapshot(CFrameArena& rkArena, int iChannel, const void* c_pvData, uint32_t uBytes)
	{
		if (!c_pvData || uBytes == 0)
			return 0;
		SCopy& cur = m_akCurrent[iChannel];
		SCopy& prev = m_akPrevious[iChannel];
		if (cur.uRef && cur.uBytes == uBytes && std::memcmp(rkArena.Resolve(cur.uRef), c_pvData, uBytes) == 0)
			return cur.uRef;
		if (prev.uRef && prev.uBytes == uBytes && std::memcmp(rkArena.Resolve(prev.uRef), c_pvData, uBytes) == 0)
		{
			std::swap(cur, prev);
			return cur.uRef;
		}
		const TArenaRef uRef = rkArena.Copy(c_pvData, uBytes);
		prev = cur;
		cur = SCopy{uRef, uBytes};
		return uRef;
	}

	TArenaRef CSnapshotChannels::SnapshotNewVersion(CFrameArena& rkArena, int iChannel, uint32_t uVersion, uint32_t uEpoch, const void* c_pvData,
	                                                uint32_t uBytes, uint32_t uFrom, uint32_t dwIndex)
	{
		if (!c_pvData || uBytes == 0)
			return 0;
		SCopy& cur = m_akCurrent[iChannel];
		SCopy& prev = m_akPrevious[iChannel];
		TArenaRef uRef = 0;
		bool bCompared = true;
		if (uVersion && uFrom && cur.uRef && cur.uBytes == uBytes && m_auVersion[iChannel] == uFrom && m_auEpoch[iChannel] == uEpoch &&
		    uint64_t(dwIndex) * 4 + 4 <= uBytes)
		{
			// The new content is the current copy with the one value changed: the rest is not compared.
			uint32_t dwNew, dwCur;
			std::memcpy(&dwNew, static_cast<const uint8_t*>(c_pvData) + size_t(dwIndex) * 4, 4);
			std::memcpy(&dwCur, rkArena.Resolve(cur.uRef) + size_t(dwIndex) * 4, 4);
			if (dwNew != dwCur)
			{
				bCompared = false;
				uint32_t dwPrev = ~dwNew;
				if (prev.uRef && prev.uBytes == uBytes && m_aiLink[iChannel] == int32_t(dwIndex))
					std::memcpy(&dwPrev, rkArena.Resolve(prev.uRef) + size_t(dwIndex) * 4, 4);
				if (dwPrev == dwNew)
					std::swap(cur, prev);	// back to the previous copy (the link holds both ways)
				else if (const TArenaRef uNew = rkArena.Copy(c_pvData, uBytes))
				{
					prev = cur;
					cur = SCopy{uNew, uBytes};
					m_aiLink[iChannel] = int32_t(dwIndex);
				}
				else
					return 0;
				uRef = cur.uRef;
			}
		}
		if (bCompared)
		{
			const TArenaRef uCur = cur.uRef, uPrev = prev.uRef;
			uRef = Snapshot(rkArena, iChannel, c_pvData, uBytes);
			// An equal copy found leaves the pair (and its link) as it was; a new copy has no link.
			if (cur.uRef != uCur && cur.uRef != uPrev)
				m_aiLink[iChannel] = -1;
		}
		m_auVersion[iChannel] = uVersion;
		m_auEpoch[iChannel] = uEpoch;
		return uRef;
	}

	void CSnapshotChannels::Forget()
	{
		for (int i = 0; i < CHANNELS; ++i)
			m_akCurrent[i] = m_akPrevious[i] = SCopy{};
		for (int i = 0; i < VERSIONED; ++i)
		{
			m_auVersion[i] = m_auEpoch[i] = 0;
			m_aiLink[i] = -1;
		}
		m_kLastKey = SRecordKey{};
		m_uLastRecord = 0;
	}

	uint32_t CVersionWatch::Observe(const uint32_t* c_pauVersions, int iCount)
	{
		// Most draws change no block: their versions are the last ones seen.
		if (iCount == BLOCKS && CSnapshotChannels::SameBytes<sizeof(m_auLast)>(m_auLast, c_pauVersions))
		{
			// The draw before may have differed from the last versions (in its unversioned blocks).
			if (!m_bLastIsDraw)
			{
				__NextSerial();
				m_bLastIsDraw = true;
				m_bUnversioned = std::find(m_auLast, m_auLast + BLOCKS, 0u) != m_auLast + BLOCKS;
			}
			return m_uEpoch;
		}
		// Only changed blocks carry new numbers of the counter; unchanged ones keep old numbers.
		__NextSerial();
		bool bWrapped = false;
		uint32_t uNewest = 0;
		m_bUnversioned = iCount < BLOCKS;
		for (int i = 0; i < std::min<int>(iCount, BLOCKS); ++i)
		{
			const uint32_t v = c_pauVersions[i];
			m_bUnversioned |= v == 0;
			if (v == m_auLast[i] || v == 0)
				continue;
			if (v <= m_uHighest)
				bWrapped = true;
			uNewest = std::max(uNewest, v);
			m_auLast[i] = v;
		}
		if (bWrapped)
		{
			if (++m_uEpoch == 0)
				m_uEpoch = 1;
			m_uHighest = uNewest;
		}
		else
			m_uHighest = std::max(m_uHighest, uNewest);
		m_bLastIsDraw = !m_bUnversioned;	// a versioned draw's versions are now the last ones, every block
		return m_uEpoch;
	}
}
