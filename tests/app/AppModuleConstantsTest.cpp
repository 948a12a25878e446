// The app module's integer constants: every name once, the scan codes of the key table under
// their script names, and a module that receives them all.
#include "app/AppModuleConstants.h"

#include "ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

// Folds the table into a map by name, so that duplicates show up while filling it and values can
// then be looked up in any order; the fixed indexes check the order of the table itself.
TEST(AppModuleConstants, EveryNameOnceWithItsValue)
{
	size_t nCount = 0;
	const SAppModuleConstant* c_pkConstants = GetAppModuleConstants(&nCount);
	// Stops the test on a wrong count, since the checks below index up to entry 190.
	ASSERT_EQ(nCount, 191u);
	std::map<std::string, int> kValues;
	for (size_t i = 0; i < nCount; ++i)
	{
		// emplace refuses a name already in the map, so a duplicate fails here under its own name
		// and the first value stays.
		EXPECT_TRUE(kValues.emplace(c_pkConstants[i].c_szName, c_pkConstants[i].iValue).second) << c_pkConstants[i].c_szName;
		if (std::string(c_pkConstants[i].c_szName).rfind("DIK_", 0) == 0)
		{
			EXPECT_NE(c_pkConstants[i].iValue, 0) << c_pkConstants[i].c_szName;	// found in the key table
		}
	}
	EXPECT_EQ(std::string(c_pkConstants[0].c_szName), "INFO_ITEM");
	EXPECT_EQ(std::string(c_pkConstants[14].c_szName), "DIK_ESCAPE");
	EXPECT_EQ(std::string(c_pkConstants[128].c_szName), "DIK_OEM");
	EXPECT_EQ(std::string(c_pkConstants[190].c_szName), "OPENID_TEST");

	const std::map<std::string, int> c_kExpected = {
		{"INFO_ITEM", 2}, {"INFO_ACTOR", 0}, {"INFO_TEXTTAIL", 3}, {"DEGREE_DIRECTION_LEFT", 2},
		{"VK_LEFT", 37}, {"VK_DELETE", 46},
		{"DIK_ESCAPE", 1}, {"DIK_ESC", 1}, {"DIK_0", 11}, {"DIK_LALT", 56}, {"DIK_RALT", 184}, {"DIK_PGUP", 201},
		{"DIK_PGDN", 209}, {"DIK_OEM", 86}, {"DIK_PAUSE", 197}, {"DIK_NUMPADENTER", 156}, {"DIK_APPS", 221},
		{"NORMAL", 0}, {"SELL", 10}, {"HVSIZE", 14},
		{"CAMERA_TO_POSITIVE", 1}, {"CAMERA_TO_NEGATIVE", -1}, {"CAMERA_STOP", 0},
		{"ENABLE_SWITCHBOT", 1}, {"__BL_MOUSE_WHEEL_TOP_WINDOW__", 1},
		{"ENABLE_CONQUEROR_LEVEL", 0}, {"ENABLE_MOUSEWHEEL_EVENT", 0}, {"ENABLE_SORT_INVEN", 0},
		{"ENABLE_ENERGY_SYSTEM", 0}, {"USE_OPENID", 0}, {"OPENID_TEST", 0},
	};
	for (const auto& c_rkPair : c_kExpected)
		EXPECT_EQ(kValues[c_rkPair.first], c_rkPair.second) << c_rkPair.first;
	int iZeroFlags = 0;
	// Covers the last 44 entries, indexes 147 to 190; each comparison adds 1 for a zero value and
	// 0 otherwise.
	for (size_t i = 191 - 44; i < nCount; ++i)
		iZeroFlags += c_pkConstants[i].iValue == 0;
	EXPECT_EQ(iZeroFlags, 6);
}

TEST(AppModuleConstants, ModuleReceivesEveryConstant)
{
	// Comes first because creating a module needs a running interpreter.
	k4test::Launcher();
	static PyMethodDef s_akNoMethods[] = {{nullptr, nullptr, 0, nullptr}};
	PyObject* poModule = K4Py_InitModule("appconstants", s_akNoMethods);
	ASSERT_NE(poModule, nullptr);
	AddAppModuleConstants(poModule);
	// The five names left out are those Python itself gives a module. They are listed in full
	// because constants such as __HIGHLIGHT_SYSTEM__ also begin with underscores and must be
	// counted.
	ASSERT_TRUE(k4test::Run("import appconstants as m\n"
		"names = [n for n in dir(m) if n not in ('__doc__', '__loader__', '__name__', '__package__', '__spec__')]\n"
		"r = (len(names), m.DIK_ESC, m.DIK_RALT, m.CAMERA_TO_NEGATIVE, m.__HIGHLIGHT_SYSTEM__, m.ENABLE_ENERGY_SYSTEM)\n"));
	EXPECT_EQ(k4test::Global("r"), "(191, 1, 184, -1, 1, 0)");
}
