/*
 * Formats skill records as the text of three kinds of file and puts finished bytes on disk. The
 * two table writers place each value at a fixed field number in a vector of strings, and JoinLine
 * turns that vector into one line of the wanted length. The group file writer emits keys and lists
 * instead, leaving out those that have no value. The formatters only return strings;
 * WriteSkillFile is a separate step that the caller takes with the result.
 */
#include "tools/k4proto/SkillFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
	// Takes the fields by value because it resizes its copy: missing fields become empty and
	// surplus ones are cut. Fields "a" and "b" with a count of 3 give a, tab, b, tab and the line
	// end.
	std::string JoinLine(std::vector<std::string> vecFields, size_t uCount)
	{
		vecFields.resize(uCount);
		std::string strLine;
		for (size_t i = 0; i < vecFields.size(); ++i)
		{
			if (i)
				strLine += '\t';
			strLine += vecFields[i];
		}
		return strLine + "\r\n";
	}

	// A group file value: quoted, so spaces survive.
	std::string Quote(const std::string& c_rstr) { return "\"" + c_rstr + "\""; }

	// One key line. The value is quoted but not escaped, so a quote inside it goes out as it is.
	void Key(std::string& rstrOut, const std::string& c_rstrKey, const std::string& c_rstrValue)
	{
		rstrOut += c_rstrKey + "\t" + Quote(c_rstrValue) + "\n";
	}

	// An empty vector would still give a list with empty braces, so the callers test for that
	// first.
	void List(std::string& rstrOut, const std::string& c_rstrKey, const std::vector<std::string>& c_rvecItems)
	{
		rstrOut += "list " + c_rstrKey + "\n{\n";
		for (const std::string& c_rstr : c_rvecItems)
			rstrOut += "\t" + Quote(c_rstr) + "\n";
		rstrOut += "}\n";
	}
}

std::string WriteSkillDesc(const std::vector<SSkillDescRecord>& c_rvecRecords)
{
	std::string strOut;
	for (const SSkillDescRecord& c_rk : c_rvecRecords)
	{
		// Slots that get no value below, such as 9, stay empty but still hold their place between
		// the tabs.
		std::vector<std::string> f(29);
		f[0] = std::to_string(c_rk.dwIndex);
		f[1] = c_rk.strJob;
		f[2] = c_rk.strName;
		f[3] = c_rk.strGrade1Name;
		f[4] = c_rk.strGrade2Name;
		f[5] = c_rk.strDescription;
		// Conditions fill fields 6 to 8; a fourth one is dropped, and a missing one leaves its
		// field empty.
		for (size_t i = 0; i < 3 && i < c_rk.vecConditions.size(); ++i)
			f[6 + i] = c_rk.vecConditions[i];
		f[10] = c_rk.strAttributes;
		f[11] = c_rk.strNeedWeapons;
		f[12] = c_rk.strIcon;
		f[13] = c_rk.strMotion;
		f[14] = c_rk.strGradeMotionCount;
		f[15] = c_rk.strTargetCountFormula;
		f[16] = c_rk.strMotionLoopCountFormula;
		// Each affect takes three fields: the first 17 to 19, the third 23 to 25, right below the
		// level limit at 26. A fourth would run into it, hence the bound.
		for (size_t j = 0; j < 3 && j < c_rk.vecAffects.size(); ++j)
		{
			f[17 + 3 * j] = c_rk.vecAffects[j].strDescription;
			f[18 + 3 * j] = c_rk.vecAffects[j].strMinFormula;
			f[19 + 3 * j] = c_rk.vecAffects[j].strMaxFormula;
		}
		f[26] = c_rk.strLevelLimit;
		f[27] = c_rk.strMaxLevel;
		f[28] = "0";	// not read; keeps an empty field 27 from being the line's last
		// A smaller count cuts from the end: 27 drops the maximum level and the closing "0".
		strOut += JoinLine(f, c_rk.uFieldCount);
	}
	return strOut;
}

std::string WriteSkillTable(const std::vector<SSkillTableRecord>& c_rvecRecords)
{
	std::string strOut;
	for (const SSkillTableRecord& c_rk : c_rvecRecords)
	{
		std::vector<std::string> f(27);
		f[0] = std::to_string(c_rk.dwIndex);
		f[4] = c_rk.strMaxLevel;
		f[5] = c_rk.strLevelLimit;
		f[7] = c_rk.strDamageFormula;
		f[8] = c_rk.strNeedSPFormula;
		f[9] = c_rk.strDuration;
		f[10] = c_rk.strContinuationSP;
		f[11] = c_rk.strCoolTime;
		f[25] = c_rk.strRange;
		// A final empty field would not count: the last field always holds a value.
		f[26] = "0";
		// A count above 27 fills the extra fields with "0", so the longer line does not end in an
		// empty field either: 30 fills fields 27 to 29. A smaller count changes nothing here and
		// is cut by JoinLine.
		f.resize(std::max(c_rk.uFieldCount, f.size()), "0");
		strOut += JoinLine(f, c_rk.uFieldCount);
	}
	return strOut;
}

