// Particle update steps and particle systems stepped with exact time steps: ageing, air
// resistance, gravity, colour, the turn about the emitter, texture animation, emission with its
// carry and maximum, cycles and loops, shapes, the texture-less mend and the clamps on emission.
#include "effect/ParticleInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "ParticleTestSupport.h"
#include "base/TextFileLoader.h"
#include "graphics/GraphicImageInstance.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
	// A particle of the given property at the origin, with its steps set up.
	CParticleInstance MakeParticle(const CParticleProperty& c_rkProperty, float fLife = 1.0f)
	{
		CParticleInstance kParticle;
		// The particle keeps only a pointer, so the property must outlive it.
		kParticle.m_pParticleProperty      = &c_rkProperty;
		kParticle.m_fLifeTime              = fLife;
		// This is the life still left, which updates count down; equal to the whole life it means
		// an age of 0.
		kParticle.m_fLastLifeTime          = fLife;
		kParticle.m_byTextureAnimationType = c_rkProperty.m_byTexAniType;
		// Comes last, since the steps are chosen from the property and the fields set above. A
		// case that switches a step on in the property makes a new particle for it.
		kParticle.SetupSteps();
		return kParticle;
	}

	// Particle data from a writer group (the texture names need not resolve: frames are counted).
	class CSystemTest : public testing::Test
	{
	protected:
		void Load(const EffectWriter::SParticleGroup& c_rkGroup)
		{
			ASSERT_TRUE(particletest::LoadParticleGroup(c_rkGroup, &m_kData));
			// Some cases load several groups into the one system, so what it holds from the last
			// group goes before it starts on the new data.
			m_kSystem.Destroy();
			m_kSystem.SetDataPointer(&m_kData);
		}
		// Steps the system n times by e; the number of updates that returned true.
		int Step(int n, float e)
		{
			int iAlive = 0;
			for (int i = 0; i < n; ++i)
				iAlive += Advance(e) ? 1 : 0;
			return iAlive;
		}
		void TearDown() override
		{
			// The system gives its particles back before their pool is destroyed. The pools
			// outlive the fixture, so what is left in them would reach the next case.
			m_kSystem.Destroy();
			GetParticlePool().Destroy();
			CGraphicImageInstance::DestroyPool();
		}
		// The qualified name calls the base class's Update directly, with the time step as an
		// argument, so that no clock is involved and the steps are exact.
		bool Advance(float e) { return m_kSystem.CEffectElementBaseInstance::Update(e); }

		CParticleSystemData     m_kData;
		// Declared after the data it points to, and so destroyed before it.
		CParticleSystemInstance m_kSystem;
	};

	// Loops without end, as a loop count of 0 means for ever. The default maximum of 1000 is high
	// enough not to limit the cases that leave it alone.
	EffectWriter::SParticleGroup Endless(float fRate, float fLife, uint32_t dwMax = 1000)
	{
		EffectWriter::SParticleGroup kGroup;
		kGroup.kEmitter.dwMaxEmissionCount     = dwMax;
		kGroup.kEmitter.iCycleLoopEnable       = 1;
		kGroup.kEmitter.iLoopCount             = 0;
		kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, fRate}};
		kGroup.kEmitter.LifeTime               = {{0.0f, fLife}};
		kGroup.kParticle.vecTextures           = {"a.png"};
		return kGroup;
	}
}

TEST(ParticleUpdate, RemainingLifeExactlyZeroStillLives)
{
	CParticleProperty kProperty;
	CParticleInstance kParticle = MakeParticle(kProperty, 0.5f);
	// 0.5 - 0.5 is exactly 0 in floating point, so this tests the border itself: a particle dies
	// only when its remaining life falls below 0.
	EXPECT_TRUE(kParticle.Update(0.5f, 0.0f, SVector3(0, 0, 1)));
	EXPECT_FALSE(kParticle.Update(0.001f, 0.0f, SVector3(0, 0, 1)));
}

TEST(ParticleUpdate, AirResistanceActsOncePerUpdateWhateverTheStep)
{
	CParticleProperty kProperty;
	kProperty.m_TimeEventAirResistance = {{0.0f, 0.5f}};
	float afSpeed[2];
	// Both runs cover one second, in 60 updates and in 30.
	const int c_aiRate[2] = {60, 30};
	for (int r = 0; r < 2; ++r)
	{
		CParticleInstance kParticle = MakeParticle(kProperty, 10.0f);
		kParticle.m_v3Velocity = SVector3(100.0f, 0.0f, 0.0f);
		for (int i = 0; i < c_aiRate[r]; ++i)
			kParticle.Update(1.0f / float(c_aiRate[r]), 0.0f, SVector3(0, 0, 1));
		afSpeed[r] = kParticle.m_v3Velocity.x;
	}
	// Each update halves the speed without regard to its length: 30 halvings here against 60 in
	// the other run, which therefore ends 2^30 times slower. The factor of 1000 below is met with
	// much to spare.
	EXPECT_FLOAT_EQ(afSpeed[1], 100.0f * std::pow(0.5f, 30.0f));
	EXPECT_LT(afSpeed[0], afSpeed[1] / 1000.0f);
}

