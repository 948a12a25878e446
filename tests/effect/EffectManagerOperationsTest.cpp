// The effect manager's operations over effects read from packs: ids and indices, registration and
// reload, creation, the sound list, selection, updates with start delays, removal, categories and
// range culling, the ".mse" grammar and the sound script names.
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "effect/EffectMeshInstance.h"
#include "graphics/CullingManager.h"
#include "graphics/SpherePack.h"
#include "sound/SoundScript.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4effect/EffectWriter.h"
#include "tools/k4sound/SoundWriter.h"

#include <gtest/gtest.h>

#include <string>

using effecttest::CEnvironment;

namespace
{
	// Only hit.mse has a sound script at the matching path, so only its instances enter the sound
	// list. empty.mse has a radius but no elements.
	const char c_szRing[]  = "d:/vesk work/effect/ring.mse";
	const char c_szEmpty[] = "d:/vesk work/effect/empty.mse";
	const char c_szSound[] = "d:/vesk work/effect/hit.mse";

	// Each test gets its own environment and manager. The instance pools are static and outlive
	// both, so tests compare pool counts with a reading taken at the start.
	class CManagerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			effecttest::AddRingFiles(m_kEnvironment, "d:/vesk work/effect/");
			m_kEnvironment.AddFile(c_szRing, effecttest::RingScript(0.05f, false));
			m_kEnvironment.AddFile(c_szEmpty, std::string("BoundingSphereRadius 10\n"));
			m_kEnvironment.AddFile(c_szSound, effecttest::RingScript(0.05f, true));
			// The path must mirror that of hit.mse, with the root replaced by "sound/" and the
			// extension by ".mss", or the effect loads without sound events.
			m_kEnvironment.AddFile("sound/effect/hit.mss", SoundWriter::WriteSoundScript({{0.0f, "a.wav"}, {0.5f, "b.wav"}}));
			ASSERT_TRUE(m_kEnvironment.Seal());
		}

		effecttest::CInfoStart m_kInfoStart;	// first: the pools as this case finds them
		// Members are destroyed in reverse order, so the manager goes before the environment it
		// reads its files from.
		CEnvironment           m_kEnvironment;
		CEffectManager         m_kManager;
	};

	// Registers through the singleton, which is the fixture's manager. The result is not checked:
	// if registration writes no id, 0 comes back, and creating with id 0 makes nothing.
	uint32_t IdOf(const char* c_szName)
	{
		uint32_t dwID = 0;
		CEffectManager::Instance().RegisterEffectWithID(c_szName, &dwID);
		return dwID;
	}
}

TEST_F(CManagerTest, IndicesStartAtOneAndWrapSkippingThoseInUse)
{
	// The counter is static and keeps its value from one test to the next, so it is set before
	// anything relies on it.
	CEffectManager::SetIndexCounter(1);
	EXPECT_EQ(m_kManager.GetEmptyIndex(), 1u);
	const uint32_t c_dwID = IdOf(c_szRing);
	m_kManager.CreateEffectInstance(1, c_dwID);
	m_kManager.CreateEffectInstance(2, c_dwID);
	// Both live instances sit at the low end, so a wrapped counter has to search past them: 1 is
	// taken, 2 is taken, 3 is free.
	CEffectManager::SetIndexCounter(2100000001);
	EXPECT_EQ(m_kManager.GetEmptyIndex(), 3u);	// restarts at 1, skips 1 and 2
	// Getting 3 twice also shows that handing out an index does not reserve it. Only creating an
	// instance under it does.
	EXPECT_EQ(m_kManager.GetEmptyIndex(), 3u);	// the counter is not advanced past the skipped ones
}

