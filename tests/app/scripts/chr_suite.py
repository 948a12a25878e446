# The chr module suite, run by the client as its main script "system" over the sample "monster"
# archive: the 88 methods in table order with good and bad arguments. Race 0 is built through
# chrmgr from the sample wolf (the race chr.CreateInstance and testSetRideMan use) and race 101
# is the wolf by name; the crowd tool makes the rest. Most methods answer an argument that does
# not fit with None and no error (quiet); the few that raise TypeError are named. Writes
# "N passed, N failed" to chr-suite.txt and ends with an exception (the client exits 1) when any
# check failed.
import app
import chr
import chrmgr
import dbg

SUITE = "chr"
SUITE_FILE = "chr-suite.txt"
WOLF = "d:/vesk work/monster/wolf/"

def call(name, *args):
	covered.add(name)
	return getattr(chr, name)(*args)

def raises(name, *args):
	covered.add(name)
	try:
		getattr(chr, name)(*args)
	except TypeError:
		return True
	return False

# A quiet failure: None comes back and nothing is raised.
def quiet(name, *args):
	covered.add(name)
	try:
		return getattr(chr, name)(*args) is None
	except Exception as error:
		dbg.TraceError("chr suite: %s raised %r" % (name, error))
		return False

def spawn(vid, race, kind, x, y, name, *more):
	return chr.StressSpawn(vid, race, kind, x, y, 0.0, name, *more)

app.Create("chr suite", 640, 480, 1)

# Before any race exists, the rider of testSetRideMan cannot be built: it goes back to the pool.
check("testSetRideMan without a race", call("testSetRideMan", 0, 0), None)
check("testSetRideMan left nothing", chr.HasInstance(1), 0)

# Race 0 from the wolf's files, with its motions; race 101 is the wolf by name.
chrmgr.CreateRace(0)
chrmgr.SelectRace(0)
chrmgr.SetPathName(WOLF)
chrmgr.LoadRaceData("wolf.msm")
chrmgr.RegisterMotionMode(chr.MOTION_MODE_GENERAL)
for motion, file in ((chr.MOTION_WAIT, "wait.msd"), (chr.MOTION_RUN, "run.msd"), (chr.MOTION_WALK, "run.msd"),
		(chr.MOTION_NORMAL_ATTACK, "attack.msd"), (chr.MOTION_DAMAGE, "damage.msd")):
	chrmgr.RegisterMotionData(chr.MOTION_MODE_GENERAL, motion, file, 100)
chrmgr.RegisterRaceName(101, "wolf")

# 7 CreateInstance (first, so that the others have instances)
check("CreateInstance", call("CreateInstance", 10, {"x": 100, "y": 200}), None)
check("CreateInstance made it", chr.HasInstance(10), 1)
check("CreateInstance at x and y", chr.GetPixelPosition(10)[:2], (100.0, 200.0))
check_that("CreateInstance built the body", chr.GetInstanceHeight(10) > 0.0, repr(chr.GetInstanceHeight(10)))
check("CreateInstance a player", chr.GetInstanceType(10), chr.INSTANCE_TYPE_PLAYER)
check("CreateInstance named", chr.GetNameByVID(10), "NONAME")
check("CreateInstance odd entries", call("CreateInstance", 11, {"x": "a", "horse": 1.5, "z": 9}), None)
check("CreateInstance odd entries at 0", chr.GetPixelPosition(11)[:2], (0.0, 0.0))
check("CreateInstance twice", call("CreateInstance", 10, {"x": 500}), None)
check("CreateInstance twice kept the first", chr.GetPixelPosition(10)[:2], (100.0, 200.0))
check("CreateInstance one argument", call("CreateInstance", 12), None)
check("CreateInstance one argument registers", chr.HasInstance(12), 1)
check("CreateInstance one argument builds nothing", chr.GetInstanceHeight(12), 0.0)
check("CreateInstance three arguments register", call("CreateInstance", 13, {}, 5), None)
check("CreateInstance three arguments unbuilt", (chr.HasInstance(13), chr.GetNameByVID(13)), (1, ""))
check("CreateInstance list", quiet("CreateInstance", 14, [1, 2]), True)
check("CreateInstance list made nothing", chr.HasInstance(14), 0)
check("CreateInstance text VID", quiet("CreateInstance", "14"), True)

# 8 StressSpawn: the three argument forms
check("StressSpawn", call("StressSpawn", 20, 101, chr.INSTANCE_TYPE_ENEMY, 300, 400, 90.0, "Kurt"), 1)
check("StressSpawn again", call("StressSpawn", 20, 101, chr.INSTANCE_TYPE_ENEMY, 300, 400, 90.0, "Kurt"), 0)
check("StressSpawn placed", chr.GetPixelPosition(20)[:2], (300.0, 400.0))
check("StressSpawn parts", call("StressSpawn", 21, 101, chr.INSTANCE_TYPE_NPC, 0, 0, 0.0, "Esnaf", 0, 0, 0), 1)
check("StressSpawn part text", quiet("StressSpawn", 22, 101, 1, 0, 0, 0.0, "x", 0, "a", 0), True)
check("StressSpawn part text made nothing", chr.HasInstance(22), 0)
check("StressSpawn affects", call("StressSpawn", 22, 0, chr.INSTANCE_TYPE_PLAYER, 50, 50, 0.0, "Ayse", 0, 0, 0,
	[0, chr.AFFECT_POISON, 159, 160, -1, "x", 2.0]), 1)
