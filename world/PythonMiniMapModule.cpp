// The `miniMap` script module, 28 methods in table order. Arguments are read by position. The
// layout, show and query methods raise TypeError for a wrong argument; the drawing, atlas and
// waypoint methods write the error line and answer None. Without the mini-map object every
// method answers its neutral value.
#include "world/PythonMiniMapModule.h"

#include "base/Debug.h"
#include "script/PythonUtils.h"
#include "world/AtlasInfo.h"
#include "world/PythonMiniMap.h"

#include <cmath>

namespace
{
	// Looks the singleton up anew on each call and answers null while it does not exist, so
	// callers must test the pointer before use.
	CPythonMiniMap* MiniMap() { return CPythonMiniMap::IsInstance() ? &CPythonMiniMap::Instance() : nullptr; }

	// The error of a method that answers None for a wrong argument.
	PyObject* ArgumentError(const char* c_szMethod)
	{
		// An exception left by the argument getter must be dropped first: handing the interpreter
		// a normal result while an exception is still set is an error in the Python C API.
		PyErr_Clear();
		TraceError("miniMap.%s: wrong or missing argument", c_szMethod);
		return K4Py_BuildNone();
	}

	// Reads tuple positions 0 and 1. The second read is skipped when the first fails, so after a
	// false answer the outputs may be unwritten and must not be used.
	bool GetFloats(PyObject* poArgs, float* pfA, float* pfB)
	{
		return __GetTupleFloatArgument(poArgs, 0, pfA) && __GetTupleFloatArgument(poArgs, 1, pfB);
	}

	// A script coordinate as a 32-bit unsigned value; false for NaN, negatives and too large.
	bool ToUnsigned(float f, uint32_t* pdwOut)
	{
		// Both tests are negated because every comparison with NaN is false, which makes NaN fail
		// here too. The upper bound is 2 to the power 32: converting a float outside the range of
		// uint32_t is undefined behaviour, so the check has to come before the cast. A value of
		// -0.5 is refused, while 12.9 passes and becomes 12.
		if (!(f >= 0.0f) || !(f < 4294967296.0f))
			return false;
		*pdwOut = uint32_t(f);
		return true;
	}

	// The argument is read before the object is looked up, so a wrong argument is reported even
	// while no mini-map exists. The other methods with arguments keep the same order.
	PyObject* miniMapSetScale(PyObject*, PyObject* poArgs)
	{
		float fScale;
		if (!__GetTupleFloatArgument(poArgs, 0, &fScale))
			return K4Py_BadArgument();
		if (CPythonMiniMap* pk = MiniMap())
			pk->SetScale(fScale);
		return K4Py_BuildNone();
	}

	PyObject* miniMapScaleUp(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->ScaleUp();
		return K4Py_BuildNone();
	}

	PyObject* miniMapScaleDown(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->ScaleDown();
		return K4Py_BuildNone();
	}

	// A wrong argument goes through ArgumentError, so the calling script carries on with None
	// instead of stopping at an exception.
	PyObject* miniMapSetMiniMapSize(PyObject*, PyObject* poArgs)
	{
		float fWidth, fHeight;
		if (!GetFloats(poArgs, &fWidth, &fHeight))
			return ArgumentError("SetMiniMapSize");
		if (CPythonMiniMap* pk = MiniMap())
			pk->SetMiniMapSize(fWidth, fHeight);
		return K4Py_BuildNone();
	}

	PyObject* miniMapSetCenterPosition(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return K4Py_BadArgument();
		if (CPythonMiniMap* pk = MiniMap())
			pk->SetCenterPosition(x, y);
		return K4Py_BuildNone();
	}

	PyObject* miniMapDestroy(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->Destroy();
		return K4Py_BuildNone();
	}

	PyObject* miniMapCreate(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->Create();
		return K4Py_BuildNone();
	}

	PyObject* miniMapUpdate(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return ArgumentError("Update");
		if (CPythonMiniMap* pk = MiniMap())
			pk->Update(x, y);
		return K4Py_BuildNone();
	}

