#pragma once
// The skill formulas: a formula text evaluated over the skill power and the local player's
// points (the player seam; 0 without a player), and the tooltip's affect descriptions.
#include "game/PythonSkill.h"

#include <cstdint>
#include <string>

class CPoly;

enum ESkillFormulaType
{
	SKILL_FORMULA_GENERAL = 0,	// the general variable table
	SKILL_FORMULA_MINIMUM = 1,	// "atk" is the minimum attack, ...
	SKILL_FORMULA_MAXIMUM = 2,	// "atk" is the maximum attack, ...
};

// The point number a variable name reads in a table (type 0, 1 or 2); false when the table
// has no such name.
bool  GetSkillFormulaPoint(int iType, const char* c_szName, uint32_t* pdwPoint);
// Analyses the evaluator's text and gives every variable its value: "SkillPoint" and "k" the
// power, table names the player's point ("ar" divided by 100), every other name 0. A text that
// does not parse writes the "Strange Formula" line with the skill's name and gives 0.
float skillGetAffect(const CPythonSkill::SSkillData& c_rkData, CPoly& rkPoly, float fSkillPoint, int iType);
// A formula text through a fresh evaluator in the general table, truncated toward zero (values
// beyond the int range are clamped, a result that is not a number gives 0); "" gives 0.
int   EvaluateSkillFormula(const CPythonSkill::SSkillData& c_rkData, const std::string& c_rstrFormula, float fSkillPoint);

enum { SKILL_AFFECT_DESCRIPTION_MAX = 64 };	// bytes of a formatted description

// The tooltip text of an affect line: the first "%.0f" shows fMin, the second fMax, both rounded
// down; "%%" is one "%"; everything else, other conversions included, is copied as it stands.
// The result is cut to 64 bytes. Code page 1256 keeps "%%" and is not cut.
std::string FormatSkillAffectDescription(const std::string& c_rstrDescription, float fMin, float fMax, uint32_t dwCodePage);