check("StressSpawn affect set", chrmgr.HasAffectByVID(22, chr.AFFECT_POISON), 1)
check("StressSpawn affect 159", chrmgr.HasAffectByVID(22, 159), 1)
check("StressSpawn affects not a list", call("StressSpawn", 23, 0, chr.INSTANCE_TYPE_PLAYER, 60, 60, 0.0, "Can", 0, 0, 0, 5), 1)
check("StressSpawn full", call("StressSpawn", 24, 0, chr.INSTANCE_TYPE_PLAYER, 70, 70, 0.0, "Deniz", 0, 0, 0, [], 77, 70000, 1, 0), 1)
check("StressSpawn full guild", chr.GetGuildID(24), 77)
check("StressSpawn full text", quiet("StressSpawn", 25, 0, 6, 0, 0, 0.0, "x", 0, 0, 0, [], "g", 0, 0, 0), True)
check("StressSpawn full text made nothing", chr.HasInstance(25), 0)
check("StressSpawn unknown race", call("StressSpawn", 26, 999999, 0, 0, 0, 0.0, "yok"), 0)
check("StressSpawn unknown race left nothing", chr.HasInstance(26), 0)
check("StressSpawn number name", quiet("StressSpawn", 27, 101, 0, 0, 0, 0.0, 5), True)
check("StressSpawn six", quiet("StressSpawn", 27, 101, 0, 0, 0, 0.0), True)

# 9 StressPickLook: no item has a name here, so every list is empty; races above 7 build nothing
check("StressPickLook", call("StressPickLook", 0, 12345), (0, 0, 0))
check("StressPickLook again", call("StressPickLook", 0, 54321), (0, 0, 0))
check("StressPickLook race 8", call("StressPickLook", 8, 1), (0, 0, 0))
check("StressPickLook negative race", call("StressPickLook", -1, 1), (0, 0, 0))
check("StressPickLook text", quiet("StressPickLook", 0), True)
# Over the sample locale's items, race 1 (no anti-flags bar them): bodies 11200 and 41001, weapons
# 10, 19 and 2000 (no hair: the race has no hair data), picked by the seed's hashes.
app.LoadLocaleData("locale/vesk")
check("StressPickLook seed 1", call("StressPickLook", 1, 1), (11200, 10, 0))
check("StressPickLook seed 2", call("StressPickLook", 1, 2), (41001, 2000, 0))
check("StressPickLook seed 3", call("StressPickLook", 1, 3), (11200, 19, 0))
check("StressPickLook seed -1", call("StressPickLook", 1, -1), (11200, 10, 0))
check("StressPickLook race 0 kept its lists", call("StressPickLook", 0, 2), (0, 0, 0))

