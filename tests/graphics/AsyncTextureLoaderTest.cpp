// The background loader of ".dds" images with two workers on llvmpipe: which names queue, the
// frame poll, a width query that runs a queued job on the main thread or waits for a running one
// held at a latch, shutdown with jobs queued, workers that cannot start, and the worker count
// for the processors present. Also run under ThreadSanitizer.
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/AsyncTextureLoader.h"
#include "graphics/GraphicImage.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

using namespace imagetest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Workers entering a job wait here while the latch is closed.
	struct SLatch
	{
		std::mutex              kMutex;
		std::condition_variable kCondition;
		bool                    bClosed  = false;
		int                     iHeld    = 0;
	};
	SLatch s_kLatch;

	void HoldAtLatch(const SImageLoadJob&)
	{
		std::unique_lock<std::mutex> kLock(s_kLatch.kMutex);
		++s_kLatch.iHeld;
		s_kLatch.kCondition.notify_all();
		s_kLatch.kCondition.wait(kLock, [] { return !s_kLatch.bClosed; });
		--s_kLatch.iHeld;
	}

	void CloseLatch()
	{
		std::lock_guard<std::mutex> kLock(s_kLatch.kMutex);
		s_kLatch.bClosed = true;
	}

	void OpenLatch()
	{
		{
			std::lock_guard<std::mutex> kLock(s_kLatch.kMutex);
			s_kLatch.bClosed = false;
		}
		s_kLatch.kCondition.notify_all();
	}

	void WaitUntilHeld(int iCount)
	{
		std::unique_lock<std::mutex> kLock(s_kLatch.kMutex);
		s_kLatch.kCondition.wait(kLock, [iCount] { return s_kLatch.iHeld >= iCount; });
	}

	bool FailFromSecond(std::thread* pkOut, CAsyncTextureLoader* pkLoader, uint32_t uIndex)
	{
		if (uIndex >= 1)
			return false;
		*pkOut = std::thread([pkLoader] { pkLoader->WorkerMain(); });
		return true;
	}

	bool FailAll(std::thread*, CAsyncTextureLoader*, uint32_t) { return false; }

	class AsyncTextureLoader : public CImageTest
	{
	protected:
		void SetUp() override
		{
			CImageTest::SetUp();
			CAsyncTextureLoader::Get().Shutdown();
			Figures();	// from zero
			for (int i = 0; i < 6; ++i)
				WriteBytes("tex/t" + std::to_string(i) + ".dds", WriteImage(Quadrants(16 + 4 * uint32_t(i), 8), IMAGE_WRITE_DDS_DXT5, true));
			WriteBytes("tex/plain.dds", WriteImage(Quadrants(12, 4), IMAGE_WRITE_DDS_ARGB));
			WriteBytes("tex/upper.dds", WriteImage(Quadrants(8, 8), IMAGE_WRITE_DDS_DXT1));
			WriteBytes("tex/t.tga", WriteImage(Quadrants(8, 8), IMAGE_WRITE_TGA));
			WriteBytes("tex/t.ktx.dds", WriteImage(Quadrants(20, 8), IMAGE_WRITE_KTX_ETC2, true));
		}
		void TearDown() override
		{
			OpenLatch();
			CAsyncTextureLoader::SetJobHook(nullptr);
			CAsyncTextureLoader::Get().Shutdown();
			CAsyncTextureLoader::SetWorkerStarter(nullptr);
			CImageTest::TearDown();
		}
		CGraphicImage* Referenced(const char* c_szName)
		{
			CGraphicImage* pk = Image(c_szName);
			if (pk)
				pk->AddRef();
			return pk;
		}
		STextureLoadFigures Figures()
		{
			STextureLoadFigures k;
			CAsyncTextureLoader::Get().GetStatistics(&k);
			return k;
		}
	};
}