TEST(ParticleUpdate, GravityOfOnePointIsConstantAndOfTwoPointsRampsWithAge)
{
	CParticleProperty kProperty;
	kProperty.m_TimeEventGravity = {{0.0f, 9.8f}};
	CParticleInstance kConstant = MakeParticle(kProperty, 1.0f);
	kConstant.Update(0.5f, 0.0f, SVector3(0, 0, 1));
	kConstant.Update(0.25f, 0.0f, SVector3(0, 0, 1));
	// The two steps add up to 0.75 s of the same pull, so the split does not matter.
	EXPECT_FLOAT_EQ(kConstant.m_v3Velocity.z, -9.8f * 0.75f);

	kProperty.m_TimeEventGravity = {{0.0f, 0.0f}, {1.0f, 10.0f}};
	CParticleInstance kRamp = MakeParticle(kProperty, 1.0f);
	kRamp.Update(0.5f, 0.0f, SVector3(0, 0, 1));
	// The life is lowered before the table is read: after 0.5 s of 1 s the age is 0.5 and the
	// table gives 5. That value then acts over the whole step, 5 * 0.5 = 2.5.
	EXPECT_FLOAT_EQ(kRamp.m_fGravity, 5.0f);
	EXPECT_FLOAT_EQ(kRamp.m_v3Velocity.z, -2.5f);
}

// The scale-x table's walk stands in for the walks of the scale-y and colour tables when their
// times are its times and their cursors stand where its cursor stood; the values and cursors are
// those of each table walked on its own, in every case.
TEST(ParticleUpdate, TablesOfTheSameTimesTakeTheScaleWalkAsTheirOwnWalksWouldGo)
{
	// The tables with the same times hold different values, so a result copied from scale x,
	// instead of the place in the table, would show. The others differ in one time or in the
	// number of points.
	const TTimeEventTableFloat c_kX = {{0.0f, 1.0f}, {0.3f, 4.0f}, {0.7f, 0.5f}, {1.0f, 2.0f}};
	const TTimeEventTableFloat c_kYSame = {{0.0f, 3.0f}, {0.3f, 1.0f}, {0.7f, 7.0f}, {1.0f, 0.25f}};
	const TTimeEventTableFloat c_kYOther = {{0.0f, 3.0f}, {0.4f, 1.0f}, {0.7f, 7.0f}, {1.0f, 0.25f}};
	const TTimeEventTableColor c_kCSame = {{0.0f, 0xFF102030u}, {0.3f, 0x80FFFFFFu}, {0.7f, 0x00000000u}, {1.0f, 0x7F7F7F7Fu}};
	const TTimeEventTableColor c_kCOther = {{0.0f, 0xFF102030u}, {0.5f, 0x80FFFFFFu}, {1.0f, 0x7F7F7F7Fu}};
	const struct { const char* c_szName; const TTimeEventTableFloat* c_pkY; const TTimeEventTableColor* c_pkColor; int32_t iCursorY, iCursorColor; } c_akCases[] = {
		{"the same times", &c_kYSame, &c_kCSame, 0, 0},
		{"other times", &c_kYOther, &c_kCOther, 0, 0},
		{"the same times, the cursors elsewhere", &c_kYSame, &c_kCSame, 2, 1},
		{"the same times, finished cursors", &c_kYSame, &c_kCSame, -1, 4},
	};
	for (const auto& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szName);
		CParticleProperty kProperty;
		kProperty.m_TimeEventScaleX = c_kX;
		kProperty.m_TimeEventScaleY = *c_rkCase.c_pkY;
		kProperty.m_TimeEventColor  = *c_rkCase.c_pkColor;
		CParticleInstance kParticle = MakeParticle(kProperty, 1.0f);
		// Set after MakeParticle, so that the setup cannot overwrite them, and before the copy
		// below, so that both particles start from the same cursors.
		kParticle.m_aiCursor[CParticleInstance::CURSOR_SCALE_Y] = c_rkCase.iCursorY;
		kParticle.m_aiCursor[CParticleInstance::CURSOR_COLOR]   = c_rkCase.iCursorColor;
		CParticleInstance kOwn = kParticle;	// each table walked by itself
		for (int i = 0; i < 11; ++i)	// to the age of 1
		{
			// The steps are 0.0625, 0.09375 and 0.125 in turn. Three rounds make 0.84375 and the
			// two steps left over bring it to 1 exactly, all without rounding, so the last update
			// reads the tables at their end with the particle still alive.
			kParticle.Update(0.0625f + 0.03125f * float(i % 3), 0.0f, SVector3(0, 0, 1));
			// The copy never runs Update. It takes over the remaining life and works out the age
			// from it, so that the tables are the only thing compared.
			kOwn.m_fLastLifeTime = kParticle.m_fLastLifeTime;
			const float c_fAge = (kOwn.m_fLifeTime - kOwn.m_fLastLifeTime) / kOwn.m_fLifeTime;
			EvaluateTimeEventWithCursor(kProperty.m_TimeEventScaleX, &kOwn.m_aiCursor[CParticleInstance::CURSOR_SCALE_X], c_fAge, &kOwn.m_v2Scale.x);
			EvaluateTimeEventWithCursor(kProperty.m_TimeEventScaleY, &kOwn.m_aiCursor[CParticleInstance::CURSOR_SCALE_Y], c_fAge, &kOwn.m_v2Scale.y);
			EvaluateTimeEventWithCursor(kProperty.m_TimeEventColor, &kOwn.m_aiCursor[CParticleInstance::CURSOR_COLOR], c_fAge, &kOwn.m_dcColor);
			// Compared bit by bit: taking over the walk must not change even the last bit of a
			// value.
			EXPECT_EQ(std::memcmp(&kParticle.m_v2Scale, &kOwn.m_v2Scale, sizeof(SVector2)), 0) << i;
			EXPECT_EQ(kParticle.m_dcColor, kOwn.m_dcColor) << i;
			EXPECT_EQ(std::memcmp(kParticle.m_aiCursor, kOwn.m_aiCursor, sizeof(kOwn.m_aiCursor)), 0) << i;
		}
	}
}

