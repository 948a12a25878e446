#pragma once
// The process environment.
#include <map>
#include <string>

namespace platform
{
	bool        GetEnv(const char* c_szName, std::string& rstrOut);	// false when unset
	bool        GetEnvFlag(const char* c_szName);	// set to a value of at most 7 characters starting with '1'
	bool        SetEnv(const char* c_szName, const char* c_szValue);	// null value removes it
	std::map<std::string, std::string> ListEnv();	// every variable of the process, by name
}
