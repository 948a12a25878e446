# The guild module suite, run by the client as its main script "system": every method in table
# order with good and bad arguments (an argument that can't be read gives None, except
# GetGuildName and GetEnemyGuildName), the answers of a client the server has told nothing yet,
# the skill index map it stores and Destroy empties, and the five constants. Writes
# "N passed, N failed" to guild-suite.txt and ends with an exception (the client exits 1) when any
# check failed.
import app
import dbg
import guild

SUITE = "guild"
SUITE_FILE = "guild-suite.txt"
BAD = ((), ("1",), (None,), ([1],))

def call(name, *args):
	covered.add(name)
	return getattr(guild, name)(*args)

def check_bad(name, results=None, bad=BAD):
	for args in bad:
		check("%s%r" % (name, args), call(name, *args), results)

app.Create("guild suite", 640, 480, 1)

check_table_order(guild, ["IsGuildEnable", "GuildIDToMarkID", "GetMarkImageFilenameByMarkID", "GetMarkIndexByMarkID",
	"GetGuildID", "HasGuildLand", "GetGuildName", "GetGuildMasterName", "GetEnemyGuildName", "GetGuildMoney",
	"GetGuildBoardCommentCount", "GetGuildBoardCommentData", "GetGuildLevel", "GetGuildExperience", "GetGuildMemberCount",
	"GetGuildMemberLevelSummary", "GetGuildMemberLevelAverage", "GetGuildExperienceSummary", "GetGuildSkillPoint",
	"GetDragonPowerPoint", "GetGuildSkillLevel", "GetSkillLevel", "GetSkillMaxLevelNew", "SetSkillIndex", "GetSkillIndex",
	"GetGradeData", "GetGradeName", "GetMemberCount", "GetMemberData", "MemberIndexToPID", "IsMember", "IsMemberByName",
	"MainPlayerHasAuthority", "GetGuildWarDataResult", "Destroy"])
check("the constants", sorted((name, value) for name, value in vars(guild).items() if type(value) == int),
	[("AUTH_ADD_MEMBER", 1), ("AUTH_NOTICE", 4), ("AUTH_REMOVE_MEMBER", 2), ("AUTH_SKILL", 8), ("ENEMY_GUILD_SLOT_MAX_COUNT", 6)])

# 0 to 5
check("IsGuildEnable", call("IsGuildEnable"), 0)
check("GuildIDToMarkID of a guild without a mark", call("GuildIDToMarkID", 5), -1)
check_bad("GuildIDToMarkID")
app.SetGuildMarkPath("10.tga")
check("GetMarkImageFilenameByMarkID: the image of mark 10", call("GetMarkImageFilenameByMarkID", 10), "mark/10_0.tga")
check("GetMarkImageFilenameByMarkID: the last image's last mark", call("GetMarkImageFilenameByMarkID", 6399), "mark/10_4.tga")
check("GetMarkImageFilenameByMarkID: past the last image", call("GetMarkImageFilenameByMarkID", 6400), "")
check("GetMarkImageFilenameByMarkID negative", call("GetMarkImageFilenameByMarkID", -1), "")
check_bad("GetMarkImageFilenameByMarkID")
for mark, index in ((0, 0), (1279, 1279), (1280, 0), (6399, 1279), (-1, 0), (-1281, 0)):
	check("GetMarkIndexByMarkID(%d)" % mark, call("GetMarkIndexByMarkID", mark), index)
check_bad("GetMarkIndexByMarkID")
check("GetGuildID", call("GetGuildID"), 0)
check("HasGuildLand", call("HasGuildLand"), 0)

# 6 to 11
check("GetGuildName of the player's guild", call("GetGuildName"), "")
check("GetGuildName of an unknown id", call("GetGuildName", 5), "Noname")
check("GetGuildName with a wrong argument", call("GetGuildName", "5"), "")
check("GetGuildMasterName", call("GetGuildMasterName"), "Noname")
for slot in (0, 5, 6, -1):
	check("GetEnemyGuildName(%d)" % slot, call("GetEnemyGuildName", slot), "")
