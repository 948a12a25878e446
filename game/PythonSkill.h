#pragma once
// The skill records: one per skill index, read from the locale's "SkillDesc.txt" (definitions)
// and "SkillTable.txt" (balance values over existing records), or from per-skill group files the
// scripts register. The player code and the skill script module read them by index. Icon images
// are held here (one reference each) and given to the scripts as image-resource handles, which go
// stale when the records are destroyed. Main thread only.
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGraphicImage;
class CPoly;
class CTextFileLoader;

class CPythonSkill : public CSingleton<CPythonSkill>
{
public:
	enum ESkillType
	{
		SKILL_TYPE_NONE,
		SKILL_TYPE_ACTIVE,
		SKILL_TYPE_SUPPORT,
		SKILL_TYPE_GUILD,
		SKILL_TYPE_HORSE,
		SKILL_TYPE_MAX_NUM,
	};

	enum
	{
		SKILL_GRADE_COUNT      = 3,		// grades with their own name and icon
		SKILL_GRADE_STEP_COUNT = 20,
		SKILL_GRADEGAP         = 25,	// motion numbers between two grades
		SKILL_EFFECT_COUNT     = 4,		// grade records (motions)
		SKILL_GRADE_MOTION_MAX = 4,		// largest grade motion count of "SkillDesc.txt"
		SKILL_TABLE_FIELD_COUNT = 27,	// fields of a "SkillTable.txt" line
		SKILL_TARGET_RANGE_MELEE = 170,
		SKILL_FILE_MAX_SIZE    = 16 * 1024 * 1024,	// larger tables are refused
	};

	enum EAttribute : uint32_t
	{
		SKILL_ATTRIBUTE_NEED_TARGET           = 0x1,
		SKILL_ATTRIBUTE_TOGGLE                = 0x2,
		SKILL_ATTRIBUTE_WEAPON_LIMITATION     = 0x4,
		SKILL_ATTRIBUTE_MELEE_ATTACK          = 0x8,
		SKILL_ATTRIBUTE_USE_HP                = 0x10,
		SKILL_ATTRIBUTE_CAN_CHANGE_DIRECTION  = 0x20,
		SKILL_ATTRIBUTE_STANDING_SKILL        = 0x40,
		SKILL_ATTRIBUTE_ONLY_FOR_ALLIANCE     = 0x80,
		SKILL_ATTRIBUTE_CAN_USE_FOR_ME        = 0x100,
		SKILL_ATTRIBUTE_NEED_CORPSE           = 0x200,
		SKILL_ATTRIBUTE_FAN_RANGE             = 0x400,
		SKILL_ATTRIBUTE_CAN_USE_IF_NOT_ENOUGH = 0x800,
		SKILL_ATTRIBUTE_NEED_EMPTY_BOTTLE     = 0x1000,
		SKILL_ATTRIBUTE_NEED_POISON_BOTTLE    = 0x2000,
		SKILL_ATTRIBUTE_ATTACK_SKILL          = 0x4000,
		SKILL_ATTRIBUTE_TIME_INCREASE_SKILL   = 0x8000,
		SKILL_ATTRIBUTE_CHARGE_ATTACK         = 0x10000,
		SKILL_ATTRIBUTE_PASSIVE               = 0x20000,
		SKILL_ATTRIBUTE_CANNOT_LEVEL_UP       = 0x40000,
		SKILL_ATTRIBUTE_ONLY_FOR_GUILD_WAR    = 0x80000,
		SKILL_ATTRIBUTE_MOVING_SKILL          = 0x100000,
		SKILL_ATTRIBUTE_HORSE_SKILL           = 0x200000,
		SKILL_ATTRIBUTE_CIRCLE_RANGE          = 0x400000,
		SKILL_ATTRIBUTE_SEARCH_TARGET         = 0x800000,
	};

	enum ENeedWeapon : uint32_t
	{
		SKILL_NEED_WEAPON_SWORD        = 0x1,
		SKILL_NEED_WEAPON_DAGGER       = 0x2,
		SKILL_NEED_WEAPON_BOW          = 0x4,
		SKILL_NEED_WEAPON_TWO_HANDED   = 0x8,
		SKILL_NEED_WEAPON_DOUBLE_SWORD = 0x2,
		SKILL_NEED_WEAPON_BELL         = 0x10,
		SKILL_NEED_WEAPON_FAN          = 0x20,
		SKILL_NEED_WEAPON_ARROW        = 0x40,
		SKILL_NEED_WEAPON_EMPTY_HAND   = 0x100,
	};

	struct SAffectData
	{
		std::string strAffectDescription;
		std::string strAffectMinFormula;
		std::string strAffectMaxFormula;
	};

	struct SAffectDataNew
	{
		std::string strPointType;		// the entry's name
		std::string strPointPoly;		// its formula
	};

	struct SRequireStatData
	{
		uint8_t byPoint = 0;
		uint8_t byLevel = 0;
	};

	struct SGradeData
	{
		std::string    strName;
		CGraphicImage* pImage       = nullptr;
		uint16_t       wMotionIndex = 0;
	};

