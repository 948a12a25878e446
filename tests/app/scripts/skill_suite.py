# The skill module suite, run by the client as its main script "system": every method in the
# module's order with good and bad arguments, over two per-skill files the test writes beside the
# client (a graded support skill with formulas, and a passive one without an icon file). Writes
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
SHIELD = 50
PASSIVE = 51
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

for constant, value in (("SKILL_TYPE_NONE", 0), ("SKILL_TYPE_ACTIVE", 1), ("SKILL_TYPE_SUPPORT", 2), ("SKILL_TYPE_GUILD", 3),
		("SKILL_TYPE_HORSE", 4), ("SKILL_TYPE_MAX_NUM", 5), ("SKILL_GRADE_COUNT", 3), ("SKILL_GRADE_STEP_COUNT", 20),
		("SKILL_GRADEGAP", 25), ("SKILL_EFFECT_COUNT", 4)):
	check(constant, getattr(skill, constant), value)
check("the default code page of the files", app.GetDefaultCodePage(), 949)

# 0, 1: the path and the per-skill files.
check("SetPathName", call("SetPathName", "skill/"), None)
raises("SetPathName", TypeError, BAD, 5)
raises("SetPathName", TypeError, BAD)
check("RegisterSkill", call("RegisterSkill", SHIELD, "shield.txt"), None)
check("RegisterSkill passive", call("RegisterSkill", PASSIVE, "passive.txt"), None)
check("RegisterSkill again", call("RegisterSkill", SHIELD, "passive.txt"), None)	# the record stays
raises("RegisterSkill", RuntimeError, "skill.RegisterSkill - Failed to find skill data file : 52, skill/missing.txt", 52, "missing.txt")
raises("RegisterSkill", RuntimeError, "skill.RegisterSkill - Failed to find skill data file : 53, skill/notype.txt", 53, "notype.txt")
raises("RegisterSkill", TypeError, BAD, "50", "shield.txt")
raises("RegisterSkill", TypeError, BAD, 50)

# 2, 3: no effect.
check("LoadSkillData", call("LoadSkillData"), None)
check("ClearSkillData", call("ClearSkillData"), None)

# 4 to 10: names and texts.
check("GetSkillName", call("GetSkillName", SHIELD), "Kalkan")
check("GetSkillName -1", call("GetSkillName", SHIELD, -1), "Kalkan")
check("GetSkillName grade 1", call("GetSkillName", SHIELD, 1), "Kalkan M")
check("GetSkillName grade 2", call("GetSkillName", SHIELD, 2), "Kalkan G")
check("GetSkillName grade 3", call("GetSkillName", SHIELD, 3), "Kalkan")
check("GetSkillName still the first record", call("GetSkillName", SHIELD, 0), "Kalkan P")
missing("GetSkillName")
raises("GetSkillName", TypeError, BAD, "x")
raises("GetSkillName", TypeError, BAD, SHIELD, "x")
check("GetSkillDescription", call("GetSkillDescription", SHIELD), "Bir kalkan %s")
missing("GetSkillDescription")
raises("GetSkillDescription", TypeError, BAD)
check("GetSkillType", call("GetSkillType", SHIELD), skill.SKILL_TYPE_SUPPORT)
check("GetSkillType passive", call("GetSkillType", PASSIVE), skill.SKILL_TYPE_ACTIVE)
missing("GetSkillType")
check("GetSkillConditionDescriptionCount", call("GetSkillConditionDescriptionCount", SHIELD), 2)
missing("GetSkillConditionDescriptionCount")
check("GetSkillConditionDescription", call("GetSkillConditionDescription", SHIELD, 1), "Seviye 5")
check("GetSkillConditionDescription -1", call("GetSkillConditionDescription", SHIELD, -1), None)
check("GetSkillConditionDescription 2", call("GetSkillConditionDescription", SHIELD, 2), None)
missing("GetSkillConditionDescription", 0, message="skill.GetSkillConditionDescription() - Failed to find skill by %d" % MISSING)
raises("GetSkillConditionDescription", TypeError, BAD, SHIELD)
check("GetSkillAffectDescriptionCount", call("GetSkillAffectDescriptionCount", SHIELD), 2)
missing("GetSkillAffectDescriptionCount")
check("GetSkillAffectDescription", call("GetSkillAffectDescription", SHIELD, 0, 0.5), "Savunma 2-3% %s %n")
check("GetSkillAffectDescription negative", call("GetSkillAffectDescription", SHIELD, 1, 1.0), "Hiz 30")
check("GetSkillAffectDescription out of range", call("GetSkillAffectDescription", SHIELD, 2, 1.0), None)
check("GetSkillAffectDescription -1", call("GetSkillAffectDescription", SHIELD, -1, 1.0), None)
missing("GetSkillAffectDescription", 0, 1.0)
raises("GetSkillAffectDescription", TypeError, BAD, SHIELD, 0)

