// The character manager over the sample wolf: creation and refusal, lookup and the ordered
// walk, fading beside a live instance of the same VID, far removal, the display limit, the
// pick and its select mark, the draw order, the point effects, the game-master tools, the push
// against buildings, the seams it answers, and the instances that leave the map while they are
// main, selected or picked, and the pooled instance that comes back without its last life's aim.
#include "actor/FlyEventHandler.h"
#include "actor/ObjectManager.h"
#include "base/Profiler.h"
#include "effect/EffectCategory.h"
#include "game/GameSwitches.h"
#include "game/PythonPlayer.h"
#include "tests/game/CharacterHarness.h"
#include "ui/AbstractChat.h"
#include "ui/EmptyWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace chartest;

namespace
{
	constexpr uint8_t c_byEnemy    = CActorInstance::TYPE_ENEMY;
	constexpr uint8_t c_byPlayer   = CActorInstance::TYPE_PC;
	constexpr uint32_t c_dwWolf    = 101;
	constexpr uint32_t c_dwHuman   = 1;

	// A pooled instance made by the manager at the pixel point.
	CInstanceBase* Create(CCharacterWorld& rkWorld, uint32_t dwVID, int32_t lX, int32_t lY, uint8_t byType = c_byEnemy, uint32_t dwRace = c_dwWolf)
	{
		// Null when the manager refuses the VID or the build fails; the callers check it. Full
		// alpha at once gives the tests that fade or sort by alpha a known start.
		CInstanceBase* pk = rkWorld.Manager().CreateInstance(CCharacterWorld::Record(dwVID, lX, lY, byType, dwRace));
		if (pk)
			pk->GetActorInstanceRef().SetAlpha(1.0f);
		return pk;
	}

	CInstanceBase* CreateMain(CCharacterWorld& rkWorld, uint32_t dwVID = 1)
	{
		// The instance must exist before its VID is made the main one, so a failed creation leaves
		// the manager's main instance alone.
		CInstanceBase* pk = Create(rkWorld, dwVID, 0, 0, c_byPlayer, c_dwHuman);
		if (pk)
			rkWorld.Manager().SetMainInstance(dwVID);
		return pk;
	}

	// The character options back to their start when a test ends.
	struct SOptions
	{
		// The switches are global and outlive a test. The destructor also resets the effect range,
		// which this constructor does not set, for the test that sets it by hand; it runs on an
		// early return too.
		SOptions(int iRange, int iMax) { SetCharViewRangeSwitch(iRange); SetCharViewMaxSwitch(iMax); }
		~SOptions() { SetCharViewRangeSwitch(0); SetCharViewMaxSwitch(0); SetEffectRangeSwitch(0); }
	};

	// Enough frames on the fixed clock for the display limit's period to pass.
	void RunPastDisplayPeriod(CCharacterWorld& rkWorld)
	{
		// 17 frames of 16.5 ms are about 0.28 s. The clock has to advance before the update, or
		// the limit would see no time pass.
		for (int i = 0; i < 17; ++i)
		{
			rkWorld.Actors().Timer().Advance();
			rkWorld.Manager().UpdateAll();
		}
	}

	// The test only constructs it and hands it to nobody; the manager's chat lines arrive here
	// from then on.
	class CRecordingChat : public IAbstractChat
	{
	public:
		// The chat type comes first in the line: "1 3 people tags removed" is type 1 with the text
		// "3 people tags removed".
		void AppendChat(int iType, const char* c_szText) override { m_vecLines.push_back(std::to_string(iType) + " " + c_szText); }
		std::vector<std::string> m_vecLines;
	};

	// Stands in for the player module by being constructed. It keeps the order of the two notices
	// and lets a test name one VID as a party member; the starting value 0 matches none of the
	// VIDs used here.
	class CRecordingPlayer : public CPythonPlayer
	{
	public:
		void NotifyDeletingCharacterInstance(uint32_t dwVID) override { m_vecNotes.push_back("deleting " + std::to_string(dwVID)); }
		void NotifyCharacterDead(uint32_t dwVID) override             { m_vecNotes.push_back("dead " + std::to_string(dwVID)); }
		bool IsPartyMemberByVID(uint32_t dwVID) override              { return dwVID == m_dwPartyVID; }
		std::vector<std::string> m_vecNotes;
		uint32_t                 m_dwPartyVID = 0;
	};

	// Two frames: the body spheres follow the transform of the frame before.
	void Settle(CCharacterWorld& rkWorld)
	{
		for (int i = 0; i < 2; ++i)
		{
			rkWorld.Actors().Timer().Advance();
			rkWorld.Manager().UpdateAll();
			rkWorld.Manager().DeformAll();
		}
	}

	void SetAffectFlag(CInstanceBase& rk, uint32_t dwAffect, bool isOn)
	{
		// Edited on a copy and handed back whole: the other flags keep their values, and the
		// change passes through the instance's own setter.
		CAffectFlagContainer kFlags = rk.GetAffectFlagContainer();
		kFlags.Set(dwAffect, isOn);
		rk.SetAffectFlagContainer(kFlags);
	}

	// Downward ray of the picks, used with Above, which turns a pixel point into a world point
	// 5000 units up. The world's y is the pixel's negated: pixel (1010, 612) gives (1010, -612,
	// 5000).
	const SVector3 c_kDown(0.0f, 0.0f, -1.0f);
	SVector3 Above(float fPixelX, float fPixelY) { return SVector3(fPixelX, -fPixelY, 5000.0f); }
}

TEST(CharacterManager, IsThePublishedCharacterListAndObjectManager)
{
	CCharacterWorld kWorld;
	EXPECT_EQ(IAbstractCharacterManager::InstancePtr(), &kWorld.Manager());
	EXPECT_EQ(&ObjectManager(), static_cast<IObjectManager*>(&kWorld.Manager()));
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkMain = CreateMain(kWorld, 3);
	ASSERT_TRUE(Create(kWorld, 8, 100, 0) && pkMain);
	// Registered without a record, so the VID is live and listed although the instance has no race
	// or type yet.
	kWorld.Manager().RegisterInstance(5);	// unbuilt
	// Starts with a stray 42 to show that the call replaces the list's contents instead of
	// appending to them.
	std::vector<uint32_t> vecVIDs = {42};
	kWorld.Manager().GetInstanceVIDs(&vecVIDs);
	// Ascending by VID, not in the order of creation, which was 3, 8, 5.
	EXPECT_EQ(vecVIDs, (std::vector<uint32_t>{3, 5, 8}));
	EXPECT_EQ(kWorld.Manager().GetMainInstanceVID(), 3u);
	SCharacterState kState;
	ASSERT_TRUE(kWorld.Manager().GetInstanceState(8, &kState));
	EXPECT_TRUE(kState.bEnemy && kState.bTargetable && !kState.bPC && !kState.bDead);
	ASSERT_TRUE(kWorld.Manager().GetInstanceState(5, &kState));
	EXPECT_FALSE(kState.bTargetable) << "an unbuilt instance is no target";
	// A VID that is not registered gives false, unlike the unbuilt one, which gives a state
	// without the target flag.
	EXPECT_FALSE(kWorld.Manager().GetInstanceState(9, &kState));
}

