// The character workers' share of the frame: 256 characters posed on four threads (the pose
// half of the deformation, which touches no render buffer) and finished on this thread (the
// vertex writing) give the serial frame's skip decisions, poses and vertices (also run in the
// ThreadSanitizer tree).
#include "base/Profiler.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModel.h"
#include "model/GrannyModelInstance.h"
#include "graphics/GraphicVertexBuffer.h"
#include "tests/game/CharacterHarness.h"
#include "game/CharacterWorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace chartest;

namespace
{
	// The results of one frame, with the same index for a character in all three vectors, so that
	// a serial and a split frame can be compared entry by entry.
	struct SFrame
	{
		std::vector<uint8_t>              vecSkips;
		std::vector<SMatrix>              vecPoses;
		std::vector<std::vector<uint8_t>> vecVertices;
		uint32_t                          dwDeformed = 0;
	};

	// The vectors get their full size here because the skip decisions and Record write by index.
	SFrame NewFrame(size_t uCount)
	{
		SFrame kFrame;
		kFrame.vecSkips.resize(uCount);
		kFrame.vecPoses.resize(uCount);
		kFrame.vecVertices.resize(uCount);
		return kFrame;
	}

	// The skinned vertices of the character's body as its last deformation wrote them.
	std::vector<uint8_t> Vertices(CInstanceBase& rkInstance)
	{
		CGrannyLODController* pkPart = rkInstance.GetActorInstanceRef().GetPart(0);
		CGrannyModelInstance* pkModel = pkPart ? pkPart->GetModelInstance() : nullptr;
		CGraphicVertexBuffer* pkBuffer = pkModel ? pkModel->GetDeformBuffer() : nullptr;
		std::vector<uint8_t> vec;
		void* pv = nullptr;
		if (!pkBuffer || !pkModel->GetModel() || !pkBuffer->Lock(&pv) || !pv)
			return vec;
		// The smaller of the two counts keeps the copy inside both the buffer and the model's
		// vertices. At 32 bytes a vertex, 1000 vertices give 32000 bytes.
		const size_t c_uBytes = size_t(std::min(pkBuffer->GetVertexCount(), pkModel->GetModel()->GetDeformVertexCount())) * 32;
		// The bytes are copied before Unlock, as the pointer is only good while the buffer is
		// locked; the copy also outlives the next deformation of the same buffer.
		vec.assign(static_cast<const uint8_t*>(pv), static_cast<const uint8_t*>(pv) + c_uBytes);
		pkBuffer->Unlock();
		return vec;
	}

	// Has to run before the next deformation: both frames use the same instances, so the later one
	// overwrites the poses and vertices of the earlier. One bone per character stands for its
	// pose.
	void Record(const std::vector<CInstanceBase*>& c_rvec, SFrame* pkFrame)
	{
		for (size_t i = 0; i < c_rvec.size(); ++i)
		{
			c_rvec[i]->GetActorInstanceRef().GetBoneMatrix(0, 1, &pkFrame->vecPoses[i]);
			pkFrame->vecVertices[i] = Vertices(*c_rvec[i]);
		}
	}

	// The pose half of a range of characters, as a worker runs it.
	void PoseRange(const std::vector<CInstanceBase*>& c_rvec, const std::vector<uint8_t>& c_rvecSkips, size_t uFirst, size_t uEnd)
	{
		// The context belongs to the calling thread, so each of the four sets its own flag and
		// mode without disturbing the others.
		SThreadDeformContext& rk = GetThreadDeformContext();
		for (size_t i = uFirst; i < uEnd; ++i)
		{
			rk.bSkipRepeat = c_rvecSkips[i] != 0;
			// Mode 1 runs the pose half and mode 2 the vertex half; 0 leaves Deform whole. Both
			// fields are put back after each character so that no later Deform on this thread
			// inherits them.
			rk.iDeformMode = 1;
			static_cast<CGraphicObjectInstance&>(c_rvec[i]->GetActorInstanceRef()).Deform();
			rk.bSkipRepeat = false;
			rk.iDeformMode = 0;
		}
	}
}

