// The `nonplayer` script module: the monster table by race number, and a few questions about a
// character by its VID (answered for no character until the character manager holds some). An
// argument that cannot be read gives None, never an error.
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonNonPlayer.h"

#include "script/PythonUtils.h"

namespace
{
	// Looks a VID up in the character manager, giving null while no manager exists, so every
	// caller here tests the result. The script's int is reinterpreted as unsigned: -1 is looked up
	// as 4294967295.
	const CInstanceBase* InstanceOf(int iVID)
	{
		if (!CPythonCharacterManager::IsInstance())
			return nullptr;
		return CPythonCharacterManager::Instance().GetInstancePtr(uint32_t(iVID));
	}

	// Goes from a character to its monster table row through its virtual number. It accepts null,
	// so the result of InstanceOf can be passed straight in without a test between the two.
	const TMobTable* TableOf(const CInstanceBase* c_pkInstance)
	{
		if (!c_pkInstance || !CPythonNonPlayer::IsInstance())
			return nullptr;
		return CPythonNonPlayer::Instance().GetTable(c_pkInstance->GetVirtualNumber());
	}

	PyObject* nonplayerGetEventType(PyObject*, PyObject* poArgs)
	{
		int iVnum;
		if (!__GetTupleIntArgument(poArgs, 0, &iVnum))
			return K4Py_BuildNone();
		// Without a monster table the answer is 0, an ordinary number to the script, while None is
		// kept for an unreadable argument.
		const uint8_t c_byType = CPythonNonPlayer::IsInstance() ? CPythonNonPlayer::Instance().GetEventType(uint32_t(iVnum)) : 0;
		return K4Py_BuildValue("i", int(c_byType));
	}

	PyObject* nonplayerGetEventTypeByVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		// The VID is handed to the monster table as it is; the step from VID to character is not
		// made with InstanceOf here, unlike in the functions below.
		const uint8_t c_byType = CPythonNonPlayer::IsInstance() ? CPythonNonPlayer::Instance().GetEventTypeByVID(uint32_t(iVID)) : 0;
		return K4Py_BuildValue("i", int(c_byType));
	}

	PyObject* nonplayerGetLevelByVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		// The level comes from the table row, not from the character itself. -1 covers a missing
		// manager, character, table or row alike, so the script cannot tell these apart.
		const TMobTable* c_pkTable = TableOf(InstanceOf(iVID));
		return K4Py_BuildValue("i", c_pkTable ? int(c_pkTable->bLevel) : -1);
	}

	PyObject* nonplayerGetGradeByVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		// Read from the table row's bRank. The module constants PAWN to KING are set from the
		// MOB_RANK_ values, which lets scripts compare by name.
		const TMobTable* c_pkTable = TableOf(InstanceOf(iVID));
		return K4Py_BuildValue("i", c_pkTable ? int(c_pkTable->bRank) : -1);
	}

	PyObject* nonplayerGetMonsterName(PyObject*, PyObject* poArgs)
	{
		int iVnum;
		if (!__GetTupleIntArgument(poArgs, 0, &iVnum))
			return K4Py_BuildNone();
		const char* c_szName = CPythonNonPlayer::IsInstance() ? CPythonNonPlayer::Instance().GetMonsterName(uint32_t(iVnum)) : "";
		return LegacyTextToPyString(c_szName, -1);
	}

	PyObject* nonplayerGetRaceNumByVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		const CInstanceBase* c_pkInstance = InstanceOf(iVID);
		// This is the same virtual number that TableOf uses as its key, but no row is needed: a
		// character whose number the table lacks still gets an answer here.
		return K4Py_BuildValue("i", c_pkInstance ? int(c_pkInstance->GetVirtualNumber()) : -1);
	}

	PyObject* nonplayerGetBattleVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		const CInstanceBase* c_pkInstance = InstanceOf(iVID);
		// The number returned is the character's rank points; -1 stands for a VID without a
		// character.
		return K4Py_BuildValue("i", c_pkInstance ? int(c_pkInstance->GetRankPoints()) : -1);
	}

	PyObject* nonplayerIsVerified(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		const CInstanceBase* c_pkInstance = InstanceOf(iVID);
		// && binds tighter than ?:, so a missing character gives 0 just as an unverified one does.
		return K4Py_BuildValue("i", c_pkInstance && c_pkInstance->IsVerified() ? 1 : 0);
	}

	PyObject* nonplayerGetMaxHPByVID(PyObject*, PyObject* poArgs)
	{
		int iVID;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildNone();
		const CInstanceBase* c_pkInstance = InstanceOf(iVID);
		// A missing character gives 0 here, not the -1 of the level and grade questions.
		return K4Py_BuildValue("i", c_pkInstance ? int(c_pkInstance->GetMaxHP()) : 0);
	}

	PyObject* nonplayerLoadNonPlayerData(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildNone();
		// The script gets None whether the load ran or was skipped for want of a table, so it
		// learns nothing about success.
		if (CPythonNonPlayer::IsInstance())
			CPythonNonPlayer::Instance().LoadNonPlayerData(c_szFileName);
		return K4Py_BuildNone();
	}

	// Python keeps pointers to these entries for as long as the functions live, so the table must
	// have static storage. The row of nulls ends it and has to stay last.
	PyMethodDef s_akMethods[] = {
		{"GetEventType",      nonplayerGetEventType,      METH_VARARGS, nullptr},
		{"GetEventTypeByVID", nonplayerGetEventTypeByVID, METH_VARARGS, nullptr},
		{"GetLevelByVID",     nonplayerGetLevelByVID,     METH_VARARGS, nullptr},
		{"GetGradeByVID",     nonplayerGetGradeByVID,     METH_VARARGS, nullptr},
		{"GetMonsterName",    nonplayerGetMonsterName,    METH_VARARGS, nullptr},
		{"GetRaceNumByVID",   nonplayerGetRaceNumByVID,   METH_VARARGS, nullptr},
		{"GetBattleVID",      nonplayerGetBattleVID,      METH_VARARGS, nullptr},
		{"IsVerified",        nonplayerIsVerified,        METH_VARARGS, nullptr},
		{"GetMaxHPByVID",     nonplayerGetMaxHPByVID,     METH_VARARGS, nullptr},
		{"LoadNonPlayerData", nonplayerLoadNonPlayerData, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

// Creates the module from the method table, then adds the click event and rank constants to it. If
// the module cannot be created, nothing more is done.
void initnonplayer()
{
	PyObject* poModule = K4Py_InitModule("nonplayer", s_akMethods);
	if (!poModule)
		return;
	static const struct
	{
		const char* c_szName;
		long        lValue;
	} c_akConstants[] = {
		{"ON_CLICK_EVENT_NONE", ON_CLICK_EVENT_NONE},     {"ON_CLICK_EVENT_BATTLE", ON_CLICK_EVENT_BATTLE},
		{"ON_CLICK_EVENT_SHOP", ON_CLICK_EVENT_SHOP},     {"ON_CLICK_EVENT_TALK", ON_CLICK_EVENT_TALK},
		{"ON_CLICK_EVENT_VEHICLE", ON_CLICK_EVENT_VEHICLE},
		{"PAWN", MOB_RANK_PAWN},   {"S_PAWN", MOB_RANK_S_PAWN}, {"KNIGHT", MOB_RANK_KNIGHT},
		{"S_KNIGHT", MOB_RANK_S_KNIGHT}, {"BOSS", MOB_RANK_BOSS}, {"KING", MOB_RANK_KING},
	};
	for (const auto& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.lValue);
}
