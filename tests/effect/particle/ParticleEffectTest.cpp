// Particle elements inside effects run by the manager: texture swaps by element, the particle
// value of the selected effect, the merge test, freezing of endless effects, and the pool counts
// of the statistics line.
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/GraphicImage.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	const char c_szTwo[]     = "d:/fx/two.mse";
	const char c_szOnce[]    = "d:/fx/once.mse";

	// The rate of 20 a second and the life of 5 s matter to the cases below: they step for little
	// more than a second in all, so a particle count can grow but no particle dies of age.
	EffectWriter::SParticleGroup Group(bool bEndless, const std::vector<std::string>& c_rvecTextures)
	{
		EffectWriter::SParticleGroup kGroup;
		kGroup.kEmitter.iCycleLoopEnable       = bEndless ? 1 : 0;
		kGroup.kEmitter.EmissionCountPerSecond = {{0.0f, 20.0f}};
		kGroup.kEmitter.LifeTime               = {{0.0f, 5.0f}};
		kGroup.kParticle.vecTextures           = c_rvecTextures;
		return kGroup;
	}

	class CParticleEffectTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// The contents are one byte, not an image: the cases compare resource pointers and
			// counts, not pixels.
			for (const char* c_szName : {"d:/fx/a.png", "d:/fx/b.png", "d:/fx/c.png", "d:/fx/d.png"})
				m_kEnvironment.AddFile(c_szName, std::string("x"));
			EffectWriter::SScript kTwo;
			kTwo.fRadius      = 10.0f;
			// The first element has a single texture and the second has two frames; the texture
			// swap treats the two kinds differently.
			kTwo.vecParticles = {Group(true, {"a.png"}), Group(true, {"b.png", "c.png"})};
			m_kEnvironment.AddFile(c_szTwo, EffectWriter::WriteScript(kTwo));
			EffectWriter::SScript kOnce;
			kOnce.fRadius      = 10.0f;
			kOnce.vecParticles = {Group(false, {"a.png"})};
			m_kEnvironment.AddFile(c_szOnce, EffectWriter::WriteScript(kOnce));
			ASSERT_TRUE(m_kEnvironment.Seal());
			ASSERT_TRUE(m_kManager.RegisterEffectWithID(c_szTwo, &m_dwTwo));
			ASSERT_TRUE(m_kManager.RegisterEffectWithID(c_szOnce, &m_dwOnce));
		}

		void Step(int n, float e)
		{
			for (int i = 0; i < n; ++i)
			{
				// Update takes no time of its own, so the environment has to move on by e before
				// it.
				m_kEnvironment.Step(e);
				m_kManager.Update();
			}
		}

		effecttest::CInfoStart   m_kInfoStart;	// first: the pools as this case finds them
		// Members are destroyed in reverse order, so the manager goes before the environment it
		// was set up in.
		effecttest::CEnvironment m_kEnvironment;
		CEffectManager           m_kManager;
		uint32_t                 m_dwTwo = 0, m_dwOnce = 0;
	};
}

TEST_F(CParticleEffectTest, SetEffectTexturesSwapsSingleTexturesByElement)
{
	CEffectData* pkData = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(m_dwTwo, &pkData));
	const CParticleProperty* c_pkFirst  = pkData->GetParticlePointer(0)->GetParticlePropertyPointer();
	const CParticleProperty* c_pkSecond = pkData->GetParticlePointer(1)->GetParticlePropertyPointer();
	// A copy, not a reference: the comparison below needs the pointers as they were before the
	// swap.
	const std::vector<CGraphicImage*> c_vecSecond = c_pkSecond->m_ImageVector;
	// The second name is in neither frame of the second element, so an unwanted swap there would
	// show.
	m_kManager.SetEffectTextures(m_dwTwo, {"d:/fx/d.png", "d:/fx/a.png", "d:/fx/b.png"});
	ASSERT_EQ(c_pkFirst->GetTextureCount(), 1u);
	EXPECT_EQ(static_cast<CResource*>(c_pkFirst->m_ImageVector[0]), CResourceManager::Instance().GetResourcePointer("d:/fx/d.png"));
	EXPECT_EQ(c_pkSecond->m_ImageVector, c_vecSecond) << "two frames: kept; the third name has no element";
}

TEST_F(CParticleEffectTest, TheSelectedEffectsParticleValueScalesNewParticles)
{
	const uint32_t c_dwIndex = m_kManager.CreateEffect(m_dwOnce, SVector3(), SVector3());
	// No index is passed: the effect just created is the selected one. The value is set before the
	// first step, so that every particle is made with it.
	m_kManager.SetSelectedEffectParticleValue(3.0f);
	Step(3, 0.1f);
	const CParticleSystemInstance* c_pkSystem = m_kManager.GetInstance(c_dwIndex)->GetParticleInstance(0);
	EXPECT_EQ(c_pkSystem->GetParticleScale(), 3.0f);
	ASSERT_GT(c_pkSystem->GetParticleCount(), 0u);
	// Group leaves the particle size alone, so 4 is the unscaled half size and 12 the scaled one.
	EXPECT_FLOAT_EQ(c_pkSystem->GetParticleList(0)[0].m_v2HalfSize.x, 4.0f * 3.0f);
}

