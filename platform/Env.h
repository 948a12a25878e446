#pragma once
// The process environment.
#include <string>

namespace platform
{
	bool        GetEnv(const char* c_szName, std::string& rstrOut);	// false when unset
	bool        GetEnvFlag(const char* c_szName);	// set to a value of at most 7 characters starting with '1'
	bool        SetEnv(const char* c_szName, const char* c_szValue);	// null value removes it
}
