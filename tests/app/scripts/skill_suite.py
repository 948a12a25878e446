# The skill module suite, run by the client as its main script "system": every method in the
# module's order with good and bad arguments, over the sample locale's skill tables
# ("locale/vesk/SkillDesc.txt" and "SkillTable.txt": the graded warrior skill 1, the toggle 3, the
# support skill 94 and the passive 121) and their icons, loaded as the sample system loads them;
# the per-skill registration over two files the test writes beside the client. Writes
# "N passed, N failed" to skill-suite.txt and ends with an exception (the client exits 1) when
# any check failed.
import app
import dbg
import grpImage
import skill
import wndMgr

SUITE = "skill"
SUITE_FILE = "skill-suite.txt"
BAD = "bad argument type for built-in operation"
CUT = 1			# active, graded, three grade motions, a damage formula
RAGE = 3		# a toggle with a duration
SHIELD = 94		# a support skill with a single icon
WATCH = 121		# passive, cannot level up
REGISTERED = 50
MISSING = 999

def call(name, *args):
	covered.add(name)
	return getattr(skill, name)(*args)

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(skill, name)(*args)
	except exception as e:
		check("%s%r raises" % (name, args), str(e), message)
		return
	check("%s%r raises" % (name, args), "no exception", exception.__name__)

def missing(name, *rest, message=None):
	raises(name, RuntimeError, message or ("skill.%s - Failed to find skill by %d" % (name, MISSING)), MISSING, *rest)

app.Create("skill suite", 320, 240, 1)
check("the sample locale loads", app.LoadLocaleData(app.GetLocalePath()), 1)

for constant, value in (("SKILL_TYPE_NONE", 0), ("SKILL_TYPE_ACTIVE", 1), ("SKILL_TYPE_SUPPORT", 2), ("SKILL_TYPE_GUILD", 3),
		("SKILL_TYPE_HORSE", 4), ("SKILL_TYPE_MAX_NUM", 5), ("SKILL_GRADE_COUNT", 3), ("SKILL_GRADE_STEP_COUNT", 20),
		("SKILL_GRADEGAP", 25), ("SKILL_EFFECT_COUNT", 4)):
	check(constant, getattr(skill, constant), value)
check("the default code page of the files", app.GetDefaultCodePage(), 949)

# 0, 1: the path and the per-skill files.
check("SetPathName", call("SetPathName", "skill/"), None)
raises("SetPathName", TypeError, BAD, 5)
raises("SetPathName", TypeError, BAD)
check("RegisterSkill", call("RegisterSkill", REGISTERED, "shield.txt"), None)
check("RegisterSkill again", call("RegisterSkill", REGISTERED, "passive.txt"), None)	# the record stays
check("the registered skill's name", call("GetSkillName", REGISTERED), "Kalkan")
check("RegisterSkill leaves the sample alone", call("GetSkillName", SHIELD), "Kalkan")
check("the registered skill's type", call("GetSkillType", REGISTERED), skill.SKILL_TYPE_SUPPORT)
raises("RegisterSkill", RuntimeError, "skill.RegisterSkill - Failed to find skill data file : 52, skill/missing.txt", 52, "missing.txt")
raises("RegisterSkill", RuntimeError, "skill.RegisterSkill - Failed to find skill data file : 53, skill/notype.txt", 53, "notype.txt")
raises("RegisterSkill", TypeError, BAD, "50", "shield.txt")
raises("RegisterSkill", TypeError, BAD, 50)

# 2, 3: no effect.
check("LoadSkillData", call("LoadSkillData"), None)
check("ClearSkillData", call("ClearSkillData"), None)
check("ClearSkillData keeps the tables", call("GetSkillName", CUT), "Uclu Kesik")

