/*
 * Turns a skill's formula texts into numbers and tooltip lines. A getter puts the text into a
 * fresh CPoly, skillGetAffect parses it and fills each variable from the power, a table of point
 * numbers or 0, and the evaluated result is then clamped to an int, formatted or returned as a
 * range. The point tables are the one piece of shared state and do not change once built. Values
 * are read from the player at each evaluation, so the same formula can give another result after
 * the player's points change.
 */
#include "game/SkillFormula.h"

#include "base/Debug.h"
#include "base/Poly.h"
#include "base/TextCodePage.h"
#include "ui/AbstractPlayer.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
	using TPointTable = std::map<std::string, uint32_t>;

	struct SFormulaTables
	{
		// Indexed by ESkillFormulaType, so the enum values 0 to 2 must match the array size and
		// the range test in GetSkillFormulaPoint.
		TPointTable akTable[3];

		SFormulaTables()
		{
			// Lookups are case-sensitive, which is why spellings such as "LV" and "lv" have
			// entries of their own. The bare names "atk", "mtk" and "wep" are absent here and so
			// read 0 in a general formula.
			akTable[SKILL_FORMULA_GENERAL] =
			{
				{"chain", 0}, {"HR", 204}, {"LV", 1}, {"Level", 1}, {"MaxHP", 6}, {"MaxSP", 8},
				{"MinMWEP", 200}, {"MaxMWEP", 201}, {"MinWEP", 200}, {"MaxWEP", 201}, {"MinATK", 29}, {"MaxATK", 30},
				{"ATKSPD", 17}, {"AttackPower", 29}, {"AtkMin", 29}, {"AtkMax", 30}, {"DefencePower", 20}, {"DEF", 20},
				{"MWEP", 22}, {"MagicAttackPower", 22}, {"INT", 15}, {"STR", 12}, {"DEX", 14}, {"CON", 13},
				{"minatk", 29}, {"maxatk", 30}, {"minmtk", 200}, {"maxmtk", 201}, {"maxhp", 6}, {"maxsp", 8},
				{"odef", 20}, {"minwep", 200}, {"maxwep", 201}, {"minmwep", 202}, {"maxmwep", 203}, {"lv", 1},
				{"ar", 204}, {"iq", 15}, {"str", 12}, {"dex", 14}, {"con", 13},
			};
			akTable[SKILL_FORMULA_MINIMUM] =
			{
				{"atk", 29}, {"mtk", 200}, {"wep", 200}, {"lv", 1}, {"ar", 204}, {"iq", 15}, {"str", 12}, {"dex", 14}, {"con", 13},
			};
			// Differs from the minimum table only in "atk", "mtk" and "wep"; the other names read
			// the same point in both, so a formula without those three varies only through its
			// random mode.
			akTable[SKILL_FORMULA_MAXIMUM] =
			{
				{"atk", 30}, {"mtk", 201}, {"wep", 201}, {"lv", 1}, {"ar", 204}, {"iq", 15}, {"str", 12}, {"dex", 14}, {"con", 13},
			};
		}
	};

	const SFormulaTables& Tables()
	{
		// Built on the first call, which makes the tables usable whatever the order in which
		// static objects are initialised.
		static const SFormulaTables s_kTables;
		return s_kTables;
	}

	// "%.0f" of a value rounded down; any size (no fixed buffer).
	std::string FloorText(float f)
	{
		const double d = std::floor(double(f));
		// The first call only measures. The buffer then gets one extra byte for the terminating
		// zero that snprintf writes, and the final resize drops it: 12.7 gives "12" from a 3-byte
		// buffer.
		int iLength = std::snprintf(nullptr, 0, "%.0f", d);
		if (iLength <= 0)
			return std::string();
		std::string str(size_t(iLength) + 1, '\0');
		std::snprintf(str.data(), str.size(), "%.0f", d);
		str.resize(size_t(iLength));
		return str;
	}
}

