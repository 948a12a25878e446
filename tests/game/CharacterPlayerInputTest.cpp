// The player's input: the key directions at three screen sizes, the camera's turn while walking
// by keys, the ground click's minimum distance, presses and clicks on characters (approach,
// attack, the NPC click pacing), the Ctrl rule of the smart button, camera mode, the bow's arrow
// check, the touch stick, the fishing rod's search for water, the pick-up distance and the owner
// rules of a pick-up.
#include "tests/game/PlayerTestSupport.h"

#include "actor/RaceMotionTable.h"
#include "game/AbstractGuild.h"
#include "game/ItemData.h"
#include "game/PythonItem.h"
#include "graphics/Camera.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace playertest;

namespace
{
	// Guild 7 is "Kurtlar".
	class CGuildOfSeven : public IAbstractGuild
	{
	public:
		bool GetGuildName(uint32_t dwGuildID, std::string* pstrName) override
		{
			if (dwGuildID != 7)
				return false;
			*pstrName = "Kurtlar";
			return true;
		}
		int32_t     GetMarkID(uint32_t) override                      { return -1; }
		bool        GetMarkImageFileName(uint32_t, std::string*) override { return false; }
		std::string GetGuildSymbolFileName(uint32_t) override         { return ""; }
		uint32_t    GetOwnGuildID() override                          { return 7; }
		bool        IsAtWar() override                                { return false; }
	};

	bool NotesContain(CPlayerWorld& rkWorld, uint32_t dwVID, const std::string& c_rstr)
	{
		for (const std::string& c_rstrNote : rkWorld.m_kCharacters.Recorder().Take(dwVID))
			if (c_rstrNote.find(c_rstr) != std::string::npos)
				return true;
		return false;
	}
}

TEST(PlayerInput, KeyDirectionsFollowTheScreensAspect)
{
	struct SCase
	{
		bool  bLeft, bRight, bUp, bDown;
		float fWidth, fHeight, fDegrees;
	};
	const SCase c_akCases[] = {
		{false, false, true, false, 1920, 1080, 360.0f}, {true, false, false, false, 1920, 1080, 90.0f},
		{false, false, false, true, 1920, 1080, 180.0f}, {false, true, false, false, 1920, 1080, 270.0f},
		{false, true, true, false, 1920, 1080, 299.36f}, {false, true, true, false, 1024, 768, 306.87f},
		{false, true, true, false, 800, 800, 315.0f},     {true, false, true, false, 1920, 1080, 60.64f},
		{true, false, false, true, 1024, 768, 126.87f},   {false, true, false, true, 800, 800, 225.0f},
		{true, true, false, false, 1920, 1080, 90.0f},    // left wins over right
		{false, false, true, true, 1024, 768, 360.0f},    // up wins over down
	};
	for (const SCase& c : c_akCases)
		EXPECT_NEAR(CPythonPlayer::GetKeyDirection(c.bLeft, c.bRight, c.bUp, c.bDown, c.fWidth, c.fHeight), c.fDegrees, 0.01f)
		    << c.bLeft << c.bRight << c.bUp << c.bDown << " " << c.fWidth << "x" << c.fHeight;
}

