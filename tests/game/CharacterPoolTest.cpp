// The character worker pool: its worker count from K4_DEFORM_THREADS and the processor count, a
// worker that cannot be started, the claim blocks and the hand-off, the transform and deform
// passes at 63 and 64 characters, the distance stagger of VID 8 through the deform pass, the
// serial switch toggled between passes, and the draw's building of the bone palettes that a
// short pass leaves to it.
#include "game/CharacterWorkerPool.h"
#include "graphics/StateManager.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModel.h"
#include "model/GrannyModelInstance.h"
#include "platform/Time.h"
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace chartest;

namespace
{
	// Truncates and rewrites the file on every call, so a later body replaces an earlier one; an
	// empty body leaves K4_DEFORM_THREADS unset. The temporary stream is closed at the end of the
	// statement, which puts the text on disk before the following Start reads it.
	void WriteIni(const std::string& c_rstrBody)
	{
		std::ofstream("bgfx.ini") << "[bgfx]\n" << c_rstrBody;
	}

	// Every override the tests use is static or global and outlives the test that set it. Clearing
	// them in TearDown rather than at the end of each test matters because TearDown also runs
	// after a failed ASSERT has left the test body early.
	class CPoolTest : public testing::Test
	{
	protected:
		void TearDown() override
		{
			platform::SetProcessorCountOverride(0);
			CCharacterWorkerPool::SetWorkerStarter(nullptr);
			// The tests pass 1 for forced serial and 0 for pooled; -1 is neither, so no test's
			// choice carries over to the next.
			CCharacterWorkerPool::SetSerialSwitchForTest(-1);
			// The counter decides on which frames distant characters are posed, so a leftover
			// value would shift the stagger of the next test.
			CCharacterWorkerPool::SetDeformFrameCounter(0);
			SetModelDecisionsForTest(-1, -1);
			SetModelBoneLimitForTest(0);
			std::remove("bgfx.ini");
		}
	};

	// A pool with exactly this many workers.
	void StartWith(CCharacterWorkerPool* pkPool, int iWorkers)
	{
		WriteIni("K4_DEFORM_THREADS=" + std::to_string(iWorkers) + "\n");
		// An explicit setting wins over the processor count, but a fixed count keeps the machine
		// running the test out of the result.
		platform::SetProcessorCountOverride(8);
		// The count must lie between 0 and 7, since Start caps larger settings. ASSERT_EQ only
		// returns from this helper: the failure is recorded, yet the calling test goes on.
		ASSERT_EQ(pkPool->Start(), iWorkers);
	}

	// The main character (VID 1) and uOthers wolves within 3000 units of it, in VID order.
	struct SCrowd
	{
		// The same pointer is also the first element of vecLive, so it must not be added to a pass
		// a second time.
		CInstanceBase*              pkMain = nullptr;
		std::vector<CInstanceBase*> vecLive;
	};

	// Makes uOthers + 1 characters, so a request for 63 gives a crowd of 64. The places stay close
	// together: the last of 80 wolves has VID 179 and stands at 795, 553, well inside the range
	// where every frame poses it. On false, those already spawned stay in the world and in
	// pkCrowd.
	bool MakeCrowd(CCharacterWorld& rkWorld, size_t uOthers, SCrowd* pkCrowd)
	{
		auto kMain = CCharacterWorld::Record(1);
		kMain.m_isMain = 1;
		pkCrowd->pkMain = rkWorld.Spawn(kMain);
		if (!pkCrowd->pkMain)
			return false;
		pkCrowd->vecLive.push_back(pkCrowd->pkMain);
		for (size_t i = 0; i < uOthers; ++i)
		{
			CInstanceBase* pk = rkWorld.Spawn(CCharacterWorld::Record(uint32_t(100 + i), int32_t(400 + i * 5), int32_t(i * 7), CActorInstance::TYPE_ENEMY, 101));
			if (!pk)
				return false;
			pkCrowd->vecLive.push_back(pk);
		}
		return true;
	}

	// The result is null when part 0 is absent or has no model instance, so callers that have not
	// checked it rely on the sample being loaded.
	CGrannyModelInstance* BodyModel(CInstanceBase& rkInstance)
	{
		CGrannyLODController* pkPart = rkInstance.GetActorInstanceRef().GetPart(0);
		return pkPart ? pkPart->GetModelInstance() : nullptr;
	}

