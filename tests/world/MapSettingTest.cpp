// "MapProperty.txt", "Setting.txt", the load sequence's environment path, and the map manager's
// load and environment registry.
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4map/MapWriter.h"
#include "world/EnvironmentData.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

namespace
{
	using MapWriter::SKeyLine;

	// A complete setting file as key lines. Most cases below change one key of it, so a refusal
	// can be traced to that key. The map size is 2 by 3 and not square, so a swap of x and y shows
	// in ValuesAndMatrices.
	std::vector<SKeyLine> SettingLines()
	{
		return {{"ScriptType", {"MapSetting"}}, {"ViewRadius", {"128"}}, {"CellScale", {"200"}}, {"HeightScale", {"0.5"}},
		        {"MapSize", {"2", "3"}},        {"TextureSet", {"a.txt"}}};
	}

	// Works on its own copy, so the caller's lines stay as they were. The key is compared letter
	// by letter: it has to be spelled as in SettingLines, and an unknown key returns the lines
	// unchanged without a complaint.
	std::vector<SKeyLine> Without(std::vector<SKeyLine> vecLines, const std::string& c_rstrKey)
	{
		std::erase_if(vecLines, [&](const SKeyLine& c_rk) { return c_rk.strKey == c_rstrKey; });
		return vecLines;
	}

	// Removes the old line before it inserts the new one, so the key stands in the file exactly
	// once, now at the front. With(SettingLines(), "MapSize", {"0", "2"}) gives "MapSize 0 2"
	// followed by the five other lines. Empty tokens leave a key without a value.
	std::vector<SKeyLine> With(std::vector<SKeyLine> vecLines, const std::string& c_rstrKey, std::vector<std::string> vecTokens)
	{
		vecLines = Without(vecLines, c_rstrKey);
		vecLines.insert(vecLines.begin(), SKeyLine{c_rstrKey, std::move(vecTokens)});
		return vecLines;
	}

	// Each test gets a fresh world, adds its files, calls Seal and only then loads. The maps are
	// locals of the test body, so they are gone before the world that serves their files.
	class MapSetting : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// SettingLines names a.txt, so without this file even the complete case would be
			// refused, as the case "missing texture set" is. The other two names serve the test of
			// the texture set folder.
			const std::string c_strEmptySet = MapWriter::TextureSetText({});
			m_kWorld.AddFile("textureset/a.txt", c_strEmptySet);
			m_kWorld.AddFile("textureset/snow.txt", c_strEmptySet);
			m_kWorld.AddFile("textureset/maps/m.txt", c_strEmptySet);
		}

		maptest::CMapWorld m_kWorld;
	};
}