	PyObject* miniMapRender(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return ArgumentError("Render");
		if (CPythonMiniMap* pk = MiniMap())
			pk->Render(x, y);
		return K4Py_BuildNone();
	}

	PyObject* miniMapShow(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->Show();
		return K4Py_BuildNone();
	}

	PyObject* miniMapHide(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->Hide();
		return K4Py_BuildNone();
	}

	PyObject* miniMapisShow(PyObject*, PyObject*)
	{
		CPythonMiniMap* pk = MiniMap();
		// The null test comes first, so IsShow is not called without an object and the script gets
		// False.
		return PyBool_FromLong(pk && pk->IsShow());
	}

	PyObject* miniMapGetInfo(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return K4Py_BadArgument();
		CPythonMiniMap::SMarkInfo kInfo;
		CPythonMiniMap* pk = MiniMap();
		// A miss returns the same five fields as a hit, with the first one 0, so a script can
		// unpack the tuple before it tests the flag. The last zero is written 0L because the
		// format letter l reads a long from the variable arguments; a plain int may be narrower.
		if (!pk || !pk->GetMiniMapInfo(x, y, &kInfo))
			return K4Py_BuildValue("isiil", 0, "", 0, 0, 0L);
		// The casts give every variable argument exactly the type its format letter reads.
		return K4Py_BuildValue("isiil", 1, kInfo.strName.c_str(), int(kInfo.iX), int(kInfo.iY), long(kInfo.dwColor));
	}

	PyObject* miniMapLoadAtlas(PyObject*, PyObject*)
	{
		// A missing object and a failed load end in the same error line. The script gets None
		// whether or not loading worked, so the return value says nothing about success.
		CPythonMiniMap* pk = MiniMap();
		if (!pk || !pk->LoadAtlas())
			TraceError("CPythonMiniMap::Instance().LoadAtlas() Failed");
		return K4Py_BuildNone();
	}

	PyObject* miniMapUpdateAtlas(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->UpdateAtlas();
		return K4Py_BuildNone();
	}

	PyObject* miniMapRenderAtlas(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return ArgumentError("RenderAtlas");
		if (CPythonMiniMap* pk = MiniMap())
			pk->RenderAtlas(x, y);
		return K4Py_BuildNone();
	}

	PyObject* miniMapShowAtlas(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->ShowAtlas();
		return K4Py_BuildNone();
	}

	PyObject* miniMapHideAtlas(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->HideAtlas();
		return K4Py_BuildNone();
	}

	PyObject* miniMapisShowAtlas(PyObject*, PyObject*)
	{
		CPythonMiniMap* pk = MiniMap();
		return PyBool_FromLong(pk && pk->IsShowAtlas());
	}

	PyObject* miniMapIsAtlas(PyObject*, PyObject*)
	{
		CPythonMiniMap* pk = MiniMap();
		return PyBool_FromLong(pk && pk->IsAtlas());
	}

	// Extends the GetInfo tuple by a sixth field, the guild id, which is 0 on a miss. Wrong
	// coordinates give None rather than a tuple, so a script that unpacks the result at once must
	// pass two numbers.
	PyObject* miniMapGetAtlasInfo(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return ArgumentError("GetAtlasInfo");
		CPythonMiniMap::SMarkInfo kInfo;
		CPythonMiniMap* pk = MiniMap();
		if (!pk || !pk->GetAtlasInfo(x, y, &kInfo))
			return K4Py_BuildValue("isiili", 0, "", 0, 0, 0L, 0);
		return K4Py_BuildValue("isiili", 1, kInfo.strName.c_str(), int(kInfo.iX), int(kInfo.iY), long(kInfo.dwColor), int(kInfo.dwGuildID));
	}

