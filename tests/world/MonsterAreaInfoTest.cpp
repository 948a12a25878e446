/*
 * Checks how spawn text becomes area entries and how one entry derives its facing and its
 * positions. The text is produced by the map tool's own writer and read back, so writer and reader
 * have to agree on the format. Refused lines are judged twice: by the entries that reach the list
 * and by what the reader prints to stderr. The direction and count setters are then tried directly
 * on a single entry, without any text.
 */
#include "base/Random.h"
#include "tools/k4map/AreaWriter.h"
#include "world/MonsterAreaInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
	// Capture has to start before the read, since only output written after that point is
	// returned. The entries come back through rkPool and rkList.
	std::string ErrorsOfRead(const std::string& c_rstrText, CDynamicPool<CMonsterAreaInfo>& rkPool, TMonsterAreaInfoPtrVector& rkList)
	{
		testing::internal::CaptureStderr();
		ReadMonsterAreaInfo(c_rstrText.data(), c_rstrText.size(), rkPool, rkList);
		return testing::internal::GetCapturedStderr();
	}
}

TEST(MonsterAreaInfo, SpawnLines)
{
	K4Map::SRegenLine kMonster;
	kMonster.strKind = "M";
	kMonster.lX = 100, kMonster.lY = 200, kMonster.lSizeX = 10, kMonster.lSizeY = 20, kMonster.lDirection = 3;
	kMonster.llCount = 5, kMonster.dwID = 101;
	K4Map::SRegenLine kShortGroup;
	// A known kind written with only ten tokens is too short, so it must yield no entry.
	kShortGroup.strKind = "g";
	kShortGroup.iTokenCount = 10;
	// Differs from the accepted line only in its count, one above the limit, so nothing else can
	// cause the refusal.
	K4Map::SRegenLine kTooMany = kMonster;
	kTooMany.llCount = 10001;
	K4Map::SRegenLine kInverted;
	kInverted.strKind = "g";
	// 10000 is the largest count accepted.
	kInverted.lX = 0, kInverted.lY = 0, kInverted.lSizeX = -30, kInverted.lSizeY = -5, kInverted.llCount = 10000, kInverted.dwID = 7;
	const std::string c_strText = K4Map::WriteRegen({kMonster, kShortGroup, kTooMany, kInverted}, {"// a comment", "", "mm 1 2 3"});

	CDynamicPool<CMonsterAreaInfo> kPool;
	TMonsterAreaInfoPtrVector kList;
	const std::string c_strErrors = ErrorsOfRead(c_strText, kPool, kList);
	// Two of the four lines survive; the comment, the blank line and the unknown kind add nothing.
	ASSERT_EQ(kList.size(), 2u);
	EXPECT_NE(c_strErrors.find("CMapOutdoorAccessor::LoadMonsterAreaInfo Get MonsterInfo File Format ERROR! continue...."), std::string::npos);
	EXPECT_NE(c_strErrors.find("monster count 10001 out of 0..10000"), std::string::npos) << c_strErrors;

	const CMonsterAreaInfo& c_rkMonster = *kList[0];
	EXPECT_EQ(c_rkMonster.GetMonsterAreaInfoType(), CMonsterAreaInfo::MONSTERAREAINFOTYPE_MONSTER);
	EXPECT_EQ(c_rkMonster.GetMonsterVID(), 101u);
	EXPECT_EQ(c_rkMonster.GetOriginX(), 100);
	EXPECT_EQ(c_rkMonster.GetOriginY(), 200);
	// Sizes are half extents around the origin: 100 - 10 = 90 and 100 + 10 = 110.
	EXPECT_EQ(c_rkMonster.GetLeft(), 90);
	EXPECT_EQ(c_rkMonster.GetRight(), 110);
	EXPECT_EQ(c_rkMonster.GetTop(), 180);
	EXPECT_EQ(c_rkMonster.GetBottom(), 220);
	ASSERT_EQ(c_rkMonster.GetPositions().size(), 5u);
	for (const auto& c_rkPosition : c_rkMonster.GetPositions())
	{
		EXPECT_TRUE(c_rkPosition.fX >= 90 && c_rkPosition.fX <= 110 && c_rkPosition.fY >= 180 && c_rkPosition.fY <= 220);
		// Positions are whole numbers, which the count of distinct values below relies on.
		EXPECT_EQ(c_rkPosition.fX, float(int(c_rkPosition.fX)));
	}
	EXPECT_FLOAT_EQ(c_rkMonster.GetMonsterAngle(), 90.0f);
	EXPECT_NEAR(c_rkMonster.GetMonsterDirectionX(), 1.0f, 1e-6f);
	EXPECT_NEAR(c_rkMonster.GetMonsterDirectionY(), 0.0f, 1e-6f);
	EXPECT_EQ(c_rkMonster.GetMonsterName(), "\xEC\x9D\xB4\xEB\xA6\x84\xEC\x97\x86\xEC\x9D\x8C");

	// Negative half sizes: the edges are ordered, so positions stay inside.
	const CMonsterAreaInfo& c_rkGroup = *kList[1];
	EXPECT_EQ(c_rkGroup.GetMonsterAreaInfoType(), CMonsterAreaInfo::MONSTERAREAINFOTYPE_GROUP);
	EXPECT_EQ(c_rkGroup.GetMonsterGroupID(), 7u);
	EXPECT_EQ(c_rkGroup.GetLeft(), -30);
	EXPECT_EQ(c_rkGroup.GetRight(), 30);
	EXPECT_EQ(c_rkGroup.GetTop(), -5);
	EXPECT_EQ(c_rkGroup.GetBottom(), 5);
	std::set<float> kSeenX;
	for (const auto& c_rkPosition : c_rkGroup.GetPositions())
	{
		ASSERT_TRUE(c_rkPosition.fX >= -30 && c_rkPosition.fX <= 30 && c_rkPosition.fY >= -5 && c_rkPosition.fY <= 5);
		kSeenX.insert(c_rkPosition.fX);
	}
	// -30 to 30 holds 61 whole numbers, and 10000 draws make a missed one practically impossible.
	EXPECT_EQ(kSeenX.size(), 61u);	// both edges included
	kPool.Destroy();
}