TEST(PlayerInput, KeysWalkAndTurnTheCameraUnlessCameraModeIsOn)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain);
	CCamera* pkCamera = CCameraManager::Instance().GetCurrentCamera();
	ASSERT_TRUE(pkCamera);
	kWorld.m_kCharacters.Actors().Timer().Advance();
	const float c_fRoll = pkCamera->GetRoll();
	rk.SetSingleDIKKeyState(205, true);	// right
	EXPECT_TRUE(pkMain->IsWalking());
	const float c_fElapsed = kWorld.m_kCharacters.Actors().Timer().GetElapsedSecond();
	// a = 270 - 360 = -90: the camera turns by speed * elapsed * 90 / 90.
	const float c_fTurn = std::fmod(std::fabs(pkCamera->GetRoll() - c_fRoll), 360.0f);
	EXPECT_NEAR(std::min(c_fTurn, 360.0f - c_fTurn), 20.0f * c_fElapsed, 0.01f);
	rk.SetSingleDIKKeyState(205, false);
	EXPECT_FALSE(pkMain->IsWalking()) << "no key held: it stops";

	rk.SetCameraMode(true);
	rk.SetSingleDIKKeyState(200, true);
	EXPECT_FALSE(pkMain->IsWalking()) << "camera mode ignores the keys";
	rk.SetCameraMode(false);
	rk.SetSingleDIKKeyState(200, false);

	// The touch stick walks the same way and stops when it is let go.
	rk.SetTouchMoveDirection(true, 90.0f);
	rk.Update();
	EXPECT_TRUE(pkMain->IsWalking());
	rk.SetTouchMoveDirection(false, 0.0f);
	rk.EndKeyWalkingImmediately();
	EXPECT_FALSE(pkMain->IsWalking());
	EXPECT_FALSE(rk.MoveToTouchDirection(std::nanf(""))) << "a direction that is not a number moves nothing";
}

TEST(PlayerInput, AGroundPressCloserThan40DoesNotMove)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain(100, 100);
	ASSERT_TRUE(pkMain);
	rk.__OnPressGround(SVector3(139.0f, 100.0f, 0.0f));
	EXPECT_FALSE(pkMain->IsWalking());
	rk.__OnPressGround(SVector3(140.0f, 100.0f, 0.0f));
	EXPECT_TRUE(pkMain->IsWalking());
	rk.__OnPressGround(SVector3(std::nanf(""), 100.0f, 0.0f));
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_NONE));
}

// A ground press the character cannot follow now is kept as the reserved move: an attack plays
// to its end and then the walk starts; a sleeping character stays. A walk to the point where the
// character stands stops it.
TEST(PlayerInput, AGroundPressWaitsForTheAttackAndTheSleep)
{
	struct SCase
	{
		const char* c_szName;
		bool        bAttack, bSleep;
	};
	const SCase c_akCases[] = {{"attacking", true, false}, {"asleep", false, true}};
	for (const SCase& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CPythonPlayer& rk = kWorld.m_kPlayer;
		CInstanceBase* pkMain = kWorld.SpawnMain(100, 100);
		ASSERT_TRUE(pkMain) << c.c_szName;
		CPythonCharacterManager& rkManager = kWorld.m_kCharacters.Manager();
		rkManager.UpdateAll();
		CActorInstance& rkActor = pkMain->GetActorInstanceRef();
		if (c.bAttack)
		{
			ASSERT_TRUE(pkMain->NEW_AttackToDirection(90.0f)) << c.c_szName;
			kWorld.m_kCharacters.Actors().Timer().Advance();
			rkManager.UpdateAll();	// the swing begins
		}
		if (c.bSleep)
			rkActor.SetSleepAffect(true);
		ASSERT_TRUE(c.bSleep || rkActor.IsBusyMotion()) << c.c_szName;
		rk.__OnPressGround(SVector3(600.0f, 100.0f, 0.0f));
		EXPECT_FALSE(pkMain->IsWalking()) << c.c_szName;
		EXPECT_EQ(c.bAttack, rkActor.IsBusyMotion()) << c.c_szName << ": the attack is not cut off";
		EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_MOVE)) << c.c_szName;
		bool bWalked = false;
		for (int i = 0; i < 180 && !bWalked; ++i)	// three seconds
		{
			kWorld.m_kCharacters.Actors().Timer().Advance();
			rk.Update();
			rkManager.UpdateAll();
			bWalked = pkMain->IsWalking();
		}
		EXPECT_EQ(bWalked, c.bAttack) << c.c_szName << ": after the attack it walks; asleep it stays";
	}

	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CInstanceBase* pkMain = kWorld.SpawnMain(100, 100);
	ASSERT_TRUE(pkMain);
	// A walk to the point where the character stands ends the walk.
	ASSERT_TRUE(pkMain->MoveToDestPosition(SVector3(600.0f, 100.0f, 0.0f)));
	ASSERT_TRUE(pkMain->IsWalking());
	EXPECT_TRUE(pkMain->MoveToDestPosition(SVector3(100.0f, 100.0f, 0.0f)));
	EXPECT_FALSE(pkMain->IsWalking()) << "the point where it stands";
}