# 12 SelectInstance (before 10 and 11 so that deleting the selected one is seen)
check("SelectInstance", call("SelectInstance", 20), None)
check("SelectInstance took it", chr.GetName(), "Kurt")
check("SelectInstance unknown keeps", call("SelectInstance", 999), None)
check("SelectInstance unknown kept", chr.GetName(), "Kurt")
check("SelectInstance text", quiet("SelectInstance", "20"), True)
# 10 DeleteInstance: the selected one goes, and the selection with it
chr.StressSpawn(30, 101, 0, 0, 0, 0.0, "Gider")
chr.SelectInstance(30)
check("DeleteInstance", call("DeleteInstance", 30), None)
check("DeleteInstance gone", chr.HasInstance(30), 0)
check("DeleteInstance cleared the selection", chr.GetName(), 0)
check("DeleteInstance unknown", call("DeleteInstance", 30), None)
check("DeleteInstance text", quiet("DeleteInstance", "30"), True)
# 11 DeleteInstanceByFade
chr.StressSpawn(31, 101, 0, 0, 0, 0.0, "Solan")
check("DeleteInstanceByFade", call("DeleteInstanceByFade", 31), None)
check("DeleteInstanceByFade not live", chr.HasInstance(31), 0)
check("DeleteInstanceByFade fading", chrmgr.GetVIDInfo(31), "VID 31 (isRegistered=0, isAlive=0, isDead=1) ")
check("DeleteInstanceByFade live again", chr.StressSpawn(31, 101, 0, 0, 0, 0.0, "Yeni"), 1)
check("DeleteInstanceByFade unknown", call("DeleteInstanceByFade", 998), None)
check("DeleteInstanceByFade none", quiet("DeleteInstanceByFade"), True)
# 13 HasInstance
check("HasInstance", call("HasInstance", 20), 1)
check("HasInstance unknown", call("HasInstance", 998), 0)
check("HasInstance text", quiet("HasInstance", "20"), True)
# 14 IsEnemy, 15 IsNPC, 16 IsRangeCulled, 17 IsBoardHidden, 18 IsGameMaster, 19 IsPartyMember
check("IsEnemy", (call("IsEnemy", 20), call("IsEnemy", 21), call("IsEnemy", 998)), (1, 0, 0))
check("IsEnemy text", quiet("IsEnemy", "x"), True)
check("IsNPC", (call("IsNPC", 21), call("IsNPC", 20), call("IsNPC", 998)), (1, 0, 0))
check("IsNPC none", quiet("IsNPC"), True)
check("IsRangeCulled", (call("IsRangeCulled", 20), call("IsRangeCulled", 998)), (0, 0))
check("IsRangeCulled text", quiet("IsRangeCulled", "x"), True)
check("IsBoardHidden unknown", call("IsBoardHidden", 998), 1)
check_that("IsBoardHidden", call("IsBoardHidden", 20) in (0, 1))
check("IsBoardHidden text", quiet("IsBoardHidden", None), True)
check("IsGameMaster", (call("IsGameMaster", 22), call("IsGameMaster", 20), call("IsGameMaster", 998)), (1, 0, 0))
check("IsGameMaster text", quiet("IsGameMaster", "x"), True)
check("IsPartyMember", (call("IsPartyMember", 20), call("IsPartyMember", 998)), (0, 0))
check("IsPartyMember text", quiet("IsPartyMember", [1]), True)
# 20 Select: the wolf's click event is not a shop's
check("Select", call("Select", 20), None)
check("Select unknown", call("Select", 998), None)
check("Select text", quiet("Select", "x"), True)
# 21 SetAddRenderMode, 22 SetBlendRenderMode, 23 SetMaterialColor
check("SetAddRenderMode", call("SetAddRenderMode", 20, 0.5, 0.2, 0.1), None)
check("SetAddRenderMode unknown", call("SetAddRenderMode", 998, 0.5, 0.2, 0.1), None)
check("SetAddRenderMode short", quiet("SetAddRenderMode", 20, 0.5, 0.2), True)
check("SetBlendRenderMode", call("SetBlendRenderMode", 20, 0.5), None)
check("SetBlendRenderMode text", quiet("SetBlendRenderMode", 20, "a"), True)
check("SetMaterialColor", call("SetMaterialColor", 20, 2.0, -1.0, float("nan")), None)
check("SetMaterialColor short", quiet("SetMaterialColor", 20), True)
# 24 ClearItemEffects
chr.SelectInstance(20)
check("ClearItemEffects", call("ClearItemEffects"), None)
# 25 Unselect
check("Unselect", call("Unselect", 20), None)
check("Unselect text", quiet("Unselect", "20"), True)
# 26 Hide, 27 Show
check("Hide", call("Hide"), None)
check("Show", call("Show"), None)
# 28 Pick, 29 PickAll
check_that("Pick", type(call("Pick")) == int)
check_that("PickAll", type(call("PickAll")) == int)
# 30-35 parts of the selected wolf
check("SetArmor", call("SetArmor", 0), None)
check("SetArmor text", quiet("SetArmor", "0"), True)
check("SetWeapon", call("SetWeapon", 0), None)
check("SetWeapon none", quiet("SetWeapon"), True)
check("ChangeShape", call("ChangeShape", 0), None)
check("ChangeShape text", quiet("ChangeShape", "0"), True)
check("SetRace", call("SetRace", 101), None)
check("SetRace read back", chr.GetRace(), 101)
check("SetRace text", quiet("SetRace", "101"), True)
check("SetHair", call("SetHair", 0), None)
check("SetHair text", quiet("SetHair", "0"), True)
check("ChangeHair", call("ChangeHair", 0), None)
check("ChangeHair none", quiet("ChangeHair"), True)
# 36 SetVirtualID: the actor's, not the manager's key
check("SetVirtualID", call("SetVirtualID", 20), None)
check("SetVirtualID text", quiet("SetVirtualID", "20"), True)
check("SetVirtualID key unchanged", chr.HasInstance(20), 1)
# 37 SetNameString
check("SetNameString", call("SetNameString", "Bozkurt"), None)
check("SetNameString read back", chr.GetName(), "Bozkurt")
check("SetNameString number", quiet("SetNameString", 5), True)
check("SetNameString kept", chr.GetNameByVID(20), "Bozkurt")
# A name with Turkish letters comes back as the script gave it (the game's code page both ways)
chr.SetNameString("Şahin DÜŞMAN")
check("GetName Turkish", chr.GetName(), "Şahin DÜŞMAN")
check("GetNameByVID Turkish", chr.GetNameByVID(20), "Şahin DÜŞMAN")
chr.SetNameString("Bozkurt")
# 38 SetInstanceType
check("SetInstanceType", call("SetInstanceType", chr.INSTANCE_TYPE_NPC), None)
check("SetInstanceType read back", chr.GetInstanceType(20), chr.INSTANCE_TYPE_NPC)
chr.SetInstanceType(chr.INSTANCE_TYPE_ENEMY)
check("SetInstanceType text", quiet("SetInstanceType", "1"), True)
# 39 SetPixelPosition
check("SetPixelPosition", call("SetPixelPosition", 500, 600, 30), None)
check("SetPixelPosition read back", chr.GetPixelPosition(20), (500.0, 600.0, 30.0))
check("SetPixelPosition on the ground", call("SetPixelPosition", 700, 800), None)
check("SetPixelPosition ground read back", chr.GetPixelPosition(20)[:2], (700.0, 800.0))
check("SetPixelPosition text z", call("SetPixelPosition", 100, 100, "z"), None)
check("SetPixelPosition one", quiet("SetPixelPosition", 100), True)
check("SetPixelPosition one kept", chr.GetPixelPosition(20)[:2], (100.0, 100.0))
# 40 SetDirection: north is 180 degrees, east 90, unknown 0 (GetRotation answers 360 minus)
check("SetDirection", call("SetDirection", chr.DIR_EAST), None)
check("SetDirection east", chr.GetRotation(), 270.0)
chr.SetDirection(chr.DIR_NORTH)
check("SetDirection north", chr.GetRotation(), 180.0)
chr.SetDirection(9)
check("SetDirection unknown", chr.GetRotation(), 360.0)
check("SetDirection text", quiet("SetDirection", "x"), True)
# 41 Refresh, 42 Revive, 43 Die
check("Refresh", call("Refresh"), None)
check("Revive", call("Revive"), None)
check("Die", call("Die"), None)
check("Revive after Die", call("Revive"), None)
# 44 AttachEffectByID, 45 AttachEffectByName, 46 LookAt: arguments are read, nothing happens
check("AttachEffectByID", call("AttachEffectByID", 1, "", 2), None)
check("AttachEffectByID four", call("AttachEffectByID", 1, "", 2, 3), None)
check("AttachEffectByID fourth text", quiet("AttachEffectByID", 1, "", 2, "x"), True)
check("AttachEffectByID third text", quiet("AttachEffectByID", 1, "", "x"), True)
check("AttachEffectByName", call("AttachEffectByName", 1, "", "effect.mse"), None)
check("AttachEffectByName four", call("AttachEffectByName", 1, "", "effect.mse", 3), None)
check("AttachEffectByName third number", quiet("AttachEffectByName", 1, "", 2), True)
check("LookAt", call("LookAt", 1, 2), None)
check("LookAt one", quiet("LookAt", 1), True)
# 47-51 motions
check("SetMotionMode", call("SetMotionMode", chr.MOTION_MODE_GENERAL), None)
check("SetMotionMode text", quiet("SetMotionMode", "1"), True)
check("SetLoopMotion", call("SetLoopMotion", chr.MOTION_WAIT), None)
check("SetLoopMotion none", quiet("SetLoopMotion"), True)
check("BlendLoopMotion", call("BlendLoopMotion", chr.MOTION_RUN, 0.2), None)
check("BlendLoopMotion one", quiet("BlendLoopMotion", chr.MOTION_RUN), True)
check("PushOnceMotion", call("PushOnceMotion", chr.MOTION_NORMAL_ATTACK), None)
check("PushOnceMotion blend", call("PushOnceMotion", chr.MOTION_DAMAGE, 0.3), None)
check("PushOnceMotion text blend", quiet("PushOnceMotion", chr.MOTION_DAMAGE, "x"), True)
check("PushLoopMotion", call("PushLoopMotion", chr.MOTION_WAIT), None)
check("PushLoopMotion text", quiet("PushLoopMotion", "x"), True)
# 52 GetPixelPosition
check("GetPixelPosition", call("GetPixelPosition", 10)[:2], (100.0, 200.0))
check("GetPixelPosition unknown", quiet("GetPixelPosition", 998), True)
check("GetPixelPosition text", quiet("GetPixelPosition", "10"), True)
# 53 SetRotation, 54 SetRotationAll, 55 BlendRotation, 56 GetRotation
check("SetRotation", call("SetRotation", 90.0), None)
check("SetRotation read back", chr.GetRotation(), 90.0)
chr.SetRotation(0.0)
check("SetRotation 0", chr.GetRotation(), 180.0)
chr.SetRotation(-270.0)
check("SetRotation negative", chr.GetRotation(), 450.0)
check("SetRotation text", quiet("SetRotation", "x"), True)
check("SetRotationAll", call("SetRotationAll", 10.0, 20.0, 30.0), None)
check("SetRotationAll short", quiet("SetRotationAll", 10.0, 20.0), True)
check("BlendRotation", call("BlendRotation", 45.0, 0.5), None)
check("BlendRotation one", quiet("BlendRotation", 45.0), True)
check_that("GetRotation", type(call("GetRotation")) == float)
# 57 GetRace, 58 GetName, 59 GetNameByVID
check("GetRace", call("GetRace"), 101)
check("GetName", call("GetName"), "Bozkurt")
check("GetNameByVID", call("GetNameByVID", 21), "Esnaf")
check("GetNameByVID unknown", call("GetNameByVID", 998), "None")
check("GetNameByVID text", quiet("GetNameByVID", "21"), True)

