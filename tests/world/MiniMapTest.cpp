// The mini-map and the atlas without a device: the layout, party marks on a fake clock, atlas
// marks, signals and targets, guild areas, the answers under a pixel with a fake character
// source, the answers while a size is 0, and the atlas loaded over the map writer's sample map.
#include "tests/world/MapTestSupport.h"
#include "base/ResourceManager.h"
#include "graphics/GraphicSubImage.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/SampleMap.h"
#include "world/AtlasInfo.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
	uint32_t s_dwNow = 10000;
	uint32_t FakeClock() { return s_dwNow; }

	using SCharacter = IMiniMapCharacterSource::SCharacter;

	class CFakeCharacters : public IMiniMapCharacterSource
	{
	public:
		bool GetMainCharacter(SCharacter* pkOut) override
		{
			if (!bMain)
				return false;
			*pkOut = kMain;
			return true;
		}
		void GetCharacters(std::vector<SCharacter>* pvecOut) override
		{
			*pvecOut = vecOthers;
			if (bMain)
				pvecOut->insert(pvecOut->begin(), kMain);
		}
		bool GetCharacter(uint32_t dwVID, SCharacter* pkOut) override
		{
			for (const SCharacter& c_rk : vecOthers)
				if (c_rk.dwVID == dwVID)
				{
					*pkOut = c_rk;
					return true;
				}
			return false;
		}
		uint32_t GetIndexedNameColor(uint32_t dwIndex) override { return 0xFF000000 | dwIndex; }
		bool     GetGuildName(uint32_t dwID, std::string* pstrName) override
		{
			if (dwID != 77)
				return false;
			*pstrName = "known guild";
			return true;
		}
		float GetCameraRotation() override { return 0.0f; }

		bool                    bMain = true;
		SCharacter              kMain;
		std::vector<SCharacter> vecOthers;
	};

	SCharacter Character(uint32_t dwVID, float x, float y, uint8_t byType, bool bPC = false, bool bEnemy = false)
	{
		SCharacter k;
		k.dwVID       = dwVID;
		k.fX          = x;
		k.fY          = y;
		k.byActorType = byType;
		k.bPC         = bPC;
		k.bEnemy      = bEnemy;
		k.strName     = "c" + std::to_string(dwVID);
		return k;
	}

	// A background with an empty map object: the mini-map's "a map exists" holds.
	class MiniMap : public testing::Test
	{
	protected:
		void SetUp() override
		{
			s_dwNow = 10000;
			m_kBackground.Create();
			m_kMiniMap.SetClock(FakeClock);
			m_kCharacters.kMain = Character(1, 50000.0f, 50000.0f, 6, true);
		}

		CPythonBackground m_kBackground;
		CPythonMiniMap    m_kMiniMap;
		CFakeCharacters   m_kCharacters;	// the published character source while the fixture lives
	};
}

TEST(AtlasInfoReader, KeepsWellFormedLinesInFileOrder)
{
	const std::string c_strText =
		"plain_b1 0 0 4 5\r\n"
		"short_line 1 2 3\n"
		"\"two words\" 25600 51200 1 1 extra fields\n"
		"zero_width 0 0 0 3\n"
		"negative_height 0 0 3 -1\n"
		"not_a_number 0 x 1 1\n"
		"half_number 0 12abc 1 1\n"
		"overflow 2147483000 0 100 1\n"
		"\n"
		"plain_b1 100 100 1 1\n";
	const std::vector<SMapInfo> c_vec = ReadAtlasInfo(c_strText.data(), c_strText.size());
	ASSERT_EQ(c_vec.size(), 3u);
	EXPECT_EQ(c_vec[0].m_strName, "plain_b1");
	EXPECT_EQ(c_vec[0].m_lEndX, 4 * 25600);
	EXPECT_EQ(c_vec[0].m_lEndY, 5 * 25600);
	EXPECT_EQ(c_vec[1].m_strName, "two words");
	EXPECT_EQ(c_vec[1].m_lBaseY, 51200);
	EXPECT_EQ(c_vec[1].m_lEndX, 51200);
	EXPECT_EQ(c_vec[2].m_lBaseX, 100) << "a repeated name is a further entry";
	EXPECT_TRUE(ReadAtlasInfo(nullptr, 0).empty());
}