	// The per-frame steps before the transform, in the character's order (the motions start here).
	void Step(const std::vector<CInstanceBase*>& c_rvec)
	{
		// Each character finishes all its steps before the next one begins. One that is listed
		// twice in a frame is stepped twice.
		for (CInstanceBase* pk : c_rvec)
		{
			CActorInstance& a = pk->GetActorInstanceRef();
			pk->Update();
			a.UpdatePhysics();
			a.RotationProcess();
			a.ProcessAttacking();
			a.MovementProcess();
			a.UpdateAdvancingPointInstance();
			a.MotionProcess(a.IsMain());
		}
	}

	// One frame of the two passes on the fixed clock.
	void Frame(CCharacterWorld& rkWorld, CCharacterWorkerPool& rkPool, const std::vector<CInstanceBase*>& c_rvecLive, CInstanceBase* pkMain,
	           const std::vector<CInstanceBase*>& c_rvecDead = {})
	{
		// The clock moves once, ahead of everything else, so the steps and both passes of a frame
		// work at the same time value.
		rkWorld.Actors().Timer().Advance();
		Step(c_rvecLive);
		Step(c_rvecDead);
		// The dead are stepped and deformed but are not given to the transform pass, so only the
		// live count towards its limit of 64.
		rkPool.TransformPass(c_rvecLive, pkMain);
		rkPool.DeformPass(c_rvecLive, c_rvecDead, pkMain);
	}
}

TEST_F(CPoolTest, WorkerCountFromTheSettingAndTheProcessors)
{
	struct SCase { const char* c_szName; const char* c_szIni; int iProcessors; int iWorkers; };
	// An explicit count ignores the processors but stops at seven, so 12 on 4 processors gives 7.
	// An unset or negative setting takes one less than the processor count, also at most seven: 2
	// gives 1, 4 gives 3, 16 gives 7, and a single processor gives none.
	const SCase c_akCases[] = {
		{"0: none", "K4_DEFORM_THREADS=0\n", 8, 0},
		{"12: at most seven", "K4_DEFORM_THREADS=12\n", 4, 7},
		{"3 asked", "K4_DEFORM_THREADS=3\n", 16, 3},
		{"unset on 2 processors", "", 2, 1},
		{"unset on 1 processor", "", 1, 0},
		{"unset on 16 processors", "", 16, 7},
		{"-1 on 4 processors", "K4_DEFORM_THREADS=-1\n", 4, 3},
		{"-5 counts as unset", "K4_DEFORM_THREADS=-5\n", 1, 0},
	};
	for (const SCase& c : c_akCases)
	{
		WriteIni(c.c_szIni);
		// Both the file and the override have to be in place before Start, which is where they
		// take effect.
		platform::SetProcessorCountOverride(c.iProcessors);
		CCharacterWorkerPool kPool;
		EXPECT_EQ(kPool.Start(), c.iWorkers) << c.c_szName;
		// No case expects 5, so a second reading of the file could not go unnoticed.
		WriteIni("K4_DEFORM_THREADS=5\n");
		EXPECT_EQ(kPool.Start(), c.iWorkers) << c.c_szName << ": the setting is read once";

		// Every index of a job runs once, with or without workers.
		std::vector<std::atomic<int>> vecRuns(100);
		// The job is a plain function pointer, so the lambda captures nothing and reaches the
		// counters through the context pointer. RunParallelFor returns only when all indexes are
		// done, which is why the counters can be checked straight after it.
		kPool.RunParallelFor(vecRuns.size(), [](void* pv, uint64_t i) { (*static_cast<std::vector<std::atomic<int>>*>(pv))[size_t(i)]++; }, &vecRuns);
		for (size_t i = 0; i < vecRuns.size(); ++i)
			EXPECT_EQ(vecRuns[i].load(), 1) << c.c_szName << " index " << i;
		kPool.Stop();
		EXPECT_EQ(kPool.GetWorkerCount(), 0) << c.c_szName;
		// The file still asks for 5 here, so the 0 comes from the pool having been stopped and not
		// from the setting.
		EXPECT_EQ(kPool.Start(), 0) << c.c_szName << ": a stopped pool is not started again";
	}
}

