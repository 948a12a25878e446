// The flying manager: registration by file and by index with their refusals, the indexed launch
// recipes, the per-frame walk that removes ended flights in place, clearing, the owner drop and
// the effect module's recipe registry.
#include "actor/FlyingData.h"
#include "actor/FlyingInstance.h"
#include "base/Random.h"
#include "tests/actor/FlyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace flytest;

namespace
{
	// The fixture only adds file writing to its base. A test then picks the registration call
	// itself, by file or by index, so a refusal shows up in the test body and not in a helper.
	class FlyingManagerTest : public CFlyTest
	{
	protected:
		// Writes the file into a pack without registering it; its path.
		std::string Write(const std::string& c_rstrName, const FlyWriter::SFlyingData& c_rkData)
		{
			// The returned path is the spelling that the tests register under and that they hash
			// with GetFlyingFileID, so both uses start from one string.
			const std::string c_strPath = std::string(c_szFolder) + c_rstrName;
			m_pkEnvironment->AddFile(c_strPath, FlyWriter::WriteFlyingData(c_rkData));
			// The pack is sealed after each file, so a test may call Write several times in a row.
			// The check is an EXPECT because a fatal gtest assertion can only stand in a function
			// returning void.
			EXPECT_TRUE(m_pkEnvironment->Seal());
			return c_strPath;
		}
	};
}

TEST_F(FlyingManagerTest, AFileRegistersOnceUnderTheCrcOfItsNormalisedName)
{
	const std::string c_strPath = Write("arrow.msf", FlyWriter::MakeArrow());
	uint32_t dwID = 0;
	// The file was written under the path in c_strPath but is registered here with capitals and
	// backslashes. The next check hashes c_strPath, so it holds only if both spellings are
	// normalised before the CRC is taken.
	ASSERT_TRUE(m_pkManager->RegisterFlyingData("D:\\Vesk Work\\Effect\\Arrow.msf", &dwID));
	EXPECT_EQ(dwID, GetFlyingFileID(c_strPath));
	ASSERT_NE(m_pkManager->GetFlyingData(dwID), nullptr);
	EXPECT_EQ(m_pkManager->GetFlyingData(dwID)->GetInitialVelocity(), 3000.0f);

	testing::internal::CaptureStderr();
	uint32_t dwAgain = 0;
	// The refusal still fills in the id: dwAgain starts at 0 and must equal dwID further down, so
	// a caller can go on with the data that is already there.
	EXPECT_FALSE(m_pkManager->RegisterFlyingData(c_strPath.c_str(), &dwAgain));
	EXPECT_FALSE(m_pkManager->LoadFlyingData(c_strPath.c_str()));	// silently
	std::string strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(strErr.find("CFlyingManager::RegisterFlyingData - Already exists flying data named [" + c_strPath + "]"), std::string::npos);
	// The second search starts one character after the first hit and must find nothing. Two calls
	// were refused but only one may log, which shows that LoadFlyingData stays silent about a
	// duplicate.
	EXPECT_EQ(strErr.find("Already exists", strErr.find("Already exists") + 1), std::string::npos) << strErr;
	EXPECT_EQ(dwAgain, dwID);
	EXPECT_EQ(m_pkManager->GetFlyingDataCount(), 1u);

	// A file that does not load: an error line for the registration, the trace log for the load.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(m_pkManager->RegisterFlyingData("d:/vesk work/effect/missing.msf", &dwAgain));
	EXPECT_FALSE(m_pkManager->LoadFlyingData("d:/vesk work/effect/missing.msf"));
	strErr = testing::internal::GetCapturedStderr();
	const std::string c_strLine = "CEffectManager::RegisterFlyingData d:/vesk work/effect/missing.msf - Failed to load flying data file";
	// This has to be an ASSERT. Without a first hit, npos + 1 wraps to 0, the search below would
	// run over the whole text again, find nothing and pass.
	ASSERT_NE(strErr.find(c_strLine), std::string::npos) << strErr;
	EXPECT_EQ(strErr.find(c_strLine, strErr.find(c_strLine) + 1), std::string::npos) << strErr;
	// Neither failed load leaves an entry behind, so the arrow is still the only data.
	EXPECT_EQ(m_pkManager->GetFlyingDataCount(), 1u);
}