TEST(AtlasInfoReader, TheWriterTextReadsBack)
{
	const std::string c_strText = MapWriter::AtlasInfoText({{"sample_a1", 0, 0, 2, 2}, {"far map", -51200, 256000, 3, 1}});
	const std::vector<SMapInfo> c_vec = ReadAtlasInfo(c_strText.data(), c_strText.size());
	ASSERT_EQ(c_vec.size(), 2u);
	EXPECT_EQ(c_vec[1].m_strName, "far map");
	EXPECT_EQ(c_vec[1].m_lEndX, -51200 + 3 * 25600);
	EXPECT_EQ(c_vec[1].m_lEndY, 256000 + 25600);
}

TEST(AtlasPointReader, TypesAndMalformedKeys)
{
	struct SCase
	{
		const char* c_szLine;
		bool        bKept;
		uint8_t     byType;
	};
	const SCase c_akCases[] = {
		{"NPC 100 200 guard", true, 3},
		{"WARP 1.5 2.5 \"west gate\"", true, 5},
		{"MONSTER 1 2 wolf", true, 4},
		{"\"\" 1 2 nameless", true, 13},
		{"npc 1 2 lowercase", false, 0},
		{"NPC 1 2", false, 0},
		{"NPC one 2 bad", false, 0},
		{"NPC 1 inf bad", false, 0},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const std::string c_strText = std::string("0 ") + c_rk.c_szLine + "\n";
		const std::vector<SAtlasPoint> c_vec = ReadAtlasPoints(c_strText.data(), c_strText.size());
		ASSERT_EQ(c_vec.size(), c_rk.bKept ? 1u : 0u) << c_rk.c_szLine;
		if (c_rk.bKept)
		{
			EXPECT_EQ(c_vec[0].m_byType, c_rk.byType) << c_rk.c_szLine;
		}
	}
	// Keys are visited 0 .. count - 1: with two keys, "5" is never reached.
	const std::string c_strGap = "0 NPC 1 2 a\n5 NPC 3 4 b\n";
	EXPECT_EQ(ReadAtlasPoints(c_strGap.data(), c_strGap.size()).size(), 1u);
	const std::string c_strWritten = MapWriter::AtlasPointText({{"NPC", 10.5f, 20.0f, "guard"}, {"", 1.0f, 2.0f, "x"}, {"WARP", 3.0f, 4.0f, "two words"}});
	const std::vector<SAtlasPoint> c_vecWritten = ReadAtlasPoints(c_strWritten.data(), c_strWritten.size());
	ASSERT_EQ(c_vecWritten.size(), 3u);
	EXPECT_FLOAT_EQ(c_vecWritten[0].m_fX, 10.5f);
	EXPECT_EQ(c_vecWritten[1].m_byType, 13);
	EXPECT_EQ(c_vecWritten[2].m_strName, "two words");
}

TEST_F(MiniMap, ScaleAndRadius)
{
	struct SCase
	{
		float fScale, fExpected, fRadius;
	};
	const SCase c_akCases[] = {{10.0f, 4.0f, 64.0f}, {0.1f, 0.5f, 16.0f}, {1.0f, 1.0f, 32.0f}, {2.0f, 2.0f, 64.0f}, {NAN, 0.5f, 16.0f}};
	for (const SCase& c_rk : c_akCases)
	{
		m_kMiniMap.SetScale(c_rk.fScale);
		EXPECT_FLOAT_EQ(m_kMiniMap.GetScale(), c_rk.fExpected) << c_rk.fScale;
		EXPECT_FLOAT_EQ(m_kMiniMap.GetMiniMapRadius(), c_rk.fRadius) << c_rk.fScale;
	}
	m_kMiniMap.SetScale(3.0f);
	m_kMiniMap.ScaleUp();
	EXPECT_FLOAT_EQ(m_kMiniMap.GetScale(), 4.0f);
	m_kMiniMap.SetScale(0.7f);
	m_kMiniMap.ScaleDown();
	EXPECT_FLOAT_EQ(m_kMiniMap.GetScale(), 0.5f);

	const float c_afAtlas[][2] = {{8.0f, 1.0f}, {7.9f, 7.9f}, {0.1f, 1.0f}, {0.2f, 0.2f}, {NAN, 1.0f}};
	for (const auto& c_rk : c_afAtlas)
	{
		m_kMiniMap.SetAtlasScale(c_rk[0]);
		EXPECT_FLOAT_EQ(m_kMiniMap.GetAtlasScale(), c_rk[1]) << c_rk[0];
	}
}

