# The player module suite, run by the client as its main script "system" over the sample
# "monster" and "locale" archives: every method of the module in table order with good and bad
# arguments, and its 238 constants. The item questions run last over the locale's item table. Race 0 is built through chrmgr from the sample wolf; the main character (VID
# 1) is made with chr.CreateInstance and a wolf (VID 2) with the crowd tool. Most methods answer
# an argument that does not fit with None and no error; the few that raise are named. The game
# stream has no connection here, so requests go nowhere. Writes "N passed, N failed" to
# player-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import chr
import chrmgr
import dbg
import item
import player
import sys

SUITE = "player"
SUITE_FILE = "player-suite.txt"
BAD = "bad argument type for built-in operation"
WOLF = "d:/vesk work/monster/wolf/"
MAIN = 1
ENEMY = 2
MISSING = 999

def call(name, *args):
	covered.add(name)
	return getattr(player, name)(*args)

def quiet(name, *args):
	covered.add(name)
	try:
		return getattr(player, name)(*args) is None
	except Exception as error:
		dbg.TraceError("player suite: %s raised %r" % (name, error))
		return False

def raises(name, exception, message, *args):
	covered.add(name)
	try:
		getattr(player, name)(*args)
	except exception as e:
		check("%s%r raises" % (name, args), str(e), message)
		return
	check("%s%r raises" % (name, args), "no exception", exception.__name__)

app.Create("player suite", 640, 480, 1)

TABLE = ["GetAutoPotionInfo", "SetAutoPotionInfo", "GetItemTypeBySlot", "GetRamadanItem", "PickCloseItem", "PickCloseItemVector",
	"SetGameWindow", "RegisterEffect", "RegisterCacheEffect", "SetMouseState", "SetMouseFunc", "GetMouseFunc",
	"SetMouseMiddleButtonState", "SetMainCharacterIndex", "GetMainCharacterIndex", "GetMainCharacterName",
	"GetMainCharacterPosition", "IsMainCharacterIndex", "CanAttackInstance", "IsActingEmotion", "IsPVPInstance", "IsSameEmpire",
	"IsChallengeInstance", "IsRevengeInstance", "IsCantFightInstance", "GetCharacterDistance", "IsInSafeArea", "IsMountingHorse",
	"IsObserverMode", "IsSanalEvrenMode", "IsDiceMode", "ActEmotion", "ShowPlayer", "HidePlayer", "ComboAttack", "RequestLevel",
	"SetAutoCameraRotationSpeed", "SetAttackKeyState", "SetSingleDIKKeyState", "EndKeyWalkingImmediately", "StartMouseWalking",
	"EndMouseWalking", "ResetCameraRotation", "SetQuickCameraMode", "SetSkill", "GetSkillIndex", "GetSkillSlotIndex",
	"GetSkillGrade", "GetSkillLevel", "GetSkillCurrentEfficientPercentage", "GetSkillNextEfficientPercentage", "ClickSkillSlot",
	"ChangeCurrentSkillNumberOnly", "ClearSkillDict", "DisableToggleSkill", "GetItemIndex", "GetItemFlags", "GetItemCount",
	"GetItemCountByVnum", "GetItemRuvakSocket", "GetItemRuvakSocket_ex", "GetItemAttribute", "GetItemBlood", "GetItemBind",
	"GetISellItemPrice", "MoveItem", "SendClickItemPacket", "GetName", "GetJob", "GetJob2", "GetRace", "GetPlayTime", "SetPlayTime",
	"IsSkillCoolTime", "GetSkillCoolTime", "IsSkillActive", "UseGuildSkill", "AffectIndexToSkillIndex", "GetEXP", "GetStatus",
	"SetStatus", "GetElk", "GetMoney", "GetExtendInvenStage", "IsExtendInvenKey", "GetGuildID", "GetGuildName", "GetAlignmentData",
	"GetCvi", "GetHvi", "RequestAddLocalQuickSlot", "RequestAddToEmptyLocalQuickSlot", "RequestDeleteGlobalQuickSlot",
	"RequestMoveGlobalQuickSlotToLocalQuickSlot", "RequestUseLocalQuickSlot", "LocalQuickSlotIndexToGlobalQuickSlotIndex",
	"GetQuickPage", "SetQuickPage", "GetLocalQuickSlot", "GetGlobalQuickSlot", "RemoveQuickSlotByValue", "isItem",
	"IsEquipmentSlot", "IsDSEquipmentSlot", "IsCostumeSlot", "IsValuableItem", "IsOpenPrivateShop", "IsBeltInventorySlot",
	"IsEquippingBelt", "IsAvailableBeltInventoryCell", "GetItemGrade", "CanRefine", "CanDetach", "CanUnlock", "CanAttachRuvak",
	"IsRefineGradeScroll", "ClearTarget", "SetTarget", "OpenCharacterMenu", "Update", "Render", "Clear", "IsPartyMember",
	"IsPartyLeader", "IsPartyLeaderByPID", "GetPartyMemberHPPercentage", "GetPartyMemberState", "GetPartyMemberAffects",
	"RemovePartyMember", "ExitParty", "GetPKMode", "GetPKModeTarget", "HasMobilePhoneNumber", "RegisterEmotionIcon",
	"GetEmotionIconImage", "SetWeaponAttackBonusFlag", "ToggleCoolTime", "ToggleLevelLimit", "GetTargetVID", "SetItemData",
	"SetItemRuvakSocket", "SetItemAttribute", "SetItemBlood", "SetItemCount", "GetItemLink", "SlotTypeToInvenType",
	"SendDragonSoulRefine", "GetChangeLookVnum", "SetChangeLookWindow", "GetChangeLookWindowOpen", "SetChangeLookWindowType",
	"GetChangeLookItemID", "GetChangeLookItemInvenSlot", "GetChangeLookFreeYangItemID", "GetChangeLookFreeYangInvenSlotPos",
	"CanChangeLookClearItem", "GetChangeWIndowChangeLookVnum", "GetChangeChangeLookPrice", "GetCheque", "GetCameraMode",
	"SetCameraMode"]
