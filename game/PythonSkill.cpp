/*
 * Builds the table of skill records from text files and holds the icon images they show.
 * RegisterSkillDesc makes the records, and RegisterSkillTable then overlays balance values on
 * those that exist, so it has to run second. RegisterSkill instead reads one skill from its own
 * keyed file and leaves an index that is already present alone. Name tables filled in the
 * constructor turn type, attribute and weapon words into numbers for both formats. Records carry
 * plain image pointers; the single reference to each image, and its script handle, sit in a
 * separate list that Destroy empties.
 */
#include "game/PythonSkill.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/PathStrings.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "game/GameSwitches.h"
#include "graphics/GraphicImage.h"
#include "platform/File.h"
#include "script/PythonHandles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Ends in a slash because folder and file names are appended to it directly.
const char* const c_szSkillIconRoot = "d:/vesk work/ui/";

namespace
{
	// "%s[%s] 가 등급 제한[%d]을 넘어갔습니다." in code page 949, as the game's own lines are.
	const char c_szGradeLimitError[] = "%s[%s] \xB0\xA1 \xB5\xEE\xB1\xDE \xC1\xA6\xC7\xD1[%d]\xC0\xBB \xB3\xD1\xBE\xEE\xB0\xAC\xBD\xC0\xB4\xCF\xB4\xD9.";
	// Used in both directions: the constructor fills the lookup maps from these pairs, and
	// JoinNames turns a mask back into names.
	struct SNamedBit
	{
		const char* c_szName;
		uint32_t    dwBit;
	};

	// Each name has a bit of its own. Tests such as IsToggleSkill read the same bits through the
	// SKILL_ATTRIBUTE constants, so the two must agree. The order here is the order in which names
	// are written out.
	const SNamedBit c_akAttribute[] =
	{
		{"NEED_TARGET", 0x1}, {"TOGGLE", 0x2}, {"WEAPON_LIMITATION", 0x4}, {"MELEE_ATTACK", 0x8},
		{"USE_HP", 0x10}, {"CAN_CHANGE_DIRECTION", 0x20}, {"STANDING_SKILL", 0x40}, {"ONLY_FOR_ALLIANCE", 0x80},
		{"CAN_USE_FOR_ME", 0x100}, {"NEED_CORPSE", 0x200}, {"FAN_RANGE", 0x400}, {"CAN_USE_IF_NOT_ENOUGH", 0x800},
		{"NEED_EMPTY_BOTTLE", 0x1000}, {"NEED_POISON_BOTTLE", 0x2000}, {"ATTACK_SKILL", 0x4000},
		{"TIME_INCREASE_SKILL", 0x8000}, {"CHARGE_ATTACK", 0x10000}, {"PASSIVE", 0x20000},
		{"CANNOT_LEVEL_UP", 0x40000}, {"ONLY_FOR_GUILD_WAR", 0x80000}, {"MOVING_SKILL", 0x100000},
		{"HORSE_SKILL", 0x200000}, {"CIRCLE_RANGE", 0x400000}, {"SEARCH_TARGET", 0x800000},
	};

	// DAGGER and DOUBLE_SWORD share bit 2, so a mask cannot tell them apart and is written out as
	// "DAGGER|DOUBLE_SWORD".
	const SNamedBit c_akNeedWeapon[] =
	{
		{"SWORD", 1}, {"DAGGER", 2}, {"BOW", 4}, {"TWO_HANDED", 8}, {"DOUBLE_SWORD", 2}, {"BELL", 16},
		{"FAN", 32}, {"ARROW", 64}, {"EMPTY_HAND", 256},
	};

	// A decimal integer as the tables write it: leading blanks, a sign, digits, anything after
	// them ignored; 0 without digits. Values beyond 32 bits saturate.
	int32_t ReadDecimal(const std::string& c_rstrText)
	{
		errno = 0;
		long long ll = std::strtoll(c_rstrText.c_str(), nullptr, 10);
		// strtoll stops at the 64-bit limits by itself, so even a very long row of digits ends up
		// here: "3000000000" gives 2147483647.
		if (ll > INT32_MAX)
			return INT32_MAX;
		if (ll < INT32_MIN)
			return INT32_MIN;
		return int32_t(ll);
	}

	// Every occurrence of the pattern, left to right; the replacement is not searched again.
	std::string ReplaceAll(std::string strText, const std::string& c_rstrFrom, const std::string& c_rstrTo)
	{
		// The pattern must not be empty: an empty one matches at each position and the loop would
		// not end.
		size_t uPos = 0;
		while ((uPos = strText.find(c_rstrFrom, uPos)) != std::string::npos)
		{
			strText.replace(uPos, c_rstrFrom.size(), c_rstrTo);
			// Stepping over the replacement is what ends the loop when it contains the pattern, as
			// "minatk" contains "atk".
			uPos += c_rstrTo.size();
		}
		return strText;
	}