TEST_F(MiniMap, CentreCellAndGridPlacement)
{
	m_kMiniMap.SetMiniMapSize(128.0f, 128.0f);
	m_kMiniMap.SetScale(2.0f);
	m_kMiniMap.SetCenterPosition(25600.0f + 3000.0f, 51200.0f + 400.0f);
	EXPECT_FLOAT_EQ(m_kMiniMap.GetCenterCellX(), 15.0f);
	EXPECT_FLOAT_EQ(m_kMiniMap.GetCenterCellY(), 2.0f);
	const SMatrix& c_rk = m_kMiniMap.GetMiniMapMatrix();
	EXPECT_FLOAT_EQ(c_rk.m[0][0], 256.0f);
	EXPECT_FLOAT_EQ(c_rk.m[3][0], 3.0f * 64.0f - 2.0f * 15.0f);
	EXPECT_FLOAT_EQ(c_rk.m[3][1], 3.0f * 64.0f - 2.0f * 2.0f);
}

TEST_F(MiniMap, PartyMarksMoveFromWhereTheyAre)
{
	m_kMiniMap.AddMark(7, 100.0f, 100.0f);
	m_kMiniMap.AddMark(7, 300.0f, 500.0f);	// jumps: no movement
	ASSERT_EQ(m_kMiniMap.GetMoveMarks().size(), 1u);
	const CPythonMiniMap::SMoveMark& c_rk = m_kMiniMap.GetMoveMarks().at(7);
	EXPECT_FLOAT_EQ(c_rk.m_fStartX, 300.0f);
	EXPECT_FLOAT_EQ(c_rk.m_fEndY, 500.0f);

	m_kMiniMap.MoveMark(7, 1300.0f, 500.0f);
	s_dwNow += 500;	// half way
	m_kMiniMap.MoveMark(7, 1300.0f, 1500.0f);
	EXPECT_FLOAT_EQ(c_rk.m_fStartX, 800.0f);
	EXPECT_FLOAT_EQ(c_rk.m_fStartY, 500.0f);
	EXPECT_EQ(c_rk.m_iEndTime - c_rk.m_iStartTime, 1000);
	s_dwNow += 5000;
	m_kMiniMap.Update(800.0f, 1000.0f);
	EXPECT_FLOAT_EQ(c_rk.m_fCurrentY, 1500.0f) << "clamped at the end";

	m_kMiniMap.MoveMark(99, 1.0f, 1.0f);
	EXPECT_EQ(m_kMiniMap.GetMoveMarks().count(99), 0u) << "an unknown id is not added";
	m_kMiniMap.RemoveMark(7);
	EXPECT_TRUE(m_kMiniMap.GetMoveMarks().empty());
}