// The frames tell the player's handler how the walk goes: a walk whose frame moves nothing (the
// sample's run carries no root motion) sends the waiting state, paced by the handler; a
// character standing still sends nothing.
TEST(PlayerInput, AWalkingMainCharacterReportsItsStateEachFrame)
{
	for (const bool c_bWalk : {true, false})
	{
		// The handler paces by the program's clock: one step of 16 ms a frame, the wall clock again
		// at the end.
		struct SFixedClock
		{
			SFixedClock() { platform::SetFixedFrameStep(16); }
			~SFixedClock() { platform::SetFixedFrameStep(0); }
		} kClock;
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CInstanceBase* pkMain = kWorld.SpawnMain(100, 100);
		ASSERT_TRUE(pkMain) << c_bWalk;
		CPythonCharacterManager& rkManager = kWorld.m_kCharacters.Manager();
		rkManager.UpdateAll();
		if (c_bWalk)
		{
			ASSERT_TRUE(pkMain->MoveToDestPosition(SVector3(5000.0f, 100.0f, 0.0f)));
		}
		kWorld.m_kStream.Take();
		std::vector<std::string> vecStates;
		for (int i = 0; i < 60; ++i)	// a second
		{
			kWorld.m_kCharacters.Actors().Timer().Advance();
			platform::AdvanceFixedFrameClock();
			rkManager.UpdateAll();
			for (const std::string& c_rstr : kWorld.m_kStream.Take())
				if (c_rstr.rfind("State ", 0) == 0)
					vecStates.push_back(c_rstr);
		}
		if (!c_bWalk)
		{
			EXPECT_EQ(vecStates, std::vector<std::string>{}) << "standing";
			continue;
		}
		ASSERT_FALSE(vecStates.empty());
		EXPECT_EQ(vecStates.front().substr(0, 14), "State 100 100 ") << vecStates.front() << ": where it stands";
		for (const std::string& c_rstr : vecStates)
			EXPECT_EQ(c_rstr.substr(c_rstr.size() - 4), " 0 0") << c_rstr << ": the waiting state";
		EXPECT_LT(vecStates.size(), size_t(30)) << "paced, not one a frame";
	}
}

TEST(PlayerInput, PressingAFarEnemyApproachesItAndANearOneIsAttacked)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain && kWorld.SpawnWolf(7, 2000, 0) && kWorld.SpawnWolf(8, 1000, 0) && kWorld.SpawnWolf(9, 60, 0));
	kWorld.Settle();
	rk.__OnPressInstance(7, true, true);
	EXPECT_EQ(rk.GetTargetVID(), 7u);
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_ATTACK));
	EXPECT_EQ(rk.GetReservedTargetVID(), 7u);
	EXPECT_EQ(rk.GetAutoAttackTargetVID(), 7u) << "auto keeps attacking it";
	rk.Update();
	EXPECT_TRUE(pkMain->IsWalking()) << "the reserved attack walks toward it";
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_ATTACK));

	// A press on another replaces the reserved target.
	rk.__OnPressInstance(8, false, true);
	EXPECT_EQ(rk.GetTargetVID(), 8u) << "a press selects by force";
	EXPECT_EQ(rk.GetReservedTargetVID(), 8u);
	// A press on one within reach attacks it at once.
	kWorld.m_kCharacters.Recorder().Take(1);
	rk.__OnPressInstance(9, false, true);
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_NONE));
	EXPECT_TRUE(NotesContain(kWorld, 1, "attack")) << "the near one is attacked";
	// The auto-attack target that is gone ends the follow.
	kWorld.m_kCharacters.Manager().UnregisterInstance(7);
	rk.__UpdateAutoAttack();
	EXPECT_EQ(rk.GetAutoAttackTargetVID(), 0u);
	rk.LockMovement();
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_NONE));
	rk.__OnPressInstance(8, true, false);
	EXPECT_EQ(rk.GetAutoAttackTargetVID(), 0u) << "a locked player attacks nothing";
}