# 4 to 10: names and texts.
check("GetSkillName", call("GetSkillName", CUT), "Uclu Kesik")
check("GetSkillName -1", call("GetSkillName", CUT, -1), "Uclu Kesik")
check("GetSkillName grade 0", call("GetSkillName", CUT, 0), "Uclu Kesik")
check("GetSkillName grade 1", call("GetSkillName", CUT, 1), "Uclu Kesik M")
check("GetSkillName grade 2", call("GetSkillName", CUT, 2), "Uclu Kesik G")
check("GetSkillName grade 3", call("GetSkillName", CUT, 3), "Uclu Kesik")
check("GetSkillName without grade names", call("GetSkillName", RAGE, 2), "Ofke")
check("GetSkillName passive", call("GetSkillName", WATCH), "Gozlem")
missing("GetSkillName")
raises("GetSkillName", TypeError, BAD, "x")
raises("GetSkillName", TypeError, BAD, CUT, "x")
check("GetSkillDescription", call("GetSkillDescription", CUT), "Kilicla uc hizli kesik.")
check("GetSkillDescription support", call("GetSkillDescription", SHIELD), "Bir dostu korur.")
missing("GetSkillDescription")
raises("GetSkillDescription", TypeError, BAD)
check("GetSkillType", call("GetSkillType", CUT), skill.SKILL_TYPE_ACTIVE)
check("GetSkillType support", call("GetSkillType", SHIELD), skill.SKILL_TYPE_SUPPORT)
check("GetSkillType passive", call("GetSkillType", WATCH), skill.SKILL_TYPE_ACTIVE)
missing("GetSkillType")
check("GetSkillConditionDescriptionCount", call("GetSkillConditionDescriptionCount", CUT), 1)
check("GetSkillConditionDescriptionCount none", call("GetSkillConditionDescriptionCount", WATCH), 0)
missing("GetSkillConditionDescriptionCount")
check("GetSkillConditionDescription", call("GetSkillConditionDescription", RAGE, 0), "SP her saniye azalir")
check("GetSkillConditionDescription -1", call("GetSkillConditionDescription", RAGE, -1), None)
check("GetSkillConditionDescription 1", call("GetSkillConditionDescription", RAGE, 1), None)
missing("GetSkillConditionDescription", 0, message="skill.GetSkillConditionDescription() - Failed to find skill by %d" % MISSING)
raises("GetSkillConditionDescription", TypeError, BAD, RAGE)
check("GetSkillAffectDescriptionCount", call("GetSkillAffectDescriptionCount", RAGE), 2)
check("GetSkillAffectDescriptionCount one", call("GetSkillAffectDescriptionCount", SHIELD), 1)
missing("GetSkillAffectDescriptionCount")
check("GetSkillAffectDescription", call("GetSkillAffectDescription", SHIELD, 0, 1.0), "Savunma +50")
check("GetSkillAffectDescription the table's damage", call("GetSkillAffectDescription", RAGE, 0, 1.0), "Saldiri hizi +25%")
check("GetSkillAffectDescription second", call("GetSkillAffectDescription", RAGE, 1, 1.0), "Suren 180 sn")
check("GetSkillAffectDescription the player's level", call("GetSkillAffectDescription", WATCH, 0, 1.0), "Gorus 5 m")
check("GetSkillAffectDescription out of range", call("GetSkillAffectDescription", RAGE, 2, 1.0), None)
check("GetSkillAffectDescription -1", call("GetSkillAffectDescription", RAGE, -1, 1.0), None)
missing("GetSkillAffectDescription", 0, 1.0)
raises("GetSkillAffectDescription", TypeError, BAD, RAGE, 0)

# 11 to 16: formulas and levels, from "SkillTable.txt".
check("GetSkillCoolTime", call("GetSkillCoolTime", CUT, 0.5), 10)
check("GetSkillCoolTime truncates", call("GetSkillCoolTime", CUT, 0.55), 9)
check("GetSkillCoolTime constant", call("GetSkillCoolTime", RAGE, 1.0), 30)
missing("GetSkillCoolTime", 1.0)
raises("GetSkillCoolTime", TypeError, BAD, CUT)
check("GetSkillNeedSP", call("GetSkillNeedSP", CUT, 0.5), 30)
check("GetSkillNeedSP support", call("GetSkillNeedSP", SHIELD, 1.0), 50)
check("GetSkillNeedSP empty", call("GetSkillNeedSP", WATCH, 1.0), 0)
missing("GetSkillNeedSP", 1.0, message="skill.GetSkillNeedSP Failed to find skill by %d" % MISSING)
check("GetSkillContinuationSP", call("GetSkillContinuationSP", RAGE, 0.5), 3)
check("GetSkillContinuationSP empty", call("GetSkillContinuationSP", CUT, 0.5), 0)
missing("GetSkillContinuationSP", 1.0)
check("GetSkillMaxLevel", call("GetSkillMaxLevel", CUT), 20)
check("GetSkillMaxLevel passive", call("GetSkillMaxLevel", WATCH), 20)
missing("GetSkillMaxLevel")
check("GetSkillLevelUpPoint", call("GetSkillLevelUpPoint", CUT), 1)
missing("GetSkillLevelUpPoint")
check("GetSkillLevelLimit", call("GetSkillLevelLimit", CUT), 0)
check("GetSkillLevelLimit passive", call("GetSkillLevelLimit", WATCH), 1)
missing("GetSkillLevelLimit")