# Without a selected instance: neutral answers, and the setters do nothing.
chr.DeleteInstance(20)
check("GetRotation without", call("GetRotation"), 0.0)
check("GetRace without", call("GetRace"), 0)
check("GetName without", call("GetName"), 0)
check("SetDirection without", call("SetDirection", chr.DIR_EAST), None)
check("GetBoundBoxOnlyXY without", call("GetBoundBoxOnlyXY"), (0.0, 0.0, 0.0, 0.0))
check("testGetPKData without", call("testGetPKData"), (0, 4))
for name in ("DismountHorse", "MountHorse", "ClearItemEffects", "Hide", "Show", "Revive", "Die", "FaintTest"):
	check(name + " without", call(name), None)
check("SetNameString without", call("SetNameString", "x"), None)
check("SetPixelPosition without", call("SetPixelPosition", 1, 2), None)

# 60 GetNearbyPlayerNames, 61 GetVIDByName, 62 SetMainInstance: the players are 10 and 11
# "NONAME", 22 "Ayse", 23 "Can", 24 "Deniz" (12 and 13 are unbuilt, without a name)
check("GetNearbyPlayerNames", call("GetNearbyPlayerNames"), ["NONAME", "NONAME", "Ayse", "Can", "Deniz"])
check("GetVIDByName", call("GetVIDByName", "Can"), 23)
check("GetVIDByName unknown", call("GetVIDByName", "Yok"), -1)
check("GetVIDByName number", quiet("GetVIDByName", 5), True)
check("SetMainInstance", call("SetMainInstance", "Ayse", "Can", True), 1)
check("SetMainInstance leaves the main out", chr.GetNearbyPlayerNames(), ["NONAME", "NONAME", "Can", "Deniz"])
check("SetMainInstance by the fallback", call("SetMainInstance", "Yok", "Can", False), 0)
check("SetMainInstance the fallback is main", chr.GetNearbyPlayerNames(), ["NONAME", "NONAME", "Ayse", "Deniz"])
check("SetMainInstance neither", call("SetMainInstance", "Yok", "Yok", False), 0)
check("SetMainInstance text mode", quiet("SetMainInstance", "Ayse", "Can", "x"), True)
check("SetMainInstance two", quiet("SetMainInstance", "Ayse", "Can"), True)
# 63 GetGuildID
check("GetGuildID", call("GetGuildID", 24), 77)
check("GetGuildID none", call("GetGuildID", 998), 0)
check("GetGuildID text", quiet("GetGuildID", "24"), True)
# 64 GetProjectPosition
check("GetProjectPosition unknown", call("GetProjectPosition", 998, 0), (-100, -100))
position = call("GetProjectPosition", 10, 100)
check_that("GetProjectPosition", type(position) == tuple and len(position) == 2 and all(type(v) == int for v in position), repr(position))
check("GetProjectPosition one", quiet("GetProjectPosition", 10), True)
# 65 GetInstanceHeight
check_that("GetInstanceHeight", call("GetInstanceHeight", 21) > 0.0)
check("GetInstanceHeight unbuilt", call("GetInstanceHeight", 12), 0.0)
check("GetInstanceHeight unknown", call("GetInstanceHeight", 998), 0.0)
check("GetInstanceHeight text", quiet("GetInstanceHeight", "21"), True)
# 66 GetVirtualNumber, 67 GetInstanceType: 6 without an instance, not 0
check("GetVirtualNumber", call("GetVirtualNumber", 21), 101)
check("GetVirtualNumber unknown", call("GetVirtualNumber", 998), 6)
check("GetVirtualNumber text", quiet("GetVirtualNumber", "21"), True)
check("GetInstanceType", call("GetInstanceType", 21), chr.INSTANCE_TYPE_NPC)
check("GetInstanceType unknown", call("GetInstanceType", 998), 6)
check("GetInstanceType text", quiet("GetInstanceType", "21"), True)
# 68 GetBoundBoxOnlyXY of the selected wolf
chr.SelectInstance(21)
box = call("GetBoundBoxOnlyXY")
check_that("GetBoundBoxOnlyXY", len(box) == 4 and box[0] <= box[2] and box[1] <= box[3], repr(box))
# 69 RaceToJob, 70 RaceToSex
check("RaceToJob", [call("RaceToJob", race) for race in (0, 5, 7, -5)], [0, 1, 3, -1])
check("RaceToJob text", quiet("RaceToJob", "1"), True)
check("RaceToSex", [call("RaceToSex", race) for race in range(8)], [1, 0, 1, 0, 0, 1, 0, 1])
check("RaceToSex none", quiet("RaceToSex"), True)
# 71 testGetPKData
pk = call("testGetPKData")
check_that("testGetPKData", type(pk) == tuple and len(pk) == 2 and pk[0] == 0, repr(pk))
# 72 FaintTest: faint, then not
check("FaintTest", call("FaintTest"), None)
check("FaintTest again", call("FaintTest"), None)
# 73 SetMoveSpeed, 74 SetAttackSpeed: anything goes
check("SetMoveSpeed", call("SetMoveSpeed", "x", None), None)
check("SetAttackSpeed", call("SetAttackSpeed"), None)
# 75-77 weapon traces of the main instance
check("WeaponTraceSetTexture", call("WeaponTraceSetTexture", "d:/vesk work/effect/trace.dds"), None)
check("WeaponTraceSetTexture number", raises("WeaponTraceSetTexture", 5), True)
check("WeaponTraceUseAlpha", call("WeaponTraceUseAlpha"), None)
check("WeaponTraceUseTexture", call("WeaponTraceUseTexture"), None)
# 78 MoveToDestPosition
check("MoveToDestPosition", call("MoveToDestPosition", 21, 50, 60), None)
check("MoveToDestPosition unknown", call("MoveToDestPosition", 998, 50, 60), None)
check("MoveToDestPosition two", raises("MoveToDestPosition", 21, 50), True)
# 79-86 the test render modes
check("testSetComboType", call("testSetComboType", 1), None)
check("testSetComboType text", quiet("testSetComboType", "1"), True)
check("testSetAddRenderMode", call("testSetAddRenderMode", 21, 0xFF8000), None)
check("testSetAddRenderMode text", quiet("testSetAddRenderMode", 21, "red"), True)
check("testSetModulateRenderMode", call("testSetModulateRenderMode", 21, -1), None)
check("testSetModulateRenderMode one", quiet("testSetModulateRenderMode", 21), True)
check("testSetAddRenderModeRGB", call("testSetAddRenderModeRGB", 21, 1.0, 0.0, 0.0), None)
check("testSetAddRenderModeRGB short", quiet("testSetAddRenderModeRGB", 21, 1.0), True)
check("testSetModulateRenderModeRGB", call("testSetModulateRenderModeRGB", 21, 0.0, 1.0, 0.0), None)
check("testSetModulateRenderModeRGB text", quiet("testSetModulateRenderModeRGB", 21, "a", 1.0, 0.0), True)
check("testSetSpecularRenderMode", call("testSetSpecularRenderMode", 21, 0, 0.5), None)
check("testSetSpecularRenderMode outside", call("testSetSpecularRenderMode", 21, 99, 0.5), None)
check("testSetSpecularRenderMode short", quiet("testSetSpecularRenderMode", 21, 0), True)
check("testSetSpecularRenderMode2", call("testSetSpecularRenderMode2", 21, 0, 0.5), None)
check("testSetSpecularRenderMode2 outside", call("testSetSpecularRenderMode2", 21, -1, 0.5), None)
check("testSetSpecularRenderMode2 text", quiet("testSetSpecularRenderMode2", 21, "0", 0.5), True)
check("testRestoreRenderMode", call("testRestoreRenderMode", 21), None)
check("testRestoreRenderMode unknown", call("testRestoreRenderMode", 998), None)
# 87 testSetRideMan: VID 1 is built once; the second call builds nothing
check("testSetRideMan", call("testSetRideMan", 900, 900), None)
check("testSetRideMan built", (chr.HasInstance(1), chr.GetPixelPosition(1)[:2]), (1, (900.0, 900.0)))
chr.SelectInstance(1)
chr.SetNameString("Binici")
check("testSetRideMan again", call("testSetRideMan", 10, 10, 20030), None)
check("testSetRideMan again built nothing", (chr.GetNameByVID(1), chr.GetPixelPosition(1)[:2]), ("Binici", (900.0, 900.0)))
check("testSetRideMan text", raises("testSetRideMan", "a", 0), True)
check("testSetRideMan one", raises("testSetRideMan", 5), True)