TEST_F(CManagerTest, RegistrationLoadsOnceAndNamesFoldCaseAndSlashes)
{
	// Both spellings normalise to the same name, so the second call finds the existing entry and
	// succeeds without loading again.
	EXPECT_TRUE(m_kManager.RegisterEffect(c_szRing));
	EXPECT_TRUE(m_kManager.RegisterEffect("D:\\VESK WORK\\effect\\Ring.mse"));
	EXPECT_EQ(m_kManager.GetDataCount(), 1u);
	EXPECT_EQ(int(CEffectData::GetPool().GetCreatedCount()), m_kInfoStart.Start().iData + 1) << "one data made";

	// Creation by name folds case but, unlike registration, not backslashes. The forward-slash
	// spelling finds the data, and the backslash one below yields an id that no data has.
	const uint32_t c_dwForward = m_kManager.CreateEffectByName("D:/Vesk Work/EFFECT/ring.mse", {}, {});
	EXPECT_TRUE(m_kManager.IsAliveEffectInstance(c_dwForward));
	testing::internal::CaptureStderr();
	const uint32_t c_dwBack = m_kManager.CreateEffectByName("d:\\vesk work\\effect\\ring.mse", {}, {});
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CEffectManager::CreateEffectInstance - NO DATA :"), std::string::npos);
	// The returned index is not 0 although no instance exists under it, so a caller must ask
	// IsAliveEffectInstance rather than test the index.
	EXPECT_NE(c_dwBack, 0u);
	EXPECT_FALSE(m_kManager.IsAliveEffectInstance(c_dwBack));

	testing::internal::CaptureStderr();
	EXPECT_FALSE(m_kManager.RegisterEffect("d:/vesk work/effect/none.mse"));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CEffectManager::RegisterEffect - LoadScript(d:/vesk work/effect/none.mse) Error"),
	          std::string::npos);
	// A failed load leaves no entry behind; the one data is still the ring.
	EXPECT_EQ(m_kManager.GetDataCount(), 1u);
}

TEST_F(CManagerTest, AnIndexInUseKeepsItsInstanceAndLosesNothingFromThePool)
{
	const uint32_t c_dwID = IdOf(c_szRing);
	m_kManager.CreateEffectInstance(7, c_dwID);
	CEffectInstance* pkFirst = m_kManager.GetInstance(7);
	// The counts are read after the first creation, so that only the refused second one can change
	// them.
	const size_t c_uFree = CEffectInstance::GetPool().GetFreeCount();
	const uint32_t c_dwCreated = CEffectInstance::GetPool().GetCreatedCount();
	m_kManager.CreateEffectInstance(7, c_dwID);
	EXPECT_EQ(m_kManager.GetInstance(7), pkFirst);
	// The refused creation still draws an instance from the pool and then puts it back. With 0
	// free, one more is created and ends up free, so created grows by 1 and free becomes 1. With 2
	// free, both counts stay as they were.
	EXPECT_EQ(CEffectInstance::GetPool().GetCreatedCount(), c_dwCreated + (c_uFree == 0 ? 1u : 0u));
	EXPECT_EQ(CEffectInstance::GetPool().GetFreeCount(), c_uFree == 0 ? 1u : c_uFree);
	m_kManager.CreateEffectInstance(8, 0);	// id 0: nothing
	EXPECT_EQ(m_kManager.GetInstance(8), nullptr);
}

TEST_F(CManagerTest, SoundListKeepsPositionsWhenTheMiddleGoes)
{
	const uint32_t c_dwID = IdOf(c_szSound);
	ASSERT_FALSE(m_kManager.GetInstance(0));
	CEffectData* pkData = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(c_dwID, &pkData));
	// One entry for each line of hit.mss, in the order they were written.
	ASSERT_EQ(pkData->GetSoundInstanceVector().size(), 2u);
	EXPECT_EQ(pkData->GetSoundInstanceVector()[1].iFrame, 29);	// 0.5 s at 60 frames a second, truncated
	const uint32_t a = m_kManager.CreateEffect(c_dwID, {}, {}), b = m_kManager.CreateEffect(c_dwID, {}, {}), c = m_kManager.CreateEffect(c_dwID, {}, {});
	m_kManager.CreateEffect(IdOf(c_szRing), {}, {});	// no sound events: not listed
	ASSERT_EQ(m_kManager.GetSoundListSize(), 3u);
	// The middle entry is removed because that is the case in which a later instance may have to
	// move. With two entries left, only positions 0 and 1 are valid.
	EXPECT_TRUE(m_kManager.DestroyEffectInstance(b));
	ASSERT_EQ(m_kManager.GetSoundListSize(), 2u);
	for (uint32_t dwIndex : {a, c})
	{
		CEffectInstance* pkInstance = m_kManager.GetInstance(dwIndex);
		// Checks the link both ways: the position stored in the instance must lead back to that
		// same instance. A stale position would make a later removal take out the wrong entry. The
		// order of the list itself is not checked.
		EXPECT_EQ(m_kManager.GetSoundListEntry(size_t(pkInstance->GetSoundListPosition())), pkInstance);
	}
	// The index is no longer known, so a second removal reports false and leaves the list alone.
	EXPECT_FALSE(m_kManager.DestroyEffectInstance(b));

	// The frame counter advances also while muted.
	m_kManager.UpdateSound();
	m_kManager.UpdateSound();
	EXPECT_EQ(m_kManager.GetInstance(a)->GetSoundFrame(), 2u);
}

