// The network actor list over the character world of the character tests (races 1 and 101 are
// the sample wolf): which records get a character at once and which wait, how a record for the
// main VID rebuilds the crowd or, when only its mount changes, rebuilds nothing else, and how
// the per-frame step brings a waiting record's character once the main actor comes near; and the
// flying objects' map link, which every entry into loading clears and sets again.
#include "actor/FlyingManager.h"
#include "stream/NetworkActorManager.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "world/PythonBackground.h"
#include "tests/game/CharacterHarness.h"
#include "tools/testserver/GamePackets.h"

#include <gtest/gtest.h>

namespace
{
	class CNetworkActorTest : public ::testing::Test
	{
	protected:
		void TearDown() override
		{
			m_kActors.Destroy();
			m_kWorld.Manager().Destroy();
		}

		static SNetworkActorRecord Record(uint32_t dwVID, int32_t lX, int32_t lY, uint8_t bType = CActorInstance::TYPE_PC, uint32_t dwRace = 1)
		{
			SNetworkActorRecord kRecord;
			kRecord.m_dwVID   = dwVID;
			kRecord.m_bType   = bType;
			kRecord.m_dwRace  = dwRace;
			kRecord.m_lCurX   = kRecord.m_lSrcX = kRecord.m_lDstX = lX;
			kRecord.m_lCurY   = kRecord.m_lSrcY = kRecord.m_lDstY = lY;
			kRecord.m_stName  = "vid" + std::to_string(dwVID);
			return kRecord;
		}

		CInstanceBase* Character(uint32_t dwVID) { return m_kWorld.Manager().GetInstancePtr(dwVID); }

		chartest::CCharacterWorld m_kWorld;
		CPythonPlayer             m_kPlayer;
		CNetworkActorManager      m_kActors;
	};
}

TEST_F(CNetworkActorTest, RecordsInViewGetTheirCharacterAndFarOnesWait)
{
	K4_NEED_CHARACTER_SAMPLE(m_kWorld);
	m_kActors.SetMainVID(1);
	m_kActors.AppendActor(Record(1, 0, 0));
	ASSERT_NE(Character(1), nullptr);
	EXPECT_EQ(Character(1), m_kWorld.Manager().GetMainInstancePtr()) << "the main record makes the main character";
	EXPECT_EQ(m_kPlayer.GetMainCharacterIndex(), 1u) << "the player learns its VID";

	struct SCase
	{
		uint32_t dwVID;
		int32_t  lX;
		bool     bAffect7;
		bool     bCharacter;
	};
	const SCase c_akCases[] = {
		{10, 19999, false, true},	// just inside the view
		{11, 20000, false, false},	// on its edge: out
		{12, 25000, false, false},
		{13, 25000, true, true},	// affect 7 is seen anywhere
	};
	for (const SCase& c : c_akCases)
	{
		SNetworkActorRecord kRecord = Record(c.dwVID, c.lX, 0, CActorInstance::TYPE_ENEMY, 101);
		kRecord.m_kAffectFlags.Set(CNetworkActorManager::AFFECT_ALWAYS_VISIBLE, c.bAffect7);
		m_kActors.AppendActor(kRecord);
		EXPECT_EQ(Character(c.dwVID) != nullptr, c.bCharacter) << c.dwVID;
		EXPECT_NE(m_kActors.FindActor(c.dwVID), nullptr) << c.dwVID << ": the record stays either way";
	}

	// A record in view whose character can't be made (a race without data) leaves the list.
	m_kActors.AppendActor(Record(20, 100, 0, CActorInstance::TYPE_ENEMY, 9999));
	EXPECT_EQ(Character(20), nullptr);
	EXPECT_EQ(m_kActors.FindActor(20), nullptr);
	// An anchored object is in view anywhere (and waits for nothing).
	EXPECT_TRUE(m_kActors.__IsInView(Record(21, 90000, 0, CActorInstance::TYPE_OBJECT, 14201)));
	EXPECT_FALSE(m_kActors.__IsInView(Record(22, 90000, 0, CActorInstance::TYPE_OBJECT, 14205)));

	// The main actor walks towards the waiting ones: the frame's step takes its position and
	// makes the characters of the records now in view, and only those.
	Character(1)->SetPixelPosition(SVector3(10000.0f, 0.0f, 0.0f));
	m_kActors.Update();
	EXPECT_EQ(m_kActors.GetMainPositionX(), 10000);
	EXPECT_NE(Character(11), nullptr) << "10000 units away now";
	EXPECT_NE(Character(12), nullptr) << "15000 units away now";
	m_kActors.Update();
	EXPECT_EQ(m_kWorld.Manager().GetInstances().size(), 5u) << "main, 10 to 13 and nothing made twice";
}

