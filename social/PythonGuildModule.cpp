// The `guild` script module, 35 methods in table order and 5 constants. Arguments are read by
// position; a missing or mistyped one makes the method return None without acting, except
// GetGuildName (the player's guild name) and GetEnemyGuildName (""). Indices outside their lists
// answer the neutral values of each method.
#include "social/PythonGuildModule.h"

#include "script/PythonUtils.h"
#include "social/PythonGuild.h"

#include <cstring>
#include <string>

namespace
{
	// Looked up at each use rather than kept, and null while no CPythonGuild exists, so every
	// caller tests it before following the pointer.
	CPythonGuild* Guild() { return CPythonGuild::IsInstance() ? &CPythonGuild::Instance() : nullptr; }

	PyObject* None() { return K4Py_BuildException(); }
	// "L" takes a 64-bit value, so an unsigned 32-bit id or amount reaches the script positive:
	// 4294967295 stays 4294967295 instead of turning into -1.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }
	// The text goes out by pointer and length, so its end doesn't depend on a terminating zero.
	PyObject* Str(const std::string& c_rstr) { return K4Py_BuildValue("s#", c_rstr.data(), int(c_rstr.size())); }

	// Reads position 0 only. On false the caller picks its own fallback, mostly None.
	bool Arg(PyObject* poArgs, int& ri) { return __GetTupleIntArgument(poArgs, 0, &ri); }

	// What no guild answers: an empty record.
	const CPythonGuild::SGuildInfo& Info()
	{
		static const CPythonGuild::SGuildInfo s_kNone;
		return Guild() ? Guild()->GetGuildInfo() : s_kNone;
	}

	// Like Info(), this never yields null: without a guild it refers to a static default record,
	// which outlives the call, so getters can read fields without a test of their own.
	const CPythonGuild::SGuildSkillData& Skill()
	{
		static const CPythonGuild::SGuildSkillData s_kNone;
		return Guild() ? Guild()->GetGuildSkill() : s_kNone;
	}

	// A getter without arguments.
	template <long long (*Value)()>
	PyObject* Getter(PyObject*, PyObject*)
	{
		// The value function is a template argument, so each table entry gets its own function
		// with the signature Python expects. The argument tuple is ignored, and extra arguments do
		// no harm.
		return Int(Value());
	}

	// These functions feed Getter. Those that call the guild object test Guild() themselves and
	// answer 0 without one; those that read a plain field go through Info() or Skill() and need no
	// test.
	long long Enabled()        { return Guild() ? Guild()->IsEnabled() : 0; }
	long long GuildID()        { return Info().dwGuildID; }
	long long HasLand()        { return Info().dwHasLand; }
	long long Money()          { return Info().dwGuildMoney; }
	long long CommentCount()   { return Guild() ? (long long)Guild()->GetCommentCount() : 0; }
	long long Level()          { return Info().dwGuildLevel; }
	long long LevelSummary()   { return Guild() ? Guild()->GetMemberLevelSummary() : 0; }
	long long LevelAverage()   { return Guild() ? Guild()->GetMemberLevelAverage() : 0; }
	long long OfferSummary()   { return Guild() ? Guild()->GetMemberExperienceSummary() : 0; }
	long long SkillPoint()     { return Skill().bySkillPoint; }
	long long MemberCount()    { return Guild() ? (long long)Guild()->GetMemberCount() : 0; }

	// The caller supplies the fallback, because the unknown name differs: "Noname" for
	// GetGuildName, an empty text for an enemy slot. It serves both for a missing guild object and
	// for a failed lookup.
	std::string NameOf(uint32_t dwGuildID, const char* c_szUnknown)
	{
		std::string strName;
		if (!Guild() || !Guild()->GetGuildNameByID(dwGuildID, &strName))
			strName = c_szUnknown;
		return strName;
	}

	PyObject* guildGuildIDToMarkID(PyObject*, PyObject* poArgs)
	{
		int iGuildID = 0;
		if (!Arg(poArgs, iGuildID))
			return None();
		// Goes through AbstractGuild() and not Guild(), so there is no null test here.
		// CPythonGuild answers -1 for a guild without a mark, and the two methods below accept
		// that negative id.
		return Int(AbstractGuild().GetMarkID(uint32_t(iGuildID)));
	}

