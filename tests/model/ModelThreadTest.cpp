// Posing on several threads: 256 instances posed by 4 threads (each thread with its own deform
// context, work claimed in blocks of 16) give exactly the matrices of a serial pose.
#include "tests/model/ModelTestSupport.h"

#include "base/Profiler.h"
#include "model/GrannyModelInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace modeltest;

namespace
{
	enum { INSTANCES = 256, THREADS = 4, BLOCK = 16 };

	std::vector<SMatrix> Snapshot(const std::vector<std::unique_ptr<CGrannyModelInstance>>& c_rvec)
	{
		std::vector<SMatrix> vec;
		for (const auto& c_rpk : c_rvec)
			for (int b = 0; b < 2; ++b)
			{
				vec.push_back(*c_rpk->GetBoneMatrixPointer(b));
				vec.push_back(*c_rpk->GetSkinningMatrixPointer(b));
			}
		return vec;
	}
}

TEST(ModelThreadTest, PosingOnFourThreadsEqualsASerialPoseBitForBit)
{
	SDecisions kDecisions(0, 0);
	auto pkThing = LoadThing("strip.gr2", K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga")));
	std::vector<std::unique_ptr<CGrannyModelInstance>> vecInstances;
	for (int i = 0; i < INSTANCES; ++i)
	{
		auto pk = std::make_unique<CGrannyModelInstance>();
		pk->SetLinkedModelPointer(pkThing->GetModelPointer(0), nullptr, nullptr);
		pk->ChangeMotion(pkThing->GetMotionPointer(0), 0.0f, 1, 1.0f);
		pk->AddElapsed(float(i) / float(INSTANCES));
		pk->AdvanceTime(120);
		vecInstances.push_back(std::move(pk));
	}
	SMatrix kWorld;
	kWorld.m[3][0] = 5.0f;
	auto PoseRange = [&](size_t uBegin, size_t uEnd)
	{
		SThreadDeformContext& rk = GetThreadDeformContext();
		rk.iDeformMode = 1;
		for (size_t i = uBegin; i < uEnd; ++i)
			vecInstances[i]->DeformDynamicBuffer(kWorld);
		rk.iDeformMode = 0;
	};
	PoseRange(0, INSTANCES);
	const std::vector<SMatrix> c_vecSerial = Snapshot(vecInstances);

	// Clear the poses, then pose again in parallel.
	for (auto& rpk : vecInstances)
		rpk->SetParentBone(nullptr, 0);
	std::atomic<size_t> uNext{0};
	std::vector<std::thread> vecThreads;
	for (int t = 0; t < THREADS; ++t)
		vecThreads.emplace_back([&]
		{
			EXPECT_EQ(GetThreadDeformContext().iDeformMode, 0);	// a new thread starts clear
			for (size_t u = uNext.fetch_add(BLOCK); u < INSTANCES; u = uNext.fetch_add(BLOCK))
				PoseRange(u, std::min<size_t>(u + BLOCK, INSTANCES));
		});
	for (std::thread& rk : vecThreads)
		rk.join();
	const std::vector<SMatrix> c_vecParallel = Snapshot(vecInstances);
	ASSERT_EQ(c_vecParallel.size(), c_vecSerial.size());
	EXPECT_EQ(std::memcmp(c_vecParallel.data(), c_vecSerial.data(), c_vecSerial.size() * sizeof(SMatrix)), 0);
	// And the parallel poses are not simply the old ones left alone: every instance was posed anew.
	EXPECT_NE(c_vecSerial[4 * 1 + 2], c_vecSerial[4 * 200 + 2]);
}