TEST_F(CNetworkActorTest, TheMainRecordAgainRebuildsTheCrowdButAMountChangeDoesNot)
{
	K4_NEED_CHARACTER_SAMPLE(m_kWorld);
	m_kActors.SetMainVID(1);
	m_kActors.AppendActor(Record(1, 0, 0));
	m_kActors.AppendActor(Record(2, 300, 0, CActorInstance::TYPE_PC));
	m_kActors.AppendActor(Record(3, 400, 0, CActorInstance::TYPE_NPC, 101));
	m_kActors.AppendActor(Record(4, 500, 0, CActorInstance::TYPE_ENEMY, 101));
	m_kActors.AppendActor(Record(5, 600, 0, CActorInstance::TYPE_BUILDING, 101));
	m_kActors.AppendActor(Record(6, 30000, 0, CActorInstance::TYPE_ENEMY, 101));	// waiting
	ASSERT_EQ(m_kWorld.Manager().GetInstances().size(), 5u);

	// Only the mount changes: nothing else goes; the main character is made again where it
	// stands, mounted.
	Character(1)->SetPixelPosition(SVector3(250.0f, 40.0f, 0.0f));
	SNetworkActorRecord kMounted = Record(1, 0, 0);
	kMounted.m_dwMountVnum = 101;
	m_kActors.AppendActor(kMounted);
	ASSERT_NE(Character(1), nullptr);
	EXPECT_TRUE(Character(1)->IsMountingHorse());
	SVector3 kPosition;
	Character(1)->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.x, 250.0f) << "the main character keeps its place";
	EXPECT_EQ(kPosition.y, 40.0f);
	for (uint32_t dwVID : {2u, 3u, 4u, 5u})
	{
		EXPECT_NE(Character(dwVID), nullptr) << dwVID;
		EXPECT_NE(m_kActors.FindActor(dwVID), nullptr) << dwVID;
	}

	// The same mounted state again (the main character after a warp): every player, NPC and
	// enemy goes with its record, the building stays, a waiting record of the list stays too.
	m_kActors.AppendActor(kMounted);
	for (uint32_t dwVID : {2u, 3u, 4u})
	{
		EXPECT_EQ(Character(dwVID), nullptr) << dwVID;
		EXPECT_EQ(m_kActors.FindActor(dwVID), nullptr) << dwVID;
	}
	EXPECT_NE(Character(5), nullptr) << "the building stays";
	EXPECT_NE(m_kActors.FindActor(5), nullptr);
	EXPECT_NE(m_kActors.FindActor(6), nullptr) << "a record without a character is not the crowd's";
	ASSERT_NE(Character(1), nullptr) << "the main character is made again";
	Character(1)->GetPixelPosition(&kPosition);
	EXPECT_EQ(kPosition.x, 0.0f) << "at the record's place: its mount did not change";
	EXPECT_EQ(Character(1), m_kWorld.Manager().GetMainInstancePtr());

	// A new main VID forgets the list.
	m_kActors.SetMainVID(7);
	EXPECT_TRUE(m_kActors.GetActorMap().empty());
	EXPECT_EQ(m_kActors.GetMainPositionX(), 0);
}

