/*
 * Refuses every load, without looking at the name it is given.
 */
#include "game/MobSpecular.h"

bool LoadMobSpecular(const char*) { return false; }
