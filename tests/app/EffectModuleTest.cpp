// The effect module in the real client: its script suite over every method, with effect files
// from the effect writer in the root archive (bare names: the root archive holds those).
#include "ClientTestSupport.h"

#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace client_test;
namespace fs = std::filesystem;

// Builds an effect script and its ring mesh in memory, packs them with the suite script and runs
// the client once. The exit code, the suite's result file and the error log then each have to
// agree.
TEST(EffectModule, SuiteCallsEveryMethodInTheClient)
{
	fs::create_directories("run/home");
	// Later relative paths resolve inside run, so "home" below means run/home.
	fs::current_path("run");
	EffectWriter::SScript    kScript;
	EffectWriter::SMeshGroup kMesh;
	kScript.fRadius       = 100.0f;
	// Must match the name the mesh is packed under below.
	kMesh.strMeshFileName = "ring.mde";
	kMesh.iLoopCount      = 0;
	kMesh.vecElements.resize(1);
	kScript.vecMeshes.push_back(kMesh);
	const std::vector<uint8_t> c_vecMesh = EffectWriter::WriteMesh({EffectWriter::MakeRingMesh("ring.tga", 8, 50.0f, 80.0f, 4, 0.1f)},
	                                                               EffectWriter::MESH_LAYOUT_MDEDATA002);
	const std::string c_strSuite = ReadSuiteScript("effect_suite.py");
	ASSERT_TRUE(BuildPacks(c_strSuite, {{"ring.mse", EffectWriter::WriteScript(kScript)},
	                                    {"ring.mde", std::string(c_vecMesh.begin(), c_vecMesh.end())}}))
	    << ReadText("run.out");
	EXPECT_EQ(RunCommand("HOME=" + fs::absolute("home").string() + " " + K4_CLIENT_PROGRAM), 0) << ReadText("syserr.txt") << ReadText("run.out");
	const std::string c_strResult = ReadText("effect-suite.txt");
	// The whole text must match and the count cannot start with 0, so "0 passed, 0 failed" or an
	// empty result fails too.
	EXPECT_TRUE(std::regex_match(c_strResult, std::regex("[1-9][0-9]* passed, 0 failed\n"))) << c_strResult << ReadText("syserr.txt");
	EXPECT_EQ(ReadText("syserr.txt").find("effect suite:"), std::string::npos) << ReadText("syserr.txt");
	// These two errors are required: missing.mse is not among the files packed here.
	EXPECT_NE(ReadText("syserr.txt").find("CEffectManager::RegisterEffect - LoadScript(missing.mse) Error"), std::string::npos);
	EXPECT_NE(ReadText("syserr.txt").find("CEffectManager::CreateEffectInstance - NO DATA :"), std::string::npos);
}
