// Model instances over the writer's two-bone strip: world and skinning matrices against hand
// computed ones, CPU skinning of the strip, borrowed skeletons, bad bone indices, the GPU palette
// layout, the deform modes, and the motion switches and clocks.
#include "tests/model/ModelTestSupport.h"

#include "base/Profiler.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/GrannyModelInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace modeltest;

namespace
{
	class CInstanceTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			m_pkThing = LoadThing("strip.gr2", K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga")));
			ASSERT_EQ(m_pkThing->GetModelCount(), 1);
			m_pkModel = m_pkThing->GetModelPointer(0);
			ASSERT_TRUE(m_pkModel->IsLoaded());
			m_kInstance.SetLinkedModelPointer(m_pkModel, nullptr, nullptr);
		}
		void TearDown() override
		{
			m_kInstance.Clear();
			GetThreadDeformContext() = SThreadDeformContext();
		}
		// Plays the bend once from its start and moves the clock to t (an endless loop would
		// wrap its last knot to the first control: the bend is not a closed loop).
		void BendTo(float t)
		{
			m_kInstance.ChangeMotion(m_pkThing->GetMotionPointer(0), 0.0f, 1, 1.0f);
			m_kInstance.AddElapsed(t);
			m_kInstance.AdvanceTime(120);
		}

		SDecisions                     m_kDecisions{0, 0};
		std::unique_ptr<CGraphicThing> m_pkThing;
		CGrannyModel*                  m_pkModel = nullptr;
		CGrannyModelInstance           m_kInstance;
	};

	void ExpectMatrix(const SMatrix& c_rk, const float (&c_af)[4][4])
	{
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				EXPECT_NEAR(c_rk.m[r][c], c_af[r][c], 1e-5f) << r << "," << c;
	}

	std::vector<SGrannyPNTVertex> Deformed(CGraphicVertexBuffer* pk, size_t n)
	{
		std::vector<SGrannyPNTVertex> vec(n);
		void* pv = nullptr;
		if (pk->Lock(&pv) && pv)
		{
			std::memcpy(vec.data(), pv, n * sizeof(SGrannyPNTVertex));
			pk->Unlock();
		}
		return vec;
	}
}

TEST_F(CInstanceTest, RestPoseWorldAndSkinningMatrices)
{
	m_kInstance.UpdateWorldPose(SMatrix());
	const float c_afTip[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}};
	ExpectMatrix(*m_kInstance.GetBoneMatrixPointer(1), c_afTip);
	const float c_afIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	ExpectMatrix(*m_kInstance.GetSkinningMatrixPointer(1), c_afIdentity);
	ExpectMatrix(*m_kInstance.GetBoneMatrixPointer(2), c_afIdentity);	// beyond the pose
	ExpectMatrix(*m_kInstance.GetBoneMatrixPointer(-1), c_afIdentity);
}

TEST_F(CInstanceTest, BentPoseAgainstHandComputedMatrices)
{
	BendTo(0.5f);	// the tip turned 45 degrees about z
	m_kInstance.UpdateWorldPose(SMatrix());
	const float s = std::sqrt(0.5f);
	const float c_afTip[4][4] = {{s, s, 0, 0}, {-s, s, 0, 0}, {0, 0, 1, 0}, {0, 10, 0, 1}};
	ExpectMatrix(*m_kInstance.GetBoneMatrixPointer(1), c_afTip);
	// The skinning matrix: back to the bone's space (y - 10), turned, and out again.
	const float c_afSkin[4][4] = {{s, s, 0, 0}, {-s, s, 0, 0}, {0, 0, 1, 0}, {10 * s, 10 - 10 * s, 0, 1}};
	ExpectMatrix(*m_kInstance.GetSkinningMatrixPointer(1), c_afSkin);

	BendTo(1.0f - 1e-4f);	// close to the end: nearly 90 degrees
	m_kInstance.UpdateWorldPose(SMatrix());
	EXPECT_NEAR(m_kInstance.GetBoneMatrixPointer(1)->m[0][1], 1.0f, 1e-3f);
}