	// Pieces between the separators; empty pieces are skipped.
	std::vector<std::string> SplitString(const std::string& c_rstrText, char cSeparator)
	{
		std::vector<std::string> kPieces;
		size_t uStart = 0;
		// A start equal to the size is still allowed and yields an empty piece, which is dropped;
		// the step after it ends the loop. "A||B" gives "A" and "B".
		while (uStart <= c_rstrText.size())
		{
			size_t uEnd = c_rstrText.find(cSeparator, uStart);
			if (uEnd == std::string::npos)
				uEnd = c_rstrText.size();
			if (uEnd > uStart)
				kPieces.emplace_back(c_rstrText, uStart, uEnd - uStart);
			uStart = uEnd + 1;
		}
		return kPieces;
	}

	// Writes the names of the set bits in table order, so attribute mask 0x3 gives
	// "NEED_TARGET|TOGGLE". Bits without a name are left out.
	std::string JoinNames(const SNamedBit* c_pkTable, size_t uCount, uint32_t dwMask)
	{
		std::string strOut;
		for (size_t i = 0; i < uCount; ++i)
			if (dwMask & c_pkTable[i].dwBit)
			{
				if (!strOut.empty())
					strOut += '|';
				strOut += c_pkTable[i].c_szName;
			}
		return strOut;
	}
}

bool CPythonSkill::SSkillData::IsToggleSkill() const       { return (dwSkillAttribute & SKILL_ATTRIBUTE_TOGGLE) != 0; }
bool CPythonSkill::SSkillData::IsUseHPSkill() const        { return (dwSkillAttribute & SKILL_ATTRIBUTE_USE_HP) != 0; }
bool CPythonSkill::SSkillData::IsStandingSkill() const     { return (dwSkillAttribute & SKILL_ATTRIBUTE_STANDING_SKILL) != 0; }
bool CPythonSkill::SSkillData::IsTimeIncreaseSkill() const { return (dwSkillAttribute & SKILL_ATTRIBUTE_TIME_INCREASE_SKILL) != 0; }
bool CPythonSkill::SSkillData::CanUseSkill() const         { return (dwSkillAttribute & SKILL_ATTRIBUTE_PASSIVE) == 0; }

// Melee and charge skills use the fixed melee range whatever range their record holds.
uint32_t CPythonSkill::SSkillData::GetTargetRange() const
{
	if (dwSkillAttribute & (SKILL_ATTRIBUTE_MELEE_ATTACK | SKILL_ATTRIBUTE_CHARGE_ATTACK))
		return SKILL_TARGET_RANGE_MELEE;
	return dwTargetRange;
}

// Gives the motion of a grade counted from 0. A grade of -1, one outside 0 to 3, or a record whose
// effect upgrade is not enabled falls back to the record's own motion.
uint16_t CPythonSkill::SSkillData::GetSkillMotionIndex(int iGrade) const
{
	if (iGrade != -1 && IsSkillEffectUpgradeEnable() && iGrade >= 0 && iGrade <= 3)
		return GradeData[iGrade].wMotionIndex;
	return wMotionIndex;
}

CPythonSkill::CPythonSkill()
{
	// The job names and "passive" share number 1 with "active". Keys are lower case because both
	// readers lower the type before looking it up.
	static const std::pair<const char*, uint8_t> c_akTypes[] =
	{
		{"none", 0}, {"active", 1}, {"support", 2}, {"guild", 3}, {"horse", 4},
		{"warrior", 1}, {"assassin", 1}, {"sura", 1}, {"shaman", 1}, {"passive", 1},
	};
	for (const auto& c_rk : c_akTypes)
		m_kMap_SkillTypeIndex[c_rk.first] = c_rk.second;
	for (const SNamedBit& c_rk : c_akAttribute)
		m_kMap_SkillAttributeIndex[c_rk.c_szName] = c_rk.dwBit;
	for (const SNamedBit& c_rk : c_akNeedWeapon)
		m_kMap_SkillNeedWeaponIndex[c_rk.c_szName] = c_rk.dwBit;
	// These keys are upper case and are matched against the field exactly as the file has it,
	// unlike the type names above.
	static const std::pair<const char*, const char*> c_akFolders[] =
	{
		{"WARRIOR", "warrior"}, {"ASSASSIN", "assassin"}, {"SURA", "sura"}, {"SHAMAN", "shaman"},
		{"PASSIVE", "passive"}, {"SUPPORT", "common/support"}, {"GUILD", "common/guild"}, {"HORSE", "common/horse"},
	};
	for (const auto& c_rk : c_akFolders)
		m_kMap_strSkillWorkingFolder[c_rk.first] = std::string(c_szSkillIconRoot) + "skill/" + c_rk.second + "/";
}

CPythonSkill::~CPythonSkill()
{
	Destroy();
}

