// The background: view distances and far clip, the atlas, warps (names, event maps, dungeon
// maps, failures), map loading's failure lines, the physics world's point test, the escape
// search, shadow levels, visible parts, the splat text, direction markers and portals, and
// properties read from loose files.
#include "actor/ActorBackground.h"
#include "actor/PhysicsWorld.h"
#include "base/MultipleTextData.h"
#include "base/PropertyManager.h"
#include "base/UldaPackManager.h"
#include "tests/graphics/TestObject.h"
#include "tests/world/MapFrontSupport.h"
#include "tools/k4map/SampleMap.h"
#include "world/ActorInstanceBackground.h"
#include "world/Area.h"
#include "world/EnvironmentData.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/WorldSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using fronttest::Named;

namespace
{
	using TSet = CPythonBackground::SViewDistanceSet;

	// Compares the floats exactly: an entry that a refused level must leave alone has to keep its
	// very values, not near ones.
	bool SameSet(const TSet& a, const TSet& b)
	{
		return a.m_fFogStart == b.m_fFogStart && a.m_fFogEnd == b.m_fFogEnd && a.m_fFarClip == b.m_fFarClip &&
		       a.m_afSkyBoxScale[0] == b.m_afSkyBoxScale[0] && a.m_afSkyBoxScale[1] == b.m_afSkyBoxScale[1] &&
		       a.m_afSkyBoxScale[2] == b.m_afSkyBoxScale[2];
	}

	// A test first adds its maps and atlas lines to m_kWorld, then calls Start, then Load or Warp.
	// Both of these leave the error lines of their call in m_strErrors, replacing those of the
	// call before, so a check on the text has to come before the next Load or Warp.
	class BackgroundFront : public testing::Test
	{
	protected:
		// The background goes while the culling manager, the effect manager and the files are all
		// still alive; member destruction starts after this.
		void TearDown() override { m_pkBackground.reset(); }

		// The files are sealed; the background reads the atlas and makes its map object.
		CPythonBackground& Start()
		{
			// EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
			// that returns a reference cannot do.
			EXPECT_TRUE(m_kWorld.Seal());
			m_pkBackground = std::make_unique<CPythonBackground>(fronttest::c_szLocale);
			maptest::ErrorsOf([&] { m_pkBackground->Initialize(); });
			return *m_pkBackground;
		}

		// Goes to LoadMap directly, past the atlas, so the map is ready but has no current name or
		// base position from a warp. A block is 25600 units wide, so the default place is the
		// middle of block (0, 0).
		bool Load(const std::string& c_rstrName, float x = 12800.0f, float y = 12800.0f)
		{
			bool bLoaded = false;
			m_strErrors = maptest::ErrorsOf([&] { bLoaded = m_pkBackground->LoadMap(c_rstrName, x, y, 0.0f); });
			return bLoaded;
		}

		// Takes global coordinates: the atlas picks the map, so the test needs an atlas line that
		// covers the point.
		bool Warp(uint32_t x, uint32_t y)
		{
			bool bWarped = false;
			m_strErrors = maptest::ErrorsOf([&] { bWarped = m_pkBackground->Warp(x, y); });
			return bWarped;
		}

		// The tree is updated right after the sphere is registered, so the next background frame
		// can find the object. The fixture owns it; the returned pointer stays valid when the
		// vector grows, since the vector holds pointers and not the objects themselves.
		CTestObject* Place(const SVector3& c_rkAt, float fRadius)
		{
			m_vecObjects.push_back(std::make_unique<CTestObject>(c_rkAt, fRadius));
			m_vecObjects.back()->RegisterCullingSphere();
			m_kCulling.Update();
			return m_vecObjects.back().get();
		}

		// Members are destroyed in reverse order, so the order here matters: the placed objects go
		// before the culling manager they are registered with, and the world goes last, because
		// its destructor destroys the collision pools that shapes are given back to.
		fronttest::CFrontWorld                    m_kWorld;
		fronttest::CApplication                   m_kApplication;
		CEffectManager                            m_kEffects;
		CCullingManager                           m_kCulling;
		std::vector<std::unique_ptr<CTestObject>> m_vecObjects;
		std::unique_ptr<CPythonBackground>        m_pkBackground;
		std::string                               m_strErrors;
	};
}

TEST_F(BackgroundFront, FarClipAndDistanceInfoAreFixedUntilTheMapObjectExists)
{
	// Sealed by hand instead of through Start, because the first half needs a background whose
	// Initialize has not run.
	ASSERT_TRUE(m_kWorld.Seal());
	CPythonBackground kBackground;
	EXPECT_FLOAT_EQ(kBackground.GetFarClip(), 50000.0f);
	int   iLevel = -1;
	float fStart = 0.0f, fEnd = 0.0f, fFar = 0.0f;
	kBackground.GetDistanceSetInfo(&iLevel, &fStart, &fEnd, &fFar);
	EXPECT_EQ(iLevel, 4);
	EXPECT_FLOAT_EQ(fStart, 10000.0f);
	EXPECT_FLOAT_EQ(fEnd, 15000.0f);
	EXPECT_FLOAT_EQ(fFar, 50000.0f);
	kBackground.SetViewDistanceSet(0, 9000.0f);	// no map object: nothing is kept
	EXPECT_FLOAT_EQ(kBackground.GetViewDistanceSet(0).m_fFarClip, 0.0f);

	maptest::ErrorsOf([&] { kBackground.Initialize(); });
	float fFarClip = 0.0f;
	// Level 0 is selected but nothing has filled its entry. The first query reports that and
	// answers 25600; the second gives the same number without a line, which shows that the value
	// was stored in the entry and not just returned.
	std::string strErrors = maptest::ErrorsOf([&] { fFarClip = kBackground.GetFarClip(); });
	EXPECT_FLOAT_EQ(fFarClip, 25600.0f);
	EXPECT_NE(strErrors.find("CPythonBackground::GetFarClip m_eViewDistanceNum=0"), std::string::npos) << strErrors;
	strErrors = maptest::ErrorsOf([&] { fFarClip = kBackground.GetFarClip(); });
	EXPECT_FLOAT_EQ(fFarClip, 25600.0f);
	EXPECT_EQ(strErrors, "") << "the entry keeps 25600";
}

TEST_F(BackgroundFront, ViewDistanceLevelsFillFromTheFarClipAndRefuseOtherLevels)
{
	CPythonBackground& rkBackground = Start();
	// The other distances are fractions of the far clip: fog starts at 0.5 of it, ends at 0.7, and
	// the sky box is scaled by 0.6. For 10000 that makes 5000, 7000 and 6000.
	rkBackground.SetViewDistanceSet(2, 10000.0f);
	const TSet& c_rkSet = rkBackground.GetViewDistanceSet(2);
	EXPECT_FLOAT_EQ(c_rkSet.m_fFogStart, 5000.0f);
	EXPECT_FLOAT_EQ(c_rkSet.m_fFogEnd, 7000.0f);
	EXPECT_FLOAT_EQ(c_rkSet.m_fFarClip, 10000.0f);
	for (float f : c_rkSet.m_afSkyBoxScale)
		EXPECT_FLOAT_EQ(f, 6000.0f);

	// Copies, not references: the comparison below needs the values from before the refused calls.
	TSet akBefore[CPythonBackground::NUM_DISTANCE_SET];
	for (int i = 0; i < CPythonBackground::NUM_DISTANCE_SET; ++i)
		akBefore[i] = rkBackground.GetViewDistanceSet(i);
	// One level below the table and three above it. 1 << 30 would reach far outside the array if
	// it were used as an index. The whole table is compared after each of them, so a write that
	// landed in a neighbouring entry would show as well.
	for (int iLevel : {-1, 5, 7, 1 << 30})
	{
		rkBackground.SetViewDistanceSet(iLevel, 777.0f);
		maptest::ErrorsOf([&] { rkBackground.SelectViewDistanceNum(iLevel); });
		EXPECT_EQ(rkBackground.GetViewDistanceNum(), 0) << "level " << iLevel;
		for (int i = 0; i < CPythonBackground::NUM_DISTANCE_SET; ++i)
			EXPECT_TRUE(SameSet(rkBackground.GetViewDistanceSet(i), akBefore[i])) << "level " << iLevel << " touched entry " << i;
	}
}