TEST_F(MiniMap, MarksOfTheFrameAndTheTargetRim)
{
	m_kMiniMap.SetScale(2.0f);	// radius 64 pixels, 0.01 pixels a unit
	const float c_fX = 50000.0f, c_fY = 50000.0f;
	m_kCharacters.vecOthers = {Character(2, c_fX + 1000, c_fY, IMiniMapCharacterSource::ACTOR_NPC),
	                           Character(3, c_fX, c_fY + 2000, IMiniMapCharacterSource::ACTOR_MONSTER, false, true),
	                           Character(4, c_fX - 3000, c_fY, IMiniMapCharacterSource::ACTOR_WARP),
	                           Character(5, c_fX + 5000, c_fY + 5000, IMiniMapCharacterSource::ACTOR_NPC),	// 50 px on both axes, 70.7 away: outside
	                           Character(6, c_fX + 100, c_fY, 6, true), Character(8, c_fX + 200, c_fY, 6, true)};
	m_kCharacters.vecOthers[4].dwNameColorIndex = 51;
	m_kCharacters.vecOthers[5].dwNameColorIndex = 18;
	m_kCharacters.vecOthers.push_back(Character(9, c_fX, c_fY, 6, true));
	m_kCharacters.vecOthers.back().bAffectHidden = true;	// a hidden player is marked by its actor type
	m_kCharacters.vecOthers.back().byActorType   = IMiniMapCharacterSource::ACTOR_MONSTER;
	m_kMiniMap.AddTargetWayPoint(40, "far target", 0);
	m_kMiniMap.SetAtlasGeometry(256000.0f, 256000.0f, 256.0f, 256.0f);
	m_kMiniMap.SetTargetPosition(40, c_fX + 10000, c_fY);	// 100 px east: pinned to the rim
	m_kMiniMap.AddTargetWayPoint(41, "near target", 0);
	m_kMiniMap.SetTargetPosition(41, c_fX, c_fY + 1000);

	m_kMiniMap.Update(c_fX, c_fY);
	ASSERT_EQ(m_kMiniMap.GetNPCPositions().size(), 1u);
	EXPECT_EQ(m_kMiniMap.GetMonsterPositions().size(), 2u);
	EXPECT_EQ(m_kMiniMap.GetWarpPositions().size(), 1u);
	EXPECT_EQ(m_kMiniMap.GetPartyPositions().size(), 1u);
	ASSERT_EQ(m_kMiniMap.GetOtherPCPositions().size(), 1u);
	EXPECT_EQ(m_kMiniMap.GetOtherPCPositions()[0].m_iColorIndex, 18);
	// The white mark is not loaded here (0 by 0): the centre is at 64, 64.
	EXPECT_FLOAT_EQ(m_kMiniMap.GetNPCPositions()[0].m_fX, 64.0f + 10.0f);
	EXPECT_FLOAT_EQ(m_kMiniMap.GetWarpPositions()[0].m_fX, 64.0f - 30.0f);

	CPythonMiniMap::SWayPoint kFar, kNear;
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(40, &kFar));
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(41, &kNear));
	EXPECT_FLOAT_EQ(kFar.m_fMiniMapX, 55.0f + 64.0f + 2.0f);
	EXPECT_FLOAT_EQ(kFar.m_fMiniMapY, 64.0f + 2.0f);
	EXPECT_FLOAT_EQ(kNear.m_fMiniMapY, 64.0f + 10.0f);

	// No main character: the lists stay empty.
	m_kCharacters.bMain = false;
	m_kMiniMap.Update(c_fX + 1, c_fY);
	EXPECT_TRUE(m_kMiniMap.GetNPCPositions().empty());
}

TEST_F(MiniMap, WhatLiesUnderAMiniMapPixel)
{
	const float c_fX = 50000.0f, c_fY = 50000.0f;
	m_kCharacters.vecOthers = {Character(3, c_fX + 3000, c_fY, IMiniMapCharacterSource::ACTOR_MONSTER, false, true),
	                           Character(2, c_fX - 3000, c_fY, IMiniMapCharacterSource::ACTOR_NPC)};
	m_kMiniMap.SetCenterPosition(c_fX, c_fY);
	CPythonMiniMap::SMarkInfo kInfo;

	struct SCase
	{
		float       fScale, fPixelX;
		bool        bFound;
		const char* c_szName;
	};
	// Pixel offsets from the centre (64, 64): 3000 units are 15 x scale pixels.
	const SCase c_akCases[] = {
		{2.0f, 64.0f, true, "c1"},			// the main character wins at the centre
		{2.0f, 94.0f, true, "c3"},			// a monster answers at scale 2
		{1.0f, 79.0f, false, ""},			// but not below it
		{1.0f, 49.0f, true, "c2"},			// an NPC answers at scale 1
		{0.5f, 56.5f, false, ""},			// below scale 1 only the main character answers
		{2.0f, 64.0f + 70.0f, false, ""},	// beyond the round view
	};
	for (const SCase& c_rk : c_akCases)
	{
		m_kMiniMap.SetScale(c_rk.fScale);
		const bool c_bFound = m_kMiniMap.GetMiniMapInfo(c_rk.fPixelX, 64.0f, &kInfo);
		EXPECT_EQ(c_bFound, c_rk.bFound) << c_rk.fScale << " " << c_rk.fPixelX;
		if (c_bFound && c_rk.bFound)
		{
			EXPECT_EQ(kInfo.strName, c_rk.c_szName) << c_rk.fScale << " " << c_rk.fPixelX;
		}
	}
	m_kMiniMap.SetScale(2.0f);
	ASSERT_TRUE(m_kMiniMap.GetMiniMapInfo(94.0f, 64.0f, &kInfo));
	EXPECT_EQ(kInfo.iX, 530);
	EXPECT_EQ(kInfo.iY, 500);
	EXPECT_EQ(kInfo.dwColor, 0xFF000000u);
}