TEST_F(MapSetting, TheSettingFileAndItsErrors)
{
	// bLoads and c_szError are independent: a case that loads can still have to report an error,
	// which means that the bad value is replaced or ignored and the map goes on.
	struct SCase
	{
		const char*           c_szName;
		std::vector<SKeyLine> vecLines;
		bool                  bLoads;
		const char*           c_szError;
	};
	// A missing key, a wrong script type, a radius outside 1..256 or an absent texture set refuses
	// the file. A bad map size, height scale, cell scale or environment line is only reported. The
	// radius limit is inclusive: 256 loads and 257 does not. Keys are reported in lower case
	// although the file spells them in mixed case.
	const SCase c_akCases[] = {
		{"complete", SettingLines(), true, ""},
		{"no scripttype", Without(SettingLines(), "ScriptType"), false, "FIND 'scripttype' - FAILED"},
		{"no viewradius", Without(SettingLines(), "ViewRadius"), false, "FIND 'viewradius' - FAILED"},
		{"no cellscale", Without(SettingLines(), "CellScale"), false, "FIND 'cellscale' - FAILED"},
		{"no heightscale", Without(SettingLines(), "HeightScale"), false, "FIND 'heightscale' - FAILED"},
		{"no mapsize", Without(SettingLines(), "MapSize"), false, "FIND 'mapsize' - FAILED"},
		{"no textureset", Without(SettingLines(), "TextureSet"), false, "FIND 'textureset' - FAILED"},
		{"script type in lower case", With(SettingLines(), "ScriptType", {"mapsetting"}), false, "Resourse Type ERROR"},
		{"view radius 0", With(SettingLines(), "ViewRadius", {"0"}), false, "VIEWRADIUS IS NOT GREATER THAN 0"},
		{"view radius -3", With(SettingLines(), "ViewRadius", {"-3"}), false, "VIEWRADIUS IS NOT GREATER THAN 0"},
		{"view radius 257", With(SettingLines(), "ViewRadius", {"257"}), false, "VIEWRADIUS(257) IS GREATER THAN 256"},
		{"view radius 256", With(SettingLines(), "ViewRadius", {"256"}), true, ""},
		{"map size 0", With(SettingLines(), "MapSize", {"0", "2"}), true, "MAPSIZE(0, 2) IS NOT IN 1..256"},
		{"map size 257", With(SettingLines(), "MapSize", {"257", "1"}), true, "MAPSIZE(257, 1) IS NOT IN 1..256"},
		{"missing texture set", With(SettingLines(), "TextureSet", {"missing.txt"}), false, "LOAD TEXTURE SET(textureset\\missing.txt) ERROR"},
		{"environment without a name", With(SettingLines(), "Environment", {}), true, "Failed to load environment data"},
		{"height scale nan", With(SettingLines(), "HeightScale", {"nan"}), true, "HEIGHTSCALE nan IS NOT A FINITE NUMBER, 0 used"},
		{"height scale past the float range", With(SettingLines(), "HeightScale", {"1e999"}), true, "HEIGHTSCALE 1e999 IS NOT A FINITE NUMBER"},
		{"height scale of heights past the world", With(SettingLines(), "HeightScale", {"1e38"}), true,
		 "HEIGHTSCALE 1e38 MAKES HEIGHTS BEYOND 2000000000, 0 used"},
		{"cell scale -200", With(SettingLines(), "CellScale", {"-200"}), true, "CELLSCALE -200 IS NOT 200, the cell stays 200 units"},
		{"cell scale of a word", With(SettingLines(), "CellScale", {"wide"}), true, "CELLSCALE wide IS NOT 200"},
	};
	// The index ties a case to its folder, so case 0 is read from maps/case0. All the files go in
	// before the one Seal that the whole table shares.
	for (size_t i = 0; i < std::size(c_akCases); ++i)
		m_kWorld.AddFile("maps/case" + std::to_string(i) + "/setting.txt", MapWriter::KeyTokenText(c_akCases[i].vecLines));
	ASSERT_TRUE(m_kWorld.Seal());

	for (size_t i = 0; i < std::size(c_akCases); ++i)
	{
		const SCase& c_rk = c_akCases[i];
		// A new map for each case, so that the height scale and view radius read further down
		// can't be left over from the case before.
		CMapOutdoor  kMap;
		bool         bLoaded = false;
		// The file was added in lower case with slashes and is asked for with backslashes and a
		// capital S, so each case also relies on the lookup treating both spellings as one name.
		const std::string c_strFile   = "maps\\case" + std::to_string(i) + "\\Setting.txt";
		// ErrorsOf hands back only the reported text, so the result of the load leaves the lambda
		// through the captured bLoaded.
		const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = kMap.LoadSetting(c_strFile.c_str()); });
		EXPECT_EQ(bLoaded, c_rk.bLoads) << c_rk.c_szName;
		EXPECT_NE(c_strErrors.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << c_strErrors;
		// A search for an empty text succeeds in any string, so the check above can't fail for a
		// case that names no error. This one demands that such a load reports nothing at all.
		if (c_rk.bLoads && *c_rk.c_szError == 0)
		{
			EXPECT_TRUE(c_strErrors.empty()) << c_rk.c_szName << ": " << c_strErrors;
		}
		// Picks the cases by the beginning of their name: rfind from position 0 matches only
		// there. "no heightscale" is left out, and a renamed case would silently lose this check.
		if (std::string(c_rk.c_szName).rfind("height scale", 0) == 0)
		{
			EXPECT_EQ(kMap.GetHeightScale(), 0.0f) << c_rk.c_szName << ": no NaN reaches the terrain";
		}
		// Covers the radii 0, -3 and 257. The case with 256 also begins with "view radius" but
		// loads and keeps its value, hence the test of bLoads.
		if (!c_rk.bLoads && std::string(c_rk.c_szName).rfind("view radius", 0) == 0)
		{
			EXPECT_EQ(kMap.GetViewRadius(), 0) << c_rk.c_szName << ": a refused radius is not kept";
		}
	}
	// A file that isn't there fails in the text loader, before any key is looked for.
	CMapOutdoor kMap;
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kMap.LoadSetting("maps\\none\\Setting.txt")); }).find("LoadMultipleTextData"), std::string::npos);
}

