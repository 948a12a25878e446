// The sample cube window's reading of the cube's recipes (data/packsrc/root/cubewindow.py) over
// the real cube_renewal module: a recipe's item, count, materials up to the first empty vnum, cost,
// chance and group text; past the list the empty shape reads as no recipe.
#include "ScriptTestEnvironment.h"

#include "base/ByteReader.h"
#include "game/PythonCubeRenewal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	std::string SourceText(const char* c_szPath)
	{
		std::ifstream kFile(std::filesystem::path(K4_SOURCE_DIR) / c_szPath, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(kFile)), std::istreambuf_iterator<char>());
	}

	struct SRecipe
	{
		uint32_t                         dwVnum;
		uint32_t                         dwCount;
		std::vector<std::pair<int, int>> vecMaterials;	// (vnum, count), the rest of the 15 zero
		int32_t                          lCost;
		int32_t                          lChance;
		std::string                      strGroup;
	};

	std::vector<uint8_t> Entry(const SRecipe& c_rk)
	{
		std::vector<uint8_t> vecOut;
		CByteWriter kWriter(vecOut);
		for (int i = 0; i < 8; ++i)
			kWriter.WriteU8(0);
		kWriter.WriteU32(c_rk.dwVnum);
		kWriter.WriteU32(c_rk.dwCount);
		kWriter.WriteU8(1);
		for (size_t i = 0; i < 15; ++i)
			kWriter.WriteI32(i < c_rk.vecMaterials.size() ? c_rk.vecMaterials[i].first : 0);
		for (size_t i = 0; i < 15; ++i)
			kWriter.WriteI32(i < c_rk.vecMaterials.size() ? c_rk.vecMaterials[i].second : 0);
		kWriter.WriteI32(c_rk.lCost);
		kWriter.WriteI32(c_rk.lChance);
		std::vector<uint8_t> vecText(100, 0);
		std::memcpy(vecText.data(), c_rk.strGroup.data(), std::min<size_t>(c_rk.strGroup.size(), 99));
		kWriter.Write(vecText.data(), vecText.size());
		kWriter.WriteU8(0);
		kWriter.WriteU16(0);
		return vecOut;
	}

	// The sample's window modules loaded as its main script loads them.
	const char c_szLoad[] = R"(
import sys
def load_sample(name, text):
    module = type(sys)(name)
    sys.modules[name] = module
    exec(compile(text, name + '.py', 'exec'), module.__dict__)
    return module
load_sample('inventorywindow', inventorywindow_text)
cubewindow = load_sample('cubewindow', cubewindow_text)
)";
}

TEST(SampleCubeWindow, RecipesReadAsTheItemItsMaterialsCostChanceAndGroup)
{
	CPythonCubeRenewal kCube;
	// The second recipe's materials stop at the first empty vnum, though a count follows it.
	const std::vector<SRecipe> c_vecRecipes = {
		{19, 1, {{10, 1}, {27001, 3}}, 5000, 70, "Silahlar"},
		{11200, 2, {{27001, 9}, {0, 4}, {2000, 1}}, 0, 100, ""},
	};
	for (const SRecipe& c_rk : c_vecRecipes)
	{
		const std::vector<uint8_t> c_vecEntry = Entry(c_rk);
		ASSERT_TRUE(kCube.AddRecipe(c_vecEntry.data(), c_vecEntry.size()));
	}
	PyObject* poMain = k4test::Launcher().GetMainDict();
	for (const char* c_szName : {"inventorywindow", "cubewindow"})
	{
		PyObject* poText = PyUnicode_FromString(SourceText((std::string("data/packsrc/root/") + c_szName + ".py").c_str()).c_str());
		PyDict_SetItemString(poMain, (std::string(c_szName) + "_text").c_str(), poText);
		Py_XDECREF(poText);
	}
	ASSERT_TRUE(k4test::Run(c_szLoad));
	ASSERT_TRUE(k4test::Run("first = cubewindow.Recipe(0)\nsecond = cubewindow.Recipe(1)\npast = cubewindow.Recipe(2)"));
	EXPECT_EQ(k4test::Global("first"),
	          "{'vnum': 19, 'count': 1, 'materials': [(10, 1), (27001, 3)], 'cost': 5000, 'chance': 70, 'group': 'Silahlar'}");
	EXPECT_EQ(k4test::Global("second"), "{'vnum': 11200, 'count': 2, 'materials': [(27001, 9)], 'cost': 0, 'chance': 100, 'group': ''}");
	EXPECT_EQ(k4test::Global("past"), "{'vnum': 0, 'count': 0, 'materials': [], 'cost': 0, 'chance': 0, 'group': 'None'}");
	ASSERT_TRUE(k4test::Run("for name in ('cubewindow', 'inventorywindow'): del sys.modules[name]"));
}