# 0 DismountHorse, 1 MountHorse on the rider (the horse race does not exist: it stays on foot)
check("DismountHorse", call("DismountHorse"), None)
check("MountHorse", call("MountHorse"), None)

# 2-6 the manager's passes over everything made above (the unbuilt 12 and 13 included)
for i in range(3):
	check("Update %d" % i, call("Update"), None)
	check("Deform %d" % i, call("Deform"), None)
	check("Render %d" % i, call("Render"), None)
	check("RenderCollision %d" % i, call("RenderCollision"), None)
check("after the frames", (chr.HasInstance(12), chr.HasInstance(21)), (1, 1))
check("Destroy", call("Destroy"), None)
check("Destroy emptied", [chr.HasInstance(vid) for vid in (1, 10, 12, 21, 24)], [0, 0, 0, 0, 0])
check("Destroy cleared the selection", chr.GetName(), 0)
check("frames after Destroy", (chr.Update(), chr.Deform(), chr.Render()), (None, None, None))

# The constants in their registration order.
MOTIONS = [
	("MOTION_NONE", 0), ("MOTION_WAIT", 1), ("MOTION_WALK", 2), ("MOTION_RUN", 3), ("MOTION_CHANGE_WEAPON", 4),
	("MOTION_DAMAGE", 5), ("MOTION_DAMAGE_FLYING", 6), ("MOTION_STAND_UP", 7), ("MOTION_DAMAGE_BACK", 8),
	("MOTION_DAMAGE_FLYING_BACK", 9), ("MOTION_STAND_UP_BACK", 10), ("MOTION_DEAD", 11), ("MOTION_DEAD_BACK", 12),
	("MOTION_NORMAL_ATTACK", 13), ("MOTION_COMBO_ATTACK_1", 14), ("MOTION_COMBO_ATTACK_2", 15), ("MOTION_COMBO_ATTACK_3", 16),
	("MOTION_COMBO_ATTACK_4", 17), ("MOTION_COMBO_ATTACK_5", 18), ("MOTION_COMBO_ATTACK_6", 19), ("MOTION_COMBO_ATTACK_7", 20),
	("MOTION_COMBO_ATTACK_8", 21), ("MOTION_INTRO_WAIT", 22), ("MOTION_INTRO_SELECTED", 23), ("MOTION_INTRO_NOT_SELECTED", 24),
	("MOTION_SPAWN", 25), ("MOTION_FISHING_THROW", 26), ("MOTION_FISHING_WAIT", 27), ("MOTION_FISHING_STOP", 28),
	("MOTION_FISHING_REACT", 29), ("MOTION_FISHING_CATCH", 30), ("MOTION_FISHING_FAIL", 31), ("MOTION_STOP", 32),
	("MOTION_SKILL", 50), ("MOTION_CLAP", 306), ("MOTION_CHEERS_1", 307), ("MOTION_CHEERS_2", 308),
	("MOTION_KISS_WITH_WARRIOR", 309), ("MOTION_KISS_WITH_ASSASSIN", 310), ("MOTION_KISS_WITH_SURA", 311),
	("MOTION_KISS_WITH_SHAMAN", 312), ("MOTION_FRENCH_KISS_WITH_WARRIOR", 313), ("MOTION_FRENCH_KISS_WITH_ASSASSIN", 314),
	("MOTION_FRENCH_KISS_WITH_SURA", 315), ("MOTION_FRENCH_KISS_WITH_SHAMAN", 316), ("MOTION_SLAP_HIT_WITH_WARRIOR", 317),
	("MOTION_SLAP_HIT_WITH_ASSASSIN", 318), ("MOTION_SLAP_HIT_WITH_SURA", 319), ("MOTION_SLAP_HIT_WITH_SHAMAN", 320),
	("MOTION_SLAP_HURT_WITH_WARRIOR", 321), ("MOTION_SLAP_HURT_WITH_ASSASSIN", 322), ("MOTION_SLAP_HURT_WITH_SURA", 323),
	("MOTION_SLAP_HURT_WITH_SHAMAN", 324), ("MOTION_DIG", 325), ("MOTION_DANCE_1", 326), ("MOTION_DANCE_2", 327),
	("MOTION_DANCE_3", 328), ("MOTION_DANCE_4", 329), ("MOTION_DANCE_5", 330), ("MOTION_DANCE_6", 331),
	("MOTION_CONGRATULATION", 343), ("MOTION_FORGIVE", 344), ("MOTION_ANGRY", 345), ("MOTION_ATTRACTIVE", 346),
	("MOTION_SAD", 347), ("MOTION_SHY", 348), ("MOTION_CHEERUP", 349), ("MOTION_BANTER", 350), ("MOTION_JOY", 351),
]
MODES = ["RESERVED", "GENERAL", "ONEHAND_SWORD", "TWOHAND_SWORD", "DUALHAND_SWORD", "BOW", "FAN", "BELL", "FISHING",
	"HORSE", "HORSE_ONEHAND_SWORD", "HORSE_TWOHAND_SWORD", "HORSE_DUALHAND_SWORD", "HORSE_BOW", "HORSE_FAN", "HORSE_BELL",
	"WEDDING_DRESS"]
