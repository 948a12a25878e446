// Fuzzes the group text loader over bytes in memory, then walks the whole tree with the getters.
#include "base/TextFileLoader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
	// Visits the current node and then its children by recursion. Each successful step down is
	// paired with SetParentNode, so the loader is back on the same node when the call returns.
	void Walk(CTextFileLoader& rkLoader, int iDepth)
	{
		static const char* const c_aszKeys[] = {"a", "key", "list", "size", "color", "group", "#"};
		for (const char* c_szKey : c_aszKeys)
		{
			int         iValue  = 0;
			uint32_t    dwValue = 0;
			uint8_t     bValue  = 0;
			// Four floats, because the widest getter sharing this array is GetTokenVector4.
			float       afValues[4];
			std::string strValue;
			rkLoader.GetTokenInteger(c_szKey, &iValue);
			rkLoader.GetTokenDoubleWord(c_szKey, &dwValue);
			rkLoader.GetTokenByte(c_szKey, &bValue);
			rkLoader.GetTokenFloat(c_szKey, afValues);
			rkLoader.GetTokenString(c_szKey, &strValue);
			rkLoader.GetTokenVector2(c_szKey, afValues);
			rkLoader.GetTokenVector3(c_szKey, afValues);
			rkLoader.GetTokenVector4(c_szKey, afValues);
		}
		std::string strName;
		rkLoader.GetCurrentNodeName(&strName);
		// A successful look-up moves the loader into the child, so it must step back up before the
		// children of this node are counted.
		if (rkLoader.SetChildNodeNumbered("event", 7) && !rkLoader.SetParentNode())
			__builtin_trap();
		const uint32_t c_dwChildren = rkLoader.GetChildNodeCount();
		// At most 16 children of a node are visited, which bounds the breadth of the walk but not
		// its depth.
		for (uint32_t i = 0; i < c_dwChildren && i < 16; ++i)
		{
			if (!rkLoader.SetChildNodeByIndex(i))
				__builtin_trap();
			Walk(rkLoader, iDepth + 1);
			if (!rkLoader.SetParentNode())
				__builtin_trap();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize > 1u << 20)
		return 0;
	{
		CTextFileLoader kLoader;
		// The result is ignored: the getters must also cope with whatever tree a refused load
		// leaves.
		kLoader.LoadFromMemory("fuzz.txt", c_pbData, static_cast<uint32_t>(uSize));
		kLoader.SetTopNode();
		Walk(kLoader, 0);
		// A second load into the same tree, as a reader that loads twice would.
		kLoader.SetTopNode();
		// Half the bytes often end inside a group or a value: 101 bytes load as 50.
		kLoader.LoadFromMemory("fuzz.txt", c_pbData, static_cast<uint32_t>(uSize / 2));
	}
	return 0;
}
