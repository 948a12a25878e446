#pragma once
// The game switches the app module sets, read by the character, item and text tail code.
// Main thread only.
#include <cstdint>

void SetHairColorEnable(int iEnable);
int  IsHairColorEnable();                           // 0 at start
void SetArmorSpecularEnable(int iEnable);
int  IsArmorSpecularEnable();                       // 0 at start
void SetSkillEffectUpgradeEnable(int iEnable);
int  IsSkillEffectUpgradeEnable();                  // 0 at start
void SetTwoHandedWeaponAttSpeedDecreaseValue(int iValue);
int  GetTwoHandedWeaponAttSpeedDecreaseValue();     // 0 at start
void SetTextTailLivingTime(int iMilliSec);
int  GetTextTailLivingTime();                       // 5000 ms at start
// The damage numbers: shown at all (SHOW_DAMAGE, on at start) and coloured by kind
// (COLORED_DAMAGE, off at start). The system options set them.
void SetShowDamage(int iEnable);
int  IsShowDamage();
void SetColoredDamage(int iEnable);
int  IsColoredDamage();
// The character options the character manager reads each frame (the system options set them):
// the effect range (EFFECT_RANGE, 0..200, in hundreds of units; 0 off), the display limit's
// distance level (CHAR_VIEW_RANGE, 0..3) and count level (CHAR_VIEW_MAX, 0..3); all 0 at start.
void SetEffectRangeSwitch(int iRange);
int  GetEffectRangeSwitch();
void SetCharViewRangeSwitch(int iLevel);
int  GetCharViewRangeSwitch();
void SetCharViewMaxSwitch(int iLevel);
int  GetCharViewMaxSwitch();
// The outline of the text tails' texts over characters and items (OUTLINE, off at start; the
// system options set it): tags made after a change take it.
void SetTextTailOutlineSwitch(int iEnable);
int  IsTextTailOutlineSwitch();

// The locale's answers the skill tables need (the application sets them whenever its locale
// changes): whether this is the maker's own service, and the default code page of game text.
void     SetVeskServiceSwitch(bool bVeskService);
bool     IsVeskServiceSwitch();                     // false at start
void     SetDefaultCodePageSwitch(uint32_t dwCodePage);
uint32_t GetDefaultCodePageSwitch();                // 949 at start