// The attack key held: each frame asks for an attack, and each swing plays to its end before the
// next one starts, so a wolf in reach is struck once a swing, swing after swing (a held key that
// restarted the swing every frame never reached its hit); a dead main character does not swing.
TEST(PlayerInput, AHeldAttackKeyStrikesAWolfInReachOnceASwing)
{
	struct SCase
	{
		const char* c_szName;
		bool        isDead;
		int         iMinHits, iMaxHits;
	};
	const SCase c_akCases[] = {
		{"alive", false, 3, 4},
		{"dead", true, 0, 0},
	};
	for (const SCase& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CPythonPlayer& rk = kWorld.m_kPlayer;
		CInstanceBase* pkMain = kWorld.SpawnMain();
		CInstanceBase* pkWolf = kWorld.SpawnWolf(7, 80, 0);
		ASSERT_TRUE(pkMain && pkWolf) << c.c_szName;
		CPythonCharacterManager& rkManager = kWorld.m_kCharacters.Manager();
		rkManager.UpdateAll();
		pkMain->LookAt(*pkWolf);
		// The fixture race's swing carries an event of every type, a warp to 270 units before
		// its target among them: the map blocks that place, so the attacker stays in reach.
		kWorld.m_kCharacters.Map().m_kBlocked.insert({-1, 0});
		if (c.isDead)
			pkMain->GetActorInstanceRef().Die();
		kWorld.m_kStream.Take();
		kWorld.m_kCharacters.Recorder().Take(1);
		rk.SetAttackKeyState(true);
		int iHits = 0;
		for (int i = 0; i < 240; ++i)	// four seconds with the key held
		{
			kWorld.m_kCharacters.Actors().Timer().Advance();
			rk.Update();
			rkManager.UpdateAll();
			for (const std::string& c_rstr : kWorld.m_kStream.Take())
				iHits += c_rstr == "Attack 0 7";
		}
		rk.SetAttackKeyState(false);
		const size_t c_uSwings = chartest::With(kWorld.m_kCharacters.Recorder().Take(1), "attack").size();
		EXPECT_GE(iHits, c.iMinHits) << c.c_szName;
		EXPECT_LE(iHits, c.iMaxHits) << c.c_szName;
		EXPECT_LE(c_uSwings, c.isDead ? size_t(0) : size_t(iHits + 1)) << c.c_szName << ": swings begun, each but the last to its hit";
	}
}

TEST(PlayerInput, AnNPCClickedTwiceWithinASecondGetsOneRequest)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	ASSERT_TRUE(kWorld.SpawnMain());
	ASSERT_TRUE(kWorld.m_kCharacters.Spawn(chartest::CCharacterWorld::Record(9, 100, 0, CActorInstance::TYPE_NPC, 101)));
	ASSERT_TRUE(kWorld.m_kCharacters.Spawn(chartest::CCharacterWorld::Record(10, 1000, 0, CActorInstance::TYPE_NPC, 101)));
	kWorld.Settle();
	CInstanceBase& rkNPC = *kWorld.m_kCharacters.Manager().GetInstancePtr(9);
	kWorld.m_kStream.Take();
	rk.__OnClickNPC(rkNPC);
	rk.__OnClickNPC(rkNPC);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"OnClick 9"});
	kWorld.m_kCharacters.Actors().Timer().AdjustTime(999);
	rk.__OnClickNPC(rkNPC);
	EXPECT_TRUE(kWorld.m_kStream.Take().empty());
	kWorld.m_kCharacters.Actors().Timer().AdjustTime(1);
	rk.__OnClickNPC(rkNPC);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"OnClick 9"});
	// A click on an NPC out of reach (500 units and its body) approaches it first; one within
	// reach gets the request at once.
	rk.__OnClickInstance(10);
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_ATTACK));
	EXPECT_EQ(rk.GetReservedTargetVID(), 10u);
	kWorld.m_kCharacters.Actors().Timer().AdjustTime(1000);
	rk.__OnClickInstance(9);
	EXPECT_EQ(rk.GetReservedAction(), uint32_t(CPythonPlayer::RESERVED_NONE));
	const std::vector<std::string> c_vecSent = kWorld.m_kStream.Take();	// the request, then the stop's state
	ASSERT_FALSE(c_vecSent.empty());
	EXPECT_EQ(c_vecSent[0], "OnClick 9");
}