TEST_F(BackgroundFront, SelectingALevelCopiesFogAndSkyOnlyIntoReservedEnvironments)
{
	m_kWorld.AddMap(Named("plain"));
	m_kWorld.AddMap(Named("reserved").Reserved());
	CPythonBackground& rkBackground = Start();

	// No map is loaded yet, so there is no environment record to copy into. The call reports it
	// and returns before it stores the new level.
	std::string strErrors = maptest::ErrorsOf([&] { rkBackground.SelectViewDistanceNum(1); });
	EXPECT_NE(strErrors.find("CPythonBackground::SelectViewDistanceNum(int eNum=1) mc_pcurEnvironmentData is NULL"), std::string::npos) << strErrors;
	EXPECT_EQ(rkBackground.GetViewDistanceNum(), 0) << "no record: the old level stays";

	struct SCase
	{
		const char* c_szMap;
		float       fNear, fFar, fSky;
	};
	// A default record supplies the sky scale expected of the plain map, whose environment keeps
	// its own values.
	const SEnvironmentData c_kStart;
	// Level 1 has a far clip of 20000. The reserved map takes the level's fog and sky: 10000,
	// 14000 and 12000. The plain map keeps its own fog, 8000 to 20000, although the level number
	// itself changes for both.
	const SCase c_akCases[] = {
		{"plain", 8000.0f, 20000.0f, c_kStart.v3SkyBoxScale[0]},
		{"reserved", 10000.0f, 14000.0f, 12000.0f},
	};
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(Load(c.c_szMap)) << m_strErrors;
		ASSERT_NE(rkBackground.GetCurrentEnvironmentData(), nullptr) << c.c_szMap << ": " << m_strErrors;
		rkBackground.SetViewDistanceSet(1, 20000.0f);
		rkBackground.SelectViewDistanceNum(1);
		EXPECT_EQ(rkBackground.GetViewDistanceNum(), 1) << c.c_szMap;
		// Reads the record's raw fields, not the getters that bound the fog by the level; this
		// test is about what gets copied into the record.
		const SEnvironmentData& c_rkData = *rkBackground.GetCurrentEnvironmentData();
		EXPECT_FLOAT_EQ(c_rkData.m_fFogNearDistance, c.fNear) << c.c_szMap;
		EXPECT_FLOAT_EQ(c_rkData.m_fFogFarDistance, c.fFar) << c.c_szMap;
		EXPECT_FLOAT_EQ(c_rkData.v3SkyBoxScale[2], c.fSky) << c.c_szMap;
		// Back to level 0, so that the level 1 checked in the next round was selected in that
		// round.
		rkBackground.SelectViewDistanceNum(0);
	}
}

// The level the player selects bounds the fog of the map and of its trees: a near level ends
// the fog within its far clip, a far one (25600 or more) leaves the record's distances.
TEST_F(BackgroundFront, TheSelectedLevelBoundsTheFogAndTheTreeFog)
{
	m_kWorld.AddMap(Named("plain"));	// fog from 8000 to 20000
	CPythonBackground& rkBackground = Start();
	ASSERT_TRUE(Load("plain")) << m_strErrors;
	ASSERT_NE(rkBackground.GetCurrentEnvironmentData(), nullptr) << m_strErrors;
	// The entries are filled before any selection, since a selected level takes its distances from
	// its entry.
	rkBackground.SetViewDistanceSet(0, 30000.0f);	// the selected level: no limit
	rkBackground.SetViewDistanceSet(1, 10000.0f);
	rkBackground.SetViewDistanceSet(2, 40000.0f);
	rkBackground.SetViewDistanceSet(3, 16000.0f);
	struct SCase
	{
		int   iLevel;
		float fNear, fFar;
	};
	// Level 1: 10000 gives 5000 and 7000, both nearer than the record. Level 3: 16000 gives 8000,
	// equal to the record's start, and 11200. Levels 2 and 0 lie at or beyond 25600 and set no
	// bound. They follow the near levels on purpose: getting 8000 and 20000 back shows that the
	// bound is worked out on reading and the record is not overwritten.
	const SCase c_akCases[] = {{1, 5000.0f, 7000.0f}, {2, 8000.0f, 20000.0f}, {3, 8000.0f, 11200.0f}, {0, 8000.0f, 20000.0f}};
	CMapOutdoor& rkMap = rkBackground.GetMapOutdoorRef();
	for (const SCase& c : c_akCases)
	{
		rkBackground.SelectViewDistanceNum(c.iLevel);
		const SEnvironmentData& c_rkData = *rkBackground.GetCurrentEnvironmentData();
		EXPECT_FLOAT_EQ(c_rkData.GetFogNearDistance(), c.fNear) << c.iLevel;
		EXPECT_FLOAT_EQ(c_rkData.GetFogFarDistance(), c.fFar) << c.iLevel;
		// The tree fog is a copy taken by this call, so it has to run after the selection and
		// before the two checks below.
		rkMap.ApplyEnvironmentToTrees();	// as the environment's begin does every frame
		EXPECT_FLOAT_EQ(rkMap.GetTreeEnvironment().fFogNear, c.fNear) << c.iLevel;
		EXPECT_FLOAT_EQ(rkMap.GetTreeEnvironment().fFogFar, c.fFar) << c.iLevel;
	}
}