TEST_F(CManagerTest, RemovingTheSelectedInstanceClearsTheSelection)
{
	const uint32_t c_dwID = IdOf(c_szRing);
	struct SCase { const char* c_szName; void (*pfnRemove)(CEffectManager&, uint32_t); };
	// Three ways for an instance to leave the manager: by index, all at once, and by the update
	// that finds it finished. The lambdas capture nothing, which lets them convert to plain
	// function pointers.
	const SCase c_akCases[] = {
		{"DestroyEffectInstance", [](CEffectManager& m, uint32_t i) { m.DestroyEffectInstance(i); }},
		{"DeleteAllInstances", [](CEffectManager& m, uint32_t) { m.DeleteAllInstances(); }},
		{"Update after deactivation", [](CEffectManager& m, uint32_t i) { m.DeactivateEffectInstance(i); m.Update(); }},
	};
	for (const SCase& c : c_akCases)
	{
		const uint32_t c_dwIndex = m_kManager.CreateEffect(c_dwID, {}, {});
		// CreateEffect selects what it creates, so no separate selection call is needed here.
		ASSERT_NE(m_kManager.GetSelectedInstance(), nullptr) << c.c_szName;
		c.pfnRemove(m_kManager, c_dwIndex);
		EXPECT_EQ(m_kManager.GetInstance(c_dwIndex), nullptr) << c.c_szName;
		EXPECT_EQ(m_kManager.GetSelectedInstance(), nullptr) << c.c_szName;
		SMatrix kMatrix;
		kMatrix.m[3][0] = 5.0f;
		m_kManager.SetEffectInstanceGlobalMatrix(kMatrix);	// must not reach the pooled instance
		m_kManager.SetEffectInstancePosition(SVector3(1, 2, 3));
		// Each round reuses the instance the round before gave back, so the count stays at 1. A
		// higher count would mean an instance was made while a free one was waiting.
		EXPECT_EQ(CEffectInstance::GetPool().GetFreeCount(), 1u) << c.c_szName;
	}
	// An unknown index is refused rather than selected.
	EXPECT_FALSE(m_kManager.SelectEffectInstance(999));
}

TEST_F(CManagerTest, ReloadRetiresOldDataUntilItsInstancesAreGone)
{
	const uint32_t c_dwID = IdOf(c_szRing);
	const uint32_t c_dwIndex = m_kManager.CreateEffect(c_dwID, {}, {});
	const CEffectData* c_pkOld = m_kManager.GetInstance(c_dwIndex)->GetEffectDataPointer();
	// The second argument forces a fresh load although the name is already registered.
	ASSERT_TRUE(m_kManager.RegisterEffect(c_szRing, true));
	EXPECT_EQ(m_kManager.GetRetiredDataCount(), 1u);
	// The running instance keeps pointing at the data it was created from. Returning that data to
	// the pool now would empty it under the instance.
	EXPECT_EQ(m_kManager.GetInstance(c_dwIndex)->GetEffectDataPointer(), c_pkOld);
	EXPECT_EQ(c_pkOld->GetMeshCount(), 1u);	// still whole, not back in the pool
	CEffectData* pkNew = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(c_dwID, &pkNew));
	// The id stays the same but now leads to the new data, so effects created from here on use the
	// reloaded script.
	EXPECT_NE(pkNew, c_pkOld);
	m_kManager.DestroyEffectInstance(c_dwIndex);
	// Removing the last instance that uses the old data releases it, without waiting for an
	// update.
	EXPECT_EQ(m_kManager.GetRetiredDataCount(), 0u);

	ASSERT_TRUE(m_kManager.RegisterEffect(c_szRing, true));	// unused data goes back at once
	EXPECT_EQ(m_kManager.GetRetiredDataCount(), 0u);
}

