// Flying data files written by the fly writer: what makes a file fail, what the keys set and what
// they fall back to, the attach groups the reader keeps or skips, and the names it resolves.
#include "actor/FlyingData.h"
#include "tests/actor/FlyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace flytest;

namespace
{
	// Each test edits a FlyWriter struct, has it written out as text and reads that text back, so
	// an assertion here covers the writer and the reader as a pair. A change to a key's spelling
	// has to be made on both sides.
	class FlyingDataTest : public CFlyTest
	{
	protected:
		// Loads the text straight from memory under c_szFolder + "t.msf".
		bool Load(CFlyingData& rkData, const FlyWriter::SFlyingData& c_rkFile)
		{
			// The text needs a name of its own because the loader takes a bare pointer and a size,
			// and both must refer to the same living string.
			const std::string c_strText = FlyWriter::WriteFlyingData(c_rkFile);
			// The folder in this name matters although no such file is opened: names inside the
			// text are resolved against it, so "ring.mse" becomes "d:/vesk work/effect/ring.mse".
			return rkData.LoadScriptData((std::string(c_szFolder) + "t.msf").c_str(), c_strText.data(), uint32_t(c_strText.size()));
		}
	};
}

TEST_F(FlyingDataTest, FilesWithoutVelocityOrRangeFailOthersLoad)
{
	struct SCase
	{
		const char* c_szName;
		// A plain function pointer, so the lambdas in the table must capture nothing.
		void (*pfnEdit)(FlyWriter::SFlyingData&);
		bool        bLoads;
	};
	// The writer's struct starts with a usable velocity and range, which the first case proves
	// with an empty edit. Each later case spoils one of the two, so a failure points at a single
	// key.
	const SCase c_akCases[] = {
		{"velocity and range only", [](FlyWriter::SFlyingData&) {}, true},
		{"no initialvelocity", [](FlyWriter::SFlyingData& d) { d.fInitialVelocity.reset(); }, false},
		{"no range", [](FlyWriter::SFlyingData& d) { d.fRange.reset(); }, false},
		{"a velocity that is no number", [](FlyWriter::SFlyingData& d) { d.fInitialVelocity = std::numeric_limits<float>::quiet_NaN(); }, false},
		{"an endless range", [](FlyWriter::SFlyingData& d) { d.fRange = std::numeric_limits<float>::infinity(); }, false},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		// Made anew for each case, so that one edit cannot carry over into the next.
		FlyWriter::SFlyingData kFile;
		c.pfnEdit(kFile);
		CFlyingData kData;
		EXPECT_EQ(Load(kData, kFile), c.bLoads);
		if (c.bLoads)
		{
			EXPECT_TRUE(kData.GetBombEffectName().empty());
			EXPECT_EQ(kData.GetBombEffectID(), 0u);
			EXPECT_EQ(kData.GetAttachDataCount(), 0u);
		}
	}
	CFlyingData kData;
	EXPECT_FALSE(kData.LoadScriptFile("d:/vesk work/effect/missing.msf"));
}