check_table_order(player, TABLE)

# The constants: the count, first and last, the shared value of 27 and a few of each family.
constants = [(name, value) for name, value in vars(player).items() if type(value) == int]
check("the constant count", len(constants), 238)
check("the first constant", constants[0], ("LEVEL", 1))
check("the last constant", constants[-1], ("CHEQUE", 145))
for name, value in (("SKILL_PASSIVE", 27), ("SKILL_SUPPORT", 27), ("MAX_NUM", 255), ("ITEM_MONEY", -1), ("MBF_SKILL", 4),
		("SLOT_TYPE_CHANGE_LOOK", 14), ("PK_MODE_FAKE_SHOP", 11), ("PK_MODE_MAX_NUM", 24), ("EMOTION_SLAP", 53),
		("DRAGON_SOUL_SLOT_COUNT", 960), ("CHANGE_EQUIP_SLOT_END", 595), ("BLOCK_DICE", 64), ("SKILL_INDEX_SUMMON", 131)):
	check(name, getattr(player, name), value)

# Without a main character: the neutral answers.
check("GetMainCharacterIndex at start", call("GetMainCharacterIndex"), 0)
check("CanAttackInstance without main", call("CanAttackInstance", ENEMY), 0)
check("GetCharacterDistance without main", call("GetCharacterDistance", ENEMY), -1.0)
check("GetAlignmentData without main", call("GetAlignmentData"), (0, 4, 0))
check("GetGuildID without main", call("GetGuildID"), 0)
check("GetGuildName without main", call("GetGuildName"), "")
check("GetCvi without main", call("GetCvi"), 0)
check("GetRamadanItem without main", call("GetRamadanItem", ENEMY), None)

# Race 0 from the wolf's files; the main character and an enemy.
chrmgr.CreateRace(0)
chrmgr.SelectRace(0)
chrmgr.SetPathName(WOLF)
chrmgr.LoadRaceData("wolf.msm")
chrmgr.RegisterMotionMode(chr.MOTION_MODE_GENERAL)
for motion, file in ((chr.MOTION_WAIT, "wait.msd"), (chr.MOTION_RUN, "run.msd"), (chr.MOTION_WALK, "run.msd"),
		(chr.MOTION_NORMAL_ATTACK, "attack.msd"), (chr.MOTION_DAMAGE, "damage.msd")):
	chrmgr.RegisterMotionData(chr.MOTION_MODE_GENERAL, motion, file, 100)
chrmgr.RegisterRaceName(101, "wolf")
chr.CreateInstance(MAIN, {"x": 1000, "y": 1000})
chr.StressSpawn(ENEMY, 101, chr.INSTANCE_TYPE_ENEMY, 1300, 1000, 0.0, "kurt")

class Window:
	def __init__(self):
		self.calls = []
	def __getattr__(self, name):
		return lambda *args: self.calls.append((name,) + args)
window = Window()

# 0 .. 6
check("GetItemTypeBySlot empty", call("GetItemTypeBySlot", 5), 0)
check("GetItemTypeBySlot window form", call("GetItemTypeBySlot", 1, 5), 0)
check_that("GetItemTypeBySlot bad", quiet("GetItemTypeBySlot", "a"))
check_that("GetRamadanItem bad", quiet("GetRamadanItem"))
check("PickCloseItem", call("PickCloseItem"), None)
check("PickCloseItemVector", call("PickCloseItemVector"), None)
# The player holds its game window until another replaces it.
held = Window()
before = sys.getrefcount(held)
check("SetGameWindow", call("SetGameWindow", held), None)
check("SetGameWindow holds the window", sys.getrefcount(held) - before, 1)
check("SetGameWindow", call("SetGameWindow", window), None)
check("SetGameWindow lets the replaced window go", sys.getrefcount(held) - before, 0)
raises("SetGameWindow", TypeError, BAD)
check("RegisterEffect pick", call("RegisterEffect", player.EFFECT_PICK, "d:/vesk work/effect/missing.mse"), None)
raises("RegisterEffect", RuntimeError, "CPythonPlayer::RegisterEffect(eEft=1, szFileName=x.mse", 1, "x.mse")
check_that("RegisterEffect bad", quiet("RegisterEffect", 0))
check("RegisterCacheEffect pick", call("RegisterCacheEffect", player.EFFECT_PICK, "d:/vesk work/effect/missing.mse"), None)
raises("RegisterCacheEffect", RuntimeError, "CPythonPlayer::RegisterEffect(eEft=3, szFileName=y.mse", 3, "y.mse")

