// The `effect` script module. Arguments are read by position; a missing or mistyped one makes
// the method return None without doing anything (the pending error is cleared).
#include "effect/PythonEffectModule.h"

#include "effect/EffectManager.h"
#include "effect/EffectCharacterSource.h"
#include "effect/EffectFlyingRegistry.h"
#include "graphics/GraphicMath.h"

#include "script/PythonUtils.h"

namespace
{
	// Yields null while the effect manager singleton does not exist. The methods that go through
	// it test for that, so a script call made then does no work instead of reaching for a missing
	// manager.
	CEffectManager* Effects() { return CEffectManager::IsInstance() ? &CEffectManager::Instance() : nullptr; }

	PyObject* effectRegisterEffect(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		// The result of the registration is dropped and None comes back in every case, so a script
		// cannot tell from this call whether the effect was registered.
		if (CEffectManager* pkEffects = Effects())
			pkEffects->RegisterEffect(c_szFileName, false, false);
		return K4Py_BuildNone();
	}

	// At the selected character, else the main one, else the origin; the name is not registered.
	PyObject* effectCreateEffect(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName))
			return K4Py_BuildException();
		CEffectManager* pkEffects = Effects();
		// Without a manager the answer is 0, whereas effectCreateEffectAtPosition answers -1, so a
		// script cannot use one failure test for both.
		if (!pkEffects)
			return K4Py_BuildValue("i", 0);
		SVector3                v3Position(0.0f, 0.0f, 0.0f);
		IEffectCharacterSource& rkCharacters = EffectCharacterSource();
		// The main character is asked only when the selected one gives no position. When both
		// calls fail the vector is set to the origin again, whatever they may have left in it.
		if (!rkCharacters.GetSelectedCharacterPosition(&v3Position) && !rkCharacters.GetMainCharacterPosition(&v3Position))
			v3Position = SVector3(0.0f, 0.0f, 0.0f);
		const uint32_t c_dwIndex = pkEffects->CreateEffectByName(c_szFileName, v3Position, SVector3(0.0f, 0.0f, 0.0f));
		// The unsigned index reaches the script as a signed int, and effectDeleteEffect and
		// effectSetPosition cast it back. The round trip keeps the bits: 4294967295 is seen as -1
		// and becomes 4294967295 again.
		return K4Py_BuildValue("i", int(c_dwIndex));
	}

	PyObject* effectDeleteEffect(PyObject*, PyObject* poArgs)
	{
		int iIndex;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BuildException();
		if (CEffectManager* pkEffects = Effects())
			pkEffects->DestroyEffectInstance(uint32_t(iIndex));
		return K4Py_BuildNone();
	}

	PyObject* effectSetPosition(PyObject*, PyObject* poArgs)
	{
		int   iIndex;
		float x, y, z;
		// The chain stops at the first bad argument, before the manager's selection is touched, so
		// past this test the index and all three coordinates are set.
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleFloatArgument(poArgs, 1, &x) || !__GetTupleFloatArgument(poArgs, 2, &y) ||
		    !__GetTupleFloatArgument(poArgs, 3, &z))
			return K4Py_BuildException();
		if (CEffectManager* pkEffects = Effects())
		{
			// An index not in use clears the selection: the position then goes nowhere.
			pkEffects->SelectEffectInstance(uint32_t(iIndex));
			// The position goes to whichever instance is selected, so the selection has to come
			// first. The earlier selection is not put back afterwards.
			pkEffects->SetEffectInstancePosition(SVector3(x, y, z));
		}
		return K4Py_BuildNone();
	}

	PyObject* effectCreateEffectAtPosition(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName;
		float       x, y, z;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName) || !__GetTupleFloatArgument(poArgs, 1, &x) || !__GetTupleFloatArgument(poArgs, 2, &y) ||
		    !__GetTupleFloatArgument(poArgs, 3, &z))
			return K4Py_BuildException();
		CEffectManager* pkEffects = Effects();
		// Unlike effectCreateEffect, this registers the name on each call before creating the
		// instance. A missing manager or a failed registration gives -1 and nothing is created.
		if (!pkEffects || !pkEffects->RegisterEffect(c_szFileName, false, false))
			return K4Py_BuildValue("i", -1);
		return K4Py_BuildValue("i", int(pkEffects->CreateEffectByName(c_szFileName, SVector3(x, y, z), SVector3(0.0f, 0.0f, 0.0f))));
	}

	PyObject* effectRegisterIndexedFlyData(PyObject*, PyObject* poArgs)
	{
		int         iIndex, iType;
		const char* c_szFileName;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &iType) || !__GetTupleStringArgument(poArgs, 2, &c_szFileName))
			return K4Py_BuildException();
		// This goes to the flying registry, so it runs even when there is no effect manager. The
		// type keeps only its low 8 bits: 256 would arrive as 0.
		EffectFlyingRegistry().RegisterIndexFlyData(uint32_t(iIndex), uint8_t(iType), c_szFileName);
		return K4Py_BuildNone();
	}

	// Arguments are accepted and ignored, as in effectRender.
	PyObject* effectUpdate(PyObject*, PyObject*)
	{
		if (CEffectManager* pkEffects = Effects())
			pkEffects->Update();
		return K4Py_BuildNone();
	}

	PyObject* effectRender(PyObject*, PyObject*)
	{
		if (CEffectManager* pkEffects = Effects())
			pkEffects->Render();
		return K4Py_BuildNone();
	}

	// Python keeps pointers into this table for the function objects it makes, so it needs static
	// storage. The null entry ends the table and must stay last.
	PyMethodDef s_akMethods[] = {
		{"RegisterEffect",         effectRegisterEffect,         METH_VARARGS, nullptr},
		{"CreateEffect",           effectCreateEffect,           METH_VARARGS, nullptr},
		{"DeleteEffect",           effectDeleteEffect,           METH_VARARGS, nullptr},
		{"SetPosition",            effectSetPosition,            METH_VARARGS, nullptr},
		{"CreateEffectAtPosition", effectCreateEffectAtPosition, METH_VARARGS, nullptr},
		{"RegisterIndexedFlyData", effectRegisterIndexedFlyData, METH_VARARGS, nullptr},
		{"Update",                 effectUpdate,                 METH_VARARGS, nullptr},
		{"Render",                 effectRender,                 METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// The two name groups each count from 0, so values repeat between them:
	// INDEX_FLY_TYPE_FIRE_CRACKER and FLY_EXP are both 1. No end entry is needed, since the loop
	// in initeffect takes the array's own size.
	const struct { const char* c_szName; int iValue; } c_akConstants[] = {
		{"INDEX_FLY_TYPE_NORMAL", 0}, {"INDEX_FLY_TYPE_FIRE_CRACKER", 1}, {"INDEX_FLY_TYPE_AUTO_FIRE", 2},
		{"FLY_NONE", 0}, {"FLY_EXP", 1}, {"FLY_HP_MEDIUM", 2}, {"FLY_HP_BIG", 3}, {"FLY_SP_SMALL", 4}, {"FLY_SP_MEDIUM", 5},
		{"FLY_SP_BIG", 6}, {"FLY_FIREWORK1", 7}, {"FLY_FIREWORK2", 8}, {"FLY_FIREWORK3", 9}, {"FLY_FIREWORK4", 10},
		{"FLY_FIREWORK5", 11}, {"FLY_FIREWORK6", 12}, {"FLY_FIREWORK_XMAS", 13}, {"FLY_CHAIN_LIGHTNING", 14},
		{"FLY_HP_SMALL", 15}, {"FLY_SKILL_MUYEONG", 16}, {"FLY_DICE_BIG", 17}, {"FLY_DICE_SMALL", 18},
	};
}

void initeffect()
{
	PyObject* poModule = K4Py_InitModule("effect", s_akMethods);
	// With no module there is nothing to hold the constants, so they are skipped.
	if (!poModule)
		return;
	for (const auto& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.iValue);
}
