#pragma once
// The key/token text of the map files (map property, settings, texture sets, area property,
// area data, atlas): each line is a key and its tokens, or a "start KEY" ... "end" group whose
// lines all go to KEY. Keys are lowered (ASCII only), values keep their case, and the first
// occurrence of a key wins.
#include "base/MemoryTextFileLoader.h"

#include <cstddef>
#include <map>
#include <string>

using TTokenVectorMap = std::map<std::string, TTokenVector>;

// Reads the file through the pack manager; false when it cannot be read (the map is untouched).
bool LoadMultipleTextData(const char* c_szFileName, TTokenVectorMap& rkMap);
// The same over bytes already in memory; always true.
bool ReadMultipleTextData(const void* c_pvData, size_t uSize, TTokenVectorMap& rkMap);

// Small helpers of the readers over such a map.
const TTokenVector* FindTokens(const TTokenVectorMap& c_rkMap, const char* c_szKey);	// null when absent
bool                ParseTokenInt(const std::string& c_rstrToken, int* piOut);		// decimal, whole token
bool                ParseTokenFloat(const std::string& c_rstrToken, float* pfOut);	// decimal, whole token