TEST_F(FlyingManagerTest, OneFileCannotServeTwoIndicesAndTheFirstRecipeStays)
{
	const std::string c_strArrow = Write("arrow.msf", FlyWriter::MakeArrow());
	const std::string c_strBolt  = Write("bolt.msf", FlyWriter::SFlyingData{});
	EXPECT_TRUE(m_pkManager->RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_NORMAL, c_strArrow.c_str()));
	testing::internal::CaptureStderr();
	// The arrow file was registered through index 1, and registering by index goes through the
	// same once-per-file rule. Index 2 is therefore refused, with the load error naming both index
	// and file, and gets no recipe.
	EXPECT_FALSE(m_pkManager->RegisterIndexFlyData(2, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE, c_strArrow.c_str()));
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CFlyingManager::RegisterIndexFlyData(dwIndex=2, c_szFileName=" + c_strArrow + ") - Failed to load flying data file"),
	          std::string::npos) << c_strErr;
	EXPECT_EQ(m_pkManager->GetIndexFlyData(2), nullptr);

	// Another file under a used index loads, but the recipe of the index stays the first one.
	EXPECT_TRUE(m_pkManager->RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_FIRE_CRACKER, c_strBolt.c_str()));
	ASSERT_NE(m_pkManager->GetIndexFlyData(1), nullptr);
	// Type and id are checked together: a replaced recipe would show the fire cracker type and the
	// id of bolt.msf.
	EXPECT_EQ(m_pkManager->GetIndexFlyData(1)->byType, CFlyingManager::INDEX_FLY_TYPE_NORMAL);
	EXPECT_EQ(m_pkManager->GetIndexFlyData(1)->dwID, GetFlyingFileID(c_strArrow));

	// The effect module's "RegisterIndexedFlyData" reaches the same registry.
	const std::string c_strSpark = Write("spark.msf", FlyWriter::SFlyingData{});
	// The registry is reached through its global instance. The pointer is tested first because the
	// accessor on the next line is used without a check.
	ASSERT_NE(IEffectFlyingRegistry::InstancePtr(), nullptr);
	EffectFlyingRegistry().RegisterIndexFlyData(9, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE, c_strSpark.c_str());
	// The result of the registration is not looked at, so the recipe is read back from the manager
	// to prove that the call arrived there.
	ASSERT_NE(m_pkManager->GetIndexFlyData(9), nullptr);
	EXPECT_EQ(m_pkManager->GetIndexFlyData(9)->byType, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE);
}

