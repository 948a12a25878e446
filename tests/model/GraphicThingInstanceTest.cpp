// Level-of-detail bands, the thing instance's parts and slots, the shared deform buffer when it
// grows, and the bone-driven actor operations.
#include "tests/model/ModelTestSupport.h"
#include "model/GrannyLODController.h"

#include "base/Profiler.h"
#include "graphics/Camera.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/ActorBoneOperations.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace modeltest;

namespace
{
	// A strip model scaled so that its box's largest extent is fExtent.
	std::vector<uint8_t> StripOfExtent(float fExtent, const std::string& c_strName = "strip")
	{
		K4Model::SContainer k = K4Model::MakeTwoBoneStrip("t.tga");
		k.vecModels[0].strName = c_strName;
		// The bindings' boxes are in bone space and the tip bone rests 10 up along y, so the tip's
		// box must end 10 lower to reach the same height in the model. For an extent of 300 the
		// other box ends at 299 and the tip's at 289 + 10 = 299; with the lower end at -1 that
		// makes 300.
		for (auto& b : k.vecMeshes[0].vecBindings)
			b.afMax[1] = fExtent - 1.0f - (b.strBone == "tip" ? 10.0f : 0.0f);
		return K4Model::WriteContainer(k);
	}

	// Members are destroyed in reverse order of declaration, so the instance goes first and then
	// the things it was given by raw pointer. Whatever the instance depends on has to be declared
	// above it.
	class CThingTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			// The instance is cleared while its things and the pools still exist; only then are
			// the pools destroyed. The two switches and this thread's deform context are not
			// members of the fixture, so a value left over from one test would steer the next.
			m_kInstance.OnClear();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			SetDeviceCreateOption(false);
			SetMaxLODMode(false);
			GetThreadDeformContext() = SThreadDeformContext();
		}
		// One part with one level per thing (the first, full detail, first).
		CGrannyLODController* Levels(const std::vector<CGraphicThing*>& c_rvecThings)
		{
			// The things go in from finest to coarsest, but level numbers run the other way: with
			// three things c_rvecThings[0] is level 2 and the last one level 0. SetModelInstance
			// comes last so that every level is already registered when the part is made.
			m_kInstance.ReserveModelThing(1);
			m_kInstance.ReserveModelInstance(1);
			m_kInstance.RegisterModelThing(0, c_rvecThings[0]);
			for (size_t i = 1; i < c_rvecThings.size(); ++i)
				m_kInstance.RegisterLODThing(0, c_rvecThings[i]);
			// EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile
			// in a function that returns a pointer.
			EXPECT_TRUE(m_kInstance.SetModelInstance(0, 0, 0));
			return m_kInstance.GetPart(0);
		}

		CGraphicThing* Keep(std::unique_ptr<CGraphicThing> pk)
		{
			// The returned pointer stays good while more things are added: a growing vector moves
			// the unique_ptrs, not the things they own.
			m_vecThings.push_back(std::move(pk));
			return m_vecThings.back().get();
		}

		SDecisions                                  m_kDecisions{0, 0};
		std::vector<std::unique_ptr<CGraphicThing>> m_vecThings;	// outlive the instance
		CGraphicThingInstance                       m_kInstance;
	};
}

