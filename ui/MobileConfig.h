#pragma once
// The mobile configuration table: 22 named values, each with its default and range, read and set
// by the scripts. Keys compare exactly (case matters); current values start as the defaults.
// Main thread only.

// False for an unknown key (the value is left alone).
bool  GetMobileConfig(const char* c_szKey, float* pfValue);
// 1 when stored (NaN becomes the default, then clamped into the range), 0 for an unknown key.
int   SetMobileConfig(const char* c_szKey, float fValue);
// The current value, or 0 for an unknown key.
float GetMobileConfigOrDefault(const char* c_szKey);
