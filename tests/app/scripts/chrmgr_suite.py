# The chrmgr module suite, run by the client as its main script "system" over the sample
# "monster" archive: the 39 methods in table order with good and bad arguments. The race methods
# are called first with no race selected (the runtime error), then on a race the suite builds
# from the sample wolf, which chr then creates and measures; the instance methods act on a wolf
# and on an unbuilt instance. A missing or wrong argument raises TypeError. Writes
# "N passed, N failed" to chrmgr-suite.txt and ends with an exception (the client exits 1) when
# any check failed.
import app
import chr
import chrmgr
import dbg

SUITE = "chrmgr"
SUITE_FILE = "chrmgr-suite.txt"
WOLF = "d:/vesk work/monster/wolf/"

def call(name, *args):
	covered.add(name)
	return getattr(chrmgr, name)(*args)

def raises(name, *args):
	covered.add(name)
	try:
		getattr(chrmgr, name)(*args)
	except TypeError:
		return True
	return False

def runtime_error(name, *args):
	covered.add(name)
	try:
		getattr(chrmgr, name)(*args)
	except RuntimeError as error:
		return str(error)
	return None

NO_RACE = "RaceData has not selected!"

app.Create("chrmgr suite", 640, 480, 1)

# 0 SetEmpireNameMode
check("SetEmpireNameMode on", call("SetEmpireNameMode", 1), None)
check("SetEmpireNameMode off", call("SetEmpireNameMode", 0), None)
check("SetEmpireNameMode none", raises("SetEmpireNameMode"), True)
check("SetEmpireNameMode text", raises("SetEmpireNameMode", "1"), True)

# 1 GetVIDInfo: unknown, an unbuilt live instance at the origin, then the same fading
check("GetVIDInfo unknown", call("GetVIDInfo", 5), "VID 5 (isRegistered=0, isAlive=0, isDead=0) ")
check("GetVIDInfo negative", call("GetVIDInfo", -1), "VID -1 (isRegistered=0, isAlive=0, isDead=0) ")
chr.CreateInstance(7)
check("GetVIDInfo unbuilt", call("GetVIDInfo", 7), "VID 7 (isRegistered=1, isAlive=1, isDead=0) pos=(0, 0)")
chr.DeleteInstanceByFade(7)
check("GetVIDInfo fading", call("GetVIDInfo", 7), "VID 7 (isRegistered=0, isAlive=0, isDead=1) ")
check("GetVIDInfo none", raises("GetVIDInfo"), True)
check("GetVIDInfo text", raises("GetVIDInfo", "7"), True)

# 2 GetPickedVID: no frame has picked anything
check("GetPickedVID", call("GetPickedVID"), -1)

# 3-7 before a race is selected: the runtime error, and the argument error first
check("SetShapeModel no race", runtime_error("SetShapeModel", 0, "x.gr2"), NO_RACE)
check("SetShapeModel text shape", raises("SetShapeModel", "0", "x.gr2"), True)
check("AppendShapeSkin no race", runtime_error("AppendShapeSkin", 0, 0, "a.dds", "b.dds"), NO_RACE)
check("AppendShapeSkin three", raises("AppendShapeSkin", 0, 0, "a.dds"), True)
check("SetPathName", call("SetPathName", WOLF), None)
check("SetPathName number", raises("SetPathName", 5), True)
check("LoadRaceData no race", runtime_error("LoadRaceData", "wolf.msm"), NO_RACE)
check("LoadRaceData none", raises("LoadRaceData"), True)
check("LoadLocalRaceData no race", runtime_error("LoadLocalRaceData", WOLF + "wolf.msm"), NO_RACE)
check("LoadLocalRaceData number", raises("LoadLocalRaceData", 1), True)
# the other race methods before a race, too
check("RegisterAttachingBoneName no race", runtime_error("RegisterAttachingBoneName", 1, "Bip01"), NO_RACE)
check("RegisterMotionMode no race", runtime_error("RegisterMotionMode", 1), NO_RACE)
check("SetMotionRandomWeight no race", runtime_error("SetMotionRandomWeight", 1, 1, 0, 50), NO_RACE)
check("RegisterNormalAttack no race", runtime_error("RegisterNormalAttack", 1, 13), NO_RACE)
check("ReserveComboAttack no race", runtime_error("ReserveComboAttack", 1, 3), NO_RACE)
check("RegisterComboAttack no race", runtime_error("RegisterComboAttack", 1, 0, 14), NO_RACE)
check("ReserveComboAttackNew no race", runtime_error("ReserveComboAttackNew", 1, 0, 3), NO_RACE)
check("RegisterComboAttackNew no race", runtime_error("RegisterComboAttackNew", 1, 0, 0, 14), NO_RACE)
check("RegisterMotionData no race", runtime_error("RegisterMotionData", 1, 1, "wait.msd"), NO_RACE)
check("RegisterCacheMotionData no race", runtime_error("RegisterCacheMotionData", 1, 1, "wait.msd"), NO_RACE)