TEST(ParticleUpdate, ColourBlendsWithIntegerWeights)
{
	CParticleProperty kProperty;
	kProperty.m_TimeEventColor = {{0.0f, 0xFFFFFFFFu}, {1.0f, 0x00000000u}};
	CParticleInstance kParticle = MakeParticle(kProperty, 1.0f);
	kParticle.Update(0.25f, 0.0f, SVector3(0, 0, 1));
	// A quarter of the way from 255 to 0 is 191.25, cut to 191, which is 0xBF in all four
	// channels.
	EXPECT_EQ(kParticle.m_dcColor, 0xBFBFBFBFu);
	// 0.25 + 0.8 is past the life of 1, so the particle dies before the colour step is reached.
	kParticle.Update(0.8f, 0.0f, SVector3(0, 0, 1));
	EXPECT_EQ(kParticle.m_dcColor, 0xBFBFBFBFu) << "dead: unchanged";
}

TEST(ParticleUpdate, AngularVelocityTurnsAboutTheOriginPerUpdate)
{
	CParticleProperty kProperty;
	CParticleInstance kParticle = MakeParticle(kProperty, 10.0f);
	kParticle.m_v3StartPosition = SVector3(1.0f, 1.0f, 0.0f);
	kParticle.m_v3Position      = SVector3(11.0f, 1.0f, 0.0f);
	// The 5 is in degrees and is turned in full by one update, though the step is only 0.1 s. The
	// offset of 10 along x turns towards negative y, to about (10.96, 0.13).
	kParticle.Update(0.1f, 5.0f, SVector3(0, 0, 2));	// the axis is normalised
	const float c_fRadian = 5.0f * 0.017453292f;
	EXPECT_NEAR(kParticle.m_v3Position.x, 1.0f + 10.0f * std::cos(c_fRadian), 1e-4f);
	EXPECT_NEAR(kParticle.m_v3Position.y, 1.0f - 10.0f * std::sin(c_fRadian), 1e-4f);
	const SVector3 c_v3Before = kParticle.m_v3Position;
	kParticle.Update(0.1f, 0.0f, SVector3(0, 0, 1));
	// Compared exactly: with no angle and no velocity the position must not pick up any rounding.
	EXPECT_EQ(kParticle.m_v3Position, c_v3Before);
	// A zero axis (a degenerate matrix) turns about the vertical instead of shrinking the offset.
	kParticle.Update(0.1f, 90.0f, SVector3(0, 0, 0));
	EXPECT_NEAR(Vec3Length(kParticle.m_v3Position - kParticle.m_v3StartPosition), 10.0f, 1e-3f);
}