TEST_F(CManagerTest, MeshEffectEndsAndIsRemovedAfterDeactivation)
{
	const uint32_t c_dwLoop = m_kManager.CreateEffect(IdOf(c_szSound), {}, {});
	m_kEnvironment.Step(0.1f);
	m_kManager.Update();
	EXPECT_TRUE(m_kManager.IsAliveEffectInstance(c_dwLoop));
	// Deactivation only marks the instance. It stays in the manager until the next Update finds it
	// finished, and that update also takes it off the sound list.
	m_kManager.DeactivateEffectInstance(c_dwLoop);
	m_kEnvironment.Step(0.1f);
	m_kManager.Update();
	EXPECT_EQ(m_kManager.GetInstance(c_dwLoop), nullptr);
	EXPECT_EQ(m_kManager.GetSoundListSize(), 0u);

	const uint32_t c_dwEmpty = m_kManager.CreateEffect(IdOf(c_szEmpty), {}, {});	// no elements
	m_kManager.Update();
	// With no element to keep it alive, the instance is removed by its very first update.
	EXPECT_EQ(m_kManager.GetInstance(c_dwEmpty), nullptr);

	// Four frames of 50 ms without loop: the animation ends with the fourth step, the instance
	// reports it at the next update and is removed.
	const uint32_t c_dwRing = m_kManager.CreateEffect(IdOf(c_szRing), {}, {});
	for (int i = 0; i < 4; ++i)
	{
		// Slightly more than the 50 ms frame, so that rounding cannot leave a step just short of a
		// frame boundary: four steps make 0.2004 s against 0.2 s of animation.
		m_kEnvironment.Step(0.0501f);
		m_kManager.Update();
		EXPECT_NE(m_kManager.GetInstance(c_dwRing), nullptr) << i;
	}
	m_kEnvironment.Step(0.0501f);
	m_kManager.Update();
	EXPECT_EQ(m_kManager.GetInstance(c_dwRing), nullptr);
}

TEST_F(CManagerTest, StartDelayCountsDownThenTheElementStarts)
{
	EffectWriter::SScript kScript;
	EffectWriter::SMeshGroup kMesh;
	kMesh.fStartTime      = 0.5f;
	kMesh.strMeshFileName = "ring.mde";
	kMesh.vecElements.resize(1);
	kScript.vecMeshes.push_back(kMesh);
	m_kEnvironment.AddFile("d:/vesk work/effect/late.mse", EffectWriter::WriteScript(kScript));
	// Files added after SetUp need another Seal before the manager can read them.
	ASSERT_TRUE(m_kEnvironment.Seal());
	const uint32_t c_dwIndex = m_kManager.CreateEffect(IdOf("d:/vesk work/effect/late.mse"), {}, {});
	CEffectMeshInstance* pkMesh = m_kManager.GetInstance(c_dwIndex)->GetMeshInstance(0);
	// The delay runs 0.5, 0.3, 0.1 and falls below zero in the third update, which starts the
	// element.
	const bool c_abStarted[] = {false, false, true, true};
	// Local time begins at 0 in the update that starts the element. The 0.1 s by which that step
	// overshot the delay is not carried over, so the fourth update gives 0.2 and not 0.3.
	const float c_afLocal[]  = {0.0f, 0.0f, 0.0f, 0.2f};
	for (int i = 0; i < 4; ++i)
	{
		m_kEnvironment.Step(0.2f);
		m_kManager.Update();
		EXPECT_EQ(pkMesh->isStart(), c_abStarted[i]) << i;
		EXPECT_NEAR(pkMesh->GetLocalTime(), c_afLocal[i], 1e-4f) << i;
	}
}