# 17 to 24: requirements (no loader fills them).
check("IsSkillRequirement", call("IsSkillRequirement", CUT), 0)
missing("IsSkillRequirement")
check("GetSkillRequirementData", call("GetSkillRequirementData", CUT), (None, 0))
missing("GetSkillRequirementData")
check("GetSkillRequireStatCount", call("GetSkillRequireStatCount", CUT), 0)
missing("GetSkillRequireStatCount")
check("GetSkillRequireStatData", call("GetSkillRequireStatData", CUT, 0), (0, 0))
check("GetSkillRequireStatData -1", call("GetSkillRequireStatData", CUT, -1), (0, 0))
missing("GetSkillRequireStatData", 0)
check("CanLevelUpSkill 19", call("CanLevelUpSkill", CUT, 19), 1)
check("CanLevelUpSkill 20", call("CanLevelUpSkill", CUT, 20), 0)
check("CanLevelUpSkill CANNOT_LEVEL_UP", call("CanLevelUpSkill", WATCH, 0), 0)
missing("CanLevelUpSkill", 1)
raises("CanLevelUpSkill", TypeError, BAD, CUT)
check("IsLevelUpSkill", call("IsLevelUpSkill", CUT), 1)
missing("IsLevelUpSkill")
check("CheckRequirementSueccess", call("CheckRequirementSueccess", CUT), 1)
missing("CheckRequirementSueccess")
check("GetNeedCharacterLevel", call("GetNeedCharacterLevel", CUT), 0)
missing("GetNeedCharacterLevel")

# 25 to 28: flags.
check("IsToggleSkill", call("IsToggleSkill", RAGE), 1)
check("IsToggleSkill not", call("IsToggleSkill", CUT), 0)
missing("IsToggleSkill")
check("IsUseHPSkill", call("IsUseHPSkill", CUT), 0)
missing("IsUseHPSkill")
check("IsStandingSkill", call("IsStandingSkill", RAGE), 1)
check("IsStandingSkill not", call("IsStandingSkill", CUT), 0)
missing("IsStandingSkill")
check("CanUseSkill", call("CanUseSkill", CUT), 1)
check("CanUseSkill passive", call("CanUseSkill", WATCH), 0)
missing("CanUseSkill")
raises("CanUseSkill", TypeError, BAD, None)

# 29 to 34: icons. The getters stay quiet for a missing record.
check("GetIconName", call("GetIconName", REGISTERED), "skill/common/support/kalkan.png")
check("GetIconName of a table skill", call("GetIconName", SHIELD), "")	# the descriptions name no file
check("GetIconName missing", call("GetIconName", MISSING), "")
raises("GetIconName", TypeError, BAD, "x")
icon = call("GetIconImage", SHIELD)
check_that("GetIconImage", type(icon) == int and icon > 0, repr(icon))
check("GetIconImage again", call("GetIconImage", SHIELD), icon)
check("GetIconImage missing", call("GetIconImage", MISSING), 0)
raises("GetIconImage", TypeError, BAD)
grade0 = call("GetIconImageNew", CUT, 0)
grade2 = call("GetIconImageNew", CUT, 2)
check_that("GetIconImageNew", type(grade0) == int and grade0 > 0 and grade0 != icon and grade2 not in (0, grade0), repr((grade0, grade2)))
check("GetIconImageNew 7 is grade 2", call("GetIconImageNew", CUT, 7), grade2)
check("GetIconImageNew -4 is grade 0", call("GetIconImageNew", CUT, -4), grade0)
check("GetIconImageNew missing", call("GetIconImageNew", MISSING, 0), 0)
raises("GetIconImageNew", TypeError, BAD, CUT)
# An image handle works with the graphics modules: the sample icons are 32 by 32.
shown = grpImage.GenerateFromHandle(icon)
check("the icon's width", grpImage.GetWidth(shown), 32)
grpImage.Delete(shown)
instance = call("GetIconInstance", SHIELD)
check_that("GetIconInstance", type(instance) == int and instance > 0, repr(instance))
check("the instance's image", grpImage.GetWidth(instance), 32)
missing("GetIconInstance")
instance2 = call("GetIconInstanceNew", CUT, 9)
check("GetIconInstanceNew grade 2", grpImage.GetHeight(instance2), 32)
missing("GetIconInstanceNew", 0)
raises("GetIconInstanceNew", TypeError, BAD, CUT)
check("DeleteIconInstance", call("DeleteIconInstance", instance), None)
try:
	grpImage.GetWidth(instance)
	check("a deleted instance is stale", "no exception", "TypeError")