# 7 .. 10: mouse
check("SetMouseState", call("SetMouseState", player.MBT_RIGHT, player.MBS_CLICK), None)
check("SetMouseState no such button", call("SetMouseState", 5, 1), None)
check_that("SetMouseState bad", quiet("SetMouseState", 0))
check("GetMouseFunc default left", call("GetMouseFunc", player.MBT_LEFT), player.MBF_SMART)
check("GetMouseFunc default right", call("GetMouseFunc", player.MBT_RIGHT), player.MBF_CAMERA)
check("SetMouseFunc", call("SetMouseFunc", player.MBT_RIGHT, player.MBF_SKILL), None)
check("GetMouseFunc set", call("GetMouseFunc", player.MBT_RIGHT), player.MBF_SKILL)
check("SetMouseFunc beyond 2", call("SetMouseFunc", 3, player.MBF_ATTACK), None)
check("GetMouseFunc beyond 2", call("GetMouseFunc", 3), 0)
check_that("SetMouseFunc bad", quiet("SetMouseFunc", "x", 1))
check_that("GetMouseFunc bad", quiet("GetMouseFunc"))
check("SetMouseMiddleButtonState", call("SetMouseMiddleButtonState", 1), None)
check("SetMouseMiddleButtonState up", call("SetMouseMiddleButtonState", 0), None)
check_that("SetMouseMiddleButtonState bad", quiet("SetMouseMiddleButtonState", None))

# 11 .. 15: the main character
check("SetMainCharacterIndex", call("SetMainCharacterIndex", MAIN), None)
check_that("SetMainCharacterIndex bad", quiet("SetMainCharacterIndex", "1"))
check("GetMainCharacterIndex", call("GetMainCharacterIndex"), MAIN)
check("GetMainCharacterName", call("GetMainCharacterName"), "")
check("GetMainCharacterPosition", call("GetMainCharacterPosition")[:2], (1000.0, 1000.0))
check("IsMainCharacterIndex", call("IsMainCharacterIndex", MAIN), 1)
check("IsMainCharacterIndex other", call("IsMainCharacterIndex", ENEMY), 0)
check_that("IsMainCharacterIndex bad", quiet("IsMainCharacterIndex"))

# 16 .. 27
check("CanAttackInstance the wolf", call("CanAttackInstance", ENEMY), 1)
check("CanAttackInstance itself", call("CanAttackInstance", MAIN), 0)
check("CanAttackInstance missing", call("CanAttackInstance", MISSING), 0)
check_that("CanAttackInstance bad", quiet("CanAttackInstance", "a"))
check("IsPVPInstance", call("IsPVPInstance", ENEMY), 0)
check("IsPVPInstance missing", call("IsPVPInstance", MISSING), 0)
check("IsSameEmpire", call("IsSameEmpire", ENEMY), 1)
check("IsSameEmpire missing", call("IsSameEmpire", MISSING), 0)
for name in ("IsChallengeInstance", "IsRevengeInstance", "IsCantFightInstance"):
	check(name, call(name, ENEMY), 0)
	check_that(name + " bad", quiet(name))
check("GetCharacterDistance", call("GetCharacterDistance", ENEMY), 300.0)
check("GetCharacterDistance missing", call("GetCharacterDistance", MISSING), -1.0)
check_that("GetCharacterDistance bad", quiet("GetCharacterDistance", []))
check("IsInSafeArea", call("IsInSafeArea"), 0)
check("IsMountingHorse", call("IsMountingHorse"), 0)
check("IsObserverMode", call("IsObserverMode"), 0)
check("IsSanalEvrenMode", call("IsSanalEvrenMode"), 0)
check("IsDiceMode", call("IsDiceMode"), 0)