check_bad("GetEnemyGuildName", "")
check("GetGuildMoney", call("GetGuildMoney"), 0)
check("GetGuildBoardCommentCount", call("GetGuildBoardCommentCount"), 0)
for index in (0, -1, 2 ** 31 - 1):
	check("GetGuildBoardCommentData(%d)" % index, call("GetGuildBoardCommentData", index), (0, "Noname", "Noname"))
check_bad("GetGuildBoardCommentData")

# 12 to 19
check("GetGuildLevel", call("GetGuildLevel"), 0)
check("GetGuildExperience at level 0", call("GetGuildExperience"), (0, 0))
check("GetGuildMemberCount", call("GetGuildMemberCount"), (0, 0))
check("GetGuildMemberLevelSummary", call("GetGuildMemberLevelSummary"), 0)
check("GetGuildMemberLevelAverage", call("GetGuildMemberLevelAverage"), 0)
check("GetGuildExperienceSummary", call("GetGuildExperienceSummary"), 0)
check("GetGuildSkillPoint", call("GetGuildSkillPoint"), 0)
check("GetDragonPowerPoint", call("GetDragonPowerPoint"), (0, 0))

# 20 to 24: the skill levels and the skill index map.
for index in (0, 11, 12, -1, 2 ** 31 - 1):
	check("GetGuildSkillLevel(%d)" % index, call("GetGuildSkillLevel", index), 0)
check_bad("GetGuildSkillLevel")
check("GetSkillIndex unmapped", call("GetSkillIndex", 151), 0)
check("SetSkillIndex", call("SetSkillIndex", 151, 3), None)
check("SetSkillIndex again", call("SetSkillIndex", 151, 7), None)
check("GetSkillIndex keeps the first", call("GetSkillIndex", 151), 3)
check("SetSkillIndex of a negative index", call("SetSkillIndex", 152, -1), None)
check("GetSkillIndex of a negative index", call("GetSkillIndex", 152), -1)
check("GetSkillLevel of a negative index", call("GetSkillLevel", 152), 0)
check("SetSkillIndex short", call("SetSkillIndex", 153), None)
check("SetSkillIndex wrong", call("SetSkillIndex", 153, "1"), None)
check("a refused SetSkillIndex maps nothing", call("GetSkillIndex", 153), 0)
for name in ("GetSkillLevel", "GetSkillMaxLevelNew"):
	check(name + " mapped", call(name, 151), 0)
	check(name + " unmapped", call(name, 999), 0)
	check_bad(name)
check_bad("GetSkillIndex")

# 25 to 32
for grade in (0, 1, 255, 256, -1):
	check("GetGradeData(%d)" % grade, call("GetGradeData", grade), ("?", 0))
	check("GetGradeName(%d)" % grade, call("GetGradeName", grade), "?")
check_bad("GetGradeData")
check_bad("GetGradeName")
check("GetMemberCount", call("GetMemberCount"), 0)
for index in (0, -1, 1):
	check("GetMemberData(%d)" % index, call("GetMemberData", index), (-1, "", 0, 0, 0, 0, 0, 0))
	check("MemberIndexToPID(%d)" % index, call("MemberIndexToPID", index), -1)
	check("IsMember(%d)" % index, call("IsMember", index), 0)
check_bad("GetMemberData")
check_bad("MemberIndexToPID")
check_bad("IsMember")
check("IsMemberByName", call("IsMemberByName", "Ayse"), 0)
check("IsMemberByName empty", call("IsMemberByName", ""), 0)
check_bad("IsMemberByName", None, ((), (1,), (None,)))
for bits in (0, 1, 3, 15):
	check("MainPlayerHasAuthority(%d) outside a guild" % bits, call("MainPlayerHasAuthority", bits), 0)
check_bad("MainPlayerHasAuthority")

# 33, 34
for index in (0, -1):
	check("GetGuildWarDataResult(%d)" % index, call("GetGuildWarDataResult", index), (0, 0, "", 0, 0, 0, 0))
check_bad("GetGuildWarDataResult")
check("Destroy", call("Destroy"), None)
check("Destroy empties the skill index map", call("GetSkillIndex", 151), 0)
check("Destroy leaves the guild disabled", call("IsGuildEnable"), 0)
check("Destroy with an argument", call("Destroy", 1), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(guild) if callable(getattr(guild, name)))
finish(methods, 35)
