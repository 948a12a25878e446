#include "platform/Env.h"

#include <cstdlib>
#include <cstring>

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
		return v && std::strlen(v) <= 7 && v[0] == '1';
	}

	bool SetEnv(const char* c_szName, const char* c_szValue)
	{
		if (!c_szName)
			return false;
		return (c_szValue ? setenv(c_szName, c_szValue, 1) : unsetenv(c_szName)) == 0;
	}
}