# 28 .. 39
check("ShowPlayer", call("ShowPlayer"), None)
check("HidePlayer", call("HidePlayer"), None)
call("ShowPlayer")
check("ComboAttack", call("ComboAttack"), None)
check("RequestLevel", call("RequestLevel", "Oyuncu", 5), None)
raises("RequestLevel", TypeError, BAD)
check("SetAutoCameraRotationSpeed", call("SetAutoCameraRotationSpeed", 30.0), None)
check_that("SetAutoCameraRotationSpeed bad", quiet("SetAutoCameraRotationSpeed"))
check("SetAttackKeyState", call("SetAttackKeyState", 0), None)
raises("SetAttackKeyState", RuntimeError, "playerSetAttackKeyState(isPressed) - There is no first argument")
check("SetSingleDIKKeyState", call("SetSingleDIKKeyState", 200, 1), None)
check_that("the key walks", chr.GetPixelPosition(MAIN) is not None)
check("SetSingleDIKKeyState up", call("SetSingleDIKKeyState", 200, 0), None)
check("SetSingleDIKKeyState another key", call("SetSingleDIKKeyState", 30, 1), None)
raises("SetSingleDIKKeyState", RuntimeError, "playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument")
raises("SetSingleDIKKeyState", RuntimeError, "playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument", 200)
check("EndKeyWalkingImmediately", call("EndKeyWalkingImmediately"), None)
check("StartMouseWalking", call("StartMouseWalking"), None)
check("EndMouseWalking", call("EndMouseWalking"), None)
check("ResetCameraRotation", call("ResetCameraRotation"), None)
check("SetQuickCameraMode 0", call("SetQuickCameraMode", 0), None)
check("SetQuickCameraMode 1", call("SetQuickCameraMode", 1), None)
check_that("SetQuickCameraMode bad", quiet("SetQuickCameraMode"))

# 40 .. 50: skills (no skill table here: records are missing)
check("SetSkill", call("SetSkill", 3, 77), None)
check("SetSkill beyond the slots", call("SetSkill", 255, 78), None)
check_that("SetSkill bad", quiet("SetSkill", 3))
check("GetSkillIndex", call("GetSkillIndex", 3), 77)
check("GetSkillIndex beyond", call("GetSkillIndex", 255), 0)
check("GetSkillIndex negative", call("GetSkillIndex", -1), 0)
check("GetSkillSlotIndex", call("GetSkillSlotIndex", 77), 3)
check("GetSkillSlotIndex none", call("GetSkillSlotIndex", 78), None)
check_that("GetSkillSlotIndex bad", quiet("GetSkillSlotIndex"))
check("GetSkillGrade", call("GetSkillGrade", 3), 0)
check("GetSkillLevel", call("GetSkillLevel", 3), 0)
check("GetSkillCurrentEfficientPercentage", call("GetSkillCurrentEfficientPercentage", 3), 0.0)
check("GetSkillNextEfficientPercentage", call("GetSkillNextEfficientPercentage", 3), 0.05000000074505806)
check("GetSkillNextEfficientPercentage beyond", call("GetSkillNextEfficientPercentage", 300), 0.0)
for name in ("GetSkillGrade", "GetSkillLevel", "GetSkillCurrentEfficientPercentage", "GetSkillNextEfficientPercentage"):
	check_that(name + " bad", quiet(name, "x"))
check("ClickSkillSlot without a record", call("ClickSkillSlot", 3), None)
check("ClickSkillSlot beyond", call("ClickSkillSlot", 255), None)
check_that("ClickSkillSlot bad", quiet("ClickSkillSlot"))
check("ChangeCurrentSkillNumberOnly", call("ChangeCurrentSkillNumberOnly", 3), None)
check_that("ChangeCurrentSkillNumberOnly bad", quiet("ChangeCurrentSkillNumberOnly"))
check("ClearSkillDict", call("ClearSkillDict"), None)
check("ClearSkillDict forgot the slot", call("GetSkillSlotIndex", 77), None)
check("ClearSkillDict kept the slot's skill", call("GetSkillIndex", 3), 77)
call("SetSkill", 3, 77)
check("DisableToggleSkill alive", call("DisableToggleSkill", 0), None)
check_that("DisableToggleSkill bad", quiet("DisableToggleSkill"))

# 51 .. 61: item cells (no item table: no cell can hold an item)
check("GetItemIndex", call("GetItemIndex", 5), 0)
check("GetItemIndex window form", call("GetItemIndex", 1, 5), 0)
check("GetItemIndex window 9", call("GetItemIndex", 9, 5), 0)
check_that("GetItemIndex bad", quiet("GetItemIndex", "5"))
for name in ("GetItemFlags", "GetItemCount", "GetItemBind"):
	check(name, call(name, 5), 0)
	check(name + " window form", call(name, 2, 280), 0)
	check_that(name + " bad", quiet(name))
check("GetItemCountByVnum", call("GetItemCountByVnum", 11), 0)
check_that("GetItemCountByVnum bad", quiet("GetItemCountByVnum"))
check("GetItemRuvakSocket", call("GetItemRuvakSocket", 5, 0), 0)
check("GetItemRuvakSocket window form", call("GetItemRuvakSocket", 1, 5, 2), 0)
check("GetItemRuvakSocket index 3", call("GetItemRuvakSocket", 5, 3), 0)
check_that("GetItemRuvakSocket bad", quiet("GetItemRuvakSocket", 5))
check("GetItemRuvakSocket_ex", call("GetItemRuvakSocket_ex", 5, 1), 0)
check("GetItemAttribute", call("GetItemAttribute", 5, 0), (0, 0))
check("GetItemAttribute index 7", call("GetItemAttribute", 1, 5, 7), (0, 0))
check("GetItemBlood", call("GetItemBlood", 5, 1), (0, 0))
check("GetItemBlood index 2", call("GetItemBlood", 5, 2), (0, 0))
check("MoveItem", call("MoveItem", 5, 6), None)
check("MoveItem window form", call("MoveItem", 1, 5, 1, 6), None)
check_that("MoveItem bad", quiet("MoveItem", 5))
check("SendClickItemPacket", call("SendClickItemPacket", 10), None)
check_that("SendClickItemPacket bad", quiet("SendClickItemPacket"))