TEST_F(CInstanceTest, CpuSkinningOfTheTwoBoneStrip)
{
	BendTo(0.5f);
	m_kInstance.DeformDynamicBuffer(SMatrix());
	const std::vector<SGrannyPNTVertex> c_vec = Deformed(m_kInstance.GetDeformBuffer(), 6);
	const float s = std::sqrt(0.5f);
	// The bottom row stays, the top row turns with the tip around (0, 10), the middle row is
	// 128/255 root and 127/255 tip.
	EXPECT_FLOAT_EQ(c_vec[0].afPosition[0], -2.0f);
	EXPECT_FLOAT_EQ(c_vec[1].afPosition[1], 0.0f);
	EXPECT_NEAR(c_vec[5].afPosition[0], 2 * s - 10 * s, 1e-4f);
	EXPECT_NEAR(c_vec[5].afPosition[1], 2 * s + 20 * s + 10 - 10 * s, 1e-4f);
	const float wr = 128.0f / 255.0f, wt = 127.0f / 255.0f;
	EXPECT_NEAR(c_vec[3].afPosition[0], 2 * wr + (2 * s - 10 * s + 10 * s) * wt, 1e-4f);
	EXPECT_NEAR(c_vec[3].afNormal[2], 1.0f * (wr + wt), 1e-5f);
	EXPECT_FLOAT_EQ(c_vec[5].afUV[1], 1.0f);
}

TEST_F(CInstanceTest, ABadInfluenceWeighsNothing)
{
	K4Model::SContainer k = K4Model::MakeTwoBoneStrip("t.tga");
	k.vecMeshes[0].vecVertices[4].abyBones[0] = 9;	// beyond the two bindings
	auto pkThing = LoadThing("bad.gr2", K4Model::WriteContainer(k));
	CGrannyModelInstance kInstance;
	kInstance.SetLinkedModelPointer(pkThing->GetModelPointer(0), nullptr, nullptr);
	kInstance.DeformDynamicBuffer(SMatrix());
	const std::vector<SGrannyPNTVertex> c_vec = Deformed(kInstance.GetDeformBuffer(), 6);
	EXPECT_EQ(c_vec[4].afPosition[0], 0.0f);
	EXPECT_EQ(c_vec[4].afPosition[1], 0.0f);
	EXPECT_FLOAT_EQ(c_vec[5].afPosition[1], 20.0f);
}

TEST_F(CInstanceTest, ABorrowedSkeletonIsTheOwnersPose)
{
	BendTo(0.5f);
	m_kInstance.UpdateWorldPose(SMatrix());
	CGrannyModelInstance* pkOwner = &m_kInstance;
	CGrannyModelInstance kHair;
	kHair.SetLinkedModelPointer(m_pkModel, nullptr, &pkOwner);
	EXPECT_FALSE(kHair.HasOwnWorldPose());
	kHair.ChangeMotion(m_pkThing->GetMotionPointer(0), 0.0f, 0, 1.0f);	// no pose of its own: nothing starts
	EXPECT_EQ(kHair.GetControlCount(), 0u);
	kHair.SamplePose();
	EXPECT_EQ(kHair.GetBoneMatrixPointer(1), m_kInstance.GetBoneMatrixPointer(1));
	EXPECT_EQ(kHair.GetPoseStamp(), m_kInstance.GetPoseStamp());
	pkOwner = nullptr;	// the owner's slot emptied: the identity answers
	EXPECT_EQ(*kHair.GetBoneMatrixPointer(1), SMatrix());
}

TEST_F(CInstanceTest, PaletteLayoutIsTheTransposedFourByThree)
{
	BendTo(0.5f);
	m_kInstance.UpdateWorldPose(SMatrix());
	SetModelDecisionsForTest(0, 1);	// GPU skinning on for the palette path
	ASSERT_TRUE(m_kInstance.IsGpuSkinned());
	m_kInstance.PrepareGpuSkinPalettes();
	const std::vector<float>& c_vec = m_kInstance.GetBonePalette(0);
	ASSERT_EQ(c_vec.size(), 24u);
	const SMatrix& m = *m_kInstance.GetSkinningMatrixPointer(1);
	for (int col = 0; col < 3; ++col)
		for (int row = 0; row < 4; ++row)
			EXPECT_EQ(c_vec[12 + size_t(col) * 4 + size_t(row)], m.m[row][col]);
	const std::vector<float> c_vecBefore = c_vec;
	m_kInstance.AddElapsed(0.25f);
	m_kInstance.AdvanceTime(120);
	m_kInstance.UpdateWorldPose(SMatrix());	// a new stamp: the palette is built again
	m_kInstance.PrepareGpuSkinPalettes();
	EXPECT_NE(m_kInstance.GetBonePalette(0), c_vecBefore);
}

