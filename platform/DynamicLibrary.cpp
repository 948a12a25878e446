/*
 * Wraps dlopen and dlsym so that a failure comes back as null with a one-line reason, which
 * callers may decline by passing a null pstrWhy.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform
{
	namespace
	{
		void SetReason(std::string* pstrWhy, const char* c_szFallback)
		{
			if (!pstrWhy)
				return;
			// Reading the error also clears it, so it is fetched once and copied.
			const char* c_szError = dlerror();
			*pstrWhy = c_szError ? c_szError : c_szFallback;
			for (char& rc : *pstrWhy)
				if (rc == '\n' || rc == '\r')
					rc = ' ';
		}
	}

	void* LoadDynamicLibrary(const std::string& c_strPath, std::string* pstrWhy)
	{
		if (c_strPath.empty())
		{
			if (pstrWhy)
				*pstrWhy = "no library named";
			return nullptr;
		}
		dlerror();
		void* pvLibrary = dlopen(c_strPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
		if (!pvLibrary)
			SetReason(pstrWhy, "the library cannot be loaded");
		return pvLibrary;
	}

	void* FindDynamicSymbol(void* pvLibrary, const char* c_szName, std::string* pstrWhy)
	{
		if (!pvLibrary || !c_szName)
		{
			if (pstrWhy)
				*pstrWhy = "no library or no symbol named";
			return nullptr;
		}
		// Drops any older error, so a symbol whose address is null gets the fallback text and not
		// a stale reason.
		dlerror();
		void* pvSymbol = dlsym(pvLibrary, c_szName);
		if (!pvSymbol)
			SetReason(pstrWhy, (std::string(c_szName) + " is null").c_str());
		return pvSymbol;
	}
}