TEST(CharacterManager, ASecondCreationOfALiveVIDIsRefusedAndAFailedBuildGoesBackToThePool)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkFirst = Create(kWorld, 5, 0, 0);
	ASSERT_TRUE(pkFirst);
	// Both failures below write an error; it is captured so that its text can be checked.
	testing::internal::CaptureStderr();
	EXPECT_EQ(Create(kWorld, 5, 300, 300), nullptr);
	// Read after the refused duplicate, so the difference of one further down is the failed build
	// of VID 6 alone.
	const size_t c_uFree = CInstanceBase::GetPoolSize();
	// The world registers races 1 and 101 only, so race 4321 can't be set and the build fails
	// after an instance was already taken for it.
	EXPECT_EQ(Create(kWorld, 6, 0, 0, c_byEnemy, 4321), nullptr);
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("CPythonCharacterManager::CreateInstance: VID[5] - ALREADY EXIST"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("CPythonCharacterManager::CreateInstance VID[6] Race[4321]"), std::string::npos) << c_strErrors;
	EXPECT_EQ(kWorld.Manager().GetInstancePtr(5), pkFirst);
	SVector3 kAt;
	// The refused creation asked for (300, 300); an x of 0 shows that its record was not applied
	// to the live instance.
	pkFirst->GetPixelPosition(&kAt);
	EXPECT_EQ(kAt.x, 0.0f) << "the first instance is untouched";
	EXPECT_FALSE(kWorld.Manager().IsAliveVID(6));
	EXPECT_EQ(CInstanceBase::GetPoolSize(), c_uFree + 1) << "the half-built instance is back on the free list";

	// A record of the main character selects it; the player module makes it the main instance.
	auto kRecord   = CCharacterWorld::Record(7);
	kRecord.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Manager().CreateInstance(kRecord);
	ASSERT_TRUE(pkMain);
	EXPECT_EQ(kWorld.Manager().GetSelectedInstancePtr(), pkMain);
}

TEST(CharacterManager, AnInstanceBackFromThePoolForgetsThePlayersFlyHandlerAndTargets)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkMain = CreateMain(kWorld, 3);
	ASSERT_TRUE(pkMain);
	// The player's bow handler and an aim, as a bow attack leaves them on the main actor.
	IFlyEventHandler kBowHandler;
	// The handler is declared after the world and so ends before it does. An actor in the pool
	// that kept the pointer would be left pointing at a destroyed object.
	CActorInstance&  rkActor = pkMain->GetActorInstanceRef();
	rkActor.SetFlyEventHandler(&kBowHandler);
	// Two aims, because the first becomes the current one and the second waits behind it; both
	// have to be gone when the instance is used again.
	rkActor.AddFlyTarget(CFlyTarget(SVector3(500.0f, -600.0f, 10.0f)));
	rkActor.AddFlyTarget(CFlyTarget(SVector3(700.0f, -600.0f, 10.0f)));
	kWorld.Manager().DeleteCharacterInstance(3);

	// The same object comes back from the pool as a monster: its launches are its own.
	CInstanceBase* pkWolf = Create(kWorld, 9, 0, 0);
	// The checks below mean something only if this is the same object, hence an assertion that
	// ends the test.
	ASSERT_EQ(pkWolf, pkMain) << "the pool hands back the instance just freed";
	CActorInstance& rkWolf = pkWolf->GetActorInstanceRef();
	EXPECT_EQ(rkWolf.GetFlyEventHandler(), nullptr);
	const SVector3 c_kAim = rkWolf.GetFlyTargetPosition();
	EXPECT_TRUE(c_kAim.x == 0.0f && c_kAim.y == 0.0f && c_kAim.z == 0.0f) << "no aim of the player's is left";
	rkWolf.AddFlyTarget(CFlyTarget(SVector3(1.0f, 2.0f, 3.0f)));
	EXPECT_EQ(rkWolf.GetFlyTargetPosition().x, 1.0f) << "its first aim is its own, not one queued behind the old";
}

TEST(CharacterManager, LookupByVIDByNameAndTheOrderedWalk)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	// Created out of order on purpose: the walk below has to go by VID (3, 5, 9).
	CInstanceBase* apk[3] = {Create(kWorld, 9, 0, 0), Create(kWorld, 3, 0, 0), Create(kWorld, 5, 0, 0)};
	ASSERT_TRUE(apk[0] && apk[1] && apk[2]);
	CPythonCharacterManager& rk = kWorld.Manager();
	EXPECT_EQ(rk.GetInstancePtrByName("vid5"), apk[2]);
	EXPECT_EQ(rk.GetInstancePtrByName("vid"), nullptr) << "the whole name";
	EXPECT_EQ(rk.GetInstancePtrByName(nullptr), nullptr);
	EXPECT_TRUE(rk.IsRegisteredVID(3) && rk.IsAliveVID(3) && !rk.IsDeadVID(3));

	// The walk starts at the first VID not below 4, which is 5. Looking for 6 moves the cursor
	// past 5 and leaves it at 9, the entry that is then deleted under it.
	rk.BeginOrderedWalk(4);
	EXPECT_EQ(rk.FindInOrderedWalk(5), apk[2]);
	EXPECT_EQ(rk.FindInOrderedWalk(6), nullptr);
	rk.DeleteCharacterInstance(9);	// the cursor's entry leaves: the walk goes on
	EXPECT_EQ(rk.FindInOrderedWalk(9), nullptr);
	EXPECT_EQ(rk.FindInOrderedWalk(3), nullptr) << "the walk only goes forward";

	// VID 77 does not exist; whatever these calls print is swallowed, and only their effect on the
	// selection is checked.
	testing::internal::CaptureStderr();
	rk.SelectCharacterInstance(3);
	rk.SelectCharacterInstance(77);
	rk.DeleteCharacterInstance(77);
	rk.DeleteInstanceByFade(77);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(rk.GetSelectedInstancePtr(), apk[1]) << "an unknown VID keeps the old selection";
	rk.DeleteCharacterInstance(3);
	EXPECT_EQ(rk.GetSelectedInstancePtr(), nullptr) << "deleting the selected instance clears the selection";
}