TEST_F(FlyingManagerTest, IndexedLaunchesByRecipe)
{
	// All four recipes use the same default data, but each needs a file name of its own because
	// one file cannot serve two indices.
	FlyWriter::SFlyingData k;
	const std::string c_strPath = Write("fly.msf", k);
	ASSERT_TRUE(m_pkManager->RegisterIndexFlyData(10, CFlyingManager::INDEX_FLY_TYPE_NORMAL, c_strPath.c_str()));
	ASSERT_TRUE(m_pkManager->RegisterIndexFlyData(11, CFlyingManager::INDEX_FLY_TYPE_FIRE_CRACKER, Write("cracker.msf", k).c_str()));
	ASSERT_TRUE(m_pkManager->RegisterIndexFlyData(12, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE, Write("auto.msf", k).c_str()));
	// Type 7 is none of the three named types. Registration accepts it all the same, and only the
	// launch ignores it, without an error line.
	ASSERT_TRUE(m_pkManager->RegisterIndexFlyData(13, 7, Write("other.msf", k).c_str()));
	CTestActor kShooter(1, SVector3(1000.0f, -2000.0f, 30.0f), 40.0f);
	CTestActor kTarget(2, SVector3(1500.0f, -2000.0f, 30.0f), 40.0f);
	// Only the type 1 launch is checked against the facing; the other types aim at the target
	// actor.
	kShooter.SetRotationZ(180.0f);

	struct SCase
	{
		const char* c_szName;
		uint32_t    dwIndex;
		bool        bWithTarget;
		size_t      uCreated;
		const char* c_szError;	// a line that must appear, or null for none
		// Read only for cases that create a flight, so the refused cases leave it empty.
		SVector3    v3Start;
	};
	// The start heights show the offset of each recipe over the shooter's z of 30: type 0 starts
	// at 30 itself, type 2 at 130, which is 100 above, and type 1 at 230, which is 200 above. The
	// x and y stay those of the shooter.
	const SCase c_akCases[] = {
		{"an index never registered", 99, true, 0, "CFlyingManager::CreateIndexedFly(dwIndex=99) - Not registered index", {}},
		{"type 0 at the target", 10, true, 1, nullptr, SVector3(1000.0f, -2000.0f, 30.0f)},
		{"type 0 without a target", 10, false, 0, "CFlyingManager::CreateIndexedFly(dwIndex=10) - No target actor", {}},
		{"type 2 from above", 12, true, 1, nullptr, SVector3(1000.0f, -2000.0f, 130.0f)},
		{"type 2 without a target", 12, false, 0, "CFlyingManager::CreateIndexedFly(dwIndex=12) - No target actor", {}},
		{"type 1 needs no target", 11, false, 1, nullptr, SVector3(1000.0f, -2000.0f, 230.0f)},
		{"an unknown type launches nothing", 13, true, 0, nullptr, {}},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		// Emptying the list first makes the count below the number launched by this case alone,
		// and makes instance 0 its flight.
		m_pkManager->DestroyFlyInstances();
		testing::internal::CaptureStderr();
		m_pkManager->CreateIndexedFly(c.dwIndex, &kShooter, c.bWithTarget ? &kTarget : nullptr);
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		// Fatal on purpose, since the code below reads instance 0 and must not do so on an empty
		// list.
		ASSERT_EQ(m_pkManager->GetInstanceCount(), c.uCreated);
		if (c.c_szError)
			EXPECT_NE(c_strErr.find(c.c_szError), std::string::npos) << c_strErr;
		else
			EXPECT_EQ(c_strErr.find("SYSERR"), std::string::npos) << c_strErr;
		if (!c.uCreated)
			continue;
		CFlyingInstance* pkFly = m_pkManager->GetInstance(0);
		EXPECT_EQ(pkFly->GetPosition(), c.v3Start);
		if (c.dwIndex == 11)
		{
			// A random point ahead of the shooter's facing (180 - 90 = 90 degrees, +-30), 2000 to
			// 5000 away and 1000 to 2500 higher than the shooter.
			const SVector3 c_v3Aim = pkFly->GetTarget().GetLastPosition() - kShooter.GetPosition();
			EXPECT_TRUE(pkFly->GetTarget().IsPosition());
			// The distance is measured on the ground plane, apart from the height. It is rebuilt
			// from rounded float coordinates, hence the half unit of slack at both ends.
			const float c_fFlat = std::hypot(c_v3Aim.x, c_v3Aim.y);
			EXPECT_GE(c_fFlat, 2000.0f - 0.5f);
			EXPECT_LE(c_fFlat, 5000.0f + 0.5f);
			EXPECT_GE(c_v3Aim.z, 1000.0f);
			EXPECT_LE(c_v3Aim.z, 2500.0f);
			// With z set to 0 only the heading counts. The vector (0, 1, 0) is the 90 degree
			// direction, and the extra 0.01 covers rounding at the 30 degree limit.
			EXPECT_LE(AngleBetween(SVector3(c_v3Aim.x, c_v3Aim.y, 0.0f), SVector3(0.0f, 1.0f, 0.0f)), 30.01f);
		}
		else
		{
			EXPECT_TRUE(pkFly->GetTarget().IsObject());
			// The actor is converted to the interface first, so that both sides are compared as
			// pointers to the same base.
			EXPECT_EQ(pkFly->GetTarget().GetObject(), static_cast<IFlyTargetableObject*>(&kTarget));
		}
	}
	m_pkManager->DestroyFlyInstances();
	testing::internal::CaptureStderr();
	// A missing shooter is refused even though index 10 is registered and a target is given.
	m_pkManager->CreateIndexedFly(10, nullptr, &kTarget);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("No start actor"), std::string::npos);
	EXPECT_EQ(m_pkManager->GetInstanceCount(), 0u);
}