TEST_F(CThingTest, LevelOfDetailBands)
{
	CGraphicThing* pkSmallA = Keep(LoadThing("a.gr2", StripOfExtent(100.0f)));
	CGraphicThing* pkSmallB = Keep(LoadThing("b.gr2", StripOfExtent(100.0f)));
	CGraphicThing* pkLargeA = Keep(LoadThing("c.gr2", StripOfExtent(800.0f)));
	CGraphicThing* pkLargeB = Keep(LoadThing("d.gr2", StripOfExtent(800.0f)));
	CGraphicThing* pkLargeC = Keep(LoadThing("e.gr2", StripOfExtent(800.0f)));
	struct SCase { const char* c_szName; bool bLarge; float d1, d2; int iForce; int iLevel; uint32_t uRate; };
	// A d1 of 500 settles the finest level and rate 120 whatever d2 is; the other rows use 600 to
	// get past that, so d2 decides unless a switch forces the level. 499 and 500 sit on either
	// side of the small part's level edge. The rate has its own steps: it stays 110 across that
	// edge, is 40 at 4000 and 30 beyond 5000.
	const SCase c_akCases[] = {
		{"near the target: full detail whatever the eye", false, 500.0f, 99999.0f, 0, 1, 120},
		{"small: eye below 500 full detail", false, 600.0f, 499.0f, 0, 1, 110},
		{"small: coarse from 500 on", false, 600.0f, 500.0f, 0, 0, 110},
		{"small: coarse beyond 2500", false, 600.0f, 4000.0f, 0, 0, 40},
		{"small: beyond the distance the slowest rate", false, 600.0f, 6000.0f, 0, 0, 30},
		{"large: near full detail", true, 600.0f, 100.0f, 0, 2, 110},
		{"large: a third of the way", true, 600.0f, 12000.0f, 0, 1, 70},
		{"large: at the distance the coarsest", true, 600.0f, 25000.0f, 0, 0, 30},
		{"the low-detail device switch forces the coarsest", true, 600.0f, 100.0f, 1, 0, 110},
		{"the maximum-detail switch forces the finest", true, 600.0f, 25000.0f, 2, 2, 120},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		CGrannyLODController* pk = c.bLarge ? Levels({pkLargeA, pkLargeB, pkLargeC}) : Levels({pkSmallA, pkSmallB});
		ASSERT_NE(pk, nullptr);
		// The distance follows from the box: an extent of 100 gives 5000, one of 800 gives 25000.
		EXPECT_EQ(pk->GetLODDistance(), c.bLarge ? 25000.0f : 5000.0f);
		// Both switches are written for every row, so a forced row does not carry over into the
		// next. They have to be set before the update whose level they steer.
		SetDeviceCreateOption(c.iForce == 1);
		SetMaxLODMode(c.iForce == 2);
		pk->UpdateLODLevel(c.d1, c.d2);
		EXPECT_EQ(pk->GetLODLevel(), c.iLevel);
		EXPECT_EQ(pk->GetUpdateRate(), c.uRate);
		EXPECT_EQ(pk->GetModelInstance(), pk->GetLODInstance(size_t(c.iLevel)));
	}
}

// While the thread's context is deferred, UpdateLODLevel raises bSwitchPending and leaves the
// current instance alone. The same call outside the deferred pass then makes the switch.
TEST_F(CThingTest, ALevelSwitchInADeferredPassIsOnlyFlagged)
{
	CGraphicThing* pkA = Keep(LoadThing("a.gr2", StripOfExtent(100.0f)));
	CGraphicThing* pkB = Keep(LoadThing("b.gr2", StripOfExtent(100.0f)));
	CGrannyLODController* pk = Levels({pkA, pkB});
	CGrannyModelInstance* pkFull = pk->GetModelInstance();
	// A motion running on the full-detail instance makes the hand-over visible: after the switch
	// the new instance plays and the old one does not.
	pkFull->ChangeMotion(pkA->GetMotionPointer(0), 0.0f, 0, 1.0f);
	GetThreadDeformContext().bDeferred = true;
	pk->UpdateLODLevel(600.0f, 4000.0f);
	EXPECT_TRUE(GetThreadDeformContext().bSwitchPending);
	EXPECT_EQ(pk->GetModelInstance(), pkFull);
	GetThreadDeformContext() = SThreadDeformContext();
	pk->UpdateLODLevel(600.0f, 4000.0f);
	EXPECT_NE(pk->GetModelInstance(), pkFull);
	EXPECT_TRUE(pk->GetModelInstance()->IsMotionPlaying());	// the motion went with the switch
	EXPECT_FALSE(pkFull->IsMotionPlaying());
}

TEST_F(CThingTest, AOneLevelPartNeverChanges)
{
	CGraphicThing* pkA = Keep(LoadThing("a.gr2", StripOfExtent(100.0f)));
	CGrannyLODController* pk = Levels({pkA});
	// 9000 is well past the distance of 5000 beyond which a two-level part of this extent runs at
	// rate 30; with a single level the rate stays at 120.
	pk->UpdateLODLevel(9000.0f, 9000.0f);
	EXPECT_EQ(pk->GetUpdateRate(), 120u);
	EXPECT_EQ(pk->GetLODLevel(), 0);
}