# 62 .. 72
check("GetName", call("GetName"), "")
check("GetJob", call("GetJob"), 0)
check("GetJob2", call("GetJob2"), 0)
check("GetRace", call("GetRace"), 0)
check("SetPlayTime", call("SetPlayTime", 120), None)
check("GetPlayTime", call("GetPlayTime"), 120)
check_that("SetPlayTime bad", quiet("SetPlayTime"))
check("IsSkillCoolTime", call("IsSkillCoolTime", 3), 0)
check("IsSkillCoolTime beyond", call("IsSkillCoolTime", 255), 0)
check("GetSkillCoolTime", call("GetSkillCoolTime", 3)[0], 0.0)
check("GetSkillCoolTime beyond", call("GetSkillCoolTime", 255), (0.0, 0.0))
check_that("GetSkillCoolTime bad", quiet("GetSkillCoolTime"))
check("IsSkillActive", call("IsSkillActive", 3), 0)
check("UseGuildSkill without a record", call("UseGuildSkill", 3), None)
check("UseGuildSkill beyond", call("UseGuildSkill", 255), None)
check("AffectIndexToSkillIndex", call("AffectIndexToSkillIndex", 16), 19)
check("AffectIndexToSkillIndex 33", call("AffectIndexToSkillIndex", 33), 19)
check("AffectIndexToSkillIndex none", call("AffectIndexToSkillIndex", 31), 0)
check("AffectIndexToSkillIndex negative", call("AffectIndexToSkillIndex", -1), 0)

# 73 .. 84: points
check("SetStatus", call("SetStatus", player.EXP, 1234), None)
check("GetEXP", call("GetEXP"), 1234)
check("SetStatus ELK", call("SetStatus", player.ELK, 500), None)
check("GetElk", call("GetElk"), 500)
check("GetMoney", call("GetMoney"), 500)
check("SetStatus DX", call("SetStatus", player.DX, 10), None)
check("GetStatus EVADE_RATE", call("GetStatus", player.EVADE_RATE), 7)
check("SetStatus 255", call("SetStatus", 255, 9), None)
check("GetStatus 255", call("GetStatus", 255), 0)
check("SetStatus -1", call("SetStatus", -1, 9), None)
check("GetStatus -1", call("GetStatus", -1), 0)
check_that("GetStatus bad", quiet("GetStatus"))
check_that("SetStatus bad", quiet("SetStatus", 1))
call("SetStatus", 146, 2)
check("GetExtendInvenStage", call("GetExtendInvenStage"), 2)
check("IsExtendInvenKey", call("IsExtendInvenKey", 72319), 1)
check("IsExtendInvenKey other", call("IsExtendInvenKey", 72321), 0)
check("GetGuildID", call("GetGuildID"), 0)
check("GetGuildName", call("GetGuildName"), "")
check("GetAlignmentData", call("GetAlignmentData")[0], 0)
check("GetCvi", call("GetCvi"), 1)
check("GetHvi", call("GetHvi"), 1)

# 85 .. 95: quick slots
check("RequestAddLocalQuickSlot", call("RequestAddLocalQuickSlot", 0, player.SLOT_TYPE_SKILL, 3), None)
check_that("RequestAddLocalQuickSlot bad", quiet("RequestAddLocalQuickSlot", 0, 1))
check("RequestAddToEmptyLocalQuickSlot", call("RequestAddToEmptyLocalQuickSlot", player.SLOT_TYPE_SKILL, 3), None)
check("RequestDeleteGlobalQuickSlot", call("RequestDeleteGlobalQuickSlot", 33), None)
check("RequestMoveGlobalQuickSlotToLocalQuickSlot", call("RequestMoveGlobalQuickSlotToLocalQuickSlot", 1, 2), None)
check("RequestUseLocalQuickSlot empty", call("RequestUseLocalQuickSlot", 0), None)
check("RequestUseLocalQuickSlot beyond", call("RequestUseLocalQuickSlot", 8), None)
check("SetQuickPage -1", call("SetQuickPage", -1), None)
check("GetQuickPage -1 is 3", call("GetQuickPage"), 3)
check("SetQuickPage 5", call("SetQuickPage", 5), None)
check("GetQuickPage 5 is 1", call("GetQuickPage"), 1)
check_that("the window heard the page", ("RefreshInventory",) in window.calls)
check("LocalQuickSlotIndexToGlobalQuickSlotIndex", call("LocalQuickSlotIndexToGlobalQuickSlotIndex", 2), 10)
check("GetLocalQuickSlot", call("GetLocalQuickSlot", 2), (0, 0))
check("GetGlobalQuickSlot", call("GetGlobalQuickSlot", 35), (0, 0))
check("GetGlobalQuickSlot beyond", call("GetGlobalQuickSlot", 36), (0, 0))
check("GetGlobalQuickSlot negative", call("GetGlobalQuickSlot", -1), (0, 0))
check("RemoveQuickSlotByValue", call("RemoveQuickSlotByValue", 2, 3), None)
check_that("RemoveQuickSlotByValue bad", quiet("RemoveQuickSlotByValue", 2))