TEST(ParticleUpdate, ReverseAnimationStepsBackAndOneTextureNeverAnimates)
{
	CParticleProperty kProperty;
	kProperty.m_byTexAniType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CCW;
	kProperty.m_fTexAniDelay = 0.1f;
	// Null images will do, since an update needs only their number.
	kProperty.m_ImageVector.assign(4, nullptr);
	CParticleInstance kParticle = MakeParticle(kProperty, 10.0f);
	// The timer starts at the delay: 0.1 - 0.15 = -0.05 takes one frame back, from 0 round to 3,
	// and adding the delay leaves 0.05. The next 0.1 s brings it to -0.05 again, hence frame 2.
	kParticle.Update(0.15f, 0.0f, SVector3(0, 0, 1));
	EXPECT_EQ(kParticle.m_byFrameIndex, 3);
	kParticle.Update(0.1f, 0.0f, SVector3(0, 0, 1));
	EXPECT_EQ(kParticle.m_byFrameIndex, 2);
	// A huge step with a tiny delay ends at once, on the frame the walk would reach.
	kProperty.m_fTexAniDelay = 0.000002f;
	kProperty.m_byTexAniType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
	CParticleInstance kFast = MakeParticle(kProperty, 100.0f);
	// 50 s at this delay are about 25 million frames, so the frame has to be worked out and not
	// walked to.
	kFast.Update(50.0f, 0.0f, SVector3(0, 0, 1));
	EXPECT_LT(kFast.m_byFrameIndex, 4);

	kProperty.m_fTexAniDelay = 0.1f;
	kProperty.m_ImageVector.assign(1, nullptr);
	CParticleInstance kSingle = MakeParticle(kProperty, 10.0f);
	// Ten delays pass and the type still asks for animation, but with one texture the mode was set
	// to none at setup.
	kSingle.Update(1.0f, 0.0f, SVector3(0, 0, 1));
	EXPECT_EQ(kSingle.m_byAnimationMode, CParticleInstance::ANIMATION_NONE);
	EXPECT_EQ(kSingle.m_byFrameIndex, 0);
}

TEST(ParticleUpdate, RotationTypesChooseTheirSpeed)
{
	CParticleProperty kProperty;
	kProperty.m_byRotationType = CParticleProperty::ROTATION_TYPE_CCW;
	kProperty.m_fRotationSpeed = 90.0f;
	CParticleInstance kParticle = MakeParticle(kProperty, 10.0f);
	kParticle.Update(0.5f, 0.0f, SVector3(0, 0, 1));
	// The counter-clockwise type turns the speed negative: -90 * 0.5 = -45.
	EXPECT_FLOAT_EQ(kParticle.m_fRotation, -45.0f);
	kProperty.m_fRotationSpeed = 0.0f;	// speed 0 and not the table type: no rotation
	EXPECT_FALSE(MakeParticle(kProperty).m_bRotating);
	kProperty.m_byRotationType    = CParticleProperty::ROTATION_TYPE_TIME_EVENT;
	kProperty.m_TimeEventRotation = {{0.0f, 10.0f}, {1.0f, 30.0f}};
	// The property's own speed is still 0 here, which does not stop the table type. Halfway
	// through the life the table gives 20, and 20 * 0.5 s turns the particle by 10.
	CParticleInstance kTable = MakeParticle(kProperty, 1.0f);
	kTable.Update(0.5f, 0.0f, SVector3(0, 0, 1));
	EXPECT_FLOAT_EQ(kTable.m_fRotationSpeed, 20.0f);
	EXPECT_FLOAT_EQ(kTable.m_fRotation, 10.0f);
}

TEST(ParticleUpdate, TheLifeDividerGivesTheDivisionsValueBitForBit)
{
	// Powers of two multiply by the reciprocal, the others divide; the smallest and largest
	// exponents, whose reciprocal would not be exact, divide too.
	const float c_afLives[] = {2.0f, 1.0f, 0.5f, 0.75f, 3.0f, 0.001f, 1024.0f, std::ldexp(1.0f, -126), std::ldexp(1.0f, 127),
	                           std::ldexp(1.0f, 126), std::numeric_limits<float>::denorm_min()};
	const float c_afAges[] = {0.0f, 1e-30f, 0.016666668f, 0.3f, 1.0f, 1.9999999f, 7.0f, std::ldexp(1.0f, -140)};
	// One divider serves all the lives in turn, so anything it keeps from one life must not leak
	// into the next.
	SParticleLifeDivider kDivider;
	for (float fLife : c_afLives)
		for (float fAge : c_afAges)
		{
			const float c_fExpected = fAge / fLife, c_fGot = kDivider.Divide(fAge, fLife);
			// Comparing bits also covers the quotients that overflow to infinity, as 1 over the
			// smallest denormal does.
			EXPECT_EQ(std::memcmp(&c_fExpected, &c_fGot, sizeof(float)), 0) << fAge << " / " << fLife << ": " << c_fGot << " for " << c_fExpected;
		}
}

