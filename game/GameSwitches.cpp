/*
 * Keeps process-wide settings as file-local values behind pairs of setters and getters, so the
 * code that sets them and the code that reads them need not know each other. A setter only stores:
 * it neither checks the range nor tells anyone, and a change takes effect when a reader next asks.
 * There is no locking, so setters and getters have to be called from the same thread.
 */
#include "game/GameSwitches.h"

namespace
{
	// While this is 0, CInstanceBase::SetHair and ChangeHair return without touching the hair
	// part.
	int s_iHairColorEnable                    = 0;
	// While this is 0, CInstanceBase looks up no armour item: the armour number itself serves as
	// the shape and the armour glows are cleared.
	int s_iArmorSpecularEnable                = 0;
	int s_iSkillEffectUpgradeEnable           = 0;
	int s_iTwoHandedWeaponAttSpeedDecrease    = 0;
	int s_iTextTailLivingTime                 = 5000;
	int s_iShowDamage                         = 1;
	int s_iColoredDamage                      = 0;
	// The ranges given in the header are not enforced here; a value outside them is stored and
	// handed back as it is.
	int s_iEffectRange                        = 0;
	int s_iCharViewRange                      = 0;
	int s_iCharViewMax                        = 0;
}

// The int is kept as given, not reduced to 0 or 1, so readers should test it against zero.
void SetHairColorEnable(int iEnable)                       { s_iHairColorEnable = iEnable; }
int  IsHairColorEnable()                                   { return s_iHairColorEnable; }
void SetArmorSpecularEnable(int iEnable)                   { s_iArmorSpecularEnable = iEnable; }
int  IsArmorSpecularEnable()                               { return s_iArmorSpecularEnable; }
void SetSkillEffectUpgradeEnable(int iEnable)              { s_iSkillEffectUpgradeEnable = iEnable; }
int  IsSkillEffectUpgradeEnable()                          { return s_iSkillEffectUpgradeEnable; }
void SetTwoHandedWeaponAttSpeedDecreaseValue(int iValue)   { s_iTwoHandedWeaponAttSpeedDecrease = iValue; }
int  GetTwoHandedWeaponAttSpeedDecreaseValue()             { return s_iTwoHandedWeaponAttSpeedDecrease; }
void SetTextTailLivingTime(int iMilliSec)                  { s_iTextTailLivingTime = iMilliSec; }
int  GetTextTailLivingTime()                               { return s_iTextTailLivingTime; }
void SetShowDamage(int iEnable)                            { s_iShowDamage = iEnable; }
int  IsShowDamage()                                        { return s_iShowDamage; }
void SetColoredDamage(int iEnable)                         { s_iColoredDamage = iEnable; }
int  IsColoredDamage()                                     { return s_iColoredDamage; }
void SetEffectRangeSwitch(int iRange)                      { s_iEffectRange = iRange; }
int  GetEffectRangeSwitch()                                { return s_iEffectRange; }
void SetCharViewRangeSwitch(int iLevel)                    { s_iCharViewRange = iLevel; }
int  GetCharViewRangeSwitch()                              { return s_iCharViewRange; }
void SetCharViewMaxSwitch(int iLevel)                      { s_iCharViewMax = iLevel; }
int  GetCharViewMaxSwitch()                                { return s_iCharViewMax; }

namespace
{
	int s_iTextTailOutline = 0;
}

void SetTextTailOutlineSwitch(int iEnable)                 { s_iTextTailOutline = iEnable; }
int  IsTextTailOutlineSwitch()                             { return s_iTextTailOutline; }

namespace
{
	bool     s_bVeskService       = false;
	// 949 is the Windows code page for Korean; it is the answer until the application sets its
	// locale's own.
	uint32_t s_dwDefaultCodePage  = 949;
}

void     SetVeskServiceSwitch(bool bVeskService)        { s_bVeskService = bVeskService; }
bool     IsVeskServiceSwitch()                          { return s_bVeskService; }
void     SetDefaultCodePageSwitch(uint32_t dwCodePage)  { s_dwDefaultCodePage = dwCodePage; }
uint32_t GetDefaultCodePageSwitch()                     { return s_dwDefaultCodePage; }