TEST(CharacterManager, AFadingVIDAndALiveOneLiveSideBySideAndAnAlphaOfZeroStaysAFrame)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CRecordingPlayer kPlayer;
	CInstanceBase* pkOld = Create(kWorld, 7, 0, 0);
	ASSERT_TRUE(pkOld);
	CPythonCharacterManager& rk = kWorld.Manager();
	rk.DeleteInstanceByFade(7);
	// The player module hears of the deletion first and of the death second, both at the start of
	// the fade and not at its end.
	EXPECT_EQ(kPlayer.m_vecNotes, (std::vector<std::string>{"deleting 7", "dead 7"}));
	// The blend mode is what makes a falling alpha visible while the instance fades.
	EXPECT_EQ(pkOld->GetActorInstanceRef().GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_BLEND));
	EXPECT_EQ(rk.GetInstancePtr(7), nullptr) << "a fading instance is not found";
	EXPECT_TRUE(rk.IsDeadVID(7));
	// Only a live VID blocks a creation. The old instance has moved to the fading ones, so both
	// exist under VID 7: GetInstancePtr finds the new one and IsDeadVID still reports the old.
	CInstanceBase* pkNew = Create(kWorld, 7, 100, 0);
	ASSERT_TRUE(pkNew);
	EXPECT_NE(pkNew, pkOld);
	EXPECT_EQ(rk.GetInstancePtr(7), pkNew);
	EXPECT_TRUE(rk.IsDeadVID(7));

	// The next frame takes 1.5 x its seconds off: an alpha of exactly that lands on 0 and stays.
	kWorld.Actors().Timer().Advance();
	// With a 16.5 ms frame this is 1.5 x 0.0165 = 0.02475. The clock is advanced first, so the
	// value equals what the next UpdateDeleting subtracts.
	const float c_fStep = 1.5f * kWorld.Actors().Timer().GetElapsedSecond();
	pkOld->GetActorInstanceRef().SetAlpha(c_fStep);
	rk.UpdateDeleting();
	ASSERT_EQ(rk.GetDeadCount(), 1u) << "alpha exactly 0 stays one more frame";
	EXPECT_EQ(pkOld->GetActorInstanceRef().GetAlpha(), 0.0f);
	// The second step takes the alpha from 0 to below 0, and only a negative alpha ends the fade.
	kWorld.Actors().Timer().Advance();
	rk.UpdateDeleting();
	EXPECT_EQ(rk.GetDeadCount(), 0u);
	EXPECT_FALSE(rk.IsDeadVID(7));
	EXPECT_EQ(rk.GetInstancePtr(7), pkNew);
}

TEST(CharacterManager, AFadeFromFullAlphaLastsAboutTwoThirdsOfASecond)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	ASSERT_TRUE(Create(kWorld, 4, 0, 0));
	kWorld.Manager().DeleteInstanceByFade(4);
	int iFrames = 0;
	// The bound of 100 keeps a fade that does not end from hanging the test.
	while (kWorld.Manager().GetDeadCount() && iFrames < 100)
	{
		kWorld.Actors().Timer().Advance();
		kWorld.Manager().UpdateAll();
		++iFrames;
	}
	// A frame takes 0.02475 off. After 40 frames 0.99 is gone and 0.01 is left; the 41st goes
	// below 0 and removes the instance.
	EXPECT_EQ(iFrames, 41) << "0.67 s of 16.5 ms frames";
}

TEST(CharacterManager, FarInstancesFadeBeyond20010UnitsExceptInCameraMode)
{
	struct SCase
	{
		const char* c_szName;
		bool        isCameraMode;
		bool        isNearAlive, isFarAlive;
	};
	// Only the far instance differs between the rows; the near one stands exactly on the limit and
	// stays in both.
	const SCase c_akCases[] = {
		{"game", false, true, false},
		{"camera mode", true, true, true},
	};
	for (const SCase& c : c_akCases)
	{
		CCharacterWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld);
		CPythonPlayer kPlayer;
		kPlayer.SetCameraMode(c.isCameraMode);
		ASSERT_TRUE(CreateMain(kWorld));
		// One instance at 20010 units along x, on the limit, and one at 20011 along y, a single
		// unit past it. The main instance at the origin is the point they are measured from.
		ASSERT_TRUE(Create(kWorld, 20, 20010, 0) && Create(kWorld, 21, 0, 20011));
		kWorld.Manager().UpdateAll();
		EXPECT_EQ(kWorld.Manager().IsAliveVID(20), c.isNearAlive) << c.c_szName;
		EXPECT_EQ(kWorld.Manager().IsAliveVID(21), c.isFarAlive) << c.c_szName;
		// Past the limit the instance is not dropped at once: the same update moves it to the
		// fading ones.
		EXPECT_EQ(kWorld.Manager().IsDeadVID(21), !c.isFarAlive) << c.c_szName << ": it fades, starting this frame";
		EXPECT_TRUE(kWorld.Manager().IsAliveVID(1)) << c.c_szName;
	}
}

TEST(CharacterManager, TheCountLimitKeepsTheBestRankedPlayersOnly)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SOptions         kOptions(0, 3);	// 30 characters
	CRecordingPlayer kPlayerSeam;
	CPythonPlayer&   kPlayer = kPlayerSeam;
	ASSERT_TRUE(CreateMain(kWorld));
	// 40 players 100 units apart; the target and a party member far out; monsters farther still.
	for (uint32_t i = 0; i < 40; ++i)
		ASSERT_TRUE(Create(kWorld, 100 + i, int32_t(100 * (i + 1)), 0, c_byPlayer, c_dwHuman));
	// Both stand beyond all 40 players of the row, so distance alone would hide them; the target
	// and party settings below are what keep them shown.
	ASSERT_TRUE(Create(kWorld, 200, 9000, 0, c_byPlayer, c_dwHuman) && Create(kWorld, 201, 9100, 0, c_byPlayer, c_dwHuman));
	for (uint32_t i = 0; i < 5; ++i)
		ASSERT_TRUE(Create(kWorld, 300 + i, int32_t(10000 + 100 * i), 0));
	kPlayer.SetTargetVID(200);
	kPlayerSeam.m_dwPartyVID = 201;
	// The 30 places go to the row's players at 100 to 3000 units. The target, the party member,
	// the main instance and the monsters are shown on top of them, or fewer than 30 of the row
	// would be left.
	kWorld.Manager().UpdateAll();
	for (uint32_t i = 0; i < 40; ++i)
		EXPECT_EQ(kWorld.Manager().GetInstancePtr(100 + i)->IsHiddenByDisplayLimit(), i >= 30) << "player " << i;
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(200)->IsHiddenByDisplayLimit()) << "the target";
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(201)->IsHiddenByDisplayLimit()) << "a party member";
	for (uint32_t i = 0; i < 5; ++i)
		EXPECT_FALSE(kWorld.Manager().GetInstancePtr(300 + i)->IsHiddenByDisplayLimit()) << "monsters are never ranked";
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(1)->IsHiddenByDisplayLimit());
	// VID 130 is number 30 of the row, the first past the limit, at 3100 units; 129 at 3000 is the
	// last one shown. Hiding takes away both drawing and picking.
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(130)->CanRender());
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(130)->CanPickInstance());
	EXPECT_TRUE(kWorld.Manager().GetInstancePtr(129)->CanRender());

	// A shown player keeps its place against a hidden one up to 1.25 times its distance
	// (0.64 on the squared distance): moving the 31st just inside the 30th changes nothing.
	kWorld.Manager().GetInstancePtr(130)->SetPixelPosition(SVector3(2950.0f, 0.0f, 0.0f));
	// The shown 129 at 3000 counts as 3000 x 0.8 = 2400, so the hidden 130 would have to come
	// nearer than that; 2950 is not enough. This keeps two players at about the same distance from
	// swapping places again and again.
	RunPastDisplayPeriod(kWorld);
	EXPECT_TRUE(kWorld.Manager().GetInstancePtr(130)->IsHiddenByDisplayLimit());
	kWorld.Manager().GetInstancePtr(130)->SetPixelPosition(SVector3(100.0f, 0.0f, 0.0f));
	// At 100 units it ranks with the nearest. The number of places stays 30, so one shown player
	// has to go.
	RunPastDisplayPeriod(kWorld);
	EXPECT_FALSE(kWorld.Manager().GetInstancePtr(130)->IsHiddenByDisplayLimit()) << "now among the nearest";
	EXPECT_TRUE(kWorld.Manager().GetInstancePtr(129)->IsHiddenByDisplayLimit()) << "the farthest shown one gave way";

	// Camera mode switches the limit off: everything is shown at once.
	kPlayer.SetCameraMode(true);
	// No clock step here: the switch to camera mode acts without waiting for the limit's period.
	kWorld.Manager().UpdateAll();
	EXPECT_FALSE(kWorld.Manager().IsDisplayLimitActive());
	for (uint32_t i = 0; i < 40; ++i)
		EXPECT_FALSE(kWorld.Manager().GetInstancePtr(100 + i)->IsHiddenByDisplayLimit()) << "camera mode, player " << i;
}