TEST_F(FlyingDataTest, KeysSetTheirValuesAndMissingOnesTheirFallbacks)
{
	// Two sets of fallbacks are pinned here: an object never loaded has a homing angle of 3, while
	// a loaded file without that key gives 0.
	CFlyingData kFresh;
	EXPECT_EQ(kFresh.GetHomingMaxAngle(), 3.0f);	// never loaded
	EXPECT_EQ(kFresh.GetInitialVelocity(), 200.0f);
	EXPECT_EQ(kFresh.GetRange(), 500.0f);

	CFlyingData kBare;
	FlyWriter::SFlyingData kBareFile;
	// 321 and 654 differ from the unloaded 200 and 500, so the checks below pass only if the
	// values came from the text.
	kBareFile.fInitialVelocity = 321.0f;
	kBareFile.fRange           = 654.0f;
	ASSERT_TRUE(Load(kBare, kBareFile));
	EXPECT_EQ(kBare.GetFileName(), "d:/vesk work/effect/t.msf");
	EXPECT_EQ(kBare.GetInitialVelocity(), 321.0f);
	EXPECT_EQ(kBare.GetRange(), 654.0f);
	EXPECT_EQ(kBare.GetBombRange(), 10.0f);
	EXPECT_EQ(kBare.GetHomingMaxAngle(), 0.0f);	// a loaded file without the key
	EXPECT_EQ(kBare.GetHomingStartTime(), 0.0f);
	EXPECT_EQ(kBare.GetPierceCount(), 0);
	EXPECT_FALSE(kBare.IsSpreading());
	EXPECT_FALSE(kBare.IsHoming());
	EXPECT_EQ(kBare.GetAcceleration(), SVector3(0.0f, 0.0f, 0.0f));

	FlyWriter::SFlyingData k;
	// A flag of 2 shows that a value other than 1 also counts as set.
	k.iSpreadingFlag        = 2;
	k.iMaintainParallelFlag = 1;
	k.fConeAngle            = 12.5f;
	k.fRollAngle            = 45.0f;
	k.vecAngularVelocity    = std::vector<float>{1.0f, 2.0f, 3.0f};
	k.fGravity              = -980.0f;
	k.iPierceCount          = 3;
	k.fBombRange            = 25.0f;
	k.iHomingFlag           = 1;
	k.fHomingStartTime      = 0.25f;
	k.fHomingMaxAngle       = 200.0f;
	k.iHitOnBackground      = 1;
	// Written as 0 next to a background flag of 1, so mixing up the two keys would show.
	k.iHitOnAnotherMonster  = 0;
	k.vecAcceleration       = std::vector<float>{0.0f, 0.0f, -50.0f};
	CFlyingData kFull;
	ASSERT_TRUE(Load(kFull, k));
	EXPECT_TRUE(kFull.IsSpreading());
	EXPECT_TRUE(kFull.IsMaintainParallel());
	EXPECT_EQ(kFull.GetConeAngle(), 12.5f);
	EXPECT_EQ(kFull.GetRollAngle(), 45.0f);
	EXPECT_EQ(kFull.GetAngularVelocity(), SVector3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(kFull.GetGravity(), -980.0f);
	EXPECT_EQ(kFull.GetPierceCount(), 3);
	EXPECT_EQ(kFull.GetBombRange(), 25.0f);
	EXPECT_TRUE(kFull.IsHoming());
	EXPECT_EQ(kFull.GetHomingStartTime(), 0.25f);
	EXPECT_EQ(kFull.GetHomingMaxAngle(), 200.0f);
	EXPECT_TRUE(kFull.IsHitOnBackground());
	EXPECT_FALSE(kFull.IsHitOnAnotherMonster());
	EXPECT_EQ(kFull.GetAcceleration(), SVector3(0.0f, 0.0f, -50.0f));
	EXPECT_EQ(kFull.GetMinimumQueryRadius(), 0.0f);

	// A vector with the wrong number of values, or a value that is no number, keeps the default.
	k.vecAngularVelocity = std::vector<float>{1.0f, 2.0f};
	// kFull still holds 12.5 and (1, 2, 3) from the load above. Expecting zeros after this second
	// load also shows that a rejected value does not leave the previous file's behind.
	k.fConeAngle         = std::numeric_limits<float>::infinity();
	ASSERT_TRUE(Load(kFull, k));
	EXPECT_EQ(kFull.GetAngularVelocity(), SVector3(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(kFull.GetConeAngle(), 0.0f);
}

TEST_F(FlyingDataTest, AttachGroupsWithoutTypeOrWithAnotherNameAreSkipped)
{
	FlyWriter::SFlyingData k;
	FlyWriter::SAttach     kTail;
	// The type is not set here; the 1 expected further down is what the writer's struct starts
	// with.
	kTail.iFlyType      = 3;
	kTail.strAttachFile = "ring.mse";
	kTail.iTailFlag     = 1;
	kTail.dwTailColor   = 0x80FF2010u;
	kTail.fTailLength   = 0.5f;
	kTail.fTailSize     = 7.0f;
	kTail.iTailShapeRect = 1;
	kTail.fRoll         = 30.0f;
	kTail.fDistance     = 4.0f;
	kTail.fPeriod       = 2.0f;
	kTail.fAmplitude    = 9.0f;
	FlyWriter::SAttach kNoType;
	kNoType.iType.reset();
	FlyWriter::SAttach kOther;
	kOther.strGroupName = "Trail";
	FlyWriter::SAttach kGlobal;
	kGlobal.strAttachFile = "d:/vesk work/other/spark.mse";
	kGlobal.dwTailColor   = 0xFFFFFFFFu;	// without the tail flag the tail keys are not read
	kGlobal.fTailSize     = 3.0f;
	k.vecAttach = {kTail, kNoType, kOther, kGlobal};
	k.strBombEffect = "Bomb.MSE";

	CFlyingData kData;
	testing::internal::CaptureStderr();
	ASSERT_TRUE(Load(kData, k));
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	// A skipped group may be reported, yet the load succeeds. Only this part of the message is
	// compared.
	EXPECT_NE(c_strErr.find("CFlyingData::LoadScriptFile Wrong Data : d:/vesk work/effect/t.msf"), std::string::npos) << c_strErr;

	// Skipped groups leave no gap: of the four written, the first and the fourth stay, and the
	// fourth is found at index 1.
	ASSERT_EQ(kData.GetAttachDataCount(), 2u);
	const CFlyingData::SFlyingAttachData& c_rkTail = kData.GetAttachDataReference(0);
	EXPECT_EQ(c_rkTail.iType, 1);
	EXPECT_EQ(c_rkTail.iFlyType, 3);
	EXPECT_EQ(c_rkTail.strFilename, "d:/vesk work/effect/ring.mse");
	EXPECT_TRUE(c_rkTail.bHasTail);
	EXPECT_EQ(c_rkTail.dwTailColor, 0x80FF2010u);
	EXPECT_EQ(c_rkTail.fTailLength, 0.5f);
	EXPECT_EQ(c_rkTail.fTailSize, 7.0f);
	EXPECT_TRUE(c_rkTail.bRectShape);
	EXPECT_EQ(c_rkTail.fRoll, 30.0f);
	EXPECT_EQ(c_rkTail.fDistance, 4.0f);
	EXPECT_EQ(c_rkTail.fPeriod, 2.0f);
	EXPECT_EQ(c_rkTail.fAmplitude, 9.0f);
	const CFlyingData::SFlyingAttachData& c_rkGlobal = kData.GetAttachDataReference(1);
	EXPECT_EQ(c_rkGlobal.strFilename, "d:/vesk work/other/spark.mse");
	EXPECT_FALSE(c_rkGlobal.bHasTail);
	EXPECT_EQ(c_rkGlobal.dwTailColor, 0u);
	EXPECT_EQ(c_rkGlobal.fTailSize, 0.0f);

	// The bomb effect is found beside the file, lower-cased; its id is the name's.
	EXPECT_EQ(kData.GetBombEffectName(), "d:/vesk work/effect/bomb.mse");
	// The id comes from the resolved lower-case path, not from "Bomb.MSE" as written, so whoever
	// looks the effect up must use the same form.
	EXPECT_EQ(kData.GetBombEffectID(), GetFlyingFileID("d:/vesk work/effect/bomb.mse"));
	EXPECT_NE(kData.GetBombEffectID(), 0u);

	// Destroy goes back to the state of an object never loaded, hence a velocity of 200 and not 0.
	// It also empties the list that the two references above point into, so they are not read
	// after it.
	kData.Destroy();
	EXPECT_EQ(kData.GetAttachDataCount(), 0u);
	EXPECT_EQ(kData.GetBombEffectID(), 0u);
	EXPECT_EQ(kData.GetInitialVelocity(), 200.0f);
}

TEST_F(FlyingDataTest, EffectNamesAreRegisteredWithTheEffectManager)
{
	AddEffects();
	FlyWriter::SFlyingData k;
	FlyWriter::SAttach     kRing;
	kRing.strAttachFile = "ring.mse";
	k.vecAttach.push_back(kRing);
	k.strBombEffect = "BOMB.mse";
	CFlyingData kData;
	ASSERT_TRUE(Load(kData, k));
	CEffectData* pkEffect = nullptr;
	// The lookup uses the id of the full path, so this passes only if the name was resolved before
	// it was registered.
	EXPECT_TRUE(m_pkEffects->GetEffectData(GetFlyingFileID("d:/vesk work/effect/ring.mse"), &pkEffect));
	EXPECT_TRUE(m_pkEffects->GetEffectData(kData.GetBombEffectID(), &pkEffect));
	// An exact count, because a name registered a second time under its written spelling, such as
	// "BOMB.mse", would pass both lookups and show only here.
	EXPECT_EQ(m_pkEffects->GetDataCount(), 2u);
}