TEST(PlayerInput, TheSmartButtonAttacksWithCtrlAndTheBowNeedsArrows)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain);
	kWorld.m_kCharacters.Recorder().Take(1);
	rk.SetSingleDIKKeyState(29, true);	// Ctrl
	rk.SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
	EXPECT_TRUE(NotesContain(kWorld, 1, "attack")) << "Ctrl-click attacks";
	rk.SetSingleDIKKeyState(29, false);
	rk.SetMouseState(7, CPythonPlayer::MBS_PRESS);	// no such button: nothing

	// Holding the glove item in cell 274 forbids attacks.
	kWorld.AddItem(50201, ITEM_TYPE_WEAPON, 0);
	SItemCell kGlove = {};
	kGlove.vnum  = 50201;
	kGlove.count = 1;
	rk.SetItemData(SItemPos(1, 274), kGlove);
	EXPECT_FALSE(rk.__CanAttack());
	kGlove.vnum = 0;
	rk.SetItemData(SItemPos(1, 274), kGlove);
	EXPECT_TRUE(rk.__CanAttack());

	// The arrow cell must hold a weapon of sub-type 6.
	CInstanceBase* pkWolf = kWorld.SpawnWolf(7, 100, 0);
	ASSERT_TRUE(pkWolf);
	kWorld.m_kNotes.Take();
	EXPECT_FALSE(rk.__CanShot(*pkMain, *pkWolf));
	EXPECT_EQ(kWorld.m_kNotes.Take(), (std::vector<std::string>{"window OnCannotShotError(1, EMPTY_ARROW)", "window OnCannotShot(1, EMPTY_ARROW)"}));
	kWorld.AddItem(8000, ITEM_TYPE_WEAPON, 6);
	SItemCell kArrows = {};
	kArrows.vnum  = 8000;
	kArrows.count = 100;
	rk.SetItemData(SItemPos(1, CPythonPlayer::ARROW_CELL), kArrows);
	EXPECT_TRUE(rk.__CanShot(*pkMain, *pkWolf));
	kWorld.m_kCharacters.Map().m_byAttribute = CInstanceBase::ATTRIBUTE_SAFE_ZONE;
	EXPECT_FALSE(rk.__CanShot(*pkMain, *pkWolf));
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window OnCannotShot(1, IN_SAFE)"});
}

// Camera mode ignores the mouse's actions: the button that walks, the one that attacks and the
// smart button with Ctrl do nothing while it is on, and each acts once it is off again.
TEST(PlayerInput, CameraModeIgnoresTheMouseActions)
{
	struct SCase
	{
		const char* c_szName;
		int         iFunction;
		bool        bCtrl;
		bool        bWalks;		// else it attacks
	};
	const SCase c_akCases[] = {
		{"move", CPythonPlayer::MBF_MOVE, false, true},
		{"attack", CPythonPlayer::MBF_ATTACK, false, false},
		{"smart with Ctrl", CPythonPlayer::MBF_SMART, true, false},
	};
	for (const SCase& c : c_akCases)
	{
		for (const bool c_bCameraMode : {true, false})
		{
			CPlayerWorld kWorld;
			K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
			CPythonPlayer& rk = kWorld.m_kPlayer;
			CInstanceBase* pkMain = kWorld.SpawnMain();
			ASSERT_TRUE(pkMain);
			kWorld.m_kCharacters.Recorder().Take(1);
			kWorld.m_kStream.Take();
			rk.SetCameraMode(c_bCameraMode);
			rk.SetMouseFunc(CPythonPlayer::MBT_LEFT, c.iFunction);
			if (c.bCtrl)
				rk.SetSingleDIKKeyState(29, true);
			rk.SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
			if (c.bCtrl)
				rk.SetSingleDIKKeyState(29, false);
			const bool c_bActed = c.bWalks ? pkMain->IsWalking() : NotesContain(kWorld, 1, "attack");
			EXPECT_EQ(c_bActed, !c_bCameraMode) << c.c_szName << (c_bCameraMode ? " in camera mode" : "");
			if (c_bCameraMode)
			{
				EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>()) << c.c_szName << ": nothing reaches the server";
			}
		}
	}
}