TEST_F(BackgroundFront, TheAtlasAnswersItsFirstMatchingLineInFileOrder)
{
	// Two blocks are 51200 units, so this line covers 0 to 51199 on both axes. The next one starts
	// a block later and covers x from 25600 to 76799.
	m_kWorld.AddAtlas("first", 0, 0, 2, 2);
	m_kWorld.AddAtlas("second", 25600, 0, 2, 2);	// overlaps the first's right half
	// Nine blocks reach 230400 units, so if this line were read as well, the two points below that
	// expect no map would find it.
	m_kWorld.AddAtlas("root_only", 0, 0, 9, 9, true);	// the fallback is not read beside the locale's
	CPythonBackground& rkBackground = Start();
	struct SCase
	{
		uint32_t    x, y;
		const char* c_szName;	// null: none
	};
	// The points sit on either side of each edge, because the start of a map belongs to it and its
	// end does not. With the order of the two lines swapped, x 30000 would answer "second".
	const SCase c_akCases[] = {
		{0, 0, "first"},
		{30000, 100, "first"},	// in both: the earlier line
		{51199, 51199, "first"},
		{51200, 100, "second"},	// the first's end is outside it
		{76799, 0, "second"},
		{76800, 0, nullptr},
		{100, 51200, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		const SMapInfo* c_pkInfo = rkBackground.FindMapInfo(c.x, c.y);
		if (!c.c_szName)
			EXPECT_EQ(c_pkInfo, nullptr) << c.x << ", " << c.y;
		else
		{
			ASSERT_NE(c_pkInfo, nullptr) << c.x << ", " << c.y;
			EXPECT_EQ(c_pkInfo->m_strName, c.c_szName) << c.x << ", " << c.y;
		}
	}
}

TEST_F(BackgroundFront, WithoutTheLocaleAtlasTheRootOneIsRead)
{
	m_kWorld.AddAtlas("root_only", 0, 0, 1, 1, true);
	CPythonBackground& rkBackground = Start();
	ASSERT_EQ(rkBackground.GetMapInfoList().size(), 1u);
	EXPECT_EQ(rkBackground.GetMapInfoList()[0].m_strName, "root_only");
	// The reported name stays that of the locale's file even when the lines came from the root.
	EXPECT_EQ(rkBackground.GetAtlasInfoFileName(), std::string(fronttest::c_szLocale) + "/AtlasInfo.txt");
}

TEST_F(BackgroundFront, WarpsNameTheMapAndItsKindByTheWholeName)
{
	struct SCase
	{
		const char* c_szName;
		bool        bEvent, bPvp, bNewImp, bDuel2, bDuel3, b8vs8;
	};
	// Besides one name for each kind, the table holds near misses: the same name in capitals and
	// one with a character added. Both have to answer false throughout, so a search for a part of
	// the name or a comparison without case would fail here.
	const SCase c_akCases[] = {
		{"qrv_perfect", true, false, false, false, false, false},
		{"QRV_PERFECT", false, false, false, false, false, false},	// the same files, another case
		{"season2/map_n_snowm_02", true, false, false, false, false, false},
		{"quorvane_greedy_market", true, false, false, false, false, false},
		{"ruvak2_pvp_arena", false, true, false, false, false, false},
		{"ruvak2_pvp_arena2", false, false, false, false, false, false},	// one character more
		{"qrv_new_imp", false, false, true, false, false, false},
		{"ruvak2_map_duel2", false, false, false, true, false, false},
		{"ruvak2_map_duel3", false, false, false, false, true, false},
		{"qrv_8vs8_map", false, false, false, false, false, true},
	};
	int i = 0;
	for (const SCase& c : c_akCases)
	{
		// The two spellings reach the same packed files, so the map is written once; each spelling
		// still gets its own atlas line and with it its own current name.
		if (std::string(c.c_szName) != "QRV_PERFECT")
			m_kWorld.AddMap(Named(c.c_szName));
		// Each map is one block wide and they stand two blocks apart, so no two of them overlap.
		// The fourth, i = 3, starts at x 153600.
		m_kWorld.AddAtlas(c.c_szName, i * 51200, 25600, 1, 1);
		++i;
	}
	CPythonBackground& rkBackground = Start();
	CActorInstanceBackground kActors;	// what the characters and the player read the map through
	i = 0;
	for (const SCase& c : c_akCases)
	{
		// Markers and portals of the map before are forgotten.
		rkBackground.AttachDirectionEffect(1, 100);
		// One marker in each of the two tables, so the check that both are empty after the warp
		// covers both kinds.
		rkBackground.AttachDirection2Effect(2, 200);
		// The point lies at (1000, 2000) inside the map: its x is the line's base plus 1000, its y
		// 25600 plus 2000. The conversion back to local coordinates below must give the same pair.
		ASSERT_TRUE(Warp(uint32_t(i * 51200 + 1000), 25600 + 2000)) << c.c_szName << ": " << m_strErrors;
		EXPECT_EQ(rkBackground.GetCurrentMapName(), c.c_szName);
		uint32_t dwBaseX = 0, dwBaseY = 0;
		rkBackground.GetBasePosition(&dwBaseX, &dwBaseY);
		// The base is the corner from the atlas line, not the point warped to.
		EXPECT_EQ(dwBaseX, uint32_t(i * 51200)) << c.c_szName;
		EXPECT_EQ(dwBaseY, 25600u) << c.c_szName;
		EXPECT_TRUE(rkBackground.IsMapReady()) << c.c_szName;
		EXPECT_EQ(rkBackground.IsEventMap(), c.bEvent) << c.c_szName;
		// The same answer through the interface the actors use; it has to follow the background's
		// current map after each warp.
		EXPECT_EQ(ActorBackground().IsEventNameMap(), c.bEvent) << c.c_szName;
		EXPECT_EQ(__IsMapPvpArena(), c.bPvp) << c.c_szName;
		EXPECT_EQ(__IsMapQrvNewImp(), c.bNewImp) << c.c_szName;
		EXPECT_EQ(__IsMapDuel2(), c.bDuel2) << c.c_szName;
		EXPECT_EQ(__IsMapDuel3(), c.bDuel3) << c.c_szName;
		EXPECT_EQ(__IsMap8vs8(), c.b8vs8) << c.c_szName;
		EXPECT_TRUE(rkBackground.GetDirectionChrVID(0).empty() && rkBackground.GetDirectionChrVID(1).empty()) << c.c_szName;
		int32_t lx = int32_t(i * 51200 + 1000), ly = 25600 + 2000;
		// Converts in place, which is why the pair is held in variables.
		rkBackground.GlobalPositionToLocalPosition(lx, ly);
		EXPECT_EQ(lx, 1000);
		EXPECT_EQ(ly, 2000);
		++i;
	}
	EXPECT_EQ(m_kApplication.m_iAborts, 0);
}

// A server's position never ends the client: a map that does not load is named and the map of
// before comes back where the player last stood; with no map before, none is left.
TEST_F(BackgroundFront, AWarpOutsideTheAtlasChangesNothingAndAFailedLoadGoesBack)
{
	m_kWorld.AddMap(Named("plain"));
	m_kWorld.AddAtlas("plain", 0, 0, 1, 1);
	m_kWorld.AddAtlas("missing", 25600, 0, 1, 1);	// no files: the load fails
	CPythonBackground& rkBackground = Start();
	// 25700 falls in the atlas line of "missing", so the lookup succeeds and it is the load that
	// fails. There is no earlier map to go back to, so the background ends without a map and
	// without a name.
	EXPECT_FALSE(Warp(25600 + 100, 100)) << "a first map that fails";
	EXPECT_NE(m_strErrors.find("the map missing did not load at (25700, 100)"), std::string::npos) << m_strErrors;
	EXPECT_FALSE(rkBackground.IsMapReady()) << "no map when there was none";
	EXPECT_EQ(rkBackground.GetCurrentMapName(), "");

	ASSERT_TRUE(Warp(100, 100)) << m_strErrors;
	// Here the lookup itself fails. Nothing has been taken down at that point, so the loaded map
	// stays ready and keeps its name.
	EXPECT_FALSE(Warp(1000000, 5));
	EXPECT_NE(m_strErrors.find("NOT_FOUND_GLOBAL_POSITION(1000000, 5)"), std::string::npos) << m_strErrors;
	EXPECT_EQ(rkBackground.GetCurrentMapName(), "plain");
	EXPECT_TRUE(rkBackground.IsMapReady()) << "the map stays";

	rkBackground.Update(300.0f, 400.0f, 0.0f);	// the player walked on
	// The place to go back to must outlive Destroy: the map object is gone when the next warp
	// fails, and yet "plain" has to be loaded again.
	rkBackground.Destroy();						// as the local warp does before it loads
	rkBackground.Initialize();
	EXPECT_FALSE(Warp(25600 + 100, 100));
	// A map without a property file has no type, so the failure shows up as an invalid type,
	// followed by the warp's own line that names the map and the place.
	EXPECT_NE(m_strErrors.find("CMapManager::LoadMap() Invalid Map Type"), std::string::npos) << m_strErrors;
	EXPECT_NE(m_strErrors.find("the map missing did not load"), std::string::npos) << m_strErrors;
	EXPECT_EQ(m_kApplication.m_iAborts, 0) << "the client goes on";
	EXPECT_EQ(rkBackground.GetCurrentMapName(), "plain");
	EXPECT_TRUE(rkBackground.IsMapReady()) << "the previous map is loaded again";
	// Starts at 1 so that the expected zeros prove a write. The base must be that of "plain"
	// again, not the 25600 of the map that failed.
	uint32_t dwBaseX = 1, dwBaseY = 1;
	rkBackground.GetBasePosition(&dwBaseX, &dwBaseY);
	EXPECT_EQ(dwBaseX, 0u);
	EXPECT_EQ(dwBaseY, 0u);
}

TEST_F(BackgroundFront, DungeonNamesTurnPortalModeOnFromTheNextWarp)
{
	m_kWorld.AddMap(Named("dungeon"));
	m_kWorld.AddMap(Named("plain"));
	m_kWorld.AddAtlas("dungeon", 0, 0, 1, 1);
	m_kWorld.AddAtlas("plain", 25600, 0, 1, 1);
	CPythonBackground& rkBackground = Start();
	rkBackground.RegisterDungeonMapName("dungeon");
	struct SStep
	{
		const char* c_szRegister;	// registered before the step's warp
		uint32_t    x;
		bool        bDungeon;
	};
	// Portal mode is decided during the warp from the names registered by then. The second step
	// shows that it is turned off again for a name that is not registered, the third that warping
	// to the map already loaded decides it anew.
	const SStep c_akSteps[] = {
		{nullptr, 100, true},
		{nullptr, 25700, false},	// the outdoor map after a dungeon is not one
		{"plain", 25700, true},		// registered after the warp to it: the next warp turns it on
	};
	for (const SStep& c : c_akSteps)
	{
		if (c.c_szRegister)
		{
			rkBackground.RegisterDungeonMapName(c.c_szRegister);
			EXPECT_FALSE(rkBackground.GetMapOutdoorRef().IsDungeonMap()) << "nothing before the warp";
		}
		ASSERT_TRUE(Warp(c.x, 100)) << m_strErrors;
		EXPECT_EQ(rkBackground.GetMapOutdoorRef().IsDungeonMap(), c.bDungeon) << rkBackground.GetCurrentMapName();
		EXPECT_EQ(rkBackground.GetMapOutdoorRef().IsEnablePortal(), c.bDungeon) << rkBackground.GetCurrentMapName();
	}
}

namespace
{
	// Fails after the manager has accepted the map's type, a point that missing or wrong files do
	// not reach.
	class CFailingMap : public CMapOutdoor
	{
	public:
		bool Load(float, float, float) override { return false; }
	};

	// AllocMap is where the manager gets its map object, so overriding it puts the failing map
	// into the real LoadMap.
	class CFailingManager : public CMapManager
	{
	public:
		CMapOutdoor* AllocMap() override { return new CFailingMap; }
	};
}

// Uses the managers directly, without atlas or background, so the lines checked are those of
// LoadMap alone.
TEST_F(BackgroundFront, LoadingAMapWritesItsFailureLine)
{
	m_kWorld.AddMap(Named("indoor").Type("Indoor"));
	m_kWorld.AddMap(Named("cave").Type("Cave"));
	m_kWorld.AddMap(Named("plain"));
	ASSERT_TRUE(m_kWorld.Seal());
	CFailingManager kFailing;
	CMapManager     kManager;
	struct SCase
	{
		CMapManager* pkManager;
		const char*  c_szMap;
		const char*  c_szLine;	// null: loaded
	};
	// "cave" has a property file with an unknown type and "nowhere" has no file; both end in the
	// same line. The failing manager is given "plain", whose files are good, so the map's Load is
	// the one thing left to fail. "plain" comes last on the ordinary manager to show that three
	// failures before it do not stop a later load.
	const SCase c_akCases[] = {
		{&kManager, "indoor", "CMapManager::LoadMap() Indoor Map Load Failed"},
		{&kManager, "cave", "CMapManager::LoadMap() Invalid Map Type"},
		{&kManager, "nowhere", "CMapManager::LoadMap() Invalid Map Type"},
		{&kFailing, "plain", "CMapManager::LoadMap() Outdoor Map Load Failed"},
		{&kManager, "plain", nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		bool bLoaded = false;
		const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = c.pkManager->LoadMap(c.c_szMap, 100.0f, 100.0f, 0.0f); });
		// A null line stands for success, so the one field gives both the expected text and the
		// expected result.
		EXPECT_EQ(bLoaded, c.c_szLine == nullptr) << c.c_szMap;
		EXPECT_EQ(c.pkManager->IsMapReady(), c.c_szLine == nullptr) << c.c_szMap;
		if (c.c_szLine)
			EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c.c_szMap << ": " << c_strErrors;
		else
			EXPECT_EQ(c.pkManager->GetEnvironmentCount(), 1u) << "the map's environment is record 0: " << c_strErrors;
	}
}

