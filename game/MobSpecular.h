#pragma once
// The monster specular table of the locale data. It is not read: every load fails.

bool LoadMobSpecular(const char* c_szFileName);    // false: not read