TEST_F(CManagerTest, CategoriesComeFromTheNormalisedName)
{
	m_kEnvironment.AddFile("d:/vesk work/effect/etc/boss3.mse", std::string("BoundingSphereRadius 1\n"));
	ASSERT_TRUE(m_kEnvironment.Seal());
	const uint32_t c_dwLower = IdOf("d:/vesk work/effect/etc/boss3.mse");
	CEffectData* pkData = nullptr;
	ASSERT_TRUE(m_kManager.GetEffectData(c_dwLower, &pkData));
	EXPECT_EQ(pkData->GetCategory(), 2);
	// Emptying the manager forces the next registration to build its data from the other spelling.
	// Otherwise the existing entry would answer and the test would prove nothing.
	m_kManager.Destroy();
	const uint32_t c_dwUpper = IdOf("D:\\Vesk Work\\Effect\\Etc\\BOSS3.mse");
	EXPECT_EQ(c_dwUpper, c_dwLower);
	ASSERT_TRUE(m_kManager.GetEffectData(c_dwUpper, &pkData));
	EXPECT_EQ(pkData->GetCategory(), 2);
	// The data keeps the normalised name, not the one passed in. The category lists match exact
	// spelling, so the lookup depends on this.
	EXPECT_EQ(pkData->GetFileName(), "d:/vesk work/effect/etc/boss3.mse");
	const uint32_t c_dwIndex = m_kManager.CreateEffect(c_dwUpper, {}, {});
	EXPECT_EQ(m_kManager.GetInstance(c_dwIndex)->GetCategory(), 2);
}

TEST_F(CManagerTest, ScriptGrammarSphereAndGroups)
{
	// Holds a group that is not a mesh, so its StartTime must not produce an element.
	m_kEnvironment.AddFile("d:/vesk work/effect/two.mse", std::string("BoundingSpherePosition 1 2\nGroup Other\n{\n\tStartTime 1\n}\n"));
	m_kEnvironment.AddFile("d:/vesk work/effect/four.mse", std::string("BoundingSpherePosition 1 2 3 4\n"));
	m_kEnvironment.AddFile("d:/vesk work/effect/three.mse", std::string("BoundingSpherePosition 1 2 3\n"));
	ASSERT_TRUE(m_kEnvironment.Seal());
	struct SCase { const char* c_szName; SVector3 kPosition; };
	// Only a position with exactly three numbers is taken. With two or four the whole line is
	// ignored and the centre stays at the origin; no part of it is used.
	const SCase c_akCases[] = {{"d:/vesk work/effect/two.mse", {0, 0, 0}}, {"d:/vesk work/effect/four.mse", {0, 0, 0}}, {"d:/vesk work/effect/three.mse", {1, 2, 3}}};
	for (const SCase& c : c_akCases)
	{
		CEffectData* pkData = nullptr;
		ASSERT_TRUE(m_kManager.GetEffectData(IdOf(c.c_szName), &pkData)) << c.c_szName;
		EXPECT_EQ(pkData->GetBoundingSpherePosition(), c.kPosition) << c.c_szName;
		EXPECT_EQ(pkData->GetMeshCount(), 0u) << c.c_szName;
		EXPECT_EQ(pkData->GetBoundingSphereRadius(), 0.0f) << c.c_szName;
		const uint32_t c_dwIndex = m_kManager.CreateEffect(IdOf(c.c_szName), {}, {});
		SVector3 kCenter;
		// Starts at 1 so that the check for 0 shows the call really wrote the radius.
		float fRadius = 1.0f;
		m_kManager.GetInstance(c_dwIndex)->GetBoundingSphere(&kCenter, &fRadius);
		EXPECT_EQ(fRadius, 0.0f);
		EXPECT_EQ(m_kManager.GetInstance(c_dwIndex)->GetCullingNode(), nullptr);	// radius 0: not registered
	}
}

// An area places its effects by their global matrix: the culling sphere moves with it at once,
// before the effect's first update.
TEST_F(CManagerTest, AGlobalMatrixMovesTheCullingSphereAtOnce)
{
	// Must exist before the instance is created, since the instance registers its sphere with it,
	// and must outlive the Delete at the end.
	CCullingManager kCulling;
	CEffectInstance* pkInstance = nullptr;
	m_kManager.CreateStandaloneEffectInstance(IdOf(c_szEmpty), &pkInstance);
	ASSERT_NE(pkInstance, nullptr);
	ASSERT_NE(pkInstance->GetCullingNode(), nullptr);	// radius 10: registered
	SMatrix kPlace;
	kPlace.m[3][0] = 1200.0f;
	kPlace.m[3][1] = -3400.0f;
	kPlace.m[3][2] = 50.0f;
	pkInstance->SetGlobalMatrix(kPlace);
	// The script gives no sphere position, so the centre is the matrix's translation row alone.
	EXPECT_EQ(pkInstance->GetCullingNode()->GetCenter(), SVector3(1200.0f, -3400.0f, 50.0f));
	EXPECT_EQ(pkInstance->GetCullingNode()->GetRadius(), 10.0f);
	// The test holds the pointer to a standalone instance and gives it back to the pool itself.
	CEffectInstance::Delete(pkInstance);
}