TEST_F(BackgroundFront, ThePhysicsWorldAnswersTheBlockBitOnlyWhileTheMapIsReady)
{
	// The rectangles count cells of 100 units and include their last cell: columns 10 to 12 and
	// rows 20 to 22 get bit 1, the single cell (30, 30) gets bit 2.
	m_kWorld.AddMap(Named("blocked").Attributes({{10, 20, 12, 22, 1}, {30, 30, 30, 30, 2}}));
	CPythonBackground& rkBackground = Start();
	CActorInstanceBackground kActors;
	EXPECT_EQ(IPhysicsWorld::InstancePtr(), &rkBackground) << "the manager publishes itself";
	EXPECT_EQ(&PhysicsWorld(), &rkBackground);
	EXPECT_EQ(&ActorBackground(), &kActors);
	ASSERT_TRUE(Load("blocked")) << m_strErrors;
	struct SCase
	{
		const char* c_szName;
		SVector3    kAt;	// engine position: world y is the negated map y
		bool        bBlocked;
	};
	// (1150, 2150) is cell (11, 21), inside. (1299, 2299) is cell (12, 22), the last one. x 1300
	// is column 13, just outside. (3050, 3050) is the cell with bit 2, which shows that the test
	// looks at the block bit and not at whether the cell is non-zero.
	const SCase c_akCases[] = {
		{"inside the blocked cells", SVector3(1150.0f, -2150.0f, 0.0f), true},
		{"the rectangle's last cell", SVector3(1299.0f, -2299.0f, 0.0f), true},
		{"past it", SVector3(1300.0f, -2150.0f, 0.0f), false},
		{"a water cell is not blocked", SVector3(3050.0f, -3050.0f, 0.0f), false},
	};
	for (const SCase& c : c_akCases)
	{
		EXPECT_EQ(rkBackground.TestBlockAt(c.kAt), c.bBlocked) << c.c_szName;
		// This route takes map coordinates, so y is negated back before the call; both routes must
		// agree on each point.
		EXPECT_EQ(ActorBackground().IsBlock(int(c.kAt.x), int(-c.kAt.y)), c.bBlocked) << c.c_szName;
	}
	EXPECT_STREQ(ActorBackground().GetCurrentMapName(), "") << "loaded, not warped to";

	// The map object and its attributes are still there, only the ready state is dropped. The
	// Destroy below takes the object away too, and the answer stays false without one.
	rkBackground.GetMapOutdoorRef().ResetReady();
	EXPECT_FALSE(rkBackground.TestBlockAt(c_akCases[0].kAt)) << "a map that is not ready blocks nothing";
	EXPECT_FALSE(ActorBackground().IsBlock(1150, 2150));
	rkBackground.Destroy();
	EXPECT_FALSE(rkBackground.TestBlockAt(c_akCases[0].kAt));

	// Reset by hand to see the published pointer go; the reset in TearDown then finds nothing to
	// do.
	m_pkBackground.reset();
	EXPECT_EQ(IPhysicsWorld::InstancePtr(), nullptr) << "the publication goes with the manager";
}

