#pragma once
// The game switches the app module sets, read by the character, item and text tail code.
// Main thread only.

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