TEST_F(CPoolTest, AWorkerThatCannotStartLeavesThePoolWithTheOthers)
{
	WriteIni("K4_DEFORM_THREADS=5\n");
	platform::SetProcessorCountOverride(8);
	// The starter hands the thread over through pkOut and reports success by its result. Indexes
	// count from 0, so refusing index 2 lets workers 0 and 1 start.
	CCharacterWorkerPool::SetWorkerStarter([](std::thread* pkOut, CCharacterWorkerPool* pkPool, uint32_t uIndex) {
		if (uIndex == 2)
			return false;
		*pkOut = std::thread([pkPool] { pkPool->__WorkerLoop(); });
		return true;
	});
	CCharacterWorkerPool kPool;
	// Five were asked for and two remain: starting ends at the first refusal. Had the pool merely
	// skipped index 2 and gone on with 3 and 4, the count would be 4.
	ASSERT_EQ(kPool.Start(), 2);
	// The counters are not reset between rounds, so each index must reach exactly 20; one missed
	// run would leave 19.
	std::vector<std::atomic<int>> vecRuns(1000);
	for (int iRound = 0; iRound < 20; ++iRound)
		kPool.RunParallelFor(vecRuns.size(), [](void* pv, uint64_t i) { (*static_cast<std::vector<std::atomic<int>>*>(pv))[size_t(i)]++; }, &vecRuns);
	for (size_t i = 0; i < vecRuns.size(); ++i)
		ASSERT_EQ(vecRuns[i].load(), 20) << i;
}

TEST_F(CPoolTest, JobsAreClaimedInBlocksOfSixteenAndEveryWorkerReportsEachTime)
{
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 3);
	// An empty job must return without calling the function, which would abort the whole test
	// program.
	kPool.RunParallelFor(0, [](void*, uint64_t) { std::abort(); }, nullptr);

	struct SRuns
	{
		// Guards the two vectors while the job runs. iNested is raised outside this lock and is
		// therefore atomic.
		std::mutex                   kMutex;
		std::vector<std::thread::id> vecThread;
		std::vector<int>             vecCount;
		CCharacterWorkerPool*        pkPool = nullptr;
		std::atomic<int>             iNested{0};
	} kRuns;
	kRuns.pkPool = &kPool;
	// The counts sit around the block edges: 15 is a partial block, 16 a full one, 17 a full one
	// and a single index, 100 six full blocks and four indexes, 257 sixteen full blocks and one
	// index.
	for (uint64_t u64Count : {1ull, 15ull, 16ull, 17ull, 100ull, 257ull})
	{
		// Many rounds on one pool vary which thread claims which block and show that a worker
		// still busy with one hand-off does not disturb the next.
		for (int iRound = 0; iRound < 40; ++iRound)
		{
			// Both vectors are sized and cleared before the job is posted, because the workers
			// write into them by index and must not cause them to grow.
			kRuns.vecThread.assign(size_t(u64Count), std::thread::id());
			kRuns.vecCount.assign(size_t(u64Count), 0);
			kPool.RunParallelFor(u64Count, [](void* pv, uint64_t i) {
				SRuns& r = *static_cast<SRuns*>(pv);
				{
					std::lock_guard<std::mutex> kLock(r.kMutex);
					r.vecThread[size_t(i)] = std::this_thread::get_id();
					r.vecCount[size_t(i)]++;
				}
				if (i == 0)	// a job posted from inside a job runs on its own thread at once
					r.pkPool->RunParallelFor(3, [](void* pvInner, uint64_t) { static_cast<SRuns*>(pvInner)->iNested++; }, pv);
			}, &kRuns);
			for (size_t i = 0; i < size_t(u64Count); ++i)
			{
				ASSERT_EQ(kRuns.vecCount[i], 1) << u64Count << " index " << i;
				const size_t c_uBlock = CCharacterWorkerPool::CLAIM_BLOCK;
				// i - i % c_uBlock is the first index of the block that holds i: with blocks of
				// 16, index 37 is compared with index 32. Different blocks may share a thread, so
				// only equality within a block is checked.
				ASSERT_EQ(kRuns.vecThread[i], kRuns.vecThread[i - i % c_uBlock]) << u64Count << " index " << i << ": one block, one thread";
			}
			// Now and then the workers have gone to sleep on the hand-off before the next job.
			if (iRound % 10 == 9)
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}
	// Index 0 occurs once per job and posts three inner runs: 6 counts times 40 rounds times 3 is
	// 720. The 6 has to follow the list of counts above.
	EXPECT_EQ(kRuns.iNested.load(), 6 * 40 * 3);
}