TEST_F(BackgroundFront, TheEscapeSearchLooksAheadWithinItsRings)
{
	// x 4500..9999 and y 0..9999 blocked: the only near way out is west of x 4500.
	m_kWorld.AddMap(Named("walls").Attributes({{45, 0, 99, 99, 1}}));
	CPythonBackground& rkBackground = Start();
	ASSERT_TRUE(Load("walls")) << m_strErrors;
	struct SCase
	{
		const char* c_szName;
		SVector3    kAt, kDirection;
		bool        bEscape;
	};
	// From x 5050 the free ground is 550 units to the west, from x 7000 it is 2500 away and out of
	// reach. The way out to the east or south is about 4950 units off, so turning there does not
	// help. (-1, 1.5) is about 56 degrees off west, inside the 60. A cell that is not blocked
	// answers false because there is nothing to escape from, and a direction with just a z part
	// has no heading to search along.
	const SCase c_akCases[] = {
		{"a free cell", SVector3(2000, -5050, 0), SVector3(-1, 0, 0), false},
		{"no direction", SVector3(5050, -5050, 0), SVector3(0, 0, 1), false},
		{"free ground behind only", SVector3(5050, -5050, 0), SVector3(1, 0, 0), false},
		{"free ground beside only", SVector3(5050, -5050, 0), SVector3(0, 1, 0), false},
		{"free ground ahead", SVector3(5050, -5050, 0), SVector3(-1, 0, 0), true},
		{"ahead, within 60 degrees", SVector3(5050, -5050, 0), SVector3(-1, 1.5f, 0), true},
		{"free ground beyond the rings", SVector3(7000, -5050, 0), SVector3(-1, 0, 0), false},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(rkBackground.CanEscapeBlockedCell(c.kAt, c.kDirection), c.bEscape) << c.c_szName;
}

TEST_F(BackgroundFront, ShadowLevelsSetTheMapsSwitchesAndTargetSize)
{
	{
		CPythonBackground kNoMap;
		EXPECT_FALSE(kNoMap.SetShadowLevel(2)) << "no map object";
	}
	CPythonBackground& rkBackground = Start();
	CMapOutdoor&       rkMap = rkBackground.GetMapOutdoorRef();
	struct SStep
	{
		int      iLevel;
		bool     bClearCharacterShadowFirst;	// to see what the step leaves alone
		bool     bShadow, bCharacterShadow;
		uint32_t uSize;
	};
	// The rows depend on their order, since each starts from what the one before left. Levels 0
	// and 1 give 512, 2 and 3 give 1024, 4 gives 2048 and 5 gives 4096. Row two clears the
	// character shadow and sets level 3 again; it stays off because an unchanged level is not
	// applied. The last row applies level 5 in full, since the stored level is -1 by then.
	const SStep c_akSteps[] = {
		{3, false, true, true, 1024},
		{3, true, true, false, 1024},	// the stored level again: nothing changes
		{0, false, true, false, 512},	// level 0 leaves the character shadow as it is
		{2, false, true, true, 1024},
		{1, false, true, false, 512},
		{4, false, true, true, 2048},
		{5, false, true, true, 4096},
		{7, true, true, false, 4096},	// stored only
		{-1, false, true, false, 4096},	// stored only
		{5, false, true, true, 4096},
	};
	for (const SStep& c : c_akSteps)
	{
		if (c.bClearCharacterShadowFirst)
			rkMap.SetDrawCharacterShadow(false);
		// True also for levels that are stored without being applied, such as 7 and -1; false is
		// the answer when there is no map object.
		EXPECT_TRUE(rkBackground.SetShadowLevel(c.iLevel)) << c.iLevel;
		EXPECT_EQ(rkBackground.GetShadowLevel(), c.iLevel);
		EXPECT_EQ(rkMap.IsDrawShadow(), c.bShadow) << c.iLevel;
		EXPECT_EQ(rkMap.IsDrawCharacterShadow(), c.bCharacterShadow) << c.iLevel;
		EXPECT_EQ(rkMap.GetShadowTextureSize(), c.uSize) << c.iLevel;
	}
}

// The user's level reaches every map: a server transfer makes the background anew, warps and
// applies the settings' level after the warp (as the network stream does); a plain warp to
// another map keeps the level too. Each map starts with a 512 target and no character shadow.
TEST_F(BackgroundFront, TheUsersShadowLevelReachesEveryNewMap)
{
	// Stands in for the user's settings with a fixed level 4, which is why each step below expects
	// a target of 2048.
	class CSettings : public IWorldSettings
	{
	public:
		bool GetUserShadowLevel(int* piLevel) override
		{
			*piLevel = 4;
			return true;
		}
		void        StoreSoftwareTiling(bool) override {}
		const char* GetLocalePath() override { return fronttest::c_szLocale; }
	} kSettings;
	m_kWorld.AddMap(Named("first"));
	m_kWorld.AddMap(Named("second"));
	m_kWorld.AddAtlas("first", 0, 0, 1, 1);
	m_kWorld.AddAtlas("second", 25600, 0, 1, 1);
	CPythonBackground& rkBackground = Start();

	struct SStep
	{
		const char* c_szWhat;
		bool        bTransfer;	// else a plain warp
		uint32_t    dwX;
	};
	// 1000 lies in the first map and 26600, which is 25600 + 1000, in the second, so each step
	// lands on a different map from the one before it.
	const SStep c_akSteps[] = {
		{"first transfer", true, 1000},
		{"second transfer", true, 26600},
		{"third transfer", true, 1000},
		{"warp to the other map", false, 26600},
	};
	for (const SStep& c : c_akSteps)
	{
		if (c.bTransfer)
		{
			// Destroy and Initialize give a new map object with the starting values, so the level
			// has to be applied to it again even if the background still holds the same number.
			rkBackground.Destroy();
			maptest::ErrorsOf([&] { rkBackground.Initialize(); });
		}
		ASSERT_TRUE(Warp(c.dwX, 1000)) << c.c_szWhat << ": " << m_strErrors;
		// Left out for the plain warp, so the last step shows that the warp carries the level over
		// by itself.
		if (c.bTransfer)
			rkBackground.RefreshShadowLevel();
		// Fetched in each step, because the map object of the step before may no longer exist.
		CMapOutdoor& rkMap = rkBackground.GetMapOutdoorRef();
		EXPECT_EQ(rkBackground.GetShadowLevel(), 4) << c.c_szWhat;
		EXPECT_TRUE(rkMap.IsDrawShadow()) << c.c_szWhat;
		EXPECT_TRUE(rkMap.IsDrawCharacterShadow()) << c.c_szWhat;
		EXPECT_EQ(rkMap.GetShadowTextureSize(), 2048u) << c.c_szWhat;
	}
}

TEST_F(BackgroundFront, VisiblePartsOutsideTheTableAreRefused)
{
	CPythonBackground kNoMap;
	EXPECT_FALSE(kNoMap.SetVisiblePart(0, false));
	CPythonBackground& rkBackground = Start();
	CMapOutdoor&       rkMap = rkBackground.GetMapOutdoorRef();
	struct SCase
	{
		int  iPart;
		bool bTaken;
	};
	// 5 is the last part that is taken and 6 the first that is refused; -1 and 31 check the far
	// ends of a 32-bit mask.
	const SCase c_akCases[] = {{-1, false}, {0, true}, {5, true}, {6, false}, {31, false}};
	for (const SCase& c : c_akCases)
	{
		// Parts 6 to 31 are looked at after each call, so a refused number that still cleared some
		// bit would show. Part 1, which is not named in the table, must stay visible to the end.
		EXPECT_EQ(rkBackground.SetVisiblePart(c.iPart, false), c.bTaken) << c.iPart;
		for (int iPart = 6; iPart < 32; ++iPart)
			EXPECT_TRUE(rkMap.IsVisiblePart(iPart)) << "part " << c.iPart << " hid " << iPart;
	}
	EXPECT_FALSE(rkMap.IsVisiblePart(5));
	EXPECT_FALSE(rkMap.IsVisiblePart(0));
	EXPECT_TRUE(rkMap.IsVisiblePart(1));
}

TEST(BackgroundSplatText, TheDrawnTextureTextKeepsWholeEntriesWithinItsRoom)
{
	struct SCase
	{
		const char*           c_szName;
		std::vector<uint32_t> vecTextures;
		size_t                uLength;
	};
	// An entry is the number and a space. Adding stops before the text would reach 260 characters:
	// 51 entries of five make 255, 129 entries of two make 258, and 23 entries of eleven make 253.
	// In the first two a further entry would give exactly 260, which is already too long.
	const SCase c_akCases[] = {
		{"none", {}, 0},
		{"a few", {1, 2, 30}, 7},
		{"five-character entries", std::vector<uint32_t>(100, 1234), 255},
		{"two-character entries", std::vector<uint32_t>(200, 7), 258},
		{"entries of eleven", std::vector<uint32_t>(40, 2000000000u), 253},
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strText = FormatRenderedSplatTextures(c.vecTextures);
		EXPECT_EQ(c_strText.size(), c.uLength) << c.c_szName;
		// A trailing space shows that the last entry is whole and was not cut in the middle of a
		// number.
		EXPECT_TRUE(c_strText.empty() || c_strText.back() == ' ') << c.c_szName;
	}
	EXPECT_EQ(FormatRenderedSplatTextures({1, 2, 30}), "1 2 30 ");
	CMapManager kManager;
	// The starting values differ from the expected ones, so an output that is not written without
	// a map would be noticed.
	int32_t     iPatches = -1, iSplats = -1;
	float       fRatio = -1.0f;
	std::string strText = "x";
	kManager.GetRenderedSplatNum(&iPatches, &iSplats, &fRatio, &strText);
	EXPECT_EQ(iPatches, 0);
	EXPECT_EQ(iSplats, 0);
	EXPECT_EQ(fRatio, 0.0f);
	EXPECT_EQ(strText, "") << "no map";
}

TEST_F(BackgroundFront, AWaitingMarkerIsPlacedOnTheFirstFrameWithGroundUnderIt)
{
	m_kWorld.AddMap(Named("plain"));
	CPythonBackground& rkBackground = Start();
	ASSERT_TRUE(Load("plain", 1000.0f, 2000.0f)) << m_strErrors;
	const auto& c_rkEffects = rkBackground.GetMapOutdoorRef().GetSpecialEffects();

	// Global (1000, 2000) on a map based at (0, 0): local (1000, -2000), flat ground of height 0.
	rkBackground.CreateDirection2Effect(7, 1000, 2000);
	// The id waits once: the second call neither adds an entry nor moves the first, as the place
	// checked below shows.
	rkBackground.CreateDirection2Effect(7, 5000, 5000);	// waiting already: keeps its place
	ASSERT_EQ(rkBackground.GetDirectionReserve(1).count(7), 1u);
	// The waiting place is kept in local engine coordinates, so the map's y of 2000 is stored as
	// -2000.
	EXPECT_EQ(rkBackground.GetDirectionReserve(1).at(7), CPythonBackground::TReservePosition(1000, -2000));
	EXPECT_TRUE(rkBackground.GetDirectionReserve(0).empty()) << "the second kind's registry";
	// Each frame tries the waiting markers again. A height of 0 counts as no ground yet, so flat
	// ground at 0 leaves the marker in the table and makes no effect.
	maptest::ErrorsOf([&] { rkBackground.Update(1000.0f, 2000.0f, 0.0f); });
	EXPECT_EQ(rkBackground.GetDirectionReserve(1).count(7), 1u) << "height 0: still waiting";
	EXPECT_EQ(c_rkEffects.count(7), 0u);

	// An object answers a height under the point: the next frame places the marker.
	CTestObject* pkGround = Place(SVector3(1000.0f, 2000.0f, 0.0f), 300.0f);
	pkGround->m_bHasHeight = true;
	pkGround->m_fHeight    = 250.0f;
	maptest::ErrorsOf([&] { rkBackground.Update(1000.0f, 2000.0f, 0.0f); });
	EXPECT_EQ(rkBackground.GetDirectionReserve(1).count(7), 0u) << "placed and forgotten";
	EXPECT_EQ(c_rkEffects.count(7), 1u);

	// Over known ground a marker is placed at once; one that follows a character is left alone.
	rkBackground.CreateDirectionEffect(8, 1000, 2000);
	// The object still answers 250 under the point, so the marker skips the waiting table.
	EXPECT_EQ(c_rkEffects.count(8), 1u);
	EXPECT_TRUE(rkBackground.GetDirectionReserve(0).empty());
	rkBackground.AttachDirectionEffect(9, 1234);
	// Id 9 is attached to a character, and that wins over a fixed place: no effect is made.
	rkBackground.CreateDirectionEffect(9, 1000, 2000);
	EXPECT_EQ(c_rkEffects.count(9), 0u);

	// One call serves both forms of marker: for id 8 it destroys the placed effect, for id 9 it
	// drops the link to the character.
	rkBackground.DeleteSpecialEffect(8);
	rkBackground.DeleteSpecialEffect(9);
	EXPECT_EQ(c_rkEffects.count(8), 0u);
	EXPECT_TRUE(rkBackground.GetDirectionChrVID(0).empty());
}

// The server's way points: a registration of a kind keeps that kind's marker off the id (the
// first kind for "direction_land.mse", the second, kind 4, for "direction_land2.mse"), an id
// keeps its first registration, and removing the id empties all four tables and its marker.
TEST_F(BackgroundFront, WayPointKindTablesDecideWhichMarkerShows)
{
	m_kWorld.AddMap(Named("plain"));
	CPythonBackground& rkBackground = Start();
	ASSERT_TRUE(Load("plain", 1000.0f, 2000.0f)) << m_strErrors;
	const auto& c_rkEffects = rkBackground.GetMapOutdoorRef().GetSpecialEffects();
	// Gives the way points' place a height other than 0, so a marker that is allowed appears at
	// once instead of waiting.
	CTestObject* pkGround = Place(SVector3(1000.0f, 2000.0f, 0.0f), 300.0f);
	pkGround->m_bHasHeight = true;
	pkGround->m_fHeight    = 250.0f;
	const char* c_szFirst  = CMapManager::ms_c_szDirectionEffectFileName;
	const char* c_szSecond = CMapManager::ms_c_szDirection2EffectFileName;

	// Registered twice with different values to see which one is kept; a registration that
	// overwrote would leave 600.
	rkBackground.RegisterWayPoint(1, 500);
	rkBackground.RegisterWayPoint(1, 600);
	EXPECT_EQ(rkBackground.GetDirectionChrVID(0).at(1), 500u) << "the first registration holds";
	rkBackground.RegisterWayPointKind4(2, 700);
	struct SCase
	{
		uint32_t    dwID;
		const char* c_szFile;
		bool        bShown;
	};
	// Each kind looks in its own table. Id 1 is in the first, which stops the first marker but not
	// the second; id 2 is in the second, which stops the second marker; id 3 is in neither.
	const SCase c_akCases[] = {
		{1, c_szFirst, false},	// registered for the first kind
		{1, c_szSecond, true},	// the other kind's table does not hold it
		{2, c_szSecond, false},
		{3, c_szFirst, true},
	};
	for (const SCase& c : c_akCases)
	{
		rkBackground.RemoveWayPoint(100);	// another id: nothing changes
		// Id 1 is used in two rows, so its effect is removed first; the count then tells about
		// this row's call alone.
		rkBackground.DestroyMapSpecialEffect(c.dwID);
		rkBackground.ShowDirectionEffect(c.dwID, 1000, 2000, c.c_szFile);
		EXPECT_EQ(c_rkEffects.count(c.dwID), c.bShown ? 1u : 0u) << c.dwID << " " << c.c_szFile;
	}
	// (5000, 5000) is well outside the object's radius of 300, so the height there is 0. This puts
	// an entry in the waiting table of the second kind, which the removal below must also empty.
	rkBackground.ShowDirectionEffect(4, 5000, 5000, c_szSecond);	// no ground there: waits
	EXPECT_EQ(rkBackground.GetDirectionReserve(1).count(4), 1u);

	// The four ids cover the states a way point can be in here: registered in the first table with
	// a marker of the other kind, registered in the second, shown without registration, and
	// waiting.
	for (uint32_t dwID : {1u, 2u, 3u, 4u})
		rkBackground.RemoveWayPoint(dwID);
	for (int iKind : {0, 1})
	{
		EXPECT_TRUE(rkBackground.GetDirectionChrVID(iKind).empty()) << iKind;
		EXPECT_TRUE(rkBackground.GetDirectionReserve(iKind).empty()) << iKind;
	}
	EXPECT_EQ(c_rkEffects.count(1) + c_rkEffects.count(3), 0u) << "the markers are destroyed";
}

TEST_F(BackgroundFront, PortalsChangeTheAreasOnlyWhenTheSetAboveChanges)
{
	m_kWorld.AddMap(Named("dungeon"));
	m_kWorld.AddAtlas("dungeon", 0, 0, 1, 1);
	CPythonBackground& rkBackground = Start();
	// Must come before the warp: the portals are looked at in portal mode, which the warp turns on
	// for registered names.
	rkBackground.RegisterDungeonMapName("dungeon");
	ASSERT_TRUE(Warp(1000, 1000)) << m_strErrors;
	CArea* pkArea = nullptr;
	// Index 4 is the block the player stands in.
	ASSERT_TRUE(rkBackground.GetMapOutdoorRef().GetAreaPointer(4, &pkArea) && pkArea);

	// The ceiling above (1000, 1000): ids 3 and 5, then a 0 that ends its list.
	CTestObject* pkCeiling = Place(SVector3(1000.0f, -1000.0f, 500.0f), 300.0f);
	// Slot 2 is left at 0, which ends the list, so the 9 in slot 3 must not turn up among the
	// shown ids.
	pkCeiling->SetPortal(0, 3);
	pkCeiling->SetPortal(1, 5);
	pkCeiling->SetPortal(3, 9);
	auto Frame = [&] { maptest::ErrorsOf([&] { rkBackground.Update(1000.0f, 1000.0f, 0.0f); }); };
	Frame();
	EXPECT_EQ(rkBackground.GetShowingPortalIDs(), (std::set<int32_t>{3, 5}));
	EXPECT_EQ(pkArea->GetShowingPortalIDSet(), (std::set<int>{3, 5}));

	// The ids above are still 3 and 5, so the next frame has no reason to write the area's set and
	// 42 survives. An update that rebuilt the set in each frame would lose it.
	pkArea->AddShowingPortalID(42);	// a mark the update must not touch while the set stays
	Frame();
	EXPECT_EQ(pkArea->GetShowingPortalIDSet(), (std::set<int>{3, 5, 42}));

	// Changing slot 1 from 5 to 6 makes the set differ. The area's ids are then replaced, not
	// added to: 5 and the mark 42 are both gone.
	pkCeiling->SetPortal(1, 6);
	Frame();
	EXPECT_EQ(rkBackground.GetShowingPortalIDs(), (std::set<int32_t>{3, 6}));
	EXPECT_EQ(pkArea->GetShowingPortalIDSet(), (std::set<int>{3, 6}));
}

// Crossing blocks under the same ceiling ids: the areas loaded by the crossing get the ids the
// areas before them have.
TEST_F(BackgroundFront, AreasLoadedUnderTheSamePortalsShowThem)
{
	fronttest::SMap kMap = Named("long_dungeon");
	kMap.iSizeX = 4;
	m_kWorld.AddMap(kMap);
	m_kWorld.AddAtlas("long_dungeon", 0, 0, 4, 1);
	CPythonBackground& rkBackground = Start();
	rkBackground.RegisterDungeonMapName("long_dungeon");
	ASSERT_TRUE(Warp(1000, 1000)) << m_strErrors;
	// Two ceilings with the same ids, one over block 0 and one at x 77800 over block 3, so the set
	// above the player is {3, 5} before and after the crossing.
	for (float x : {1000.0f, 3.0f * 25600.0f + 1000.0f})
	{
		CTestObject* pkCeiling = Place(SVector3(x, -1000.0f, 500.0f), 300.0f);
		pkCeiling->SetPortal(0, 3);
		pkCeiling->SetPortal(1, 5);
	}
	auto Frame = [&](float x) { maptest::ErrorsOf([&] { rkBackground.Update(x, 1000.0f, 0.0f); }); };
	Frame(1000.0f);
	// Taken after the first frame, so that a higher count later comes from the crossing alone.
	// Without new loads the rest of the test would prove nothing.
	const uint32_t c_dwLoads = rkBackground.GetMapOutdoorRef().GetAreaLoadCount();
	Frame(3.0f * 25600.0f + 1000.0f);	// blocks 2 and 3 come in
	ASSERT_GT(rkBackground.GetMapOutdoorRef().GetAreaLoadCount(), c_dwLoads);
	// The set has not changed, so an update that acts just on a change of ids would leave the new
	// blocks without any. They have to get the ids when they are loaded.
	EXPECT_EQ(rkBackground.GetShowingPortalIDs(), (std::set<int32_t>{3, 5}));
	CArea* pkArea = nullptr;
	ASSERT_TRUE(rkBackground.GetMapOutdoorRef().GetAreaPointer(4, &pkArea) && pkArea);
	uint16_t wX = 0, wY = 0;
	// Confirms that index 4 now means block 3, the one crossed into, before its ids are checked.
	pkArea->GetCoordinate(&wX, &wY);
	EXPECT_EQ(wX, 3u);
	EXPECT_EQ(pkArea->GetShowingPortalIDSet(), (std::set<int>{3, 5})) << "the block crossed into";
}

TEST_F(BackgroundFront, TheDecorationTreesPlaceIsReadOnlyFromThreeNumbers)
{
	m_kWorld.AddMap(Named("plain"));	// brings the texture set the setting names
	ASSERT_TRUE(m_kWorld.Seal());
	struct SCase
	{
		const char*              c_szName;
		std::vector<std::string> vecTokens;	// empty: no line
		bool                     bPlace;
	};
	// The rows after the first must all end without a place. The tokens are text, because a bad
	// number such as "600m" cannot be put into the writer's own list of floats.
	const SCase c_akCases[] = {
		{"three numbers", {"500", "-600.5", "20"}, true},
		{"no line", {}, false},
		{"two numbers", {"500", "600"}, false},
		{"a word among them", {"500", "x", "20"}, false},
		{"a number with a tail", {"500", "600m", "20"}, false},
		{"not finite", {"500", "inf", "20"}, false},
	};
	CMapOutdoor kMap;
	// If reading a setting did not clear the place first, a map without the line would show the
	// tree where the map before it had one. Each row also starts with what the row before left.
	kMap.SetXMasTreePosition(SVector3(1, 2, 3));	// what a map read before left
	for (const SCase& c : c_akCases)
	{
		MapWriter::SMapSetting kSetting;
		kSetting.strTextureSet = "front.txt";
		std::string strText = MapWriter::SettingText(kSetting);
		// Appended by hand to a setting written without the line; an empty list appends nothing
		// and gives the row with no line.
		if (!c.vecTokens.empty())
			strText += MapWriter::KeyTokenText({{"XMasTreePosition", c.vecTokens}});
		TTokenVectorMap kKeys;
		ReadMultipleTextData(strText.data(), strText.size(), kKeys);
		// A bad line costs the tree and not the map: the setting is still read with success in
		// each row.
		std::string strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kMap.ReadSetting(kKeys, "plain\\Setting.txt")) << c.c_szName; });
		SVector3 kAt;
		EXPECT_EQ(kMap.GetXMasTreePosition(&kAt), c.bPlace) << c.c_szName;
		if (c.bPlace)
		{
			EXPECT_EQ(kAt, SVector3(500.0f, -600.5f, 20.0f)) << c.c_szName;
		}
		// An absent line is normal and stays silent; a line that is there but cannot be used is
		// reported.
		const bool c_bLine = strErrors.find("XMASTREEPOSITION needs three numbers") != std::string::npos;
		EXPECT_EQ(c_bLine, !c.bPlace && !c.vecTokens.empty()) << c.c_szName << ": " << strErrors;
	}
}