void CPythonSkill::Destroy()
{
	// Records go first: their image pointers hold no reference of their own and would dangle once
	// the images below are released.
	m_kMap_SkillData.clear();
	// Once the resource manager is gone its resources are too: only the handles remain to drop.
	const bool c_bResourcesLive = CResourceManager::IsInstance();
	for (SHeldImage& rk : m_kVec_kHeldImage)
	{
		// Handles are made on first request, so an image no script asked for has none to release.
		if (rk.qwHandle)
			ReleaseScriptHandle(rk.qwHandle);
		if (c_bResourcesLive)
			rk.pkImage->Release();
	}
	m_kVec_kHeldImage.clear();
}

void CPythonSkill::SetPathName(const char* c_szPathName)
{
	m_strPathName = c_szPathName ? c_szPathName : "";
}

// On failure the output pointer is left untouched. On success it points into the table, so it must
// not be kept past Destroy.
bool CPythonSkill::GetSkillData(uint32_t dwSkillIndex, const SSkillData** ppkData) const
{
	auto it = m_kMap_SkillData.find(dwSkillIndex);
	if (it == m_kMap_SkillData.end())
		return false;
	*ppkData = &it->second;
	return true;
}

bool CPythonSkill::GetSkillDataByName(const char* c_szName, const SSkillData** ppkData) const
{
	// Comparing a std::string with a null pointer is undefined, so null is turned away first.
	if (!c_szName)
		return false;
	// Goes through the whole table for an exact, case-sensitive match and takes the first one it
	// meets.
	for (const auto& c_rkPair : m_kMap_SkillData)
		if (c_rkPair.second.strName == c_szName)
		{
			*ppkData = &c_rkPair.second;
			return true;
		}
	return false;
}

// Answers only for images taken in by __HoldImage; another image gives 0, since nothing here would
// keep it loaded behind the handle. The handle is registered at the first request and returned
// again after that.
uint64_t CPythonSkill::GetIconImageHandle(CGraphicImage* pkImage)
{
	if (!pkImage)
		return 0;
	for (SHeldImage& rk : m_kVec_kHeldImage)
		if (rk.pkImage == pkImage)
		{
			if (!rk.qwHandle)
				rk.qwHandle = RegisterScriptHandle(SCRIPT_HANDLE_IMAGE_RESOURCE, pkImage);
			return rk.qwHandle;
		}
	return 0;
}

// The image of the name, held once by this table (the resource manager keeps it loaded while
// a record may show it); null when the file is no image or is missing.
CGraphicImage* CPythonSkill::__HoldImage(const std::string& c_strFileName)
{
	// A name without an extension is no image of any kind; asking for it would only bring up the
	// resource manager's missing-file box.
	const size_t c_uDot = c_strFileName.find_last_of('.'), c_uSlash = c_strFileName.find_last_of("/\\");
	// A dot inside a folder name does not count, so "a.b/icon" is refused. An empty icon name
	// leaves just the root folder, which has no dot, and is refused too.
	if (c_uDot == std::string::npos || (c_uSlash != std::string::npos && c_uDot < c_uSlash))
		return nullptr;
	CGraphicImage* pkImage = CGraphicImage::Find(c_strFileName.c_str());
	if (!pkImage)
		return nullptr;
	// Records often share an image. Only the first to ask adds a reference, which matches the
	// single release in Destroy.
	for (const SHeldImage& c_rk : m_kVec_kHeldImage)
		if (c_rk.pkImage == pkImage)
			return pkImage;
	pkImage->AddRef();
	m_kVec_kHeldImage.push_back({pkImage, 0});
	return pkImage;
}

// Loads one picture per grade, numbered from 1: icon "x" puts "x_01.sub" in the first grade slot
// and "x_02.sub" in the second. A missing picture leaves null in its slot. The record's own image
// is not set here.
void CPythonSkill::__RegisterGradeIconImage(SSkillData& rkData, const std::string& c_strFolder, const std::string& c_strIcon)
{
	for (int i = 1; i <= SKILL_GRADE_COUNT; ++i)
	{
		char szSuffix[16];
		std::snprintf(szSuffix, sizeof(szSuffix), "_%02d.sub", i);
		rkData.GradeData[i - 1].pImage = __HoldImage(c_strFolder + c_strIcon + szSuffix);
	}
}

// One picture serves the record and all its grades, so a caller that asks by grade gets the same
// image.
void CPythonSkill::__RegisterNormalIconImage(SSkillData& rkData, const std::string& c_strFolder, const std::string& c_strIcon)
{
	CGraphicImage* pkImage = __HoldImage(c_strFolder + c_strIcon + ".sub");
	rkData.pImage = pkImage;
	for (int i = 0; i < SKILL_GRADE_COUNT; ++i)
		rkData.GradeData[i].pImage = pkImage;
}