TEST_F(MiniMap, AtlasMarksKeepTheFirstOfAnIdAndNeedASize)
{
	// No atlas yet (sizes 0): a mark is kept but has no place on the picture and never answers.
	m_kMiniMap.AddAtlasMark(6, 1, 1000.0f, 2000.0f, "before", 0);
	CPythonMiniMap::SWayPoint k;
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(1, &k));
	EXPECT_EQ(k.m_fAtlasX, 0.0f);
	CPythonMiniMap::SMarkInfo kInfo;
	m_kCharacters.bMain = false;
	EXPECT_FALSE(m_kMiniMap.GetAtlasInfo(0.0f, 0.0f, &kInfo));
	float fX = 0.0f, fY = 0.0f;
	EXPECT_FALSE(m_kMiniMap.__AtlasPosition(100.0f, 100.0f, &fX, &fY));
	m_kMiniMap.SetAtlasGeometry(51200.0f, 0.0f, 256.0f, 256.0f);
	EXPECT_FALSE(m_kMiniMap.__AtlasPosition(100.0f, 100.0f, &fX, &fY)) << "one size of 0 is enough";

	m_kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 128.0f);	// 200 units a pixel across, 400 down
	m_kMiniMap.AddAtlasMark(6, 2, 2000.0f, 4000.0f, "first", 0);
	m_kMiniMap.AddAtlasMark(6, 2, 9000.0f, 9000.0f, "second", 0);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(2, &k));
	EXPECT_EQ(k.m_strName, "first");
	EXPECT_FLOAT_EQ(k.m_fAtlasX, 10.0f);
	EXPECT_FLOAT_EQ(k.m_fAtlasY, 10.0f);
	ASSERT_TRUE(m_kMiniMap.GetAtlasInfo(10.5f, 10.2f, &kInfo));
	EXPECT_EQ(kInfo.strName, "first");
	EXPECT_EQ(kInfo.iX, 20);
	EXPECT_EQ(kInfo.dwColor, 0xFF000000u | 53u);

	// Removing takes the first of the id only.
	m_kMiniMap.AddAtlasMark(6, 3, 1.0f, 1.0f, "three", 0);
	m_kMiniMap.RemoveWayPoint(2);
	EXPECT_FALSE(m_kMiniMap.GetWayPoint(2, &k));
	ASSERT_EQ(m_kMiniMap.GetWayPoints().size(), 2u);
	EXPECT_EQ(m_kMiniMap.GetWayPoints()[1].m_strName, "three");
}