TEST_F(CPoolTest, SixtyThreeCharactersTransformAndPoseSeriallySixtyFourOnThePool)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCrowd kCrowd;
	// With the main character this makes 64, the smallest crowd that goes to the pool.
	ASSERT_TRUE(MakeCrowd(kWorld, 63, &kCrowd));
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 2);
	SetModelDecisionsForTest(0, 1);	// the palette step is part of the pool's job
	SetModelBoneLimitForTest(256);

	// Leaving out the last wolf gives 63, one below the limit, and keeps the main character in
	// front.
	const std::vector<CInstanceBase*> c_vec63(kCrowd.vecLive.begin(), kCrowd.vecLive.end() - 1);
	Frame(kWorld, kPool, c_vec63, kCrowd.pkMain);
	EXPECT_EQ(kPool.GetLastReport().iTransformParallel, -1) << "63 live: the transform runs serially";
	// A short pass still reports its number of entries; -1 is reported only when the pool has no
	// workers or the serial switch is on.
	EXPECT_EQ(kPool.GetLastReport().iPosed, 63) << "63 entries are posed on the main thread";
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, 0) << "no palette step for a short pass";
	EXPECT_EQ(kPool.GetLastReport().iLive, 63);

	const std::vector<CInstanceBase*> c_vecDead = {kCrowd.vecLive.back()};	// a fading one counts as an entry too
	// The deform pass counts live and dead together, so 63 + 1 reaches 64 and the palette step
	// runs, although the live alone would be too few.
	Frame(kWorld, kPool, c_vec63, kCrowd.pkMain, c_vecDead);
	EXPECT_EQ(kPool.GetLastReport().iPosed, 64);
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, 64);
	EXPECT_EQ(kPool.GetLastReport().iDead, 1);

	Frame(kWorld, kPool, kCrowd.vecLive, kCrowd.pkMain);
	// How many of the others go to the workers is left open; only the bounds are fixed, at least
	// one and at most the 63 that are not the main character.
	const int c_iParallel = kPool.GetLastReport().iTransformParallel;
	EXPECT_GT(c_iParallel, 0) << "64 live: the transform uses the pool";
	EXPECT_LE(c_iParallel, 63) << "the main instance transforms on the main thread";
	EXPECT_EQ(kPool.GetLastReport().iPosed, 64);
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, 64);

	SetModelDecisionsForTest(0, 0);	// skinned on the processor: the job only poses
	Frame(kWorld, kPool, kCrowd.vecLive, kCrowd.pkMain);
	EXPECT_EQ(kPool.GetLastReport().iPosed, 64);
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, 0);
}

TEST_F(CPoolTest, WithoutWorkersEveryPassIsSerial)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCrowd kCrowd;
	// 71 characters are above the limit of 64, so the serial reports below can only come from the
	// lack of workers.
	ASSERT_TRUE(MakeCrowd(kWorld, 70, &kCrowd));
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 0);
	// This wolf stands near the main character, so no distance stagger can excuse an unchanged
	// stamp.
	const int64_t c_i64Before = BodyModel(*kCrowd.vecLive[5])->GetPoseStamp();
	// The wolf passed as dead is also among the live, so it counts in both numbers: 71 live and 1
	// dead.
	Frame(kWorld, kPool, kCrowd.vecLive, kCrowd.pkMain, {kCrowd.vecLive[3]});
	EXPECT_EQ(kPool.GetLastReport().iTransformParallel, -1);
	EXPECT_EQ(kPool.GetLastReport().iPosed, -1);
	EXPECT_EQ(kPool.GetLastReport().iLive, 71);
	EXPECT_EQ(kPool.GetLastReport().iDead, 1);
	EXPECT_NE(BodyModel(*kCrowd.vecLive[5])->GetPoseStamp(), c_i64Before) << "posed all the same";
}