// Copies a file from the pack manager into the caller's buffer, which stays untouched on failure.
// The copy is needed because the mapped file object ends with this function, while the line
// readers run afterwards.
bool CPythonSkill::__ReadFile(const char* c_szFileName, std::vector<uint8_t>* pkBytes) const
{
	if (!c_szFileName || !CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	// A null pointer is accepted only together with size 0, so an empty file counts as read.
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData) || (!c_pvData && kFile.Size() != 0))
		return false;
	if (kFile.Size() > SKILL_FILE_MAX_SIZE)
	{
		TraceError("CPythonSkill: %s is larger than %u bytes", c_szFileName, unsigned(SKILL_FILE_MAX_SIZE));
		return false;
	}
	const uint8_t* c_pbData = static_cast<const uint8_t*>(c_pvData);
	pkBytes->assign(c_pbData, c_pbData + kFile.Size());
	return true;
}

bool CPythonSkill::RegisterSkillDesc(const char* c_szFileName)
{
	std::vector<uint8_t> kBytes;
	if (!__ReadFile(c_szFileName, &kBytes))
		return false;
	return __RegisterSkillDescLines(c_szFileName, kBytes.data(), uint32_t(kBytes.size()));
}

bool CPythonSkill::RegisterSkillTable(const char* c_szFileName)
{
	std::vector<uint8_t> kBytes;
	if (!__ReadFile(c_szFileName, &kBytes))
		return false;
	return __RegisterSkillTableLines(c_szFileName, kBytes.data(), uint32_t(kBytes.size()));
}

bool CPythonSkill::RegisterSkillDescFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	// Applies the size limit that __ReadFile sets for files. Null data is allowed only with size
	// 0.
	if (dwSize > SKILL_FILE_MAX_SIZE || (!c_pvData && dwSize))
		return false;
	return __RegisterSkillDescLines(c_szFileName ? c_szFileName : "", c_pvData, dwSize);
}

bool CPythonSkill::RegisterSkillTableFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	if (dwSize > SKILL_FILE_MAX_SIZE || (!c_pvData && dwSize))
		return false;
	return __RegisterSkillTableLines(c_szFileName ? c_szFileName : "", c_pvData, dwSize);
}