TEST(AsyncTextureLoaderCount, WorkersForTheSwitchesAndProcessors)
{
	struct SCase { int iEnabled, iThreads, iProcessors; uint32_t uWorkers; };
	const SCase c_akCases[] = {
		{0, -1, 16, 0}, {0, 4, 16, 0}, {1, -1, 1, 0}, {1, -1, 2, 1}, {1, -1, 4, 3}, {1, -1, 16, 6}, {1, 2, 16, 2}, {1, 10, 1, 6}, {1, 0, 16, 0},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(CAsyncTextureLoader::WorkerCountFor(c.iEnabled, c.iThreads, c.iProcessors), c.uWorkers)
			<< c.iEnabled << " " << c.iThreads << " " << c.iProcessors;
}

TEST_F(AsyncTextureLoader, OnlyDDSNamesQueueAndTheFramePollFinishesThem)
{
	ASSERT_TRUE(CAsyncTextureLoader::Get().StartWith(2));
	EXPECT_EQ(CAsyncTextureLoader::Get().GetWorkerCount(), 2u);
	CGraphicImage* pkTga = Referenced("tex/t.tga");
	EXPECT_EQ(pkTga->GetState(), CResource::STATE_EXIST);
	CGraphicImage* pkUpper = Referenced("tex/UPPER.DDS");
	EXPECT_EQ(pkUpper->GetState(), CResource::STATE_LOADING);
	CGraphicImage* pkDds = Referenced("tex/t0.dds");
	EXPECT_EQ(pkDds->GetState(), CResource::STATE_LOADING);
	EXPECT_EQ(CAsyncTextureLoader::Get().GetPendingCount(), 2u);
	while (!pkDds->IsJobDone() || !pkUpper->IsJobDone())
		std::this_thread::yield();
	m_pkResources->Update();	// the resource update polls the loader first
	EXPECT_FALSE(pkDds->HasPendingJob());
	EXPECT_EQ(pkDds->GetState(), CResource::STATE_EXIST);
	EXPECT_EQ(CAsyncTextureLoader::Get().GetPendingCount(), 0u);
	EXPECT_EQ(pkDds->GetWidth(), 16);
	EXPECT_EQ(pkUpper->GetWidth(), 8);
	const STextureLoadFigures c_k = Figures();
	EXPECT_EQ(c_k.uQueued, 2u);
	EXPECT_EQ(c_k.uReadyAtFrame, 2u);
	EXPECT_EQ(c_k.uMainLoaded + c_k.uWaited + c_k.uReadyOnAccess, 0u);
	EXPECT_EQ(Figures().uQueued, 0u);	// the figures restart after each read

	// An uncompressed DDS is read by a worker and decoded here; KTX bytes under a ".dds" name
	// are prepared by the worker.
	CGraphicImage* pkPlain = Referenced("tex/plain.dds");
	CGraphicImage* pkKtx   = Referenced("tex/t.ktx.dds");
	EXPECT_EQ(pkPlain->GetWidth(), 12);
	EXPECT_EQ(pkKtx->GetWidth(), 20);
	EXPECT_EQ(pkPlain->GetState(), CResource::STATE_EXIST);
	for (CGraphicImage* pk : {pkTga, pkUpper, pkDds, pkPlain, pkKtx})
		pk->Release();
}

TEST_F(AsyncTextureLoader, AWidthQueryRunsAQueuedJobOrWaitsForARunningOne)
{
	CloseLatch();
	CAsyncTextureLoader::SetJobHook(HoldAtLatch);
	ASSERT_TRUE(CAsyncTextureLoader::Get().StartWith(2));
	CGraphicImage* pkA = Referenced("tex/t0.dds");
	CGraphicImage* pkB = Referenced("tex/t1.dds");
	WaitUntilHeld(2);	// both workers hold a job
	CGraphicImage* pkC = Referenced("tex/t2.dds");	// stays queued
	EXPECT_EQ(pkC->GetWidth(), 24);	// run here
	STextureLoadFigures k = Figures();
	EXPECT_EQ(k.uMainLoaded, 1u);
	EXPECT_EQ(k.uWaited, 0u);

	// The width of a job held by a worker waits until the latch opens.
	std::thread kReleaser([] {
		while (CAsyncTextureLoader::Get().GetWaiterCount() == 0)
			std::this_thread::yield();
		OpenLatch();
	});
	EXPECT_EQ(pkA->GetWidth(), 16);
	kReleaser.join();
	EXPECT_EQ(pkB->GetHeight(), 8);
	k = Figures();
	EXPECT_EQ(k.uWaited + k.uReadyOnAccess, 2u);
	EXPECT_GE(k.uWaited, 1u);
	EXPECT_EQ(CAsyncTextureLoader::Get().GetPendingCount(), 0u);
	for (CGraphicImage* pk : {pkA, pkB, pkC})
		pk->Release();
}

TEST_F(AsyncTextureLoader, ShutdownWithJobsQueuedLeavesThemToTheMainThread)
{
	CloseLatch();
	CAsyncTextureLoader::SetJobHook(HoldAtLatch);
	ASSERT_TRUE(CAsyncTextureLoader::Get().StartWith(2));
	std::vector<CGraphicImage*> vecImages;
	for (int i = 0; i < 6; ++i)
		vecImages.push_back(Referenced(("tex/t" + std::to_string(i) + ".dds").c_str()));
	WaitUntilHeld(2);
	std::thread kReleaser([] {
		while (!CAsyncTextureLoader::Get().IsStopRequested())
			std::this_thread::yield();
		OpenLatch();	// the held workers finish their jobs and see the stop flag
	});
	CAsyncTextureLoader::Get().Shutdown();
	kReleaser.join();
	EXPECT_EQ(CAsyncTextureLoader::Get().GetWorkerCount(), 0u);
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_EQ(vecImages[size_t(i)]->GetWidth(), 16 + 4 * i) << i;
		EXPECT_EQ(vecImages[size_t(i)]->GetState(), CResource::STATE_EXIST) << i;
	}
	const STextureLoadFigures c_k = Figures();
	EXPECT_EQ(c_k.uMainLoaded, 4u);	// the four that were still queued
	for (CGraphicImage* pk : vecImages)
		pk->Release();
}