TEST_F(MapSetting, ValuesAndMatrices)
{
	// The inner With runs first, so the file begins with TerrainVisible, then BasePosition, then
	// the six standard lines.
	m_kWorld.AddFile("maps/m/setting.txt", MapWriter::KeyTokenText(With(With(SettingLines(), "BasePosition", {"51200", "76800"}), "TerrainVisible", {"0"})));
	m_kWorld.AddFile("maps/d/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "MapSize", {"0", "300"})));
	ASSERT_TRUE(m_kWorld.Seal());
	CMapOutdoor kMap;
	ASSERT_TRUE(kMap.LoadSetting("maps\\m\\Setting.txt"));
	EXPECT_EQ(kMap.GetViewRadius(), 128);
	EXPECT_FLOAT_EQ(kMap.GetHeightScale(), 0.5f);
	int16_t sX, sY;
	kMap.GetTerrainCount(&sX, &sY);
	EXPECT_EQ(sX, 2);
	EXPECT_EQ(sY, 3);
	int32_t lX, lY;
	kMap.GetBasePosition(&lX, &lY);
	EXPECT_EQ(lX, 51200);
	EXPECT_EQ(lY, 76800);
	EXPECT_FALSE(kMap.IsTerrainVisibleSetting());
	// Loading a setting makes that map's texture set the current one, so this is asked before
	// kDefaults loads below.
	EXPECT_EQ(GetCurrentTextureSet(), &kMap.GetTextureSet());

	// T is 0.0003125. The water base is four times that, 0.00125, and the splat scale is 2 * T *
	// 16 / 256 = 0.0000390625, with the sign turned for y because texture rows count downwards.
	const float T = 1.0f / 3200.0f;
	EXPECT_FLOAT_EQ(kMap.GetTerrainTexCoordBase(), T);
	EXPECT_FLOAT_EQ(kMap.GetWaterTexCoordBase(), 0.00125f);
	EXPECT_FLOAT_EQ(kMap.GetSplatAlphaMatrix().m[0][0], 2.0f * T * 16.0f / 256.0f);
	EXPECT_FLOAT_EQ(kMap.GetSplatAlphaMatrix().m[1][1], -2.0f * T * 16.0f / 256.0f);
	EXPECT_FLOAT_EQ(kMap.GetSplatAlphaMatrix().m[3][1], 4.6f * T);
	EXPECT_FLOAT_EQ(kMap.GetStaticShadowMatrix().m[1][1], -T / 8.0f);
	// At this scale 2550 units cover the texture once, and the offset of 0.5 in row 3 moves the
	// origin to its middle.
	EXPECT_FLOAT_EQ(kMap.GetDynamicShadowScaleMatrix().m[1][1], -1.0f / 2550.0f) << "targets sample from the top here";
	EXPECT_FLOAT_EQ(kMap.GetDynamicShadowScaleMatrix().m[3][0], 0.5f);
	EXPECT_FLOAT_EQ(kMap.GetScreenSpaceMatrix().m[2][2], 1.0f);

	// A second map, so that nothing of the first file stays. Its file has no TerrainVisible line,
	// which shows the default.
	CMapOutdoor kDefaults;
	ASSERT_TRUE(kDefaults.LoadSetting("maps\\d\\Setting.txt"));
	// sX still holds 2 from the first map, so the 0 expected next must have been written by this
	// call.
	kDefaults.GetTerrainCount(&sX, &sY);
	EXPECT_EQ(sX, 0) << "a refused size leaves both counts";
	EXPECT_TRUE(kDefaults.IsTerrainVisibleSetting());
}

TEST_F(MapSetting, TheTextureSetFolderIsAddedUnlessTheNameHasIt)
{
	// Left the name in the setting, right the file name the map keeps. The folder is recognised in
	// either case and with either slash, and a name that has it is kept as spelled. Another
	// folder, as in "maps\\m.txt", doesn't count and goes below textureset.
	const std::pair<const char*, const char*> c_akCases[] = {
		{"a.txt", "textureset\\a.txt"},
		{"snow.txt", "textureset\\snow.txt"},	// a name beginning with s gets the folder too
		{"textureset\\a.txt", "textureset\\a.txt"},
		{"TextureSet/a.txt", "TextureSet/a.txt"},
		{"maps\\m.txt", "textureset\\maps\\m.txt"},
	};
	for (size_t i = 0; i < std::size(c_akCases); ++i)
		m_kWorld.AddFile("maps/t" + std::to_string(i) + "/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "TextureSet", {c_akCases[i].first})));
	ASSERT_TRUE(m_kWorld.Seal());
	for (size_t i = 0; i < std::size(c_akCases); ++i)
	{
		CMapOutdoor kMap;
		EXPECT_TRUE(kMap.LoadSetting(("maps\\t" + std::to_string(i) + "\\Setting.txt").c_str())) << c_akCases[i].first;
		EXPECT_EQ(kMap.GetTextureSet().GetFileName(), c_akCases[i].second);
	}
}

TEST_F(MapSetting, ThePropertyFile)
{
	// iType is 1 for an indoor and 2 for an outdoor map. 0 stays when the file is refused or its
	// map type is not recognised.
	struct SCase
	{
		const char*           c_szName;
		std::vector<SKeyLine> vecLines;
		bool                  bLoads;
		int                   iType;
		const char*           c_szError;
	};
	// Keys are matched without regard to case, values are not. "outdoor" therefore loads without
	// an error but leaves the type 0, and the script type "mapproperty" refuses the file.
	const SCase c_akCases[] = {
		{"outdoor", {{"ScriptType", {"MapProperty"}}, {"MapType", {"Outdoor"}}}, true, 2, ""},
		{"indoor", {{"ScriptType", {"MapProperty"}}, {"MapType", {"Indoor"}}}, true, 1, ""},
		{"invalid is outdoor", {{"ScriptType", {"MapProperty"}}, {"MapType", {"Invalid"}}}, true, 2, ""},
		{"lower case is not recognised", {{"scripttype", {"MapProperty"}}, {"maptype", {"outdoor"}}}, true, 0, ""},
		{"no script type", {{"MapType", {"Outdoor"}}}, false, 0, "FIND 'scripttype' - FAILED"},
		{"no map type", {{"ScriptType", {"MapProperty"}}}, false, 0, "FIND 'maptype' - FAILED"},
		{"other script type", {{"ScriptType", {"mapproperty"}}, {"MapType", {"Outdoor"}}}, false, 0, "Resourse Type ERROR"},
	};
	for (size_t i = 0; i < std::size(c_akCases); ++i)
		m_kWorld.AddFile("maps/p" + std::to_string(i) + "/mapproperty.txt", MapWriter::KeyTokenText(c_akCases[i].vecLines));
	// No file of maps/parent exists in this world, so the checks on kChild also show that
	// LoadProperty succeeds without the parent's files.
	m_kWorld.AddFile("maps/child/mapproperty.txt", MapWriter::MapPropertyText({"MapProperty", "Outdoor", "maps\\parent"}));
	ASSERT_TRUE(m_kWorld.Seal());
	for (size_t i = 0; i < std::size(c_akCases); ++i)
	{
		const SCase& c_rk = c_akCases[i];
		CMapOutdoor  kMap;
		// The name has to be set first, since LoadProperty takes no path and finds the file by the
		// map's name.
		kMap.SetName("maps\\p" + std::to_string(i));
		bool bLoaded = false;
		const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = kMap.LoadProperty(); });
		EXPECT_EQ(bLoaded, c_rk.bLoads) << c_rk.c_szName;
		EXPECT_EQ(kMap.GetType(), c_rk.iType) << c_rk.c_szName;
		EXPECT_NE(c_strErrors.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << c_strErrors;
	}
	CMapOutdoor kChild;
	kChild.SetName("maps\\child");
	ASSERT_TRUE(kChild.LoadProperty());
	EXPECT_EQ(kChild.GetParentMapName(), "maps\\parent");
	// The data folder follows the parent as soon as one is named, no longer the map's own name.
	EXPECT_EQ(kChild.GetDataFolder(), "maps\\parent");
	CMapOutdoor kNone;
	kNone.SetName("maps\\nothing");
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kNone.LoadProperty()); }).find("LoadMultipleTextData ERROR"), std::string::npos);
}