// One definition per line. A bad line is reported and skipped; a grade motion count above the
// limit is reported, that line is left where it stands and the others are still read, but the
// load as a whole then fails. A file of which no line gives a skill (noise, an empty file) loads
// nothing and says so in a line naming it; the game then goes on without skills.
bool CPythonSkill::__RegisterSkillDescLines(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(dwSize, c_pvData);
	bool bResult = true;
	uint32_t dwRecords = 0;
	TTokenVector kFields;
	for (uint32_t dwLine = 0; dwLine < kLoader.GetLineCount(); ++dwLine)
	{
		// Messages count lines from 1, the loop from 0.
		const int iLine = int(dwLine + 1);
		if (!kLoader.SplitLineByTab(dwLine, kFields))
			continue;
		if (kFields.empty())
		{
			TraceError("SkillDesc.line(%d).NO_VNUM_ERROR\n", iLine);
			continue;
		}
		// Text without digits reads as 0 and is reported below. A negative number passes this test
		// and wraps to a large index.
		const uint32_t dwSkillIndex = uint32_t(ReadDecimal(kFields[0]));
		if (dwSkillIndex == 0)
		{
			TraceError("SkillDesc.line(%d).NO_INDEX_ERROR\n", iLine);
			continue;
		}
		if (kFields.size() < 2)
		{
			TraceError("SkillDesc.line(%d).NO_JOB_ERROR\n", iLine);
			continue;
		}
		const size_t uCount = kFields.size();
		// Reads a missing column as empty text, so short lines need no bounds checks where this is
		// used. It returns a reference, hence the static string rather than a temporary.
		auto Field = [&](size_t i) -> const std::string& { static const std::string s_strEmpty; return i < uCount ? kFields[i] : s_strEmpty; };

		// Finds the record or makes it, so a second line with the same index writes into the same
		// record.
		SSkillData& rkData = m_kMap_SkillData[dwSkillIndex];
		rkData.dwSkillIndex = dwSkillIndex;

		std::string strType = kFields[1];
		StringToLower(strType);
		auto itType = m_kMap_SkillTypeIndex.find(strType);
		if (itType == m_kMap_SkillTypeIndex.end())
		{
			TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%u, strType=%s).STRANGE_SKILL_TYPE", dwSkillIndex, kFields[1].c_str());
			continue;
		}
		rkData.byType = itType->second;

		rkData.strName = Field(2);
		rkData.GradeData[0].strName = Field(2);
		// Grades without a name of their own take the skill's name.
		rkData.GradeData[1].strName = Field(3).empty() ? Field(2) : Field(3);
		rkData.GradeData[2].strName = Field(4).empty() ? Field(2) : Field(4);
		rkData.strDescription = Field(5);

		// Cleared so that a repeated line does not add its conditions to the earlier ones. Empty
		// columns are skipped, so the vector has no gaps.
		rkData.ConditionDataVector.clear();
		for (size_t i = 6; i <= 8; ++i)
			if (!Field(i).empty())
				rkData.ConditionDataVector.push_back(Field(i));

		// "TOGGLE|USE_HP" gives 0x2 | 0x10 = 0x12. An unknown name is reported and the remaining
		// ones still count.
		for (const std::string& c_rstrPiece : SplitString(Field(10), '|'))
		{
			auto it = m_kMap_SkillAttributeIndex.find(c_rstrPiece);
			if (it == m_kMap_SkillAttributeIndex.end())
				TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%u) - Strange Skill Attribute(%s)", dwSkillIndex, c_rstrPiece.c_str());
			else
				rkData.dwSkillAttribute |= it->second;
		}
		for (const std::string& c_rstrPiece : SplitString(Field(11), '|'))
		{
			auto it = m_kMap_SkillNeedWeaponIndex.find(c_rstrPiece);
			if (it == m_kMap_SkillNeedWeaponIndex.end())
				TraceError("CPythonSkill::RegisterSkillDesc(dwSkillIndex=%u) - Strange Skill Need Weapon(%s)", dwSkillIndex, c_rstrPiece.c_str());
			else
				rkData.dwNeedWeapon |= it->second;
		}

		// Icons: index 130 has its own folder; the others take the folder of their job or type.
		const std::string& c_rstrIcon = Field(12);
		// This index gets one picture per grade from the support folder, while a SUPPORT line gets
		// a single picture for all grades. Its type field plays no part in choosing the folder.
		if (dwSkillIndex == 130)
			__RegisterGradeIconImage(rkData, std::string(c_szSkillIconRoot) + "skill/common/support/", c_rstrIcon);
		else
		{
			auto itFolder = m_kMap_strSkillWorkingFolder.find(kFields[1]);
			if (itFolder != m_kMap_strSkillWorkingFolder.end())
			{
				// Active skills have a picture per grade; support, guild and horse skills have one
				// in all. Another type gets no icon here.
				if (rkData.byType == SKILL_TYPE_ACTIVE)
					__RegisterGradeIconImage(rkData, itFolder->second, c_rstrIcon);
				else if (rkData.byType >= SKILL_TYPE_SUPPORT && rkData.byType <= SKILL_TYPE_HORSE)
					__RegisterNormalIconImage(rkData, itFolder->second, c_rstrIcon);
			}
		}

		// A line without the motion column and one with an empty column differ: only the empty
		// column marks the skill as having no motion. Both give motion 0.
		if (uCount < 14)
			rkData.wMotionIndex = 0;
		else if (kFields[13].empty())
		{
			rkData.bNoMotion = 1;
			rkData.wMotionIndex = 0;
		}
		else
		{
			rkData.bNoMotion = 0;
			rkData.wMotionIndex = uint16_t(ReadDecimal(kFields[13]));
		}

		// Trailing columns may be missing, and a missing one leaves the record's value as it was.
		if (uCount > 15)
			rkData.strTargetCountFormula = kFields[15];
		if (uCount > 16)
			rkData.strMotionLoopCountFormula = kFields[16];

		rkData.AffectDataNewVector.clear();
		for (size_t j = 0; j < 3; ++j)
		{
			// The three affect groups start at columns 17, 20 and 23, each with a description, a
			// minimum and a maximum formula. A group without a description is skipped.
			const size_t uDesc = 17 + 3 * j;
			if (uDesc >= uCount || kFields[uDesc].empty())
				continue;
			rkData.AffectDataVector.push_back({kFields[uDesc], Field(uDesc + 1), Field(uDesc + 2)});
		}

		if (uCount > 14)
		{
			const int32_t iGradeMotionCount = ReadDecimal(kFields[14]);
			if (iGradeMotionCount > SKILL_GRADE_MOTION_MAX)
			{
				TraceError(c_szGradeLimitError, rkData.strName.c_str(), kFields[14].c_str(), int(SKILL_GRADE_MOTION_MAX));
				bResult = false;
				continue;
			}
			// With a count of 2 the first grade uses the base motion, the second the base plus
			// SKILL_GRADEGAP, and the others the base again. A count of 0 or below gives them all
			// the base motion. This needs the motion index read above.
			for (int j = 0; j < SKILL_EFFECT_COUNT; ++j)
				rkData.GradeData[j].wMotionIndex = j < iGradeMotionCount
					? uint16_t(rkData.wMotionIndex + SKILL_GRADEGAP * j) : rkData.wMotionIndex;
		}

		// The level limit has to be read before the maximum level, which may be derived from it.
		if (uCount > 26)
			rkData.byLevelLimit = kFields[26].empty() ? 0 : uint8_t(ReadDecimal(kFields[26]));
		if (uCount > 27)
		{
			if (!kFields[27].empty())
				rkData.byMaxLevel = uint8_t(ReadDecimal(kFields[27]));
			else
				rkData.byMaxLevel = rkData.byLevelLimit > 1 ? rkData.byLevelLimit : 20;
		}
		// Reached only by lines read to their end, so skipped lines do not count as skills.
		++dwRecords;
	}
	// Not a failed load: the locale's other tables (the insult list among them) still follow.
	if (dwRecords == 0)
		TraceError("CPythonSkill::RegisterSkillDesc(%s) - no line of its %u holds a skill; no skill is loaded", c_szFileName,
		           kLoader.GetLineCount());
	return bResult;
}

