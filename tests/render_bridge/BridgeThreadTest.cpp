// The translation worker on a running layer: the ring's edge cases (a frame larger than the
// ring, the frame end's drain, stamps on released buffers, stop with queued slots, the back-buffer
// push, nested regions, a rectangle read placed among the draws) and the same picture with the
// worker on and off. This program is labelled "tsan" and runs clean under ThreadSanitizer
// (LP_NUM_THREADS=0 for llvmpipe).
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"

#include "tests/render_bridge/RawDrawStates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
	struct SVertex { float x, y, z; uint32_t dwColor; };

	struct SShot { std::vector<uint8_t> vecRGB; uint32_t w = 0, h = 0; int iCalls = 0; };
	SShot g_kShot;
	bool SaveShot(const char*, const uint8_t* c_pRGB, uint32_t w, uint32_t h)
	{
		g_kShot.vecRGB.assign(c_pRGB, c_pRGB + size_t(w) * h * 3);
		g_kShot.w = w;
		g_kShot.h = h;
		g_kShot.iCalls++;
		return true;
	}

	class BridgeWorker : public ::testing::Test, protected k4test::SRawDrawStates
	{
	protected:
		uint32_t m_uVersion = 10;

		void SetUp() override
		{
			ResetRawDrawStates();
			std::remove("bgfx.ini");
		}
		void TearDown() override
		{
			Bgfx::Shutdown();
			std::remove("bgfx.ini");
		}
		static void WorkerSwitch(int iValue)
		{
			FILE* fp = std::fopen("bgfx.ini", "w");
			ASSERT_NE(fp, nullptr);
			std::fprintf(fp, "[bgfx]\nK4_XLAT_THREAD=%d\n", iValue);
			std::fclose(fp);
		}
		void Start(int iWorker = 1)
		{
			if (iWorker != 1)
				WorkerSwitch(iWorker);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			ASSERT_EQ(Bgfx::IsTranslationThreadOn(), iWorker == 1);
		}
		// The recorded draw of the state cache: the state blocks, changed as the test says.
		SXlatDrawCommand Command(int32_t iKind)
		{
			SXlatDrawCommand c{};
			c.iKind = iKind;
			c.ePrimType = D3DPT_TRIANGLELIST;
			c.uPrimCount = 1;
			c.pRenderStates = m_adwRS;
			for (int i = 0; i < 3; ++i) c.apStageStates[i] = m_adwStage[i];
			for (int i = 0; i < 2; ++i) c.apSamplerStates[i] = m_adwSampler[i];
			c.pWorld = c.pView = c.pProjection = m_afIdentity;
			c.pMaterial = &m_kMaterial;
			c.dwFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
			for (uint32_t i = 0; i < 6; ++i) c.auVersions[i] = m_uVersion + i;
			Bgfx::GetCurrentViewport(&c.viewport);
			return c;
		}
		void DrawUser(const SVertex* c_pk)
		{
			SXlatDrawCommand c = Command(XLAT_DRAW_USER);
			c.pVertexData = c_pk;
			c.uVertexStride = sizeof(SVertex);
			Bgfx::SubmitDraw(c);
		}
		void DrawBuffer(SBgfxBuffer* pk)
		{
			SXlatDrawCommand c = Command(XLAT_DRAW_STREAM);
			c.pStreamBuffer = pk;
			c.uStreamStride = sizeof(SVertex);
			Bgfx::SubmitDraw(c);
		}
		// A triangle covering the left (or right) half of the target, in clip space.
		static void HalfTriangle(bool bLeft, uint32_t dwColor, SVertex* pk)
		{
			const float x0 = bLeft ? -1.0f : 0.0f, x1 = bLeft ? 0.0f : 1.0f;
			pk[0] = SVertex{x0, -1.0f, 0.5f, dwColor};
			pk[1] = SVertex{x0, 3.0f, 0.5f, dwColor};
			pk[2] = SVertex{x1 + (x1 - x0), -1.0f, 0.5f, dwColor};
		}
		static const uint8_t* Pixel(uint32_t x, uint32_t y) { return &g_kShot.vecRGB[(size_t(y) * g_kShot.w + x) * 3]; }
		static Bgfx::CXlatRing& Ring() { return Bgfx::Front().m_kRing; }
	};

	TEST_F(BridgeWorker, SwitchOtherThanOneTranslatesEveryOperationAtOnce)
	{
		Start(0);
		const uint64_t qwProduced = Ring().m_qwProduced;
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		SVertex ak[3];
		HalfTriangle(true, 0xFFFF0000, ak);
		DrawUser(ak);
		EXPECT_EQ(Bgfx::MutableCounters().uSubmitted, 1u);	// the translator's own count, no wait
		Bgfx::PushRenderTarget(nullptr);
		DrawUser(ak);
		EXPECT_EQ(Bgfx::MutableCounters().auSkips[Bgfx::SKIP_RT], 1u);
		Bgfx::PopRenderTarget();
		const uint32_t uViews = Bgfx::MutableCounters().uViews;
		Bgfx::Clear(3, 0xFF000000, 1.0f);
		EXPECT_EQ(Bgfx::MutableCounters().uViews, uViews + 1);
		Bgfx::BeginPhase("a");
		EXPECT_EQ(Bgfx::Translator().m_iRegionDepth, 1);
		Bgfx::EndPhase();
		Bgfx::EndFrame();
		EXPECT_EQ(Ring().m_qwProduced, qwProduced);	// nothing went through the ring
	}

	TEST_F(BridgeWorker, FortyThousandDrawsInOneFrameWaitForRingSpaceAndComplete)
	{
		Start();
		std::vector<SVertex> vec(3 * 40000);
		for (size_t i = 0; i < 40000; ++i)
			HalfTriangle(i % 2 == 0, 0xFF000000 | uint32_t(i), &vec[i * 3]);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		for (size_t i = 0; i < 40000; ++i)
			DrawUser(&vec[i * 3]);
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 40000u);
		EXPECT_EQ(Ring().m_qwConsumed.load(), Ring().m_qwProduced);
	}

	// Measured frames with the parts timed: the worker counts per draw and times each part, the
	// main thread its recording; both read at the frame end give what the inline path gives.
	TEST_F(BridgeWorker, MeasuredFramesCountTheSameStatisticsOnTheWorkerAsInline)
	{
		Bgfx::SDrawStatistics akStats[2];
		for (int iWorker = 0; iWorker < 2; ++iWorker)
		{
			FILE* fp = std::fopen("bgfx.ini", "w");
			ASSERT_NE(fp, nullptr);
			std::fprintf(fp, "[bgfx]\nK4_XLAT_THREAD=%d\nK4_BGFX_PHASES=1\n", iWorker);
			std::fclose(fp);
			ASSERT_TRUE(Bgfx::Init(nullptr, 64, 64, true));
			ASSERT_EQ(Bgfx::IsTranslationThreadOn(), iWorker == 1);
			SVertex ak[3];
			HalfTriangle(true, 0xFF00FF00, ak);
			for (int iFrame = 0; iFrame < 3; ++iFrame)
			{
				Bgfx::BeginFrame();
				m_adwRS[D3DRS_ALPHABLENDENABLE] = 0;
				m_uVersion = 10;
				for (int i = 0; i < 100; ++i)
				{
					if (i == 50)
					{
						m_adwRS[D3DRS_ALPHABLENDENABLE] = 1;	// one state break
						m_uVersion = 20;
					}
					DrawUser(ak);
				}
				Bgfx::EndFrame();
			}
			akStats[iWorker] = Bgfx::Bridge().m_kStats.kDraws;
			Bgfx::Shutdown();
			ResetRawDrawStates();
		}
		for (const Bgfx::SDrawStatistics& d : akStats)
		{
			EXPECT_TRUE(d.bMeasured);
			EXPECT_EQ(d.auVariants[0], 100u);	// "pd"
			EXPECT_EQ(d.auBreaks[Bgfx::BREAK_STATE], 1u);
			EXPECT_EQ(d.uUpDraws, 100u);
			EXPECT_EQ(d.uUpMergeable, 98u);
			EXPECT_EQ(d.uMatrixLookups, 200u);
		}
		EXPECT_EQ(akStats[0].uMatrixHits, akStats[1].uMatrixHits);
	}

	TEST_F(BridgeWorker, TenDrawsWaitUnpublishedUntilTheFrameEnd)
	{
		Start();
		SVertex ak[3];
		HalfTriangle(true, 0xFF00FF00, ak);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		const uint64_t qwBefore = Ring().m_qwConsumed.load();
		ASSERT_EQ(Ring().m_qwPublished.load(), qwBefore);
		for (int i = 0; i < 10; ++i)
			DrawUser(ak);
		EXPECT_EQ(Ring().m_qwProduced, qwBefore + 10);
		EXPECT_EQ(Ring().m_qwPublished.load(), qwBefore);	// fewer than 64: not yet visible to the worker
		Bgfx::EndFrame();
		EXPECT_EQ(Ring().m_qwConsumed.load(), qwBefore + 10);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 10u);
	}

	// The frame end's wait while another thread is inside a run (the consumer word held here, as
	// the worker holds it): nothing is executed beside that run, the wait sleeps until the run
	// ends and then the slots are executed, in order, by whichever thread takes the word. With the
	// word free, the waiting main thread executes what the worker has not reached.
	TEST_F(BridgeWorker, TheFrameEndWaitsForARunInProgressAndThenExecutesTheRestItself)
	{
		Start();
		SVertex ak[3];
		HalfTriangle(true, 0xFF00FF00, ak);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		const uint64_t c_qwBefore = Ring().m_qwConsumed.load();
		uint32_t uFree = 0;
		ASSERT_TRUE(Ring().m_uConsumer.compare_exchange_strong(uFree, 1));
		for (int i = 0; i < 100; ++i)
			DrawUser(ak);
		std::atomic<uint64_t> qwConsumedAtRelease{0};
		std::thread kRun([&] {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));	// the frame end is asleep by now
			qwConsumedAtRelease = Ring().m_qwConsumed.load();
			Ring().m_uConsumer.store(0);
			Ring().m_uConsumer.notify_all();
		});
		Bgfx::EndFrame();
		kRun.join();
		EXPECT_EQ(qwConsumedAtRelease.load(), c_qwBefore) << "a slot was executed beside the run in progress";
		EXPECT_EQ(Ring().m_qwConsumed.load(), c_qwBefore + 100);
		EXPECT_EQ(Ring().m_uConsumer.load(), 0u);
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 100u);

		// A stamp wait with the worker asleep: the main thread takes the word, and every slot
		// up to the stamp is executed once whoever ran it.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));	// the worker goes to sleep
		SBgfxBuffer* pk = SBgfxBuffer::CreateVertexBuffer(3 * sizeof(SVertex), D3DFVF_XYZ | D3DFVF_DIFFUSE);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		for (int i = 0; i < 10; ++i)
			DrawBuffer(pk);
		const uint64_t c_qwMainBefore = Ring().m_qwMainExecuted;
		EXPECT_EQ(pk->Release(), 0u);
		EXPECT_GE(Ring().m_qwConsumed.load(), Ring().m_qwProduced);
		EXPECT_LE(Ring().m_qwMainExecuted - c_qwMainBefore, 10u);
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 10u);
	}

	TEST_F(BridgeWorker, ABufferReleasedRightAfterItsDrawGoesOnlyAfterTheWorkerPassedIt)
	{
		Start();
		SBgfxBuffer* pk = SBgfxBuffer::CreateVertexBuffer(3 * sizeof(SVertex), D3DFVF_XYZ | D3DFVF_DIFFUSE);
		void* pv = nullptr;
		ASSERT_EQ(pk->Lock(0, 0, &pv), 0);
		HalfTriangle(true, 0xFF0000FF, static_cast<SVertex*>(pv));
		pk->Unlock();
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		DrawBuffer(pk);
		EXPECT_EQ(Bgfx::Obj(pk)->m_qwLastRingSeq, Ring().m_qwProduced);	// stamped with its slot
		EXPECT_EQ(pk->Release(), 0u);	// waits until the worker translated the draw
		EXPECT_GE(Ring().m_qwConsumed.load(), Ring().m_qwProduced);
		EXPECT_EQ(Ring().m_uSlotWaits, 1u);
		Bgfx::EndFrame();
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, 1u);
		EXPECT_EQ(Bgfx::GetDrawCounters().auSkips[Bgfx::SKIP_BUFFER], 0u);
	}

	TEST_F(BridgeWorker, StampsOfAnEarlierRunAreAlreadyPassedAfterARestart)
	{
		Start();
		SBgfxBuffer* pk = SBgfxBuffer::CreateVertexBuffer(3 * sizeof(SVertex), D3DFVF_XYZ | D3DFVF_DIFFUSE);
		Bgfx::BeginFrame();
		for (int i = 0; i < 100; ++i)
			DrawBuffer(pk);
		Bgfx::EndFrame();
		const uint64_t qwStamp = Bgfx::Obj(pk)->m_qwLastRingSeq;
		Bgfx::Shutdown();
		Start();
		EXPECT_GE(Ring().m_qwConsumed.load(), qwStamp);
		void* pv = nullptr;
		EXPECT_EQ(pk->Lock(0, 0, &pv), 0);	// returns at once
		pk->Unlock();
		EXPECT_EQ(pk->Release(), 0u);
	}

	TEST_F(BridgeWorker, StoppingWithQueuedSlotsExecutesThemFirst)
	{
		Start();
		SVertex ak[3];
		HalfTriangle(false, 0xFFFFFFFF, ak);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		for (int i = 0; i < 20; ++i)
			DrawUser(ak);
		Bgfx::StopTranslationThread();
		EXPECT_FALSE(Bgfx::IsTranslationThreadOn());
		EXPECT_EQ(Bgfx::MutableCounters().uSubmitted, 20u);
		DrawUser(ak);	// from now on on this thread
		EXPECT_EQ(Bgfx::MutableCounters().uSubmitted, 21u);
		Bgfx::EndFrame();
	}

	TEST_F(BridgeWorker, ABackBufferPushSkipsDrawsAndClearsUntilItsPop)
	{
		Start();
		SVertex ak[3];
		HalfTriangle(true, 0xFF00FFFF, ak);
		Bgfx::ResetDrawCounters();
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF000000, 1.0f);
		Bgfx::PushRenderTarget(nullptr);
		DrawUser(ak);
		Bgfx::Clear(3, 0xFF000000, 1.0f);
		Bgfx::PopRenderTarget();
		DrawUser(ak);
		Bgfx::Clear(3, 0xFF000000, 1.0f);
		Bgfx::EndFrame();
		const Bgfx::SDrawCounters& k = Bgfx::GetDrawCounters();
		EXPECT_EQ(k.auSkips[Bgfx::SKIP_RT], 1u);
		EXPECT_EQ(k.uSubmitted, 1u);
		EXPECT_EQ(k.uViews, 3u);	// the first clear, the draw after the pop, the last clear
	}

	TEST_F(BridgeWorker, NineNestedRegionsCountTheNinthWithoutItsIndex)
	{
		Start();
		SVertex ak[3];
		HalfTriangle(true, 0xFF123456, ak);
		static const char* const s_aszNames[9] = {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
		Bgfx::CBgfxBridge& b = Bgfx::Bridge();
		const Bgfx::CXlatTranslator& t = b.m_kTranslator;
		// The regions' counts run on over the process (the statistics dump empties them).
		uint32_t auOwnBefore[Bgfx::MAX_REGIONS], auDrawsBefore[Bgfx::MAX_REGIONS];
		std::memcpy(auOwnBefore, t.m_auRegionOwnDraws, sizeof(auOwnBefore));
		std::memcpy(auDrawsBefore, t.m_auRegionDraws, sizeof(auDrawsBefore));
		Bgfx::BeginFrame();
		for (const char* c_sz : s_aszNames)
			Bgfx::BeginPhase(c_sz);
		DrawUser(ak);	// at depth 9: no region of its own
		Bgfx::EndPhase();
		DrawUser(ak);	// at depth 8: region "w8"
		for (int i = 0; i < 8; ++i)
			Bgfx::EndPhase();
		Bgfx::EndFrame();
		auto Index = [&](const char* c_sz) {
			for (uint32_t i = 0; i < b.m_uRegionCount; ++i)
				if (std::strcmp(b.m_akRegions[i].szName, c_sz) == 0)
					return int(i);
			return -1;
		};
		ASSERT_GE(Index("w9"), 0);
		EXPECT_EQ(t.m_auRegionOwnDraws[Index("w9")] - auOwnBefore[Index("w9")], 0u);
		EXPECT_EQ(t.m_auRegionOwnDraws[Index("w8")] - auOwnBefore[Index("w8")], 1u);
		EXPECT_EQ(t.m_auRegionDraws[Index("w1")] - auDrawsBefore[Index("w1")], 1u);	// the draw at depth 8; the one at depth 9 is charged to no region
		EXPECT_EQ(t.m_iRegionDepth, 0);
	}

	TEST_F(BridgeWorker, ACopyOnRecordBufferOverwrittenAfterItsDrawStillDrawsTheOldVertices)
	{
		Start();
		SBgfxBuffer* pk = SBgfxBuffer::CreateVertexBuffer(3 * sizeof(SVertex), D3DFVF_XYZ | D3DFVF_DIFFUSE);
		pk->SetCopyOnRecord();
		void* pv = nullptr;
		g_kShot = SShot{};
		Bgfx::RequestScreenShot("cor.jpg", SaveShot);
		Bgfx::BeginFrame();
		Bgfx::Clear(3, 0xFF000000, 1.0f);
		ASSERT_EQ(pk->Lock(0, 0, &pv), 0);
		HalfTriangle(true, 0xFFFF0000, static_cast<SVertex*>(pv));
		pk->Unlock();
		DrawBuffer(pk);
		ASSERT_EQ(pk->Lock(0, 0, &pv), 0);	// no wait: the queued draw holds a copy
		HalfTriangle(false, 0xFF00FF00, static_cast<SVertex*>(pv));
		pk->Unlock();
		EXPECT_EQ(Ring().m_uSlotWaits, 0u);
		Bgfx::EndFrame();
		ASSERT_EQ(g_kShot.iCalls, 1);
		EXPECT_EQ(Pixel(8, 32)[0], 255);	// red on the left
		EXPECT_EQ(Pixel(56, 32)[1], 0);		// nothing green on the right
		pk->Release();
	}

	std::atomic<int> g_iQuits{0};
	void OnQuit() { ++g_iQuits; }

	TEST_F(BridgeWorker, ARectangleReadIsPlacedByTheWorkerBetweenTheDrawsAroundIt)
	{
		Start();
		SVertex akLeft[3], akRight[3];
		HalfTriangle(true, 0xFFFF0000, akLeft);
		HalfTriangle(false, 0xFF00FF00, akRight);
		uint32_t auTickets[4] = {};
		for (uint32_t& u : auTickets)
		{
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF0000FF, 1.0f);
			DrawUser(akLeft);
			u = Bgfx::RequestRectRead(28, 0, 8, 8, Bgfx::RECT_READ_COLOR);
			DrawUser(akRight);
			Bgfx::EndFrame();
		}
		EXPECT_EQ(Bgfx::TakeRectRead(auTickets[3], nullptr), Bgfx::RECT_READ_PENDING);
		for (int i = 0; i < 3; ++i)
		{
			Bgfx::SRectRead k;
			ASSERT_EQ(Bgfx::TakeRectRead(auTickets[i], &k), Bgfx::RECT_READ_READY) << i;
			ASSERT_EQ(k.vecColor.size(), 64u);
			EXPECT_EQ(k.vecColor[8 * 4 + 0], 0xFFFF0000u) << "left of the middle: the first draw";
			EXPECT_EQ(k.vecColor[8 * 4 + 7], 0xFF0000FFu) << "right of it: the clear, not the later draw";
		}
	}

	TEST_F(BridgeWorker, AFatalReportFromAnotherThreadFailsTheBridgeAndRaisesTheHookOnce)
	{
		Start();
		Bgfx::SetQuitHook(OnQuit);
		g_iQuits = 0;
		testing::internal::CaptureStderr();
		std::thread a([] { Bgfx::GetCallback().fatal("w.cpp", 1, bgfx::Fatal::DeviceLost, "from the worker"); });
		std::thread b([] { Bgfx::GetCallback().fatal("w.cpp", 2, bgfx::Fatal::DeviceLost, "and again"); });
		a.join();
		b.join();
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Bgfx::HasFailed());
		EXPECT_EQ(g_iQuits.load(), 1);
		Bgfx::SetQuitHook(nullptr);
		// The box is shown by the main thread, once.
		EXPECT_TRUE(Bgfx::ShowPendingFatalMessage());
		EXPECT_FALSE(Bgfx::ShowPendingFatalMessage());
	}

	// One scene of clears, targets, regions and draws of several states: the worker and the
	// main thread draw it to the same pixels.
	class BridgeWorkerScene : public BridgeWorker
	{
	protected:
		std::vector<uint8_t> Render(int iWorker)
		{
			Start(iWorker);
			SBgfxTexture* pkTarget = Bgfx::CreateRenderTargetFrameBuffer(32, 32, 21);
			g_kShot = SShot{};
			Bgfx::RequestScreenShot("scene.jpg", SaveShot);
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF102030, 1.0f);
			SVertex akLeft[3], akRight[3];
			HalfTriangle(true, 0xFFFF8000, akLeft);
			HalfTriangle(false, 0x800080FF, akRight);
			Bgfx::BeginPhase("scene");
			DrawUser(akLeft);
			m_adwRS[D3DRS_ALPHABLENDENABLE] = 1;
			m_adwRS[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
			m_adwRS[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
			++m_uVersion;
			DrawUser(akRight);
			Bgfx::PushRenderTarget(pkTarget);
			Bgfx::Clear(3, 0xFF00FF00, 1.0f);
			DrawUser(akLeft);
			Bgfx::PopRenderTarget();
			m_adwRS[D3DRS_ALPHABLENDENABLE] = 0;
			++m_uVersion;
			SVertex akBottom[3] = {{-1, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}, {0, -0.5f, 0.5f, 0xFFFFFFFF}};
			DrawUser(akBottom);
			Bgfx::EndPhase();
			Bgfx::EndFrame();
			pkTarget->Release();
			Bgfx::Shutdown();
			EXPECT_EQ(g_kShot.iCalls, 1);
			return g_kShot.vecRGB;
		}
	};

	TEST_F(BridgeWorkerScene, TheWorkerDrawsTheSamePixelsAsTheMainThread)
	{
		const std::vector<uint8_t> vecOn = Render(1);
		SetUp();
		const std::vector<uint8_t> vecOff = Render(0);
		ASSERT_EQ(vecOn.size(), size_t(64 * 64 * 3));
		EXPECT_TRUE(vecOn == vecOff);
		EXPECT_EQ(vecOn[(32 * 64 + 8) * 3 + 0], 255);	// the opaque orange half was drawn
	}
}

