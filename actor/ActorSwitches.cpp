/*
 * Holds one process-wide int and hands it back exactly as given.
 */
#include "actor/ActorSwitches.h"

namespace
{
	int s_iWeaponSpecularEnable = 1;
}

void SetWeaponSpecularEnable(int iEnable) { s_iWeaponSpecularEnable = iEnable; }
int  IsWeaponSpecularEnable() { return s_iWeaponSpecularEnable; }
