// The `skill` script module, 40 methods in table order. Arguments are read by position; a missing
// or mistyped one raises the bad-argument error, a skill index without a record a RuntimeError
// naming the method. The icon getters answer an empty text or 0 for a missing record instead.
// Icon images and instances are handles of the script handle table.
#include "game/PythonSkillModule.h"

#include "base/Debug.h"
#include "game/PythonSkill.h"
#include "game/SkillFormula.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "script/PythonHandles.h"
#include "script/PythonUtils.h"
#include "ui/AbstractPlayer.h"

#include <cmath>

namespace
{
	using SSkillData = CPythonSkill::SSkillData;

	// Null until the manager singleton exists, so callers test the result. The icon getters use it
	// untested, but only after FindSkill has succeeded, which proves that the singleton is there.
	CPythonSkill* Skills() { return CPythonSkill::IsInstance() ? &CPythonSkill::Instance() : nullptr; }

	// One null stands for both "no manager" and "no record", so callers need a single check. The
	// methods here use the pointer within the one script call and never store it. A negative
	// script index is converted to unsigned before the lookup: -1 is searched for as 4294967295.
	const SSkillData* FindSkill(int iIndex)
	{
		const SSkillData* c_pk = nullptr;
		CPythonSkill* pk = Skills();
		return pk && pk->GetSkillData(uint32_t(iIndex), &c_pk) ? c_pk : nullptr;
	}

	// The result is returned straight to the interpreter as the method's own result. Methods whose
	// message has another form build it themselves: the formula getters pass a whole format
	// string, and GetSkillConditionDescription writes "()" after its name.
	PyObject* NotFound(const char* c_szMethod, int iIndex)
	{
		return K4Py_BuildException("skill.%s - Failed to find skill by %d", c_szMethod, iIndex);
	}

	// Takes long long so that vector sizes and uint32_t fields go through one helper without
	// turning negative.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }
	// The length travels with the pointer, so a text is not cut at an embedded zero byte.
	PyObject* Str(const std::string& c_rstr) { return K4Py_BuildValue("s#", c_rstr.data(), int(c_rstr.size())); }
	// Handles use all 64 bits, hence the unsigned "K" format. The cast gives the variable argument
	// the exact type which that format reads, also where uint64_t is an unsigned long.
	PyObject* Handle(uint64_t qw) { return K4Py_BuildValue("K", static_cast<unsigned long long>(qw)); }

	// Limits a grade to the three that have their own icon, although GradeData holds four entries:
	// -1 gives 0 and 7 gives 2. Only the icon methods clamp; GetSkillName falls back to the
	// skill's own name and GetGradeData raises an error for the same input.
	int ClampGrade(int iGrade) { return iGrade < 0 ? 0 : (iGrade > 2 ? 2 : iGrade); }

	// A method whose only argument is the index: the record or an error.
	template <typename TFunction>
	PyObject* WithSkill(PyObject* poArgs, const char* c_szMethod, TFunction fn)
	{
		int iIndex = 0;
		// Only position 0 is looked at, so further arguments are ignored here. The argument check
		// comes before the lookup, and a mistyped index is therefore reported as a bad argument,
		// not as a missing skill.
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		if (!c_pk)
			return NotFound(c_szMethod, iIndex);
		// The callback gets a reference and needs no null check. Its result is passed on
		// unchanged, so a callback may also raise an error of its own.
		return fn(*c_pk);
	}