# 96 .. 103: cell tests
check("isItem", call("isItem", 5), 0)
for cell, expected in ((269, 0), (270, 1), (314, 1), (315, 0)):
	check("IsEquipmentSlot %d" % cell, call("IsEquipmentSlot", cell), expected)
check("IsDSEquipmentSlot", call("IsDSEquipmentSlot", 1, 302), 1)
check("IsDSEquipmentSlot other window", call("IsDSEquipmentSlot", 2, 302), 0)
check("IsCostumeSlot", call("IsCostumeSlot", 289), 1)
check("IsCostumeSlot 293", call("IsCostumeSlot", 293), 0)
check("IsOpenPrivateShop", call("IsOpenPrivateShop"), 0)
check("IsBeltInventorySlot", call("IsBeltInventorySlot", 347), 1)
check("IsBeltInventorySlot 348", call("IsBeltInventorySlot", 348), 0)
check("IsEquippingBelt", call("IsEquippingBelt"), 0)
check("IsRefineGradeScroll", call("IsRefineGradeScroll", 5), None)

# 104 .. 109: target and the frame
check("SetTarget", call("SetTarget", ENEMY), None)
check("GetTargetVID", call("GetTargetVID"), ENEMY)
check("ClearTarget", call("ClearTarget"), None)
check("GetTargetVID cleared", call("GetTargetVID"), 0)
check_that("SetTarget bad", quiet("SetTarget"))
check("OpenCharacterMenu", call("OpenCharacterMenu", MAIN), None)
check_that("the window got the board", [c for c in window.calls if c[0] == "SetPCTargetBoard"][-1][:2] == ("SetPCTargetBoard", MAIN))
check("Update", call("Update"), None)
check("Render", call("Render"), None)

# 111 .. 119: party and PK
check("IsPartyMember", call("IsPartyMember", ENEMY), 0)
check("IsPartyLeader", call("IsPartyLeader", ENEMY), 0)
check("IsPartyLeaderByPID", call("IsPartyLeaderByPID", 5), 0)
check("GetPartyMemberHPPercentage", call("GetPartyMemberHPPercentage", 5), 0)
check("GetPartyMemberState", call("GetPartyMemberState", 5), 0)
check("GetPartyMemberAffects", call("GetPartyMemberAffects", 5), 0)
check("RemovePartyMember", call("RemovePartyMember", 5), None)
check("ExitParty", call("ExitParty"), None)
check("GetPKMode", call("GetPKMode"), 0)
check("GetPKModeTarget", call("GetPKModeTarget", ENEMY), 0)
check("GetPKModeTarget missing", call("GetPKModeTarget", MISSING), 0)
check_that("GetPKModeTarget bad", quiet("GetPKModeTarget"))

# 120 .. 125
check("HasMobilePhoneNumber", call("HasMobilePhoneNumber"), 0)
check("SetWeaponAttackBonusFlag", call("SetWeaponAttackBonusFlag", 1), None)
check("ToggleCoolTime", call("ToggleCoolTime"), 0)
check("ToggleCoolTime back", call("ToggleCoolTime"), 1)
check("ToggleLevelLimit", call("ToggleLevelLimit"), 0)
check("ToggleLevelLimit back", call("ToggleLevelLimit"), 1)