TEST(CharacterManager, TheDistanceLimitShowsWithin2000AndHidesBeyond2200)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SOptions kOptions(1, 0);
	ASSERT_TRUE(CreateMain(kWorld));
	CInstanceBase* pk = Create(kWorld, 9, 2100, 0);
	ASSERT_TRUE(pk);
	// The expected state depends on the one before, so the steps must run in this order: 2100 is
	// shown at first but hidden after 2250, and 2190 is shown because 1999 came before it.
	struct SStep
	{
		float fX;
		bool  isHidden;
	};
	// Shown at 2100 (within 2200), hidden past 2200, still hidden at 2100 (beyond 2000), shown at 1999.
	const SStep c_akSteps[] = {{2100.0f, false}, {2250.0f, true}, {2100.0f, true}, {2001.0f, true}, {1999.0f, false}, {2190.0f, false}};
	for (const SStep& c : c_akSteps)
	{
		pk->SetPixelPosition(SVector3(c.fX, 0.0f, 0.0f));
		RunPastDisplayPeriod(kWorld);
		EXPECT_EQ(pk->IsHiddenByDisplayLimit(), c.isHidden) << c.fX;
	}
	// A new instance makes the limit run on the next frame, whatever the time.
	pk->SetPixelPosition(SVector3(3000.0f, 0.0f, 0.0f));
	ASSERT_TRUE(Create(kWorld, 10, 5000, 0));
	kWorld.Actors().Timer().Advance();
	kWorld.Manager().UpdateAll();
	// It was shown at 2190 a moment ago; one frame is enough now, where the steps above needed a
	// whole period.
	EXPECT_TRUE(pk->IsHiddenByDisplayLimit());
	EXPECT_TRUE(kWorld.Manager().GetInstancePtr(10)->IsHiddenByDisplayLimit());
	// Buildings and objects are never hidden.
	CInstanceBase* pkBuilding = Create(kWorld, 11, 9000, 0, CActorInstance::TYPE_BUILDING);
	ASSERT_TRUE(pkBuilding);
	kWorld.Actors().Timer().Advance();
	kWorld.Manager().UpdateAll();
	// At 9000 units it is far past the 2200 that hides a character, so its type alone keeps it
	// shown.
	EXPECT_FALSE(pkBuilding->IsHiddenByDisplayLimit());
}

TEST(CharacterManager, PickTakesTheNearestHitBeforeTheMainInstanceAndMovesTheSelectMark)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkMain  = CreateMain(kWorld);
	CInstanceBase* pkLow   = Create(kWorld, 20, 400, 0);
	CInstanceBase* pkHigh  = Create(kWorld, 30, 400, 0);
	CInstanceBase* pkAside = Create(kWorld, 40, 900, 0);
	ASSERT_TRUE(pkMain && pkLow && pkHigh && pkAside);
	// Same pixel point as wolf 20, but 1000 units higher, so one downward ray meets both and
	// height decides which is nearer.
	pkHigh->SetPixelPosition(SVector3(400.0f, 0.0f, 1000.0f));
	CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera();
	ASSERT_TRUE(pkCamera);
	// The camera looks straight down from 4000 over the two stacked wolves. The up vector is y
	// because z would be parallel to the line of sight.
	pkCamera->SetViewParams(SVector3(400.0f, 0.0f, 4000.0f), SVector3(400.0f, 0.0f, 0.0f), SVector3(0.0f, 1.0f, 0.0f));
	Settle(kWorld);
	CPythonCharacterManager& rk = kWorld.Manager();

	rk.Pick(Above(400.0f, 0.0f), c_kDown);
	// Only the two stacked wolves are candidates: the main instance at 0 and the one at 900 are
	// off the ray.
	ASSERT_EQ(rk.GetPickCandidates().size(), 2u);
	EXPECT_EQ(rk.GetPickCandidates().front(), pkHigh) << "nearest the eye first";
	uint32_t dwVID = 0;
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 30u);
	EXPECT_TRUE(pkHigh->IsSelectEffectAttached());
	// The walk goes by VID, so 20 comes before 30 although 30 is nearer the eye and is the one
	// Pick chose.
	EXPECT_EQ(rk.PickAll(Above(400.0f, 0.0f), c_kDown), 20u) << "PickAll: the first VID whose spheres are hit, no other test";

	pkHigh->GetActorInstanceRef().Die();
	rk.Pick(Above(400.0f, 0.0f), c_kDown);
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 20u) << "the dead can't be picked";
	EXPECT_FALSE(pkHigh->IsSelectEffectAttached()) << "the mark left the old pick";
	EXPECT_TRUE(pkLow->IsSelectEffectAttached());

	// The main instance under the same ray: the other hit wins; once it can't be picked, the main.
	pkMain->SetPixelPosition(SVector3(400.0f, 0.0f, 0.0f));
	// Brings the moved main instance and its collision spheres to the new place by hand, without a
	// whole frame. Otherwise the ray would be tested against where it stood before.
	pkMain->Transform();
	pkMain->GetActorInstanceRef().UpdateAdvancingPointInstance();
	rk.Pick(Above(400.0f, 0.0f), c_kDown);
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 20u) << "another hit before the main instance";
	// Wolf 30 is dead and wolf 20 is now hidden, which leaves the main instance as the only
	// possible hit.
	pkLow->GetActorInstanceRef().Hide();
	rk.Pick(Above(400.0f, 0.0f), c_kDown);
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 1u) << "the main instance only when nothing else is hit";
	EXPECT_FALSE(pkLow->IsSelectEffectAttached());

	// A ray that meets nothing clears the pick of the call before and takes its mark away; PickAll
	// reports the same miss as NO_VID.
	rk.Pick(Above(5000.0f, 5000.0f), c_kDown);
	EXPECT_FALSE(rk.GetPickedVID(&dwVID));
	EXPECT_FALSE(pkMain->IsSelectEffectAttached());
	EXPECT_EQ(rk.PickAll(Above(5000.0f, 5000.0f), c_kDown), uint32_t(CPythonCharacterManager::NO_VID));
	// The start lies above wolf 40, so it is the zero direction and not the place that gives no
	// pick.
	rk.Pick(Above(900.0f, 0.0f), SVector3(0.0f, 0.0f, 0.0f));
	EXPECT_FALSE(rk.GetPickedVID(&dwVID)) << "no ray, no pick";

	// The object of type 4 and number 13001 can be picked but wears no mark.
	pkAside->GetActorInstanceRef().SetActorType(CActorInstance::TYPE_DOOR);
	pkAside->SetVirtualNumber(13001);
	rk.Pick(Above(900.0f, 0.0f), c_kDown);
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 40u);
	EXPECT_FALSE(pkAside->IsSelectEffectAttached());
	// Detaching a mark that is not there changes nothing: no mark, the pick stays.
	pkAside->DetachSelectEffect();
	pkMain->DetachSelectEffect();
	EXPECT_FALSE(pkAside->IsSelectEffectAttached());
	EXPECT_FALSE(pkMain->IsSelectEffectAttached());
	ASSERT_TRUE(rk.GetPickedVID(&dwVID));
	EXPECT_EQ(dwVID, 40u);
}

