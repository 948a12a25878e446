// The miniMap module over a mini-map without a map: the atlas window's reference, both kinds of
// argument errors, the neutral answers and the constants.
#include "tests/script/ScriptTestEnvironment.h"
#include "world/PythonMiniMap.h"
#include "world/PythonMiniMapModule.h"

#include <gtest/gtest.h>

// Defines the hook that the script environment declares; without it the "import miniMap" in SetUp
// would find no module.
void k4test::RegisterTestModules()
{
	initminiMap();
}

namespace
{
	class MiniMapModule : public testing::Test
	{
	protected:
		void SetUp() override
		{
			k4test::Launcher();
			ASSERT_TRUE(k4test::Run("import miniMap, sys"));
		}
		// Scripts never receive this object: the module's functions find it themselves, and the
		// tests read their effects back from it.
		CPythonMiniMap m_kMiniMap;
	};
}

TEST_F(MiniMapModule, TheAtlasWindowIsHeldUntilUnregisteredOrDestroyed)
{
	// Counts are taken relative to base, so the references held by the script itself cancel out.
	// Registering the same window twice must hold it once. Registering w over v must release v,
	// which gives (1, 0). The last window has no name in the script, so the mini-map's reference
	// alone keeps it alive through the collection.
	ASSERT_TRUE(k4test::Run(
		"class Window:\n"
		"    shown = 0\n"
		"    def Show(self): Window.shown += 1\n"
		"w = Window()\n"
		"base = sys.getrefcount(w)\n"
		"miniMap.RegisterAtlasWindow(w)\n"
		"miniMap.RegisterAtlasWindow(w)\n"
		"held = sys.getrefcount(w) - base\n"
		"miniMap.UnregisterAtlasWindow()\n"
		"after_unregister = sys.getrefcount(w) - base\n"
		"miniMap.RegisterAtlasWindow(w)\n"
		"miniMap.Destroy()\n"
		"after_destroy = sys.getrefcount(w) - base\n"
		"v = Window()\n"
		"miniMap.RegisterAtlasWindow(v)\n"
		"miniMap.RegisterAtlasWindow(w)\n"
		"replaced = sys.getrefcount(w) - base, sys.getrefcount(v) - base\n"
		"miniMap.RegisterAtlasWindow(Window())\n"
		"import gc; gc.collect()\n"));
	EXPECT_EQ(k4test::Global("held"), "1");
	EXPECT_EQ(k4test::Global("after_unregister"), "0");
	EXPECT_EQ(k4test::Global("after_destroy"), "0");
	EXPECT_EQ(k4test::Global("replaced"), "(1, 0)");
	// A window whose only holder is the mini-map stays alive until it is released.
	EXPECT_NE(m_kMiniMap.GetAtlasWindow(), nullptr);
	ASSERT_TRUE(k4test::Run("miniMap.UnregisterAtlasWindow()"));
	EXPECT_EQ(m_kMiniMap.GetAtlasWindow(), nullptr);
}

TEST_F(MiniMapModule, ArgumentErrorsRaiseOrAnswerNoneByMethod)
{
	struct SCase
	{
		const char* c_szCall;
		bool        bRaises;
	};
	// The first three calls raise TypeError, the rest answer None. Both groups mix wrong types
	// with missing arguments, so the outcome depends on the method, not on the kind of error.
	const SCase c_akCases[] = {
		{"miniMap.SetScale('x')", true},        {"miniMap.SetCenterPosition(1.0)", true}, {"miniMap.GetInfo()", true},
		{"miniMap.SetMiniMapSize('a', 1.0)", false}, {"miniMap.Update(1.0)", false},     {"miniMap.Render()", false},
		{"miniMap.RenderAtlas('x', 1.0)", false}, {"miniMap.GetAtlasInfo(1.0)", false},  {"miniMap.SetAtlasScale(None)", false},
		{"miniMap.AddWayPoint(1, 2.0, 3.0)", false}, {"miniMap.RemoveWayPoint('x')", false}, {"miniMap.RegisterAtlasWindow()", false},
		{"miniMap.GetGuildAreaID(1.0)", false},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// "raised" becomes a tuple with the result's repr when the call returns, or the plain word
		// TypeError. Only that exception is caught; any other would leave the script.
		const std::string c_strScript = std::string("try:\n    r = ") + c_rk.c_szCall + "\n    raised = 'no', repr(r)\nexcept TypeError:\n    raised = 'TypeError'\n";
		ASSERT_TRUE(k4test::Run(c_strScript)) << c_rk.c_szCall;
		EXPECT_EQ(k4test::Global("raised"), c_rk.bRaises ? "TypeError" : "('no', 'None')") << c_rk.c_szCall;
	}
}

TEST_F(MiniMapModule, NeutralAnswersWithoutAMapAndTheConstants)
{
	// The guild question also passes a negative and a NaN coordinate, which must give the neutral
	// -1. The visible state is read between Show and Hide, so it has to be True.
	ASSERT_TRUE(k4test::Run(
		"size = miniMap.GetAtlasSize()\n"
		"info = miniMap.GetInfo(64.0, 64.0)\n"
		"atlas = miniMap.GetAtlasInfo(1.0, 1.0)\n"
		"guild = miniMap.GetGuildAreaID(-5.0, float('nan'))\n"
		"miniMap.AddWayPoint(3, 10.0, 20.0, 'wp')\n"
		"miniMap.AddWayPoint(3, 99.0, 99.0, 'again')\n"
		"miniMap.Show(); shown = miniMap.isShow(); miniMap.Hide()\n"
		"miniMap.SetScale(10.0)\n"
		"types = [miniMap.TYPE_OPC, miniMap.TYPE_OPCPVP, miniMap.TYPE_OPCPVPSELF, miniMap.TYPE_NPC, miniMap.TYPE_MONSTER,\n"
		"         miniMap.TYPE_WARP, miniMap.TYPE_WAYPOINT, miniMap.TYPE_PARTY, miniMap.TYPE_EMPIRE]\n"
		"methods = len([n for n in dir(miniMap) if callable(getattr(miniMap, n))])\n"));
	EXPECT_EQ(k4test::Global("size"), "(False, 0, 0)");
	EXPECT_EQ(k4test::Global("info"), "(0, '', 0, 0, 0)");
	EXPECT_EQ(k4test::Global("atlas"), "(0, '', 0, 0, 0, 0)");
	EXPECT_EQ(k4test::Global("guild"), "-1");
	EXPECT_EQ(k4test::Global("shown"), "True");
	EXPECT_EQ(k4test::Global("types"), "[0, 1, 2, 3, 4, 5, 6, 7, 8]");
	// Counts every callable of the module, so adding or removing a method means changing this
	// number.
	EXPECT_EQ(k4test::Global("methods"), "28");
	// The script asked for 10.0, and the scale stops at its upper limit of 4.0.
	EXPECT_FLOAT_EQ(m_kMiniMap.GetScale(), 4.0f);
	// The second AddWayPoint used the same id 3, so it adds nothing and the first name stays. Type
	// 6 is TYPE_WAYPOINT in the list above.
	ASSERT_EQ(m_kMiniMap.GetWayPoints().size(), 1u);
	EXPECT_EQ(m_kMiniMap.GetWayPoints()[0].m_strName, "wp");
	EXPECT_EQ(m_kMiniMap.GetWayPoints()[0].m_byType, 6);
}