// Balance values over records "SkillDesc.txt" made: a line of another field count, or of an
// index without a record, is traced and skipped.
bool CPythonSkill::__RegisterSkillTableLines(const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(dwSize, c_pvData);
	TTokenVector kFields;
	for (uint32_t dwLine = 0; dwLine < kLoader.GetLineCount(); ++dwLine)
	{
		if (!kLoader.SplitLineByTab(dwLine, kFields))
			continue;
		// The fixed column numbers below, up to 25, are used without further checks and rely on
		// this one.
		if (kFields.size() != SKILL_TABLE_FIELD_COUNT)
		{
			Tracef("CPythonSkill::RegisterSkillTable(%s) - Strange Token Count [Line:%u / TokenCount:%u]\n",
				c_szFileName, dwLine, unsigned(kFields.size()));
			continue;
		}
		const int32_t iSkillIndex = ReadDecimal(kFields[0]);
		// The same cast as in the description reader, so a negative number finds the record it
		// made there.
		auto it = m_kMap_SkillData.find(uint32_t(iSkillIndex));
		if (it == m_kMap_SkillData.end())
		{
			Tracef("CPythonSkill::RegisterSkillTable(%s) - NOT EXIST SkillDesc [Vnum:%d Line:%u]\n", c_szFileName, iSkillIndex, dwLine);
			continue;
		}
		SSkillData& rkData = it->second;
		// An empty column keeps the value the record already has; the duration below is the
		// exception and is overwritten even by empty text.
		if (!kFields[8].empty())
			rkData.strNeedSPFormula = kFields[8];
		if (!kFields[11].empty())
			rkData.strCoolTimeFormula = kFields[11];
		if (!kFields[10].empty())
			rkData.strContinuationSPFormula = kFields[10];
		if (!kFields[25].empty())
			rkData.dwTargetRange = uint32_t(ReadDecimal(kFields[25]));
		rkData.strDuration = kFields[9];

		if (!kFields[4].empty())
		{
			const int32_t iMaxLevel = ReadDecimal(kFields[4]);
			// 0 and 1 do not count as a maximum here; the one from the description stays.
			if (iMaxLevel > 1)
				rkData.byMaxLevel = uint8_t(iMaxLevel);
		}
		// The limit is replaced only where the description gave one above 1, so a skill without a
		// real limit does not gain one here.
		if (!kFields[5].empty() && rkData.byLevelLimit > 1)
			rkData.byLevelLimit = uint8_t(ReadDecimal(kFields[5]));

		const uint32_t dwIndex = rkData.dwSkillIndex;
		// Only the first affect entry takes the table's damage formula, and only if the
		// description made one. Index 34, indexes 151 to 157, and all skills while the service
		// switch is on keep the formulas they had.
		if (!rkData.AffectDataVector.empty() && !IsVeskServiceSwitch() && dwIndex != 34 && !(dwIndex >= 151 && dwIndex <= 157))
		{
			const std::string& c_rstrDamage = kFields[7];
			SAffectData& rkAffect = rkData.AffectDataVector[0];
			// A formula with none of these words has no spread, so it becomes the minimum alone
			// and the maximum is emptied.
			if (c_rstrDamage.find("atk") == std::string::npos && c_rstrDamage.find("mwep") == std::string::npos
				&& c_rstrDamage.find("number") == std::string::npos)
			{
				rkAffect.strAffectMinFormula = c_rstrDamage;
				rkAffect.strAffectMaxFormula.clear();
			}
			else
			{
				// One formula becomes two: "atk + number" turns into "minatk + min" and "maxatk +
				// max". No replacement contains the pattern of a later pass, so the passes do not
				// disturb each other.
				rkAffect.strAffectMinFormula = ReplaceAll(ReplaceAll(ReplaceAll(c_rstrDamage, "number", "min"), "atk", "minatk"), "mwep", "minmwep");
				rkAffect.strAffectMaxFormula = ReplaceAll(ReplaceAll(ReplaceAll(c_rstrDamage, "number", "max"), "atk", "maxatk"), "mwep", "maxmwep");
				if (dwIndex == 1)
				{
					rkAffect.strAffectMinFormula += "* 3";
					rkAffect.strAffectMaxFormula += "* 3";
				}
			}
		}
	}
	return true;
}