except TypeError:
	check("a deleted instance is stale", 1, 1)
forged = (3 << 48) | (77 << 32) | 12345
for handle in (0, instance, forged, icon):
	check("DeleteIconInstance %r" % handle, call("DeleteIconInstance", handle), None)
check("the other instance lives", grpImage.GetHeight(instance2), 32)
check("DeleteIconInstance the second", call("DeleteIconInstance", instance2), None)
raises("DeleteIconInstance", TypeError, BAD, "x")
raises("DeleteIconInstance", TypeError, BAD, -1)
raises("DeleteIconInstance", TypeError, BAD)

# 35 to 39.
check("GetGradeData", call("GetGradeData", CUT, 0), 31)
check("GetGradeData 2", call("GetGradeData", CUT, 2), 81)
check("GetGradeData one grade motion", call("GetGradeData", RAGE, 2), 34)
raises("GetGradeData", RuntimeError, "Strange grade index [3]", CUT, 3)
raises("GetGradeData", RuntimeError, "Strange grade index [-1]", CUT, -1)
missing("GetGradeData", 0)
check("GetNewAffectDataCount", call("GetNewAffectDataCount", CUT), 0)
missing("GetNewAffectDataCount")
raises("GetNewAffectData", RuntimeError, " skill.GetNewAffectData - Strange AffectIndex 0", CUT, 0, 1.0)
raises("GetNewAffectData", RuntimeError, " skill.GetNewAffectData - Strange AffectIndex -1", CUT, -1, 1.0)
missing("GetNewAffectData", 0, 1.0)
raises("GetNewAffectData", TypeError, BAD, CUT, 0)
check("GetDuration", call("GetDuration", RAGE, 0.5), 120)
check("GetDuration support", call("GetDuration", SHIELD, 1.0), 180)
check("GetDuration none", call("GetDuration", CUT, 1.0), 0)
missing("GetDuration", 1.0)
raises("GetDuration", TypeError, BAD, RAGE)
check("TEST", call("TEST"), None)
with open("test.txt") as f:
	lines = [line.split("\t") for line in f.read().split("\n") if line]
first = [line for line in lines if line[0] == "Uclu Kesik"]
check("TEST the graded skill", first[0][:13] if first else None, ["Uclu Kesik", "", "", "", "Kilicla uc hizli kesik.", "Kilic gerekir",
	"", "", "", "NEED_TARGET|MELEE_ATTACK|ATTACK_SKILL", "SWORD|TWO_HANDED", "", "31"])

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"SetPathName", "RegisterSkill", "LoadSkillData", "ClearSkillData", "GetSkillName",
	"GetSkillDescription", "GetSkillType", "GetSkillConditionDescriptionCount",
	"GetSkillConditionDescription", "GetSkillAffectDescriptionCount", "GetSkillAffectDescription",
	"GetSkillCoolTime", "GetSkillNeedSP", "GetSkillContinuationSP", "GetSkillMaxLevel",
	"GetSkillLevelUpPoint", "GetSkillLevelLimit", "IsSkillRequirement", "GetSkillRequirementData",
	"GetSkillRequireStatCount", "GetSkillRequireStatData", "CanLevelUpSkill", "IsLevelUpSkill",
	"CheckRequirementSueccess", "GetNeedCharacterLevel", "IsToggleSkill", "IsUseHPSkill",
	"IsStandingSkill", "CanUseSkill", "GetIconName", "GetIconImage", "GetIconImageNew",
	"GetIconInstance", "GetIconInstanceNew", "DeleteIconInstance", "GetGradeData",
	"GetNewAffectDataCount", "GetNewAffectData", "GetDuration", "TEST"
]
check_table_order(skill, TABLE_ORDER)
methods = set(name for name in dir(skill) if callable(getattr(skill, name)))
finish(methods, 40)
