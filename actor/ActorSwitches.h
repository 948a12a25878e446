#pragma once
// The actor switches the app module sets: weapon specular (1 at start), read by the actor
// instance. Main thread only.

void SetWeaponSpecularEnable(int iEnable);
int  IsWeaponSpecularEnable();