TEST_F(AsyncTextureLoader, WorkersThatCannotStartAreLoggedAndTheOthersRun)
{
	CAsyncTextureLoader::SetWorkerStarter(FailFromSecond);
	CaptureStderr();
	EXPECT_TRUE(CAsyncTextureLoader::Get().StartWith(2));
	EXPECT_NE(GetCapturedStderr().find("CAsyncTextureLoader::Start: yardimci thread 1 baslatilamadi"), std::string::npos);
	EXPECT_EQ(CAsyncTextureLoader::Get().GetWorkerCount(), 1u);
	CGraphicImage* pk = Referenced("tex/t3.dds");
	EXPECT_EQ(pk->GetState(), CResource::STATE_LOADING);
	EXPECT_EQ(pk->GetWidth(), 28);
	pk->Release();
	CAsyncTextureLoader::Get().Shutdown();

	CAsyncTextureLoader::SetWorkerStarter(FailAll);
	CaptureStderr();
	EXPECT_FALSE(CAsyncTextureLoader::Get().StartWith(2));
	GetCapturedStderr();
	CGraphicImage* pkNow = Referenced("tex/t4.dds");
	EXPECT_EQ(pkNow->GetState(), CResource::STATE_EXIST);	// loaded at once
	EXPECT_EQ(pkNow->GetWidth(), 32);
	pkNow->Release();
}

