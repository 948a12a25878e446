// The `background` script module. Each method is a thin call into the world singleton: without
// one (no application object) the setters do nothing and the queries answer as for no map.
//
// Two argument rules live side by side, as the scripts have always seen them: the seventeen
// methods of the world front end (of those taking arguments: GlobalPositionToLocalPosition,
// LoadMap, SetEnvironmentData, Update, GetHeight, SetViewDistanceSet, SetBGLoading,
// SetRenderSort, SetTransparentTree) raise the interpreter's bad-argument error for a missing or
// mistyped argument; the others write the error line "background.<method>: missing or mistyped
// argument" and answer None.
#include "world/PythonBackgroundModule.h"

#include "base/Debug.h"
#include "graphics/GraphicMath.h"
#include "script/PythonUtils.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/TerrainPass.h"
#include "world/WorldSettings.h"

#include <cstdio>

namespace
{
	// This is the upper bound for SetVisiblePart and the number printed in its error line. The
	// PART_ constants published at the end of the file run from 0 to 5, so each of them passes
	// that bound.
	constexpr int c_iPartNum = CMapOutdoor::PART_NUM;	// 6

	// The result is null while no singleton exists, so each caller tests it before use. It is
	// fetched again on every call and not kept, because the singleton may come and go between two
	// script calls.
	CPythonBackground* Background() { return CPythonBackground::InstancePtr(); }

	// The error answer of the methods that write it: the line, no pending error, None.
	PyObject* ArgumentError(const char* c_szMethod)
	{
		// The argument helpers may have left an exception pending. Since None is returned as a
		// normal result, an exception still set would surface later at some unrelated script line,
		// so it is dropped here.
		PyErr_Clear();
		TraceError("background.%s: missing or mistyped argument", c_szMethod);
		return K4Py_BuildNone();
	}

	// ---- methods without arguments that forward one pass or switch --------------------------------

	// Pass: a member without arguments of the background or of its map manager base.
	template <auto Pass>
	PyObject* Forward(PyObject*, PyObject*)
	{
		// Each instantiation is a separate plain function with the interpreter's signature, so the
		// method table can hold it directly. The `auto` parameter matters because the address of
		// an inherited member has the base class's type. Script arguments are ignored and any
		// result of the member is dropped: Initialize answers None whether it returned true or
		// false.
		if (CPythonBackground* pkBackground = Background())
			(pkBackground->*Pass)();
		return K4Py_BuildNone();
	}

	// ---- 0..9 ---------------------------------------------------------------------------------------

	PyObject* backgroundIsSoftwareTiling(PyObject*, PyObject*)
	{
		// A constant answer: neither the background nor the stored setting is consulted.
		return K4Py_BuildValue("i", 0);
	}

	PyObject* backgroundEnableSoftwareTiling(PyObject*, PyObject* poArgs)
	{
		int iFlag = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return ArgumentError("EnableSoftwareTiling");
		if (CPythonBackground* pkBackground = Background())
			pkBackground->EnableSoftwareTiling(iFlag != 0);
		// The setting is stored outside the null test, so the choice is kept even when no
		// background exists to apply it to.
		WorldSettings().StoreSoftwareTiling(iFlag != 0);
		return K4Py_BuildNone();
	}

	// One script method drives two members: zero disables the snow, and any other value, negative
	// ones included, enables it.
	PyObject* backgroundEnableSnow(PyObject*, PyObject* poArgs)
	{
		int iFlag = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return ArgumentError("EnableSnow");
		if (CPythonBackground* pkBackground = Background())
		{
			if (iFlag)
				pkBackground->EnableSnow();
			else
				pkBackground->DisableSnow();
		}
		return K4Py_BuildNone();
	}