TEST_F(CPoolTest, FarCharacterWithVidEightIsPosedEveryFourthOrSecondFrame)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCrowd kCrowd;
	ASSERT_TRUE(MakeCrowd(kWorld, 70, &kCrowd));
	CInstanceBase* pkEight = kWorld.Spawn(CCharacterWorld::Record(8, 6500, 0, CActorInstance::TYPE_ENEMY, 101));
	ASSERT_TRUE(pkEight);
	std::vector<CInstanceBase*> vecLive = kCrowd.vecLive;
	// The copy now holds 72 characters: the main one, 70 wolves and VID 8.
	vecLive.insert(vecLive.begin() + 1, pkEight);	// VID order: 1, 8, 100...
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 3);

	// uPeriod is the number of frames from one new pose to the next at that distance; 1 means a
	// new pose on every frame.
	struct SCase { const char* c_szName; float fDistance; bool bSerial; uint32_t uPeriod; };
	const SCase c_akCases[] = {
		{"6500 units on the pool", 6500.0f, false, 4},
		{"4000 units on the pool", 4000.0f, false, 2},
		{"6500 units serially", 6500.0f, true, 4},
		{"4000 units serially", 4000.0f, true, 2},
		{"2000 units", 2000.0f, false, 1},
	};
	CGrannyModelInstance* pkModel = BodyModel(*pkEight);
	ASSERT_TRUE(pkModel);
	for (const SCase& c : c_akCases)
	{
		// Set for every case, with 0 as well, so that a pooled case after a serial one does not
		// inherit the switch.
		CCharacterWorkerPool::SetSerialSwitchForTest(c.bSerial ? 1 : 0);
		pkEight->SetPixelPosition(SVector3(c.fDistance, 0.0f, 0.0f));
		Frame(kWorld, kPool, vecLive, kCrowd.pkMain);	// settles the new place
		// Eight frames cover two full rounds of the longest period, so every remainder of the
		// counter turns up twice.
		for (int i = 0; i < 8; ++i)
		{
			// The stamp changes only when a new pose is made, so comparing it across the frame
			// tells posing from reuse.
			const int64_t c_i64Before = pkModel->GetPoseStamp();
			Frame(kWorld, kPool, vecLive, kCrowd.pkMain);
			const uint32_t c_dwCounter = CCharacterWorkerPool::GetDeformFrameCounter();
			const bool c_bPosed = pkModel->GetPoseStamp() != c_i64Before;
			// The VID is added to the frame counter, and the remainder by the period must be 0.
			// With VID 8 and period 4, counter 4 gives 12 and a new pose, while counter 5 gives 13
			// and the old pose stays. The counter is read after the frame because the pass decides
			// with the value it leaves behind.
			EXPECT_EQ(c_bPosed, (8 + c_dwCounter) % c.uPeriod == 0) << c.c_szName << ", frame counter " << c_dwCounter;
			// iPosed counts entries handled, not new poses: it stays at 72 even on the frames
			// where VID 8 keeps its old pose.
			EXPECT_EQ(kPool.GetLastReport().iPosed, c.bSerial ? -1 : 72) << c.c_szName;
		}
	}
	// The main instance is posed on every frame whatever its distance to anything.
	const int64_t c_i64Main = BodyModel(*kCrowd.pkMain)->GetPoseStamp();
	Frame(kWorld, kPool, vecLive, kCrowd.pkMain);
	EXPECT_NE(BodyModel(*kCrowd.pkMain)->GetPoseStamp(), c_i64Main);
}

TEST_F(CPoolTest, TheSerialSwitchTakesEffectAtTheNextPass)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCrowd kCrowd;
	ASSERT_TRUE(MakeCrowd(kWorld, 80, &kCrowd));
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 2);
	EXPECT_FALSE(CCharacterWorkerPool::IsCharacterWorkSerialForced()) << "off at start";
	// Covers a change in each direction and a repeated value, all on the same pool, so the workers
	// must survive the serial passes in between.
	const bool c_abSwitch[] = {false, true, true, false, true, false};
	for (bool bSerial : c_abSwitch)
	{
		CCharacterWorkerPool::SetSerialSwitchForTest(bSerial ? 1 : 0);
		Frame(kWorld, kPool, kCrowd.vecLive, kCrowd.pkMain);
		// The main character and 80 wolves make 81 entries.
		EXPECT_EQ(kPool.GetLastReport().iPosed, bSerial ? -1 : 81) << bSerial;
		if (bSerial)
			EXPECT_EQ(kPool.GetLastReport().iTransformParallel, -1);
		else
			EXPECT_GT(kPool.GetLastReport().iTransformParallel, 0);
	}
}

