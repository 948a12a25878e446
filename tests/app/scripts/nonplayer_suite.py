# The nonplayer module suite, run by the client as its main script "system" over the sample
# locale's tables: every method in the module's order with good and bad arguments (an argument
# that cannot be read gives None, never an error), the VID methods for no character, and the
# eleven constants. Writes "N passed, N failed" to nonplayer-suite.txt and ends with an exception
# (the client exits 1) when any check failed.
import app
import dbg
import nonplayer

SUITE = "nonplayer"
SUITE_FILE = "nonplayer-suite.txt"
BAD_ARGUMENTS = [(), ("101",), (None,), ([101],)]

def call(name, *args):
	covered.add(name)
	return getattr(nonplayer, name)(*args)

def none_cases(name, cases):
	for args in cases:
		check("%s%r" % (name, args), call(name, *args), None)

app.Create("nonplayer suite", 640, 480, 1)

check("GetMonsterName before the locale", nonplayer.GetMonsterName(101), "")
# The locale's item and monster tables load before its skill tables; the load's result depends
# on those.
loaded = app.LoadLocaleData(app.GetLocalePath())
check_that("LoadLocaleData", loaded in (0, 1))

# The sample wolf (race 101, locale folder) and the smith (race 9001, "locale/").
check("GetEventType wolf", call("GetEventType", 101), nonplayer.ON_CLICK_EVENT_BATTLE)
check("GetEventType smith", call("GetEventType", 9001), nonplayer.ON_CLICK_EVENT_TALK)
check("GetEventType unknown", call("GetEventType", 5), nonplayer.ON_CLICK_EVENT_NONE)
check("GetEventType negative", call("GetEventType", -1), 0)
none_cases("GetEventType", BAD_ARGUMENTS)

for name, empty in (("GetEventTypeByVID", 0), ("GetLevelByVID", -1), ("GetGradeByVID", -1)):
	for vid in (0, 1, 101, -1):
		check("%s(%d) without a character" % (name, vid), call(name, vid), empty)
	none_cases(name, BAD_ARGUMENTS)

check("GetMonsterName wolf", call("GetMonsterName", 101), "Kurt")
check("GetMonsterName smith", call("GetMonsterName", 9001), "Demirci Usta")
check("GetMonsterName unknown", call("GetMonsterName", 102), "")
check("GetMonsterName extra argument", call("GetMonsterName", 101, "x"), "Kurt")
none_cases("GetMonsterName", BAD_ARGUMENTS)

for name, empty in (("GetRaceNumByVID", -1), ("GetBattleVID", -1), ("IsVerified", 0), ("GetMaxHPByVID", 0)):
	for vid in (0, 1, 101, -1):
		check("%s(%d) without a character" % (name, vid), call(name, vid), empty)
	none_cases(name, BAD_ARGUMENTS)

# Loading a table again keeps the records already held; a missing file changes nothing.
check("LoadNonPlayerData again", call("LoadNonPlayerData", "locale/mob_proto"), None)
check("LoadNonPlayerData missing", call("LoadNonPlayerData", "locale/missing/mob_proto"), None)
check("LoadNonPlayerData not a table", call("LoadNonPlayerData", "locale/vesk/item_proto"), None)
check("the wolf after the loads", nonplayer.GetMonsterName(101), "Kurt")
check("the smith after the loads", nonplayer.GetMonsterName(9001), "Demirci Usta")
none_cases("LoadNonPlayerData", [(), (5,), (None,)])

# A second locale load clears the tables and fills them again.
check("LoadLocaleData again", app.LoadLocaleData(app.GetLocalePath()), loaded)
check("the wolf after a second locale load", nonplayer.GetMonsterName(101), "Kurt")
check("GetEventType after a second locale load", nonplayer.GetEventType(9001), nonplayer.ON_CLICK_EVENT_TALK)

constants = [("ON_CLICK_EVENT_NONE", 0), ("ON_CLICK_EVENT_BATTLE", 1), ("ON_CLICK_EVENT_SHOP", 2), ("ON_CLICK_EVENT_TALK", 3),
	("ON_CLICK_EVENT_VEHICLE", 4), ("PAWN", 0), ("S_PAWN", 1), ("KNIGHT", 2), ("S_KNIGHT", 3), ("BOSS", 4), ("KING", 5)]
for name, value in constants:
	check("constant " + name, getattr(nonplayer, name, None), value)
check("names of the constants", sorted(n for n in dir(nonplayer) if n.isupper()), sorted(n for n, v in constants))

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"GetEventType", "GetEventTypeByVID", "GetLevelByVID", "GetGradeByVID", "GetMonsterName",
	"GetRaceNumByVID", "GetBattleVID", "IsVerified", "GetMaxHPByVID", "LoadNonPlayerData"
]
check_table_order(nonplayer, TABLE_ORDER)
methods = set(name for name in dir(nonplayer) if callable(getattr(nonplayer, name)))
finish(methods, 10)
