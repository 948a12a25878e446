// Light elements: the ".mse" light keys and their defaults, the range through time, the light
// manager's ids, and light instances inside effects (start, duration, loops, range, position,
// ending), with the freezing rule of effects that hold endless lights.
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMeshInstance.h"
#include "effect/LightData.h"
#include "effect/LightInstance.h"
#include "effect/LightManager.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using effecttest::CEnvironment;

namespace
{
	const char c_szDirectory[] = "d:/vesk work/effect/";

	// Fixture with a running effect manager and light manager on the stepped clock. The
	// environment is declared before the managers, so it is built before them and destroyed after
	// them.
	class CLightTest : public testing::Test
	{
	protected:
		// The ring files are only queued here; the first Register of the test seals them together
		// with its script.
		void SetUp() override { effecttest::AddRingFiles(m_kEnvironment, c_szDirectory); }

		// Registers a script of the given lights (and a looping ring mesh when asked).
		uint32_t Register(const std::string& c_rstrName, const std::vector<EffectWriter::SLightGroup>& c_rvecLights, bool bRing = false,
		                  bool bRingLoop = true)
		{
			EffectWriter::SScript kScript;
			if (bRing)
			{
				EffectWriter::SMeshGroup kMesh;
				kMesh.strMeshFileName = "ring.mde";
				kMesh.iLoopEnable     = bRingLoop ? 1 : 0;
				kMesh.iLoopCount      = 0;
				kMesh.vecElements.resize(1);
				kScript.vecMeshes.push_back(kMesh);
			}
			kScript.vecLights = c_rvecLights;
			// Each call adds one script and seals one more pack, so a test can register further
			// effects while others are already running.
			const std::string c_strName = c_szDirectory + c_rstrName + ".mse";
			m_kEnvironment.AddFile(c_strName, EffectWriter::WriteScript(kScript));
			EXPECT_TRUE(m_kEnvironment.Seal());
			uint32_t dwID = 0;
			EXPECT_TRUE(m_kManager.RegisterEffectWithID(c_strName.c_str(), &dwID));
			return dwID;
		}

		const CLightData* DataOf(uint32_t dwID, size_t uLight = 0)
		{
			// Gives null for an unknown effect, so callers have to pass an id that Register
			// returned.
			CEffectData* pkData = nullptr;
			if (!m_kManager.GetEffectData(dwID, &pkData))
				return nullptr;
			return pkData->GetLightPointer(uLight);
		}

		void Step(float fSeconds)
		{
			// The clock moves before the update, so the update sees the new time and the elapsed
			// seconds of this step.
			m_kEnvironment.Step(fSeconds);
			m_kManager.Update();
		}

		effecttest::CInfoStart m_kInfoStart;	// first: the pools as this case finds them
		CEnvironment           m_kEnvironment;
		CEffectManager         m_kManager;
		CLightManager          m_kLights;
	};

	// Sets the duration and loop settings; the other keys keep the writer's defaults, among them a
	// maximum range of 300.
	EffectWriter::SLightGroup Light(float fDuration, int iLoopFlag = 0, int iLoopCount = 0)
	{
		EffectWriter::SLightGroup k;
		k.fDuration  = fDuration;
		k.iLoopFlag  = iLoopFlag;
		k.iLoopCount = iLoopCount;
		return k;
	}
}

