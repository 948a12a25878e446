#include "platform/WorkShare.h"

#include <algorithm>
#include <chrono>

namespace platform
{
	void CWorkShare::__ClaimAndRun(uint32_t uOwn)
	{
		const uint64_t c_u64Block  = m_uBlock;
		const uint32_t c_uShares   = m_uShares;
		const TJob     c_pfnJob    = m_pfnJob;
		void* const    c_pvData    = m_pvData;
		// The own share first, then the others in turn.
		for (uint32_t k = 0; k < c_uShares; ++k)
		{
			SShare& rkShare = m_akShares[(uOwn + k) % c_uShares];
			const uint64_t c_u64End = rkShare.u64End;
			if (rkShare.u64Next.load(std::memory_order_relaxed) >= c_u64End)
				continue;
			for (;;)
			{
				const uint64_t c_u64Start = rkShare.u64Next.fetch_add(c_u64Block, std::memory_order_relaxed);
				if (c_u64Start >= c_u64End)
					break;
				const uint64_t c_u64Stop = std::min(c_u64Start + c_u64Block, c_u64End);
				for (uint64_t i = c_u64Start; i < c_u64Stop; ++i)
					c_pfnJob(c_pvData, i);
			}
		}
	}

	uint64_t CWorkShare::__RunFirstBlock()
	{
		// A sixteenth of the job (at least a block, at most the poster's share): one block alone is
		// too short a sample, a cache miss or two could double it.
		SShare&        rkShare  = m_akShares[0];
		const uint64_t c_u64Want = std::max<uint64_t>(m_u64Count / SAMPLE_PART, m_uBlock);
		uint64_t       u64Ran   = 0;
		while (u64Ran < c_u64Want)
		{
			const uint64_t c_u64Start = rkShare.u64Next.fetch_add(m_uBlock, std::memory_order_relaxed);
			if (c_u64Start >= rkShare.u64End)
				break;
			const uint64_t c_u64Stop = std::min<uint64_t>(c_u64Start + m_uBlock, rkShare.u64End);
			for (uint64_t i = c_u64Start; i < c_u64Stop; ++i)
				m_pfnJob(m_pvData, i);
			u64Ran += c_u64Stop - c_u64Start;
		}
		return u64Ran;
	}

	bool CWorkShare::__TryJoin()
	{
		uint32_t uState = m_uState.load(std::memory_order_relaxed);
		while (uState & OPEN)
			if (m_uState.compare_exchange_weak(uState, uState + 1, std::memory_order_acquire, std::memory_order_relaxed))
				return true;
		return false;
	}

	void CWorkShare::__Leave()
	{
		// The last one out of a closed job wakes the poster (a no-op when it does not sleep).
		if (m_uState.fetch_sub(1, std::memory_order_acq_rel) == 1)
			m_uState.notify_one();
	}

	void CWorkShare::Run(uint64_t u64Count, uint32_t uBlock, TJob pfnJob, void* pvData)
	{
		m_kReport = SJobReport{u64Count, 0, false};
		if (u64Count == 0 || !pfnJob)
			return;
		m_pfnJob   = pfnJob;
		m_pvData   = pvData;
		m_u64Count = u64Count;
		m_uBlock   = std::max<uint32_t>(uBlock, 1);
		m_uShares  = std::min<uint32_t>(m_uWorkers.load(std::memory_order_relaxed) + 1, MAX_SHARES);
		// The shares' bounds are multiples of the block: a block is the same indices whoever runs it.
		const uint64_t c_u64Block = m_uBlock;
		auto           Bound      = [&](uint64_t k) { return std::min(u64Count, (u64Count * k / m_uShares + c_u64Block - 1) / c_u64Block * c_u64Block); };
		for (uint32_t k = 0; k < m_uShares; ++k)
		{
			m_akShares[k].u64Next.store(Bound(k), std::memory_order_relaxed);
			m_akShares[k].u64End = Bound(k + 1);
		}
		m_uJoined.store(0, std::memory_order_relaxed);

		// The poster times its first blocks before anyone may join: a job shorter than
		// WAKE_WORK_US on one thread is not handed over at all (no worker joins, none is woken).
		const auto     c_kStart   = std::chrono::steady_clock::now();
		const uint64_t c_u64First = __RunFirstBlock();	// none: fewer indices than shares
		const double   c_dUs      = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - c_kStart).count();
		m_kReport.bWoken          = IsWorthAWake(c_dUs, c_u64First, u64Count);
		if (!m_kReport.bWoken)
		{
			// Nobody else may claim (the job never opened): the first blocks were indices 0 to
			// c_u64First - 1 of the first share, and the rest follows them in order, unclaimed.
			for (uint64_t i = c_u64First; i < u64Count; ++i)
				pfnJob(pvData, i);
			return;
		}
		m_uState.store(OPEN, std::memory_order_release);	// the fields above go with it