TEST_F(CInstanceTest, ModeOneNeverLocksAndModeTwoOnlyWrites)
{
	SBgfxBuffer* pkDevice = m_kInstance.GetDeformBuffer()->GetDeviceBuffer();
	const std::vector<SGrannyPNTVertex> c_vecBefore = Deformed(m_kInstance.GetDeformBuffer(), 6);
	BendTo(0.5f);
	GetThreadDeformContext().iDeformMode = 1;
	m_kInstance.DeformDynamicBuffer(SMatrix());
	EXPECT_EQ(std::memcmp(Deformed(m_kInstance.GetDeformBuffer(), 6).data(), c_vecBefore.data(), 6 * 32), 0);
	const int64_t c_i64Stamp = m_kInstance.GetPoseStamp();
	GetThreadDeformContext().iDeformMode = 2;
	m_kInstance.DeformDynamicBuffer(SMatrix());
	EXPECT_EQ(m_kInstance.GetPoseStamp(), c_i64Stamp);	// no pose in mode 2
	EXPECT_NE(std::memcmp(Deformed(m_kInstance.GetDeformBuffer(), 6).data(), c_vecBefore.data(), 6 * 32), 0);
	EXPECT_EQ(m_kInstance.GetDeformBuffer()->GetDeviceBuffer(), pkDevice);
}

TEST_F(CInstanceTest, MotionSwitchesAndClocks)
{
	auto pkMotion = m_pkThing->GetMotionPointer(0);
	m_kInstance.ChangeMotion(pkMotion, 0.0f, 1, 1.0f);
	ASSERT_EQ(m_kInstance.GetControlCount(), 1u);
	EXPECT_TRUE(m_kInstance.IsMotionPlaying());
	// A blend time of 0 kills the old control at the current time; the new one weighs 1 at once.
	m_kInstance.ChangeMotion(pkMotion, 0.0f, 1, 1.0f);
	EXPECT_EQ(m_kInstance.GetControlCount(), 2u);
	EXPECT_FLOAT_EQ(GetControlWeight(*m_kInstance.GetCurrentControl()), 1.0f);
	m_kInstance.AddElapsed(1.0f / 60.0f);
	m_kInstance.AdvanceTime(120);
	EXPECT_EQ(m_kInstance.GetControlCount(), 1u);

	// SetMotionPointer starts 0.3 seconds in.
	m_kInstance.SetMotionPointer(pkMotion, 0, 1.0f);
	m_kInstance.AddElapsed(0.0f);
	m_kInstance.AdvanceTime(0);	// rate 0 does nothing
	EXPECT_FLOAT_EQ(m_kInstance.GetCurrentControl()->fLocalClock, 0.0f);
	m_kInstance.AddElapsed(1.0f / 30.0f);
	m_kInstance.AdvanceTime(120);
	EXPECT_NEAR(m_kInstance.GetCurrentControl()->fLocalClock, 0.3f + 1.0f / 30.0f, 1e-5f);

	// A loop count of 1 stops wrapping: after the duration the last value holds.
	m_kInstance.ChangeMotion(pkMotion, 0.0f, 1, 1.0f);
	m_kInstance.AddElapsed(1.7f);
	m_kInstance.AdvanceTime(120);
	EXPECT_NEAR(m_kInstance.GetCurrentControl()->fLocalClock, 1.7f, 1e-5f);
	m_kInstance.UpdateWorldPose(SMatrix());
	EXPECT_NEAR(m_kInstance.GetBoneMatrixPointer(1)->m[0][1], 1.0f, 1e-5f);
	// An endless loop wraps; sampled just before the duration it uses the start of the curve
	// shifted by the duration (the first control stands for the last).
	m_kInstance.ChangeMotion(pkMotion, 0.0f, 0, 1.0f);
	m_kInstance.AddElapsed(2.25f);
	m_kInstance.AdvanceTime(120);
	EXPECT_NEAR(m_kInstance.GetCurrentControl()->fLocalClock, 0.25f, 1e-4f);
	EXPECT_EQ(m_kInstance.GetCurrentControl()->iLoopIndex, 2);
	m_kInstance.UpdateWorldPose(SMatrix());
	EXPECT_NEAR(m_kInstance.GetBoneMatrixPointer(1)->m[0][1], 0.0f, 1e-5f);
	m_kInstance.SetMotionAtEnd();
	EXPECT_FLOAT_EQ(m_kInstance.GetCurrentControl()->fLocalClock, 1.0f);
}