# 11 to 16: formulas and levels.
check("GetSkillCoolTime", call("GetSkillCoolTime", SHIELD, 0.5), 15)
check("GetSkillCoolTime truncates", call("GetSkillCoolTime", SHIELD, 0.55), 14)
missing("GetSkillCoolTime", 1.0)
raises("GetSkillCoolTime", TypeError, BAD, SHIELD)
check("GetSkillNeedSP", call("GetSkillNeedSP", SHIELD, 0.5), 20)
check("GetSkillNeedSP empty", call("GetSkillNeedSP", PASSIVE, 0.5), 0)
missing("GetSkillNeedSP", 1.0, message="skill.GetSkillNeedSP Failed to find skill by %d" % MISSING)
check("GetSkillContinuationSP", call("GetSkillContinuationSP", SHIELD, 0.5), 2)
missing("GetSkillContinuationSP", 1.0)
check("GetSkillMaxLevel", call("GetSkillMaxLevel", SHIELD), 20)
missing("GetSkillMaxLevel")
check("GetSkillLevelUpPoint", call("GetSkillLevelUpPoint", SHIELD), 2)
missing("GetSkillLevelUpPoint")
check("GetSkillLevelLimit", call("GetSkillLevelLimit", SHIELD), 0)
missing("GetSkillLevelLimit")

# 17 to 24: requirements (no loader fills them).
check("IsSkillRequirement", call("IsSkillRequirement", SHIELD), 0)
missing("IsSkillRequirement")
check("GetSkillRequirementData", call("GetSkillRequirementData", SHIELD), (None, 0))
missing("GetSkillRequirementData")
check("GetSkillRequireStatCount", call("GetSkillRequireStatCount", SHIELD), 0)
missing("GetSkillRequireStatCount")
check("GetSkillRequireStatData", call("GetSkillRequireStatData", SHIELD, 0), (0, 0))
check("GetSkillRequireStatData -1", call("GetSkillRequireStatData", SHIELD, -1), (0, 0))
missing("GetSkillRequireStatData", 0)
check("CanLevelUpSkill 19", call("CanLevelUpSkill", SHIELD, 19), 1)
check("CanLevelUpSkill 20", call("CanLevelUpSkill", SHIELD, 20), 0)
check("CanLevelUpSkill CANNOT_LEVEL_UP", call("CanLevelUpSkill", PASSIVE, 1), 0)
missing("CanLevelUpSkill", 1)
raises("CanLevelUpSkill", TypeError, BAD, SHIELD)
check("IsLevelUpSkill", call("IsLevelUpSkill", SHIELD), 1)
missing("IsLevelUpSkill")
check("CheckRequirementSueccess", call("CheckRequirementSueccess", SHIELD), 1)
missing("CheckRequirementSueccess")
check("GetNeedCharacterLevel", call("GetNeedCharacterLevel", SHIELD), 0)
missing("GetNeedCharacterLevel")

# 25 to 28: flags.
check("IsToggleSkill", call("IsToggleSkill", SHIELD), 1)
check("IsToggleSkill passive", call("IsToggleSkill", PASSIVE), 0)
missing("IsToggleSkill")
check("IsUseHPSkill", call("IsUseHPSkill", SHIELD), 0)
check("IsUseHPSkill passive", call("IsUseHPSkill", PASSIVE), 1)
missing("IsUseHPSkill")
check("IsStandingSkill", call("IsStandingSkill", SHIELD), 1)
missing("IsStandingSkill")
check("CanUseSkill", call("CanUseSkill", SHIELD), 1)
check("CanUseSkill passive", call("CanUseSkill", PASSIVE), 0)
missing("CanUseSkill")
raises("CanUseSkill", TypeError, BAD, None)

# 29 to 34: icons. The getters stay quiet for a missing record.
check("GetIconName", call("GetIconName", SHIELD), "skill/common/support/shield.png")
check("GetIconName missing", call("GetIconName", MISSING), "")
raises("GetIconName", TypeError, BAD, "x")
icon = call("GetIconImage", SHIELD)
check_that("GetIconImage", type(icon) == int and icon > 0, repr(icon))
check("GetIconImage again", call("GetIconImage", SHIELD), icon)
# A missing icon file still gives the resource manager's (empty) image.
empty_icon = call("GetIconImage", PASSIVE)
check_that("GetIconImage without a file", type(empty_icon) == int and empty_icon not in (0, icon), repr(empty_icon))
empty_shown = grpImage.GenerateFromHandle(empty_icon)
try:
	grpImage.GetWidth(empty_shown)
	check("the missing icon is empty", "no exception", "RuntimeError")