TEST_F(FlyingManagerTest, EndedFlightsLeaveTheListInPlaceAndTheRestKeepOrder)
{
	FlyWriter::SFlyingData kShort;
	// At 400 units a second a step of 0.125 s covers 50 units, which is past the short range of 40
	// and far below the long range of 4000.
	kShort.fInitialVelocity = 400.0f;
	kShort.fRange           = 40.0f;	// one 50-unit step ends it
	FlyWriter::SFlyingData kLong = kShort;
	kLong.fRange = 4000.0f;
	uint32_t dwShort = 0, dwLong = 0;
	ASSERT_TRUE(m_pkManager->RegisterFlyingData(Write("short.msf", kShort).c_str(), &dwShort));
	ASSERT_TRUE(m_pkManager->RegisterFlyingData(Write("long.msf", kLong).c_str(), &dwLong));

	// The aim point is 100000 units away, so no flight can arrive in one step and only the range
	// ends it.
	const CFlyTarget c_kAhead(SVector3(0.0f, -100000.0f, 0.0f));
	// Long and short alternate, so each flight that is removed has a survivor right behind it. A
	// walk that advanced after erasing would pass over that survivor.
	for (uint32_t dwID : {dwLong, dwShort, dwLong, dwShort, dwLong})
		ASSERT_NE(m_pkManager->CreateFlyInstance(dwID, SVector3(0.0f, 0.0f, 0.0f), c_kAhead, false), nullptr);
	ASSERT_EQ(m_pkManager->GetInstanceCount(), 5u);
	Step(0.125f);
	ASSERT_EQ(m_pkManager->GetInstanceCount(), 3u);
	// The ids count up from 0 in launch order. Flights 1 and 3 were the short ones, so 0, 2 and 4
	// must remain in that order.
	EXPECT_EQ(m_pkManager->GetInstance(0)->GetID(), 0u);
	EXPECT_EQ(m_pkManager->GetInstance(1)->GetID(), 2u);
	EXPECT_EQ(m_pkManager->GetInstance(2)->GetID(), 4u);

	// An unregistered id takes nothing from the pool; cleared instances are reused.
	const uint32_t c_dwCreated = m_pkManager->GetCreatedInstanceCount();
	EXPECT_EQ(m_pkManager->CreateFlyInstance(12345, SVector3(), c_kAhead, false), nullptr);
	EXPECT_EQ(m_pkManager->GetCreatedInstanceCount(), c_dwCreated);
	EXPECT_NE(m_pkManager->CreateFlyInstance(dwLong, SVector3(), c_kAhead, false), nullptr);
	EXPECT_EQ(m_pkManager->GetCreatedInstanceCount(), c_dwCreated);
	// The new flight joins at the end of the list. Its id is 5, directly after 0 to 4, so the
	// refused launch used up no id either.
	EXPECT_EQ(m_pkManager->GetInstance(3)->GetID(), 5u);
}