// Observer mode picks nothing up, one item at a time or all the close ones at once.
TEST(PlayerInput, AnObserverPicksNothingUp)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	ASSERT_TRUE(kWorld.SpawnMain(100, 100));
	kWorld.AddItem(11, ITEM_TYPE_WEAPON, 0);
	CPythonItem kGround;
	kGround.CreateItem(5, 11, 100.0f, 100.0f, 0.0f, false);
	kGround.CreateItem(6, 11, 120.0f, 100.0f, 0.0f, false);
	kWorld.m_kStream.Take();
	rk.SetObserverMode(true);
	rk.PickCloseItem();
	rk.PickCloseItemVector();
	EXPECT_EQ(kWorld.m_kStream.TakeRequests(), std::vector<std::string>());
	rk.SetObserverMode(false);
	rk.PickCloseItem();
	rk.PickCloseItemVector();
	const std::vector<std::string> c_vecSent = kWorld.m_kStream.TakeRequests();
	ASSERT_EQ(c_vecSent.size(), 2u);
	EXPECT_EQ(c_vecSent[0].rfind("PickUp ", 0), 0u) << c_vecSent[0];
	EXPECT_EQ(c_vecSent[1], "PickUpMany 5 6");
	kGround.Destroy();
}

// With a fishing rod the attack key looks for water 600 away, turning from the character's
// facing by ten degrees a side at a time; the first water gets the request with that direction,
// and no water all round names the wrong place.
TEST(PlayerInput, TheFishingRodLooksForWaterAroundAndElseNamesTheWrongPlace)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain(100, 500);
	ASSERT_TRUE(pkMain);
	pkMain->GetActorInstanceRef().SetMotionMode(MOTION_MODE_FISHING);
	pkMain->SetRotation(270.0f);
	kWorld.m_kStream.Take();
	kWorld.m_kNotes.Take();

	kWorld.m_kCharacters.Map().m_byAttribute = 0;
	rk.SetAttackKeyState(true);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window OnFishingWrongPlace()"});
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>());

	// The safe-zone bit is no water.
	kWorld.m_kCharacters.Map().m_byAttribute = CInstanceBase::ATTRIBUTE_SAFE_ZONE;
	rk.SetAttackKeyState(true);
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>{"window OnFishingWrongPlace()"});
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>());

	// Water only where x is not negative: facing -x, the sweep reaches it at 270 + 90.
	kWorld.m_kCharacters.Map().m_byAttribute = IBackground::ATTRIBUTE_WATER;
	rk.SetAttackKeyState(true);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"Fishing 360"});
	EXPECT_EQ(kWorld.m_kNotes.Take(), std::vector<std::string>());

	// Water only from 150 to the left of the character, which faces 0: the sweep finds it at
	// 0 - 20, sent within one turn as 340 (and not as -20, which the request's byte would wrap).
	kWorld.m_kCharacters.Map().m_iAttributeMinX = -(1 << 30);
	kWorld.m_kCharacters.Map().m_iAttributeMaxX = 100 - 150;
	pkMain->SetRotation(0.0f);
	rk.SetAttackKeyState(true);
	EXPECT_EQ(kWorld.m_kStream.Take(), std::vector<std::string>{"Fishing 340"});
}