// The body model stands in the character's own space (its place and turn go on where it is
// drawn): the ray is met there. The sample wolf's body is 28 wide and 110 long beside a narrower
// head, its body sphere 30 across the middle. Wolf 20 stands unturned at (1000, 600), wolf 30
// turned a quarter at (1030, 630), so its body lies across; every ray below meets both spheres
// (but the last two), and 20 is nearer the eye, so it wins when neither body is hit.
TEST(CharacterManager, TheBodyModelDecidesBetweenHitSpheresWhereTheCharactersStand)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkStraight = Create(kWorld, 20, 1000, 600);
	CInstanceBase* pkTurned   = Create(kWorld, 30, 1030, 630);
	ASSERT_TRUE(pkStraight && pkTurned);
	pkStraight->SetRotation(0.0f);
	// The quarter turn swaps the body's extents: wolf 30 is long in x and 28 wide in y, while wolf
	// 20 is 28 wide in x and long in y.
	pkTurned->SetRotation(90.0f);
	CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera();
	ASSERT_TRUE(pkCamera);
	pkCamera->SetViewParams(SVector3(980.0f, -580.0f, 4000.0f), SVector3(980.0f, -580.0f, 0.0f), SVector3(0.0f, 1.0f, 0.0f));
	Settle(kWorld);
	CPythonCharacterManager& rk = kWorld.Manager();

	// Half the body's width is 14. At (1017, 622) the ray is 17 off wolf 20 in x and misses, but
	// only 8 off wolf 30 in y and hits. At (1020, 610) it is 20 off each, so both miss; had wolf
	// 30 been unturned, its x offset of 10 would have been a hit. At (1100, 630) the model is hit
	// but no sphere, and nothing is picked: the spheres are a first condition.
	const struct
	{
		const char* c_szName;
		float       fX, fY;	// pixel point of the downward ray
		bool        isStraightHit, isTurnedHit;
		uint32_t    dwPicked;	// 0: nothing
	} c_akCases[] = {
		{"through the unturned body", 1010.0f, 612.0f, true, false, 20},
		{"through the turned body", 1017.0f, 622.0f, false, true, 30},
		{"between them (inside where the turned body would lie unturned)", 1020.0f, 610.0f, false, false, 20},
		{"through the turned head, outside both spheres", 1100.0f, 630.0f, false, true, 0},
		{"beside both", 1200.0f, 700.0f, false, false, 0},
	};
	for (const auto& c : c_akCases)
	{
		EXPECT_EQ(pkStraight->IntersectBodyModel(Above(c.fX, c.fY), c_kDown), c.isStraightHit) << c.c_szName;
		EXPECT_EQ(pkTurned->IntersectBodyModel(Above(c.fX, c.fY), c_kDown), c.isTurnedHit) << c.c_szName;
		rk.Pick(Above(c.fX, c.fY), c_kDown);
		uint32_t dwVID = 0;
		// An expected VID of 0 means that no pick may be reported; the VID itself is compared only
		// when there is one.
		EXPECT_EQ(rk.GetPickedVID(&dwVID), c.dwPicked != 0) << c.c_szName;
		if (c.dwPicked)
		{
			EXPECT_EQ(dwVID, c.dwPicked) << c.c_szName;
		}
	}
}