TEST_F(MiniMap, SignalsTargetsAndGuildAreas)
{
	m_kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 256.0f);
	m_kMiniMap.AddAtlasMark(6, 1000, 10.0f, 10.0f, "script", 0);
	m_kMiniMap.AddSignalPoint(500.0f, 600.0f);
	m_kMiniMap.AddSignalPoint(700.0f, 800.0f);
	ASSERT_EQ(m_kMiniMap.GetSignalPoints().size(), 2u);
	EXPECT_EQ(m_kMiniMap.GetSignalPoints()[1].m_dwID, m_kMiniMap.GetSignalPoints()[0].m_dwID + 1);
	EXPECT_EQ(m_kMiniMap.GetWayPoints().size(), 3u);
	m_kMiniMap.ClearSignalPoints();
	ASSERT_EQ(m_kMiniMap.GetWayPoints().size(), 1u);
	EXPECT_EQ(m_kMiniMap.GetWayPoints()[0].m_strName, "script");

	// Target positions are global; outside the map they are ignored, and a followed
	// character's position wins.
	m_kMiniMap.AddTargetWayPointWithoutVID(5, "target");
	m_kMiniMap.SetTargetPosition(5, 30000, 40000);
	CPythonMiniMap::SWayPoint k;
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(5, &k));
	EXPECT_EQ(k.m_byType, 13);
	EXPECT_FLOAT_EQ(k.m_fX, 30000.0f);
	m_kMiniMap.SetTargetPosition(5, 60000, 100);
	m_kMiniMap.SetTargetPosition(5, -1, 100);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(5, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 30000.0f);
	m_kCharacters.vecOthers = {Character(44, 1234.0f, 5678.0f, IMiniMapCharacterSource::ACTOR_NPC)};
	m_kMiniMap.AddTargetWayPoint(6, "follows", 44);
	m_kMiniMap.SetTargetPosition(6, 100, 100);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(6, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 0.0f) << "the followed character decides";
	m_kMiniMap.Update(1.0f, 1.0f);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(6, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 1234.0f);

	// Guild areas: every bound inclusive; none gives all bits set.
	m_kMiniMap.RegisterGuildArea(77, 1000, 2000, 500, 500);
	m_kMiniMap.RegisterGuildArea(78, 20000, 20000, 2560, 2560);
	const struct { uint32_t x, y, id; } c_akCases[] = {
		{1000, 2000, 77}, {1500, 2500, 77}, {1501, 2500, CPythonMiniMap::NO_GUILD_AREA}, {999, 2000, CPythonMiniMap::NO_GUILD_AREA}, {22560, 22560, 78},
		{0xFFFFFFFFu, 0xFFFFFFFFu, CPythonMiniMap::NO_GUILD_AREA}};
	for (const auto& c_rk : c_akCases)
		EXPECT_EQ(m_kMiniMap.GetGuildAreaID(c_rk.x, c_rk.y), c_rk.id) << c_rk.x << ", " << c_rk.y;

	// On the atlas: the known guild's name and id, else "empty_guild_area"; the centre position.
	m_kCharacters.bMain = false;
	m_kMiniMap.UpdateAtlas();
	CPythonMiniMap::SMarkInfo kInfo;
	ASSERT_TRUE(m_kMiniMap.GetAtlasInfo(6.0f, 11.0f, &kInfo));
	EXPECT_EQ(kInfo.strName, "known guild");
	EXPECT_EQ(kInfo.dwGuildID, 77u);
	ASSERT_TRUE(m_kMiniMap.GetAtlasInfo(105.0f, 105.0f, &kInfo));
	EXPECT_EQ(kInfo.strName, "empty_guild_area");
	EXPECT_EQ(kInfo.dwGuildID, 0u);
	EXPECT_EQ(kInfo.iX, 212);
	m_kMiniMap.ClearGuildArea();
	EXPECT_EQ(m_kMiniMap.GetGuildAreaID(1000, 2000), CPythonMiniMap::NO_GUILD_AREA);
}

TEST_F(MiniMap, AnimationFramesAndTheBlinkingPlayerMark)
{
	EXPECT_EQ(CPythonMiniMap::GetWayPointFrame(67 * 14), 14u);
	EXPECT_EQ(CPythonMiniMap::GetWayPointFrame(67 * 15), 0u);
	EXPECT_EQ(CPythonMiniMap::GetMiniWayPointFrame(67 * 12), 0u);
	EXPECT_EQ(CPythonMiniMap::GetTargetMarkFrame(80), 1u);
	EXPECT_EQ(CPythonMiniMap::GetTargetMarkFrame(160), 0u);
	int iShown = 0;
	for (uint32_t t = 0; t < 10000; t += 250)
		iShown += CPythonMiniMap::IsAtlasPlayerMarkShown(t);
	EXPECT_EQ(iShown, 20) << "half of the half-second periods";
	EXPECT_FALSE(CPythonMiniMap::IsAtlasPlayerMarkShown(499));
	EXPECT_TRUE(CPythonMiniMap::IsAtlasPlayerMarkShown(500));
}

TEST_F(MiniMap, WithoutAMapNothingIsLoadedOrSized)
{
	m_kBackground.DestroyEnvironmentAndMap();
	EXPECT_FALSE(m_kMiniMap.LoadAtlas());
	float fW = 1.0f, fH = 1.0f;
	EXPECT_FALSE(m_kMiniMap.GetAtlasSize(&fW, &fH));
	m_kMiniMap.AddMark(1, 10.0f, 10.0f);
	m_kMiniMap.Update(1.0f, 1.0f);
	EXPECT_TRUE(m_kMiniMap.GetPartyPositions().empty());
}