# 126 .. 135: setters (no item table: the cells stay empty), slot types, cheque, camera mode
check("SetItemData unknown vnum", call("SetItemData", 5, 11, 3), None)
check("SetItemData refused", call("GetItemIndex", 5), 0)
check("SetItemData empty", call("SetItemData", 5, 0, 0), None)
check_that("SetItemData bad", quiet("SetItemData", 5, 11))
check("SetItemRuvakSocket", call("SetItemRuvakSocket", 5, 0, 7), None)
check("SetItemRuvakSocket stored", call("GetItemRuvakSocket", 5, 0), 7)
check("SetItemRuvakSocket window form", call("SetItemRuvakSocket", 1, 5, 3, 7), None)
check("SetItemAttribute", call("SetItemAttribute", 5, 6, 2, -40), None)
check("SetItemAttribute stored", call("GetItemAttribute", 5, 6), (2, -40))
check("SetItemAttribute window form", call("SetItemAttribute", 1, 5, 7, 2, 40), None)
check("SetItemBlood", call("SetItemBlood", 5, 1, 3, 70000), None)
check("SetItemBlood stored", call("GetItemBlood", 1, 5, 1), (3, 70000))
check("SetItemCount", call("SetItemCount", 5, 4), None)
check("SetItemCount stored", call("GetItemCount", 5), 4)
check("SetItemCount zero short", call("SetItemCount", 5, 0), None)
check("SetItemCount zero short refused", call("GetItemCount", 5), 4)
check("SetItemCount zero long", call("SetItemCount", 1, 5, 0), None)
check("SetItemCount zero long stored", call("GetItemCount", 5), 0)
check("MoveItem moved the cell", (call("MoveItem", 5, 6), call("GetItemRuvakSocket", 6, 0)), (None, 7))
for slot, window_type in ((1, 1), (11, 5), (12, 6), (13, 8), (2, 0), (14, 0)):
	check("SlotTypeToInvenType %d" % slot, call("SlotTypeToInvenType", slot), window_type)
check("GetChangeLookVnum", call("GetChangeLookVnum", 1, 5), 0)
call("SetStatus", player.CHEQUE, 300)
check("GetCheque", call("GetCheque"), 300)
check("GetCameraMode", call("GetCameraMode"), 0)
check("SetCameraMode", call("SetCameraMode", True), None)
check("GetCameraMode on", call("GetCameraMode"), 1)
call("SetCameraMode", False)
check_that("SetCameraMode bad", quiet("SetCameraMode"))

# The item questions, links, transmutation and emotions over the sample's item table (records
# only): the sword 10, the sword+9 19, the bow 2000, the armour 11200 and the potion 27001.
check("GetAutoPotionInfo at start", call("GetAutoPotionInfo", player.AUTO_POTION_TYPE_HP), (0, 0, 0, 0))
check("SetAutoPotionInfo", call("SetAutoPotionInfo", player.AUTO_POTION_TYPE_SP, 1, 30, 40, 50), None)
check("GetAutoPotionInfo stored", call("GetAutoPotionInfo", player.AUTO_POTION_TYPE_SP), (1, 30, 40, 50))
raises("GetAutoPotionInfo", TypeError, BAD, 2)
raises("SetAutoPotionInfo", TypeError, BAD, 2, 1, 0, 0, 0)
raises("SetAutoPotionInfo", TypeError, BAD, 0, 1)
check("IsActingEmotion", call("IsActingEmotion"), 0)
window.calls = []
check("ActEmotion without a target", call("ActEmotion", 51), None)
check("ActEmotion told the window", window.calls[-1:], [("OnCannotShotError", MAIN, "NEED_TARGET")])
call("SetTarget", ENEMY)
check("ActEmotion on the target", call("ActEmotion", 51), None)
call("ClearTarget")
check_that("ActEmotion bad", quiet("ActEmotion"))

item.LoadItemTable("locale/vesk/item_proto")
item.LoadItemTable("locale/item_proto")
call("SetItemData", 20, 10, 3)
call("SetItemData", 21, 19, 1)
call("SetItemData", 22, 11200, 1)
check("GetItemLink", call("GetItemLink", 20), "|cfff1e6c0|Hitem@1.20:a:0:0:0:0:0:0:0:0:0|h[Kilic]|h|r")
check("GetItemLink window form", call("GetItemLink", 1, 20), call("GetItemLink", 20))
call("SetItemAttribute", 20, 0, 5, 12)
check("GetItemLink with an attribute", call("GetItemLink", 20), "|cffffc700|Hitem@1.20:a:0:0:0:0:0:0:0:0:0:5:12|h[Kilic]|h|r")
check("GetItemLink empty", call("GetItemLink", 30), "")
check_that("GetItemLink bad", quiet("GetItemLink"))
check("GetISellItemPrice", call("GetISellItemPrice", 20), 0)
check("GetISellItemPrice empty", call("GetISellItemPrice", 1, 30), 0)
check_that("GetISellItemPrice bad", quiet("GetISellItemPrice", "x"))
check("IsValuableItem", call("IsValuableItem", 20), 0)
call("SetItemRuvakSocket", 20, 1, 28001)
check("IsValuableItem with a stone", call("IsValuableItem", 20), 1)
raises("IsValuableItem", RuntimeError, "Can't find item data", 30)
check("IsAvailableBeltInventoryCell without a belt", call("IsAvailableBeltInventoryCell", 336), 0)
check_that("IsAvailableBeltInventoryCell bad", quiet("IsAvailableBeltInventoryCell"))
check("GetItemGrade sword+9", call("GetItemGrade", 21), 9)
check("GetItemGrade armour", call("GetItemGrade", 1, 22), 0)
raises("GetItemGrade", RuntimeError, "Can't find item data", 30)
check("CanRefine by the potion", call("CanRefine", 27001, 20), player.REFINE_CANT)
check("CanRefine on equipment", call("CanRefine", 27001, 2, 274), player.REFINE_CANT_REFINE_RUVAK_TO_EQUIPMENT)
check_that("CanRefine bad", quiet("CanRefine", 27001))
raises("CanDetach", RuntimeError, "Can't find item data", 999, 20)
check("CanDetach by the potion", call("CanDetach", 27001, 20), player.DETACH_RUVAK_CANT)
check("CanUnlock by the sword", call("CanUnlock", 10, 20), 0)
raises("CanUnlock", RuntimeError, "Can't find item data", 999, 20)
check("CanAttachRuvak on equipment", call("CanAttachRuvak", 10, 2, 280), player.ATTACH_RUVAK_CANT_ATTACH_TO_EQUIPMENT)
check("CanAttachRuvak sword on armour", call("CanAttachRuvak", 10, 22), player.ATTACH_RUVAK_NOT_MATCHABLE_ITEM)
raises("CanAttachRuvak", RuntimeError, "can't find item data", 999, 20)