TEST(NetworkActorRecordTest, CopiesAndMovesAlongItsPath)
{
	SNetworkActorRecord kRecord;
	kRecord.m_dwVID  = 9;
	kRecord.m_stName = "Kurt";
	kRecord.m_kAffectFlags.Set(7, true);
	const SNetworkActorRecord c_kCopy(kRecord);
	EXPECT_EQ(c_kCopy.m_stName, "Kurt");
	EXPECT_TRUE(c_kCopy.m_kAffectFlags.IsSet(7));
	EXPECT_EQ(c_kCopy.m_dwVID, 9u);

	kRecord.m_lCurX = 100;
	kRecord.m_lCurY = -100;
	kRecord.StartMovement(5000, 1100, 900, 1000);
	const uint32_t c_dwStart = kRecord.m_dwClientSrcTime;
	kRecord.AdvanceMovement(c_dwStart + 300);
	EXPECT_EQ(kRecord.m_lCurX, 400) << "30 % of the way";
	EXPECT_EQ(kRecord.m_lCurY, 200);
	kRecord.AdvanceMovement(c_dwStart + 1000);
	EXPECT_EQ(kRecord.m_lCurX, 1100);
	EXPECT_EQ(kRecord.m_lCurY, 900);
	EXPECT_EQ(kRecord.m_lSrcX, 100) << "the move keeps its start";

	// Ends further apart than an int holds (a server's word): halfway is the middle.
	kRecord.m_lCurX = -2000000000;
	kRecord.m_lCurY = 2000000000;
	kRecord.StartMovement(5000, 2000000000, -2000000000, 1000);
	kRecord.AdvanceMovement(kRecord.m_dwClientSrcTime + 500);
	EXPECT_EQ(kRecord.m_lCurX, 0);
	EXPECT_EQ(kRecord.m_lCurY, 0);
}

TEST(GameStreamMapLink, EveryEntryIntoLoadingKeepsTheMapLink)
{
	CFlyingManager       kFlights;
	CPythonBackground    kBackground;
	CPythonNetworkStream kStream;
	const IActorWorld*   c_pkMap = &kBackground;
	kFlights.SetMapLink(&kBackground);
	for (int iLogin = 0; iLogin < 2; ++iLogin)
	{
		kStream.EnterPhaseLoading();
		EXPECT_EQ(kFlights.GetMapLink(), c_pkMap) << "login " << iLogin;
	}
	// Clearing the flying objects alone drops the link (the shutdown's order).
	kFlights.DeleteAllInstances();
	EXPECT_EQ(kFlights.GetMapLink(), nullptr);
}

// Entering the loading phase ends every flight and keeps the flying data: the next map's arrows
// fly from the data loaded before.
TEST(GameStreamFlights, TheLoadingPhaseEndsTheFlightsAndKeepsTheirData)
{
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CFlyingManager& rkFlights = kWorld.Actors().Flights();
	uint32_t dwID = 0;
	ASSERT_TRUE(rkFlights.LoadFlyingData("d:/vesk work/effect/arrow.msf", &dwID));
	ASSERT_NE(rkFlights.CreateFlyInstance(dwID, SVector3(0.0f, 0.0f, 100.0f), CFlyTarget(SVector3(500.0f, 0.0f, 100.0f)), false), nullptr);
	ASSERT_EQ(rkFlights.GetInstanceCount(), 1u);

	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	for (int iLogin = 0; iLogin < 2; ++iLogin)
	{
		kStream.ProcessPacketBytes(fake::Phase(4).data(), 2);
		EXPECT_EQ(rkFlights.GetInstanceCount(), 0u) << "login " << iLogin;
		EXPECT_NE(rkFlights.GetFlyingData(dwID), nullptr) << "login " << iLogin;
		EXPECT_NE(rkFlights.CreateFlyInstance(dwID, SVector3(0.0f, 0.0f, 100.0f), CFlyTarget(SVector3(500.0f, 0.0f, 100.0f)), false), nullptr)
		    << "login " << iLogin;
	}
}