TEST_F(MapSetting, TheEnvironmentPathOfALoad)
{
	// Of the environments expected below only own.msenv exists. The path is settled by the load
	// even where no file answers to it.
	m_kWorld.AddFile("maps/sample_a1/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "MapSize", {"1", "1"})));
	m_kWorld.AddFile("x/setting.txt", MapWriter::KeyTokenText(SettingLines()));
	m_kWorld.AddFile("maps/own/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "Environment", {"own.msenv"})));
	m_kWorld.AddFile("maps/own/own.msenv", MapWriter::EnvironmentText({}));
	m_kWorld.AddFile("maps/shared/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "Environment", {"shared.msenv"})));
	m_kWorld.AddFile("maps/parent/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "ViewRadius", {"64"})));
	m_kWorld.AddFile("maps/child/mapproperty.txt", MapWriter::MapPropertyText({"MapProperty", "Outdoor", "maps\\parent"}));
	ASSERT_TRUE(m_kWorld.Seal());
	// An environment named in the setting is taken from the map's own folder if it is there, else
	// from the global one. Without such a line the last two characters of the map name serve:
	// sample_a1 gives a1.msenv, and the single letter x is used whole.
	const std::pair<const char*, const char*> c_akCases[] = {
		{"maps\\sample_a1", "d:/vesk work/environment/a1.msenv"},
		{"x", "d:/vesk work/environment/x.msenv"},
		{"maps\\own", "maps\\own\\own.msenv"},
		{"maps\\shared", "d:/vesk work/environment/shared.msenv"},
	};
	for (const auto& c_rkCase : c_akCases)
	{
		CMapOutdoor kMap;
		kMap.SetName(c_rkCase.first);
		// These maps lack files that a load asks for, such as regen.txt, so errors are reported
		// although Load returns true. The text is not the subject here and is dropped.
		maptest::ErrorsOf([&] { EXPECT_TRUE(kMap.Load(100.0f, -100.0f, 0.0f)); });
		EXPECT_EQ(kMap.GetEnvironmentDataName(), c_rkCase.second) << c_rkCase.first;
	}
	CMapOutdoor kChild;
	kChild.SetName("maps\\child");
	// Must come before Load, because it supplies the parent's name. maps/child has no setting.txt
	// of its own, so the radius 64 can only come from the parent.
	ASSERT_TRUE(kChild.LoadProperty());
	maptest::ErrorsOf([&] { EXPECT_TRUE(kChild.Load(0.0f, 0.0f, 0.0f)); });
	EXPECT_EQ(kChild.GetViewRadius(), 64) << "the settings come from the parent";
	EXPECT_EQ(kChild.GetEnvironmentDataName(), "d:/vesk work/environment/ld.msenv") << "the default environment from its own name";
}

TEST_F(MapSetting, TheManagerLoadsAMapWithItsEnvironment)
{
	m_kWorld.AddFile("maps/m_a1/mapproperty.txt", MapWriter::MapPropertyText({}));
	m_kWorld.AddFile("maps/m_a1/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "MapSize", {"1", "1"})));
	// The same spawn line is written twice and two areas are expected after the load, so equal
	// lines are not merged.
	K4Map::SRegenLine kSpawn;
	kSpawn.lX = kSpawn.lY = 1000;
	kSpawn.lSizeX = kSpawn.lSizeY = 100;
	kSpawn.llCount = 3;
	m_kWorld.AddFile("maps/m_a1/regen.txt", K4Map::WriteRegen({kSpawn, kSpawn}));
	m_kWorld.AddFile("d:/vesk work/environment/a1.msenv", MapWriter::EnvironmentText({}));
	// This map gets neither a regen.txt nor an environment file, so that its load further down
	// reports both and still succeeds.
	m_kWorld.AddFile("maps/m_b2/mapproperty.txt", MapWriter::MapPropertyText({}));
	m_kWorld.AddFile("maps/m_b2/setting.txt", MapWriter::KeyTokenText(With(SettingLines(), "MapSize", {"1", "1"})));
	m_kWorld.AddFile("maps/inside/mapproperty.txt", MapWriter::MapPropertyText({"MapProperty", "Indoor", ""}));
	m_kWorld.AddFile("d:/vesk work/environment/other.msenv", MapWriter::EnvironmentText({}));
	ASSERT_TRUE(m_kWorld.Seal());

	// Before any load there is no map to ask: both height queries report their arguments, and the
	// answers are 0 and false.
	CMapManager kManager;
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FLOAT_EQ(kManager.GetHeight(1.0f, 2.0f), 0.0f); }).find("CMapManager::GetHeight(1.000000, 2.000000)"),
	          std::string::npos);
	float fHeight = 1.0f;
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kManager.GetTerrainHeight(3, 4, &fHeight)); }).find("CMapManager::GetTerrainHeight(3, 4)"),
	          std::string::npos);
	EXPECT_FALSE(kManager.IsMapReady());

	maptest::ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("maps\\m_a1", 100.0f, 100.0f, 0.0f)); });
	EXPECT_TRUE(kManager.IsMapReady());
	EXPECT_EQ(kManager.GetMapOutdoorRef().GetMonsterAreaInfoList().size(), 2u);
	ASSERT_EQ(kManager.GetEnvironmentCount(), 1u);
	// The registry, the manager's current environment and the map are compared by address: all
	// three have to refer to the one record under index 0.
	const SEnvironmentData* c_pkZero = nullptr;
	ASSERT_TRUE(kManager.GetEnvironmentData(0, &c_pkZero));
	EXPECT_EQ(kManager.GetCurrentEnvironmentData(), c_pkZero);
	EXPECT_EQ(kManager.GetMapOutdoorRef().GetEnvironmentDataPtr(), c_pkZero);

	EXPECT_NE(maptest::ErrorsOf([&] { kManager.SetEnvironmentData(nullptr); }).find("null environment data"), std::string::npos);
	EXPECT_EQ(kManager.GetCurrentEnvironmentData(), c_pkZero);
	// Registering only stores the record under 3. It takes effect with the separate call of
	// SetEnvironmentDataByIndex.
	ASSERT_TRUE(kManager.RegisterEnvironmentData(3, "d:/vesk work/environment/other.msenv"));
	kManager.SetEnvironmentDataByIndex(3);
	const SEnvironmentData* c_pkThree = nullptr;
	ASSERT_TRUE(kManager.GetEnvironmentData(3, &c_pkThree));
	EXPECT_EQ(kManager.GetMapOutdoorRef().GetEnvironmentDataPtr(), c_pkThree);
	kManager.SetEnvironmentDataByIndex(9);
	EXPECT_EQ(kManager.GetCurrentEnvironmentData(), c_pkThree) << "no record under 9: nothing changes";

	// The map's own environment failing shows the registry's line; the map still loads.
	const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("maps\\m_b2", 0.0f, 0.0f, 0.0f)); });
	// Each load registers the map's environment under index 0. The name b2.msenv comes from the
	// last two characters of m_b2.
	EXPECT_NE(c_strErrors.find("background.RegisterEnvironmentData(iIndex=0, szEnvironmentFileName=d:/vesk work/environment/b2.msenv)"), std::string::npos)
		<< c_strErrors;
	EXPECT_NE(c_strErrors.find("CMapOutdoor::Load - LoadMonsterAreaInfo ERROR"), std::string::npos) << c_strErrors;
	EXPECT_TRUE(kManager.GetMapOutdoorRef().GetMonsterAreaInfoList().empty()) << "the next load replaces the spawn areas";

	// The map loaded before was ready, so the false expected next shows that a failed load doesn't
	// leave the old map in use.
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kManager.LoadMap("maps\\inside", 0.0f, 0.0f, 0.0f)); }).find("Indoor Map Load Failed"), std::string::npos);
	EXPECT_FALSE(kManager.IsMapReady());
	// Without a property file no map type is known, and the manager refuses the map for its type.
	EXPECT_NE(maptest::ErrorsOf([&] { EXPECT_FALSE(kManager.LoadMap("maps\\nowhere", 0.0f, 0.0f, 0.0f)); }).find("Invalid Map Type"), std::string::npos);

	// Drops the registry together with the map, including the record that was registered by hand
	// under 3.
	kManager.DestroyEnvironmentAndMap();
	EXPECT_FALSE(kManager.HasMap());
	EXPECT_EQ(kManager.GetEnvironmentCount(), 0u);
}
