// The systemSetting module: the option dialogs and the interface scripts read and change the
// user's settings through it. Every method works on the one CPythonSystem; none saves the file.
#include "app/PythonSystemSettingModule.h"

#include "app/PythonSystem.h"
#include "script/PythonUtils.h"

#include <climits>
#include <cmath>

namespace
{
	// Looked up again on every call and not cached, so the methods notice when the settings object
	// does not exist; the macro below turns a null result into a script exception.
	CPythonSystem* System()
	{
		return CPythonSystem::InstancePtr();
	}

// Declares the local "sys" and may return from the enclosing function, so it fits only functions
// that return PyObject* and only once per scope. It expands to several statements and must not be
// the body of an unbraced if. The methods that take arguments read them first, so a bad argument
// is reported before missing settings.
#define K4_SYSTEM_OR_FAIL()                                                     \
	CPythonSystem* sys = System();                                              \
	if (!sys)                                                                   \
		return K4Py_BuildException("systemSetting: the settings are not loaded")

	using SConfig = CPythonSystem::SConfig;

	// One flag argument: "== 1" or "non-zero" rules, decided by the caller.
	template <bool SConfig::* Field, bool OnlyOne>
	PyObject* systemSetFlag(PyObject*, PyObject* poArgs)
	{
		int value;
		if (!__GetTupleIntArgument(poArgs, 0, &value))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// With OnlyOne the value 2 switches the flag off; without it 2 switches the flag on. The
		// method table picks the rule for each setting.
		sys->GetConfig().*Field = OnlyOne ? value == 1 : value != 0;
		// Runs for every flag this template serves, not just bShowDamage, because the template
		// does not distinguish its fields; without it a damage switch would change in the record
		// but not be published to the characters.
		sys->PublishGameSwitches();
		return K4Py_BuildNone();
	}

