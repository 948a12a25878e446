#pragma once
// Writers of the skill tables the client reads from a locale folder: "SkillDesc.txt" (one
// definition per line, tab-separated), "SkillTable.txt" (27 tab-separated balance fields per
// line) and the per-skill group files the scripts register. The tests and the sample locale
// are built with them.
#include <cstdint>
#include <string>
#include <vector>

struct SSkillDescAffect
{
	std::string strDescription;		// a tooltip line; "%.0f" shows the minimum, then the maximum
	std::string strMinFormula;
	std::string strMaxFormula;
};

// One "SkillDesc.txt" line: 29 fields (the last one unread, so that an empty field 27 still
// counts) unless uFieldCount cuts it.
struct SSkillDescRecord
{
	uint32_t                      dwIndex = 0;
	std::string                   strJob;			// "WARRIOR", "SUPPORT", "PASSIVE", ...: type and icon folder
	std::string                   strName;
	std::string                   strGrade1Name;	// empty: the name
	std::string                   strGrade2Name;
	std::string                   strDescription;
	std::vector<std::string>      vecConditions;	// at most 3
	std::string                   strAttributes;	// "MELEE_ATTACK|TOGGLE"
	std::string                   strNeedWeapons;	// "SWORD|BOW"
	std::string                   strIcon;			// icon name below the folder, without "_01.sub"
	std::string                   strMotion;		// empty: no motion
	std::string                   strGradeMotionCount;
	std::string                   strTargetCountFormula;
	std::string                   strMotionLoopCountFormula;
	std::vector<SSkillDescAffect> vecAffects;		// at most 3
	std::string                   strLevelLimit;
	std::string                   strMaxLevel;
	size_t                        uFieldCount = 29;	// fewer cuts the line (tests)
};

// One "SkillTable.txt" line: the fields the client reads; the others stay empty.
struct SSkillTableRecord
{
	uint32_t    dwIndex = 0;
	std::string strMaxLevel;		// field 4
	std::string strLevelLimit;		// field 5
	std::string strDamageFormula;	// field 7: "number", "atk" and "mwep" become minimum and maximum forms
	std::string strNeedSPFormula;	// field 8
	std::string strDuration;		// field 9
	std::string strContinuationSP;	// field 10
	std::string strCoolTime;		// field 11
	std::string strRange;			// field 25
	size_t      uFieldCount = 27;	// another count makes the client skip the line (tests)
};

// A per-skill group file's keys. Names and descriptions go under the code page's keys
// ("1254name") when dwCodePage is not 0, else under the plain ones.
struct SSkillGroupFile
{
	std::string                   strType;			// "active", "support", ...; empty leaves the key out
	std::vector<std::string>      vecAttributes;
	std::vector<std::string>      vecNeedWeapons;
	uint32_t                      dwCodePage = 0;
	std::string                   strName;			// empty leaves the key out
	std::string                   strDescription;
	std::string                   strIconFileName;	// below "d:/vesk work/ui/"; empty leaves the key out
	std::vector<std::string>      vecConditions;
	std::vector<SSkillDescAffect> vecAffects;
	std::vector<std::pair<std::string, std::string>> vecGrades;	// (name, icon) pairs, written under the code page
	std::string                   strCoolTimeFormula;
	std::string                   strNeedSPFormula;
	std::string                   strContinuationSPFormula;
	std::string                   strTargetCountFormula;
	std::string                   strMotionLoopCountFormula;
	int32_t                       iRange = -1;		// -1 leaves the key out
	int32_t                       iMaxLevel = -1;
	int32_t                       iLevelUpPoint = -1;
	int32_t                       iMotionIndex = -1;
	int32_t                       iMotionIndexForMe = -1;
};

std::string WriteSkillDesc(const std::vector<SSkillDescRecord>& c_rvecRecords);
std::string WriteSkillTable(const std::vector<SSkillTableRecord>& c_rvecRecords);
std::string WriteSkillGroupFile(const SSkillGroupFile& c_rkFile);
// The bytes to a file, through a temporary name renamed into place.
bool        WriteSkillFile(const std::string& c_strPath, const std::string& c_strBytes);
