// The k4actor program: what it writes loads through the client's own readers (loose files,
// read from the working folder), and bad command lines fail.
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(ActorTool, WritesADefinitionAMotionListAndMotionData)
{
	// The path comes in as a build-time macro; holding it in a std::string lets each command line
	// be joined with +.
	const std::string c_strTool = K4ACTOR_PATH;
	ASSERT_EQ(std::system((c_strTool + " race wolf.msm wolf.gr2 w/ wolf.gr2 --smoke 2 none.mse --hair h.gr2 h.dds hd.dds").c_str()), 0);
	// The options come back in the checks below: the 2 as the duration, --loop and --attack as the
	// two motion flags.
	ASSERT_EQ(std::system((c_strTool + " motion wait.msd wait.msa 2 --loop 0.5 1.5 --attack --events e.mse f.msf").c_str()), 0);
	// Each motion takes four arguments: mode, name, file and weight. The 60 given for RUN is read
	// back as byPercentage.
	ASSERT_EQ(std::system((c_strTool + " motlist motlist.txt GENERAL WAIT wait.msd 40 GENERAL RUN wait.msd 60").c_str()), 0);
	// Each of these lines ends too early: a motion without file and weight, --loop without its two
	// times, --hair with one name instead of three. Only the exit status counts, so the error text
	// is discarded.
	EXPECT_NE(std::system((c_strTool + " motlist bad.txt GENERAL WAIT 2> /dev/null").c_str()), 0);
	EXPECT_NE(std::system((c_strTool + " motion bad.msd a.msa 1 --loop 2> /dev/null").c_str()), 0);
	EXPECT_NE(std::system((c_strTool + " race bad.msm a b c --hair h 2> /dev/null").c_str()), 0);
	{
		CUldaPackManager kPacks;
		CRaceManager     kRaces;
		CRaceData* pkRace = CRaceData::New();
		testing::internal::CaptureStderr();
		EXPECT_FALSE(pkRace->LoadRaceData("wolf.msm"));	// no effect manager: the smoke effect cannot register
		EXPECT_NE(testing::internal::GetCapturedStderr().find("CRaceData::RegisterEffect2(none.mse) ERROR"), std::string::npos);
		// The failed effect leaves the race object usable, so the motion list is loaded into the
		// same one.
		ASSERT_TRUE(kRaces.LoadMotionList(pkRace, "", "motlist.txt"));
		CRaceMotionData* pkWait = nullptr;
		ASSERT_TRUE(pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WAIT, 0, &pkWait));
		EXPECT_TRUE(pkWait->IsLoopMotion());
		EXPECT_TRUE(pkWait->isAttackingMotionData());
		EXPECT_EQ(pkWait->GetMotionEvents().size(), 9u);
		EXPECT_FLOAT_EQ(pkWait->GetMotionDuration(), 2.0f);
		const CRaceData::TMotionVector* pkRun = nullptr;
		ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_RUN, &pkRun));
		EXPECT_EQ((*pkRun)[0].byPercentage, 60);
		CRaceData::Delete(pkRace);
	}
	ClearTextFileLoaderCache();
}