TEST(MiniMapAtlas, TheSampleAtlasLoadsWithItsPoints)
{
	std::string strError;
	ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
	maptest::CMapWorld kWorld;
	for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
		if (c_rkEntry.is_regular_file())
		{
			std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
			kWorld.AddFile(std::filesystem::relative(c_rkEntry.path(), "src").generic_string(),
			               std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
		}
	kWorld.AddImage("d:/vesk work/ui/minimap/whitemark.png");
	kWorld.AddFile("d:/vesk work/ui/minimap/whitemark.sub", WriteSubImage("whitemark.png", 0, 0, 4, 4, true));
	ASSERT_TRUE(kWorld.Seal());
	CResourceManager::Instance().RegisterResourceFactory("sub", NewGraphicSubImage);

	CPythonBackground kBackground;
	const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kBackground.LoadMap("sample_a1", 25600.0f, 25600.0f, 0.0f)); });
	ASSERT_TRUE(kBackground.IsMapReady()) << c_strErrors;

	CPythonMiniMap kMiniMap;
	kMiniMap.Create();
	kMiniMap.ShowAtlas();
	const std::string c_strAtlasErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kMiniMap.LoadAtlas()); });
	EXPECT_EQ(c_strAtlasErrors.find("__LoadAtlasMarkInfo"), std::string::npos) << c_strAtlasErrors;
	EXPECT_FLOAT_EQ(kMiniMap.GetAtlasMaxX(), 2.0f * 25600.0f);
	EXPECT_FLOAT_EQ(kMiniMap.GetAtlasMaxY(), 2.0f * 25600.0f);
	// The sample's point file: the NPC and warp points reach the atlas, the monster does not.
	ASSERT_EQ(kMiniMap.GetAtlasNPCMarks().size(), 1u);
	ASSERT_EQ(kMiniMap.GetAtlasWarpMarks().size(), 1u);
	EXPECT_EQ(kMiniMap.GetAtlasNPCMarks()[0].m_strName, "Gatekeeper");
	EXPECT_EQ(kMiniMap.GetAtlasWarpMarks()[0].m_strName, "North Gate");
	// Without a device the picture has no texture: it stays empty, the atlas has no size and
	// nothing answers under a pixel.
	EXPECT_FALSE(kMiniMap.IsAtlas());
	CPythonMiniMap::SMarkInfo kInfo;
	EXPECT_FALSE(kMiniMap.GetAtlasInfo(32.0f, 32.0f, &kInfo));
	// The nine mini-map textures of the blocks around the centre.
	kMiniMap.SetCenterPosition(25600.0f, 25600.0f);
	kMiniMap.Show();
	EXPECT_TRUE(kMiniMap.IsShow());
}

// The point file's path is the whole name, however long; without a map size the points are kept
// but have no place on the atlas.
TEST(MiniMapAtlas, ALongMapNameFindsItsPointFile)
{
	const std::string c_strName(90, 'm');
	maptest::CMapWorld kWorld;
	kWorld.AddFile("locale/vesk/map/" + c_strName + "_point.txt", MapWriter::AtlasPointText({{"NPC", 100.0f, 200.0f, "guard"}, {"WARP", 5.0f, 6.0f, "gate"}}));
	ASSERT_TRUE(kWorld.Seal());
	CPythonBackground kBackground;
	kBackground.Create();
	kBackground.GetMapOutdoorRef().SetName(c_strName);
	CPythonMiniMap kMiniMap;
	const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kMiniMap.LoadAtlas()); });
	EXPECT_EQ(c_strErrors.find("__LoadAtlasMarkInfo"), std::string::npos) << c_strErrors;
	ASSERT_EQ(kMiniMap.GetAtlasNPCMarks().size(), 1u);
	EXPECT_EQ(kMiniMap.GetAtlasNPCMarks()[0].m_fAtlasX, 0.0f);
	EXPECT_EQ(kMiniMap.GetAtlasMaxX(), 0.0f);

	// A map without a point file: the error line names the file, and the lists are empty.
	kBackground.GetMapOutdoorRef().SetName("other");
	const std::string c_strMissing = maptest::ErrorsOf([&] { EXPECT_TRUE(kMiniMap.LoadAtlas()); });
	EXPECT_NE(c_strMissing.find(" CPythonMiniMap::__LoadAtlasMarkInfo File Load locale/vesk/map/other_point.txt ERROR"), std::string::npos) << c_strMissing;
	EXPECT_TRUE(kMiniMap.GetAtlasNPCMarks().empty());
}