bool CPythonSkill::RegisterSkill(uint32_t dwSkillIndex, const char* c_szFileName)
{
	const char* c_szName = c_szFileName ? c_szFileName : "";
	CTextFileLoader kLoader;
	if (!kLoader.Load(c_szName))
	{
		TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Failed to find file", dwSkillIndex, c_szName);
		return false;
	}
	return __RegisterSkill(dwSkillIndex, c_szName, kLoader);
}

bool CPythonSkill::RegisterSkillFromMemory(uint32_t dwSkillIndex, const char* c_szFileName, const void* c_pvData, uint32_t dwSize)
{
	const char* c_szName = c_szFileName ? c_szFileName : "";
	CTextFileLoader kLoader;
	// An oversized buffer is turned away before parsing, with the same message as a failed load.
	if (dwSize > SKILL_FILE_MAX_SIZE || !kLoader.LoadFromMemory(c_szName, c_pvData, dwSize))
	{
		TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Failed to find file", dwSkillIndex, c_szName);
		return false;
	}
	return __RegisterSkill(dwSkillIndex, c_szName, kLoader);
}

bool CPythonSkill::__RegisterSkill(uint32_t dwSkillIndex, const char* c_szName, CTextFileLoader& kLoader)
{
	// The first registration wins: a present index counts as success and the file's content is not
	// used.
	if (m_kMap_SkillData.find(dwSkillIndex) != m_kMap_SkillData.end())
		return true;

	// Filled apart from the table and added at the very end, so a missing required key leaves no
	// half-read record. Those checks also come before the first __HoldImage, so a rejected skill
	// holds no image.
	SSkillData kData;
	kData.dwSkillIndex = dwSkillIndex;
	kLoader.SetTopNode();

	std::string strType;
	if (!kLoader.GetTokenString("type", &strType))
	{
		TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Failed to find key [type]", dwSkillIndex, c_szName);
		return false;
	}
	StringToLower(strType);
	auto itType = m_kMap_SkillTypeIndex.find(strType);
	if (itType == m_kMap_SkillTypeIndex.end())
	{
		TraceError("Strange Skill Type - CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s)", dwSkillIndex, c_szName);
		return false;
	}
	kData.byType = itType->second;

	const TTokenVector* c_pkTokens = nullptr;
	// Attributes and weapons are optional, and an unknown word is reported without giving up the
	// skill.
	if (kLoader.GetTokenVector("attribute", &c_pkTokens))
		for (const std::string& c_rstr : *c_pkTokens)
		{
			auto it = m_kMap_SkillAttributeIndex.find(c_rstr);
			if (it == m_kMap_SkillAttributeIndex.end())
				TraceError("Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s)", dwSkillIndex, c_szName);
			else
				kData.dwSkillAttribute |= it->second;
		}
	if (kLoader.GetTokenVector("needweapon", &c_pkTokens))
		for (const std::string& c_rstr : *c_pkTokens)
		{
			auto it = m_kMap_SkillNeedWeaponIndex.find(c_rstr);
			if (it == m_kMap_SkillNeedWeaponIndex.end())
				TraceError("Strange Skill Need Weapon - CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s)", dwSkillIndex, c_szName);
			else
				kData.dwNeedWeapon |= it->second;
		}

	// Texts of the locale's code page first ("949name"), then the plain key.
	const std::string c_strCodePage = std::to_string(GetDefaultCodePageSwitch());
	const std::string c_strNameKey = c_strCodePage + "name";
	if (!kLoader.GetTokenString(c_strNameKey, &kData.strName) && !kLoader.GetTokenString("name", &kData.strName))
	{
		TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Failed to find [%s]", dwSkillIndex, c_szName, c_strNameKey.c_str());
		return false;
	}
	// Unlike the name, a missing description is accepted.
	if (!kLoader.GetTokenString(c_strCodePage + "description", &kData.strDescription))
		kLoader.GetTokenString("description", &kData.strDescription);
	if (!kLoader.GetTokenString("iconfilename", &kData.strIconFileName))
	{
		TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Failed to find [iconfilename]", dwSkillIndex, c_szName);
		return false;
	}

	// The token pointer belongs to the loader and is reused for the next key, so the list is
	// copied here.
	if (kLoader.GetTokenVector(c_strCodePage + "conditiondata", &c_pkTokens) || kLoader.GetTokenVector("conditiondata", &c_pkTokens))
		kData.ConditionDataVector = *c_pkTokens;
	if (kLoader.GetTokenVector(c_strCodePage + "affectdata", &c_pkTokens) || kLoader.GetTokenVector("affectdata", &c_pkTokens))
		for (size_t i = 0; i + 3 <= c_pkTokens->size(); i += 3)
			kData.AffectDataVector.push_back({(*c_pkTokens)[i], (*c_pkTokens)[i + 1], (*c_pkTokens)[i + 2]});
	// Grade data is read only under the code page key, with no plain key to fall back on.
	if (kLoader.GetTokenVector(c_strCodePage + "gradedata", &c_pkTokens))
	{
		if (c_pkTokens->size() != size_t(SKILL_GRADE_COUNT) * 2)
			TraceError("CPythonSkill::RegisterSkill(dwSkillIndex=%u, c_szFileName=%s) - Strange Grade Data Count", dwSkillIndex, c_szName);
		// A wrong count is reported but not fatal: the complete pairs of name and icon are used,
		// up to the number of grades.
		const size_t uGrades = std::min(c_pkTokens->size() / 2, size_t(SKILL_GRADE_COUNT));
		for (size_t i = 0; i < uGrades; ++i)
		{
			kData.GradeData[i].strName = (*c_pkTokens)[i * 2];
			kData.GradeData[i].pImage = __HoldImage(std::string(c_szSkillIconRoot) + (*c_pkTokens)[i * 2 + 1]);
		}
	}

	// The results are not checked from here on because these keys are optional.
	kLoader.GetTokenString("cooltimeformula", &kData.strCoolTimeFormula);
	kLoader.GetTokenString("targetcountformula", &kData.strTargetCountFormula);
	kLoader.GetTokenString("motionloopcountformula", &kData.strMotionLoopCountFormula);
	kLoader.GetTokenString("needspformula", &kData.strNeedSPFormula);
	kLoader.GetTokenString("continuationspformula", &kData.strContinuationSPFormula);
	kLoader.GetTokenDoubleWord("range", &kData.dwTargetRange);
	kLoader.GetTokenByte("maxlevel", &kData.byMaxLevel);
	kLoader.GetTokenByte("leveluppoint", &kData.byLevelUpPoint);
	int iMotion = 0;
	// Read as a full integer and then cut to the 16 bits of the field.
	if (kLoader.GetTokenInteger("motionindex", &iMotion))
		kData.wMotionIndex = uint16_t(iMotion);
	iMotion = 0;
	if (kLoader.GetTokenInteger("motionindexforme", &iMotion))
		kData.wMotionIndexForMe = uint16_t(iMotion);

	// Here the icon name already includes its folder and extension, so only the root is put in
	// front.
	kData.pImage = __HoldImage(std::string(c_szSkillIconRoot) + kData.strIconFileName);
	// Moves the record into the table, so kData must not be used after this line.
	m_kMap_SkillData.emplace(dwSkillIndex, std::move(kData));
	return true;
}

