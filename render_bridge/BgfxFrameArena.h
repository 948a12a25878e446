#pragma once
// The frame arena and the snapshot channels: what the main thread freezes of a recorded draw so
// that the worker may translate it while the state cache moves on. Arena memory is named by a
// 32-bit reference (block and 16-byte unit), never by a pointer into live state; it is valid until
// the frame end rewinds the arena, after the worker has executed every slot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Bgfx
{
	// A place in the frame arena: 0 is none; else (block + 1) << 24 | offset / 16.
	using TArenaRef = uint32_t;

	class CFrameArena
	{
	public:
		enum { MAX_BLOCKS = 255, MIN_BLOCK_BYTES = 8 << 20 };
		CFrameArena() = default;
		~CFrameArena();
		CFrameArena(const CFrameArena&)            = delete;
		CFrameArena& operator=(const CFrameArena&) = delete;

		// 16-byte aligned room for the bytes, valid until Reset; 0 only when memory is exhausted.
		TArenaRef Alloc(size_t uBytes)
		{
			const size_t uSize = (std::max<size_t>(uBytes, 1) + 15) & ~size_t(15);
			if (m_uBlock < m_uBlocks && m_uOffset + uSize <= m_auBlockBytes[m_uBlock])
			{
				m_qwRequested += uSize;
				const TArenaRef uRef = (TArenaRef(m_uBlock + 1) << 24) | TArenaRef(m_uOffset / 16);
				m_uOffset += uSize;
				return uRef;
			}
			return AllocInNextBlock(uSize);
		}
		TArenaRef Copy(const void* c_pvData, size_t uBytes)
		{
			const TArenaRef uRef = Alloc(uBytes);
			if (uRef && uBytes)
				std::memcpy(Resolve(uRef), c_pvData, uBytes);
			return uRef;
		}
		// The memory of a reference (either thread: blocks are never moved or freed during a run).
		uint8_t*  Resolve(TArenaRef uRef) const
		{
			return uRef ? m_apBlocks[(uRef >> 24) - 1] + size_t(uRef & 0xFFFFFF) * 16 : nullptr;
		}
		void      Reset();									// rewinds; keeps the blocks and the peak
		uint64_t  GetRequested() const { return m_qwRequested; }
		uint64_t  GetPeakKB() const { return m_qwPeakKB; }
		uint32_t  GetBlockCount() const { return m_uBlocks; }

	private:
		TArenaRef AllocInNextBlock(size_t uSize);	// the current block is full (or there is none yet)
		uint8_t*  m_apBlocks[MAX_BLOCKS] = {};	// a fixed table: the worker reads it while blocks are added
		size_t    m_auBlockBytes[MAX_BLOCKS] = {};
		uint32_t  m_uBlocks = 0;
		uint32_t  m_uBlock = 0;
		size_t    m_uOffset = 0;
		uint64_t  m_qwRequested = 0;
		uint64_t  m_qwPeakKB = 0;
	};

	// The fourteen channels of the state blocks (0 render states, 1..3 stages, 4..5 samplers,
	// 6..10 matrices, 11 material, 12 lights, 13 light enables; the numbers of the versions a
	// draw carries) and the one of the record that names a draw's copies (14), each with a
	// current and a previous copy. Every block channel is versioned: a block whose version (and
	// epoch) is the current copy's is taken without a look at its bytes; version 0 is compared.
	class CSnapshotChannels
	{
	public:
		enum { CHANNELS = 15, VERSIONED = 14, STATE_RECORD = 14 };
		// The arena copy of the block: an equal current or previous copy is reused.
		TArenaRef Snapshot(CFrameArena& rkArena, int iChannel, const void* c_pvData, uint32_t uBytes);
		// The same for a record of a fixed size that the caller has just written field by field:
		// an equal current or previous copy is found without a call.
		template <uint32_t BYTES>
		TArenaRef SnapshotFixed(CFrameArena& rkArena, int iChannel, const void* c_pvData)
		{
			SCopy& cur = m_akCurrent[iChannel];
			if (c_pvData && cur.uRef && cur.uBytes == BYTES && SameFreshWords<BYTES>(rkArena.Resolve(cur.uRef), c_pvData))
				return cur.uRef;
			SCopy& prev = m_akPrevious[iChannel];
			if (c_pvData && prev.uRef && prev.uBytes == BYTES && SameFreshWords<BYTES>(rkArena.Resolve(prev.uRef), c_pvData))
			{
				std::swap(cur, prev);
				return cur.uRef;
			}
			return Snapshot(rkArena, iChannel, c_pvData, BYTES);
		}
		// Versioned channels skip the comparison while the version (and the epoch) stay the same.
		// A new version made from the current copy's by the change of one 32-bit value (uFrom,
		// dwIndex; uFrom 0: not known) is not compared either: it is the previous copy when that
		// one differs from the current copy in that value alone and holds the new value there,
		// else a copy that differs from the current one there alone.
		TArenaRef SnapshotVersioned(CFrameArena& rkArena, int iChannel, uint32_t uVersion, uint32_t uEpoch, const void* c_pvData, uint32_t uBytes,
		                            uint32_t uFrom = 0, uint32_t dwIndex = 0)
		{
			const SCopy& cur = m_akCurrent[iChannel];
			if (uVersion && c_pvData && cur.uRef && m_auVersion[iChannel] == uVersion && m_auEpoch[iChannel] == uEpoch && cur.uBytes == uBytes)
				return cur.uRef;
			return SnapshotNewVersion(rkArena, iChannel, uVersion, uEpoch, c_pvData, uBytes, uFrom, dwIndex);
		}
		void      Forget();	// frame end: no copy, no version and no record key is remembered

		// The last interned record by the versions it was made of: a draw whose key is the last
		// one's names the same record without a look at a channel. The versions (and their epoch)
		// are named by the version watch's serial, which moves whenever a draw's versions are not
		// the draw's before: the watch has compared them already. Keys with an unversioned block
		// (version 0) are never kept.
		struct SRecordKey
		{
			uint32_t uVersionSerial;	// SObservedVersions::uSerial
			uint32_t uEpoch;
			uint32_t uNullMask;		// the channels whose block pointer was null
			uint32_t uLightCount;
			uint32_t dwFVF;
			uint32_t adwViewport[6];
		};
		static_assert(sizeof(SRecordKey) == 44, "the record key is compared whole, without padding");
		TArenaRef LastRecordFor(const SRecordKey& c_rkKey) const
		{
			return m_uLastRecord && SameFreshWords<sizeof(SRecordKey)>(&m_kLastKey, &c_rkKey) ? m_uLastRecord : 0;
		}
		void      KeepRecord(const SRecordKey& c_rkKey, TArenaRef uRecord)
		{
			m_kLastKey = c_rkKey;
			m_uLastRecord = uRecord;
		}

		// Equal bytes of two blocks of a fixed size (a multiple of 4), compared as words.
		template <uint32_t BYTES>
		static bool SameBytes(const void* c_pvA, const void* c_pvB)
		{
			static_assert(BYTES % 4 == 0, "compared as 32-bit words");
			uint64_t qwDiff = 0;
			for (uint32_t i = 0; i < BYTES / 8; ++i)
			{
				uint64_t a, b;
				std::memcpy(&a, static_cast<const uint8_t*>(c_pvA) + 8 * i, 8);
				std::memcpy(&b, static_cast<const uint8_t*>(c_pvB) + 8 * i, 8);
				qwDiff |= a ^ b;
			}
			if constexpr (BYTES % 8 != 0)
			{
				uint32_t a, b;
				std::memcpy(&a, static_cast<const uint8_t*>(c_pvA) + BYTES - 4, 4);
				std::memcpy(&b, static_cast<const uint8_t*>(c_pvB) + BYTES - 4, 4);
				qwDiff |= a ^ b;
			}
			return qwDiff == 0;
		}

		// The same for a block B that was just written in 32-bit fields, compared word by word:
		// a wider load over two narrower stores would wait for them to reach the cache.
		template <uint32_t BYTES>
		static bool SameFreshWords(const void* c_pvA, const void* c_pvFreshB)
		{
			static_assert(BYTES % 4 == 0, "compared as 32-bit words");
			for (uint32_t i = 0; i < BYTES / 4; ++i)	// an early way out: never merged into wider loads
			{
				uint32_t a, b;
				std::memcpy(&a, static_cast<const uint8_t*>(c_pvA) + 4 * i, 4);
				std::memcpy(&b, static_cast<const uint8_t*>(c_pvFreshB) + 4 * i, 4);
				if (a != b)
					return false;
			}
			return true;
		}

	private:
		TArenaRef SnapshotNewVersion(CFrameArena& rkArena, int iChannel, uint32_t uVersion, uint32_t uEpoch, const void* c_pvData, uint32_t uBytes,
		                             uint32_t uFrom, uint32_t dwIndex);
		struct SCopy { TArenaRef uRef = 0; uint32_t uBytes = 0; };
		SCopy    m_akCurrent[CHANNELS], m_akPrevious[CHANNELS];
		uint32_t m_auVersion[VERSIONED] = {}, m_auEpoch[VERSIONED] = {};
		// The one 32-bit value in which a versioned channel's current and previous copies are known
		// to differ, -1 when that is not known.
		int32_t  m_aiLink[VERSIONED] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
		SRecordKey m_kLastKey{};
		TArenaRef  m_uLastRecord = 0;
	};

	// Block versions wrap after 2^32 changes (and a new state cache starts again low): a changed
	// block whose version is below the highest one seen means the counter went round, and the epoch
	// moves on, so that no cache keyed by version matches across the wrap.
	// A draw's versions as the version watch saw them: their epoch, the watch's serial (two draws
	// with the same serial carry the same versions) and whether a block is unversioned (0).
	struct SObservedVersions
	{
		uint32_t uEpoch;
		uint32_t uSerial;
		bool     bUnversioned;
	};

	// The serial moves whenever the versions observed are not all the last ones.
	class CVersionWatch
	{
	public:
		enum { BLOCKS = 14 };
		// The epoch the versions of the first N blocks belong to (N at most BLOCKS).
		uint32_t Observe(const uint32_t* c_pauVersions, int iCount);
		template <int N>
		uint32_t Observe(const uint32_t (&c_rauVersions)[N])
		{
			static_assert(N <= BLOCKS);
			return Observe(c_rauVersions, N);
		}
		uint32_t GetEpoch() const { return m_uEpoch; }
		SObservedVersions Observed() const { return SObservedVersions{m_uEpoch, m_uSerial, m_bUnversioned}; }	// the last draw's
	private:
		uint32_t m_auLast[BLOCKS] = {};
		uint32_t m_uHighest = 0;
		uint32_t m_uEpoch = 1;
		void     __NextSerial() { m_uSerial = m_uSerial == UINT32_MAX ? 1 : m_uSerial + 1; }
		uint32_t m_uSerial = 1;
		bool     m_bUnversioned = true;
		bool     m_bLastIsDraw = false;	// m_auLast are the versions of the draw last observed
	};
}