TEST_F(CThingTest, PartsSlotsAndBounds)
{
	CGraphicThing* pkBody = Keep(LoadThing("body.gr2", StripOfExtent(100.0f, "body")));
	CGraphicThing* pkHair = Keep(LoadThing("hair.gr2", StripOfExtent(100.0f, "hair")));
	m_kInstance.ReserveModelThing(5);
	m_kInstance.ReserveModelInstance(5);
	// A skeleton part without instances: nothing is added.
	m_kInstance.RegisterModelThing(4, pkHair);
	// Part 4 asks for the skeleton of part 0, which has no instance yet. The call still returns
	// true, so only HasModelInstance tells whether anything was made.
	EXPECT_TRUE(m_kInstance.SetModelInstance(4, 4, 0, 0));
	EXPECT_FALSE(m_kInstance.GetPart(4)->HasModelInstance());

	m_kInstance.RegisterModelThing(0, pkBody);
	ASSERT_TRUE(m_kInstance.SetModelInstance(0, 0, 0));
	// With the body in place the same part does get an instance. It borrows the body's pose: it
	// has no world pose of its own, and its matrix for bone 1 is the same memory as the body's.
	ApplyHair(m_kInstance, 572, pkHair, {});
	ASSERT_TRUE(m_kInstance.GetPart(4)->HasModelInstance());
	CGrannyModelInstance* pkHairInstance = m_kInstance.GetPart(4)->GetModelInstance();
	EXPECT_FALSE(pkHairInstance->HasOwnWorldPose());
	EXPECT_EQ(pkHairInstance->GetBoneMatrixPointer(1), m_kInstance.GetPart(0)->GetModelInstance()->GetBoneMatrixPointer(1));

	// Bad indices give their lines and change nothing.
	testing::internal::CaptureStderr();
	// Five slots are reserved, so 7 and 9 are out of range as part, as skeleton part and as thing
	// slot. The three lines land in one capture and are looked up one by one.
	EXPECT_FALSE(m_kInstance.SetModelInstance(7, 0, 0));
	EXPECT_FALSE(m_kInstance.SetModelInstance(0, 0, 0, 9));
	m_kInstance.RegisterModelThing(9, pkBody);
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CGraphicThingInstance::SetModelInstance(iDstModelInstance=7, pModelThing=0, iSrcModel=0)"), std::string::npos);
	EXPECT_NE(c_strErr.find("SetModelInstanceByOtherSkeletonInstance(iSkelInstance=9"), std::string::npos);
	EXPECT_NE(c_strErr.find("CGraphicThingInstance::RegisterModelThing(iModelThing=9"), std::string::npos);

	// The union box over the parts.
	CGraphicThing* pkTall = Keep(LoadThing("x.gr2", StripOfExtent(300.0f)));
	m_kInstance.RegisterModelThing(1, pkTall);
	m_kInstance.SetModelInstance(1, 1, 0);
	SVector3 kMin, kMax;
	// Body and hair end at 99 along y and the new part at 299, so the result shows that parts
	// other than the base count.
	m_kInstance.GetBoundBox(&kMin, &kMax);
	EXPECT_FLOAT_EQ(kMax.y, 299.0f);
	EXPECT_FLOAT_EQ(kMin.y, -1.0f);
	// The box spans 300 along y, yet the height is 2: it is not measured along y.
	EXPECT_FLOAT_EQ(m_kInstance.GetHeight(), 2.0f);
	EXPECT_EQ(m_kInstance.GetBaseThing(), pkBody);
	m_kInstance.RegisterModelThing(0, nullptr);	// a null thing empties the slot
	EXPECT_EQ(m_kInstance.GetBaseThing(), nullptr);
	// TearDown clears once more, so OnClear has to bear a second call on an emptied instance.
	m_kInstance.OnClear();
}

TEST_F(CThingTest, AGrownSharedDeformBufferMovesEveryInstance)
{
	K4Model::SContainer kLarge = K4Model::MakeTwoBoneStrip("t.tga");
	// The strip's six vertices become 700 by repeating the first; the indices still refer to the
	// original six.
	kLarge.vecMeshes[0].vecVertices.resize(700, kLarge.vecMeshes[0].vecVertices[0]);
	CGraphicThing* pkSmall = Keep(LoadThing("a.gr2", StripOfExtent(100.0f)));
	CGraphicThing* pkLarge = Keep(LoadThing("b.gr2", K4Model::WriteContainer(kLarge)));
	// The small thing is registered first, so the part has to move to a larger buffer for the
	// level with 700 vertices, which is served by a buffer of 1000.
	CGrannyLODController* pk = Levels({pkSmall, pkLarge});
	ASSERT_EQ(pk->GetLODCount(), 2u);
	CGraphicVertexBuffer* pkShared = pk->GetSharedDeformBuffer();
	ASSERT_NE(pkShared, nullptr);
	EXPECT_EQ(pkShared->GetVertexCount(), 1000u);
	// An instance left on the old buffer would deform into one that is back in the pool and free
	// for another part.
	for (size_t i = 0; i < 2; ++i)
		EXPECT_EQ(pk->GetLODInstance(i)->GetDeformBuffer(), pkShared);
	EXPECT_EQ(GetDynamicPNTBufferCount(0), 1);	// the small one went back to its class
}