# 8 CreateRace, 9 SelectRace: race 201 is built here from the wolf's files
check("CreateRace", call("CreateRace", 201), None)
check("CreateRace text", raises("CreateRace", "201"), True)
check("SelectRace", call("SelectRace", 201), None)
check("SelectRace none", raises("SelectRace"), True)

# 3-7 with the race
check("SetShapeModel", call("SetShapeModel", 0, WOLF + "wolf.gr2"), None)
check("SetShapeModel one", raises("SetShapeModel", 0), True)
check("AppendShapeSkin", call("AppendShapeSkin", 0, 0, "wolf/skin.dds", "wolf/skin2.dds"), None)
check("AppendShapeSkin text part", raises("AppendShapeSkin", 0, "0", "a.dds", "b.dds"), True)
check("LoadRaceData", call("LoadRaceData", "wolf.msm"), None)
check("LoadRaceData missing", call("LoadRaceData", "yok.msm"), None)
check("LoadLocalRaceData", call("LoadLocalRaceData", WOLF + "wolf.msm"), None)
check("LoadLocalRaceData missing", call("LoadLocalRaceData", "yok.msm"), None)

# 10 RegisterAttachingBoneName
check("RegisterAttachingBoneName", call("RegisterAttachingBoneName", 1, "Bip01 R Hand"), None)
check("RegisterAttachingBoneName number bone", raises("RegisterAttachingBoneName", 1, 2), True)
# 11 RegisterMotionMode
check("RegisterMotionMode", call("RegisterMotionMode", chr.MOTION_MODE_GENERAL), None)
check("RegisterMotionMode again", call("RegisterMotionMode", chr.MOTION_MODE_GENERAL), None)
check("RegisterMotionMode none", raises("RegisterMotionMode"), True)
# 12 SetMotionRandomWeight: no such motion yet
check("SetMotionRandomWeight unknown motion", runtime_error("SetMotionRandomWeight", 1, chr.MOTION_WAIT, 0, 50), "Failed to SetMotionRandomWeight")
check("SetMotionRandomWeight three", raises("SetMotionRandomWeight", 1, 1, 0), True)
# 13 RegisterNormalAttack
check("RegisterNormalAttack", call("RegisterNormalAttack", 1, chr.MOTION_NORMAL_ATTACK), None)
check("RegisterNormalAttack one", raises("RegisterNormalAttack", 1), True)
# 14-17 combos
check("ReserveComboAttack", call("ReserveComboAttack", 1, 3), None)
check("ReserveComboAttack too many", call("ReserveComboAttack", 1, -1), None)
check("ReserveComboAttack text", raises("ReserveComboAttack", 1, "3"), True)
check("RegisterComboAttack", call("RegisterComboAttack", 1, 0, chr.MOTION_COMBO_ATTACK_1), None)
check("RegisterComboAttack outside", call("RegisterComboAttack", 1, 9, chr.MOTION_COMBO_ATTACK_1), None)
check("RegisterComboAttack two", raises("RegisterComboAttack", 1, 0), True)
check("ReserveComboAttackNew", call("ReserveComboAttackNew", 1, 1, 2), None)
check("ReserveComboAttackNew two", raises("ReserveComboAttackNew", 1, 1), True)
check("RegisterComboAttackNew", call("RegisterComboAttackNew", 1, 1, 1, chr.MOTION_COMBO_ATTACK_2), None)
check("RegisterComboAttackNew three", raises("RegisterComboAttackNew", 1, 1, 1), True)
# 18 RegisterMotionData: the percentage is optional and held to 0..100
check("RegisterMotionData", call("RegisterMotionData", 1, chr.MOTION_WAIT, "wait.msd"), None)
check("RegisterMotionData 250", call("RegisterMotionData", 1, chr.MOTION_WAIT, "wait.msd", 250), None)
check("RegisterMotionData negative", call("RegisterMotionData", 1, chr.MOTION_WAIT, "wait.msd", -5), None)
check("RegisterMotionData text percentage", call("RegisterMotionData", 1, chr.MOTION_RUN, "run.msd", "x"), None)
check("RegisterMotionData missing file", call("RegisterMotionData", 1, chr.MOTION_DAMAGE, "yok.msd"), None)
check("RegisterMotionData two", raises("RegisterMotionData", 1, 1), True)
check("RegisterMotionData number file", raises("RegisterMotionData", 1, 1, 3), True)
# 12 again, now that the wait has variants 0..2
check("SetMotionRandomWeight", call("SetMotionRandomWeight", 1, chr.MOTION_WAIT, 2, 50), None)
check("SetMotionRandomWeight past the variants", runtime_error("SetMotionRandomWeight", 1, chr.MOTION_WAIT, 3, 50), "Failed to SetMotionRandomWeight")
# 19 RegisterRaceName, 20 RegisterRaceSrcName: race 101 loads the wolf by name on first use
check("RegisterRaceName", call("RegisterRaceName", 101, "wolf"), None)
check("RegisterRaceName number name", raises("RegisterRaceName", 101, 5), True)
check("RegisterRaceSrcName", call("RegisterRaceSrcName", "kurt", "wolf"), None)
check("RegisterRaceName of the source", call("RegisterRaceName", 102, "kurt"), None)
check("RegisterRaceSrcName one", raises("RegisterRaceSrcName", "kurt"), True)
# 21 RegisterCacheMotionData: a file that registers; one that does not is reported (no server)
check("RegisterCacheMotionData", call("RegisterCacheMotionData", 1, chr.MOTION_DAMAGE, "damage.msd", 100), None)
check("RegisterCacheMotionData missing", call("RegisterCacheMotionData", 1, chr.MOTION_DEAD, "yok.msd"), None)
check("RegisterCacheMotionData two", raises("RegisterCacheMotionData", 1, 1), True)