TEST_F(CSystemTest, AStepThatOnlyLaterParticlesTakeIsRunForThem)
{
	// The system's walk leaves out the steps none of its particles runs: a step the property
	// gains later must still run for the particles made after it, and only for them.
	struct SCase
	{
		const char* c_szName;
		void (*pfnEnable)(CParticleProperty&);
		bool (*pfnTaken)(const CParticleInstance&);	// the step showed on the particle
	};
	// Each test looks for a mark that only its step can leave. Particles start along z at a speed
	// of 10, so a lower speed shows that gravity or air resistance has run.
	const SCase c_akCases[] = {
		{"rotation", [](CParticleProperty& P) { P.m_byRotationType = CParticleProperty::ROTATION_TYPE_CW; P.m_fRotationSpeed = 90.0f; },
		 [](const CParticleInstance& c_rk) { return c_rk.m_fRotation != 0.0f; }},
		{"animation", [](CParticleProperty& P) { P.m_byTexAniType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW; P.m_fTexAniDelay = 0.01f; },
		 // Born with the delay on the timer, wound down past 0 and up again by each update.
		 [](const CParticleInstance& c_rk) { return c_rk.m_fTextureTimer != 0.0f && c_rk.m_fTextureTimer < 0.01f; }},
		{"gravity", [](CParticleProperty& P) { P.m_TimeEventGravity = {{0.0f, 50.0f}}; },
		 [](const CParticleInstance& c_rk) { return c_rk.m_v3Velocity.z < 10.0f; }},
		{"air resistance", [](CParticleProperty& P) { P.m_TimeEventAirResistance = {{0.0f, 0.5f}}; },
		 [](const CParticleInstance& c_rk) { return c_rk.m_v3Velocity.z < 10.0f; }},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		EffectWriter::SParticleGroup kGroup = Endless(60.0f, 10.0f);
		kGroup.kEmitter.DirectionZ = {{0.0f, 1.0f}};
		kGroup.kEmitter.Velocity   = {{0.0f, 10.0f}};
		// More than one texture, or the animation case would never animate.
		kGroup.kParticle.vecTextures = {"a.png", "b.png", "c.png"};
		Load(kGroup);
		Step(6, 1.0f / 60.0f);
		ASSERT_GT(m_kSystem.GetParticleCount(), 0u) << c_rkCase.c_szName;
		// Changed on the live property, between two lots of particles: those already made keep the
		// steps chosen at their birth.
		c_rkCase.pfnEnable(*m_kData.GetParticlePropertyPointer());
		Step(6, 1.0f / 60.0f);
		// A new particle is not updated in the call that makes it. With the rate at 0 the last
		// step makes none, so no particle is left that has yet to show its step.
		m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, 0.0f}};
		Step(1, 1.0f / 60.0f);	// every particle has run one update
		size_t uWith = 0, uWithout = 0;
		for (size_t k = 0; k < m_kSystem.GetListCount(); ++k)
			for (const CParticleInstance& c_rkParticle : m_kSystem.GetParticleList(k))
			{
				// The group starts with none of the optional steps, so a mask other than 0 marks a
				// particle made after the change.
				const bool c_bRuns = c_rkParticle.GetStepMask() != 0;
				EXPECT_EQ(c_rkCase.pfnTaken(c_rkParticle), c_bRuns) << c_rkCase.c_szName;
				++(c_bRuns ? uWith : uWithout);
			}
		// Both kinds must be present, or the comparison in the loop would have proved nothing.
		EXPECT_GT(uWith, 0u) << c_rkCase.c_szName;
		EXPECT_GT(uWithout, 0u) << c_rkCase.c_szName;
	}
}