TEST(CharacterThreads, DeformOnFourThreadsEqualsTheSerialFrame)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	auto kMain = CCharacterWorld::Record(1);
	kMain.m_isMain = 1;
	// The main character is spawned but not added to vecInstances, so it takes no part in the
	// comparison.
	ASSERT_TRUE(kWorld.Spawn(kMain));
	std::vector<CInstanceBase*> vecInstances;
	for (uint32_t i = 0; i < 256; ++i)
	{
		// Near, middle and far rings, so that every skip rule has its share.
		const int32_t  c_lDistance = int32_t(500 + (i % 3) * 3200);
		// i % 3 gives 500, 3700 or 6900 units.
		CInstanceBase* pk = kWorld.Spawn(CCharacterWorld::Record(100 + i, c_lDistance, int32_t(i * 7), CActorInstance::TYPE_ENEMY, 101));
		ASSERT_TRUE(pk);
		// Start times from 0 to 0.95 spread the wolves over the motion, so a pose written to the
		// wrong character is likely to show.
		pk->GetActorInstanceRef().SetLocalTime(0.05f * float(i % 20));
		vecInstances.push_back(pk);
	}
	size_t uWithVertices = 0;
	// Four successive counter values take the far ring once through its period of four frames.
	for (uint32_t dwFrameCounter : {0u, 1u, 2u, 3u})
	{
		CCharacterWorkerPool::SetDeformFrameCounter(dwFrameCounter);
		CInstanceBase::ResetPerFrameCount();
		SFrame kSerial = NewFrame(vecInstances.size());
		for (size_t i = 0; i < vecInstances.size(); ++i)
		{
			// The decision is asked for before Deform, so it is made on the same state that Deform
			// then meets.
			kSerial.vecSkips[i] = vecInstances[i]->DeformSkipTest() ? 1 : 0;
			vecInstances[i]->Deform();
		}
		Record(vecInstances, &kSerial);
		kSerial.dwDeformed = CInstanceBase::GetDeformedCount();

		// The pool's split: decide on this thread, pose on four, write the vertices on this one.
		CInstanceBase::ResetPerFrameCount();
		SFrame kParallel = NewFrame(vecInstances.size());
		for (size_t i = 0; i < vecInstances.size(); ++i)
		{
			bool bSkip = false;
			// All decisions are made before any thread starts, because the threads read vecSkips
			// without a lock.
			ASSERT_TRUE(vecInstances[i]->PrepareDeform(&bSkip));
			kParallel.vecSkips[i] = bSkip ? 1 : 0;
		}
		std::vector<std::thread> vecThreads;
		// 256 / 4 is 64, so the last thread takes 192 to 255. The ranges do not overlap, and the
		// crowd size must stay divisible by four or the remainder would not be posed.
		const size_t             c_uShare = vecInstances.size() / 4;
		for (size_t t = 0; t < 4; ++t)
			vecThreads.emplace_back(PoseRange, std::cref(vecInstances), std::cref(kParallel.vecSkips), t * c_uShare, (t + 1) * c_uShare);
		// The vertex half reads the poses, so all four threads must have finished before it
		// begins.
		for (std::thread& rk : vecThreads)
			rk.join();
		SThreadDeformContext& rkContext = GetThreadDeformContext();
		for (size_t i = 0; i < vecInstances.size(); ++i)
		{
			// The second half gets the same skip decision as the first; otherwise a character
			// could be posed and not written, or the reverse.
			rkContext.bSkipRepeat = kParallel.vecSkips[i] != 0;
			rkContext.iDeformMode = 2;
			vecInstances[i]->GetActorInstanceRef().Deform();
			rkContext.bSkipRepeat = false;
			rkContext.iDeformMode = 0;
		}
		Record(vecInstances, &kParallel);
		kParallel.dwDeformed = CInstanceBase::GetDeformedCount();

		EXPECT_EQ(kParallel.vecSkips, kSerial.vecSkips) << dwFrameCounter;
		EXPECT_EQ(kParallel.dwDeformed, kSerial.dwDeformed) << dwFrameCounter;
		// The count includes the characters that kept their old pose, so it is 256 even though
		// some are skipped.
		EXPECT_EQ(kSerial.dwDeformed, 256u);
		size_t uSkipped = 0;
		for (size_t i = 0; i < vecInstances.size(); ++i)
		{
			uSkipped += kSerial.vecSkips[i];
			// Compared byte for byte, without a tolerance: the split must not change the
			// arithmetic at all.
			EXPECT_EQ(std::memcmp(&kParallel.vecPoses[i], &kSerial.vecPoses[i], sizeof(SMatrix)), 0) << "character " << i << " frame " << dwFrameCounter;
			EXPECT_EQ(kParallel.vecVertices[i], kSerial.vecVertices[i]) << "character " << i << " frame " << dwFrameCounter;
			uWithVertices += kSerial.vecVertices[i].empty() ? 0 : 1;
		}
		// Some but not all must skip in every round, so that both the reuse and the new pose are
		// compared each time.
		EXPECT_GT(uSkipped, 0u) << "the far characters skip some frames";
		EXPECT_LT(uSkipped, vecInstances.size());
	}
	CCharacterWorkerPool::SetDeformFrameCounter(0);
	// Without this, a sample that yields no vertices would compare empty vectors and pass.
	EXPECT_GT(uWithVertices, 0u) << "the sample wolf is skinned on the processor here";
}
