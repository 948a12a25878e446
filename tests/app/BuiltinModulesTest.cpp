// The client registers its 37 built-in modules in its fixed order before "system" runs.
#include "ScriptTestEnvironment.h"
#include "app/PythonBuiltinModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

TEST(RunMain, SystemScriptRunsWithEveryBuiltinModule)
{
	k4test::Launcher();
	// The assignment runs only if the import line before it raised nothing, so finding ran as
	// "yes" afterwards shows that the six modules named there could be imported.
	k4test::WriteFile("system", "import app, dbg, pack, profiler, switchbot, ServerStateChecker\nran = 'yes'\n");
	EXPECT_TRUE(RunMain("", RegisterBuiltinModules));
	EXPECT_EQ(k4test::Global("ran"), "yes");
	const char* c_aszModules[] = {"pack", "dbg", "ime", "grp", "grpImage", "grpText", "wndMgr", "app", "systemSetting", "chr",
		"chrmgr", "player", "item", "nonplayer", "exchange", "chat", "textTail", "net", "miniMap", "profiler", "event", "effect",
		"fly", "snd", "eventMgr", "shop", "skill", "quest", "background", "messenger", "cube_renewal", "safebox", "guild",
		"ServerStateChecker", "renderTarget", "touch", "switchbot"};
	ASSERT_EQ(std::size(c_aszModules), 37u);
	// The module registry keeps insertion order: the built-in modules appear in the client's order.
	std::vector<std::string> kWant(std::begin(c_aszModules), std::end(c_aszModules)), kSeen;
	PyObject*  poKey = nullptr;
	PyObject*  poValue = nullptr;
	Py_ssize_t iPos = 0;
	// PyDict_Next hands out borrowed references, so nothing is released here, and the dictionary
	// must not change during the walk. Modules outside the wanted list, such as the interpreter's
	// own, are passed over.
	while (PyDict_Next(PyImport_GetModuleDict(), &iPos, &poKey, &poValue))
	{
		const char* c_szKey = PyUnicode_Check(poKey) ? PyUnicode_AsUTF8(poKey) : nullptr;
		if (c_szKey && std::find(kWant.begin(), kWant.end(), c_szKey) != kWant.end())
			kSeen.emplace_back(c_szKey);
	}
	// One comparison covers presence and order: a missing module shortens kSeen, and one
	// registered early or late shifts its place.
	EXPECT_EQ(kSeen, kWant);
}