TEST_F(CPoolTest, TheDrawBuildsThePalettesThatAShortPassLeavesUnbuilt)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCrowd kCrowd;
	// One character more than the limit of 64, so that the last wolf can be kept out of the pooled
	// pass and has no palette from it.
	ASSERT_TRUE(MakeCrowd(kWorld, 64, &kCrowd));
	CCharacterWorkerPool kPool;
	StartWith(&kPool, 2);
	SetModelDecisionsForTest(0, 1);
	SetModelBoneLimitForTest(256);
	// pkShort takes part in the pass of 64 entries, pkLong only in the later one of two.
	CGrannyModelInstance* pkShort = BodyModel(*kCrowd.vecLive[10]);
	CGrannyModelInstance* pkLong  = BodyModel(*kCrowd.vecLive.back());
	ASSERT_TRUE(pkShort && pkShort->GetModel() && pkLong);
	if (!pkShort->IsGpuSkinned())
		GTEST_SKIP() << "the sample model has no mesh skinned on the graphics processor";
	// Every skinned mesh's palette, end to end, and what a full set holds.
	std::vector<int> vecMeshes;
	size_t           uFloats = 0;
	for (int i = 0; i < pkShort->GetModel()->GetMeshCount(); ++i)
	{
		// A mesh without bone bindings has no palette and is left out. The others need twelve
		// floats per bone, so 40 bones would add 480. The list is taken from pkShort and also used
		// for pkLong, as both wolves are spawned alike.
		const size_t c_uBones = pkShort->GetModel()->GetMeshPointer(i)->GetBoneBindingCount();
		if (c_uBones > 0)
		{
			vecMeshes.push_back(i);
			uFloats += c_uBones * 12;
		}
	}
	ASSERT_GT(uFloats, 0u);
	// A palette that has not been built adds nothing, so an empty result means that none exists
	// and a size of uFloats means that all are complete.
	auto Palettes = [&](CGrannyModelInstance* pkModel) {
		std::vector<float> vec;
		for (int i : vecMeshes)
			vec.insert(vec.end(), pkModel->GetBonePalette(i).begin(), pkModel->GetBonePalette(i).end());
		return vec;
	};

	// 64 entries (all but the last): posed on the pool with the palette step.
	const std::vector<CInstanceBase*> c_vec64(kCrowd.vecLive.begin(), kCrowd.vecLive.end() - 1);
	Frame(kWorld, kPool, c_vec64, kCrowd.pkMain);
	// These stop the test at once, since the palette checks mean nothing if the pass did not run
	// on the pool.
	ASSERT_EQ(kPool.GetLastReport().iPosed, 64);
	ASSERT_EQ(kPool.GetLastReport().iPaletteEntries, 64);
	EXPECT_EQ(Palettes(pkShort).size(), uFloats) << "64 entries: the job built them";

	const std::vector<CInstanceBase*> c_vecShort = {kCrowd.pkMain, kCrowd.vecLive.back()};
	Frame(kWorld, kPool, c_vecShort, kCrowd.pkMain);	// 2 entries: posed serially
	EXPECT_EQ(kPool.GetLastReport().iPaletteEntries, 0);
	EXPECT_TRUE(Palettes(pkLong).empty()) << "a short pass builds no palette";

	CStateManager kStates;
	for (int i : vecMeshes)
		pkLong->SetBonePalette(i);	// what the draw of each skinned mesh does
	EXPECT_EQ(Palettes(pkLong).size(), uFloats) << "the draw built them";
	// Palettes returns a copy, so the values from the draw are kept while PrepareGpuSkinPalettes
	// works on the model's own palettes.
	const std::vector<float> c_vecDrawn = Palettes(pkLong);
	pkLong->PrepareGpuSkinPalettes();
	EXPECT_EQ(Palettes(pkLong), c_vecDrawn) << "for the current pose";
	pkLong->ClearBonePalette();
}