TEST(CharacterManager, InstancesThatLeaveTheMapAreNeitherMainNorSelectedNorPicked)
{
	// The four ways out: a fade by request, the far removal of the frame update, clearing the
	// whole map, and an immediate deletion. All of them must drop the manager's references to the
	// instance.
	enum EWay { WAY_FADE, WAY_FAR, WAY_ALL, WAY_DELETE };
	struct SCase
	{
		const char* c_szName;
		EWay        eWay;
	};
	const SCase c_akCases[] = {{"fade", WAY_FADE}, {"far", WAY_FAR}, {"all", WAY_ALL}, {"delete", WAY_DELETE}};
	for (const SCase& c : c_akCases)
	{
		CCharacterWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld);
		CPythonCharacterManager& rk = kWorld.Manager();
		CInstanceBase* pkMain = CreateMain(kWorld);
		CInstanceBase* pk     = Create(kWorld, 8, 400, 0);
		ASSERT_TRUE(pkMain && pk);
		rk.SelectCharacterInstance(8);
		Settle(kWorld);
		// The setup makes wolf 8 selected and picked at once, so each reference can be seen to go.
		rk.Pick(Above(400.0f, 0.0f), c_kDown);
		uint32_t dwVID = 0;
		ASSERT_TRUE(rk.GetPickedVID(&dwVID)) << c.c_szName;
		ASSERT_EQ(dwVID, 8u) << c.c_szName;
		switch (c.eWay)
		{
		case WAY_FADE:   rk.DeleteInstanceByFade(8); break;
		// 30000 units is past the 20010 limit, so the update itself starts the fade.
		case WAY_FAR:    pk->SetPixelPosition(SVector3(30000.0f, 0.0f, 0.0f)); rk.UpdateAll(); break;
		case WAY_ALL:    rk.DeleteAllInstances(); break;
		case WAY_DELETE: rk.DeleteCharacterInstance(8); break;
		}
		EXPECT_EQ(rk.GetSelectedInstancePtr(), nullptr) << c.c_szName;
		EXPECT_FALSE(rk.GetPickedVID(&dwVID)) << c.c_szName;
		// The object is kept by the manager as fading or goes back to the pool and is not freed,
		// which is why the old pointer can still be asked.
		EXPECT_FALSE(pk->IsSelectEffectAttached()) << c.c_szName << ": the mark goes with the pick";
		if (c.eWay == WAY_ALL)
		{
			EXPECT_EQ(rk.GetMainInstancePtr(), nullptr) << c.c_szName;
		}
		// Let the fade end; the pool hands the same instance out again under another VID.
		for (int i = 0; i < 60; ++i)
		{
			// 60 frames are more than the 41 that a fade from full alpha takes, so the fading
			// cases are over before the count is checked.
			kWorld.Actors().Timer().Advance();
			rk.UpdateAll();
		}
		EXPECT_EQ(rk.GetDeadCount(), 0u) << c.c_szName;
		CInstanceBase* pkAgain = Create(kWorld, 9, 100, 0);
		ASSERT_TRUE(pkAgain) << c.c_szName;
		// Had the manager kept a pointer to the old instance, it would now point at this new one
		// under another VID; comparing the pointers uncovers that.
		EXPECT_NE(rk.GetSelectedInstancePtr(), pkAgain) << c.c_szName;
		EXPECT_NE(rk.GetMainInstancePtr(), pkAgain) << c.c_szName;
		EXPECT_FALSE(rk.GetPickedVID(&dwVID)) << c.c_szName;
		EXPECT_FALSE(pkAgain->IsSelectEffectAttached()) << c.c_szName;
	}
}

TEST(CharacterManager, MainDeletedByFadeIsNoLongerMain)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	ASSERT_TRUE(CreateMain(kWorld, 2));
	kWorld.Manager().DeleteInstanceByFade(2);
	// No frame runs in between: the main role ends with the start of the fade. Without a main
	// instance its VID reads 0.
	EXPECT_EQ(kWorld.Manager().GetMainInstancePtr(), nullptr);
	EXPECT_EQ(kWorld.Manager().GetMainInstanceVID(), 0u);
}

TEST(CharacterManager, OpaqueInstancesDrawFirstGroupedByRaceShapeAndWeapon)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	struct SSpec
	{
		uint32_t dwVID;
		uint32_t dwRace;
		float    fAlpha;
	};
	// The VIDs, races and alphas are mixed so that plain VID order would give a different result.
	const SSpec c_akSpecs[] = {{1, c_dwWolf, 0.5f}, {2, c_dwWolf, 1.0f}, {3, c_dwHuman, 1.0f}, {4, c_dwHuman, 0.9f}, {5, c_dwWolf, 1.0f}};
	for (const SSpec& c : c_akSpecs)
	{
		CInstanceBase* pk = Create(kWorld, c.dwVID, 0, 0, c.dwRace == c_dwHuman ? c_byPlayer : c_byEnemy, c.dwRace);
		ASSERT_TRUE(pk);
		pk->GetActorInstanceRef().SetAlpha(c.fAlpha);
		pk->GetActorInstanceRef().Hide();	// ordered, not drawn: no device here
	}
	kWorld.Manager().RenderAll();
	std::vector<uint32_t> vecOrder;
	for (const CInstanceBase* c_pk : kWorld.Manager().GetLastRenderOrder())
		vecOrder.push_back(c_pk->GetVirtualID());
	// Alpha 1 comes first: 3 of race 1, then 2 and 5 of race 101 side by side. The see-through 4
	// and 1 follow; 0.9 already counts as see-through.
	EXPECT_EQ(vecOrder, (std::vector<uint32_t>{3, 2, 5, 4, 1}));
}

TEST(CharacterManager, PointEffectsByTypeAndTheirRegistry)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	ASSERT_TRUE(CreateMain(kWorld) && Create(kWorld, 6, 100, 0));
	CPythonCharacterManager& rk = kWorld.Manager();
	// The creations leave notes of their own; without this they would be counted as point effects.
	kWorld.Recorder().Clear();
	struct SCase
	{
		uint32_t    dwType, dwVID, dwNotedVID;
		const char* c_szEffect;	// null: nothing
	};
	// NO_VID stands for the main instance, so the first row's note is looked for under VID 1. Type
	// 2 has no effect and VID 99 has no instance: both leave no note. The space after the number
	// keeps "effect 11" from also matching a longer number.
	const SCase c_akCases[] = {
		{1, CPythonCharacterManager::NO_VID, 1, "effect 11 "},
		{25, 6, 6, "effect 12 "},
		{2, 6, 6, nullptr},
		{1, 99, 99, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		rk.ShowPointEffect(c.dwType, c.dwVID);
		const std::vector<std::string> c_vecNotes = kWorld.Recorder().Take(c.dwNotedVID);
		if (c.c_szEffect)
			EXPECT_EQ(With(c_vecNotes, c.c_szEffect).size(), 1u) << c.dwType << ": " << Join(c_vecNotes);
		else
			EXPECT_TRUE(c_vecNotes.empty()) << c.dwType << ": " << Join(c_vecNotes);
	}
	// 255 is refused and reads back as 0, while 254 is taken: the types end at 254.
	EXPECT_FALSE(rk.RegisterPointEffect(255, "d:/vesk work/effect/levelup.mse"));
	EXPECT_EQ(rk.GetPointEffect(255), 0u);
	EXPECT_TRUE(rk.RegisterPointEffect(254, "d:/vesk work/effect/missing.mse"));
}