EXPECTED = [("PLAYER_NAME_MAX_LEN", 12)] + MOTIONS + [("MOTION_MODE_" + name, value) for value, name in enumerate(MODES)]
EXPECTED += [("DIR_" + name, value) for value, name in enumerate(
	["NORTH", "NORTHEAST", "EAST", "SOUTHEAST", "SOUTH", "SOUTHWEST", "WEST", "NORTHWEST"])]
EXPECTED += [("INSTANCE_TYPE_PLAYER", 6), ("INSTANCE_TYPE_NPC", 1), ("INSTANCE_TYPE_ENEMY", 0),
	("INSTANCE_TYPE_BUILDING", 5), ("INSTANCE_TYPE_OBJECT", 10), ("PART_WEAPON", 1), ("PART_HEAD", 2), ("PART_WEAPON_LEFT", 3)]
EXPECTED += [
	("AFFECT_POISON", 3), ("AFFECT_SLOW", 4), ("AFFECT_STUN", 5), ("AFFECT_MOV_SPEED_POTION", 11), ("AFFECT_ATT_SPEED_POTION", 12),
	("AFFECT_FISH_MIND", 13), ("AFFECT_JEONGWI", 14), ("AFFECT_GEOMGYEONG", 15), ("AFFECT_CHEONGEUN", 16),
	("AFFECT_GYEONGGONG", 17), ("AFFECT_EUNHYEONG", 18), ("AFFECT_GWIGEOM", 19), ("AFFECT_GONGPO", 20), ("AFFECT_JUMAGAP", 21),
	("AFFECT_HOSIN", 22), ("AFFECT_BOHO", 23), ("AFFECT_KWAESOK", 24), ("AFFECT_HEUKSIN", 25), ("AFFECT_MUYEONG", 26),
	("AFFECT_GICHEON", 29), ("AFFECT_JEUNGRYEOK", 30), ("AFFECT_PABEOP", 32), ("AFFECT_FALLEN_CHEONGEUN", 33),
	("AFFECT_CHINA_FIREWORK", 38), ("NEW_AFFECT_MALL", 510), ("NEW_AFFECT_NO_DEATH_PENALTY", 511),
	("NEW_AFFECT_SKILL_BOOK_BONUS", 512), ("NEW_AFFECT_SKILL_BOOK_NO_DELAY", 513), ("NEW_AFFECT_EXP_BONUS", 500),
	("NEW_AFFECT_EXP_BONUS_EURO_FREE", 516), ("NEW_AFFECT_EXP_BONUS_EURO_FREE_UNDER_15", 517), ("NEW_AFFECT_ITEM_BONUS", 501),
	("NEW_AFFECT_SAFEBOX", 502), ("NEW_AFFECT_AUTOLOOT", 503), ("NEW_AFFECT_FISH_MIND", 504), ("NEW_AFFECT_MARRIAGE_FAST", 505),
	("NEW_AFFECT_GOLD_BONUS", 506), ("NEW_AFFECT_AUTO_HP_RECOVERY", 534), ("NEW_AFFECT_AUTO_SP_RECOVERY", 535),
	("NEW_AFFECT_GREEN", 600), ("NEW_AFFECT_BLUE", 601), ("NEW_AFFECT_RED", 602), ("NEW_AFFECT_PURPLE", 603),
	("NEW_AFFECT_GREEN1", 604), ("NEW_AFFECT_BLUE1", 605), ("NEW_AFFECT_RED1", 606), ("NEW_AFFECT_PURPLE1", 607),
	("AFFECT_GREEN", 49), ("AFFECT_BLUE", 50), ("AFFECT_RED", 51), ("AFFECT_PURPLE", 52), ("NEW_AFFECT_SOCK", 608),
	("NEW_AFFECT_CANDY", 609), ("NEW_AFFECT_BELL", 610), ("NEW_AFFECT_CAP", 611), ("NEW_AFFECT_SINGLE_LEVEL_ITEM", 900),
	("NEW_AFFECT_SINGLE_LEVEL_ITEM1", 901), ("NEW_AFFECT_CHILD_SHOP", 902), ("NEW_AFFECT_MOV_SPEED", 200),
	("NEW_AFFECT_ATT_SPEED", 201), ("NEW_AFFECT_PKING", 312), ("NEW_AFFECT_PKING2", 313), ("NEW_AFFECT_P_LEADER", 323),
	("NEW_AFFECT_P_MEMBER", 324), ("NEW_AFFECT_P_DEF", 325), ("NEW_AFFECT_DRAGON_SOUL_QUALIFIED", 540),
	("AFFECT_BOSS1", 53), ("AFFECT_BOSS2", 54), ("AFFECT_BOSS3", 55), ("AFFECT_BOSS4", 56), ("AFFECT_BOSS5", 57),
	("AFFECT_BOSS6", 58), ("AFFECT_ARENA", 59), ("AFFECT_ARENA2", 60), ("AFFECT_DBONE1", 39), ("AFFECT_DBONE2", 46),
	("AFFECT_PKING", 47), ("AFFECT_PKING2", 48), ("AFFECT_P_LEADER", 69), ("AFFECT_P_MEMBER", 70), ("AFFECT_P_DEF", 71),
	("NEW_AFFECT_POLYMORPH", 220), ("NEW_AFFECT_DRAGON_SOUL_DECK1", 541), ("NEW_AFFECT_DRAGON_SOUL_DECK2", 542),
]
constants = [(name, value) for name, value in chr.__dict__.items() if name.isupper()]
check("constants in order", constants, EXPECTED)
check("86 motion names and modes", len(MOTIONS) + len(MODES), 86)
check("AFFECT_DBONE2", chr.AFFECT_DBONE2, 46)
check("no name for 40 to 45", [name for name, value in constants if name.startswith("AFFECT_") and 40 <= value <= 45], [])

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"DismountHorse", "MountHorse", "Destroy", "Update", "Deform", "Render", "RenderCollision",
	"CreateInstance", "StressSpawn", "StressPickLook", "DeleteInstance", "DeleteInstanceByFade",
	"SelectInstance", "HasInstance", "IsEnemy", "IsNPC", "IsRangeCulled", "IsBoardHidden",
	"IsGameMaster", "IsPartyMember", "Select", "SetAddRenderMode", "SetBlendRenderMode",
	"SetMaterialColor", "ClearItemEffects", "Unselect", "Hide", "Show", "Pick", "PickAll", "SetArmor",
	"SetWeapon", "ChangeShape", "SetRace", "SetHair", "ChangeHair", "SetVirtualID", "SetNameString",
	"SetInstanceType", "SetPixelPosition", "SetDirection", "Refresh", "Revive", "Die",
	"AttachEffectByID", "AttachEffectByName", "LookAt", "SetMotionMode", "SetLoopMotion",
	"BlendLoopMotion", "PushOnceMotion", "PushLoopMotion", "GetPixelPosition", "SetRotation",
	"SetRotationAll", "BlendRotation", "GetRotation", "GetRace", "GetName", "GetNameByVID",
	"GetNearbyPlayerNames", "GetVIDByName", "SetMainInstance", "GetGuildID", "GetProjectPosition",
	"GetInstanceHeight", "GetVirtualNumber", "GetInstanceType", "GetBoundBoxOnlyXY", "RaceToJob",
	"RaceToSex", "testGetPKData", "FaintTest", "SetMoveSpeed", "SetAttackSpeed",
	"WeaponTraceSetTexture", "WeaponTraceUseAlpha", "WeaponTraceUseTexture", "MoveToDestPosition",
	"testSetComboType", "testSetAddRenderMode", "testSetModulateRenderMode", "testSetAddRenderModeRGB",
	"testSetModulateRenderModeRGB", "testSetSpecularRenderMode", "testSetSpecularRenderMode2",
	"testRestoreRenderMode", "testSetRideMan"
]
check_table_order(chr, TABLE_ORDER)
methods = set(name for name in dir(chr) if callable(getattr(chr, name)))
finish(methods, 88)
