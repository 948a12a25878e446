#pragma once
// The one table of motion indices and motion modes that race data, motion lists, combo tables,
// actors and the character module share, and the names motion lists give the motions.
#include <cstdint>
#include <string>

enum EMotionIndex : uint16_t
{
	MOTION_NONE                      = 0,
	MOTION_WAIT                      = 1,
	MOTION_WALK                      = 2,
	MOTION_RUN                       = 3,
	MOTION_CHANGE_WEAPON             = 4,
	MOTION_DAMAGE                    = 5,
	MOTION_DAMAGE_FLYING             = 6,
	MOTION_STAND_UP                  = 7,
	MOTION_DAMAGE_BACK               = 8,
	MOTION_DAMAGE_FLYING_BACK        = 9,
	MOTION_STAND_UP_BACK             = 10,
	MOTION_DEAD                      = 11,
	MOTION_DEAD_BACK                 = 12,
	MOTION_NORMAL_ATTACK             = 13,
	MOTION_COMBO_ATTACK_1            = 14,
	MOTION_COMBO_ATTACK_2            = 15,
	MOTION_COMBO_ATTACK_3            = 16,
	MOTION_COMBO_ATTACK_4            = 17,
	MOTION_COMBO_ATTACK_5            = 18,
	MOTION_COMBO_ATTACK_6            = 19,
	MOTION_COMBO_ATTACK_7            = 20,
	MOTION_COMBO_ATTACK_8            = 21,
	MOTION_INTRO_WAIT                = 22,
	MOTION_INTRO_SELECTED            = 23,
	MOTION_INTRO_NOT_SELECTED        = 24,
	MOTION_SPAWN                     = 25,
	MOTION_FISHING_THROW             = 26,
	MOTION_FISHING_WAIT              = 27,
	MOTION_FISHING_STOP              = 28,
	MOTION_FISHING_REACT             = 29,
	MOTION_FISHING_CATCH             = 30,
	MOTION_FISHING_FAIL              = 31,
	MOTION_STOP                      = 32,
	MOTION_SPECIAL_1                 = 33,	// 33-38: special motions, no exported name
	MOTION_SKILL                     = 50,	// the first skill motion
	MOTION_SKILL_LIST_1              = 171,	// 171-175: the motion list's skill motions, no exported name
	MOTION_CLAP                      = 306,
	MOTION_CHEERS_1                  = 307,
	MOTION_CHEERS_2                  = 308,
	MOTION_KISS_WITH_WARRIOR         = 309,
	MOTION_KISS_WITH_ASSASSIN        = 310,
	MOTION_KISS_WITH_SURA            = 311,
	MOTION_KISS_WITH_SHAMAN          = 312,
	MOTION_FRENCH_KISS_WITH_WARRIOR  = 313,
	MOTION_FRENCH_KISS_WITH_ASSASSIN = 314,
	MOTION_FRENCH_KISS_WITH_SURA     = 315,
	MOTION_FRENCH_KISS_WITH_SHAMAN   = 316,
	MOTION_SLAP_HIT_WITH_WARRIOR     = 317,
	MOTION_SLAP_HIT_WITH_ASSASSIN    = 318,
	MOTION_SLAP_HIT_WITH_SURA        = 319,
	MOTION_SLAP_HIT_WITH_SHAMAN      = 320,
	MOTION_SLAP_HURT_WITH_WARRIOR    = 321,
	MOTION_SLAP_HURT_WITH_ASSASSIN   = 322,
	MOTION_SLAP_HURT_WITH_SURA       = 323,
	MOTION_SLAP_HURT_WITH_SHAMAN     = 324,
	MOTION_DIG                       = 325,
	MOTION_DANCE_1                   = 326,
	MOTION_DANCE_2                   = 327,
	MOTION_DANCE_3                   = 328,
	MOTION_DANCE_4                   = 329,
	MOTION_DANCE_5                   = 330,
	MOTION_DANCE_6                   = 331,
	MOTION_CONGRATULATION            = 343,
	MOTION_FORGIVE                   = 344,
	MOTION_ANGRY                     = 345,
	MOTION_ATTRACTIVE                = 346,
	MOTION_SAD                       = 347,
	MOTION_SHY                       = 348,
	MOTION_CHEERUP                   = 349,
	MOTION_BANTER                    = 350,
	MOTION_JOY                       = 351,
};

enum EMotionMode : uint16_t
{
	MOTION_MODE_RESERVED              = 0,
	MOTION_MODE_GENERAL               = 1,
	MOTION_MODE_ONEHAND_SWORD         = 2,
	MOTION_MODE_TWOHAND_SWORD         = 3,
	MOTION_MODE_DUALHAND_SWORD        = 4,
	MOTION_MODE_BOW                   = 5,
	MOTION_MODE_FAN                   = 6,
	MOTION_MODE_BELL                  = 7,
	MOTION_MODE_FISHING               = 8,
	MOTION_MODE_HORSE                 = 9,
	MOTION_MODE_HORSE_ONEHAND_SWORD   = 10,
	MOTION_MODE_HORSE_TWOHAND_SWORD   = 11,
	MOTION_MODE_HORSE_DUALHAND_SWORD  = 12,
	MOTION_MODE_HORSE_BOW             = 13,
	MOTION_MODE_HORSE_FAN             = 14,
	MOTION_MODE_HORSE_BELL            = 15,
	MOTION_MODE_WEDDING_DRESS         = 16,
	MOTION_MODE_MAX_NUM,
};

// A motion key names one variant: mode in bits 24-31, index in bits 8-23, variant in bits 0-7.
inline uint32_t MakeMotionKey(uint16_t wMode, uint16_t wIndex, uint8_t bySubIndex = 0)
{
	return (uint32_t(wMode & 0xFF) << 24) | (uint32_t(wIndex) << 8) | bySubIndex;
}
inline uint16_t GetMotionModeOfKey(uint32_t dwKey)  { return uint16_t(dwKey >> 24); }
inline uint16_t GetMotionIndexOfKey(uint32_t dwKey) { return uint16_t((dwKey >> 8) & 0xFFFF); }
inline uint8_t  GetMotionSubIndexOfKey(uint32_t dwKey) { return uint8_t(dwKey & 0xFF); }

// The motion index of a motion-list name (exact, case-sensitive); false for a name not in the
// table. The table is built on first use.
bool GetMotionIndexByName(const std::string& c_rstrName, uint16_t* pwIndex);