namespace
{
	// A skinned crowd (batched), a merged effect mesh (instanced) and a terrain patch (the terrain
	// batch, its pass record copied per slot): the worker draws the same pixels as the main thread.
	class BridgeWorkerInstancing : public BridgeWorker
	{
	protected:
		struct SSkinVertex { float x, y, z; uint8_t w[4], i[4]; float nx, ny, nz, u, v; };
		struct SPTVertex { float x, y, z, u, v; };
		struct SPNVertex { float x, y, z, nx, ny, nz; };

		static void Fill(SBgfxBuffer* b, const void* c_pv, uint32_t uBytes)
		{
			void* pv = nullptr;
			ASSERT_EQ(b->Lock(0, uBytes, &pv), 0);
			std::memcpy(pv, c_pv, uBytes);
			b->Unlock();
		}

		std::vector<uint8_t> Render(int iWorker, Bgfx::SInstancingCounters* pkCounters)
		{
			Start(iWorker);
			const float s = 0.1f;
			const SSkinVertex akSkin[4] = {{-s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 1}, {s, -s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 1},
			                               {-s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 0, 0}, {s, s, 0.5f, {255, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, -1, 1, 0}};
			const SPNVertex akPatch[4] = {{-1, -1, 0.6f, 0, 0, -1}, {1, -1, 0.6f, 0, 0, -1}, {-1, 0, 0.6f, 0, 0, -1}, {1, 0, 0.6f, 0, 0, -1}};
			const uint16_t aw[6] = {0, 1, 2, 2, 1, 3};
			SBgfxBuffer* pkSkinVB = SBgfxBuffer::CreateDynamic(sizeof(akSkin), 0);
			SBgfxBuffer* pkPatchVB = SBgfxBuffer::CreateVertexBuffer(sizeof(akPatch), D3DFVF_XYZ | D3DFVF_NORMAL);
			SBgfxBuffer* pkIB = SBgfxBuffer::CreateIndexBuffer(sizeof(aw), D3DFMT_INDEX16);
			Fill(pkSkinVB, akSkin, sizeof(akSkin));
			Fill(pkPatchVB, akPatch, sizeof(akPatch));
			Fill(pkIB, aw, sizeof(aw));
			SBgfxTexture* pkTile = Bgfx::CreateLockableTexture(1, 1, 1, 21);
			int32_t iPitch = 0;
			void* pv = nullptr;
			EXPECT_EQ(pkTile->LockRect(0, &iPitch, &pv, nullptr), 0);
			const uint32_t dwTile = 0xFF20C020;
			std::memcpy(pv, &dwTile, 4);
			pkTile->UnlockRect(0);

			g_kShot = SShot{};
			Bgfx::RequestScreenShot("instancing.jpg", SaveShot);
			Bgfx::BeginFrame();
			Bgfx::Clear(3, 0xFF102030, 1.0f);
			// The patch: one layer over the bottom half.
			STerrainPassRecord kPass{};
			kPass.uLayerCount = 1;
			kPass.byFirstGroup = 1;
			kPass.apTiles[0] = pkTile;
			{
				SXlatDrawCommand c = Command(XLAT_DRAW_INDEXED_STREAM);
				c.uPrimCount = 2;
				c.uNumVertices = 4;
				c.dwFVF = D3DFVF_XYZ | D3DFVF_NORMAL;
				c.pStreamBuffer = pkPatchVB;
				c.uStreamStride = sizeof(SPNVertex);
				c.pIndexBuffer = pkIB;
				Bgfx::SetCurrentPass(&kPass);
				Bgfx::SubmitDraw(c);
				Bgfx::SetCurrentPass(nullptr);
				std::memset(&kPass, 0xFF, sizeof(kPass));	// a temporary of the caller: gone after the call
			}
			// Twelve members of a crowd, each with its own pose.
			std::vector<float> vecBones(12 * 12);
			for (int i = 0; i < 12; ++i)
			{
				const float afBone[12] = {1, 0, 0, -0.8f + 0.14f * float(i), 0, 1, 0, 0.5f, 0, 0, 1, 0};
				std::memcpy(vecBones.data() + i * 12, afBone, sizeof(afBone));
				SXlatDrawCommand c = Command(XLAT_DRAW_INDEXED_STREAM);
				c.uPrimCount = 2;
				c.uNumVertices = 4;
				c.dwFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
				c.pStreamBuffer = pkSkinVB;
				c.uStreamStride = sizeof(SSkinVertex);
				c.pIndexBuffer = pkIB;
				c.pSkinData = vecBones.data() + i * 12;
				c.uBoneCount = 1;
				Bgfx::SubmitDraw(c);
			}
			// Fifty copies of a small quad in one merged draw.
			const SPTVertex akMesh[4] = {{-0.02f, -0.02f, 0.5f, 0, 1}, {0.02f, -0.02f, 0.5f, 1, 1}, {-0.02f, 0.02f, 0.5f, 0, 0}, {0.02f, 0.02f, 0.5f, 1, 0}};
			std::vector<float> vecInstances;
			for (int i = 0; i < 50; ++i)
			{
				const float afRecord[12] = {1, 0, 0, -0.9f + 0.036f * float(i), 0, 1, 0, 0.85f, 0, 0, 1, 0};
				vecInstances.insert(vecInstances.end(), afRecord, afRecord + 12);
			}
			{
				SXlatDrawCommand c = Command(XLAT_DRAW_INDEXED_USER);
				c.uPrimCount = 2;
				c.uNumVertices = 4;
				c.dwFVF = D3DFVF_XYZ | D3DFVF_TEX1;
				c.pVertexData = akMesh;
				c.uVertexStride = sizeof(SPTVertex);
				c.pIndexData = aw;
				c.eIndexFormat = D3DFMT_INDEX16;
				Bgfx::SetEffectInstanceData(vecInstances.data(), 50, akMesh);
				Bgfx::SetEffectInstancingDraw(akMesh);
				Bgfx::SubmitDraw(c);
			}
			Bgfx::EndFrame();
			*pkCounters = Bgfx::GetInstancingCounters();
			pkTile->Release();
			pkSkinVB->Release();
			pkPatchVB->Release();
			pkIB->Release();
			Bgfx::Shutdown();
			EXPECT_EQ(g_kShot.iCalls, 1);
			return g_kShot.vecRGB;
		}
	};

	TEST_F(BridgeWorkerInstancing, TheWorkerBatchesAndInstancesTheSamePixelsAsTheMainThread)
	{
		Bgfx::SInstancingCounters kOn{}, kOff{};
		const std::vector<uint8_t> vecOn = Render(1, &kOn);
		SetUp();
		const std::vector<uint8_t> vecOff = Render(0, &kOff);
		ASSERT_EQ(vecOn.size(), size_t(64 * 64 * 3));
		EXPECT_TRUE(vecOn == vecOff);
		for (const Bgfx::SInstancingCounters* k : {&kOn, &kOff})
		{
			EXPECT_EQ(k->uSkinBatches, 1u);
			EXPECT_EQ(k->uSkinInstances, 12u);
			EXPECT_EQ(k->uEffectInstances, 50u);
			EXPECT_EQ(k->uTerrainDraws, 1u);
		}
		const uint8_t* c_pPatch = &vecOn[(56 * 64 + 32) * 3];
		EXPECT_EQ(c_pPatch[1], 0xC0);	// the terrain tile
	}
}