// Loose property files instead of the property archive: the sample map's properties lie in the
// working folder under "property/" (the names the archives give them), the rest of the map in
// the packs. Every property is registered when the world starts and the map's objects take
// their kinds from them.
TEST_F(BackgroundFront, LoosePropertyFilesPlaceTheMapsObjects)
{
	// The loose folder goes with the case: the other cases of the program read the archive.
	struct SLooseFolder
	{
		// Cleared at the start as well, since files left by an interrupted run would make
		// copy_file fail on a name that exists. The destructor runs even when an ASSERT leaves the
		// test early.
		SLooseFolder() { std::filesystem::remove_all("property"); }
		~SLooseFolder() { std::filesystem::remove_all("property"); }
	} kLoose;
	std::string strError;
	// The sample is written to a folder of its own first and then divided: nothing is read from
	// "src" by the map itself.
	ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
	for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
	{
		if (!c_rkEntry.is_regular_file())
			continue;
		const std::string c_strName = std::filesystem::relative(c_rkEntry.path(), "src").generic_string();
		if (c_strName.starts_with("property/"))
		{
			// copy_file does not create folders, so the parent has to be there first.
			std::filesystem::create_directories(std::filesystem::path(c_strName).parent_path());
			std::filesystem::copy_file(c_rkEntry.path(), c_strName);
			continue;
		}
		// Binary, so that line ends and raw data reach the pack byte for byte.
		std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
		m_kWorld.AddFile(c_strName, std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
	}
	// The test rests on this mode: the loose properties are found because the disk is searched
	// before the packs.
	ASSERT_EQ(CUldaPackManager::Instance().GetSearchMode(), PACK_SEARCH_DISK_FIRST);
	CPythonBackground& rkBackground = Start();
	// Checked before any map is loaded, which shows that starting the background registers the
	// properties.
	EXPECT_EQ(CPropertyManager::Instance().GetCount(), 4u) << "house, dungeon block and two trees";

	ASSERT_TRUE(Load("sample_a1", 25600.0f, 25600.0f)) << m_strErrors;
	size_t uObjects = 0, uPlaced = 0;
	for (const CArea* c_pkArea : rkBackground.GetMapOutdoorRef().GetLoadedAreas())
		for (size_t i = 0; i < c_pkArea->GetObjectCount(); ++i)
		{
			const CArea::SObjectData*     c_pkData     = nullptr;
			const CArea::SObjectInstance* c_pkInstance = nullptr;
			ASSERT_TRUE(c_pkArea->GetObjectDataPointer(i, &c_pkData));
			ASSERT_TRUE(c_pkArea->GetObjectInstancePointer(i, &c_pkInstance));
			// With a null target Get just tells whether the object's property is registered.
			EXPECT_TRUE(CPropertyManager::Instance().Get(c_pkData->dwCRC, nullptr)) << c_pkData->dwCRC;
			++uObjects;
			// A type of 0 means that the object got no kind. The house stays at 0 here, so the
			// number placed is counted and not compared with the number of objects.
			uPlaced += c_pkInstance->dwType != 0 ? 1 : 0;
		}
	EXPECT_GT(uObjects, 0u);
	EXPECT_GT(uPlaced, 0u) << "the trees and the dungeon block (no model factory here for the house)";
}