	PyObject* miniMapGetAtlasSize(PyObject*, PyObject*)
	{
		float fWidth = 0.0f, fHeight = 0.0f;
		CPythonMiniMap* pk = MiniMap();
		// The format letter O adds a reference of its own to Py_False or Py_True, so the shared
		// objects need no extra counting here.
		if (!pk || !pk->GetAtlasSize(&fWidth, &fHeight))
			return Py_BuildValue("(Oii)", Py_False, 0, 0);
		// Sizes are rounded down to whole numbers, so 255.9 by 128.0 is reported as 255 and 128.
		return Py_BuildValue("(Oii)", Py_True, int(std::floor(fWidth)), int(std::floor(fHeight)));
	}

	PyObject* miniMapSetAtlasScale(PyObject*, PyObject* poArgs)
	{
		float fScale;
		if (!__GetTupleFloatArgument(poArgs, 0, &fScale))
			return ArgumentError("SetAtlasScale");
		if (CPythonMiniMap* pk = MiniMap())
			pk->SetAtlasScale(fScale);
		return K4Py_BuildNone();
	}

	PyObject* miniMapAddWayPoint(PyObject*, PyObject* poArgs)
	{
		int         iID;
		float       x, y;
		const char* c_szName;
		// Positions are id, x, y and name. Reading stops at the first failure and leaves the later
		// variables unwritten, which is why nothing below may run after a false result.
		if (!__GetTupleIntArgument(poArgs, 0, &iID) || !__GetTupleFloatArgument(poArgs, 1, &x) || !__GetTupleFloatArgument(poArgs, 2, &y) ||
		    !__GetTupleStringArgument(poArgs, 3, &c_szName))
			return ArgumentError("AddWayPoint");
		if (CPythonMiniMap* pk = MiniMap())
			pk->AddAtlasMark(CPythonMiniMap::TYPE_WAYPOINT_MARK, iID, x, y, c_szName, 0);
		return K4Py_BuildNone();
	}

	PyObject* miniMapRemoveWayPoint(PyObject*, PyObject* poArgs)
	{
		int iID;
		if (!__GetTupleIntArgument(poArgs, 0, &iID))
			return ArgumentError("RemoveWayPoint");
		if (CPythonMiniMap* pk = MiniMap())
			pk->RemoveWayPoint(iID);
		return K4Py_BuildNone();
	}

	// This function takes no reference to the window object itself; it hands the pointer on as it
	// got it.
	PyObject* miniMapRegisterAtlasWindow(PyObject*, PyObject* poArgs)
	{
		PyObject* poWindow;
		if (!__GetTupleObjectArgument(poArgs, 0, &poWindow))
			return ArgumentError("RegisterAtlasWindow");
		if (CPythonMiniMap* pk = MiniMap())
			pk->RegisterAtlasWindow(poWindow);
		return K4Py_BuildNone();
	}

	PyObject* miniMapUnregisterAtlasWindow(PyObject*, PyObject*)
	{
		if (CPythonMiniMap* pk = MiniMap())
			pk->UnregisterAtlasWindow();
		return K4Py_BuildNone();
	}

	// Coordinates that are numbers but do not fit an unsigned value are not treated as an argument
	// error: they answer NO_GUILD_AREA, and only a missing or non-numeric argument answers None.
	PyObject* miniMapGetGuildAreaID(PyObject*, PyObject* poArgs)
	{
		float x, y;
		if (!GetFloats(poArgs, &x, &y))
			return ArgumentError("GetGuildAreaID");
		uint32_t dwX = 0, dwY = 0;
		CPythonMiniMap* pk = MiniMap();
		// Evaluated left to right, so GetGuildAreaID runs only with an object and two converted
		// coordinates. For x = -1 the chain stops before y is looked at.
		const uint32_t c_dwID = (pk && ToUnsigned(x, &dwX) && ToUnsigned(y, &dwY)) ? pk->GetGuildAreaID(dwX, dwY) : CPythonMiniMap::NO_GUILD_AREA;
		// The id is passed as a signed int, so a value from 0x80000000 up reaches the script as a
		// negative number.
		return K4Py_BuildValue("i", int(c_dwID));
	}