TEST_F(CLightTest, KeysDefaultsAndTheFirstMissingRequiredKeyStopsTheRead)
{
	// The full group sets each value away from its default, so a value that was not read shows up
	// as the default in the checks below.
	EffectWriter::SLightGroup kFull;
	kFull.fStartTime     = 0.5f;
	kFull.fDuration      = 2.5f;
	kFull.iLoopFlag      = 1;
	kFull.iLoopCount     = 4;
	kFull.vecAmbient     = {0.1f, 0.2f, 0.3f, 0.4f};
	kFull.vecDiffuse     = {0.9f, 0.8f, 0.7f, 0.6f};
	kFull.fMaxRange      = 250.0f;
	kFull.afAttenuation  = {1.0f, 2.0f, 3.0f};
	kFull.vecRangeEvents = {0.0f, 1.0f, 1.0f, 0.5f};

	EffectWriter::SLightGroup kBare;	// only the required keys
	// An optional without a value is left out of the text, as are the empty lists below; this is
	// how the groups lose single keys.
	kBare.fDuration.reset();

	EffectWriter::SLightGroup kNoAmbient = kFull;	// fails first: nothing after it is read
	kNoAmbient.vecAmbient.clear();
	EffectWriter::SLightGroup kThreeDiffuse = kFull;
	kThreeDiffuse.vecDiffuse = {1.0f, 1.0f, 1.0f};
	EffectWriter::SLightGroup kNoAttenuation1 = kFull;
	// The attenuation keys are read one after the other, so losing the middle one should keep the
	// first value and leave the other two at their defaults.
	kNoAttenuation1.afAttenuation[1].reset();

	const uint32_t c_dwID = Register("keys", {kFull, kBare, kNoAmbient, kThreeDiffuse, kNoAttenuation1});
	// Written by hand to put the word "nan" into the text. The file goes into a second pack,
	// because Register has already sealed the first.
	m_kEnvironment.AddFile(std::string(c_szDirectory) + "nan.mse",
	                       std::string("Group Light\n{\n\tDuration nan\n\tAmbientColor 1 1 1 1\n\tDiffuseColor 1 1 1 1\n\tMaxRange 10\n"
	                                   "\tAttenuation0 0\n\tAttenuation1 1\n\tAttenuation2 0\n}\n"));
	ASSERT_TRUE(m_kEnvironment.Seal());
	uint32_t dwNan = 0;
	ASSERT_TRUE(m_kManager.RegisterEffectWithID((std::string(c_szDirectory) + "nan.mse").c_str(), &dwNan));

	CEffectData* pkData = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(c_dwID, &pkData));
	ASSERT_EQ(pkData->GetLightCount(), 5u);	// failing elements stay in the list

	const CLightData* c_pkFull = pkData->GetLightPointer(0);
	EXPECT_EQ(c_pkFull->GetStartTime(), 0.5f);
	EXPECT_EQ(c_pkFull->GetDuration(), 2.5f);
	EXPECT_EQ(c_pkFull->GetLoopFlag(), 1u);
	EXPECT_EQ(c_pkFull->GetLoopCount(), 4);
	EXPECT_EQ(c_pkFull->GetAmbientColor(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
	EXPECT_EQ(c_pkFull->GetDiffuseColor(), (std::array<float, 4>{0.9f, 0.8f, 0.7f, 0.6f}));
	EXPECT_EQ(c_pkFull->GetMaxRange(), 250.0f);
	EXPECT_EQ(c_pkFull->GetAttenuation(), (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
	// Four floats are two records of time and factor.
	EXPECT_EQ(c_pkFull->GetRangeTable().size(), 2u);

	const CLightData* c_pkBare = pkData->GetLightPointer(1);
	EXPECT_EQ(c_pkBare->GetDuration(), 1.0f);
	EXPECT_EQ(c_pkBare->GetLoopFlag(), 0u);
	EXPECT_EQ(c_pkBare->GetLoopCount(), 0);
	EXPECT_TRUE(c_pkBare->GetRangeTable().empty());
	EXPECT_EQ(c_pkBare->GetRange(0.7f), 300.0f);	// no table: the maximum

	const CLightData* c_pkNoAmbient = pkData->GetLightPointer(2);
	EXPECT_EQ(c_pkNoAmbient->GetDuration(), 2.5f);	// read before the failure
	// The read stopped at the missing ambient colour, so from here on the values are the defaults,
	// not those of the full group, although its other keys are in the text.
	EXPECT_EQ(c_pkNoAmbient->GetAmbientColor(), (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));
	EXPECT_EQ(c_pkNoAmbient->GetDiffuseColor(), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
	EXPECT_EQ(c_pkNoAmbient->GetMaxRange(), 300.0f);
	EXPECT_EQ(c_pkNoAmbient->GetAttenuation(), (std::array<float, 3>{0.0f, 0.1f, 0.0f}));
	EXPECT_TRUE(c_pkNoAmbient->GetRangeTable().empty());

	const CLightData* c_pkThree = pkData->GetLightPointer(3);
	EXPECT_EQ(c_pkThree->GetAmbientColor(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
	EXPECT_EQ(c_pkThree->GetDiffuseColor(), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));	// three values are not a colour
	EXPECT_EQ(c_pkThree->GetMaxRange(), 300.0f);

	const CLightData* c_pkNoAttenuation1 = pkData->GetLightPointer(4);
	EXPECT_EQ(c_pkNoAttenuation1->GetMaxRange(), 250.0f);
	// The first value, 1.0, was read before the failure; 0.1 and 0.0 are defaults. The range table
	// comes after the attenuation keys, so it was not reached either.
	EXPECT_EQ(c_pkNoAttenuation1->GetAttenuation(), (std::array<float, 3>{1.0f, 0.1f, 0.0f}));
	EXPECT_TRUE(c_pkNoAttenuation1->GetRangeTable().empty());

	// A duration that is no number would never end the light: it reads as the default.
	EXPECT_EQ(DataOf(dwNan)->GetDuration(), 1.0f);
	EXPECT_EQ(DataOf(dwNan)->GetMaxRange(), 10.0f);

	// Back to the pool: cleared.
	m_kManager.Destroy();
	// Five lights of the first script and one of the second are free again.
	EXPECT_EQ(CEffectData::GetLightDataPool().GetFreeCount(), 6u);
	// Whichever of the six objects comes back, it must show the defaults and not the values of its
	// last use.
	const CLightData* c_pkAgain = CEffectData::GetLightDataPool().Alloc();
	EXPECT_EQ(c_pkAgain->GetStartTime(), 0.0f);
	EXPECT_EQ(c_pkAgain->GetDuration(), 1.0f);
	EXPECT_TRUE(c_pkAgain->GetRangeTable().empty());
}

TEST_F(CLightTest, RangeThroughTimeAndTheFirstRecord)
{
	EffectWriter::SLightGroup kFalling = Light(1.0f);
	kFalling.fMaxRange      = 200.0f;
	// The events are factors of the maximum range. They fall from 1 at time 0 to 0 at time 1, so
	// at 0.25 the range is 0.75 * 200 = 150, and after the last event it stays at 0.
	kFalling.vecRangeEvents = {0.0f, 1.0f, 1.0f, 0.0f};
	kFalling.vecPositions   = {{0.0f, false, {10.0f, 20.0f, 30.0f}, {}}, {1.0f, false, {20.0f, 20.0f, 30.0f}, {}}};
	kFalling.vecDiffuse     = {1.0f, 0.5f, 0.25f, 1.0f};
	kFalling.afAttenuation  = {0.5f, 0.25f, 0.125f};
	EffectWriter::SLightGroup kNegative = Light(1.0f);
	// The factor rises from -1 to 1. At 0.25 it is -0.5, and -0.5 * 300 = -150 is raised to 0; at
	// 0.75 it is 0.5 and gives 150.
	kNegative.vecRangeEvents = {0.0f, -1.0f, 1.0f, 1.0f};
	const uint32_t c_dwID = Register("range", {kFalling, kNegative});

	const CLightData* c_pkFalling = DataOf(c_dwID, 0);
	struct SCase { float fTime, fRange; };
	for (const SCase& c : {SCase{0.0f, 200.0f}, SCase{0.25f, 150.0f}, SCase{0.5f, 100.0f}, SCase{1.0f, 0.0f}, SCase{5.0f, 0.0f}})
		EXPECT_NEAR(c_pkFalling->GetRange(c.fTime), c.fRange, 1e-3f) << c.fTime;
	const CLightData* c_pkNegative = DataOf(c_dwID, 1);
	EXPECT_EQ(c_pkNegative->GetRange(0.25f), 0.0f);	// -150 is no range
	EXPECT_NEAR(c_pkNegative->GetRange(0.75f), 150.0f, 1e-3f);

	SD3DLight kLight{};
	// Filled with a value of its own beforehand, to show that InitializeLight leaves this field
	// alone.
	kLight.Specular = {9.0f, 9.0f, 9.0f, 9.0f};
	c_pkFalling->InitializeLight(&kLight);
	// In Direct3D 9 light type 1 is a point light.
	EXPECT_EQ(kLight.Type, 1);
	EXPECT_EQ(kLight.Diffuse.g, 0.5f);
	EXPECT_EQ(kLight.Ambient.r, 0.5f);
	// The record describes the light at time 0, so the position is the first path entry and the
	// range has the full factor.
	EXPECT_EQ(kLight.Position.x, 10.0f);
	EXPECT_EQ(kLight.Position.z, 30.0f);
	EXPECT_EQ(kLight.Range, 200.0f);
	EXPECT_EQ(kLight.Attenuation0, 0.5f);
	EXPECT_EQ(kLight.Attenuation2, 0.125f);
	EXPECT_EQ(kLight.Specular.r, 9.0f);	// not filled
}

TEST(LightManager, IdsStartAtOneAndFreedIdsComeBackLastFreedFirst)
{
	CLightManager kManager;
	SD3DLight kRecord{};
	kRecord.Range = 5.0f;
	// The declarators are evaluated from left to right, so the three ids are given in this order.
	const uint32_t a = kManager.CreateLight(kRecord), b = kManager.CreateLight(kRecord), c = kManager.CreateLight(kRecord);
	EXPECT_EQ(a, 1u);	// 0 stays "no light"
	EXPECT_EQ(b, 2u);
	EXPECT_EQ(c, 3u);
	EXPECT_EQ(kManager.GetLight(0), nullptr);
	ASSERT_NE(kManager.GetLight(b), nullptr);
	EXPECT_EQ(kManager.GetLight(b)->GetID(), b);
	EXPECT_EQ(kManager.GetLight(b)->GetRecord().Range, 5.0f);

	// The middle one deleted: the next light reuses its id and its object.
	CLight* pkMiddle = kManager.GetLight(b);
	kManager.DeleteLight(b);
	EXPECT_EQ(kManager.GetLight(b), nullptr);
	// The pointer is still valid because a deleted light returns to the manager's pool instead of
	// being destroyed.
	EXPECT_EQ(pkMiddle->GetRecord().Range, 0.0f);	// cleared on its way back
	EXPECT_EQ(kManager.CreateLight(kRecord), b);
	EXPECT_EQ(kManager.GetLight(b), pkMiddle);
	// Still three objects after four creations, as the fourth took over the freed one.
	EXPECT_EQ(kManager.GetCreatedLightCount(), 3u);

	// Freed in the order a, c, so they come back as c, a. With both in use again, the next light
	// gets the new id 4.
	kManager.DeleteLight(a);
	kManager.DeleteLight(c);
	kManager.DeleteLight(c);	// not in use any more: nothing
	kManager.DeleteLight(99);
	// The second deletion of c and the unknown id 99 are ignored; otherwise an id could be listed
	// twice and be given to two lights.
	EXPECT_EQ(kManager.GetFreedIDCount(), 2u);
	EXPECT_EQ(kManager.CreateLight(kRecord), c);
	EXPECT_EQ(kManager.CreateLight(kRecord), a);
	EXPECT_EQ(kManager.CreateLight(kRecord), 4u);

	// Initialize forgets the lights in use as well as the freed ids, so numbering starts again at
	// 1.
	kManager.Initialize();
	EXPECT_EQ(kManager.GetLightCount(), 0u);
	EXPECT_EQ(kManager.GetFreedIDCount(), 0u);
	EXPECT_EQ(kManager.CreateLight(kRecord), 1u);
	kManager.Destroy();
	EXPECT_EQ(kManager.GetLight(1), nullptr);
}

TEST(LightManager, ChangesMarkTheLightOnlyWhenAValueDiffers)
{
	CLight kLight;
	// A new light counts as changed before anything has been set, so its first state is still to
	// be sent.
	EXPECT_TRUE(kLight.IsChanged());
	EXPECT_EQ(kLight.GetRecord().Type, 1);
	EXPECT_EQ(kLight.GetRecord().Attenuation1, 1.0f);
	SD3DLight kRecord{};
	kRecord.Range = 7.0f;
	kLight.Update(true);	// no bridge: nothing is sent, the mark stays
	kLight.SetLightRecord(3, kRecord);
	EXPECT_TRUE(kLight.IsChanged());
	EXPECT_EQ(kLight.GetID(), 3u);
	// Clearing takes away both the id and the record, so a reused object carries nothing over from
	// its last light.
	kLight.Clear();
	EXPECT_EQ(kLight.GetID(), 0u);
	EXPECT_EQ(kLight.GetRecord().Range, 0.0f);
}

TEST_F(CLightTest, ALightStartsWithItsEffectWhateverItsStartTimeAndEndsAfterItsDuration)
{
	EffectWriter::SLightGroup kLight = Light(1.0f);
	// A start time of two seconds, longer than the whole test runs, so a light that waited for it
	// would never start here.
	kLight.fStartTime = 2.0f;
	const uint32_t c_dwIndex = m_kManager.CreateEffect(Register("late", {kLight}), {}, {});
	// The light exists as soon as the effect is created, with its id already taken from the light
	// manager, but it has not started.
	CLightInstance* pkLight = m_kManager.GetInstance(c_dwIndex)->GetLightInstance(0);
	ASSERT_NE(pkLight, nullptr);
	EXPECT_EQ(pkLight->GetLightID(), 1u);	// the first light is id 1
	EXPECT_EQ(m_kLights.GetLightCount(), 1u);
	EXPECT_FALSE(pkLight->isStart());
	EXPECT_EQ(pkLight->GetRemainingTime(), 0.0f);	// the start delay is gone

	// This step starts the light without advancing it, so the local time is still 0 although half
	// a second has passed.
	Step(0.5f);	// the first update starts it
	EXPECT_TRUE(pkLight->isStart());
	EXPECT_EQ(pkLight->GetLocalTime(), 0.0f);
	Step(0.5f);	// the first OnUpdate
	EXPECT_EQ(pkLight->GetLocalTime(), 0.5f);
	ASSERT_NE(m_kManager.GetInstance(c_dwIndex), nullptr);
	// The local time reaches the duration of 1.0. The light was the effect's one element, so the
	// effect is removed in the same update.
	Step(0.5f);	// local time 1: the end
	EXPECT_EQ(m_kManager.GetInstance(c_dwIndex), nullptr);
	// Its light went back: as written id 0 was never released.
	EXPECT_EQ(m_kLights.GetLightCount(), 0u);
	// The id is waiting for reuse, so the next effect's light gets id 1 again instead of 2.
	EXPECT_EQ(m_kLights.GetFreedIDCount(), 1u);
	const uint32_t c_dwAgain = m_kManager.CreateEffect(Register("again", {Light(1.0f)}), {}, {});
	EXPECT_EQ(m_kManager.GetInstance(c_dwAgain)->GetLightInstance(0)->GetLightID(), 1u);
}

TEST_F(CLightTest, LoopsRunTheDurationThatManyTimesAndCountZeroNeverEnds)
{
	struct SCase { const char* c_szName; int iLoopFlag, iLoopCount; int iUpdates; };	// updates of 0.25 s alive
	// The first update only starts the light. Without a loop the next three reach 0.75 and the
	// fifth reaches 1.0 and ends it, so it is alive for 4. Three loops last 3 s: alive for 12
	// updates, up to 2.75, and gone at the 13th. With the loop flag off, the count of 3 has no
	// effect.
	const SCase c_akCases[] = {
		{"no loop", 0, 3, 4},		// start, then 0.25 .. 0.75
		{"three loops", 1, 3, 12},	// start, then three seconds less the last step
		{"one loop", 1, 1, 4},
	};
	for (const SCase& c : c_akCases)
	{
		const uint32_t c_dwIndex = m_kManager.CreateEffect(Register(c.c_szName, {Light(1.0f, c.iLoopFlag, c.iLoopCount)}), {}, {});
		for (int i = 0; i < c.iUpdates; ++i)
		{
			// A step of 0.25 is exact in binary, so the sums reach 1.0 exactly and the update
			// counts cannot shift by one.
			Step(0.25f);
			ASSERT_NE(m_kManager.GetInstance(c_dwIndex), nullptr) << c.c_szName << " " << i;
		}
		Step(0.25f);
		EXPECT_EQ(m_kManager.GetInstance(c_dwIndex), nullptr) << c.c_szName;
		EXPECT_EQ(m_kLights.GetLightCount(), 0u) << c.c_szName;
	}

	const uint32_t c_dwEndless = m_kManager.CreateEffect(Register("endless", {Light(1.0f, 1, 0)}), {}, {});
	for (int i = 0; i < 200; ++i)
		Step(0.25f);
	ASSERT_NE(m_kManager.GetInstance(c_dwEndless), nullptr);
	const CLightInstance* c_pkLight = m_kManager.GetInstance(c_dwEndless)->GetLightInstance(0);
	// The first of the 200 steps starts the light, and the other 199 add 49.75 s, which is 49 full
	// cycles. The counter starts at 0 and runs on below zero, and a negative value does not end
	// the light.
	EXPECT_LT(c_pkLight->GetLoopsRemaining(), -40);
	EXPECT_LT(c_pkLight->GetLocalTime(), 1.0f);
	EXPECT_EQ(m_kLights.GetLightCount(), 1u);

	// Deactivated, it ends at its next update.
	m_kManager.DeactivateEffectInstance(c_dwEndless);
	Step(0.25f);
	EXPECT_EQ(m_kManager.GetInstance(c_dwEndless), nullptr);
	EXPECT_EQ(m_kLights.GetLightCount(), 0u);
}

TEST_F(CLightTest, EveryCycleTheRangeFallsAndTheLightFollowsThePathAndTheEffect)
{
	EffectWriter::SLightGroup kLight = Light(1.0f, 1, 0);
	// In each cycle of one second the range falls from 200 to 0 while the path moves 100 along x,
	// so both values show the same local time.
	kLight.fMaxRange      = 200.0f;
	kLight.vecRangeEvents = {0.0f, 1.0f, 1.0f, 0.0f};
	kLight.vecPositions   = {{0.0f, false, {0.0f, 0.0f, 0.0f}, {}}, {1.0f, false, {100.0f, 0.0f, 0.0f}, {}}};
	const uint32_t c_dwIndex = m_kManager.CreateEffect(Register("fall", {kLight}), SVector3(1000.0f, 2000.0f, 3000.0f), {});
	const CLight* c_pkLight = m_kLights.GetLight(m_kManager.GetInstance(c_dwIndex)->GetLightInstance(0)->GetLightID());
	ASSERT_NE(c_pkLight, nullptr);
	// The record is filled when the effect is created, before the first update.
	EXPECT_EQ(c_pkLight->GetRecord().Range, 200.0f);
	Step(0.25f);	// started
	const float c_afRanges[] = {150.0f, 100.0f, 50.0f, 200.0f, 150.0f, 100.0f, 50.0f, 200.0f};	// 1.0 wraps to 0
	for (int i = 0; i < 8; ++i)
	{
		Step(0.25f);
		EXPECT_NEAR(c_pkLight->GetRecord().Range, c_afRanges[i], 1e-3f) << i;
		// Works the path position out of the expected range: at 150 a quarter of the cycle has
		// passed, so x = 1000 + 100 * 0.25 = 1025. A range of 200 means that the cycle has
		// wrapped, and the light is back at 1000 instead of 1100.
		const float c_fX = 1000.0f + 100.0f * (c_afRanges[i] == 200.0f ? 0.0f : 1.0f - c_afRanges[i] / 200.0f);
		EXPECT_NEAR(c_pkLight->GetRecord().Position.x, c_fX, 1e-2f) << i;
		EXPECT_EQ(c_pkLight->GetRecord().Position.y, 2000.0f) << i;
		EXPECT_EQ(c_pkLight->GetRecord().Position.z, 3000.0f) << i;
	}
	EXPECT_TRUE(c_pkLight->IsChanged());	// never sent: effect lights are not switched on
}

TEST_F(CLightTest, EndlessLightsLetAHiddenEffectFreezeOtherwiseItRunsAndEnds)
{
	// Four mixes of parts: a mesh with an endless light, a mesh with a light that ends, a mesh
	// without a light, and an endless light without a mesh. Only the first may freeze.
	const uint32_t c_dwFrozen  = m_kManager.CreateEffect(Register("frozen", {Light(1.0f, 1, 0)}, true), {}, {});
	const uint32_t c_dwRunning = m_kManager.CreateEffect(Register("running", {Light(1.0f)}, true, false), {}, {});
	const uint32_t c_dwMesh    = m_kManager.CreateEffect(Register("mesh", {}, true), {}, {});
	const uint32_t c_dwAlone   = m_kManager.CreateEffect(Register("alone", {Light(1.0f, 1, 0)}), {}, {});
	EXPECT_TRUE(m_kManager.GetInstance(c_dwFrozen)->MayFreeze());
	EXPECT_FALSE(m_kManager.GetInstance(c_dwRunning)->MayFreeze());	// its light ends
	EXPECT_FALSE(m_kManager.GetInstance(c_dwMesh)->MayFreeze());		// meshes alone never freeze
	EXPECT_FALSE(m_kManager.GetInstance(c_dwAlone)->MayFreeze());		// nothing drawn to keep

	// The first step starts the parts and the second advances them, so the local times noted below
	// are 0.125 and not 0.
	Step(0.125f);	// started
	Step(0.125f);
	CEffectMeshInstance*  pkFrozenMesh    = m_kManager.GetInstance(c_dwFrozen)->GetMeshInstance(0);
	const CLightInstance* c_pkFrozenLight = m_kManager.GetInstance(c_dwFrozen)->GetLightInstance(0);
	CEffectMeshInstance*  pkOtherMesh     = m_kManager.GetInstance(c_dwMesh)->GetMeshInstance(0);
	const float c_fMesh = pkFrozenMesh->GetLocalTime(), c_fLight = c_pkFrozenLight->GetLocalTime(), c_fOther = pkOtherMesh->GetLocalTime();
	EXPECT_EQ(c_fLight, 0.125f);
	// The effect with the light alone stays visible; the other three are hidden to compare frozen
	// and running ones.
	for (uint32_t dwIndex : {c_dwFrozen, c_dwRunning, c_dwMesh})
		m_kManager.SetEffectInstanceHidden(dwIndex, true);
	// The light that does not loop still ends on time: local time 1 at the ninth update.
	for (int i = 0; i < 6; ++i)
	{
		Step(0.125f);
		ASSERT_NE(m_kManager.GetInstance(c_dwRunning), nullptr) << i;
	}
	Step(0.125f);
	// The ring of this effect does not loop, so it cannot keep the effect alive once the light has
	// ended.
	EXPECT_EQ(m_kManager.GetInstance(c_dwRunning), nullptr);
	EXPECT_EQ(pkFrozenMesh->GetLocalTime(), c_fMesh);
	EXPECT_EQ(c_pkFrozenLight->GetLocalTime(), c_fLight);
	// Seven steps were made while hidden. This mesh may not freeze, so it has advanced by all of
	// them, while the frozen parts above kept their times.
	EXPECT_EQ(pkOtherMesh->GetLocalTime(), c_fOther + 7 * 0.125f);

	// Shown again it resumes where it stopped, without the hidden time.
	m_kManager.SetEffectInstanceHidden(c_dwFrozen, false);
	Step(0.125f);
	// One step after being shown, the time has grown by that step alone; 0.125 is exact in binary,
	// so the times can be compared for equality.
	EXPECT_EQ(pkFrozenMesh->GetLocalTime(), c_fMesh + 0.125f);
	EXPECT_EQ(c_pkFrozenLight->GetLocalTime(), c_fLight + 0.125f);
}

TEST_F(CLightTest, InfoLineCountsLightPoolsAndThePoolsEmptyAtTheEnd)
{
	m_kManager.CreateEffect(Register("info", {Light(1.0f), Light(2.0f)}, true), {}, {});
	std::string strInfo;
	m_kManager.GetInfo(&strInfo);
	// Two lights and one ring mesh in one effect; the particle figures are not named and stay 0,
	// as the script has no particles.
	EXPECT_EQ(strInfo, m_kInfoStart.Line(1, 1, {.iMeshes = 1, .iLights = 2, .iInstances = 1, .iData = 1, .iMeshScripts = 1, .iLightData = 2}));
	EXPECT_EQ(m_kLights.GetLightCount(), 2u);
	m_kManager.Destroy();
	EXPECT_EQ(m_kLights.GetLightCount(), 0u);
	// Destroying the effects returns the instances to the pool but does not free them. The count
	// is exactly 2 because the pools were emptied when the case began.
	EXPECT_EQ(CLightInstance::GetPool().GetFreeCount(), 2u);
	// This second stage frees the returned objects themselves, so both free counts drop to 0.
	DestroyEffectPools();
	DestroyEffectDataPools();
	EXPECT_EQ(CLightInstance::GetPool().GetFreeCount(), 0u);
	EXPECT_EQ(CEffectData::GetLightDataPool().GetFreeCount(), 0u);
}