TEST(CharacterManager, TheGameMasterToolsActOnlyForAGameMaster)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CRecordingChat kChat;
	CInstanceBase* pkMain = CreateMain(kWorld);
	CInstanceBase* pkHidden = Create(kWorld, 5, 100, 0, c_byPlayer, c_dwHuman);
	CInstanceBase* pkSeen   = Create(kWorld, 6, 200, 0, c_byPlayer, c_dwHuman);
	CInstanceBase* pkWolf   = Create(kWorld, 7, 300, 0);
	ASSERT_TRUE(pkMain && pkHidden && pkSeen && pkWolf);
	// The only invisible player, so the count in the first chat line must be 1.
	SetAffectFlag(*pkHidden, CInstanceBase::AFFECT_INVISIBILITY, true);
	CPythonCharacterManager& rk = kWorld.Manager();

	rk.ShowAllPlayers();
	rk.RemoveAllPlayersTitle();
	EXPECT_TRUE(kChat.m_vecLines.empty()) << "not a game master";
	EXPECT_TRUE(pkHidden->IsAffect(CInstanceBase::AFFECT_INVISIBILITY));

	// The right comes from the main instance's own affect flag; the same two calls did nothing a
	// moment ago.
	SetAffectFlag(*pkMain, CInstanceBase::AFFECT_GAME_MASTER, true);
	rk.ShowAllPlayers();
	rk.RemoveAllPlayersTitle();
	// The leading 1 is the chat type. One player was invisible; three tags are the main instance
	// and the two other players, without the wolf.
	EXPECT_EQ(kChat.m_vecLines, (std::vector<std::string>{"1 1 people now isn't invisible", "1 3 people tags removed"}));
	EXPECT_FALSE(pkHidden->IsAffect(CInstanceBase::AFFECT_INVISIBILITY)) << "its affects were cleared";
	EXPECT_TRUE(pkHidden->IsTextTailAttached());
}

TEST(CharacterManager, APlayersPushStopsAgainstABuildingOrAnObjectOnly)
{
	struct SCase
	{
		const char* c_szName;
		uint8_t     byPusher, byOther;
		bool        isStopped;
	};
	// The first two rows stop; the others change either the pusher or what is in the way, so both
	// conditions are seen to be needed.
	const SCase c_akCases[] = {
		{"player against a building", c_byPlayer, CActorInstance::TYPE_BUILDING, true},
		{"player against an object", c_byPlayer, CActorInstance::TYPE_OBJECT, true},
		{"player against a player", c_byPlayer, c_byPlayer, false},
		{"player against a monster", c_byPlayer, c_byEnemy, false},
		{"monster against a building", c_byEnemy, CActorInstance::TYPE_BUILDING, false},
	};
	for (const SCase& c : c_akCases)
	{
		CCharacterWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld);
		CInstanceBase* pkPusher = Create(kWorld, 1, 0, 0, c.byPusher, c.byPusher == c_byPlayer ? c_dwHuman : c_dwWolf);
		// 40 units ahead along x, in the way of the push. Anything that is not a player uses the
		// wolf's race, so a building here has the wolf's spheres to collide with.
		CInstanceBase* pkOther  = Create(kWorld, 2, 40, 0, c.byOther, c.byOther == c_byPlayer ? c_dwHuman : c_dwWolf);
		ASSERT_TRUE(pkPusher && pkOther) << c.c_szName;
		// The collision test needs the spheres at the two places, which takes the frames run here.
		Settle(kWorld);
		// Walking into it: a waiting actor tests its defending spheres, which the sample has none of.
		pkPusher->StartWalking();
		CActorInstance& rkActor = pkPusher->GetActorInstanceRef();
		ASSERT_FALSE(rkActor.IsWaiting()) << c.c_szName;
		// A push of 80 along x would carry the pusher past the other one at 40.
		rkActor.GetPhysics().SetLastPosition(SVector3(80.0f, 0.0f, 0.0f), 0.3f);
		kWorld.Manager().AdjustCollisionWithOtherObjects(&rkActor);
		const SVector3 c_kPush = rkActor.GetPhysics().GetLastPosition();
		// A stopped push has its x set to exactly 0; otherwise some of the 80 remains.
		EXPECT_EQ(c_kPush.x == 0.0f, c.isStopped) << c.c_szName << ": " << c_kPush.x;
	}
}

TEST(CharacterManager, AnUnbuiltInstanceGoesThroughEveryPass)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonCharacterManager& rk = kWorld.Manager();
	CInstanceBase* pkMain = CreateMain(kWorld);
	// Only registered, so it has no race, model or spheres, and the passes below have to cope with
	// that.
	CInstanceBase* pkEmpty = rk.RegisterInstance(30);
	ASSERT_TRUE(pkMain && pkEmpty);
	EXPECT_EQ(rk.RegisterInstance(30), nullptr) << "the VID is live";
	pkMain->GetActorInstanceRef().Hide();	// no device here: only the empty one reaches the draw
	// Every pass is called in the order of a frame, three times, so that state left by one frame
	// reaches the next.
	for (int i = 0; i < 3; ++i)
	{
		kWorld.Actors().Timer().Advance();
		rk.UpdateAll();
		rk.DeformAll();
		rk.RenderAll();
		rk.RenderCollision();
		rk.RenderAllCharacterShadows();
	}
	rk.Pick(Above(0.0f, 0.0f), c_kDown);
	// Without spheres there is nothing the ray could meet, even though the instance is live and
	// listed.
	EXPECT_NE(rk.PickAll(Above(0.0f, 0.0f), c_kDown), 30u);
	rk.SelectCharacterInstance(30);
	rk.SetAffect(CPythonCharacterManager::NO_VID, 20, true);
	rk.SetEmoticon(CPythonCharacterManager::NO_VID, 1);
	EXPECT_EQ(rk.GetSelectedInstancePtr(), pkEmpty);
	// Fading works on it as on a built one: it counts as dead at once, and the loop below must
	// bring the count to 0 within 60 frames.
	rk.DeleteInstanceByFade(30);
	EXPECT_TRUE(rk.IsDeadVID(30));
	for (int i = 0; i < 60 && rk.GetDeadCount(); ++i)
	{
		kWorld.Actors().Timer().Advance();
		rk.UpdateAll();
		rk.DeformAll();
	}
	EXPECT_EQ(rk.GetDeadCount(), 0u);
}

