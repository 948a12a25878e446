#pragma once
// The sample locale's game tables: the item and monster tables of "locale/vesk/" and of
// "locale/", their text tables, the specular list, the insult list and the three conversion
// tables the "vesk" locale reads. The icons and models they name are written by the data build.
#include "base/PackKeyFile.h"

#include <string>

namespace ProtoWriter
{
	enum
	{
		SAMPLE_ITEM_COUNT    = 9,
		SAMPLE_MONSTER_COUNT = 2,
		SAMPLE_CONVERT_TABLE_SIZE = 4752,
	};

	// Writes the files under c_rstrOutDir ("locale/vesk/..." and "locale/..."); false with the
	// reason in *pstrError.
	bool WriteSampleLocale(const std::string& c_rstrOutDir, const SPackKeySet& c_rkKeys, std::string* pstrError);
}