	struct SSkillData
	{
		uint8_t                       byType              = SKILL_TYPE_ACTIVE;
		uint32_t                      dwSkillIndex        = 0;
		uint8_t                       byMaxLevel          = 20;
		uint8_t                       byLevelUpPoint      = 1;
		uint8_t                       byLevelLimit        = 0;
		int32_t                       bNoMotion           = 0;
		std::string                   strName;
		std::string                   strIconFileName;
		std::string                   strDescription;
		std::vector<std::string>      ConditionDataVector;
		std::vector<SAffectData>      AffectDataVector;
		std::vector<SAffectDataNew>   AffectDataNewVector;
		std::vector<SRequireStatData> RequireStatDataVector;
		std::string                   strCoolTimeFormula;
		std::string                   strTargetCountFormula;
		std::string                   strMotionLoopCountFormula;
		std::string                   strNeedSPFormula;
		std::string                   strContinuationSPFormula;
		std::string                   strDuration;
		uint32_t                      dwSkillAttribute    = 0;
		uint32_t                      dwNeedWeapon        = 0;
		uint32_t                      dwTargetRange       = 0;
		uint16_t                      wMotionIndex        = 0;
		uint16_t                      wMotionIndexForMe   = 0;
		uint32_t                      isRequirement       = 0;
		std::string                   strRequireSkillName;
		uint8_t                       byRequireSkillLevel = 0;
		SGradeData                    GradeData[SKILL_EFFECT_COUNT];
		CGraphicImage*                pImage              = nullptr;

		bool     IsToggleSkill() const;
		bool     IsUseHPSkill() const;
		bool     IsStandingSkill() const;
		bool     IsTimeIncreaseSkill() const;
		bool     CanUseSkill() const;			// false for a passive skill
		uint32_t GetTargetRange() const;		// 170 for melee and charge attacks
		// The grade's motion when a grade (not -1, at most 3) is asked and the skill-effect
		// upgrade switch is on; the skill's own motion otherwise.
		uint16_t GetSkillMotionIndex(int iGrade = -1) const;

		// The formulas evaluated with a skill power, truncated toward zero; 0 for an empty or
		// broken formula (SkillFormula.cpp).
		int GetSkillCoolTime(float fSkillPoint) const;
		int GetTargetCount(float fSkillPoint) const;
		int GetMotionLoopCount(float fSkillPoint) const;
		int GetNeedSP(float fSkillPoint) const;
		int GetContinuationSP(float fSkillPoint) const;
		int GetDuration(float fSkillPoint) const;
		// Affect line i of the tooltip with its minimum and maximum put in; false when i is not a
		// line of the record.
		bool GetAffectDescription(uint32_t dwIndex, float fSkillPoint, std::string* pstrOut) const;
		// Entry i of the new affect data: its name, the formula's lowest and highest value.
		bool GetNewAffectData(int iIndex, float fSkillPoint, std::string* pstrName, float* pfMin, float* pfMax) const;
	};

	using TSkillDataMap = std::map<uint32_t, SSkillData>;

	CPythonSkill();
	~CPythonSkill() override;

	// The two locale tables through the pack manager. "SkillDesc.txt" is false for a missing or
	// oversized file and for a grade motion count above 4 (that line is reported and left, the
	// others are read); a file of which no line gives a skill loads nothing, with a line naming
	// it, and is true. "SkillTable.txt" is false only for a missing or oversized file.
	bool RegisterSkillDesc(const char* c_szFileName);
	bool RegisterSkillTable(const char* c_szFileName);
	// The same over bytes in memory (tests, tools), named c_szFileName in the messages.
	bool RegisterSkillDescFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	bool RegisterSkillTableFromMemory(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	// A per-skill group file, used only when the index has no record yet. False for a missing
	// file, a missing "type", name or "iconfilename" key and an unknown type.
	bool RegisterSkill(uint32_t dwSkillIndex, const char* c_szFileName);
	bool RegisterSkillFromMemory(uint32_t dwSkillIndex, const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	void Destroy();				// every record, every held icon; their handles go stale

	bool GetSkillData(uint32_t dwSkillIndex, const SSkillData** ppkData) const;
	bool GetSkillDataByName(const char* c_szName, const SSkillData** ppkData) const;	// first in index order
	const TSkillDataMap& GetSkillDataMap() const { return m_kMap_SkillData; }

	void               SetPathName(const char* c_szPathName);
	const std::string& GetPathName() const { return m_strPathName; }

	// The image-resource handle of a held icon image; 0 for null.
	uint64_t GetIconImageHandle(CGraphicImage* pkImage);

	// Names of the bits set in a mask, joined by "|", in the tables' order.
	static std::string GetAttributeNames(uint32_t dwAttributes);
	static std::string GetNeedWeaponNames(uint32_t dwNeedWeapon);
	// "test.txt": one tab-separated line per record.
	bool WriteTestFile(const char* c_szFileName) const;

private:
	bool           __RegisterSkillDescLines(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	bool           __RegisterSkill(uint32_t dwSkillIndex, const char* c_szName, CTextFileLoader& rkLoader);
	bool           __RegisterSkillTableLines(const char* c_szFileName, const void* c_pvData, uint32_t dwSize);
	void           __RegisterGradeIconImage(SSkillData& rkData, const std::string& c_strFolder, const std::string& c_strIcon);
	void           __RegisterNormalIconImage(SSkillData& rkData, const std::string& c_strFolder, const std::string& c_strIcon);
	CGraphicImage* __HoldImage(const std::string& c_strFileName);
	bool           __ReadFile(const char* c_szFileName, std::vector<uint8_t>* pkBytes) const;

	struct SHeldImage
	{
		CGraphicImage* pkImage  = nullptr;
		uint64_t       qwHandle = 0;
	};

	TSkillDataMap                    m_kMap_SkillData;
	std::string                      m_strPathName;
	std::map<std::string, uint8_t>   m_kMap_SkillTypeIndex;
	std::map<std::string, uint32_t>  m_kMap_SkillAttributeIndex;
	std::map<std::string, uint32_t>  m_kMap_SkillNeedWeaponIndex;
	std::map<std::string, std::string> m_kMap_strSkillWorkingFolder;
	std::vector<SHeldImage>          m_kVec_kHeldImage;	// one reference and one handle each
};

// The skill icon root, below which the icon folders and per-skill icon names lie.
extern const char* const c_szSkillIconRoot;	// "d:/vesk work/ui/"