TEST_F(CSystemTest, RateTenAtSixtyUpdatesCarriesTheFraction)
{
	// 10 a second is a sixth of a particle per update. Without the carry each sixth would be cut
	// to 0 and nothing would ever be made.
	Load(Endless(10.0f, 100.0f));
	uint32_t dwLast = 0;
	int      iMaxStep = 0;
	for (int i = 0; i < 60; ++i)
	{
		Advance(1.0f / 60.0f);
		// The life of 100 s keeps the count from falling, so the difference is what this update
		// made.
		iMaxStep = std::max(iMaxStep, int(m_kSystem.GetParticleCount() - dwLast));
		dwLast   = m_kSystem.GetParticleCount();
	}
	// Sixty sixths added in floating point may end just below 10, so 9 is allowed.
	EXPECT_GE(m_kSystem.GetParticleCount(), 9u);
	EXPECT_LE(m_kSystem.GetParticleCount(), 10u);
	EXPECT_EQ(iMaxStep, 1);
}

TEST_F(CSystemTest, AFullSystemDropsTheWholeParticlesDueAndCarriesTheFraction)
{
	Load(Endless(75.0f, 100.0f, 5));
	Advance(0.1f);		// 7.5 due, 5 created
	EXPECT_EQ(m_kSystem.GetParticleCount(), 5u);
	// Of the 7.5 due, the 2 whole particles that found no room are forgotten. Were they still
	// owed, the carry would be 2.5.
	EXPECT_NEAR(m_kSystem.GetEmissionCarry(), 0.5f, 1e-4f);
	Advance(0.1f);		// 8 due with 5 alive: none, the carry keeps its fraction
	EXPECT_EQ(m_kSystem.GetParticleCount(), 5u);
	EXPECT_NEAR(m_kSystem.GetEmissionCarry(), 0.0f, 1e-4f);
}

TEST_F(CSystemTest, TwoLoopsThenTheSystemEndsAfterItsLastParticle)
{
	EffectWriter::SParticleGroup kGroup = Endless(100.0f, 0.25f);
	kGroup.kEmitter.fCycleLength = 0.5f;
	kGroup.kEmitter.iLoopCount   = 2;
	Load(kGroup);
	int iUpdates = 0;
	uint32_t dwAtOne = 0;
	// Counts the updates that returned true; the bound only stops the case if the system never
	// ends.
	while (Advance(0.05f) && iUpdates < 1000)
	{
		++iUpdates;
		// 15 updates are 0.75 s, the middle of the second cycle, so particles alive here show that
		// the loop was taken.
		if (iUpdates == 15)
			dwAtOne = m_kSystem.GetParticleCount();
	}
	EXPECT_GT(dwAtOne, 0u);
	// Two cycles of 0.5 s, then 0.25 s for the last particle.
	EXPECT_GE(iUpdates, 23);
	// 1.25 s in steps of 0.05 are 25 updates; the bounds allow for rounding at the ends of the
	// cycles and of the last life.
	EXPECT_LE(iUpdates, 30);
	EXPECT_EQ(m_kSystem.GetParticleCount(), 0u);
}

TEST_F(CSystemTest, LoopCountZeroLoopsForEver)
{
	EffectWriter::SParticleGroup kGroup = Endless(50.0f, 0.1f);
	kGroup.kEmitter.fCycleLength = 0.2f;
	Load(kGroup);
	// 20 s, or a hundred cycles of 0.2 s, and every update must report the system alive.
	EXPECT_EQ(Step(400, 0.05f), 400);
	EXPECT_GT(m_kSystem.GetParticleCount(), 0u);
	// The count stays at 0 and is not taken below it at the end of a cycle.
	EXPECT_EQ(m_kSystem.GetLoopsRemaining(), 0);
}

TEST_F(CSystemTest, WithoutTexturesParticlesStillAgeAndTheSystemEnds)
{
	EffectWriter::SParticleGroup kGroup = Endless(20.0f, 0.2f, 3);
	kGroup.kEmitter.iCycleLoopEnable = 0;
	kGroup.kParticle.vecTextures.clear();
	Load(kGroup);
	uint32_t dwMax = 0;
	int      i     = 0;
	for (; i < 200 && Advance(0.05f); ++i)
		dwMax = std::max(dwMax, m_kSystem.GetParticleCount());
	// Without this the case would also pass for a system that made no particles at all and ended
	// for that reason.
	EXPECT_GT(dwMax, 0u);
	EXPECT_LT(i, 200) << "the particles die, so the system ends";
	EXPECT_EQ(m_kSystem.GetParticleCount(), 0u);
}