check("RegisterEmotionIcon", call("RegisterEmotionIcon", player.EMOTION_KISS, "icon/item/00010.tga"), None)
kiss = call("GetEmotionIconImage", player.EMOTION_KISS)
check_that("GetEmotionIconImage a handle", type(kiss) == int and kiss > 0)
check("RegisterEmotionIcon keeps the first", call("RegisterEmotionIcon", player.EMOTION_KISS, "icon/item/02000.tga"), None)
check("GetEmotionIconImage the same", call("GetEmotionIconImage", player.EMOTION_KISS), kiss)
check("GetEmotionIconImage none", call("GetEmotionIconImage", player.EMOTION_SLAP), 0)
check_that("RegisterEmotionIcon bad", quiet("RegisterEmotionIcon", 1))
check_that("GetEmotionIconImage bad", quiet("GetEmotionIconImage"))

check("SendDragonSoulRefine close", call("SendDragonSoulRefine", player.DRAGON_SOUL_REFINE_CLOSE), None)
check("SendDragonSoulRefine upgrade", call("SendDragonSoulRefine", player.DS_SUB_HEADER_DO_UPGRADE, {0: (5, 10), 14: (1, 3)}), None)
check("SendDragonSoulRefine without a mapping", call("SendDragonSoulRefine", player.DS_SUB_HEADER_DO_REFINE), None)
check("SendDragonSoulRefine position 15", call("SendDragonSoulRefine", player.DS_SUB_HEADER_DO_REFINE, {15: (1, 3)}), None)
check("SendDragonSoulRefine malformed", call("SendDragonSoulRefine", player.DS_SUB_HEADER_DO_REFINE, {0: (1,)}), None)
check_that("SendDragonSoulRefine bad", quiet("SendDragonSoulRefine"))

check("GetChangeLookWindowOpen", call("GetChangeLookWindowOpen"), 0)
check("SetChangeLookWindow", call("SetChangeLookWindow", True), None)
check("GetChangeLookWindowOpen open", call("GetChangeLookWindowOpen"), 1)
check_that("SetChangeLookWindow bad", quiet("SetChangeLookWindow"))
check("GetChangeChangeLookPrice item", call("GetChangeChangeLookPrice"), 50000000)
check("SetChangeLookWindowType", call("SetChangeLookWindowType", False), None)
check("GetChangeChangeLookPrice mount", call("GetChangeChangeLookPrice"), 30000000)
check_that("SetChangeLookWindowType bad", quiet("SetChangeLookWindowType"))
check("GetChangeLookItemID empty", call("GetChangeLookItemID", 0), 0)
check("GetChangeLookItemInvenSlot empty", call("GetChangeLookItemInvenSlot", 1), 348)
raises("GetChangeLookItemID", TypeError, BAD, 2)
raises("GetChangeLookItemInvenSlot", TypeError, BAD, -1)
check("GetChangeLookFreeYangItemID", call("GetChangeLookFreeYangItemID"), 0)
check("GetChangeLookFreeYangInvenSlotPos", call("GetChangeLookFreeYangInvenSlotPos"), 348)
check("GetChangeWIndowChangeLookVnum", call("GetChangeWIndowChangeLookVnum", 0), 0)
raises("GetChangeWIndowChangeLookVnum", TypeError, BAD, 3)
check("CanChangeLookClearItem", call("CanChangeLookClearItem", 10, 1, 20), 0)
raises("CanChangeLookClearItem", RuntimeError, "Can't find select item data", 999, 1, 20)
check_that("CanChangeLookClearItem bad", quiet("CanChangeLookClearItem", 10))
call("SetChangeLookWindow", False)

# 110: Clear, last: everything back to a new player.
check("Clear", call("Clear"), None)
check("Clear the main character", call("GetMainCharacterIndex"), 0)
check("Clear the points", call("GetEXP"), 0)
check("Clear the cells", call("GetItemRuvakSocket", 6, 0), 0)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(player) if callable(getattr(player, name)))
finish(methods, 161)
