# The races of the sample and what its characters share, registered through chrmgr before the
# screens open: the two player races of the "pc" archive (each its definition, its weapon bones
# and the motions of its general, one-hand sword and horse modes), the player's horse 20101, the wolf of
# the "monster" archive, the smith (an NPC in the player race's clothes) and the name colours.
# Packs without the "pc" archive (a run over part of the sample) register nothing, with a line;
# the screens then show no preview model and the map no characters.
import chr
import chrmgr
import dbg
import pack

PLAYER_RACE = 0
PLAYER_FOLDER = "d:/vesk work/pc/sample/"
# The player races a character can take: the blue one and the red one, the same body and motions
# in two colours (each its own definition in the player folder).
PLAYER_RACES = ((0, "shape.msm"), (1, "shape_red.msm"))
HORSE_RACE = 20101
WOLF_RACE = 101
SMITH_RACE = 9001

# The motion files of a mode: the mode's prefix before these names.
MOTIONS = ((chr.MOTION_WAIT, "wait"), (chr.MOTION_WALK, "walk"), (chr.MOTION_RUN, "run"),
	(chr.MOTION_NORMAL_ATTACK, "attack"), (chr.MOTION_DAMAGE, "damage"), (chr.MOTION_DEAD, "die"))
MODES = ((chr.MOTION_MODE_GENERAL, ""), (chr.MOTION_MODE_ONEHAND_SWORD, "onehand_"), (chr.MOTION_MODE_HORSE, "horse_"))

# The name colours of the kinds the sample shows (and the player's killer and party colours).
NAME_COLORS = ((chrmgr.NAMECOLOR_PC, 255, 215, 76), (chrmgr.NAMECOLOR_NPC, 122, 231, 93),
	(chrmgr.NAMECOLOR_MOB, 235, 22, 9), (chrmgr.NAMECOLOR_PK, 180, 100, 0), (chrmgr.NAMECOLOR_PVP, 238, 54, 223),
	(chrmgr.NAMECOLOR_PARTY, 128, 192, 255), (chrmgr.NAMECOLOR_EMPIRE_PC, 255, 215, 76),
	(chrmgr.NAMECOLOR_EMPIRE_NPC, 122, 231, 93), (chrmgr.NAMECOLOR_EMPIRE_MOB, 235, 22, 9))

# The character effects of the "pc" archive: the dust of walking and riding, the hit, the damage
# numbers and misses, and the ring under the character the pointer is on.
EFFECTS = "d:/vesk work/effect/pc/"
EFFECT_FILES = ((chrmgr.EFFECT_DUST, "dust.mse"), (chrmgr.EFFECT_HORSE_DUST, "dust.mse"), (chrmgr.EFFECT_HIT, "hit.mse"),
	(chrmgr.EFFECT_DAMAGE_TARGET, "damage.mse"), (chrmgr.EFFECT_DAMAGE_NOT_TARGET, "damage.mse"),
	(chrmgr.EFFECT_DAMAGE_SELFDAMAGE, "damage.mse"), (chrmgr.EFFECT_DAMAGE_SELFDAMAGE2, "damage.mse"),
	(chrmgr.EFFECT_DAMAGE_POISON, "damage.mse"), (chrmgr.EFFECT_DAMAGE_MISS, "miss.mse"),
	(chrmgr.EFFECT_DAMAGE_TARGETMISS, "miss.mse"), (chrmgr.EFFECT_SELECT, "affect.mse"))
DUST_GAP = 250
HORSE_DUST_GAP = 500

registered = False

def RegisterPlayerRace(race, definition):
	chrmgr.CreateRace(race)
	chrmgr.SelectRace(race)
	chrmgr.SetPathName(PLAYER_FOLDER)
	chrmgr.LoadRaceData(definition)
	chrmgr.RegisterAttachingBoneName(chr.PART_WEAPON, "hand")
	chrmgr.RegisterAttachingBoneName(chr.PART_WEAPON_LEFT, "hand")
	for mode, prefix in MODES:
		chrmgr.RegisterMotionMode(mode)
		for motion, name in MOTIONS:
			chrmgr.RegisterMotionData(mode, motion, prefix + name + ".msd", 100)
		chrmgr.RegisterNormalAttack(mode, chr.MOTION_NORMAL_ATTACK)

def Open():
	global registered
	if not pack.Exist(PLAYER_FOLDER + "shape.msm"):
		print("races: no player race in the packs; the sample shows no characters")
		return
	for race, definition in PLAYER_RACES:
		RegisterPlayerRace(race, definition)
	chrmgr.RegisterRaceName(HORSE_RACE, "horse")
	chrmgr.RegisterRaceName(WOLF_RACE, "wolf")
	chrmgr.RegisterRaceName(SMITH_RACE, "#" + PLAYER_FOLDER)
	for index, r, g, b in NAME_COLORS:
		chrmgr.RegisterNameColor(index, r, g, b)
	# The working colours of monsters, NPCs and players come from the registered ones.
	chrmgr.SetEmpireNameMode(0)
	for effectType, fileName in EFFECT_FILES:
		chrmgr.RegisterCacheEffect(effectType, "", EFFECTS + fileName)
	chrmgr.SetDustGap(DUST_GAP)
	chrmgr.SetHorseDustGap(HORSE_DUST_GAP)
	registered = True
	dbg.Tracen("races: the player races, the horse, the wolf and the smith are registered")

def IsRegistered():
	return registered