except RuntimeError as e:
	check("the missing icon is empty", str(e), "Image is empty")
grpImage.Delete(empty_shown)
check("GetIconImage missing", call("GetIconImage", MISSING), 0)
raises("GetIconImage", TypeError, BAD)
grade0 = call("GetIconImageNew", SHIELD, 0)
grade2 = call("GetIconImageNew", SHIELD, 2)
check_that("GetIconImageNew", type(grade0) == int and grade0 > 0 and grade0 != icon and grade2 not in (0, grade0), repr((grade0, grade2)))
check("GetIconImageNew 7 is grade 2", call("GetIconImageNew", SHIELD, 7), grade2)
check("GetIconImageNew -4 is grade 0", call("GetIconImageNew", SHIELD, -4), grade0)
check("GetIconImageNew missing", call("GetIconImageNew", MISSING, 0), 0)
raises("GetIconImageNew", TypeError, BAD, SHIELD)
# An image handle works with the graphics modules.
shown = grpImage.GenerateFromHandle(icon)
check("the icon's width", grpImage.GetWidth(shown), 32)
grpImage.Delete(shown)
instance = call("GetIconInstance", SHIELD)
check_that("GetIconInstance", type(instance) == int and instance > 0, repr(instance))
check("the instance's image", grpImage.GetWidth(instance), 32)
missing("GetIconInstance")
instance2 = call("GetIconInstanceNew", SHIELD, 9)
check("GetIconInstanceNew grade 2", grpImage.GetHeight(instance2), 16)
missing("GetIconInstanceNew", 0)
raises("GetIconInstanceNew", TypeError, BAD, SHIELD)
check("DeleteIconInstance", call("DeleteIconInstance", instance), None)
try:
	grpImage.GetWidth(instance)
	check("a deleted instance is stale", "no exception", "TypeError")
except TypeError:
	check("a deleted instance is stale", 1, 1)
forged = (3 << 48) | (77 << 32) | 12345
for handle in (0, instance, forged, icon):
	check("DeleteIconInstance %r" % handle, call("DeleteIconInstance", handle), None)
check("the other instance lives", grpImage.GetHeight(instance2), 16)
check("DeleteIconInstance the second", call("DeleteIconInstance", instance2), None)
raises("DeleteIconInstance", TypeError, BAD, "x")
raises("DeleteIconInstance", TypeError, BAD, -1)
raises("DeleteIconInstance", TypeError, BAD)

# 35 to 39.
check("GetGradeData", call("GetGradeData", SHIELD, 0), 0)	# per-skill files give no grade motions
check("GetGradeData 2", call("GetGradeData", SHIELD, 2), 0)
raises("GetGradeData", RuntimeError, "Strange grade index [3]", SHIELD, 3)
raises("GetGradeData", RuntimeError, "Strange grade index [-1]", SHIELD, -1)
missing("GetGradeData", 0)
check("GetNewAffectDataCount", call("GetNewAffectDataCount", SHIELD), 0)
missing("GetNewAffectDataCount")
raises("GetNewAffectData", RuntimeError, " skill.GetNewAffectData - Strange AffectIndex 0", SHIELD, 0, 1.0)
raises("GetNewAffectData", RuntimeError, " skill.GetNewAffectData - Strange AffectIndex -1", SHIELD, -1, 1.0)
missing("GetNewAffectData", 0, 1.0)
raises("GetNewAffectData", TypeError, BAD, SHIELD, 0)
check("GetDuration", call("GetDuration", SHIELD, 0.5), 0)
missing("GetDuration", 1.0)
raises("GetDuration", TypeError, BAD, SHIELD)
check("TEST", call("TEST"), None)
with open("test.txt") as f:
	lines = f.read().split("\n")
check("TEST lines", lines[0].split("\t")[:13], ["Kalkan", "", "", "", "Bir kalkan %s", "Ilk", "Seviye 5", "", "",
	"TOGGLE|STANDING_SKILL", "FAN", "shield.png", "70"])
check("TEST motion for me", lines[0].split("\t")[13], "71")

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(skill) if callable(getattr(skill, name)))
finish(methods, 40)