	// A mark id packs an image number and a place within that image, 1280 marks to an image. Id
	// 3000 lies in image 3000 / 1280 = 2 at index 3000 % 1280 = 440, which GetMarkIndexByMarkID
	// returns. Both methods must use the same divisor.
	PyObject* guildGetMarkImageFilenameByMarkID(PyObject*, PyObject* poArgs)
	{
		int iMarkID = 0;
		if (!Arg(poArgs, iMarkID))
			return None();
		std::string strFileName;
		// The sign is tested before the cast: -1 would become 4294967295 and ask for image
		// 3355443. Clearing the string drops whatever a failed lookup may have left in it.
		if (iMarkID < 0 || !AbstractGuild().GetMarkImageFileName(uint32_t(iMarkID) / 1280, &strFileName))
			strFileName.clear();
		return Str(strFileName);
	}

	PyObject* guildGetMarkIndexByMarkID(PyObject*, PyObject* poArgs)
	{
		int iMarkID = 0;
		if (!Arg(poArgs, iMarkID))
			return None();
		// The remainder keeps the sign in C++, so -1 % 1280 would be -1; negative ids answer 0
		// instead. Since 0 is also the index of a real mark, a script has to check the id itself
		// to tell "no mark" apart.
		return Int(iMarkID < 0 ? 0 : iMarkID % 1280);
	}

	PyObject* guildGetGuildName(PyObject*, PyObject* poArgs)
	{
		int iGuildID = 0;
		if (!Arg(poArgs, iGuildID))
			return Str(Info().szGuildName);
		return Str(NameOf(uint32_t(iGuildID), "Noname"));
	}

	PyObject* guildGetGuildMasterName(PyObject*, PyObject*)
	{
		// The master is known by PID only and the name comes from the member list, so the answer
		// is "Noname" as long as that list has no entry with this PID.
		const CPythonGuild::SGuildMember* c_pk = Guild() ? Guild()->GetMemberDataPtrByPID(Info().dwMasterPID) : nullptr;
		return Str(c_pk ? c_pk->strName : "Noname");
	}