std::string CPythonSkill::GetAttributeNames(uint32_t dwAttributes)
{
	return JoinNames(c_akAttribute, sizeof(c_akAttribute) / sizeof(c_akAttribute[0]), dwAttributes);
}

std::string CPythonSkill::GetNeedWeaponNames(uint32_t dwNeedWeapon)
{
	return JoinNames(c_akNeedWeapon, sizeof(c_akNeedWeapon) / sizeof(c_akNeedWeapon[0]), dwNeedWeapon);
}

// Writes the table as tab-separated text, one line per skill. The columns are not those
// RegisterSkillDesc reads: a line starts with the name and carries no index.
bool CPythonSkill::WriteTestFile(const char* c_szFileName) const
{
	std::string strText;
	for (const auto& c_rkPair : m_kMap_SkillData)
	{
		const SSkillData& c_rk = c_rkPair.second;
		strText += c_rk.strName + "\t\t\t\t" + c_rk.strDescription;
		// Always writes four condition columns, empty where there is no condition, so the columns
		// after them keep their places.
		for (size_t i = 0; i < 4; ++i)
			strText += "\t" + (i < c_rk.ConditionDataVector.size() ? c_rk.ConditionDataVector[i] : std::string());
		strText += "\t" + GetAttributeNames(c_rk.dwSkillAttribute);
		strText += "\t" + GetNeedWeaponNames(c_rk.dwNeedWeapon);
		const size_t uSlash = c_rk.strIconFileName.find_last_of("/\\");
		// Keeps only the part after the last slash: "a/b/x.sub" is written as "x.sub".
		strText += "\t" + (uSlash == std::string::npos ? c_rk.strIconFileName : c_rk.strIconFileName.substr(uSlash + 1));
		strText += "\t" + std::to_string(c_rk.wMotionIndex);
		// Values 0 and 1 are written as an empty column.
		strText += "\t" + (c_rk.wMotionIndexForMe > 1 ? std::to_string(c_rk.wMotionIndexForMe) : std::string());
		// These columns come last, so they need no padding; a skill with fewer affects just has a
		// shorter line.
		for (size_t i = 0; i < 3 && i < c_rk.AffectDataVector.size(); ++i)
		{
			const SAffectData& c_rkAffect = c_rk.AffectDataVector[i];
			strText += "\t" + c_rkAffect.strAffectDescription + "\t" + c_rkAffect.strAffectMinFormula + "\t" + c_rkAffect.strAffectMaxFormula;
		}
		strText += "\n";
	}
	// The text is complete before the file is touched, and a failed write is passed on to the
	// caller.
	return platform::WriteFileAtomic(c_szFileName, strText.data(), strText.size());
}