TEST_F(CInstanceTest, AdvanceTimeStepsByRateAndClampsIt)
{
	auto pkMotion = m_pkThing->GetMotionPointer(0);
	m_kInstance.ChangeMotion(pkMotion, 0.0f, 0, 1.0f);
	m_kInstance.AddElapsed(0.5f);
	m_kInstance.AdvanceTime(30);
	const float c_fAt = m_kInstance.GetCurrentControl()->fLocalClock;
	m_kInstance.AddElapsed(0.01f);	// inside the same 1/30 s step: the clocks stay
	m_kInstance.AdvanceTime(30);
	EXPECT_EQ(m_kInstance.GetCurrentControl()->fLocalClock, c_fAt);
	for (int iRate : {240, 100000, -5})	// above 120 the step would be 0
	{
		m_kInstance.AddElapsed(0.05f);
		m_kInstance.AdvanceTime(iRate);
	}
	EXPECT_GT(m_kInstance.GetCurrentControl()->fLocalClock, c_fAt);
}

TEST_F(CInstanceTest, BoundsBonesAndPicking)
{
	m_kInstance.UpdateWorldPose(SMatrix());
	SVector3 kMin(100000, 100000, 100000), kMax(-100000, -100000, -100000);
	m_kInstance.GetBoundBox(&kMin, &kMax);
	EXPECT_FLOAT_EQ(kMin.x, -2.0f);
	EXPECT_FLOAT_EQ(kMin.y, -1.0f);
	EXPECT_FLOAT_EQ(kMax.y, 20.0f);	// the tip's box reaches 10 above the tip
	int iBone = -1;
	EXPECT_TRUE(m_kInstance.GetBoneIndexByName("tip", &iBone));
	EXPECT_EQ(iBone, 1);
	EXPECT_FALSE(m_kInstance.GetBoneIndexByName("TIP", &iBone));
	float x, y, t;
	EXPECT_TRUE(m_kInstance.GetWorldPointIntersection(SVector3(0.5f, 5, 100), SVector3(0, 0, -1), &x, &y, &t));
	EXPECT_TRUE(std::abs(t - 99.0f) < 1e-3f || std::abs(t - 101.0f) < 1e-3f) << t;	// a face of the box
	EXPECT_FALSE(m_kInstance.GetWorldPointIntersection(SVector3(50, 5, 100), SVector3(0, 0, -1), &x, &y, &t));
}

TEST_F(CInstanceTest, UpdateTransformWithoutASkeletonLogs)
{
	CGrannyModelInstance kEmpty;
	SMatrix k;
	testing::internal::CaptureStderr();
	kEmpty.UpdateTransform(&k, 0.1f);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CGrannyModelIstance::UpdateTransform - model instance yok"), std::string::npos);
	EXPECT_EQ(k, SMatrix());
}

// A curve whose degree reaches its knot count samples through the window of its end values: a
// one-knot position curve of degree 1 holds its single value, and the motion still plays.
TEST(GrannyModelInstanceCurveTest, ADegreeAtOrAboveTheKnotCountStillPlays)
{
	SDecisions kDecisions{0, 0};
	for (uint8_t byDegree : {uint8_t(1), uint8_t(3)})
	{
		SCOPED_TRACE(int(byDegree));
		K4Model::SContainer kStrip = K4Model::MakeTwoBoneStrip("strip.tga");
		kStrip.vecCurves[1].byDegree = byDegree;	// the tip's position: one knot
		kStrip.vecCurves[0].byDegree = byDegree;	// the tip's turn: two knots
		std::unique_ptr<CGraphicThing> pkThing = LoadThing("strip.gr2", K4Model::WriteContainer(kStrip));
		ASSERT_EQ(pkThing->GetModelCount(), 1);
		ASSERT_EQ(pkThing->GetMotionCount(), 1);
		CGrannyModelInstance kInstance;
		kInstance.SetLinkedModelPointer(pkThing->GetModelPointer(0), nullptr, nullptr);
		kInstance.ChangeMotion(pkThing->GetMotionPointer(0), 0.0f, 1, 1.0f);
		ASSERT_EQ(kInstance.GetControlCount(), 1u);
		kInstance.AddElapsed(1.5f);	// past the end of a single loop: the last turn holds
		kInstance.AdvanceTime(120);
		kInstance.UpdateWorldPose(SMatrix());
		EXPECT_NEAR(kInstance.GetBoneMatrixPointer(1)->m[0][1], 1.0f, 1e-4f);
		EXPECT_NEAR(kInstance.GetBoneMatrixPointer(1)->m[3][1], 10.0f, 1e-4f);
		kInstance.Clear();
		GetThreadDeformContext() = SThreadDeformContext();
	}
}
