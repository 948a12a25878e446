/*
 * Reads, changes and lists the process environment, treating a null name as an unset variable.
 */
#include "platform/Env.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>	// environ

namespace platform
{
	bool GetEnv(const char* c_szName, std::string& rstrOut)
	{
		const char* v = c_szName ? std::getenv(c_szName) : nullptr;
		if (!v)
			return false;
		rstrOut = v;
		return true;
	}

	bool GetEnvFlag(const char* c_szName)
	{
		const char* v = c_szName ? std::getenv(c_szName) : nullptr;
		// Only the first character decides, within 7 characters: "1" and "1x" are on, "true" and
		// "10000000" are off.
		return v && std::strlen(v) <= 7 && v[0] == '1';
	}

	bool SetEnv(const char* c_szName, const char* c_szValue)
	{
		if (!c_szName)
			return false;
		// A null value removes the variable; an existing one is overwritten.
		return (c_szValue ? setenv(c_szName, c_szValue, 1) : unsetenv(c_szName)) == 0;
	}

	std::map<std::string, std::string> ListEnv()
	{
		std::map<std::string, std::string> kVars;
		for (char** ppszVar = environ; ppszVar && *ppszVar; ++ppszVar)
		{
			const char* c_pszAt = std::strchr(*ppszVar, '=');
			// Splits at the first '=', so "A=b=c" gives A the value "b=c".
			if (c_pszAt)
				kVars[std::string(*ppszVar, size_t(c_pszAt - *ppszVar))] = c_pszAt + 1;
		}
		return kVars;
	}
}