TEST(CharacterManager, TheShadowPassTakesOnlyTheCastersWhoseBoundsReachTheLightBox)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonCharacterManager& rk = kWorld.Manager();
	CInstanceBase* pkMain   = CreateMain(kWorld);
	CInstanceBase* pkNear   = Create(kWorld, 2, 200, 0);
	CInstanceBase* pkBeyond = Create(kWorld, 3, 2000, 0);	// within the shadow range, outside the box
	CInstanceBase* pkHidden = Create(kWorld, 4, 300, 0);
	ASSERT_TRUE(pkMain && pkNear && pkBeyond && pkHidden);
	// Ends as soon as the farthest one casts a shadow; the bound of 60 keeps it from running on,
	// and the assertion below catches the case where it never does.
	for (int i = 0; i < 60 && !pkBeyond->CastsShadow(); ++i)	// their fade in
		Settle(kWorld);
	// Hidden only after the wait. At 300 units it lies inside the light's box, so being hidden is
	// the only reason for it to be left out.
	pkHidden->GetActorInstanceRef().Hide();
	ASSERT_TRUE(pkBeyond->CastsShadow()) << "the pass before drew it";
	EXPECT_TRUE(pkMain->CastsShadow());
	EXPECT_TRUE(pkNear->CastsShadow());
	EXPECT_FALSE(pkHidden->CastsShadow());

	// The light looking straight down the view's z, a box 1200 across.
	const SMatrix c_kView = SMatrix::Identity();
	struct SCase
	{
		const char*                 c_szName;
		bool                        bMainOnly;
		SVector3                    kShift;	// the light's box moved by this
		std::vector<CInstanceBase*> vecExpected;
	};
	const SCase c_akCases[] = {
		{"every caster", false, SVector3(0.0f, 0.0f, 0.0f), {pkMain, pkNear}},
		{"the main one alone", true, SVector3(0.0f, 0.0f, 0.0f), {pkMain}},
		{"a box beside them all", false, SVector3(0.0f, 6000.0f, 0.0f), {}},
	};
	// Shared by the rows on purpose: the last one expects an empty list, so the call has to clear
	// what the row before left.
	std::vector<CInstanceBase*> vec;
	for (const SCase& c : c_akCases)
	{
		SMatrix kView = c_kView;
		// The last row of the view matrix is its translation; 6000 along y moves all of them far
		// outside the box's half width of 600.
		kView.m[3][0] = c.kShift.x;
		kView.m[3][1] = c.kShift.y;
		// With 600 to either side, the main one at 0 and the near one at 200 are inside, and the
		// one at 2000 is outside although it casts a shadow.
		rk.CollectShadowCasters(c.bMainOnly, kView, 600.0f, &vec);
		// Sorted by address on both sides, because the order of the casters is not part of what is
		// checked.
		std::sort(vec.begin(), vec.end());
		std::vector<CInstanceBase*> vecExpected = c.vecExpected;
		std::sort(vecExpected.begin(), vecExpected.end());
		EXPECT_EQ(vec, vecExpected) << c.c_szName;
	}
}

// The character steps are timed only when the user asks for them (K4_CPU_STEPS, read by the
// device, which no device here has set): a profiled frame without the switch books none of them.
TEST(CharacterManager, WithoutTheStepSwitchNoCharacterStepIsTimed)
{
	CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CInstanceBase* pkMain = CreateMain(kWorld);
	ASSERT_TRUE(pkMain);
	SetProfilerEnabled(true, true);
	// Drops the zones of earlier work, so that only the three updates below are looked at.
	ClearProfileZones();
	for (int i = 0; i < 3; ++i)
		kWorld.Manager().UpdateAll();
	// Recording stops before the zones are read, so the list does not change under the loop.
	SetProfilerEnabled(false, false);
	std::string strSteps;
	for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
	{
		const std::string c_strName = GetProfileZones()[i].c_szName;
		// A search from the end limited to position 0 finds only names that begin with the prefix.
		// The names are joined so that a failure shows which steps were timed.
		if (c_strName.rfind("InstUpdate::", 0) == 0 || c_strName.rfind("Actor", 0) == 0)
			strSteps += c_strName + ";";
	}
	ClearProfileZones();
	EXPECT_EQ(strSteps, "");
}

TEST(CharacterManager, TheFrameFlushesItsStepsInOrderAndSetsTheEffectRange)
{
	const char* const c_aszNames[] = {
		"InstUpdate::State", "InstUpdate::Physics", "InstUpdate::Rotation", "InstUpdate::Combo", "InstUpdate::Accumulation",
		"InstUpdate::Height", "InstUpdate::AdvPoint", "InstUpdate::Attack", "InstUpdate::Movement", "InstUpdate::Motion",
		"InstUpdate::Horse", "InstUpdate::ComboProc", "InstUpdate::Damage", "ActorTransform::Update",
		"ActorTransform::TransformProcess", "ActorTransform::Transform", "ActorTransform::PointInstance", "ActorTransform::Shake",
		"ActorTransform::BoundingSphere", "ActorTransform::Attribute", "ActorUpdate::ThingLODTime", "ActorUpdate::AttachFx",
		"ActorUpdate::BlendAlpha", "ActorUpdate::CullSphere",
	};
	// Checked first, because the loop indexes the names by the step count. A step added or moved
	// in the enumeration needs the same change here.
	ASSERT_EQ(std::size(c_aszNames), size_t(CPythonCharacterManager::STEP_COUNT));
	for (uint32_t i = 0; i < CPythonCharacterManager::STEP_COUNT; ++i)
		EXPECT_STREQ(CPythonCharacterManager::GetStepName(i), c_aszNames[i]) << i;
	// One past the last step gives null and not a name.
	EXPECT_EQ(CPythonCharacterManager::GetStepName(CPythonCharacterManager::STEP_COUNT), nullptr);

	CCharacterWorld kWorld;
	// The counters are static and shared by all managers. Five ticks are put in by hand, so that
	// the 0 after the update proves the flush and not an untouched counter.
	CPythonCharacterManager::AddStepTicks(CPythonCharacterManager::STEP_DAMAGE, 5);
	kWorld.Manager().UpdateAll();
	EXPECT_EQ(CPythonCharacterManager::GetStepTicks(CPythonCharacterManager::STEP_DAMAGE), 0u) << "flushed and reset";

	// EFFECT_RANGE 20: effects farther than 2000 units from the main character (world x, y) are
	// culled; without a main character, or at 0, nothing is.
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SOptions kOptions(0, 0);
	SetEffectRangeSwitch(20);
	kWorld.Manager().UpdateAll();
	// The distance is measured from the main character, so the switch alone culls nothing.
	EXPECT_FALSE(IsEffectRangeCulled(0, false, 9000.0f, 0.0f)) << "no main character";
	CInstanceBase* pkMain = CreateMain(kWorld);
	ASSERT_TRUE(pkMain);
	// Pixel (1000, 500) is world (1000, -500). The effects at x 2900 and 3100 are then 1900 and
	// 2100 units away, one on either side of 2000.
	pkMain->SetPixelPosition(SVector3(1000.0f, 500.0f, 0.0f));
	kWorld.Manager().UpdateAll();
	EXPECT_FALSE(IsEffectRangeCulled(0, false, 2900.0f, -500.0f));
	EXPECT_TRUE(IsEffectRangeCulled(0, false, 3100.0f, -500.0f));
	// From y -500 to 1600 is 2100, so it is culled. Without the negated y it would be only 1100
	// away and stay.
	EXPECT_TRUE(IsEffectRangeCulled(0, false, 1000.0f, 1600.0f)) << "the world's y is the pixel's negated";
	SetEffectRangeSwitch(0);
	// The switch takes effect through the next update, which passes the range on, so the frame has
	// to run before the check.
	kWorld.Manager().UpdateAll();
	EXPECT_FALSE(IsEffectRangeCulled(0, false, 9000.0f, 0.0f)) << "range 0 switches culling off";
}