# The races built above are characters chr can create and measure: the chrmgr race 201 and the
# named race 101. Race 102 is looked for as "kurt.msm" in the source's folder "wolf", where there
# is none (the test reads the paths tried in the error log).
check("wolf of race 201", chr.StressSpawn(20, 201, chr.INSTANCE_TYPE_ENEMY, 100, 200, 0.0, "kurt"), 1)
check("wolf of race 101", chr.StressSpawn(21, 101, chr.INSTANCE_TYPE_ENEMY, 300, 200, 0.0, "kurt"), 1)
check("no kurt in the wolf's folder", chr.StressSpawn(22, 102, chr.INSTANCE_TYPE_ENEMY, 500, 200, 0.0, "kurt"), 0)
check_that("race 201 has the wolf's body", chr.GetInstanceHeight(20) > 0.0, repr(chr.GetInstanceHeight(20)))
check("the same body by name", chr.GetInstanceHeight(21), chr.GetInstanceHeight(20))
check("GetVIDInfo of a wolf", call("GetVIDInfo", 20), "VID 20 (isRegistered=1, isAlive=1, isDead=0) pos=(100, 200)")

# 22 ShowAllPlayers, 23 RemoveAllPlayersTitle: no game master is the main character
check("ShowAllPlayers", call("ShowAllPlayers"), None)
check("RemoveAllPlayersTitle", call("RemoveAllPlayersTitle"), None)
# 24 SetAffect shows or hides the affect's effect; the affect bits come from the server (here a
# crowd instance made with poison set), which 38 HasAffectByVID reads
check("poisoned wolf", chr.StressSpawn(23, 101, chr.INSTANCE_TYPE_ENEMY, 700, 200, 0.0, "kurt", 0, 0, 0, [chr.AFFECT_POISON]), 1)
check("HasAffectByVID set", call("HasAffectByVID", 23, chr.AFFECT_POISON), 1)
check("HasAffectByVID clear", call("HasAffectByVID", 23, chr.AFFECT_SLOW), 0)
check("HasAffectByVID of a wolf without", call("HasAffectByVID", 20, chr.AFFECT_POISON), 0)
check("SetAffect", call("SetAffect", 20, chr.AFFECT_POISON, 1), None)
check("SetAffect off", call("SetAffect", 20, chr.AFFECT_POISON, 0), None)
chr.SelectInstance(21)
check("SetAffect on the selected", call("SetAffect", -5, chr.AFFECT_SLOW, 1), None)
check("SetAffect unknown", call("SetAffect", 999, 3, 1), None)
check("SetAffect outside the bits", call("SetAffect", 20, 500, 1), None)
check("SetAffect two", raises("SetAffect", 20, 3), True)
# 25 SetEmoticon, 26 IsPossibleEmoticon
check("IsPossibleEmoticon", call("IsPossibleEmoticon", 20), 1)
check("SetEmoticon", call("SetEmoticon", 20, 1), None)
check("SetEmoticon unknown", call("SetEmoticon", 999, 1), None)
check("SetEmoticon one", raises("SetEmoticon", 20), True)
check("IsPossibleEmoticon unknown", call("IsPossibleEmoticon", 999), 0)
check("IsPossibleEmoticon text", raises("IsPossibleEmoticon", "20"), True)
# 27 RegisterEffect, 28 RegisterCacheEffect
check("RegisterEffect", call("RegisterEffect", chrmgr.EFFECT_HIT, "", "d:/vesk work/effect/yok.mse"), None)
check("RegisterEffect outside the types", call("RegisterEffect", 9999, "", "d:/vesk work/effect/yok.mse"), None)
check("RegisterEffect two", raises("RegisterEffect", 2, ""), True)
check("RegisterCacheEffect", call("RegisterCacheEffect", chrmgr.EFFECT_STUN, "Bip01", "d:/vesk work/effect/yok.mse"), None)
check("RegisterCacheEffect number bone", raises("RegisterCacheEffect", 1, 2, "a.mse"), True)
# 29 RegisterPointEffect, 30 ShowPointEffect
check("RegisterPointEffect", call("RegisterPointEffect", 3, "d:/vesk work/effect/yok.mse"), None)
check("RegisterPointEffect 255", call("RegisterPointEffect", 255, "d:/vesk work/effect/yok.mse"), None)
check("RegisterPointEffect negative", call("RegisterPointEffect", -1, "d:/vesk work/effect/yok.mse"), None)
check("RegisterPointEffect one", raises("RegisterPointEffect", 3), True)
check("ShowPointEffect main", call("ShowPointEffect", -5, 1), None)
check("ShowPointEffect wolf", call("ShowPointEffect", 20, 25), None)
check("ShowPointEffect one", raises("ShowPointEffect", 20), True)
# 31 ToggleDirectionLine: three calls (on, off, on)
for i in range(3):
	check("ToggleDirectionLine %d" % i, call("ToggleDirectionLine"), None)