// On failure *pdwPoint is left untouched. A true result may carry point 0, as "chain" does, so
// callers must test the return value and not the number.
bool GetSkillFormulaPoint(int iType, const char* c_szName, uint32_t* pdwPoint)
{
	if (iType < 0 || iType > 2 || !c_szName)
		return false;
	const TPointTable& c_rkTable = Tables().akTable[iType];
	auto it = c_rkTable.find(c_szName);
	if (it == c_rkTable.end())
		return false;
	*pdwPoint = it->second;
	return true;
}

float skillGetAffect(const CPythonSkill::SSkillData& c_rkData, CPoly& rkPoly, float fSkillPoint, int iType)
{
	// The variable list is read after parsing, so Analyze has to come before GetVarCount and
	// GetVarName.
	if (!rkPoly.Analyze())
	{
		TraceError("skillGetAffect - Strange Formula [%s]", c_rkData.strName.c_str());
		return 0.0f;
	}
	IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
	for (int i = 0; i < rkPoly.GetVarCount(); ++i)
	{
		const char* c_szName = rkPoly.GetVarName(i);
		double dValue = 0.0;
		uint32_t dwPoint = 0;
		// Tested before the tables, so the power wins for these two names whatever a table might
		// hold.
		if (!std::strcmp(c_szName, "SkillPoint") || !std::strcmp(c_szName, "k"))
			dValue = fSkillPoint;
		else if (GetSkillFormulaPoint(iType, c_szName, &dwPoint))
		{
			dValue = pkPlayer ? float(pkPlayer->GetStatus(dwPoint)) : 0.0f;
			// The point is held in hundredths for this name: a status of 85 enters the formula as
			// 0.85. "HR" reads the same point 204 but is not divided.
			if (!std::strcmp(c_szName, "ar"))
				dValue /= 100.0;
		}
		// The "JeungJi..." names and every other name outside the tables read 0.
		rkPoly.SetVar(c_szName, dValue);
	}
	return rkPoly.Eval();
}

int EvaluateSkillFormula(const CPythonSkill::SSkillData& c_rkData, const std::string& c_rstrFormula, float fSkillPoint)
{
	if (c_rstrFormula.empty())
		return 0;
	CPoly kPoly;
	kPoly.SetStr(c_rstrFormula.c_str());
	const float fValue = skillGetAffect(c_rkData, kPoly, fSkillPoint, SKILL_FORMULA_GENERAL);
	// This test must come first: every comparison with NaN is false, so NaN would pass both clamps
	// and reach the cast, which is undefined for it.
	if (std::isnan(fValue))
		return 0;
	// As a float the limit rounds up to 2147483648, the first value an int cannot hold, so >=
	// catches it and infinity as well.
	if (fValue >= 2147483647.0f)
		return INT_MAX;
	if (fValue <= -2147483648.0f)
		return INT_MIN;
	return int(fValue);
}

std::string FormatSkillAffectDescription(const std::string& c_rstrDescription, float fMin, float fMax, uint32_t dwCodePage)
{
	static const char c_szConversion[] = "%.0f";
	const size_t c_uConversionLength = sizeof(c_szConversion) - 1;
	// Both values are turned into text up front and used in order of appearance, so a description
	// with a single "%.0f" shows the minimum and drops the maximum.
	const std::string c_astrValue[2] = {FloorText(fMin), FloorText(fMax)};
	std::string strOut;
	if (dwCodePage == 1256)
	{
		strOut = c_rstrDescription;
		size_t uPos = 0;
		for (const std::string& c_rstrValue : c_astrValue)
		{
			uPos = strOut.find(c_szConversion, uPos);
			if (uPos == std::string::npos)
				break;
			strOut.replace(uPos, c_uConversionLength, c_rstrValue);
			// Continues behind the inserted number, so the second search finds the next conversion
			// of the description.
			uPos += c_rstrValue.size();
		}
		return strOut;
	}
	size_t uNext = 0;
	// The loop may overshoot the limit by the length of one inserted number, which the cut after
	// it removes. "Power %.0f%%" with 12.7 becomes "Power 12%", whereas code page 1256 gives
	// "Power 12%%".
	for (size_t i = 0; i < c_rstrDescription.size() && strOut.size() < SKILL_AFFECT_DESCRIPTION_MAX; )
	{
		// After two values a further "%.0f" is copied literally, character by character.
		if (uNext < 2 && c_rstrDescription.compare(i, c_uConversionLength, c_szConversion) == 0)
		{
			strOut += c_astrValue[uNext++];
			i += c_uConversionLength;
		}
		else if (c_rstrDescription.compare(i, 2, "%%") == 0)
		{
			strOut += '%';
			i += 2;
		}
		else
			strOut += c_rstrDescription[i++];
	}
	if (strOut.size() > SKILL_AFFECT_DESCRIPTION_MAX)
		strOut.resize(SKILL_AFFECT_DESCRIPTION_MAX);
	return strOut;
}