	// (index, i) or, with bPower, (index, i, power): the record and the further arguments, or an
	// error.
	template <typename TFunction>
	PyObject* WithSkillEntry(PyObject* poArgs, const char* c_szMethod, bool bPower, TFunction fn)
	{
		int iIndex = 0, i = 0;
		float fPower = 0.0f;
		// The third argument is read only when bPower is set. Otherwise fPower stays 0 and the
		// callbacks leave that parameter unnamed.
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &i)
			|| (bPower && !__GetTupleFloatArgument(poArgs, 2, &fPower)))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		if (!c_pk)
			return NotFound(c_szMethod, iIndex);
		// The second argument is handed over unchecked because its meaning differs by method: an
		// entry number, a grade or a level. Each callback must deal with values out of range
		// itself, by None, a pair of zeros, clamping or an error.
		return fn(*c_pk, i, fPower);
	}

	// (index, power): an int formula getter.
	template <int (SSkillData::*Getter)(float) const>
	PyObject* Formula(PyObject* poArgs, const char* c_szError)
	{
		int iIndex = 0;
		float fPower = 0.0f;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleFloatArgument(poArgs, 1, &fPower))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		// The caller's text is used as the format and must contain exactly one %d, for the index.
		// It is a parameter because the wording is not the same for all the getters.
		if (!c_pk)
			return K4Py_BuildException(c_szError, iIndex);
		// The getter is a template argument, so a new formula method needs only its member pointer
		// and its error text. A member with another signature does not compile.
		return Int((c_pk->*Getter)(fPower));
	}

	// The record's required skill, found by name; null when there is none of that name.
	const SSkillData* RequiredSkill(const SSkillData& c_rk)
	{
		const SSkillData* c_pkRequired = nullptr;
		CPythonSkill* pk = Skills();
		// The table links skills by name, not by index, so this is a search by text. Where two
		// records share a name, the one with the lowest index is taken.
		if (!pk || !pk->GetSkillDataByName(c_rk.strRequireSkillName.c_str(), &c_pkRequired))
			return nullptr;
		return c_pkRequired;
	}

	// Passes unless the required skill sits in a slot of the player below the required level
	// and below grade 1.
	bool RequiredSkillTestPasses(const SSkillData& c_rk)
	{
		// A record without the flag passes before any lookup, so the name and level fields play no
		// part for it.
		if (!c_rk.isRequirement)
			return true;
		const SSkillData* c_pkRequired = RequiredSkill(c_rk);
		IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
		uint32_t dwSlot = 0;
		// A required skill that has no record, a missing player object and a skill without a slot
		// all count as passed. GetSkillSlotIndex must succeed before dwSlot is used below.
		if (!c_pkRequired || !pkPlayer || !pkPlayer->GetSkillSlotIndex(c_pkRequired->dwSkillIndex, &dwSlot))
			return true;
		// The level is compared only at a grade below 1. With a required level of 5, grade 0 level
		// 3 fails, grade 0 level 5 passes, and grade 1 passes at any level.
		return !(pkPlayer->GetSkillGrade(int(dwSlot)) < 1 && pkPlayer->GetSkillLevel(int(dwSlot)) < c_rk.byRequireSkillLevel);
	}

	// Makes a new instance on each call and registers it as a script handle. The script must give
	// that handle back through DeleteIconInstance; nothing else in this module frees it.
	PyObject* NewIconInstance(CGraphicImage* pkImage)
	{
		CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
		// A record without an icon still yields an instance with a valid registration, only with
		// no image set, so scripts can treat both cases alike.
		if (pkImage)
			pkInstance->SetImage(pkImage);
		return Handle(RegisterScriptHandle(SCRIPT_HANDLE_IMAGE, pkInstance));
	}

	PyObject* skillSetPathName(PyObject*, PyObject* poArgs)
	{
		const char* c_szPath = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szPath))
			return K4Py_BadArgument();
		// Without a manager the path is dropped and the script still gets None.
		if (CPythonSkill* pk = Skills())
			pk->SetPathName(c_szPath);
		return K4Py_BuildNone();
	}

	PyObject* skillRegisterSkill(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		const char* c_szFile = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return K4Py_BadArgument();
		CPythonSkill* pk = Skills();
		// Plain joining with no separator added: the path "a/" and the file "b.txt" give
		// "a/b.txt", while "a" would give "ab.txt". The name is built before the manager is tested
		// because the error text below shows it.
		const std::string c_strName = (pk ? pk->GetPathName() : std::string()) + c_szFile;
		// Every failure ends in this one message, so it also appears when the file was found but
		// lacks a needed key or has an unknown type.
		if (!pk || !pk->RegisterSkill(uint32_t(iIndex), c_strName.c_str()))
			return K4Py_BuildException("skill.RegisterSkill - Failed to find skill data file : %d, %s", iIndex, c_strName.c_str());
		return K4Py_BuildNone();
	}

	// This method and the next ignore their arguments and leave the records as they are; both
	// answer None. Calling ClearSkillData does not make icon handles stale.
	PyObject* skillLoadSkillData(PyObject*, PyObject*)  { return K4Py_BuildNone(); }
	PyObject* skillClearSkillData(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	PyObject* skillGetSkillName(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0, iGrade = -1;
		// The grade is optional. It is read only when a second argument is present, and a mistyped
		// one is then an error instead of being taken as absent.
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || (PyTuple_Size(poArgs) > 1 && !__GetTupleIntArgument(poArgs, 1, &iGrade)))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		if (!c_pk)
			return NotFound("GetSkillName", iIndex);
		// Grades 0 to 2 have their own name. The default of -1, and a grade of 3 or more, fall
		// through to the skill's plain name.
		if (iGrade >= 0 && iGrade < CPythonSkill::SKILL_GRADE_COUNT)
			return Str(c_pk->GradeData[iGrade].strName);
		return Str(c_pk->strName);
	}

	PyObject* skillGetSkillDescription(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillDescription", [](const SSkillData& c_rk) { return Str(c_rk.strDescription); });
	}

	PyObject* skillGetSkillType(PyObject*, PyObject* poArgs)
	{
		// The number is one of the SKILL_TYPE values that InitSkillModule exports as module
		// constants, so scripts can compare by name.
		return WithSkill(poArgs, "GetSkillType", [](const SSkillData& c_rk) { return Int(c_rk.byType); });
	}

	PyObject* skillGetSkillConditionDescriptionCount(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillConditionDescriptionCount",
			[](const SSkillData& c_rk) { return Int((long long)(c_rk.ConditionDataVector.size())); });
	}

	PyObject* skillGetSkillConditionDescription(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0, i = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &i))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		if (!c_pk)
			return K4Py_BuildException("skill.GetSkillConditionDescription() - Failed to find skill by %d", iIndex);
		// An entry number out of range is answered with None, not with an error. Only a missing
		// record raises here.
		if (i < 0 || size_t(i) >= c_pk->ConditionDataVector.size())
			return K4Py_BuildNone();
		return Str(c_pk->ConditionDataVector[size_t(i)]);
	}

	PyObject* skillGetSkillAffectDescriptionCount(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillAffectDescriptionCount",
			[](const SSkillData& c_rk) { return Int((long long)(c_rk.AffectDataVector.size())); });
	}

	PyObject* skillGetSkillAffectDescription(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "GetSkillAffectDescription", true, [](const SSkillData& c_rk, int i, float fPower)
		{
			std::string strText;
			// The sign is tested before the conversion to unsigned, which would turn -1 into a
			// huge index. A negative number and one past the last line both give None.
			if (i < 0 || !c_rk.GetAffectDescription(uint32_t(i), fPower, &strText))
				return K4Py_BuildNone();
			return Str(strText);
		});
	}

	PyObject* skillGetSkillCoolTime(PyObject*, PyObject* poArgs)
	{
		// The second script argument is the skill power put into the formula, not a skill level.
		return Formula<&SSkillData::GetSkillCoolTime>(poArgs, "skill.GetSkillCoolTime - Failed to find skill by %d");
	}

	PyObject* skillGetSkillNeedSP(PyObject*, PyObject* poArgs)
	{
		return Formula<&SSkillData::GetNeedSP>(poArgs, "skill.GetSkillNeedSP Failed to find skill by %d");
	}

	PyObject* skillGetSkillContinuationSP(PyObject*, PyObject* poArgs)
	{
		return Formula<&SSkillData::GetContinuationSP>(poArgs, "skill.GetSkillContinuationSP - Failed to find skill by %d");
	}

	PyObject* skillGetSkillMaxLevel(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillMaxLevel", [](const SSkillData& c_rk) { return Int(c_rk.byMaxLevel); });
	}

	PyObject* skillGetSkillLevelUpPoint(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillLevelUpPoint", [](const SSkillData& c_rk) { return Int(c_rk.byLevelUpPoint); });
	}

	PyObject* skillGetSkillLevelLimit(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillLevelLimit", [](const SSkillData& c_rk) { return Int(c_rk.byLevelLimit); });
	}

	// Answers whether a requirement applies to this player: the flag must be set, the named skill
	// must have a record and the player must have a slot for it. The required level is not
	// compared here; CheckRequirementSueccess does that.
	PyObject* skillIsSkillRequirement(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "IsSkillRequirement", [](const SSkillData& c_rk)
		{
			if (!c_rk.isRequirement)
				return Int(c_rk.isRequirement);
			const SSkillData* c_pkRequired = RequiredSkill(c_rk);
			if (!c_pkRequired)
			{
				// Only a name without a record is logged, since it points to a mismatch in the
				// skill tables. A missing player or slot below gives 0 silently.
				TraceError("skill.IsSkillRequirement - Failed to find skill : [%u/%s] can't find [%s]\n",
					c_rk.dwSkillIndex, c_rk.strName.c_str(), c_rk.strRequireSkillName.c_str());
				return Int(0);
			}
			IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
			uint32_t dwSlot = 0;
			if (!pkPlayer || !pkPlayer->GetSkillSlotIndex(c_pkRequired->dwSkillIndex, &dwSlot))
				return Int(0);
			// The stored flag itself is returned, so scripts should test for non-zero.
			return Int(c_rk.isRequirement);
		});
	}

	PyObject* skillGetSkillRequirementData(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillRequirementData", [](const SSkillData& c_rk)
		{
			// The lookup goes by the name alone and does not consult isRequirement. When nothing
			// is found, the script gets the pair (None, 0), which it can unpack like the normal
			// answer.
			const SSkillData* c_pkRequired = RequiredSkill(c_rk);
			if (!c_pkRequired)
				return K4Py_BuildValue("(Oi)", Py_None, 0);
			// A level-up point of 0 is replaced by 1, which keeps the division below from dividing
			// by zero.
			const int iPoint = c_pkRequired->byLevelUpPoint ? c_pkRequired->byLevelUpPoint : 1;
			// Converts the required level into a number of level-up steps, rounded up. A required
			// level of 5 at 2 points a step gives 2.5 and so 3; dividing as integers would give 2,
			// which reaches only level 4.
			const int iLevel = int(std::ceil(double(c_rk.byRequireSkillLevel) / double(iPoint)));
			return K4Py_BuildValue("(s#i)", c_pkRequired->strName.data(), int(c_pkRequired->strName.size()), iLevel);
		});
	}

	PyObject* skillGetSkillRequireStatCount(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetSkillRequireStatCount",
			[](const SSkillData& c_rk) { return Int((long long)(c_rk.RequireStatDataVector.size())); });
	}

	PyObject* skillGetSkillRequireStatData(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "GetSkillRequireStatData", false, [](const SSkillData& c_rk, int i, float)
		{
			// Out of range gives (0, 0), so a script that unpacks two values works for any entry
			// number.
			if (i < 0 || size_t(i) >= c_rk.RequireStatDataVector.size())
				return K4Py_BuildValue("(ii)", 0, 0);
			const CPythonSkill::SRequireStatData& c_rkStat = c_rk.RequireStatDataVector[size_t(i)];
			return K4Py_BuildValue("(ii)", int(c_rkStat.byPoint), int(c_rkStat.byLevel));
		});
	}

	// The level comes from the script, not from the player's slot. Whether the player has points
	// left to spend is not tested here.
	PyObject* skillCanLevelUpSkill(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "CanLevelUpSkill", false, [](const SSkillData& c_rk, int iLevel, float)
		{
			// The maximum itself is refused: with byMaxLevel 20, level 19 can still rise and level
			// 20 cannot.
			if (iLevel >= int(c_rk.byMaxLevel) || !RequiredSkillTestPasses(c_rk))
				return Int(0);
			IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
			// All listed stats must reach their level; the first that falls short decides. Without
			// a player each stat counts as 0, so any requirement above 0 fails, whereas the
			// required-skill test above passes in that case.
			for (const CPythonSkill::SRequireStatData& c_rkStat : c_rk.RequireStatDataVector)
				if ((pkPlayer ? pkPlayer->GetStatus(c_rkStat.byPoint) : 0) < c_rkStat.byLevel)
					return Int(0);
			// A skill marked as not levelling answers 0 even when every other condition is met.
			return Int((c_rk.dwSkillAttribute & CPythonSkill::SKILL_ATTRIBUTE_CANNOT_LEVEL_UP) ? 0 : 1);
		});
	}

	PyObject* skillIsLevelUpSkill(PyObject*, PyObject* poArgs)
	{
		// Answers 1 for every existing record; only the lookup can make the call fail.
		return WithSkill(poArgs, "IsLevelUpSkill", [](const SSkillData&) { return Int(1); });
	}

	PyObject* skillCheckRequirementSueccess(PyObject*, PyObject* poArgs)
	{
		// Uses the same test as CanLevelUpSkill, so the two cannot disagree about the required
		// skill. The spelling of the method name is what scripts call and must match the method
		// table.
		return WithSkill(poArgs, "CheckRequirementSueccess", [](const SSkillData& c_rk) { return Int(RequiredSkillTestPasses(c_rk) ? 1 : 0); });
	}

	PyObject* skillGetNeedCharacterLevel(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetNeedCharacterLevel", [](const SSkillData& c_rk)
		{
			// Takes the level of the first requirement whose point number is 1 and ignores later
			// ones. A record with no such entry gives 0.
			for (const CPythonSkill::SRequireStatData& c_rkStat : c_rk.RequireStatDataVector)
				if (c_rkStat.byPoint == 1)
					return Int(c_rkStat.byLevel);
			return Int(0);
		});
	}

	PyObject* skillIsToggleSkill(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "IsToggleSkill", [](const SSkillData& c_rk) { return Int(c_rk.IsToggleSkill() ? 1 : 0); });
	}

	PyObject* skillIsUseHPSkill(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "IsUseHPSkill", [](const SSkillData& c_rk) { return Int(c_rk.IsUseHPSkill() ? 1 : 0); });
	}

	PyObject* skillIsStandingSkill(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "IsStandingSkill", [](const SSkillData& c_rk) { return Int(c_rk.IsStandingSkill() ? 1 : 0); });
	}

	PyObject* skillCanUseSkill(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "CanUseSkill", [](const SSkillData& c_rk) { return Int(c_rk.CanUseSkill() ? 1 : 0); });
	}

	PyObject* skillGetIconName(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		// Asking for an unknown skill is not an error here, so a script can test for the empty
		// text.
		return Str(c_pk ? c_pk->strIconFileName : std::string());
	}

	PyObject* skillGetIconImage(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		// A non-null record proves that the manager exists, which allows the direct use of
		// Skills(). The image stays held by the manager; GetIconInstance instead makes a new
		// object that the script has to delete.
		return Handle(c_pk ? Skills()->GetIconImageHandle(c_pk->pImage) : 0);
	}

	PyObject* skillGetIconImageNew(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0, iGrade = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &iGrade))
			return K4Py_BadArgument();
		const SSkillData* c_pk = FindSkill(iIndex);
		// The grade is clamped, so 5 gives the icon of grade 2 and a negative grade that of grade
		// 0.
		return Handle(c_pk ? Skills()->GetIconImageHandle(c_pk->GradeData[ClampGrade(iGrade)].pImage) : 0);
	}

	PyObject* skillGetIconInstance(PyObject*, PyObject* poArgs)
	{
		// Unlike GetIconImage, a missing record raises an error and no instance is created, so
		// there is no handle to give back.
		return WithSkill(poArgs, "GetIconInstance", [](const SSkillData& c_rk) { return NewIconInstance(c_rk.pImage); });
	}

	PyObject* skillGetIconInstanceNew(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "GetIconInstanceNew", false, [](const SSkillData& c_rk, int iGrade, float)
		{
			return NewIconInstance(c_rk.GradeData[ClampGrade(iGrade)].pImage);
		});
	}

	PyObject* skillDeleteIconInstance(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BadArgument();
		// A handle that does not resolve is only logged and the script still gets None, so
		// deleting the same icon twice does not stop a script.
		if (!DeleteScriptIconInstance(qwHandle))
			TraceError("skill.DeleteIconInstance - not an icon instance [%llu]", static_cast<unsigned long long>(qwHandle));
		return K4Py_BuildNone();
	}

	PyObject* skillGetGradeData(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "GetGradeData", false, [](const SSkillData& c_rk, int iGrade, float)
		{
			// The limit is the three named grades, not the four entries of the array. Grade 3 is
			// refused although the record has a slot for it.
			if (iGrade < 0 || iGrade >= CPythonSkill::SKILL_GRADE_COUNT)
				return K4Py_BuildException("Strange grade index [%d]", iGrade);
			return Int(c_rk.GradeData[iGrade].wMotionIndex);
		});
	}

	PyObject* skillGetNewAffectDataCount(PyObject*, PyObject* poArgs)
	{
		return WithSkill(poArgs, "GetNewAffectDataCount",
			[](const SSkillData& c_rk) { return Int((long long)(c_rk.AffectDataNewVector.size())); });
	}

	PyObject* skillGetNewAffectData(PyObject*, PyObject* poArgs)
	{
		return WithSkillEntry(poArgs, "GetNewAffectData", true, [](const SSkillData& c_rk, int i, float fPower)
		{
			std::string strName;
			float fMin = 0.0f, fMax = 0.0f;
			// The entry number is passed on as it is, negative ones included; the record's method
			// judges the range and its false becomes the script error.
			if (!c_rk.GetNewAffectData(i, fPower, &strName, &fMin, &fMax))
				return K4Py_BuildException(" skill.GetNewAffectData - Strange AffectIndex %d", i);
			// The floats widen to double as variable arguments, which is what the "f" format
			// reads.
			return K4Py_BuildValue("(s#ff)", strName.data(), int(strName.size()), fMin, fMax);
		});
	}

	PyObject* skillGetDuration(PyObject*, PyObject* poArgs)
	{
		return Formula<&SSkillData::GetDuration>(poArgs, "skill.GetDuration - Failed to find skill by %d");
	}

	PyObject* skillTEST(PyObject*, PyObject*)
	{
		// Without a manager nothing is written and nothing is logged; a message appears only when
		// writing failed.
		if (CPythonSkill* pk = Skills())
			if (!pk->WriteTestFile("test.txt"))
				TraceError("skill.TEST - cannot write test.txt");
		return K4Py_BuildNone();
	}

	// Python's function objects keep pointers to these entries, so the table must live as long as
	// the interpreter. METH_VARARGS is what makes the arguments arrive as the tuple the methods
	// read by position. The null entry at the end marks where the table stops and must stay last.
	PyMethodDef s_akMethods[] = {
		{"SetPathName",                        skillSetPathName,                        METH_VARARGS, nullptr},
		{"RegisterSkill",                      skillRegisterSkill,                      METH_VARARGS, nullptr},
		{"LoadSkillData",                      skillLoadSkillData,                      METH_VARARGS, nullptr},
		{"ClearSkillData",                     skillClearSkillData,                     METH_VARARGS, nullptr},
		{"GetSkillName",                       skillGetSkillName,                       METH_VARARGS, nullptr},
		{"GetSkillDescription",                skillGetSkillDescription,                METH_VARARGS, nullptr},
		{"GetSkillType",                       skillGetSkillType,                       METH_VARARGS, nullptr},
		{"GetSkillConditionDescriptionCount",  skillGetSkillConditionDescriptionCount,  METH_VARARGS, nullptr},
		{"GetSkillConditionDescription",       skillGetSkillConditionDescription,       METH_VARARGS, nullptr},
		{"GetSkillAffectDescriptionCount",     skillGetSkillAffectDescriptionCount,     METH_VARARGS, nullptr},
		{"GetSkillAffectDescription",          skillGetSkillAffectDescription,          METH_VARARGS, nullptr},
		{"GetSkillCoolTime",                   skillGetSkillCoolTime,                   METH_VARARGS, nullptr},
		{"GetSkillNeedSP",                     skillGetSkillNeedSP,                     METH_VARARGS, nullptr},
		{"GetSkillContinuationSP",             skillGetSkillContinuationSP,             METH_VARARGS, nullptr},
		{"GetSkillMaxLevel",                   skillGetSkillMaxLevel,                   METH_VARARGS, nullptr},
		{"GetSkillLevelUpPoint",               skillGetSkillLevelUpPoint,               METH_VARARGS, nullptr},
		{"GetSkillLevelLimit",                 skillGetSkillLevelLimit,                 METH_VARARGS, nullptr},
		{"IsSkillRequirement",                 skillIsSkillRequirement,                 METH_VARARGS, nullptr},
		{"GetSkillRequirementData",            skillGetSkillRequirementData,            METH_VARARGS, nullptr},
		{"GetSkillRequireStatCount",           skillGetSkillRequireStatCount,           METH_VARARGS, nullptr},
		{"GetSkillRequireStatData",            skillGetSkillRequireStatData,            METH_VARARGS, nullptr},
		{"CanLevelUpSkill",                    skillCanLevelUpSkill,                    METH_VARARGS, nullptr},
		{"IsLevelUpSkill",                     skillIsLevelUpSkill,                     METH_VARARGS, nullptr},
		{"CheckRequirementSueccess",           skillCheckRequirementSueccess,           METH_VARARGS, nullptr},
		{"GetNeedCharacterLevel",              skillGetNeedCharacterLevel,              METH_VARARGS, nullptr},
		{"IsToggleSkill",                      skillIsToggleSkill,                      METH_VARARGS, nullptr},
		{"IsUseHPSkill",                       skillIsUseHPSkill,                       METH_VARARGS, nullptr},
		{"IsStandingSkill",                    skillIsStandingSkill,                    METH_VARARGS, nullptr},
		{"CanUseSkill",                        skillCanUseSkill,                        METH_VARARGS, nullptr},
		{"GetIconName",                        skillGetIconName,                        METH_VARARGS, nullptr},
		{"GetIconImage",                       skillGetIconImage,                       METH_VARARGS, nullptr},
		{"GetIconImageNew",                    skillGetIconImageNew,                    METH_VARARGS, nullptr},
		{"GetIconInstance",                    skillGetIconInstance,                    METH_VARARGS, nullptr},
		{"GetIconInstanceNew",                 skillGetIconInstanceNew,                 METH_VARARGS, nullptr},
		{"DeleteIconInstance",                 skillDeleteIconInstance,                 METH_VARARGS, nullptr},
		{"GetGradeData",                       skillGetGradeData,                       METH_VARARGS, nullptr},
		{"GetNewAffectDataCount",              skillGetNewAffectDataCount,              METH_VARARGS, nullptr},
		{"GetNewAffectData",                   skillGetNewAffectData,                   METH_VARARGS, nullptr},
		{"GetDuration",                        skillGetDuration,                        METH_VARARGS, nullptr},
		{"TEST",                               skillTEST,                               METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// Names the scripts read as attributes of the module. The values come from the CPythonSkill
	// enums, so a change there reaches the scripts without an edit here. The attribute and weapon
	// masks are not exported. No end marker is needed, since the table is walked by its array
	// size.
	const SConstant c_akConstants[] =
	{
		{"SKILL_TYPE_NONE", CPythonSkill::SKILL_TYPE_NONE},
		{"SKILL_TYPE_ACTIVE", CPythonSkill::SKILL_TYPE_ACTIVE},
		{"SKILL_TYPE_SUPPORT", CPythonSkill::SKILL_TYPE_SUPPORT},
		{"SKILL_TYPE_GUILD", CPythonSkill::SKILL_TYPE_GUILD},
		{"SKILL_TYPE_HORSE", CPythonSkill::SKILL_TYPE_HORSE},
		{"SKILL_TYPE_MAX_NUM", CPythonSkill::SKILL_TYPE_MAX_NUM},
		{"SKILL_GRADE_COUNT", CPythonSkill::SKILL_GRADE_COUNT},
		{"SKILL_GRADE_STEP_COUNT", CPythonSkill::SKILL_GRADE_STEP_COUNT},
		{"SKILL_GRADEGAP", CPythonSkill::SKILL_GRADEGAP},
		{"SKILL_EFFECT_COUNT", CPythonSkill::SKILL_EFFECT_COUNT},
	};
}

bool DeleteScriptIconInstance(uint64_t qwHandle)
{
	// The kind is part of the lookup, so a handle of another kind gives null here. The cast relies
	// on image handles being registered with a CGraphicImageInstance pointer, as NewIconInstance
	// does.
	CGraphicImageInstance* pk = static_cast<CGraphicImageInstance*>(ResolveScriptHandle(qwHandle, SCRIPT_HANDLE_IMAGE));
	if (!pk)
		return false;
	// The handle goes first, so that at no moment does a live handle name an instance already
	// returned to its pool. The pointer was fetched above and stays usable for the deletion.
	ReleaseScriptHandle(qwHandle);
	// Back to the pool of its own kind: an expanded instance in the plain pool would be freed twice.
	if (pk->IsType(CGraphicExpandedImageInstance::Type()))
		CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(pk));
	else
		CGraphicImageInstance::Delete(pk);
	return true;
}

void InitSkillModule()
{
	PyObject* poModule = K4Py_InitModule("skill", s_akMethods);
	// Without a module object there is nothing to attach the constants to, so the function ends
	// here.
	if (!poModule)
		return;
	for (const SConstant& c_rk : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
}