# 32 SetMovingSpeed: any arguments
check("SetMovingSpeed", call("SetMovingSpeed", 100), None)
check("SetMovingSpeed none", call("SetMovingSpeed"), None)
check("SetMovingSpeed odd", call("SetMovingSpeed", "x", [1]), None)
# 33 SetDustGap, 34 SetHorseDustGap
check("SetDustGap", call("SetDustGap", 250), None)
check("SetDustGap text", raises("SetDustGap", "250"), True)
check("SetHorseDustGap", call("SetHorseDustGap", 500), None)
check("SetHorseDustGap none", raises("SetHorseDustGap"), True)
# 35 RegisterTitleName, 36 RegisterNameColor, 37 RegisterTitleColor
check("RegisterTitleName", call("RegisterTitleName", 0, "Kahraman"), None)
check("RegisterTitleName outside", call("RegisterTitleName", 99, "Yok"), None)
check("RegisterTitleName number", raises("RegisterTitleName", 0, 1), True)
check("RegisterNameColor", call("RegisterNameColor", chrmgr.NAMECOLOR_PC, 255, 0, 0), None)
check("RegisterNameColor outside", call("RegisterNameColor", 999, 255, 0, 0), None)
check("RegisterNameColor three", raises("RegisterNameColor", 1, 2, 3), True)
check("RegisterTitleColor", call("RegisterTitleColor", 0, 10, 20, 30), None)
check("RegisterTitleColor text", raises("RegisterTitleColor", 0, "a", 20, 30), True)
# 38 HasAffectByVID: no instance is None, not 0
check("HasAffectByVID unknown", call("HasAffectByVID", 999, chr.AFFECT_POISON), None)
check("HasAffectByVID negative affect", call("HasAffectByVID", 20, -1), 0)
check("HasAffectByVID one", raises("HasAffectByVID", 20), True)