std::string WriteSkillGroupFile(const SSkillGroupFile& c_rk)
{
	// The prefix for keys that depend on the code page: 1254 gives "1254name", 0 gives plain
	// "name".
	const std::string c_strPage = c_rk.dwCodePage ? std::to_string(c_rk.dwCodePage) : std::string();
	std::string strOut;
	if (!c_rk.strType.empty())
		Key(strOut, "type", c_rk.strType);
	if (!c_rk.vecAttributes.empty())
		List(strOut, "attribute", c_rk.vecAttributes);
	if (!c_rk.vecNeedWeapons.empty())
		List(strOut, "needweapon", c_rk.vecNeedWeapons);
	if (!c_rk.strName.empty())
		Key(strOut, c_strPage + "name", c_rk.strName);
	if (!c_rk.strDescription.empty())
		Key(strOut, c_strPage + "description", c_rk.strDescription);
	if (!c_rk.strIconFileName.empty())
		Key(strOut, "iconfilename", c_rk.strIconFileName);
	if (!c_rk.vecConditions.empty())
		List(strOut, c_strPage + "conditiondata", c_rk.vecConditions);
	if (!c_rk.vecAffects.empty())
	{
		// The triples are flattened into one list, so two affects give six items. The order
		// description, minimum, maximum is all that tells them apart.
		std::vector<std::string> vecItems;
		for (const SSkillDescAffect& c_rkAffect : c_rk.vecAffects)
		{
			vecItems.push_back(c_rkAffect.strDescription);
			vecItems.push_back(c_rkAffect.strMinFormula);
			vecItems.push_back(c_rkAffect.strMaxFormula);
		}
		List(strOut, c_strPage + "affectdata", vecItems);
	}
	if (!c_rk.vecGrades.empty())
	{
		std::vector<std::string> vecItems;
		for (const auto& c_rkGrade : c_rk.vecGrades)
		{
			vecItems.push_back(c_rkGrade.first);
			vecItems.push_back(c_rkGrade.second);
		}
		// Uses the number itself rather than c_strPage, so code page 0 gives "0gradedata" here and
		// not a bare key.
		List(strOut, std::to_string(c_rk.dwCodePage) + "gradedata", vecItems);
	}
	// Points at the record's strings instead of copying them; the table lives no longer than this
	// call.
	const std::pair<const char*, const std::string*> c_akFormulas[] =
	{
		{"cooltimeformula", &c_rk.strCoolTimeFormula}, {"needspformula", &c_rk.strNeedSPFormula},
		{"continuationspformula", &c_rk.strContinuationSPFormula}, {"targetcountformula", &c_rk.strTargetCountFormula},
		{"motionloopcountformula", &c_rk.strMotionLoopCountFormula},
	};
	for (const auto& c_rkFormula : c_akFormulas)
		if (!c_rkFormula.second->empty())
			Key(strOut, c_rkFormula.first, *c_rkFormula.second);
	const std::pair<const char*, int32_t> c_akNumbers[] =
	{
		{"range", c_rk.iRange}, {"maxlevel", c_rk.iMaxLevel}, {"leveluppoint", c_rk.iLevelUpPoint},
		{"motionindex", c_rk.iMotionIndex}, {"motionindexforme", c_rk.iMotionIndexForMe},
	};
	// Zero is a real value and is written; a negative number leaves the key out. Numbers go
	// without quotes, unlike the values Key writes.
	for (const auto& c_rkNumber : c_akNumbers)
		if (c_rkNumber.second >= 0)
			strOut += std::string(c_rkNumber.first) + "\t" + std::to_string(c_rkNumber.second) + "\n";
	return strOut;
}

bool WriteSkillFile(const std::string& c_strPath, const std::string& c_strBytes)
{
	namespace fs = std::filesystem;
	std::error_code kError;
	const fs::path c_kPath(c_strPath);
	// A path without a folder part needs no folder made. A failure here is not tested on its own:
	// opening the temporary file then fails and ends the call.
	if (c_kPath.has_parent_path())
		fs::create_directories(c_kPath.parent_path(), kError);
	const std::string c_strTemp = c_strPath + ".tmp";
	{
		// Binary mode keeps the line ends as the writers made them. The enclosing braces close the
		// stream before the rename, which Windows would refuse on a file still open this way.
		std::ofstream kOut(c_strTemp, std::ios::binary | std::ios::trunc);
		if (!kOut.write(c_strBytes.data(), std::streamsize(c_strBytes.size())))
			return false;
	}
	// The temporary file lies in the target's own folder, so the rename replaces an existing file
	// without copying, and a reader does not meet a half-written one under the final name.
	fs::rename(c_strTemp, c_kPath, kError);
	return !kError;
}