	PyObject* backgroundGlobalPositionToLocalPosition(PyObject*, PyObject* poArgs)
	{
		int x = 0, y = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &x) || !__GetTupleIntArgument(poArgs, 1, &y))
			return K4Py_BadArgument();
		// The background rewrites both values in place through references. With a base of (409600,
		// 896000), the global point (410000, 896500) comes back as (400, 500). Without a
		// background the input is returned unchanged.
		int32_t lX = x, lY = y;
		if (CPythonBackground* pkBackground = Background())
			pkBackground->GlobalPositionToLocalPosition(lX, lY);
		return K4Py_BuildValue("ii", int(lX), int(lY));
	}

	PyObject* backgroundGlobalPositionToMapInfo(PyObject*, PyObject* poArgs)
	{
		int x = 0, y = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &x) || !__GetTupleIntArgument(poArgs, 1, &y))
			return ArgumentError("GlobalPositionToMapInfo");
		// The pointer stays null in two cases, no background and no atlas entry holding the
		// position, and both give the same answer: an empty name with base 0, 0. Scripts can tell
		// a miss by the empty name.
		const SMapInfo* c_pkInfo = nullptr;
		if (CPythonBackground* pkBackground = Background())
			c_pkInfo = pkBackground->FindMapInfo(uint32_t(x), uint32_t(y));
		if (!c_pkInfo)
			return K4Py_BuildValue("sii", "", 0, 0);
		return K4Py_BuildValue("sii", c_pkInfo->m_strName.c_str(), int(c_pkInfo->m_lBaseX), int(c_pkInfo->m_lBaseY));
	}

	PyObject* backgroundGetRenderShadowTime(PyObject*, PyObject*)
	{
		CPythonBackground* pkBackground = Background();
		return K4Py_BuildValue("i", pkBackground ? int(pkBackground->GetRenderShadowTime()) : 0);
	}

	// Loads a map by name through the map manager's own LoadMap, without the atlas lookup that
	// Warp makes from a global position. All four arguments must read before anything is loaded,
	// and the script gets None whatever the load returns.
	PyObject* backgroundLoadMap(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleFloatArgument(poArgs, 1, &x) ||
		    !__GetTupleFloatArgument(poArgs, 2, &y) || !__GetTupleFloatArgument(poArgs, 3, &z))
			return K4Py_BadArgument();
		if (CPythonBackground* pkBackground = Background())
			pkBackground->LoadMap(c_szName, x, y, z);
		return K4Py_BuildNone();
	}

	// Shadow level 0 first, so that a map still there gives back its large shadow target.
	PyObject* backgroundDestroy(PyObject*, PyObject*)
	{
		if (CPythonBackground* pkBackground = Background())
		{
			// This has to come before Destroy: with the map gone, SetShadowLevel just returns
			// false and has no map whose shadow target it could resize.
			pkBackground->SetShadowLevel(0);
			pkBackground->Destroy();
		}
		return K4Py_BuildNone();
	}

	// Files an environment under an index; SetEnvironmentData later selects it by that same index,
	// so registration has to come first.
	PyObject* backgroundRegisterEnvironmentData(PyObject*, PyObject* poArgs)
	{
		int         iIndex = 0;
		const char* c_szFileName = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFileName))
			return ArgumentError("RegisterEnvironmentData");
		// A file that does not read writes its error line there; the registry stays as it was.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->RegisterEnvironmentData(iIndex, c_szFileName);
		return K4Py_BuildNone();
	}

	PyObject* backgroundSetEnvironmentData(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BadArgument();
		CPythonBackground* pkBackground = Background();
		const SEnvironmentData* c_pkData = nullptr;
		// The null test must stand first, since the lookup is made through the same pointer. The
		// data pointer is used only when the lookup reports success, so an unknown index leaves
		// the current environment as it is.
		if (pkBackground && pkBackground->GetEnvironmentData(uint32_t(iIndex), &c_pkData))
			pkBackground->SetEnvironmentData(c_pkData);
		return K4Py_BuildNone();
	}

	// ---- 10..17 -------------------------------------------------------------------------------------

	PyObject* backgroundGetCurrentMapName(PyObject*, PyObject*)
	{
		// Scripts get an empty string without a background, so they can compare the name without a
		// test for None.
		CPythonBackground* pkBackground = Background();
		return K4Py_BuildValue("s", pkBackground ? pkBackground->GetCurrentMapName().c_str() : "");
	}

	// The picked point with y back in script orientation; the origin when nothing is under the
	// cursor.
	PyObject* backgroundGetPickingPoint(PyObject*, PyObject*)
	{
		SVector3 kPoint(0.0f, 0.0f, 0.0f);
		CPythonBackground* pkBackground = Background();
		// Values passed through variable arguments must have exactly the type the format expects.
		// "f" reads a double, hence the literals 0.0 and the explicit casts below; an integer 0
		// here would be misread. A picked point (1200, -3400, 50) is answered as (1200, 3400, 50).
		if (!pkBackground || !pkBackground->GetPickingPoint(&kPoint))
			return K4Py_BuildValue("fff", 0.0, 0.0, 0.0);
		return K4Py_BuildValue("fff", double(kPoint.x), double(-kPoint.y), double(kPoint.z));
	}

	PyObject* backgroundUpdate(PyObject*, PyObject* poArgs)
	{
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &x) || !__GetTupleFloatArgument(poArgs, 1, &y) || !__GetTupleFloatArgument(poArgs, 2, &z))
			return K4Py_BadArgument();
		// The y value is handed over as the script gave it; the background's Update takes script
		// orientation, so negating it here would turn the position over twice.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->Update(x, y, z);
		return K4Py_BuildNone();
	}

	// ---- 28..35 -------------------------------------------------------------------------------------

	PyObject* backgroundGetHeight(PyObject*, PyObject* poArgs)
	{
		float x = 0.0f, y = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &x) || !__GetTupleFloatArgument(poArgs, 1, &y))
			return K4Py_BadArgument();
		CPythonBackground* pkBackground = Background();
		// The coordinates go through without a sign change, unlike the result of GetPickingPoint.
		// The 0.0 given without a background is also the height that the direction markers take as
		// ground not yet known.
		return K4Py_BuildValue("f", pkBackground ? double(pkBackground->GetHeight(x, y)) : 0.0);
	}

	PyObject* backgroundSetShadowLevel(PyObject*, PyObject* poArgs)
	{
		int iLevel = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iLevel))
			return ArgumentError("SetShadowLevel");
		// No range check is made here, because the background itself decides what to do with
		// levels outside 0 to 5. Its true or false result does not reach the script.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetShadowLevel(iLevel);
		return K4Py_BuildNone();
	}

	// Parts 0..5 only: a negative part is refused as well as one past the last.
	PyObject* backgroundSetVisiblePart(PyObject*, PyObject* poArgs)
	{
		int iPart = 0, iShow = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPart) || !__GetTupleIntArgument(poArgs, 1, &iShow))
			return ArgumentError("SetVisiblePart");
		// Both range tests run before the background is looked up, so a bad part is logged even
		// when no map could be affected. Part 6, for example, writes
		// "ePart(6)<background.PART_NUM(6)" and returns None without raising an error.
		if (iPart >= c_iPartNum)
		{
			TraceError("ePart(%d)<background.PART_NUM(%d)", iPart, c_iPartNum);
			return K4Py_BuildNone();
		}
		if (iPart < 0)
		{
			TraceError("ePart(%d)>=0", iPart);
			return K4Py_BuildNone();
		}
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetVisiblePart(iPart, iShow != 0);
		return K4Py_BuildNone();
	}

	PyObject* backgroundGetShadowMapColor(PyObject*, PyObject* poArgs)
	{
		float x = 0.0f, y = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &x) || !__GetTupleFloatArgument(poArgs, 1, &y))
			return ArgumentError("GetShadowMapColor");
		CPythonBackground* pkBackground = Background();
		// Full white is the neutral answer: a script that multiplies a colour by it gets the
		// colour back unchanged.
		const uint32_t c_dwColor = pkBackground ? pkBackground->GetShadowMapColor(x, y) : 0xFFFFFFFFu;
		// The format "i" carries a signed value, so colours with the top bit set arrive negative:
		// 0xFFFFFFFF becomes -1 and 0xFF808080 becomes -8355712. A script recovers the unsigned
		// colour by masking with 0xFFFFFFFF.
		return K4Py_BuildValue("i", int(int32_t(c_dwColor)));
	}

	PyObject* backgroundSetSplatLimit(PyObject*, PyObject* poArgs)
	{
		int iSplatNum = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSplatNum))
			return ArgumentError("SetSplatLimit");
		// Only negative limits are refused, with a log line and the old limit kept. Zero passes
		// through to the map.
		if (iSplatNum < 0)
		{
			TraceError("background.SetSplatLimit(iSplatNum(%d)>=0)", iSplatNum);
			return K4Py_BuildNone();
		}
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetSplatLimit(iSplatNum);
		return K4Py_BuildNone();
	}

	PyObject* backgroundGetRenderedSplatNum(PyObject*, PyObject*)
	{
		CPythonBackground* pkBackground = Background();
		// GetMapOutdoorRef hands out a reference, which has no null state to test afterwards, so
		// the presence of a map must be settled first. The answer without one keeps the same
		// four-value shape, so scripts can unpack it without a special case.
		if (!pkBackground || !pkBackground->HasMap())
			return K4Py_BuildValue("iifs", 0, 0, 0.0, "");
		int32_t iPatches = 0, iSplats = 0;
		float   fMean = 0.0f;
		const std::vector<uint32_t>& c_rvecIndices = pkBackground->GetMapOutdoorRef().GetTerrainPass().GetRenderedSplatInfo(&iPatches, &iSplats, &fMean);
		// The temporary string built here lives until the end of the whole return expression, so
		// its character pointer stays valid while the tuple is made. Storing that pointer in a
		// variable first would leave it dangling.
		return K4Py_BuildValue("iifs", int(iPatches), int(iSplats), double(fMean), BuildRenderedSplatText(c_rvecIndices).c_str());
	}

	PyObject* backgroundGetRenderedGraphicThingInstanceNum(PyObject*, PyObject*)
	{
		// The zeros are the answer when no background exists; otherwise the call overwrites them
		// through the two pointers.
		uint32_t dwInstances = 0, dwCRCs = 0;
		if (CPythonBackground* pkBackground = Background())
			pkBackground->GetRenderedGraphicThingInstanceNum(&dwInstances, &dwCRCs);
		return K4Py_BuildValue("ii", int(dwInstances), int(dwCRCs));
	}

	// ---- 36..47 -------------------------------------------------------------------------------------

	PyObject* backgroundSelectViewDistanceNum(PyObject*, PyObject* poArgs)
	{
		int iLevel = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iLevel))
			return ArgumentError("SelectViewDistanceNum");
		// The background refuses levels outside 0 to 4 and calls made without a current
		// environment. The script receives None in those cases too, so a refusal cannot be seen
		// from the result.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SelectViewDistanceNum(iLevel);
		return K4Py_BuildNone();
	}

	PyObject* backgroundSetViewDistanceSet(PyObject*, PyObject* poArgs)
	{
		int   iLevel = 0;
		float fFarClip = 0.0f;
		// A bad argument raises an error here, while SelectViewDistanceNum only logs one; scripts
		// that call the two together meet both behaviours. The level and far clip are all a script
		// can pass, not the fog distances.
		if (!__GetTupleIntArgument(poArgs, 0, &iLevel) || !__GetTupleFloatArgument(poArgs, 1, &fFarClip))
			return K4Py_BadArgument();
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetViewDistanceSet(iLevel, fFarClip);
		return K4Py_BuildNone();
	}

	PyObject* backgroundGetFarClip(PyObject*, PyObject*)
	{
		CPythonBackground* pkBackground = Background();
		// The fallback equals what the background's GetFarClip gives while no map is loaded, so
		// callers see one value for both situations. Keep the two in step.
		return K4Py_BuildValue("f", pkBackground ? double(pkBackground->GetFarClip()) : 50000.0);
	}

	PyObject* backgroundGetDistanceSetInfo(PyObject*, PyObject*)
	{
		// These starting values double as the answer when no background exists: level 4, fog from
		// 10000 to 15000 and a far clip of 50000.
		int   iLevel = 4;
		float fFogStart = 10000.0f, fFogEnd = 15000.0f, fFarClip = 50000.0f;
		if (CPythonBackground* pkBackground = Background())
			pkBackground->GetDistanceSetInfo(&iLevel, &fFogStart, &fFogEnd, &fFarClip);
		return K4Py_BuildValue("ifff", iLevel, double(fFogStart), double(fFogEnd), double(fFarClip));
	}

	// The flag is read and nothing else: maps load on the calling thread.
	PyObject* backgroundSetBGLoading(PyObject*, PyObject* poArgs)
	{
		bool bFlag = false;
		// The argument is still checked although its value is unused, so a call without it or with
		// the wrong type raises an error as before.
		if (!__GetTupleBoolArgument(poArgs, 0, &bFlag))
			return K4Py_BadArgument();
		return K4Py_BuildNone();
	}

	PyObject* backgroundSetRenderSort(PyObject*, PyObject* poArgs)
	{
		int iMode = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iMode))
			return K4Py_BadArgument();
		// The mode is passed on unchecked; DISTANCE_SORT (0) and TEXTURE_SORT (1) are the values
		// published for it below.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetRenderSort(iMode);
		return K4Py_BuildNone();
	}

	PyObject* backgroundSetTransparentTree(PyObject*, PyObject* poArgs)
	{
		int iFlag = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return K4Py_BadArgument();
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetTransparentTree(iFlag != 0);
		return K4Py_BuildNone();
	}

	PyObject* backgroundSetXMasTree(PyObject*, PyObject* poArgs)
	{
		int iLevel = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iLevel))
			return ArgumentError("SetXMasTree");
		// Level 1 selects tree 0, level 2 tree 1, and level 3 or more tree 2. Only 0 stands for
		// removal by level: the cast turns -1 into 4294967295, which counts as a high level.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->SetXMasTree(uint32_t(iLevel));
		return K4Py_BuildNone();
	}

	PyObject* backgroundRegisterDungeonMapName(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return ArgumentError("RegisterDungeonMapName");
		// The background keeps these names as strings in a set and IsDungeonMapName compares them
		// exactly, so the spelling and case given here must match the map name.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->RegisterDungeonMapName(c_szName);
		return K4Py_BuildNone();
	}

	// Script cells of 100 world units; the product wraps as the unsigned world position does.
	PyObject* backgroundWarpTest(PyObject*, PyObject* poArgs)
	{
		int x = 0, y = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &x) || !__GetTupleIntArgument(poArgs, 1, &y))
			return ArgumentError("WarpTest");
		// Cell (4096, 8960) becomes the global position (409600, 896000). The casts come before
		// the multiplication because signed overflow is undefined in C++, while unsigned
		// arithmetic wraps: -1 gives 4294967196. The result of Warp is dropped, so a failed warp
		// also answers None.
		if (CPythonBackground* pkBackground = Background())
			pkBackground->Warp(uint32_t(x) * 100u, uint32_t(y) * 100u);
		return K4Py_BuildNone();
	}

	// The names on the left are what scripts call, so renaming one breaks them, while the C++ side
	// may differ, as VisibleGuildArea does from VisibleMarkedArea. METH_VARARGS is used
	// throughout, so methods without arguments accept and ignore extra ones. The interpreter keeps
	// pointers into this table, which therefore must live as long as the module, and the null row
	// marks its end.
	PyMethodDef s_akMethods[] = {
		{"IsSoftwareTiling",                   backgroundIsSoftwareTiling,                                         METH_VARARGS, nullptr},
		{"EnableSoftwareTiling",               backgroundEnableSoftwareTiling,                                     METH_VARARGS, nullptr},
		{"EnableSnow",                         backgroundEnableSnow,                                               METH_VARARGS, nullptr},
		{"GlobalPositionToLocalPosition",      backgroundGlobalPositionToLocalPosition,                            METH_VARARGS, nullptr},
		{"GlobalPositionToMapInfo",            backgroundGlobalPositionToMapInfo,                                  METH_VARARGS, nullptr},
		{"GetRenderShadowTime",                backgroundGetRenderShadowTime,                                      METH_VARARGS, nullptr},
		{"LoadMap",                            backgroundLoadMap,                                                  METH_VARARGS, nullptr},
		{"Destroy",                            backgroundDestroy,                                                  METH_VARARGS, nullptr},
		{"RegisterEnvironmentData",            backgroundRegisterEnvironmentData,                                  METH_VARARGS, nullptr},
		{"SetEnvironmentData",                 backgroundSetEnvironmentData,                                       METH_VARARGS, nullptr},
		{"GetCurrentMapName",                  backgroundGetCurrentMapName,                                        METH_VARARGS, nullptr},
		{"GetPickingPoint",                    backgroundGetPickingPoint,                                          METH_VARARGS, nullptr},
		{"BeginEnvironment",                   Forward<&CPythonBackground::BeginEnvironment>,                      METH_VARARGS, nullptr},
		{"EndEnvironment",                     Forward<&CPythonBackground::EndEnvironment>,                        METH_VARARGS, nullptr},
		{"SetCharacterDirLight",               Forward<&CPythonBackground::SetCharacterDirLight>,                  METH_VARARGS, nullptr},
		{"SetBackgroundDirLight",              Forward<&CPythonBackground::SetBackgroundDirLight>,                 METH_VARARGS, nullptr},
		{"Initialize",                         Forward<&CPythonBackground::Initialize>,                            METH_VARARGS, nullptr},
		{"Update",                             backgroundUpdate,                                                   METH_VARARGS, nullptr},
		{"Render",                             Forward<&CPythonBackground::Render>,                                METH_VARARGS, nullptr},
		{"RenderPCBlocker",                    Forward<&CPythonBackground::RenderPCBlocker>,                       METH_VARARGS, nullptr},
		{"RenderCollision",                    Forward<&CPythonBackground::RenderCollision>,                       METH_VARARGS, nullptr},
		{"RenderSky",                          Forward<&CPythonBackground::RenderSky>,                             METH_VARARGS, nullptr},
		{"RenderCloud",                        Forward<&CPythonBackground::RenderCloud>,                           METH_VARARGS, nullptr},
		{"RenderWater",                        Forward<&CPythonBackground::RenderWater>,                           METH_VARARGS, nullptr},
		{"RenderEffect",                       Forward<&CPythonBackground::RenderEffect>,                          METH_VARARGS, nullptr},
		{"RenderBeforeLensFlare",              Forward<&CPythonBackground::RenderBeforeLensFlare>,                 METH_VARARGS, nullptr},
		{"RenderAfterLensFlare",               Forward<&CPythonBackground::RenderAfterLensFlare>,                  METH_VARARGS, nullptr},
		{"RenderCharacterShadowToTexture",     Forward<&CPythonBackground::RenderCharacterShadowToTexture>,        METH_VARARGS, nullptr},
		{"RenderDungeon",                      Forward<&CPythonBackground::RenderDungeon>,                         METH_VARARGS, nullptr},
		{"GetHeight",                          backgroundGetHeight,                                                METH_VARARGS, nullptr},
		{"SetShadowLevel",                     backgroundSetShadowLevel,                                           METH_VARARGS, nullptr},
		{"SetVisiblePart",                     backgroundSetVisiblePart,                                           METH_VARARGS, nullptr},
		{"GetShadowMapColor",                  backgroundGetShadowMapColor,                                        METH_VARARGS, nullptr},
		{"SetSplatLimit",                      backgroundSetSplatLimit,                                            METH_VARARGS, nullptr},
		{"GetRenderedSplatNum",                backgroundGetRenderedSplatNum,                                      METH_VARARGS, nullptr},
		{"GetRenderedGraphicThingInstanceNum", backgroundGetRenderedGraphicThingInstanceNum,                       METH_VARARGS, nullptr},
		{"SelectViewDistanceNum",              backgroundSelectViewDistanceNum,                                    METH_VARARGS, nullptr},
		{"SetViewDistanceSet",                 backgroundSetViewDistanceSet,                                       METH_VARARGS, nullptr},
		{"GetFarClip",                         backgroundGetFarClip,                                               METH_VARARGS, nullptr},
		{"GetDistanceSetInfo",                 backgroundGetDistanceSetInfo,                                       METH_VARARGS, nullptr},
		{"SetBGLoading",                       backgroundSetBGLoading,                                             METH_VARARGS, nullptr},
		{"SetRenderSort",                      backgroundSetRenderSort,                                            METH_VARARGS, nullptr},
		{"SetTransparentTree",                 backgroundSetTransparentTree,                                       METH_VARARGS, nullptr},
		{"SetXMasTree",                        backgroundSetXMasTree,                                              METH_VARARGS, nullptr},
		{"RegisterDungeonMapName",             backgroundRegisterDungeonMapName,                                   METH_VARARGS, nullptr},
		{"VisibleGuildArea",                   Forward<&CPythonBackground::VisibleMarkedArea>,                     METH_VARARGS, nullptr},
		{"DisableGuildArea",                   Forward<&CPythonBackground::DisableMarkedArea>,                     METH_VARARGS, nullptr},
		{"WarpTest",                           backgroundWarpTest,                                                 METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// A name and value pair that initbackground copies into the module as an integer constant.
	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// The values are written out as numbers, not taken from the C++ enums. The SHADOW_ and
	// DISTANCE0 to DISTANCE4 entries must equal those in CPythonBackground, so a reordering there
	// has to be repeated here or scripts will select the wrong level.
	const SConstant c_akConstants[] = {
		{"PART_TERRAIN", 0}, {"PART_OBJECT", 1}, {"PART_CLOUD", 2}, {"PART_WATER", 3}, {"PART_TREE", 4}, {"PART_SKY", 5},
		{"SKY_RENDER_MODE_DEFAULT", 0}, {"SKY_RENDER_MODE_DIFFUSE", 1}, {"SKY_RENDER_MODE_TEXTURE", 2},
		{"SKY_RENDER_MODE_MODULATE", 3}, {"SKY_RENDER_MODE_MODULATE2X", 4}, {"SKY_RENDER_MODE_MODULATE4X", 5},
		{"SHADOW_NONE", 0}, {"SHADOW_GROUND", 1}, {"SHADOW_GROUND_AND_SOLO", 2}, {"SHADOW_ALL", 3}, {"SHADOW_ALL_HIGH", 4},
		{"SHADOW_ALL_MAX", 5},
		{"DISTANCE0", 0}, {"DISTANCE1", 1}, {"DISTANCE2", 2}, {"DISTANCE3", 3}, {"DISTANCE4", 4},
		{"DISTANCE_SORT", 0}, {"TEXTURE_SORT", 1},
	};
}

// Turns the indices into decimal text with a space after each one, the last included: 3, 17 and 4
// give "3 17 4 ". An empty list gives an empty string. Long lists are cut between entries, never
// inside a number.
std::string BuildRenderedSplatText(const std::vector<uint32_t>& c_rvecTextureIndices)
{
	// The size counts a terminating zero, so the text holds at most 259 characters. With two-digit
	// indices each entry takes three: 86 entries make 258 characters, and the 87th would need 262
	// with the terminator, so it is left out.
	constexpr size_t c_uBufferSize = 260;
	std::string strText;
	// The longest entry, "-2147483648 ", has 12 characters and needs 13 bytes with its terminator,
	// so snprintf never truncates and its return value is the real length.
	char szEntry[16];
	for (uint32_t dwIndex : c_rvecTextureIndices)
	{
		// Indices above 2147483647 print as negative numbers through this cast; 4294967295 appears
		// as "-1".
		const int c_iLength = std::snprintf(szEntry, sizeof(szEntry), "%d ", int(dwIndex));
		// The test for zero or a negative result comes first because a negative length converted
		// to size_t would become huge. The loop stops at the first entry that does not fit,
		// without trying shorter ones after it, so the text is always an unbroken start of the
		// list.
		if (c_iLength <= 0 || strText.size() + size_t(c_iLength) + 1 > c_uBufferSize)
			break;
		strText.append(szEntry, size_t(c_iLength));
	}
	return strText;
}

// Creates the `background` module from the method table and then adds the constants. It has to run
// while the interpreter is up and before a script first uses the module. No background needs to
// exist yet, since the methods look it up when called.
void initbackground()
{
	PyObject* poModule = K4Py_InitModule("background", s_akMethods);
	// The constants are attached to the module object itself, so nothing can be added when its
	// creation failed.
	if (!poModule)
		return;
	for (const SConstant& c_rkConstant : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.iValue);
}