TEST_F(CThingTest, MaterialChangesStayOnTheirInstance)
{
	CGraphicThing* pkA = Keep(LoadThing("a.gr2", StripOfExtent(100.0f)));
	CGraphicThingInstance kOther;
	// Both instances are built from one thing, so they start out sharing its material.
	for (CGraphicThingInstance* pk : {&m_kInstance, &kOther})
	{
		pk->ReserveModelThing(1);
		pk->ReserveModelInstance(1);
		pk->RegisterModelThing(0, pkA);
		pk->SetModelInstance(0, 0, 0);
	}
	m_kInstance.SetSpecularInfo(0, nullptr, 1, 0.5f);	// in place on the shared material
	SMaterialData kData;
	kData.iSpecularMode = 2;
	kData.fSpecularPower = 0.25f;
	m_kInstance.SetMaterialData(0, "T.TGA", kData);	// copies first: only this instance changes
	CGrannyMaterial* pkMine = m_kInstance.GetPart(0)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0);
	CGrannyMaterial* pkTheirs = kOther.GetPart(0)->GetModelInstance()->GetMaterialPalette().GetMaterialPointer(0);
	EXPECT_NE(pkMine, pkTheirs);
	EXPECT_EQ(pkMine->GetSpecularMode(), 2);
	EXPECT_EQ(pkTheirs->GetSpecularMode(), 1);
	// The copy went into the instance's palette only. The thing's own palette still holds the
	// shared material, with mode 1 from the first call.
	EXPECT_EQ(pkA->GetModelPointer(0)->GetMaterialPalette().GetMaterialPointer(0), pkTheirs);
	testing::internal::CaptureStderr();
	m_kInstance.SetMaterialData(3, "t.tga", kData);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CGraphicThingInstance::SetMaterialData(ePart(3)<uPartCount(1)) - ePart OUT OF RANGE"), std::string::npos);
	// TearDown clears only m_kInstance, so this one has to be cleared here, before the pools are
	// destroyed.
	kOther.OnClear();
}

TEST_F(CThingTest, MotionsByKeyAndRootMotionWithTheMoveBlock)
{
	K4Model::SContainer k = K4Model::MakeTwoBoneStrip("t.tga");
	k.vecAnimations[0].vecGroups[0].dwFlags = 1;	// accumulating
	// One loop carries the model 120 along y, which is where the step below comes from: 0.03 * 120
	// = 3.6.
	k.vecAnimations[0].vecGroups[0].afLoopTranslation[1] = 120.0f;
	CGraphicThing* pkThing = Keep(LoadThing("a.gr2", K4Model::WriteContainer(k)));
	m_kInstance.ReserveModelThing(1);
	m_kInstance.ReserveModelInstance(1);
	m_kInstance.RegisterModelThing(0, pkThing);
	m_kInstance.SetModelInstance(0, 0, 0);
	EXPECT_FALSE(m_kInstance.SetMotion(7, 0.0f, 0, 1.0f));
	m_kInstance.RegisterMotionThing(7, pkThing);
	ASSERT_TRUE(m_kInstance.SetMotion(7, 0.0f, 0, 1.0f));
	CGrannyModelInstance* pk = m_kInstance.GetPart(0)->GetModelInstance();
	pk->AddElapsed(0.5f);
	pk->AdvanceTime(120);
	// The average elapsed is 0.03 after a reset: 3.6 units straight ahead along y.
	SMoveBlock kBlock{10.0f, 1000};
	SVector3 d;
	// The block absorbs the step first: 10 - 3.6 leaves 6.4 and nothing reaches d. With 1.6 left
	// in the block it is used up and 3.6 - 1.6 = 2 comes through. The step is 3.6 in each call, so
	// asking for it does not use up the elapsed time.
	ASSERT_TRUE(AccumulateRootMotion(m_kInstance, 0.0f, 2, kBlock, 1500, &d));
	EXPECT_NEAR(kBlock.fDistance, 10.0f - 3.6f, 1e-4f);	// the block takes the step
	EXPECT_EQ(d.y, 0.0f);
	kBlock.fDistance = 1.6f;
	AccumulateRootMotion(m_kInstance, 0.0f, 2, kBlock, 1500, &d);
	EXPECT_NEAR(d.y, 2.0f, 1e-4f);
	EXPECT_EQ(kBlock.fDistance, 0.0f);
	// At 1500 this block is 1400 old and is dropped, while the one from 1000, 500 old, still
	// counted. A rotation of 90 takes the step from +y to -x.
	kBlock = SMoveBlock{10.0f, 100};
	AccumulateRootMotion(m_kInstance, 90.0f, 2, kBlock, 1500, &d);	// an old block is dropped; the step turns with the rotation
	EXPECT_NEAR(d.x, -3.6f, 1e-4f);
	EXPECT_EQ(kBlock.fDistance, 0.0f);
	EXPECT_FALSE(AccumulateRootMotion(m_kInstance, 0.0f, 1, kBlock, 1500, &d));
}