	// The field is a template argument, so each table entry gets its own function and needs no
	// lookup by name. Scripts receive 1 or 0 as an integer.
	template <bool SConfig::* Field>
	PyObject* systemGetFlag(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetConfig().*Field ? 1 : 0);
	}

	// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. The range is tested before
	// the cast because converting a double that does not fit an int32_t is undefined in C++.
	int32_t TruncateToInt(double dValue)
	{
		// NaN and both infinities become 0, so an infinite input does not end at the limits below.
		if (!std::isfinite(dValue))
			return 0;
		if (dValue >= INT32_MAX)
			return INT32_MAX;
		if (dValue <= INT32_MIN)
			return INT32_MIN;
		return static_cast<int32_t>(dValue);
	}

	// A value outside 0..3 falls back to 0 and is not moved to the nearest limit: 4 gives 0, not
	// 3. The test comes before the cast, which would otherwise turn 256 into 0 and 257 into a
	// valid looking 1.
	uint8_t CharViewValue(int iValue)
	{
		return iValue >= 0 && iValue <= 3 ? static_cast<uint8_t>(iValue) : 0;
	}

	// The argument tuple is ignored here and in the other plain getters, so extra arguments raise
	// no error. The cast matches the "i" format, which expects an int while the record holds an
	// unsigned value.
	PyObject* systemGetWidth(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().dwWidth));
	}

	PyObject* systemGetHeight(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().dwHeight));
	}

	PyObject* systemSetInterfaceHandler(PyObject*, PyObject* poArgs)
	{
		PyObject* handler;
		if (!__GetTupleObjectArgument(poArgs, 0, &handler))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// None clears the handler, the same as calling DestroyInterfaceHandler; storing it would
		// leave the settings object holding None as if it were a real handler.
		if (handler == Py_None)
			sys->DestroyInterfaceHandler();
		else
			sys->SetInterfaceHandler(handler);
		return K4Py_BuildNone();
	}

	PyObject* systemDestroyInterfaceHandler(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		sys->DestroyInterfaceHandler();
		return K4Py_BuildNone();
	}

	// The background-loading request of an empty set of files: nothing to do.
	PyObject* systemReserveResource(PyObject*, PyObject*)
	{
		return K4Py_BuildNone();
	}

	PyObject* systemIsInterfaceConfig(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->IsInterfaceConfig() ? 1 : 0);
	}

	// Takes the window index followed by its five values, and returns None whether or not the
	// index was accepted. Only the block in memory changes here; SaveInterfaceStatus is what
	// writes it to disk.
	PyObject* systemSaveWindowStatus(PyObject*, PyObject* poArgs)
	{
		int index, v[5];
		if (!__GetTupleIntArgument(poArgs, 0, &index))
			return K4Py_BuildException();
		// The values sit at tuple positions 1 to 5, after the index. All are read into locals
		// before anything is stored, so one bad argument leaves the window's old entry whole.
		for (int i = 0; i < 5; ++i)
			if (!__GetTupleIntArgument(poArgs, i + 1, &v[i]))
				return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		sys->SaveWindowStatus(index, v[0], v[1], v[2], v[3], v[4]);	// an index outside 0..9 writes nothing
		return K4Py_BuildNone();
	}

	PyObject* systemGetWindowStatus(PyObject*, PyObject* poArgs)
	{
		int index;
		if (!__GetTupleIntArgument(poArgs, 0, &index))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		const CPythonSystem::SWindowStatus* status = sys->GetWindowStatus(index);
		// A script must test for None before unpacking, because an index outside 0..9 gives no
		// tuple at all.
		if (!status)
			return K4Py_BuildNone();
		const int32_t* v = status->aiValue;
		return K4Py_BuildValue("(iiiii)", v[0], v[1], v[2], v[3], v[4]);
	}

	PyObject* systemGetResolutionCount(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetResolutionCount());
	}

	PyObject* systemGetFrequencyCount(PyObject*, PyObject* poArgs)
	{
		int index;
		if (!__GetTupleIntArgument(poArgs, 0, &index))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetFrequencyCount(index));
	}

	// Answers from the record and not from the screen, so a mode stored by SetConfig shows up here
	// at once, whether or not the display has changed.
	PyObject* systemGetCurrentResolution(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		const SConfig& c = sys->GetConfig();
		return K4Py_BuildValue("(iii)", static_cast<int>(c.dwWidth), static_cast<int>(c.dwHeight), static_cast<int>(c.dwBPP));
	}

	PyObject* systemGetResolution(PyObject*, PyObject* poArgs)
	{
		int index;
		if (!__GetTupleIntArgument(poArgs, 0, &index))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		uint32_t width = 0, height = 0, bpp = 0;
		// Sets all three again on failure, so an unknown index always reads as (0, 0, 0) even if
		// the call had already written to some of them.
		if (!sys->GetResolution(index, &width, &height, &bpp))
			width = height = bpp = 0;
		return K4Py_BuildValue("(iii)", static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp));
	}

	// Takes the mode's index and then the index of a rate within that mode; a pair that does not
	// exist answers 0 and raises nothing.
	PyObject* systemGetFrequency(PyObject*, PyObject* poArgs)
	{
		int index, rate;
		if (!__GetTupleIntArgument(poArgs, 0, &index) || !__GetTupleIntArgument(poArgs, 1, &rate))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		uint32_t frequency = 0;
		if (!sys->GetFrequency(index, rate, &frequency))
			frequency = 0;
		return K4Py_BuildValue("i", static_cast<int>(frequency));
	}

	// The step that makes a changed record take effect. SetConfig and the volume setters below
	// only store their values, so a script calls this after them.
	PyObject* systemApplyConfig(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		sys->ApplyConfig();
		return K4Py_BuildNone();
	}

	// (resolution index, rate index, software cursor, unused, object culling, music volume,
	// voice volume, gamma, visibility): nothing changes unless the mode and its rate exist.
	PyObject* systemSetConfig(PyObject*, PyObject* poArgs)
	{
		int a[9];
		// Every one of the nine must be readable as an integer, including a[3], which is then not
		// used; a shorter argument list fails before the record is touched.
		for (int i = 0; i < 9; ++i)
			if (!__GetTupleIntArgument(poArgs, i, &a[i]))
				return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		uint32_t width, height, bpp, frequency;
		// The outputs start uninitialised and are used only when both lookups succeed. The mode is
		// checked first, so the rate is looked up only within an existing entry. A failed lookup
		// returns None just as success does, so the script cannot tell the two apart from the
		// result.
		if (!sys->GetResolution(a[0], &width, &height, &bpp) || !sys->GetFrequency(a[0], a[1], &frequency))
			return K4Py_BuildNone();
		// Starts from a copy of the current record because SetConfig replaces all of it; building
		// a fresh one would lose the settings that have no argument here, such as the saved ID,
		// the fog level and the effect flags.
		SConfig config = sys->GetConfig();
		config.dwWidth         = width;
		config.dwHeight        = height;
		config.dwBPP           = bpp;
		config.dwFrequency     = frequency;
		config.bSoftwareCursor = a[2] != 0;
		config.bObjectCulling  = a[4] != 0;
		config.fMusicVolume    = static_cast<float>(static_cast<int8_t>(a[5] & 0xFF));
		config.byVoiceVolume   = static_cast<uint8_t>(a[6] & 0xFF);
		// Stored as passed, without a range check; GetGammaFactor answers 1.0 for a level outside
		// 0..4.
		config.iGamma          = a[7];
		config.iVisibility     = a[8];
		sys->SetConfig(config);
		return K4Py_BuildNone();
	}

	// Answers 1 when the file was written and 0 when it could not be, so a failed write raises no
	// exception and the script has to look at the result.
	PyObject* systemSaveConfig(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->SaveConfig() ? 1 : 0);
	}

	// Turns the stored mode back into table indices for the option dialog. The tuple has eight
	// values while SetConfig takes nine arguments, since the unused fourth one has no counterpart:
	// from the music volume on, each position here is one lower than there.
	PyObject* systemGetConfig(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		const SConfig& c = sys->GetConfig();
		// Index 0 stands both for the first mode and for a mode that is not in the table, so 0
		// alone does not prove a match.
		int mode = sys->GetResolutionIndex(c.dwWidth, c.dwHeight, c.dwBPP);
		// Depends on the index found above: when the stored mode is missing, the rate is searched
		// among those of entry 0. The result is again 0 when no rate matches.
		int rate = sys->GetFrequencyIndex(mode, c.dwFrequency);
		return K4Py_BuildValue("(iiiifiii)", mode, rate, c.bSoftwareCursor ? 1 : 0, c.bObjectCulling ? 1 : 0,
			static_cast<double>(c.fMusicVolume), static_cast<int>(c.byVoiceVolume), c.iGamma, c.iVisibility);
	}

	PyObject* systemSetSaveID(PyObject*, PyObject* poArgs)
	{
		int flag;
		const char* id;
		// Both arguments are read before the settings are touched, so a wrong second argument does
		// not leave a new flag beside the old ID.
		if (!__GetTupleIntArgument(poArgs, 0, &flag) || !__GetTupleStringArgument(poArgs, 1, &id))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		sys->SetSaveID(flag, id);
		return K4Py_BuildNone();
	}

	PyObject* systemIsSaveID(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		// The stored integer goes out unchanged, unlike the flag getters, which reduce their
		// answer to 1 or 0.
		return K4Py_BuildValue("i", sys->GetConfig().iIsSaveID);
	}

	PyObject* systemGetSaveID(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		// The "s" format reads up to the terminating zero, so whatever fills szSaveID must keep it
		// terminated within its 20 bytes.
		return K4Py_BuildValue("s", sys->GetConfig().szSaveID);
	}

	PyObject* systemGetMusicVolume(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		// Reads the record and not the volume sink, so a volume set to 1.5 reads back as 1.5
		// straight afterwards although the sink would play it at 1.0.
		return K4Py_BuildValue("f", static_cast<double>(sys->GetConfig().fMusicVolume));
	}

	// Answers the stored grade and not the fraction that SetSoundVolumef takes: after setting 0.6
	// this gives 3.
	PyObject* systemGetSoundVolume(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().byVoiceVolume));
	}

	PyObject* systemSetMusicVolume(PyObject*, PyObject* poArgs)
	{
		float volume;
		if (!__GetTupleFloatArgument(poArgs, 0, &volume))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		sys->GetConfig().fMusicVolume = volume;	// the sound manager clamps when it is applied
		return K4Py_BuildNone();
	}

	PyObject* systemSetSoundVolumef(PyObject*, PyObject* poArgs)
	{
		float volume;
		if (!__GetTupleFloatArgument(poArgs, 0, &volume))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Scales a fraction to the grades 0..5 and cuts off the rest: 1.0 gives 5, and 0.5 gives
		// 2.5 and so 2. A script reading the grade back therefore may not get the exact fraction
		// it set.
		sys->GetConfig().byVoiceVolume = static_cast<uint8_t>(TruncateToInt(static_cast<double>(volume) * 5.0) & 0xFF);
		return K4Py_BuildNone();
	}

	PyObject* systemSetBLEffectOption(PyObject*, PyObject* poArgs)
	{
		uint8_t flag;
		bool on;
		if (!__GetTupleByteArgument(poArgs, 0, &flag) || !__GetTupleBoolArgument(poArgs, 1, &on))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// The flag is an EEffectFlag number, from 0 for EFFECT_BUFF to 10 for EFFECT_RANK. Going
		// through SetEffectOption and not writing abEffect directly keeps its bounds check,
		// without which a larger byte would write past the array.
		sys->SetEffectOption(flag, on);
		return K4Py_BuildNone();
	}

	PyObject* systemGetBLEffectOption(PyObject*, PyObject* poArgs)
	{
		uint8_t flag;
		if (!__GetTupleByteArgument(poArgs, 0, &flag))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetEffectOption(flag) ? 1 : 0);
	}

	PyObject* systemSetShopNamesRange(PyObject*, PyObject* poArgs)
	{
		uint8_t range;
		if (!__GetTupleByteArgument(poArgs, 0, &range))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Stored as it comes; the byte type is the only limit applied here.
		sys->GetConfig().byShopRange = range;
		return K4Py_BuildNone();
	}

	PyObject* systemGetShopNamesRange(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().byShopRange));
	}

	PyObject* systemSetEffectRange(PyObject*, PyObject* poArgs)
	{
		int range;
		if (!__GetTupleIntArgument(poArgs, 0, &range))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Clamps to the nearest limit: -5 becomes 0 and 350 becomes 200.
		sys->GetConfig().iEffectRange = range < 0 ? 0 : range > 200 ? 200 : range;
		return K4Py_BuildNone();
	}

	PyObject* systemGetEffectRange(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetConfig().iEffectRange);
	}

	// Shared by byCharViewRange and byCharViewMax, so both follow the same rule for values outside
	// 0..3. The two are stored independently; nothing here compares one with the other.
	template <uint8_t SConfig::* Field>
	PyObject* systemSetCharView(PyObject*, PyObject* poArgs)
	{
		int value;
		if (!__GetTupleIntArgument(poArgs, 0, &value))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		sys->GetConfig().*Field = CharViewValue(value);
		return K4Py_BuildNone();
	}

	template <uint8_t SConfig::* Field>
	PyObject* systemGetByte(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().*Field));
	}

	// Hands out the field as stored, so any range limit has to be applied where the value is
	// written.
	template <int32_t SConfig::* Field>
	PyObject* systemGetInt(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetConfig().*Field);
	}

	PyObject* systemSetShadowLevel(PyObject*, PyObject* poArgs)
	{
		int level;
		if (!__GetTupleIntArgument(poArgs, 0, &level))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Zero and negative levels are ignored without an error and the old level stays. The upper
		// limit is left to SetShadowLevel, which is also why the field is not written directly.
		if (level > 0)
			sys->SetShadowLevel(level);
		return K4Py_BuildNone();
	}

	PyObject* systemSetAntiAlias(PyObject*, PyObject* poArgs)
	{
		int value;
		if (!__GetTupleIntArgument(poArgs, 0, &value))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Rounds down to a supported level: 1 gives 0, 3 gives 2 and 8 gives 4. Negative values
		// give 0.
		sys->GetConfig().iAntiAlias = value >= 4 ? 4 : value >= 2 ? 2 : 0;
		// Without this mark the choice would be lost at the next start, because ANTI_ALIAS is
		// written to the file only when it is set. It is set even when the chosen level is 0, so
		// switching it off is remembered too.
		sys->GetConfig().bAntiAliasChosen = true;
		return K4Py_BuildNone();
	}

	PyObject* systemGetToastMask(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(sys->GetConfig().dwToastMask));
	}

	PyObject* systemSetToastMask(PyObject*, PyObject* poArgs)
	{
		int mask;
		if (!__GetTupleIntArgument(poArgs, 0, &mask))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// Keeps the low 12 bits and drops the others silently: 0x1003 is stored as 0x003, and -1
		// switches on all twelve.
		sys->GetConfig().dwToastMask = static_cast<uint32_t>(mask) & 0xFFFu;
		return K4Py_BuildNone();
	}

	PyObject* systemGetGraphicOption(PyObject*, PyObject* poArgs)
	{
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// An unknown name answers -1 and raises nothing, so a script can use this to find out
		// whether an option exists.
		return K4Py_BuildValue("i", sys->GetGraphicOption(name));
	}

	PyObject* systemGetGraphicReset(PyObject*, PyObject*)
	{
		K4_SYSTEM_OR_FAIL();
		return K4Py_BuildValue("i", sys->GetGraphicReset());
	}

	PyObject* systemSetGraphicOption(PyObject*, PyObject* poArgs)
	{
		const char* name;
		int value;
		if (!__GetTupleStringArgument(poArgs, 0, &name) || !__GetTupleIntArgument(poArgs, 1, &value))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// SetGraphicOption finds the field by name in any letter case and clamps the value to that
		// option's own maximum, so no range needs checking here.
		sys->SetGraphicOption(name, value);
		return K4Py_BuildNone();
	}

	PyObject* systemSetFogLevel(PyObject*, PyObject* poArgs)
	{
		int level;
		if (!__GetTupleIntArgument(poArgs, 0, &level))
			return K4Py_BuildException();
		K4_SYSTEM_OR_FAIL();
		// The 0..2 limit lives in SetFogLevel; writing iFogLevel directly from here would bypass
		// it.
		sys->SetFogLevel(level);
		return K4Py_BuildNone();
	}

	// The platform features of phones and other systems: this client answers fixed values.
	PyObject* systemNothing(PyObject*, PyObject*)
	{
		// A pending Python exception must not accompany a successful result, or the interpreter
		// would report it at some unrelated later point. The arguments are not looked at, so any
		// call succeeds.
		PyErr_Clear();
		return K4Py_BuildNone();
	}

	// Serves PopNotifyReply and GetScreenRecordResult. The answer is a string and not None, so a
	// script can use string operations on it without a test.
	PyObject* systemEmptyText(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("s", "");
	}

	// Serves the battery, signal and notification state queries with a number, so scripts can
	// compare the answer without first testing for None.
	PyObject* systemMinusOne(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("i", -1);
	}

	// The name is read only to reject a call with a wrong argument; a correct call answers -1
	// whatever the name is.
	PyObject* systemShareImage(PyObject*, PyObject* poArgs)
	{
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		return K4Py_BuildValue("i", -1);
	}

	// Checks its argument in the same way as ShareImage, and the mode has no influence on the
	// answer.
	PyObject* systemScreenRecord(PyObject*, PyObject* poArgs)
	{
		int mode;
		if (!__GetTupleIntArgument(poArgs, 0, &mode))
			return K4Py_BuildException();
		return K4Py_BuildValue("i", -1);
	}

	// Answers 0, not the -1 of the neighbouring stubs, so the shared systemMinusOne cannot replace
	// it.
	PyObject* systemOpenNotificationSettings(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("i", 0);
	}

	// The names are what scripts call, so changing a spelling, even the small first letter of
	// isSaveID, breaks them. The interpreter keeps pointers into this table, so it must live as
	// long as the module does, and the all-null entry must stay last because it marks the end.
	// SetViewChatFlag, SetAlwaysShowNameFlag, SetShowDamageFlag and SetShowSalesTextFlag accept
	// only 1 as on; the setters from SetPic to SetOutLine that use the flag template accept any
	// non-zero value.
	PyMethodDef s_akMethods[] = {
		{"GetWidth",                 systemGetWidth,                 METH_VARARGS, nullptr},
		{"GetHeight",                systemGetHeight,                METH_VARARGS, nullptr},
		{"SetInterfaceHandler",      systemSetInterfaceHandler,      METH_VARARGS, nullptr},
		{"DestroyInterfaceHandler",  systemDestroyInterfaceHandler,  METH_VARARGS, nullptr},
		{"ReserveResource",          systemReserveResource,          METH_VARARGS, nullptr},
		{"isInterfaceConfig",        systemIsInterfaceConfig,        METH_VARARGS, nullptr},
		{"SaveWindowStatus",         systemSaveWindowStatus,         METH_VARARGS, nullptr},
		{"GetWindowStatus",          systemGetWindowStatus,          METH_VARARGS, nullptr},
		{"GetResolutionCount",       systemGetResolutionCount,       METH_VARARGS, nullptr},
		{"GetFrequencyCount",        systemGetFrequencyCount,        METH_VARARGS, nullptr},
		{"GetCurrentResolution",     systemGetCurrentResolution,     METH_VARARGS, nullptr},
		{"GetResolution",            systemGetResolution,            METH_VARARGS, nullptr},
		{"GetFrequency",             systemGetFrequency,             METH_VARARGS, nullptr},
		{"ApplyConfig",              systemApplyConfig,              METH_VARARGS, nullptr},
		{"SetConfig",                systemSetConfig,                METH_VARARGS, nullptr},
		{"SaveConfig",               systemSaveConfig,               METH_VARARGS, nullptr},
		{"GetConfig",                systemGetConfig,                METH_VARARGS, nullptr},
		{"SetSaveID",                systemSetSaveID,                METH_VARARGS, nullptr},
		{"isSaveID",                 systemIsSaveID,                 METH_VARARGS, nullptr},
		{"GetSaveID",                systemGetSaveID,                METH_VARARGS, nullptr},
		{"GetMusicVolume",           systemGetMusicVolume,           METH_VARARGS, nullptr},
		{"GetSoundVolume",           systemGetSoundVolume,           METH_VARARGS, nullptr},
		{"SetMusicVolume",           systemSetMusicVolume,           METH_VARARGS, nullptr},
		{"SetSoundVolumef",          systemSetSoundVolumef,          METH_VARARGS, nullptr},
		{"IsSoftwareCursor",         systemGetFlag<&SConfig::bSoftwareCursor>, METH_VARARGS, nullptr},
		{"SetViewChatFlag",          systemSetFlag<&SConfig::bViewChat, true>, METH_VARARGS, nullptr},
		{"IsViewChat",               systemGetFlag<&SConfig::bViewChat>,       METH_VARARGS, nullptr},
		{"SetAlwaysShowNameFlag",    systemSetFlag<&SConfig::bAlwaysShowName, true>, METH_VARARGS, nullptr},
		{"IsAlwaysShowName",         systemGetFlag<&SConfig::bAlwaysShowName>,       METH_VARARGS, nullptr},
		{"SetShowDamageFlag",        systemSetFlag<&SConfig::bShowDamage, true>,     METH_VARARGS, nullptr},
		{"IsShowDamage",             systemGetFlag<&SConfig::bShowDamage>,           METH_VARARGS, nullptr},
		{"SetShowSalesTextFlag",     systemSetFlag<&SConfig::bShowSalesText, true>,  METH_VARARGS, nullptr},
		{"IsShowSalesText",          systemGetFlag<&SConfig::bShowSalesText>,        METH_VARARGS, nullptr},
		{"SetBLEffectOption",        systemSetBLEffectOption,        METH_VARARGS, nullptr},
		{"GetBLEffectOption",        systemGetBLEffectOption,        METH_VARARGS, nullptr},
		{"SetShopNamesRange",        systemSetShopNamesRange,        METH_VARARGS, nullptr},
		{"GetShopNamesRange",        systemGetShopNamesRange,        METH_VARARGS, nullptr},
		{"SetEffectRange",           systemSetEffectRange,           METH_VARARGS, nullptr},
		{"GetEffectRange",           systemGetEffectRange,           METH_VARARGS, nullptr},
		{"SetCharViewRange",         systemSetCharView<&SConfig::byCharViewRange>, METH_VARARGS, nullptr},
		{"GetCharViewRange",         systemGetByte<&SConfig::byCharViewRange>,     METH_VARARGS, nullptr},
		{"SetCharViewMax",           systemSetCharView<&SConfig::byCharViewMax>,   METH_VARARGS, nullptr},
		{"GetCharViewMax",           systemGetByte<&SConfig::byCharViewMax>,       METH_VARARGS, nullptr},
		{"GetShadowLevel",           systemGetInt<&SConfig::iShadowLevel>,         METH_VARARGS, nullptr},
		{"SetShadowLevel",           systemSetShadowLevel,           METH_VARARGS, nullptr},
		{"GetAntiAlias",             systemGetInt<&SConfig::iAntiAlias>,           METH_VARARGS, nullptr},
		{"SetAntiAlias",             systemSetAntiAlias,             METH_VARARGS, nullptr},
		{"GetToastMask",             systemGetToastMask,             METH_VARARGS, nullptr},
		{"GetGraphicOption",         systemGetGraphicOption,         METH_VARARGS, nullptr},
		{"GetGraphicReset",          systemGetGraphicReset,          METH_VARARGS, nullptr},
		{"SetGraphicOption",         systemSetGraphicOption,         METH_VARARGS, nullptr},
		{"Vibrate",                  systemNothing,                  METH_VARARGS, nullptr},
		{"GameNotify",               systemNothing,                  METH_VARARGS, nullptr},
		{"PopNotifyReply",           systemEmptyText,                METH_VARARGS, nullptr},
		{"GetBatteryState",          systemMinusOne,                 METH_VARARGS, nullptr},
		{"GetSignalState",           systemMinusOne,                 METH_VARARGS, nullptr},
		{"GetNotificationState",     systemMinusOne,                 METH_VARARGS, nullptr},
		{"OpenNotificationSettings", systemOpenNotificationSettings, METH_VARARGS, nullptr},
		{"ShareImage",               systemShareImage,               METH_VARARGS, nullptr},
		{"ScreenRecord",             systemScreenRecord,             METH_VARARGS, nullptr},
		{"GetScreenRecordResult",    systemEmptyText,                METH_VARARGS, nullptr},
		{"SetToastMask",             systemSetToastMask,             METH_VARARGS, nullptr},
		{"SetPic",                   systemSetFlag<&SConfig::bPickup, false>,  METH_VARARGS, nullptr},
		{"GetPic",                   systemGetFlag<&SConfig::bPickup>,         METH_VARARGS, nullptr},
		{"SetNight",                 systemSetFlag<&SConfig::bNight, false>,   METH_VARARGS, nullptr},
		{"GetNight",                 systemGetFlag<&SConfig::bNight>,          METH_VARARGS, nullptr},
		{"SetSnow",                  systemSetFlag<&SConfig::bSnow, false>,    METH_VARARGS, nullptr},
		{"GetSnow",                  systemGetFlag<&SConfig::bSnow>,           METH_VARARGS, nullptr},
		{"SetFogLevel",              systemSetFogLevel,              METH_VARARGS, nullptr},
		{"GetFogLevel",              systemGetInt<&SConfig::iFogLevel>,        METH_VARARGS, nullptr},
		{"SetPremium",               systemSetFlag<&SConfig::bPremium, false>, METH_VARARGS, nullptr},
		{"GetPremium",               systemGetFlag<&SConfig::bPremium>,        METH_VARARGS, nullptr},
		{"SetNotify",                systemSetFlag<&SConfig::bNotify, false>,  METH_VARARGS, nullptr},
		{"GetNotify",                systemGetFlag<&SConfig::bNotify>,         METH_VARARGS, nullptr},
		{"SetOutLine",               systemSetFlag<&SConfig::bOutline, false>, METH_VARARGS, nullptr},
		{"GetOutLine",               systemGetFlag<&SConfig::bOutline>,        METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

// Registers the methods and then the window constants. The settings object need not exist yet,
// because it is looked up only when a method is called.
void initsystemSetting()
{
	PyObject* module = K4Py_InitModule("systemSetting", s_akMethods);
	// Without a module there is nothing to attach the constants to.
	if (!module)
		return;
	// These are the indices SaveWindowStatus and GetWindowStatus take, from 0 for WINDOW_STATUS to
	// 9 for WINDOW_CHAT. Taking them from the enum keeps scripts and the window block in step; a
	// window added to the enum needs its own line here to be visible to scripts.
	static const struct { const char* c_szName; int iValue; } c_akConstants[] = {
		{"WINDOW_STATUS",    CPythonSystem::WINDOW_STATUS},
		{"WINDOW_INVENTORY", CPythonSystem::WINDOW_INVENTORY},
		{"WINDOW_ABILITY",   CPythonSystem::WINDOW_ABILITY},
		{"WINDOW_SOCIETY",   CPythonSystem::WINDOW_SOCIETY},
		{"WINDOW_JOURNAL",   CPythonSystem::WINDOW_JOURNAL},
		{"WINDOW_COMMAND",   CPythonSystem::WINDOW_COMMAND},
		{"WINDOW_QUICK",     CPythonSystem::WINDOW_QUICK},
		{"WINDOW_GAUGE",     CPythonSystem::WINDOW_GAUGE},
		{"WINDOW_MINIMAP",   CPythonSystem::WINDOW_MINIMAP},
		{"WINDOW_CHAT",      CPythonSystem::WINDOW_CHAT},
	};
	for (const auto& constant : c_akConstants)
		PyModule_AddIntConstant(module, constant.c_szName, constant.iValue);
}