TEST_F(FlyingManagerTest, ClearingDropsInstancesThenDataAndTheMapLink)
{
	uint32_t dwID = 0;
	ASSERT_TRUE(m_pkManager->RegisterFlyingData(Write("arrow.msf", FlyWriter::MakeArrow()).c_str(), &dwID));
	CGridWorld kWorld;
	// The manager keeps a plain pointer to this local world, so the link has to be gone before the
	// test returns.
	m_pkManager->SetMapLink(&kWorld);
	CTestActor kTarget(2, SVector3(0.0f, -500.0f, 0.0f), 40.0f);
	for (int i = 0; i < 3; ++i)
		m_pkManager->CreateFlyInstance(dwID, SVector3(), CFlyTarget(&kTarget), true);
	// Each flight that homes on the actor is counted by the actor as a targeter, three launches
	// giving three.
	EXPECT_EQ(kTarget.GetFlyTargeterCount(), 3u);

	// This clears the flights and releases their hold on the target, but the registered data and
	// the map link stay for the next launch.
	m_pkManager->DestroyFlyInstances();
	EXPECT_EQ(m_pkManager->GetInstanceCount(), 0u);
	EXPECT_EQ(kTarget.GetFlyTargeterCount(), 0u);
	EXPECT_EQ(m_pkManager->GetFlyingDataCount(), 1u);
	EXPECT_EQ(m_pkManager->GetMapLink(), &kWorld);

	// One live flight is put back so that the full clearing has an instance to drop as well as
	// data.
	m_pkManager->CreateFlyInstance(dwID, SVector3(), CFlyTarget(&kTarget), true);
	m_pkManager->DeleteAllInstances();
	EXPECT_EQ(m_pkManager->GetInstanceCount(), 0u);
	EXPECT_EQ(m_pkManager->GetFlyingDataCount(), 0u);
	EXPECT_EQ(m_pkManager->GetMapLink(), nullptr);
	EXPECT_EQ(m_pkManager->CreateFlyInstance(dwID, SVector3(), CFlyTarget(&kTarget), true), nullptr);
	// Nothing is expected of these calls beyond returning normally with no flights, no data and no
	// map link.
	m_pkManager->Update();
	m_pkManager->Render();
}

TEST_F(FlyingManagerTest, TheOwnerDropReachesOnlyItsOwnFlights)
{
	uint32_t dwID = 0;
	ASSERT_TRUE(m_pkManager->RegisterFlyingData(Write("arrow.msf", FlyWriter::MakeArrow()).c_str(), &dwID));
	CRecordingHandler kHandler;
	// The owner is held by pointer so that it can be destroyed in the middle of the test while its
	// flight is still in the air.
	auto pkOwner = std::make_unique<CTestActor>(1, SVector3(), 40.0f);
	CTestActor kOther(2, SVector3(100.0f, 0.0f, 0.0f), 40.0f);
	const CFlyTarget c_kAhead(SVector3(0.0f, -100000.0f, 0.0f));
	CFlyingInstance* pkMine   = m_pkManager->CreateFlyInstance(dwID, SVector3(), c_kAhead, false);
	CFlyingInstance* pkTheirs = m_pkManager->CreateFlyInstance(dwID, SVector3(), c_kAhead, false);
	ASSERT_TRUE(pkMine && pkTheirs);
	pkMine->SetOwner(pkOwner.get());
	pkMine->SetEventHandler(&kHandler);
	pkTheirs->SetOwner(&kOther);
	// Dropping a null owner must match no flight, so the owner set above is still there.
	m_pkManager->DropOwner(nullptr);
	EXPECT_EQ(pkMine->GetOwner(), pkOwner.get());
	pkOwner.reset();
	// Destroying the actor alone has to clear the pointer, as the test makes no DropOwner call for
	// it. The event handler is kept apart from the owner and survives.
	EXPECT_EQ(pkMine->GetOwner(), nullptr);
	EXPECT_EQ(pkMine->GetEventHandler(), &kHandler);
	EXPECT_EQ(pkTheirs->GetOwner(), &kOther);
	// The flights still point to kHandler and kOther, which are locals, so they are ended before
	// those go out of scope.
	m_pkManager->DestroyFlyInstances();
}