// The record getters: each call parses its formula again.
int CPythonSkill::SSkillData::GetSkillCoolTime(float f) const   { return EvaluateSkillFormula(*this, strCoolTimeFormula, f); }
int CPythonSkill::SSkillData::GetTargetCount(float f) const     { return EvaluateSkillFormula(*this, strTargetCountFormula, f); }
int CPythonSkill::SSkillData::GetMotionLoopCount(float f) const { return EvaluateSkillFormula(*this, strMotionLoopCountFormula, f); }
int CPythonSkill::SSkillData::GetNeedSP(float f) const          { return EvaluateSkillFormula(*this, strNeedSPFormula, f); }
int CPythonSkill::SSkillData::GetContinuationSP(float f) const  { return EvaluateSkillFormula(*this, strContinuationSPFormula, f); }
int CPythonSkill::SSkillData::GetDuration(float f) const        { return EvaluateSkillFormula(*this, strDuration, f); }

bool CPythonSkill::SSkillData::GetAffectDescription(uint32_t dwIndex, float fSkillPoint, std::string* pstrOut) const
{
	if (dwIndex >= AffectDataVector.size())
		return false;
	const SAffectData& c_rkAffect = AffectDataVector[dwIndex];
	auto Evaluate = [&](const std::string& c_rstrFormula) -> float
	{
		if (c_rstrFormula.empty())
			return 0.0f;
		CPoly kPoly;
		kPoly.SetStr(c_rstrFormula.c_str());
		// The sign is dropped before rounding down: a formula result of -12.5 is shown as 12,
		// where flooring the signed value would give -13.
		return std::fabs(skillGetAffect(*this, kPoly, fSkillPoint, SKILL_FORMULA_GENERAL));
	};
	const float fMin = Evaluate(c_rkAffect.strAffectMinFormula);
	const float fMax = Evaluate(c_rkAffect.strAffectMaxFormula);
	*pstrOut = FormatSkillAffectDescription(c_rkAffect.strAffectDescription, fMin, fMax, GetTextCodePage());
	return true;
}

bool CPythonSkill::SSkillData::GetNewAffectData(int iIndex, float fSkillPoint, std::string* pstrName, float* pfMin, float* pfMax) const
{
	if (iIndex < 0 || size_t(iIndex) >= AffectDataNewVector.size())
		return false;
	const SAffectDataNew& c_rk = AffectDataNewVector[size_t(iIndex)];
	// One text, two evaluators: the lower one pairs the lower random mode with the minimum table,
	// the upper one the upper mode with the maximum table. "atk" thus reads point 29 for *pfMin
	// and point 30 for *pfMax.
	CPoly kMin, kMax;
	kMin.SetStr(c_rk.strPointPoly.c_str());
	kMin.SetRandomMode(CPoly::RANDOM_MODE_LOWER);
	kMax.SetStr(c_rk.strPointPoly.c_str());
	kMax.SetRandomMode(CPoly::RANDOM_MODE_UPPER);
	*pstrName = c_rk.strPointType;
	*pfMin = skillGetAffect(*this, kMin, fSkillPoint, SKILL_FORMULA_MINIMUM);
	*pfMax = skillGetAffect(*this, kMax, fSkillPoint, SKILL_FORMULA_MAXIMUM);
	return true;
}