# A few frames over the wolves, then everything goes.
for i in range(3):
	chr.Update()
	chr.Deform()
	chr.Render()
check("wolf still there", chr.HasInstance(20), 1)
chr.Destroy()
check("GetVIDInfo after Destroy", call("GetVIDInfo", 20), "VID 20 (isRegistered=0, isAlive=0, isDead=0) ")

# The constants, in their registration order (NAMECOLOR_EXTRA and NAMECOLOR_BLUE are both 58).
EXPECTED = [
	("NAMECOLOR_MOB", 16), ("NAMECOLOR_NPC", 17), ("NAMECOLOR_PC", 18), ("NAMECOLOR_EMPIRE_MOB", 32),
	("NAMECOLOR_EMPIRE_NPC", 33), ("NAMECOLOR_EMPIRE_PC", 34), ("NAMECOLOR_FUNC", 48), ("NAMECOLOR_PK", 49),
	("NAMECOLOR_PVP", 50), ("NAMECOLOR_PARTY", 51), ("NAMECOLOR_WARP", 52), ("NAMECOLOR_WAYPOINT", 53),
	("NAMECOLOR_EXTRA", 58), ("NAMECOLOR_ARENA", 54), ("NAMECOLOR_ARENA1", 55), ("NAMECOLOR_RED", 56),
	("NAMECOLOR_YELLOW", 57), ("NAMECOLOR_BLUE", 58), ("NAMECOLOR_RED_T", 59), ("NAMECOLOR_YELLOW_T", 60),
	("NAMECOLOR_BLUE_T", 61), ("NAMECOLOR_GREEN", 62), ("NAMECOLOR_GUILD_RED", 64), ("NAMECOLOR_GUILD_BLUE", 65),
	("NAMECOLOR_FAKESHOP", 63), ("EFFECT_SPAWN_DISAPPEAR", 10), ("EFFECT_SPAWN_APPEAR", 9), ("EFFECT_DUST", 0),
	("EFFECT_HORSE_DUST", 333), ("EFFECT_STUN", 1), ("EFFECT_HIT", 2), ("EFFECT_FLAME_ATTACK", 3),
	("EFFECT_FLAME_HIT", 4), ("EFFECT_FLAME_ATTACH", 5), ("EFFECT_ELECTRIC_ATTACK", 6), ("EFFECT_ELECTRIC_HIT", 7),
	("EFFECT_ELECTRIC_ATTACH", 8), ("EFFECT_SELECT", 317), ("EFFECT_TARGET", 318),
	("EFFECT_CRITICAL", 17), ("EFFECT_DAMAGE_TARGET", 485), ("EFFECT_DAMAGE_NOT_TARGET", 486),
	("EFFECT_DAMAGE_SELFDAMAGE", 487), ("EFFECT_DAMAGE_SELFDAMAGE2", 488), ("EFFECT_DAMAGE_POISON", 489),
	("EFFECT_DAMAGE_MISS", 490), ("EFFECT_DAMAGE_TARGETMISS", 491), ("EFFECT_DAMAGE_CRITICAL", 492),
	("EFFECT_LEVELUP", 11), ("EFFECT_SKILLUP", 12), ("EFFECT_HPUP_RED", 13), ("EFFECT_SPUP_BLUE", 14),
	("EFFECT_SPEEDUP_GREEN", 15), ("EFFECT_DXUP_PURPLE", 16), ("EFFECT_PENETRATE", 18), ("EFFECT_BLOCK", 19),
	("EFFECT_DODGE", 20), ("EFFECT_FIRECRACKER", 21), ("EFFECT_SPIN_TOP", 22), ("EFFECT_WEAPON", 23),
	("EFFECT_AFFECT", 27), ("EFFECT_EMOTICON", 188), ("EFFECT_EMPIRE", 319), ("EFFECT_REFINED", 334),
	("EFFECT_SUCCESS", 493), ("EFFECT_FAIL", 494), ("EFFECT_FR_SUCCESS", 495), ("EFFECT_LEVELUP_ON_14_FOR_GERMANY", 496),
	("EFFECT_LEVELUP_UNDER_15_FOR_GERMANY", 497), ("EFFECT_PERCENT_DAMAGE1", 498), ("EFFECT_PERCENT_DAMAGE2", 499),
	("EFFECT_PERCENT_DAMAGE3", 500), ("EFFECT_AUTO_HPUP", 501), ("EFFECT_AUTO_SPUP", 502),
	("EFFECT_RAMADAN_RING_EQUIP", 503), ("EFFECT_HALLOWEEN_CANDY_EQUIP", 504), ("EFFECT_HAPPINESS_RING_EQUIP", 505),
	("EFFECT_LOVE_PENDANT_EQUIP", 506),
]
constants = [(name, value) for name, value in chrmgr.__dict__.items() if name.isupper()]
check("constants in order", constants, EXPECTED)
check_that("every effect type below 508", all(value < 508 for name, value in EXPECTED if name.startswith("EFFECT_")))

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"SetEmpireNameMode", "GetVIDInfo", "GetPickedVID", "SetShapeModel", "AppendShapeSkin",
	"SetPathName", "LoadRaceData", "LoadLocalRaceData", "CreateRace", "SelectRace",
	"RegisterAttachingBoneName", "RegisterMotionMode", "SetMotionRandomWeight", "RegisterNormalAttack",
	"ReserveComboAttack", "RegisterComboAttack", "ReserveComboAttackNew", "RegisterComboAttackNew",
	"RegisterMotionData", "RegisterRaceName", "RegisterRaceSrcName", "RegisterCacheMotionData",
	"ShowAllPlayers", "RemoveAllPlayersTitle", "SetAffect", "SetEmoticon", "IsPossibleEmoticon",
	"RegisterEffect", "RegisterCacheEffect", "RegisterPointEffect", "ShowPointEffect",
	"ToggleDirectionLine", "SetMovingSpeed", "SetDustGap", "SetHorseDustGap", "RegisterTitleName",
	"RegisterNameColor", "RegisterTitleColor", "HasAffectByVID"
]
check_table_order(chrmgr, TABLE_ORDER)
methods = set(name for name in dir(chrmgr) if callable(getattr(chrmgr, name)))
finish(methods, 39)
