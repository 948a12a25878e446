// The character workers' share of the frame: Deform and DeformSkipTest of 256 characters on four
// threads give the serial frame's poses and decisions (also run in the ThreadSanitizer tree).
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace chartest;

namespace
{
	struct SFrame
	{
		std::vector<uint8_t> vecSkips;
		std::vector<SMatrix> vecPoses;
		uint32_t             dwDeformed = 0;
	};

	// Every character's skip decision, then its deformation and the pose of its first bone.
	void DeformRange(const std::vector<CInstanceBase*>& c_rvec, size_t uFirst, size_t uEnd, SFrame* pkFrame)
	{
		for (size_t i = uFirst; i < uEnd; ++i)
		{
			pkFrame->vecSkips[i] = c_rvec[i]->DeformSkipTest() ? 1 : 0;
			c_rvec[i]->Deform();
			c_rvec[i]->GetActorInstanceRef().GetBoneMatrix(0, 1, &pkFrame->vecPoses[i]);
		}
	}

	SFrame NewFrame(size_t uCount)
	{
		SFrame kFrame;
		kFrame.vecSkips.resize(uCount);
		kFrame.vecPoses.resize(uCount);
		return kFrame;
	}
}

TEST(CharacterThreads, DeformOnFourThreadsEqualsTheSerialFrame)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	ASSERT_TRUE(kWorld.Spawn(kMain));
	std::vector<CInstanceBase*> vecInstances;
	for (uint32_t i = 0; i < 256; ++i)
	{
		// Near, middle and far rings, so that every skip rule has its share.
		const int32_t  c_lDistance = int32_t(500 + (i % 3) * 3200);
		CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(100 + i, c_lDistance, int32_t(i * 7), CActorInstance::TYPE_ENEMY, 101));
		ASSERT_TRUE(pk);
		pk->GetActorInstanceRef().SetLocalTime(0.05f * float(i % 20));
		vecInstances.push_back(pk);
	}
	for (uint32_t dwFrameCounter : {0u, 1u, 2u, 3u})
	{
		kWorld.Manager().SetFrameCounter(dwFrameCounter);
		CInstanceBase::ResetPerFrameCount();
		SFrame kSerial = NewFrame(vecInstances.size());
		DeformRange(vecInstances, 0, vecInstances.size(), &kSerial);
		kSerial.dwDeformed = CInstanceBase::GetDeformedCount();

		CInstanceBase::ResetPerFrameCount();
		SFrame                   kParallel = NewFrame(vecInstances.size());
		std::vector<std::thread> vecThreads;
		const size_t             c_uShare = vecInstances.size() / 4;
		for (size_t t = 0; t < 4; ++t)
			vecThreads.emplace_back(DeformRange, std::cref(vecInstances), t * c_uShare, (t + 1) * c_uShare, &kParallel);
		for (std::thread& rk : vecThreads)
			rk.join();
		kParallel.dwDeformed = CInstanceBase::GetDeformedCount();

		EXPECT_EQ(kParallel.vecSkips, kSerial.vecSkips) << dwFrameCounter;
		EXPECT_EQ(kParallel.dwDeformed, kSerial.dwDeformed) << dwFrameCounter;
		EXPECT_EQ(kSerial.dwDeformed, 256u);
		size_t uSkipped = 0;
		for (size_t i = 0; i < vecInstances.size(); ++i)
		{
			uSkipped += kSerial.vecSkips[i];
			EXPECT_EQ(std::memcmp(&kParallel.vecPoses[i], &kSerial.vecPoses[i], sizeof(SMatrix)), 0) << "character " << i << " frame " << dwFrameCounter;
		}
		EXPECT_GT(uSkipped, 0u) << "the far characters skip some frames";
		EXPECT_LT(uSkipped, vecInstances.size());
	}
}