TEST(ActorBoneOperationsTest, MotionVariantsByPercentage)
{
	// The low byte of the key is the variant; the bits above it have to come through unchanged.
	const uint32_t c_dwKey = (3u << 24) | (12u << 8) | 0;
	for (uint32_t r = 0; r < 100; ++r)
	{
		EXPECT_EQ(PickMotionVariant(c_dwKey, {30, 70}, r) & 0xFF, r < 30 ? 0u : 1u) << r;
		// The shares add up to 50 only: 0 to 19 keep variant 0, 20 to 49 give variant 1, and 50 to
		// 99 match no share and return the key as it came.
		EXPECT_EQ(PickMotionVariant(c_dwKey, {20, 30}, r), r < 20 ? c_dwKey : r < 50 ? (c_dwKey | 1) : c_dwKey) << r;
	}
	EXPECT_EQ(PickMotionVariant(c_dwKey | 5, {100}, 3), c_dwKey | 5);	// one variant: unchanged
	EXPECT_EQ(PickMotionVariant(c_dwKey, {30, 70}, 130) & 0xFF, 1u);	// taken modulo 100
}

TEST(ActorBoneOperationsTest, ShinyHairAndTheSkinNameRule)
{
	for (uint32_t n : {554u, 571u, 578u, 582u, 597u})
		EXPECT_TRUE(IsShinyHair(n));
	for (uint32_t n : {572u, 0u, 555u})
		EXPECT_FALSE(IsShinyHair(n));
	// The first name is taken and its slashes become backslashes; an empty list gives an empty
	// name.
	EXPECT_EQ(SpecularSkinName({"d:/vesk work/pc/body.dds", "other"}), "d:\\vesk work\\pc\\body.dds");
	EXPECT_EQ(SpecularSkinName({}), "");
}

TEST(ActorBoneOperationsTest, WeaponTracePointsAgeAndRecord)
{
	SWeaponTracePoints k;
	for (int i = 0; i < 3; ++i)
	{
		// The lists run from newest to oldest, so the point with i = 0 is the newest although it
		// is pushed first.
		k.kBase.push_back({SVector3(float(i), 0, 0), 0.5f});
		k.kTip.push_back({SVector3(float(i), 1, 0), 0.5f});
	}
	CGraphicThingInstance kOwner;
	// Every point outlives the lifetime: the newest of each list stays; no part, nothing new.
	UpdateWeaponTracePoints(k, 0.2f, 0.6f, true, &kOwner, 0, 0, SVector3(0, 0, 1), 0.0f, 100.0f, 1.0f);
	// 0.5 + 0.2 = 0.7 exceeds the lifetime of 0.6 for all three points, yet the front one is kept.
	ASSERT_EQ(k.kBase.size(), 1u);
	EXPECT_EQ(k.kBase[0].kPosition.x, 0.0f);
	EXPECT_EQ(k.kTip.size(), 1u);
	UpdateWeaponTracePoints(k, 0.2f, 0.6f, true, nullptr, 0, 0, SVector3(0, 0, 1), 0.0f, 100.0f, 1.0f);	// no owner: nothing
	// Had the call without an owner aged the point, this would be 0.9.
	EXPECT_FLOAT_EQ(k.kBase[0].fAge, 0.7f);
}