// A press on a ground item 150 units away stops the character and picks the item at once; at 151
// the pick is kept as the reserved action and the character walks toward the item.
TEST(PlayerInput, AGroundItemPressPicksAtOnceWithin150AndWalksFrom151)
{
	const struct { float fDistance; bool bAtOnce; } c_akCases[] = {{0.0f, true}, {149.0f, true}, {150.0f, true}, {151.0f, false}, {400.0f, false}};
	for (const auto& c : c_akCases)
	{
		CPlayerWorld kWorld;
		K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
		CPythonPlayer& rk = kWorld.m_kPlayer;
		CInstanceBase* pkMain = kWorld.SpawnMain(100, 100);
		ASSERT_TRUE(pkMain);
		kWorld.AddItem(11, ITEM_TYPE_WEAPON, 0);
		CPythonItem kGround;
		kGround.CreateItem(5, 11, 100.0f + c.fDistance, 100.0f, 0.0f, false);
		kWorld.m_kStream.Take();
		rk.__OnPressItem(5);
		EXPECT_EQ(kWorld.m_kStream.TakeRequests(), c.bAtOnce ? std::vector<std::string>{"PickUp 5"} : std::vector<std::string>()) << c.fDistance;
		EXPECT_EQ(rk.GetReservedAction(), uint32_t(c.bAtOnce ? CPythonPlayer::RESERVED_NONE : CPythonPlayer::RESERVED_PICK)) << c.fDistance;
		if (!c.bAtOnce)
		{
			kWorld.m_kCharacters.Actors().Timer().Advance();
			rk.Update();
			EXPECT_TRUE(pkMain->IsWalking()) << c.fDistance << ": walks to the item";
			EXPECT_EQ(kWorld.m_kStream.TakeRequests(), std::vector<std::string>()) << c.fDistance;
		}
		kGround.Destroy();
	}
}

// A ground item of nobody or of the player is asked for at once; another's goes when the owner
// is the player's guild, or a party member while the item bears neither anti flag of 8320;
// otherwise the game window hears it cannot be picked.
TEST(PlayerInput, AnotherOwnersItemIsPickedOnlyByItsGuildOrAPartyMember)
{
	CPlayerWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld.m_kCharacters);
	CPythonPlayer& rk = kWorld.m_kPlayer;
	CInstanceBase* pkMain = kWorld.SpawnMain();
	ASSERT_TRUE(pkMain);
	CGuildOfSeven kGuild;
	pkMain->ChangeGuild(7);
	rk.SetName("Oyuncu");
	kWorld.AddItem(11, ITEM_TYPE_WEAPON, 0);
	kWorld.AddItem(12, ITEM_TYPE_WEAPON, 0, 1u << 7);
	kWorld.AddItem(13, ITEM_TYPE_WEAPON, 0, 1u << 13);
	kWorld.AddItem(14, ITEM_TYPE_WEAPON, 0, 1u << 6);
	CPythonItem kGround;
	struct SCase { uint32_t dwVID, dwVnum; const char* c_szOwner; bool bSent; };
	const SCase c_akCases[] = {
		{1, 11, "", true}, {2, 11, "Oyuncu", true}, {3, 11, "Baska", false}, {4, 11, "Dost", true},
		{5, 12, "Dost", false}, {6, 13, "Dost", false}, {7, 14, "Dost", true}, {8, 12, "Kurtlar", true},
	};
	for (const SCase& c : c_akCases)
	{
		kGround.CreateItem(c.dwVID, c.dwVnum, 100.0f, 100.0f, 0.0f, false);
		kGround.SetOwnership(c.dwVID, c.c_szOwner);
	}
	rk.AppendPartyMember(70, "Dost");
	kWorld.m_kStream.Take();
	kWorld.m_kNotes.Take();
	for (const SCase& c : c_akCases)
	{
		rk.SendClickItemPacket(c.dwVID);
		const std::vector<std::string> c_vecSent = kWorld.m_kStream.Take();
		EXPECT_EQ(c_vecSent, c.bSent ? std::vector<std::string>{"PickUp " + std::to_string(c.dwVID)} : std::vector<std::string>()) << c.dwVID;
		const std::vector<std::string> c_vecNotes = kWorld.m_kNotes.Take();
		EXPECT_EQ(c_vecNotes, !c.bSent ? std::vector<std::string>{"window OnCannotPickItem()"} : std::vector<std::string>()) << c.dwVID;
	}
	kGround.Destroy();
}
