// Fuzzes the tooltip description template: any bytes with any two values give at most 64 bytes
// and never read a conversion's argument that is not there.
#include "game/SkillFormula.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize < 8 || uSize > 4096)
		return 0;
	float afValue[2];
	std::memcpy(afValue, c_pbData, sizeof(afValue));
	const std::string c_strDescription(reinterpret_cast<const char*>(c_pbData) + 8, uSize - 8);
	const std::string c_strOut = FormatSkillAffectDescription(c_strDescription, afValue[0], afValue[1], 949);
	if (c_strOut.size() > SKILL_AFFECT_DESCRIPTION_MAX)
		__builtin_trap();
	if (c_strDescription.find('%') == std::string::npos && c_strOut != c_strDescription.substr(0, SKILL_AFFECT_DESCRIPTION_MAX))
		__builtin_trap();	// text without a conversion is copied
	FormatSkillAffectDescription(c_strDescription, afValue[0], afValue[1], 1256);
	return 0;
}