	PyObject* guildGetEnemyGuildName(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!Arg(poArgs, iSlot) || !Guild())
			return Str("");
		// The slot is handed on without a range check here. An id of 0 counts as an empty slot and
		// gives an empty text without a name lookup.
		const uint32_t c_dwID = Guild()->GetEnemyGuildID(iSlot);
		return Str(c_dwID ? NameOf(c_dwID, "") : "");
	}

	PyObject* guildGetGuildBoardCommentData(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		// A negative index is refused before the cast, which would turn -1 into the largest
		// size_t. The upper end is left to GetBoardCommentPtr, whose null leads to the placeholder
		// tuple.
		const CPythonGuild::SGuildBoardComment* c_pk = Guild() && iIndex >= 0 ? Guild()->GetBoardCommentPtr(size_t(iIndex)) : nullptr;
		if (!c_pk)
			return K4Py_BuildValue("(iss)", 0, "Noname", "Noname");
		return K4Py_BuildValue("(Ls#s#)", (long long)c_pk->dwCommentID, c_pk->strWriter.data(), int(c_pk->strWriter.size()),
		                       c_pk->strText.data(), int(c_pk->strText.size()));
	}

	PyObject* guildGetGuildExperience(PyObject*, PyObject*)
	{
		uint32_t dwNeed = 0;
		// The requirement depends on the level alone and needs no guild object. A level without an
		// entry gives (0, 0).
		if (!CPythonGuild::GetLevelExperience(Info().dwGuildLevel, &dwNeed))
			return K4Py_BuildValue("(ii)", 0, 0);
		const long long c_llExp = Info().dwCurrentExperience;
		// The second value is what is still missing, not the total: with 300 gathered of 1000 the
		// script gets (300, 700). The subtraction is done in signed 64 bits, so 1200 of 1000 gives
		// -200 rather than wrapping to a huge number.
		return K4Py_BuildValue("(LL)", c_llExp, (long long)dwNeed - c_llExp);
	}

	// Both numbers come from the guild record. GetMemberCount asks the guild object for its count
	// instead, so the two need not agree.
	PyObject* guildGetGuildMemberCount(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("(LL)", (long long)Info().dwCurrentMemberCount, (long long)Info().dwMaxMemberCount);
	}

	PyObject* guildGetDragonPowerPoint(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("(ii)", int(Skill().wGuildPoint), int(Skill().wMaxGuildPoint));
	}

	// Takes the skill's index directly, whereas GetSkillLevel below takes a skill number and
	// translates it first.
	PyObject* guildGetGuildSkillLevel(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		return Int(Guild() ? Guild()->GetSkillLevelByIndex(iIndex) : 0);
	}

	PyObject* guildGetSkillLevel(PyObject*, PyObject* poArgs)
	{
		int iSkill = 0;
		if (!Arg(poArgs, iSkill))
			return None();
		int32_t iIndex = 0;
		// The translation exists only after SetSkillIndex has registered the skill. An
		// unregistered skill answers 0, the same as a level of 0.
		if (!CPythonGuild::GetSkillIndex(uint32_t(iSkill), &iIndex))
			return Int(0);
		return Int(Guild() ? Guild()->GetSkillLevelByIndex(iIndex) : 0);
	}

	PyObject* guildSetSkillIndex(PyObject*, PyObject* poArgs)
	{
		int iSkill = 0, iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSkill) || !__GetTupleIntArgument(poArgs, 1, &iIndex))
			return None();
		// Both arguments have been read by now, so a bad second one registers nothing. The table
		// is static to the class, so scripts can fill it before a guild object exists.
		CPythonGuild::SetSkillIndex(uint32_t(iSkill), iIndex);
		return None();
	}

	PyObject* guildGetSkillIndex(PyObject*, PyObject* poArgs)
	{
		int iSkill = 0;
		if (!Arg(poArgs, iSkill))
			return None();
		int32_t iIndex = 0;
		// 0 stands for an unregistered skill as well as for a registered index of 0.
		return Int(CPythonGuild::GetSkillIndex(uint32_t(iSkill), &iIndex) ? iIndex : 0);
	}

	const CPythonGuild::SGuildGradeData* Grade(int iGrade)
	{
		// The range is checked before narrowing to uint8_t; otherwise 256 would silently read
		// grade 0 and 257 grade 1.
		return Guild() && iGrade >= 0 && iGrade <= 255 ? Guild()->GetGradeDataPtr(uint8_t(iGrade)) : nullptr;
	}

	PyObject* guildGetGradeData(PyObject*, PyObject* poArgs)
	{
		int iGrade = 0;
		if (!Arg(poArgs, iGrade))
			return None();
		const CPythonGuild::SGuildGradeData* c_pk = Grade(iGrade);
		if (!c_pk)
			return K4Py_BuildValue("(si)", "?", 0);
		return K4Py_BuildValue("(s#i)", c_pk->strName.data(), int(c_pk->strName.size()), int(c_pk->byAuthorityFlag));
	}

	PyObject* guildGetGradeName(PyObject*, PyObject* poArgs)
	{
		int iGrade = 0;
		if (!Arg(poArgs, iGrade))
			return None();
		const CPythonGuild::SGuildGradeData* c_pk = Grade(iGrade);
		return Str(c_pk ? c_pk->strName : "?");
	}

	// Shared by the three methods that take a list position. Null means no guild, a negative index
	// or no member there, and each caller turns it into its own answer.
	const CPythonGuild::SGuildMember* Member(int iIndex)
	{
		return Guild() && iIndex >= 0 ? Guild()->GetMemberDataPtrByIndex(size_t(iIndex)) : nullptr;
	}

	PyObject* guildGetMemberData(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		const CPythonGuild::SGuildMember* c_pk = Member(iIndex);
		// The placeholder has the same eight places as the real tuple, so a script can unpack
		// either one. A PID of -1 marks it, as in MemberIndexToPID.
		if (!c_pk)
			return K4Py_BuildValue("(isiiiiii)", -1, "", 0, 0, 0, 0, 0, 0);
		return K4Py_BuildValue("(Ls#iiiLii)", (long long)c_pk->dwPID, c_pk->strName.data(), int(c_pk->strName.size()),
		                       int(c_pk->byGrade), int(c_pk->byJob), int(c_pk->byLevel), (long long)c_pk->dwOffer,
		                       int(c_pk->byGeneralFlag), int(c_pk->byTournamentFlag));
	}

	PyObject* guildMemberIndexToPID(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		const CPythonGuild::SGuildMember* c_pk = Member(iIndex);
		return Int(c_pk ? (long long)c_pk->dwPID : -1);
	}

	// The argument is a position in the member list, not a PID.
	PyObject* guildIsMember(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		return Int(Member(iIndex) ? 1 : 0);
	}

	PyObject* guildIsMemberByName(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return None();
		return Int(Guild() && Guild()->GetMemberDataPtrByName(c_szName) ? 1 : 0);
	}

	PyObject* guildMainPlayerHasAuthority(PyObject*, PyObject* poArgs)
	{
		int iBits = 0;
		if (!Arg(poArgs, iBits))
			return None();
		// Only the low eight bits of the argument arrive: 257 is asked as 1.
		return Int(Guild() && Guild()->MainPlayerHasAuthority(uint8_t(iBits)) ? 1 : 0);
	}

	PyObject* guildGetGuildWarDataResult(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!Arg(poArgs, iIndex))
			return None();
		const CPythonGuild::SGuildWarRankingRecord* c_pk = Guild() && iIndex >= 0 ? Guild()->GetWarRankingPtr(size_t(iIndex)) : nullptr;
		if (!c_pk)
			return K4Py_BuildValue("(iisiiii)", 0, 0, "", 0, 0, 0, 0);
		// The packed record is read through copies.
		CPythonGuild::SGuildWarRankingRecord kRecord;
		// memcpy makes no demand on the alignment of the source, and the numbers then go on
		// through aligned local arrays instead of references into the packed record.
		std::memcpy(&kRecord, c_pk, sizeof(kRecord));
		const uint32_t c_adw[3] = {kRecord.adwValue[0], kRecord.adwValue[1], kRecord.adwValue[2]};
		const uint16_t c_aw[3]  = {kRecord.awValue[0], kRecord.awValue[1], kRecord.awValue[2]};
		// Seven values in the order of the placeholder above. The name goes out as "s", so it has
		// to be zero-terminated within the record.
		return K4Py_BuildValue("(LisLiii)", (long long)c_adw[0], int(kRecord.byValue), kRecord.szGuildName, (long long)c_adw[2],
		                       int(c_aw[0]), int(c_aw[1]), int(c_aw[2]));
	}

	PyObject* guildDestroy(PyObject*, PyObject*)
	{
		if (Guild())
			Guild()->Destroy();
		// Runs even without a guild object, since the table belongs to the class. Afterwards
		// GetSkillLevel and GetSkillIndex answer 0 until scripts call SetSkillIndex again.
		CPythonGuild::ClearSkillIndices();
		return None();
	}

	// Python keeps pointers into this table, so it must live as long as the module. The null entry
	// ends it and has to stay last. METH_VARARGS throughout means each function receives a tuple,
	// even when called without arguments.
	PyMethodDef s_akMethods[] =
	{
		{"IsGuildEnable",                Getter<Enabled>,                   METH_VARARGS, nullptr},
		{"GuildIDToMarkID",              guildGuildIDToMarkID,              METH_VARARGS, nullptr},
		{"GetMarkImageFilenameByMarkID", guildGetMarkImageFilenameByMarkID, METH_VARARGS, nullptr},
		{"GetMarkIndexByMarkID",         guildGetMarkIndexByMarkID,         METH_VARARGS, nullptr},
		{"GetGuildID",                   Getter<GuildID>,                   METH_VARARGS, nullptr},
		{"HasGuildLand",                 Getter<HasLand>,                   METH_VARARGS, nullptr},
		{"GetGuildName",                 guildGetGuildName,                 METH_VARARGS, nullptr},
		{"GetGuildMasterName",           guildGetGuildMasterName,           METH_VARARGS, nullptr},
		{"GetEnemyGuildName",            guildGetEnemyGuildName,            METH_VARARGS, nullptr},
		{"GetGuildMoney",                Getter<Money>,                     METH_VARARGS, nullptr},
		{"GetGuildBoardCommentCount",    Getter<CommentCount>,              METH_VARARGS, nullptr},
		{"GetGuildBoardCommentData",     guildGetGuildBoardCommentData,     METH_VARARGS, nullptr},
		{"GetGuildLevel",                Getter<Level>,                     METH_VARARGS, nullptr},
		{"GetGuildExperience",           guildGetGuildExperience,           METH_VARARGS, nullptr},
		{"GetGuildMemberCount",          guildGetGuildMemberCount,          METH_VARARGS, nullptr},
		{"GetGuildMemberLevelSummary",   Getter<LevelSummary>,              METH_VARARGS, nullptr},
		{"GetGuildMemberLevelAverage",   Getter<LevelAverage>,              METH_VARARGS, nullptr},
		{"GetGuildExperienceSummary",    Getter<OfferSummary>,              METH_VARARGS, nullptr},
		{"GetGuildSkillPoint",           Getter<SkillPoint>,                METH_VARARGS, nullptr},
		{"GetDragonPowerPoint",          guildGetDragonPowerPoint,          METH_VARARGS, nullptr},
		{"GetGuildSkillLevel",           guildGetGuildSkillLevel,           METH_VARARGS, nullptr},
		{"GetSkillLevel",                guildGetSkillLevel,                METH_VARARGS, nullptr},
		{"GetSkillMaxLevelNew",          guildGetSkillLevel,                METH_VARARGS, nullptr},
		{"SetSkillIndex",                guildSetSkillIndex,                METH_VARARGS, nullptr},
		{"GetSkillIndex",                guildGetSkillIndex,                METH_VARARGS, nullptr},
		{"GetGradeData",                 guildGetGradeData,                 METH_VARARGS, nullptr},
		{"GetGradeName",                 guildGetGradeName,                 METH_VARARGS, nullptr},
		{"GetMemberCount",               Getter<MemberCount>,               METH_VARARGS, nullptr},
		{"GetMemberData",                guildGetMemberData,                METH_VARARGS, nullptr},
		{"MemberIndexToPID",             guildMemberIndexToPID,             METH_VARARGS, nullptr},
		{"IsMember",                     guildIsMember,                     METH_VARARGS, nullptr},
		{"IsMemberByName",               guildIsMemberByName,               METH_VARARGS, nullptr},
		{"MainPlayerHasAuthority",       guildMainPlayerHasAuthority,       METH_VARARGS, nullptr},
		{"GetGuildWarDataResult",        guildGetGuildWarDataResult,        METH_VARARGS, nullptr},
		{"Destroy",                      guildDestroy,                      METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// A script-visible name with its value, added to the module once at start.
	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	const SConstant c_akConstants[] =
	{
		{"AUTH_ADD_MEMBER",            CPythonGuild::AUTH_ADD_MEMBER},
		{"AUTH_REMOVE_MEMBER",         CPythonGuild::AUTH_REMOVE_MEMBER},
		{"AUTH_NOTICE",                CPythonGuild::AUTH_NOTICE},
		{"AUTH_SKILL",                 CPythonGuild::AUTH_SKILL},
		{"ENEMY_GUILD_SLOT_MAX_COUNT", CPythonGuild::ENEMY_GUILD_SLOT_MAX_COUNT},
	};
}

void InitGuildModule()
{
	// Python must be initialised before this call. The constants need the module object, so a
	// failed creation leaves them out.
	PyObject* poModule = K4Py_InitModule("guild", s_akMethods);
	if (!poModule)
		return;
	for (const SConstant& c_rk : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
}
