// The translation ring and its worker: slots taken and published in batches by the main thread,
// executed strictly in order by the worker, which spins briefly and then sleeps when there is
// nothing to do; the waits of the main thread on the worker (space, idle, a stamp), in which the
// main thread executes the slots itself when the worker is not inside a run.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"
#include "render_bridge/BgfxTextureObject.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "platform/FaultHandler.h"
#include "platform/WorkShare.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Bgfx
{
	namespace
	{
		CXlatRing& Ring() { return Front().m_kRing; }

		// A hint that the line will be written (a plain read prefetch would still leave the
		// write to ask for ownership); processors without the instruction take it as no operation.
		inline void PrefetchForWrite(const void* c_pv)
		{
#if defined(__x86_64__) || defined(__i386__)
			__asm__ volatile("prefetchw %0" : : "m"(*static_cast<const char*>(c_pv)));
#else
			__builtin_prefetch(c_pv, 1, 3);
#endif
		}

		void Publish(CXlatRing& r)
		{
			// Both sides seq_cst: the worker sets its flag before its last look at the count.
			r.m_qwPublishedOwn = r.m_qwProduced;
			r.m_qwPublished.store(r.m_qwProduced, std::memory_order_seq_cst);
			if (r.m_bWorkerWaiting.load(std::memory_order_seq_cst))
			{
				std::lock_guard<std::mutex> kLock(r.m_kMutex);
				r.m_kWake.notify_one();
			}
		}

		void ExecuteSlot(const SXlatRingSlot& s)
		{
			CXlatTranslator& t = Translator();
			switch (s.bKind)
			{
			case XLAT_SLOT_DRAW:
			{
				const CFrameArena& a = Front().m_kArena;
				const SXlatSlotExtra* c_pkExtra = reinterpret_cast<const SXlatSlotExtra*>(a.Resolve(s.kDraw.uExtra));
				t.m_pkPassRecord = c_pkExtra ? reinterpret_cast<const STerrainPassRecord*>(a.Resolve(c_pkExtra->uPassRecord)) : nullptr;
				t.m_pfVertexConstants = c_pkExtra ? reinterpret_cast<const float*>(a.Resolve(c_pkExtra->uVertexConstants)) : nullptr;
				t.m_uVertexProgram = t.m_pfVertexConstants ? c_pkExtra->uVertexProgram : XLAT_VP_NONE;
				const SXlatSlotState* c_pkState = reinterpret_cast<const SXlatSlotState*>(a.Resolve(s.kDraw.uState));
				if (s.kDraw.bCopyMisfit || !c_pkState)
					SkipDrawLogged(SKIP_BUFFER, c_pkState ? c_pkState->dwFVF : 0, 0x400);
				else
				{
					t.m_uEpoch = c_pkState->uVersionEpoch;
					SXlatDrawCommand c;
					ResolveSlotDraw(s.kDraw, a, &c);
					TranslateDrawTimed(c);
				}
				t.m_pkPassRecord = nullptr;
				t.m_uVertexProgram = XLAT_VP_NONE;
				t.m_pfVertexConstants = nullptr;
				break;
			}
			case XLAT_SLOT_PUSH_TARGET: ApplyPushRenderTarget(s.kOp.wTarget, s.kOp.bTargetNoAlpha != 0); break;
			case XLAT_SLOT_POP_TARGET:  ApplyPopRenderTarget(); break;
			case XLAT_SLOT_CLEAR:
				if (!t.m_kPass.bBackBufferPushed)
					OpenView(s.kOp.kClearViewport, s.kOp.wClearFlags, s.kOp.dwClearRGBA, s.kOp.fClearDepth);
				break;
			case XLAT_SLOT_PUSH_REGION: ApplyPushRegion(s.kOp.iRegion); break;
			case XLAT_SLOT_POP_REGION:  ApplyPopRegion(); break;
			case XLAT_SLOT_RECT_READ:   ApplyRectRead(s.kOp.iReadRecord, s.kOp.kClearViewport); break;
			case XLAT_SLOT_WORLD_SCREEN_BEGIN: ++t.m_iWorldScreenDepth; break;
			case XLAT_SLOT_WORLD_SCREEN_END:   --t.m_iWorldScreenDepth; break;
			default: break;
			}
		}


		bool TryTakeConsumer(CXlatRing& r)
		{
			uint32_t uFree = 0;
			return r.m_uConsumer.load(std::memory_order_relaxed) == 0 &&
			       r.m_uConsumer.compare_exchange_strong(uFree, 1, std::memory_order_acquire, std::memory_order_relaxed);
		}

		void ReleaseConsumer(CXlatRing& r)
		{
			r.m_uConsumer.store(0, std::memory_order_seq_cst);
			if (r.m_uConsumerWaiters.load(std::memory_order_seq_cst) > 0)
				r.m_uConsumer.notify_all();
		}

		// Returns once the consumer word has been free (it may be taken again by then): a short
		// spin, then a sleep on the word.
		void AwaitConsumerRelease(CXlatRing& r)
		{
			for (int i = 0; i < CXlatRing::SPIN_ROUNDS; ++i)
			{
				if (r.m_uConsumer.load(std::memory_order_relaxed) == 0)
					return;
				platform::SpinPause();
			}
			r.m_uConsumerWaiters.fetch_add(1, std::memory_order_seq_cst);
			if (r.m_uConsumer.load(std::memory_order_seq_cst) != 0)
				r.m_uConsumer.wait(1, std::memory_order_acquire);
			r.m_uConsumerWaiters.fetch_sub(1, std::memory_order_relaxed);
		}

		// Executes the slots from the consumed count up to qwEnd (published), holding the consumer word.
		uint64_t ExecuteRun(CXlatRing& r, uint64_t qwEnd)
		{
			uint64_t i = r.m_qwConsumed.load(std::memory_order_relaxed);
			const uint64_t c_qwFirst = i;
			for (; i < qwEnd; ++i)
			{
				ExecuteSlot(r.m_pkSlots[i % CXlatRing::SLOTS]);
				r.m_qwConsumed.store(i + 1, std::memory_order_release);
			}
			return i - c_qwFirst;
		}

		// Returns when the consumed count reaches the target, publishing first so that every slot
		// the caller waits for is there. The main thread executes the slots itself whenever the
		// worker is not inside a run; otherwise it sleeps until the worker ends its run.
		void WaitForConsumed(CXlatRing& r, uint64_t qwTarget)
		{
			if (r.m_qwConsumed.load(std::memory_order_acquire) >= qwTarget)
				return;
			if (r.m_qwPublishedOwn < r.m_qwProduced)
				Publish(r);
			while (r.m_qwConsumed.load(std::memory_order_acquire) < qwTarget)
			{
				if (TryTakeConsumer(r))
				{
					r.m_qwMainExecuted += ExecuteRun(r, std::max(qwTarget, r.m_qwConsumed.load(std::memory_order_relaxed)));
					ReleaseConsumer(r);
					return;
				}
				AwaitConsumerRelease(r);
			}
		}

		void TranslationThreadMain()
		{
			CXlatRing& r = Ring();
			// The worker records through the encoder taken for it at start, handed back when it ends.
			bgfx::Encoder* pkOwn = Translator().m_pkEncoder;
			// A fault here (its stack's guard page too) reaches the crash report on a stack of its own.
			platform::GiveThreadFaultStack();
			const uint64_t qwSpinTicks = std::max<uint64_t>(ProfileTicksPerSecond() / 20000, 1);
			for (;;)
			{
				uint64_t e = r.m_qwPublished.load(std::memory_order_acquire);
				if (r.m_qwConsumed.load(std::memory_order_acquire) < e)
				{
					// A run under the consumer word; the main thread may have executed some of
					// these slots itself (the run starts from the consumed count).
					if (!TryTakeConsumer(r))
					{
						AwaitConsumerRelease(r);
						continue;
					}
					ExecuteRun(r, std::min(e, r.m_qwConsumed.load(std::memory_order_relaxed) + CXlatRing::CONSUMER_RUN));
					ReleaseConsumer(r);
					continue;
				}
				// Nothing published: spin (without yielding) for a twentieth of a millisecond, then sleep.
				const uint64_t i = e;
				const uint64_t qwStart = ProfileNow();
				while (e == i && !r.m_bStop.load(std::memory_order_acquire) && ProfileNow() - qwStart < qwSpinTicks)
				{
					platform::SpinPause();
					e = r.m_qwPublished.load(std::memory_order_acquire);
				}
				if (e != i)
					continue;
				std::unique_lock<std::mutex> kLock(r.m_kMutex);
				r.m_bWorkerWaiting.store(true, std::memory_order_seq_cst);
				r.m_kWake.wait(kLock, [&] {
					return r.m_bStop.load(std::memory_order_acquire) || r.m_qwPublished.load(std::memory_order_acquire) != i;
				});
				r.m_bWorkerWaiting.store(false, std::memory_order_release);
				if (r.m_bStop.load(std::memory_order_acquire) && r.m_qwPublished.load(std::memory_order_acquire) == i &&
				    r.m_qwConsumed.load(std::memory_order_acquire) >= i)
				{
					bgfx::end(pkOwn);
					platform::ReleaseThreadFaultStack();
					return;
				}
			}
		}
	}

	bool IsTranslationThreadOn() { return Ring().m_bOn; }
	bool IsRecording() { return Ring().m_bOn && State().bInFrame; }

	void StartTranslationThread()
	{
		CXlatRing& r = Ring();
		if (r.m_bOn)
			return;
		const int iSwitch = ReadIniInt("bgfx.ini", "bgfx", "K4_XLAT_THREAD", 1);
		if (iSwitch != 1)
		{
			TraceDebugError("[BGFX] ceviri thread'i kapali (K4_XLAT_THREAD=0): ceviri ana thread'de");
			return;
		}
		// Neither cleared nor constructed: a slot is written (its kind and what that kind reads)
		// before it is published, so the ring's pages are touched only as far as the frames
		// reach. A slot is a plain aggregate, whose life begins in the storage itself; the ring
		// lives to the end of the process.
		static_assert(std::is_aggregate_v<SXlatRingSlot> && std::is_trivially_destructible_v<SXlatRingSlot>, "a slot must need no construction");
		if (!r.m_pkSlots)
		{
			r.m_pkSlots = static_cast<SXlatRingSlot*>(std::aligned_alloc(alignof(SXlatRingSlot), sizeof(SXlatRingSlot) * CXlatRing::SLOTS));
			if (!r.m_pkSlots)
			{
				TraceError("[BGFX] ceviri halkasi icin bellek yok: ceviri ana thread'de");
				return;
			}
		}
		// The counts go on from the last run (all three are equal after a stop): stamps that
		// buffers and textures kept from it are already passed.
		r.m_bStop.store(false);
		r.m_bWorkerWaiting.store(false);
		r.m_uSlotWaits = 0;
		r.m_dSlotWaitMs = 0.0;
		r.m_uSpaceWaits = 0;
		r.m_bOn = true;
		Translator().m_pkEncoder = bgfx::begin(true);	// the worker's own encoder
		r.m_kThread = std::thread(TranslationThreadMain);
		TraceDebugError("[BGFX] ceviri thread'i acik (K4_XLAT_THREAD): D3D->bgfx cevirisi isci thread'de, halka %u komut", unsigned(CXlatRing::SLOTS));
	}

	void StopTranslationThread()
	{
		CXlatRing& r = Ring();
		if (!r.m_bOn)
			return;
		WaitTranslationIdle();
		{
			std::lock_guard<std::mutex> kLock(r.m_kMutex);
			r.m_bStop.store(true, std::memory_order_release);
			r.m_kWake.notify_one();
		}
		r.m_kThread.join();
		r.m_bOn = false;
		Translator().m_pkEncoder = bgfx::begin();	// from now on the main thread translates
	}

	SXlatRingSlot* AllocRingSlot(uint8_t bKind)
	{
		CXlatRing& r = Ring();
		const uint64_t n = r.m_qwProduced;
		// The slot is free once the consumed count has passed its last use; the count is read
		// from the worker's line only when the copy last read does not show that yet.
		if (n >= CXlatRing::SLOTS && r.m_qwConsumedSeen < n - (CXlatRing::SLOTS - 1))
		{
			const uint64_t qwNeed = n - (CXlatRing::SLOTS - 1);
			r.m_qwConsumedSeen = r.m_qwConsumed.load(std::memory_order_acquire);
			if (r.m_qwConsumedSeen < qwNeed)
			{
				r.m_uSpaceWaits++;
				WaitForConsumed(r, qwNeed);
				r.m_qwConsumedSeen = r.m_qwConsumed.load(std::memory_order_acquire);
			}
		}
		SXlatRingSlot* s = &r.m_pkSlots[n % CXlatRing::SLOTS];
		s->bKind = bKind;
		return s;
	}

	uint64_t CommitRingSlot()
	{
		CXlatRing& r = Ring();
		++r.m_qwProduced;
		// A slot a few ahead, asked for with the intent to write: its lines (last read by the
		// worker a ring ago) arrive while the draws before it are recorded.
		const SXlatRingSlot* c_pkAhead = &r.m_pkSlots[(r.m_qwProduced + 3) % CXlatRing::SLOTS];
		for (size_t i = 0; i < sizeof(SXlatRingSlot); i += 64)
			PrefetchForWrite(reinterpret_cast<const char*>(c_pkAhead) + i);
		if (r.m_qwProduced - r.m_qwPublishedOwn >= CXlatRing::PUBLISH_BATCH)
			Publish(r);
		return r.m_qwProduced;
	}

	void WaitTranslationIdle()
	{
		CXlatRing& r = Ring();
		if (!r.m_bOn)
			return;
		WaitForConsumed(r, r.m_qwProduced);
	}

	void WaitForSlot(uint64_t qwStamp)
	{
		CXlatRing& r = Ring();
		if (!r.m_bOn || qwStamp == 0 || r.m_qwConsumed.load(std::memory_order_acquire) >= qwStamp)
			return;
		const uint64_t qwStart = ProfileNow();
		WaitForConsumed(r, qwStamp);
		r.m_uSlotWaits++;
		r.m_dSlotWaitMs += double(ProfileNow() - qwStart) * 1000.0 / double(ProfileTicksPerSecond());
	}

	void EnqueueDraw(const SXlatDrawCommand& c, const SXlatDrawRequest& r, const SObservedVersions& c_rkVersions)
	{
		CXlatFrontEnd& f = Front();
		const bool bKeepVertexPointer = r.bKeepVertices;
		SXlatRingSlot* s = AllocRingSlot(XLAT_SLOT_DRAW);
		FreezeDraw(c, bKeepVertexPointer, c_rkVersions, &s->kDraw);
		TArenaRef uPassRecord = 0;
		const bool bProgram = r.uVertexProgram != XLAT_VP_NONE && r.pVertexConstants;
		if ((r.pInstances && r.uInstanceCount) || r.pTerrainPass || bProgram)
		{
			if (SXlatSlotExtra* e = SlotExtra(f.m_kArena, &s->kDraw))
			{
				if (r.pInstances && r.uInstanceCount)
				{
					e->c_pvFrameInstances = r.pInstances;
					e->uInstanceCount = r.uInstanceCount;
				}
				if (r.pTerrainPass)
					uPassRecord = e->uPassRecord = f.m_kArena.Copy(r.pTerrainPass, kPassRecordBytes);
				if (bProgram)
				{
					e->uVertexConstants = f.m_kArena.Copy(r.pVertexConstants + 4 * XLAT_VP_FIRST_REGISTER, XLAT_VP_REGISTERS * 16);
					e->uVertexProgram = r.uVertexProgram;
					if (!e->uVertexConstants)
						s->kDraw.bCopyMisfit = true;
				}
			}
			else
				s->kDraw.bCopyMisfit = true;
		}
		const bool bConverted = s->kDraw.bConverted;
		if (f.m_bMeasuredFrame)
		{
			if (bConverted)
				f.m_uSmallBufferToUser++;
			else if (c.iKind == XLAT_DRAW_USER || c.iKind == XLAT_DRAW_INDEXED_USER)
				(bKeepVertexPointer ? f.m_uRecordedNoCopy : f.m_uRecordedCopy)++;
		}
		SBgfxBuffer* pkStream = s->kDraw.pStreamBuffer;
		SBgfxBuffer* pkIndices = s->kDraw.pIndexBuffer;
		SBgfxTexture* apTex[2] = {s->kDraw.apTextures[0], s->kDraw.apTextures[1]};
		const uint64_t qwStamp = CommitRingSlot();
		// Every resource the slot reads waits for this stamp before it goes.
		if (!bConverted)
		{
			if (pkStream)
				Obj(pkStream)->m_qwLastRingSeq = qwStamp;
			if (pkIndices)
				Obj(pkIndices)->m_qwLastRingSeq = qwStamp;
		}
		for (SBgfxTexture* t : apTex)
			if (t)
				Obj(t)->m_qwLastRingSeq = qwStamp;
		StampPassTextures(f.m_kArena.Resolve(uPassRecord), qwStamp);
	}

	void RecordTargetPush(uint16_t wTarget, bool bNoAlpha, SBgfxTexture* pkTarget)
	{
		SXlatRingSlot* s = AllocRingSlot(XLAT_SLOT_PUSH_TARGET);
		s->kOp.wTarget = wTarget;
		s->kOp.bTargetNoAlpha = bNoAlpha ? 1 : 0;
		const uint64_t qwStamp = CommitRingSlot();
		if (pkTarget)
			Obj(pkTarget)->m_qwLastRingSeq = qwStamp;
	}

	void RecordTargetPop()
	{
		AllocRingSlot(XLAT_SLOT_POP_TARGET);
		CommitRingSlot();
	}

	void RecordClear(const SBgfxViewport& c_rkViewport, uint16_t wFlags, uint32_t dwRGBA, float fDepth)
	{
		SXlatRingSlot* s = AllocRingSlot(XLAT_SLOT_CLEAR);
		s->kOp.kClearViewport = c_rkViewport;
		s->kOp.wClearFlags = wFlags;
		s->kOp.dwClearRGBA = dwRGBA;
		s->kOp.fClearDepth = fDepth;
		CommitRingSlot();
	}

	void RecordRectRead(int iRecord, const SBgfxViewport& c_rkTarget)
	{
		SXlatRingSlot* s = AllocRingSlot(XLAT_SLOT_RECT_READ);
		s->kOp.iReadRecord = iRecord;
		s->kOp.kClearViewport = c_rkTarget;
		CommitRingSlot();
	}

	void RecordWorldScreenDraws(bool bBegin)
	{
		AllocRingSlot(bBegin ? XLAT_SLOT_WORLD_SCREEN_BEGIN : XLAT_SLOT_WORLD_SCREEN_END);
		CommitRingSlot();
	}

	void RecordRegion(bool bPush, int iRegion)
	{
		SXlatRingSlot* s = AllocRingSlot(bPush ? XLAT_SLOT_PUSH_REGION : XLAT_SLOT_POP_REGION);
		s->kOp.iRegion = iRegion;
		CommitRingSlot();
	}
}