TEST(MonsterAreaInfo, Directions)
{
	struct SCase
	{
		uint32_t dwDirection;
		float    fAngle, fx, fy;
	};
	// Directions 1 to 8 give (n - 1) * 45 degrees, with x as the sine and y as the cosine; 9 wraps
	// round to 0.
	const SCase c_akCases[] = {
		{1, 0, 0, 1}, {2, 45, 0.7071068f, 0.7071068f}, {3, 90, 1, 0}, {5, 180, 0, -1}, {7, 270, -1, 0}, {8, 315, -0.7071068f, 0.7071068f}, {9, 0, 0, 1},
	};
	CMonsterAreaInfo kInfo;
	for (const SCase& c_rk : c_akCases)
	{
		kInfo.SetMonsterDirection(c_rk.dwDirection);
		EXPECT_FLOAT_EQ(kInfo.GetMonsterAngle(), c_rk.fAngle) << c_rk.dwDirection;
		EXPECT_NEAR(kInfo.GetMonsterDirectionX(), c_rk.fx, 1e-5f) << c_rk.dwDirection;
		EXPECT_NEAR(kInfo.GetMonsterDirectionY(), c_rk.fy, 1e-5f) << c_rk.dwDirection;
	}
	std::set<float> kAngles;
	// Direction 0 draws one of the eight headings at random; the fixed seed makes the run
	// repeatable.
	SetRandomSeed(12345);
	for (int i = 0; i < 200; ++i)
	{
		kInfo.SetMonsterDirection(0);
		ASSERT_EQ(int(kInfo.GetMonsterAngle()) % 45, 0);
		kAngles.insert(kInfo.GetMonsterAngle());
	}
	EXPECT_EQ(kAngles.size(), 8u);
	EXPECT_FALSE(kInfo.SetMonsterCount(10001));
	// An accepted count fills the position list at once.
	EXPECT_TRUE(kInfo.SetMonsterCount(3));
	EXPECT_EQ(kInfo.GetPositions().size(), 3u);
}