	// Python keeps pointers into this table after registration, so it must live as long as the
	// module does. The methods without parameters are registered with METH_VARARGS as well and
	// ignore their tuple, so Show(1) acts like Show(). The entry of null pointers marks the end,
	// and new methods must go before it.
	PyMethodDef s_akMethods[] = {
		{"SetScale",              miniMapSetScale,              METH_VARARGS, nullptr},
		{"ScaleUp",               miniMapScaleUp,               METH_VARARGS, nullptr},
		{"ScaleDown",             miniMapScaleDown,             METH_VARARGS, nullptr},
		{"SetMiniMapSize",        miniMapSetMiniMapSize,        METH_VARARGS, nullptr},
		{"SetCenterPosition",     miniMapSetCenterPosition,     METH_VARARGS, nullptr},
		{"Destroy",               miniMapDestroy,               METH_VARARGS, nullptr},
		{"Create",                miniMapCreate,                METH_VARARGS, nullptr},
		{"Update",                miniMapUpdate,                METH_VARARGS, nullptr},
		{"Render",                miniMapRender,                METH_VARARGS, nullptr},
		{"Show",                  miniMapShow,                  METH_VARARGS, nullptr},
		{"Hide",                  miniMapHide,                  METH_VARARGS, nullptr},
		{"isShow",                miniMapisShow,                METH_VARARGS, nullptr},
		{"GetInfo",               miniMapGetInfo,               METH_VARARGS, nullptr},
		{"LoadAtlas",             miniMapLoadAtlas,             METH_VARARGS, nullptr},
		{"UpdateAtlas",           miniMapUpdateAtlas,           METH_VARARGS, nullptr},
		{"RenderAtlas",           miniMapRenderAtlas,           METH_VARARGS, nullptr},
		{"ShowAtlas",             miniMapShowAtlas,             METH_VARARGS, nullptr},
		{"HideAtlas",             miniMapHideAtlas,             METH_VARARGS, nullptr},
		{"isShowAtlas",           miniMapisShowAtlas,           METH_VARARGS, nullptr},
		{"IsAtlas",               miniMapIsAtlas,               METH_VARARGS, nullptr},
		{"GetAtlasInfo",          miniMapGetAtlasInfo,          METH_VARARGS, nullptr},
		{"GetAtlasSize",          miniMapGetAtlasSize,          METH_VARARGS, nullptr},
		{"SetAtlasScale",         miniMapSetAtlasScale,         METH_VARARGS, nullptr},
		{"AddWayPoint",           miniMapAddWayPoint,           METH_VARARGS, nullptr},
		{"RemoveWayPoint",        miniMapRemoveWayPoint,        METH_VARARGS, nullptr},
		{"RegisterAtlasWindow",   miniMapRegisterAtlasWindow,   METH_VARARGS, nullptr},
		{"UnregisterAtlasWindow", miniMapUnregisterAtlasWindow, METH_VARARGS, nullptr},
		{"GetGuildAreaID",        miniMapGetGuildAreaID,        METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// Pairs the names scripts see with the ATLAS_MARK_ values, so scripts need not hard-code the
	// numbers. initminiMap walks the whole array, so a new row is published without further
	// changes.
	const struct { const char* c_szName; int iValue; } c_akConstants[] = {
		{"TYPE_OPC", ATLAS_MARK_OPC},         {"TYPE_OPCPVP", ATLAS_MARK_OPCPVP},   {"TYPE_OPCPVPSELF", ATLAS_MARK_OPCPVPSELF},
		{"TYPE_NPC", ATLAS_MARK_NPC},         {"TYPE_MONSTER", ATLAS_MARK_MONSTER}, {"TYPE_WARP", ATLAS_MARK_WARP},
		{"TYPE_WAYPOINT", ATLAS_MARK_WAYPOINT}, {"TYPE_PARTY", ATLAS_MARK_PARTY}, {"TYPE_EMPIRE", ATLAS_MARK_EMPIRE},
	};
}

void initminiMap()
{
	// Without a module object there is nothing to attach the constants to, so registration ends
	// here.
	PyObject* poModule = K4Py_InitModule("miniMap", s_akMethods);
	if (!poModule)
		return;
	for (const auto& c_rk : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
}