TEST_F(CSystemTest, CircleOfRadiusZeroStartsOnTheEmittingSizeInThePlane)
{
	EffectWriter::SParticleGroup kGroup = Endless(100.0f, 10.0f);
	kGroup.kEmitter.iEmitterShape   = CEmitterProperty::EMITTER_SHAPE_ELLIPSE;
	kGroup.kEmitter.fEmittingRadius = 0.0f;
	kGroup.kEmitter.EmittingSize    = {{0.0f, 7.0f}};
	Load(kGroup);
	Step(6, 0.05f);
	// 100 a second over 0.3 s makes about 30 particles, enough for the loop to see many
	// directions.
	ASSERT_GT(m_kSystem.GetParticleCount(), 5u);
	for (const CParticleInstance& c_rkParticle : m_kSystem.GetParticleList(0))
	{
		// The start position is the centre, and the emitting size alone sets the distance from it
		// when the radius is 0.
		EXPECT_NEAR(Vec3Length(c_rkParticle.m_v3StartPosition - c_rkParticle.m_v3Position), 7.0f, 1e-3f);
		// Exactly equal, as the ellipse is flat: the offset has no part along z.
		EXPECT_EQ(c_rkParticle.m_v3StartPosition.z, c_rkParticle.m_v3Position.z);
	}
}

TEST_F(CSystemTest, OutwardFromAPointGivesRandomVelocitiesUpToAHundred)
{
	EffectWriter::SParticleGroup kGroup = Endless(200.0f, 10.0f);
	kGroup.kEmitter.iAdvancedType = CEmitterProperty::EMITTER_ADVANCED_TYPE_OUTER;
	kGroup.kEmitter.Velocity      = {{0.0f, 2.0f}};
	Load(kGroup);
	Advance(0.1f);	// every particle made in one call has not moved yet
	ASSERT_EQ(m_kSystem.GetParticleCount(), 20u);
	float fMax = 0.0f;
	for (const CParticleInstance& c_rkParticle : m_kSystem.GetParticleList(0))
		for (float f : {c_rkParticle.m_v3Velocity.x, c_rkParticle.m_v3Velocity.y, c_rkParticle.m_v3Velocity.z})
		{
			// Each component is random up to 100 and is then scaled by the velocity of 2.
			EXPECT_LE(std::fabs(f), 200.0f);
			fMax = std::max(fMax, std::fabs(f));
		}
	// 20 particles give 60 components, so one beyond 100 is to be expected; without the scale none
	// could be.
	EXPECT_GT(fMax, 100.0f) << "the velocity scale of 2 applies last";
}

TEST_F(CSystemTest, RatesThatAreNotFiniteOrHugeAreClampedBeforeConversion)
{
	// Converting a float beyond the range of an integer type is undefined in C++, so the clamp has
	// to come before the conversion.
	const float c_afRates[] = {std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f};
	for (float fRate : c_afRates)
	{
		EffectWriter::SParticleGroup kGroup = Endless(0.0f, 1.0f, 50);
		Load(kGroup);
		// Written into the loaded data, past the script and its loader, so that the emission
		// itself meets the value.
		m_kData.GetEmitterPropertyPointer()->m_TimeEventEmissionCountPerSecond = {{0.0f, fRate}};
		Advance(1.0f);
		EXPECT_LE(m_kSystem.GetParticleCount(), 50u) << fRate;
		EXPECT_TRUE(std::isfinite(m_kSystem.GetEmissionCarry())) << fRate;
		// The carry must stay a fraction, or one bad rate would go on emitting in later updates.
		EXPECT_LT(std::fabs(m_kSystem.GetEmissionCarry()), 1.0f) << fRate;
	}
	// A lifetime that is not finite creates nothing.
	Load(Endless(100.0f, 1.0f, 50));
	// At 100 a second, 50 particles would be due in this step; the life alone is what stops them.
	m_kData.GetEmitterPropertyPointer()->m_TimeEventLifeTime = {{0.0f, std::numeric_limits<float>::infinity()}};
	Advance(0.5f);
	EXPECT_EQ(m_kSystem.GetParticleCount(), 0u);
}

TEST_F(CSystemTest, FramesKeepParticlesGroupedAndRandomStartsSpreadThem)
{
	EffectWriter::SParticleGroup kGroup = Endless(100.0f, 10.0f);
	kGroup.kParticle.vecTextures        = {"a.png", "b.png", "c.png"};
	kGroup.kParticle.iTexAniType        = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
	kGroup.kParticle.fTexAniDelay       = 0.05f;
	kGroup.kParticle.iTexAniRandomStart = 1;
	Load(kGroup);
	// The random numbers belong to the thread, and a fixed seed makes the spread over the three
	// frames the same in every run.
	SeedParticleRandomForThread(12345);
	// About 60 particles in 0.6 s. With a delay of 0.05 s they change frame again and again, so
	// they have to be moved between the lists.
	Step(20, 0.03f);
	size_t uTotal = 0;
	for (size_t k = 0; k < 3; ++k)
	{
		// The list index is the frame: list k holds the particles that show texture k.
		for (const CParticleInstance& c_rkParticle : m_kSystem.GetParticleList(k))
			EXPECT_EQ(c_rkParticle.m_byFrameIndex, k);
		EXPECT_FALSE(m_kSystem.GetParticleList(k).empty()) << k;
		uTotal += m_kSystem.GetParticleList(k).size();
	}
	EXPECT_EQ(uTotal, m_kSystem.GetParticleCount());
	for (size_t k = 3; k < m_kSystem.GetListCount(); ++k)
		EXPECT_TRUE(m_kSystem.GetParticleList(k).empty());
}

