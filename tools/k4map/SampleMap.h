#pragma once
// The sample maps of the sample packs, laid out in code: their property, setting, texture set,
// environment and block files written under OUTDIR/NAME.
#include <string>

namespace MapWriter
{
	bool WriteSampleMap(const std::string& c_rstrName, const std::string& c_rstrOutDir, std::string* pstrError);
}