// The server's atlas marks: NPCs and warps to their own lists (a warp's name cut at its first
// blank), other types dropped; the way points it registers, moves and removes; and guild areas
// that name their owner apart from the area id.
TEST_F(MiniMap, ServerAtlasMarksWayPointsAndOwnedAreas)
{
	m_kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 128.0f);
	struct SCase
	{
		uint8_t     byType;
		const char* c_szName;
		size_t      uNPC, uWarp;
		const char* c_szStored;
	};
	const SCase c_akCases[] = {
		{1, "guard two", 1, 0, "guard two"},	// NPC names keep their blanks
		{3, "gate to town", 1, 1, "gate"},
		{3, "nogap", 1, 2, "nogap"},
		{2, "dropped", 1, 2, nullptr},
		{0, "dropped", 1, 2, nullptr},
		{6, "dropped", 1, 2, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		m_kMiniMap.RegisterAtlasMark(c.byType, c.c_szName, 2000, 4000);
		ASSERT_EQ(m_kMiniMap.GetAtlasNPCMarks().size(), c.uNPC) << c.c_szName;
		ASSERT_EQ(m_kMiniMap.GetAtlasWarpMarks().size(), c.uWarp) << c.c_szName;
		if (c.c_szStored)
		{
			const CPythonMiniMap::SWayPoint& c_rk = c.byType == 1 ? m_kMiniMap.GetAtlasNPCMarks().back() : m_kMiniMap.GetAtlasWarpMarks().back();
			EXPECT_EQ(c_rk.m_strName, c.c_szStored);
			EXPECT_EQ(c_rk.m_byType, c.byType == 1 ? 3 : 5) << "the atlas's mark kinds";
			EXPECT_FLOAT_EQ(c_rk.m_fAtlasX, 10.0f);	// no mark picture without a device
			EXPECT_FLOAT_EQ(c_rk.m_fAtlasY, 10.0f);
		}
	}
	m_kMiniMap.ClearAtlasMarkInfo();
	EXPECT_TRUE(m_kMiniMap.GetAtlasNPCMarks().empty());
	EXPECT_TRUE(m_kMiniMap.GetAtlasWarpMarks().empty());

	// A way point moves only inside the atlas and only while it follows no character in view.
	m_kMiniMap.AddWayPoint(13, 9, 0.0f, 0.0f, "quest", 0);
	m_kMiniMap.AddWayPoint(13, 9, 0.0f, 0.0f, "again", 0);
	m_kMiniMap.UpdateWayPoint(9, 51200, 0);	// the far edge is inside
	CPythonMiniMap::SWayPoint k;
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(9, &k));
	EXPECT_EQ(k.m_strName, "quest") << "an id keeps its first way point";
	EXPECT_FLOAT_EQ(k.m_fX, 51200.0f);
	m_kMiniMap.UpdateWayPoint(9, 51201, 0);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(9, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 51200.0f) << "outside: kept";
	m_kCharacters.vecOthers = {Character(55, 10.0f, 10.0f, IMiniMapCharacterSource::ACTOR_NPC)};
	m_kMiniMap.AddWayPoint(13, 10, 0.0f, 0.0f, "follows", 55);
	m_kMiniMap.UpdateWayPoint(10, 100, 100);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(10, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 0.0f) << "bound to a character in view";
	m_kCharacters.vecOthers.clear();
	m_kMiniMap.UpdateWayPoint(10, 100, 100);
	ASSERT_TRUE(m_kMiniMap.GetWayPoint(10, &k));
	EXPECT_FLOAT_EQ(k.m_fX, 100.0f) << "its character gone: the server's position";

	// The owner names the area on the atlas; the area id stays what GetGuildAreaID answers.
	m_kMiniMap.RegisterGuildArea(5, 77, 1000, 2000, 500, 500);
	EXPECT_EQ(m_kMiniMap.GetGuildAreaID(1200, 2200), 5u);
	m_kCharacters.bMain = false;
	m_kMiniMap.UpdateAtlas();
	CPythonMiniMap::SMarkInfo kInfo;
	ASSERT_TRUE(m_kMiniMap.GetAtlasInfo(6.0f, 5.5f, &kInfo));
	EXPECT_EQ(kInfo.strName, "known guild");
	EXPECT_EQ(kInfo.dwGuildID, 77u);
}