TEST_F(AsyncTextureLoader, TheSwitchTurnsItOffAndOnlyTheOwnerQueues)
{
	std::ofstream("bgfx.ini") << "[bgfx]\nK4_ASYNC_TEXTURE=0\n";
	EXPECT_FALSE(CAsyncTextureLoader::Get().Start());
	CGraphicImage* pk = Referenced("tex/t5.dds");
	EXPECT_EQ(pk->GetState(), CResource::STATE_EXIST);
	pk->Release();
	CAsyncTextureLoader::Get().Shutdown();

	std::ofstream("bgfx.ini") << "[bgfx]\nK4_ASYNC_TEXTURE=1\nK4_ASYNC_TEXTURE_THREADS=2\n";
	EXPECT_TRUE(CAsyncTextureLoader::Get().Start());
	EXPECT_EQ(CAsyncTextureLoader::Get().GetWorkerCount(), 2u);
	bool bOtherThread = true;
	std::thread([&bOtherThread] { bOtherThread = CAsyncTextureLoader::Get().Start(); }).join();
	EXPECT_FALSE(bOtherThread);
}

TEST_F(AsyncTextureLoader, ClearingAnImageWithAJobDropsItFromThePendingSet)
{
	CloseLatch();
	CAsyncTextureLoader::SetJobHook(HoldAtLatch);
	ASSERT_TRUE(CAsyncTextureLoader::Get().StartWith(2));
	CGraphicImage* pk = Referenced("tex/t0.dds");
	WaitUntilHeld(1);
	EXPECT_EQ(CAsyncTextureLoader::Get().GetPendingCount(), 1u);
	pk->Clear();
	EXPECT_EQ(CAsyncTextureLoader::Get().GetPendingCount(), 0u);
	EXPECT_FALSE(pk->HasPendingJob());
	OpenLatch();	// the worker finishes and drops the last job reference
	pk->Release();
}

// Damaged ".dds" files read by a worker are named as on the owner thread: an empty file gets its
// line, a file cut inside its header is refused, and a missing one stays a missing file (no
// error line of its own); the images are empty and nothing is drawn for them. An empty file on
// the owner thread's own path (a ".tga") is named the same way.
TEST_F(AsyncTextureLoader, AnEmptyOrCutFileReadByAWorkerIsNamed)
{
	WriteBytes("tex/empty.dds", {});
	WriteBytes("tex/empty.tga", {});
	std::vector<uint8_t> vecCut = WriteImage(Quadrants(16, 8), IMAGE_WRITE_DDS_DXT5);
	vecCut.resize(60);
	WriteBytes("tex/cut.dds", vecCut);
	ASSERT_TRUE(CAsyncTextureLoader::Get().StartWith(1));
	struct SCase { const char* c_szName; const char* c_szLine; };
	const SCase c_akCases[] = {
		{"tex/empty.dds", "empty.dds is empty or cannot be read; nothing is drawn for it"},
		{"tex/cut.dds", "cut.dds"},
		{"tex/nothing.dds", nullptr},
		{"tex/empty.tga", "empty.tga is empty or cannot be read; nothing is drawn for it"},
	};
	for (const SCase& c : c_akCases)
	{
		CaptureStderr();
		CGraphicImage* pk = Referenced(c.c_szName);
		ASSERT_NE(pk, nullptr) << c.c_szName;
		const bool c_bDds = std::string(c.c_szName).find(".dds") != std::string::npos;
		EXPECT_EQ(pk->GetState(), c_bDds ? CResource::STATE_LOADING : CResource::STATE_ERROR) << c.c_szName;
		EXPECT_EQ(pk->GetWidth(), 0) << c.c_szName;	// finishes the job here
		const std::string c_strLog = GetCapturedStderr();
		EXPECT_EQ(pk->GetState(), CResource::STATE_ERROR) << c.c_szName;
		EXPECT_TRUE(pk->IsEmpty()) << c.c_szName;
		if (c.c_szLine)
			EXPECT_NE(c_strLog.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << c_strLog;
		else
			EXPECT_EQ(c_strLog.find("SYSERR"), std::string::npos) << c.c_szName << ": " << c_strLog;
		pk->Release();
	}
}