		// Only sleeping workers need the wake: a worker counts itself before it looks at the
		// generation a last time, and the poster looks at the count after moving the generation.
		// The poster wakes one; each worker that joins wakes the next while the job is open, so
		// the poster pays for one wake, not one per worker.
		m_uGeneration.fetch_add(1, std::memory_order_seq_cst);
		if (m_uSleepers.load(std::memory_order_seq_cst) > 0)
			m_uGeneration.notify_one();

		__ClaimAndRun(0);

		// Every index is claimed: no new worker may join; wait for those inside to finish theirs.
		uint32_t uState = m_uState.fetch_and(ACTIVE_MASK, std::memory_order_acq_rel) & ACTIVE_MASK;
		for (int i = 0; i < SPIN_ROUNDS && uState; ++i)
		{
			SpinPause();
			uState = m_uState.load(std::memory_order_acquire);
		}
		while (uState)
		{
			m_uState.wait(uState, std::memory_order_acquire);
			uState = m_uState.load(std::memory_order_acquire);
		}
		m_kReport.uJoined = m_uJoined.load(std::memory_order_relaxed);
	}

	void CWorkShare::WorkerLoop()
	{
		const uint32_t c_uShare = std::min<uint32_t>(m_uEntered.fetch_add(1, std::memory_order_relaxed) + 1, MAX_SHARES - 1);
		uint32_t       uSeen    = m_uGeneration.load(std::memory_order_acquire);
		for (;;)
		{
			// A job was opened since the last look (or is still open): join it if it takes joiners.
			if (m_bStop.load(std::memory_order_acquire))
				return;
			if (__TryJoin())
			{
				m_uJoined.fetch_add(1, std::memory_order_relaxed);
				if ((m_uState.load(std::memory_order_relaxed) & OPEN) && m_uSleepers.load(std::memory_order_seq_cst) > 0)
					m_uGeneration.notify_one();
				__ClaimAndRun(c_uShare);
				__Leave();
			}
			// Then wait for the next job: a short spin catches one posted right after this one.
			uint32_t uNow = m_uGeneration.load(std::memory_order_acquire);
			for (int i = 0; i < SPIN_ROUNDS && uNow == uSeen; ++i)
			{
				SpinPause();
				uNow = m_uGeneration.load(std::memory_order_acquire);
			}
			while (uNow == uSeen)
			{
				m_uSleepers.fetch_add(1, std::memory_order_seq_cst);
				if (m_uGeneration.load(std::memory_order_seq_cst) == uSeen)
					m_uGeneration.wait(uSeen, std::memory_order_acquire);
				m_uSleepers.fetch_sub(1, std::memory_order_relaxed);
				uNow = m_uGeneration.load(std::memory_order_acquire);
			}
			uSeen = uNow;
		}
	}

	void CWorkShare::Stop()
	{
		m_bStop.store(true, std::memory_order_seq_cst);
		m_uGeneration.fetch_add(1, std::memory_order_seq_cst);
		m_uGeneration.notify_all();
	}
}