TEST(ParticlePool, ThreadCachesTakeSixtyFourAndGiveBackHalfAtTheHighWater)
{
	CDynamicPool<CParticleInstance>& rkPool = GetParticlePool();
	// A new thread starts with an empty cache, which makes the counts below exact. The reference
	// it captures is good because the thread is joined before the case ends.
	std::thread kThread([&rkPool] {
		const size_t c_uFreeBefore = rkPool.GetFreeCount();
		CParticleInstance* p = rkPool.Alloc();
		// The first Alloc brings 64 into the cache and hands out one of them.
		EXPECT_EQ(rkPool.GetThreadCacheCount(), 63u);
		p->Clear();
		rkPool.Free(p);
		EXPECT_EQ(rkPool.GetThreadCacheCount(), 64u);
		std::vector<CParticleInstance*> vec;
		for (int i = 0; i < 64; ++i)
			vec.push_back(rkPool.Alloc());
		EXPECT_EQ(rkPool.GetThreadCacheCount(), 0u);
		// 192 is three more fetches of 64, so the cache is empty again and vec holds 256.
		for (int i = 0; i < 192; ++i)
			vec.push_back(rkPool.Alloc());
		// One short of 256, the high water: all of them stay in the thread's cache and the shared
		// free count is not touched.
		for (size_t i = 0; i < 255; ++i)
			rkPool.Free(vec[i]);
		EXPECT_EQ(rkPool.GetThreadCacheCount(), 255u);
		const size_t c_uFreeAt255 = rkPool.GetFreeCount();
		rkPool.Free(vec[255]);
		EXPECT_EQ(rkPool.GetThreadCacheCount(), 128u);
		// The 256th goes over the mark: 128 move to the shared list and 128 stay with the thread.
		EXPECT_EQ(rkPool.GetFreeCount(), c_uFreeAt255 + 128u);
		EXPECT_LE(c_uFreeAt255, c_uFreeBefore);
	});
	kThread.join();
	rkPool.Destroy();
}

// A script asking for two thousand million particles at a thousand million a second: the count
// is cut to what a system may hold at load, with a line naming the script, and a second of
// updates never holds more, nor room for more.
TEST_F(CSystemTest, HugeEmissionCountsAreCutAtLoadWithALine)
{
	// The capture is taken back right after the load, so it holds only what the load wrote and a
	// second capture can start below.
	testing::internal::CaptureStderr();
	Load(Endless(1e9f, 10.0f, 2147483647u));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount, PARTICLE_SYSTEM_MAX_PARTICLES);
	// The script name is the one LoadParticleGroup gives the loader. The 8192 is written out here,
	// so a change of PARTICLE_SYSTEM_MAX_PARTICLES has to be made in this text too.
	EXPECT_NE(c_strErrors.find("d:/fx/t.mse: maxemissioncount 2147483647 is more than a particle system may hold; 8192 used"),
	          std::string::npos) << c_strErrors;
	// The first update alone has a hundred million particles due, so the cap is met at once and
	// has to hold for the rest.
	for (int i = 0; i < 10; ++i)
	{
		Advance(0.1f);
		ASSERT_LE(m_kSystem.GetParticleCount(), PARTICLE_SYSTEM_MAX_PARTICLES);
	}
	EXPECT_EQ(m_kSystem.GetParticleCount(), PARTICLE_SYSTEM_MAX_PARTICLES);
	// The lists never hold room for more than the cap.
	EXPECT_LE(m_kSystem.GetParticleRecordCapacity(), size_t(PARTICLE_SYSTEM_MAX_PARTICLES));

	// At the cap itself nothing is said.
	testing::internal::CaptureStderr();
	// The limit is inclusive: a count equal to it is kept as it is, without the line.
	Load(Endless(10.0f, 1.0f, PARTICLE_SYSTEM_MAX_PARTICLES));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(m_kData.GetEmitterPropertyPointer()->m_dwMaxEmissionCount, PARTICLE_SYSTEM_MAX_PARTICLES);
}