TEST_F(CParticleEffectTest, MergeTestOfSystemsAndInstances)
{
	const uint32_t c_dwIndex = m_kManager.CreateEffect(m_dwTwo, SVector3(), SVector3());
	CEffectInstance* pkInstance = m_kManager.GetInstance(c_dwIndex);
	EXPECT_TRUE(pkInstance->CanMergeParticles());
	CEffectData* pkData = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(m_dwTwo, &pkData));
	// The property belongs to the effect data and is changed after the instance was made, so the
	// answer has to follow its present values.
	CParticleProperty& rkProperty = *pkData->GetParticlePointer(1)->GetParticlePropertyPointer();
	// Each failing row differs from the first row in one value only: {5, 6, 4} in the destination,
	// {0, 2, 4} and {7, 2, 4} in the source, {5, 2, 1} and {5, 2, 14} in the operation.
	const struct { uint8_t bySrc, byDest, byOp; bool bMerge; } c_akCases[] = {
		{5, 2, 4, true}, {1, 2, 2, true}, {6, 2, 13, true}, {5, 6, 4, false}, {0, 2, 4, false}, {7, 2, 4, false}, {5, 2, 1, false}, {5, 2, 14, false}};
	for (const auto& c : c_akCases)
	{
		rkProperty.m_bySrcBlendType       = c.bySrc;
		rkProperty.m_byDestBlendType      = c.byDest;
		rkProperty.m_byColorOperationType = c.byOp;
		EXPECT_EQ(pkInstance->GetParticleInstance(1)->CanMerge(), c.bMerge) << int(c.bySrc) << " " << int(c.byDest) << " " << int(c.byOp);
		// The first system keeps its mergeable values, so the answer for the whole instance turns
		// on the second one.
		EXPECT_EQ(pkInstance->CanMergeParticles(), c.bMerge);
	}
	// One system alone always passes; none never does.
	EXPECT_TRUE(m_kManager.GetInstance(m_kManager.CreateEffect(m_dwOnce, SVector3(), SVector3()))->CanMergeParticles());
}

TEST_F(CParticleEffectTest, HiddenEndlessEffectsFreezeAndOthersRunOn)
{
	const uint32_t c_dwEndless = m_kManager.CreateEffect(m_dwTwo, SVector3(), SVector3());
	const uint32_t c_dwOnce    = m_kManager.CreateEffect(m_dwOnce, SVector3(), SVector3());
	EXPECT_TRUE(m_kManager.GetInstance(c_dwEndless)->MayFreeze());
	EXPECT_FALSE(m_kManager.GetInstance(c_dwOnce)->MayFreeze());
	Step(5, 0.1f);
	const CParticleSystemInstance* c_pkEndless = m_kManager.GetInstance(c_dwEndless)->GetParticleInstance(0);
	const CParticleSystemInstance* c_pkOnce    = m_kManager.GetInstance(c_dwOnce)->GetParticleInstance(0);
	const uint32_t c_dwEndlessCount = c_pkEndless->GetParticleCount();
	const float    c_fOnceTime      = c_pkOnce->GetLocalTime();
	m_kManager.SetEffectInstanceHidden(c_dwEndless, true);
	m_kManager.SetEffectInstanceHidden(c_dwOnce, true);
	Step(5, 0.1f);
	// Had it run on, half a second at 20 a second would have added about 10 particles.
	EXPECT_EQ(c_pkEndless->GetParticleCount(), c_dwEndlessCount);
	// Five steps add 0.5 s; asking for 0.4 leaves room for rounding.
	EXPECT_GT(c_pkOnce->GetLocalTime(), c_fOnceTime + 0.4f);
	// Shown again, it resumes without catching up.
	m_kManager.SetEffectInstanceHidden(c_dwEndless, false);
	// Read after showing and before the step: catching up on the hidden half second would add 0.6
	// instead of 0.1.
	const float c_fEndlessTime = c_pkEndless->GetLocalTime();
	Step(1, 0.1f);
	EXPECT_NEAR(c_pkEndless->GetLocalTime(), c_fEndlessTime + 0.1f, 1e-4f);
}

TEST_F(CParticleEffectTest, TheStatisticsLineCountsTheParticlePools)
{
	// One effect is created but SetUp registered both, hence 1 instance with 2 systems against 2
	// effect data and 2 + 1 = 3 particle data.
	m_kManager.CreateEffect(m_dwTwo, SVector3(), SVector3());
	Step(2, 0.1f);
	std::string strInfo;
	m_kManager.GetInfo(&strInfo);
	// PI: the particle records the two systems' lists hold room for (16 each, their first growth).
	EXPECT_EQ(strInfo, m_kInfoStart.Line(2, 1, {.iParticleSystems = 2, .iParticles = 32, .iInstances = 1, .iData = 2, .iParticleData = 3}));
}