TEST(EffectSoundScript, NameFromTheEffectFile)
{
	struct SCase { const char* c_szEffect; const char* c_szSound; };
	// The root is replaced by "sound/" and only the last extension is changed, so "a.b.mse"
	// becomes "a.b.mss". A name outside the root, or without a file name before the extension,
	// gives an empty string.
	const SCase c_akCases[] = {
		{"d:/vesk work/effect/hit.mse", "sound/effect/hit.mss"},
		{"d:/vesk work/pc/shaman/effect/a.b.mse", "sound/pc/shaman/effect/a.b.mss"},
		{"effect/hit.mse", ""},
		{"x/d:/vesk work/effect/hit.mse", ""},	// the root only counts at the start
		{"d:/vesk work/", ""},
		{"d:/vesk work/.mse", ""},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(GetSoundScriptFileName(c.c_szEffect), c.c_szSound) << c.c_szEffect;
}

TEST_F(CManagerTest, InfoLineCountsMapsAndPools)
{
	m_kManager.CreateEffect(IdOf(c_szRing), {}, {});
	std::string strInfo;
	m_kManager.GetInfo(&strInfo);
	// Pool figures are given as differences from the start, because the pools are shared by the
	// whole process.
	EXPECT_EQ(strInfo, m_kInfoStart.Line(1, 1, {.iMeshes = 1, .iInstances = 1, .iData = 1, .iMeshScripts = 1}));
	testing::internal::CaptureStderr();
	m_kManager.RenderOne(12345);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("!RenderOne, not found"), std::string::npos);
}

TEST(EffectCategory, FilterAndRangeCulling)
{
	ResetEffectCategoryFilter();
	// Category 9 acts as the master switch: turning it off hides the others and leaves 9 itself
	// drawn.
	SetEffectCategoryVisible(9, false);	// master off: only damage numbers
	for (uint32_t c = 0; c < 20; ++c)
		EXPECT_EQ(IsEffectCategoryHidden(c), c != 9) << c;
	SetEffectCategoryVisible(9, true);
	SetEffectCategoryVisible(3, false);	// tag effects off, everything else stays
	for (uint32_t c = 0; c < 20; ++c)
		EXPECT_EQ(IsEffectCategoryHidden(c), c == 3) << c;

	SetEffectRangeCulling(0, 0, 0);	// range setting 0: nothing culled
	EXPECT_FALSE(IsEffectRangeCulled(2, false, 1e6f, 0));
	// Centre (100, 100) and range 1000. A point at x 5100 is 5000 away and beyond the range; one
	// at x 1100 is exactly 1000 away, which still counts as inside.
	SetEffectRangeCulling(100, 100, 1000);
	struct SCase { const char* c_szName; uint32_t dwCategory; bool bFlag; float x, y; bool bCulled; };
	// Listed categories are culled by distance alone, category 11 only when the flag is set, and
	// category 9 not even then.
	const SCase c_akCases[] = {
		{"listed category far away", 2, false, 5100, 100, true},
		{"listed category inside", 10, false, 1100, 100, false},
		{"damage number far away", 9, true, 5100, 100, false},
		{"unlisted far away without the flag", 11, false, 5100, 100, false},
		{"unlisted far away with the flag", 11, true, 5100, 100, true},
		{"on the range itself", 0, false, 1100, 100, false},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(IsEffectRangeCulled(c.dwCategory, c.bFlag, c.x, c.y), c.bCulled) << c.c_szName;
	// The filter belongs to the process, so category 3 would otherwise stay hidden for later
	// tests.
	ResetEffectCategoryFilter();
}
