#pragma once
// The monster specular table of the locale data. Its reader is not built yet.

bool LoadMobSpecular(const char* c_szFileName);    // false: no reader yet
