// The "touch" script module: switches the touch controls on and off, opens the layout editor,
// keeps the menu and slot-drop callables, fills the menu panel and strip, labels and decorates
// menu controls and tells the scripts where controls sit. Every method works on the
// application's one set of controls and answers None without one.
#include "ui/TouchControls.h"

#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "script/PythonUtils.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
	// Sizes the index arrays on the stack and bounds the loop that fills them, so both must keep
	// using this one constant.
	constexpr Py_ssize_t c_iNameListMax = 64;

	// Null while the application has no controls, so callers test the result before using it as an
	// object.
	CTouchControls* Touch()
	{
		return CTouchControls::InstancePtr();
	}

	PyObject* Int(int iValue)
	{
		return Py_BuildValue("i", iValue);
	}

	// Methods without arguments that answer one flag.
	template <bool (CTouchControls::*Get)() const>
	PyObject* GetFlag(PyObject*, PyObject*)
	{
		// The getter is a template argument, so each table entry gets its own plain function of
		// the shape Python calls. The answer is 1 or 0, or None without controls.
		CTouchControls* pkTouch = Touch();
		return pkTouch ? Int((pkTouch->*Get)() ? 1 : 0) : K4Py_BuildNone();
	}

	// Methods that take one integer as a flag.
	template <void (CTouchControls::*Set)(bool)>
	PyObject* SetFlag(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		// Arguments are read before the controls are looked up, so a wrong call is reported even
		// when there are no controls. The other methods with arguments keep this order.
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			(pkTouch->*Set)(iValue != 0);
		// None whether or not there were controls to set, so a script cannot tell the two apart.
		return K4Py_BuildNone();
	}

	PyObject* touchOpenEditor(PyObject*, PyObject*)
	{
		if (CTouchControls* pkTouch = Touch())
			pkTouch->OpenEditor();
		return K4Py_BuildNone();
	}

	PyObject* touchCloseEditor(PyObject*, PyObject* poArgs)
	{
		// Saving is the default: CloseEditor() and CloseEditor(1) save, CloseEditor(0) does not.
		// An argument that is given must still be an integer.
		int iSave = 1;
		if (PyTuple_Size(poArgs) > 0 && !__GetTupleIntArgument(poArgs, 0, &iSave))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			pkTouch->CloseEditor(iSave != 0);
		return K4Py_BuildNone();
	}

	PyObject* touchResetLayout(PyObject*, PyObject*)
	{
		if (CTouchControls* pkTouch = Touch())
		{
			pkTouch->ResetLayout();
			// After the reset, so that the stored configuration holds the fresh layout and not the
			// one just dropped.
			pkTouch->__SaveConfig();
		}
		return K4Py_BuildNone();
	}

	PyObject* touchIsMobileUI(PyObject*, PyObject*)
	{
		// A constant that does not look at the controls, so it is 0 even where other methods
		// answer None.
		return Int(0);
	}

	// A callable, or None to clear; anything else is a bad argument and changes nothing.
	bool GetCallableArgument(PyObject* poArgs, PyObject** ppoOut)
	{
		PyObject* poObject = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poObject))
			return false;
		// Tested before the callable check, which None would fail. The null written here is a
		// valid result meaning "clear", so callers must go by the returned flag and not by the
		// pointer.
		if (poObject == Py_None)
		{
			*ppoOut = nullptr;
			return true;
		}
		if (!PyCallable_Check(poObject))
			return false;
		*ppoOut = poObject;
		return true;
	}

	PyObject* touchSetSlotDropEvent(PyObject*, PyObject* poArgs)
	{
		PyObject* poCallable = nullptr;
		if (!GetCallableArgument(poArgs, &poCallable))
			return K4Py_BuildException();
		// poCallable is null here when the script passed None, which removes the handler.
		if (CTouchControls* pkTouch = Touch())
			pkTouch->SetSlotDropHandler(poCallable);
		return K4Py_BuildNone();
	}

	PyObject* touchSetMenuEvent(PyObject*, PyObject* poArgs)
	{
		PyObject* poCallable = nullptr;
		if (!GetCallableArgument(poArgs, &poCallable))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			pkTouch->SetMenuHandler(poCallable);
		return K4Py_BuildNone();
	}

	PyObject* touchSetMenuMode(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			pkTouch->__SetMenuMode(iValue != 0);
		return K4Py_BuildNone();
	}

	PyObject* touchGetKeyboardHeight(PyObject*, PyObject*)
	{
		return Int(0);
	}

	PyObject* touchGetCornerRadiusRatio(PyObject*, PyObject*)
	{
		// A constant like the keyboard height, but a float, so scripts get the same type as for a
		// real ratio.
		return Py_BuildValue("f", 0.0);
	}

	PyObject* touchSetTopRowInset(PyObject*, PyObject* poArgs)
	{
		float fInset = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &fInset))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			pkTouch->SetTopRowInset(fInset);
		return K4Py_BuildNone();
	}

	PyObject* Triple(float a, float b, float c)
	{
		return Py_BuildValue("(fff)", static_cast<double>(a), static_cast<double>(b), static_cast<double>(c));
	}

	// Answers where the top row of buttons begins: the leftmost edge in pixels, then the centre
	// height and radius of the inventory button. Scripts can place their own windows up to that
	// edge.
	PyObject* touchGetTopRowLeft(PyObject*, PyObject*)
	{
		CTouchControls* pkTouch = Touch();
		if (!pkTouch)
			return K4Py_BuildNone();
		// Without a screen size the fractions cannot become pixels; three zeros keep the shape of
		// the answer, so scripts can still unpack it.
		if (!CTouchControls::__IsScreenKnown())
			return Triple(0, 0, 0);
		const float W = CTouchControls::__GetScreenWidth(), H = CTouchControls::__GetScreenHeight();
		// Room for the menu button, the inventory button and each promoted place, the most the
		// steps below can add.
		int aiRow[2 + CTouchControls::PROMOTED_COUNT];
		int iCount = 0;
		// In menu mode only the inventory button counts; the menu button and the promoted ones are
		// left out.
		if (!pkTouch->IsMenuMode())
			aiRow[iCount++] = CTouchControls::CONTROL_MENU;
		aiRow[iCount++] = CTouchControls::CONTROL_M_INVENTORY;
		// A negative promoted index is an empty place and must not reach GetControl.
		if (!pkTouch->IsMenuMode())
			for (int i = 0; i < CTouchControls::PROMOTED_COUNT; ++i)
				if (pkTouch->GetPromoted(i) >= 0)
					aiRow[iCount++] = pkTouch->GetPromoted(i);
		float fLeft = 0.0f;
		bool bPlaced = false;
		for (int i = 0; i < iCount; ++i)
		{
			const STouchControl& c_rkControl = pkTouch->GetControl(aiRow[i]);
			// Centres are fractions of the width across, but radii are fractions of the height. On
			// a 2000 by 1000 screen, x 0.9 and radius 0.05 give 1800 - 50 = 1750.
			const float c_fLeft = c_rkControl.fX * W - c_rkControl.fRadius * H;
			// The first control sets the edge outright; a minimum against the starting 0 would
			// stay 0 for each button on the screen.
			fLeft = bPlaced ? std::min(fLeft, c_fLeft) : c_fLeft;
			bPlaced = true;
		}
		if (!bPlaced)
			return Triple(0, 0, 0);
		const STouchControl& c_rkInventory = pkTouch->GetControl(CTouchControls::CONTROL_M_INVENTORY);
		return Triple(fLeft, c_rkInventory.fY * H, c_rkInventory.fRadius * H);
	}

	PyObject* touchGetAttackRing(PyObject*, PyObject*)
	{
		CTouchControls* pkTouch = Touch();
		if (!pkTouch)
			return K4Py_BuildNone();
		if (!CTouchControls::__IsScreenKnown())
			return Triple(0, 0, 0);
		const float W = CTouchControls::__GetScreenWidth(), H = CTouchControls::__GetScreenHeight();
		const STouchControl& c_rkAttack = pkTouch->GetControl(CTouchControls::CONTROL_ATTACK);
		// Centre x, centre y and radius in pixels. The radius is scaled by the height, as in the
		// top row, so the ring stays round on a wide screen.
		return Triple(c_rkAttack.fX * W, c_rkAttack.fY * H, c_rkAttack.fRadius * H);
	}

	PyObject* touchSetMenuActive(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		int iValue = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleIntArgument(poArgs, 1, &iValue))
			return K4Py_BuildException();
		const int c_iControl = CTouchControls::FindMenuName(c_szName);
		// An unknown menu name is passed over without an error and still answers None.
		if (CTouchControls* pkTouch = Touch(); pkTouch && c_iControl >= 0)
			pkTouch->SetMenuActive(c_iControl, iValue != 0);
		return K4Py_BuildNone();
	}

	// The control indices of a sequence of menu names (up to 64 items read); false when the
	// argument is no sequence. A text is no list of names.
	bool ReadNameList(PyObject* poList, int* piOut, int& riCount)
	{
		riCount = 0;
		// Texts are sequences in Python too, so they are turned away by hand; otherwise "abc"
		// would be read as three one-letter names.
		if (!PySequence_Check(poList) || PyUnicode_Check(poList) || PyBytes_Check(poList))
			return false;
		const Py_ssize_t c_iSize = PySequence_Size(poList);
		if (c_iSize < 0)
		{
			// A length method that raises leaves a Python error pending. It is cleared because the
			// caller reports the failure its own way.
			PyErr_Clear();
			return false;
		}
		// The limit counts items read, not names found, so at most 64 indices are written and
		// piOut must have that room. Later items are dropped: of 70 names the last 6 are ignored.
		for (Py_ssize_t i = 0; i < std::min(c_iSize, c_iNameListMax); ++i)
		{
			PyObject* poItem = PySequence_GetItem(poList, i);
			if (!poItem)
			{
				PyErr_Clear();
				// There is no item to release on this path, so skipping the Py_DECREF below is
				// right.
				continue;
			}
			// Items that are not text are skipped in silence, while an unknown name is traced.
			// Neither ends the reading, and a name given twice is stored twice.
			if (PyUnicode_Check(poItem) || PyBytes_Check(poItem))
			{
				const char* c_szName = K4Py_AsString(poItem);
				if (!c_szName)
					PyErr_Clear();
				else if (const int c_iControl = CTouchControls::FindMenuName(c_szName); c_iControl >= 0)
					piOut[riCount++] = c_iControl;
				else
					TraceError("touch: bilinmeyen menu adi: %s", c_szName);
			}
			// PySequence_GetItem gives a new reference, which is released here once the name has
			// been used, the trace line included.
			Py_DECREF(poItem);
		}
		return true;
	}

	PyObject* touchSetSidePanel(PyObject*, PyObject* poArgs)
	{
		PyObject* poList = nullptr;
		int aiIndices[c_iNameListMax];
		int iCount = 0;
		// An empty list is accepted and passes a count of 0; only an argument that is no list of
		// names fails.
		if (!__GetTupleObjectArgument(poArgs, 0, &poList) || !ReadNameList(poList, aiIndices, iCount))
			return K4Py_BuildException();
		CTouchControls* pkTouch = Touch();
		// The script gets the integer SetSidePanel returns, or None without controls.
		return pkTouch ? Int(pkTouch->SetSidePanel(aiIndices, iCount)) : K4Py_BuildNone();
	}

	PyObject* touchSetSideStrip(PyObject*, PyObject* poArgs)
	{
		PyObject* poList = nullptr;
		int iLeft = 0;
		int aiIndices[c_iNameListMax];
		int iCount = 0;
		// Both arguments are checked before the names are read, so a bad second argument fails
		// before an unknown name can be traced.
		if (!__GetTupleObjectArgument(poArgs, 0, &poList) || !__GetTupleIntArgument(poArgs, 1, &iLeft) ||
			!ReadNameList(poList, aiIndices, iCount))
			return K4Py_BuildException();
		CTouchControls* pkTouch = Touch();
		return pkTouch ? Int(pkTouch->SetSideStrip(aiIndices, iCount, iLeft)) : K4Py_BuildNone();
	}

	PyObject* touchSetSideCols(PyObject*, PyObject* poArgs)
	{
		int iCols = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iCols))
			return K4Py_BuildException();
		if (CTouchControls* pkTouch = Touch())
			pkTouch->SetSideCols(iCols);
		return K4Py_BuildNone();
	}

	PyObject* touchSetLabel(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szLine1 = nullptr;
		const char* c_szLine2 = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szLine1) ||
			!__GetTupleStringArgument(poArgs, 2, &c_szLine2))
			return K4Py_BuildException();
		// The ring of converted texts may reuse a slot: copy before the next conversion.
		const std::string c_strName = c_szName, c_strLine1 = c_szLine1, c_strLine2 = c_szLine2;
		const int c_iControl = CTouchControls::FindMenuName(c_strName.c_str());
		// Unlike SetMenuActive, the answer tells the script whether the name was known: 0 for no,
		// 1 for yes.
		if (c_iControl < 0)
			return Int(0);
		// A static call that needs no controls object, so labels can be set, and 0 or 1 answered,
		// before one exists.
		CTouchControls::SetMenuLabel(c_iControl, c_strLine1.c_str(), c_strLine2.c_str());
		return Int(1);
	}

	// A name the resource manager may open: relative, without a drive, without "..".
	bool IsSafeImageName(const std::string& c_rstrName)
	{
		if (c_rstrName.empty() || c_rstrName[0] == '/' || c_rstrName[0] == '\\' ||
			c_rstrName.find(':') != std::string::npos)
			return false;
		// Walks the parts between slashes of either kind. "a/../b" splits into "a", ".." and "b"
		// and is refused at the second part, while "a..b" is one part and passes.
		size_t uStart = 0;
		// The end position itself is included, so a part that is empty after a closing slash is
		// still looked at. compare accepts that position but would throw one further on.
		while (uStart <= c_rstrName.size())
		{
			size_t uEnd = c_rstrName.find_first_of("/\\", uStart);
			if (uEnd == std::string::npos)
				uEnd = c_rstrName.size();
			if (c_rstrName.compare(uStart, uEnd - uStart, "..") == 0)
				return false;
			// Steps over the separator. After the last part this gives size + 1, which ends the
			// loop.
			uStart = uEnd + 1;
		}
		return true;
	}

	PyObject* touchSetCustomTile(PyObject*, PyObject* poArgs)
	{
		int n = 0;
		const char* c_szImage = nullptr;
		const char* c_szLabel = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &n) || !__GetTupleStringArgument(poArgs, 1, &c_szImage) ||
			!__GetTupleStringArgument(poArgs, 2, &c_szLabel))
			return K4Py_BuildException();
		// Copied for the same reason as in touchSetLabel, before TraceError and the resource
		// lookup run.
		const std::string c_strLabel = c_szLabel;
		std::string strImage = c_szImage;
		CTouchControls* pkTouch = Touch();
		// Tiles are numbered from 1 for scripts. A number out of range answers None and changes
		// nothing.
		if (!pkTouch || n < 1 || n > CTouchControls::CUSTOM_TILE_COUNT)
			return K4Py_BuildNone();
		// A script may leave the image empty; that skips the file check and its trace line.
		if (!strImage.empty())
		{
			// The order matters: the name is checked before it goes to the resource manager, and
			// Instance() is reached only once the manager is known to exist.
			const bool c_bExists = IsSafeImageName(strImage) && CResourceManager::IsInstance() &&
				CResourceManager::Instance().IsFileExist(strImage.c_str());
			if (!c_bExists)
			{
				TraceError("touch.SetCustomTile(%d): gorsel yok: %s", n, strImage.c_str());
				// A refused or missing image does not stop the call: the tile is set without it
				// and still gets its label.
				strImage.clear();
			}
		}
		// From the script's 1-based number to a 0-based index: tile 1 is index 0 here and control
		// CONTROL_M_CUSTOM1 below, so the custom controls must stay consecutive in the enum.
		pkTouch->SetCustomTile(n - 1, strImage);
		CTouchControls::SetMenuLabel(CTouchControls::CONTROL_M_CUSTOM1 + n - 1, c_strLabel.c_str(), "");
		return K4Py_BuildNone();
	}

	PyObject* touchSetMenuInfo(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		// SetMenuInfo is static, yet the text is passed on only while controls exist; otherwise it
		// is dropped.
		if (Touch())
			CTouchControls::SetMenuInfo(c_szText);
		return K4Py_BuildNone();
	}

	PyObject* touchIsAreaCovered(PyObject*, PyObject* poArgs)
	{
		float x = 0.0f, y = 0.0f, r = 0.0f;
		if (!__GetTupleFloatArgument(poArgs, 0, &x) || !__GetTupleFloatArgument(poArgs, 1, &y) ||
			!__GetTupleFloatArgument(poArgs, 2, &r))
			return K4Py_BuildException();
		// The test itself is static too, but without controls the answer is None, which a script
		// must tell apart from 0.
		if (!Touch())
			return K4Py_BuildNone();
		return Int(CTouchControls::IsAreaCovered(x, y, r) ? 1 : 0);
	}

	// Each entry uses METH_VARARGS, so the functions receive an argument tuple even when they
	// ignore it. Python keeps pointers into this table, so it must live as long as the module, and
	// the null entry marks its end.
	PyMethodDef s_akMethods[] = {
		{"IsEnabled",            GetFlag<&CTouchControls::IsEnabled>,            METH_VARARGS, nullptr},
		{"SetEnabled",           SetFlag<&CTouchControls::SetEnabled>,           METH_VARARGS, nullptr},
		{"OpenEditor",           touchOpenEditor,                                METH_VARARGS, nullptr},
		{"CloseEditor",          touchCloseEditor,                               METH_VARARGS, nullptr},
		{"IsEditing",            GetFlag<&CTouchControls::IsEditing>,            METH_VARARGS, nullptr},
		{"ResetLayout",          touchResetLayout,                               METH_VARARGS, nullptr},
		{"IsMobileUI",           touchIsMobileUI,                                METH_VARARGS, nullptr},
		{"SetSlotDropEvent",     touchSetSlotDropEvent,                          METH_VARARGS, nullptr},
		{"SetMenuEvent",         touchSetMenuEvent,                              METH_VARARGS, nullptr},
		{"IsMenuMode",           GetFlag<&CTouchControls::IsMenuMode>,           METH_VARARGS, nullptr},
		{"SetMenuMode",          touchSetMenuMode,                               METH_VARARGS, nullptr},
		{"SetEventActive",       SetFlag<&CTouchControls::SetEventActive>,       METH_VARARGS, nullptr},
		{"SetHidden",            SetFlag<&CTouchControls::SetHidden>,            METH_VARARGS, nullptr},
		{"SetSuppressed",        SetFlag<&CTouchControls::SetSuppressed>,        METH_VARARGS, nullptr},
		{"SetMoveLocked",        SetFlag<&CTouchControls::SetMoveLocked>,        METH_VARARGS, nullptr},
		{"GetKeyboardHeight",    touchGetKeyboardHeight,                         METH_VARARGS, nullptr},
		{"GetCornerRadiusRatio", touchGetCornerRadiusRatio,                      METH_VARARGS, nullptr},
		{"SetTopRowInset",       touchSetTopRowInset,                            METH_VARARGS, nullptr},
		{"GetTopRowLeft",        touchGetTopRowLeft,                             METH_VARARGS, nullptr},
		{"GetAttackRing",        touchGetAttackRing,                             METH_VARARGS, nullptr},
		{"SetMenuActive",        touchSetMenuActive,                             METH_VARARGS, nullptr},
		{"SetSidePanel",         touchSetSidePanel,                              METH_VARARGS, nullptr},
		{"SetSideStrip",         touchSetSideStrip,                              METH_VARARGS, nullptr},
		{"SetSideCols",          touchSetSideCols,                               METH_VARARGS, nullptr},
		{"SetLabel",             touchSetLabel,                                  METH_VARARGS, nullptr},
		{"SetCustomTile",        touchSetCustomTile,                             METH_VARARGS, nullptr},
		{"SetMenuInfo",          touchSetMenuInfo,                               METH_VARARGS, nullptr},
		{"IsAreaCovered",        touchIsAreaCovered,                             METH_VARARGS, nullptr},
		{"IsHaptic",             GetFlag<&CTouchControls::IsHaptic>,             METH_VARARGS, nullptr},
		{"SetHaptic",            SetFlag<&CTouchControls::SetHaptic>,            METH_VARARGS, nullptr},
		{"IsRipple",             GetFlag<&CTouchControls::IsRipple>,             METH_VARARGS, nullptr},
		{"SetRipple",            SetFlag<&CTouchControls::SetRipple>,            METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	// Adding or removing a method means changing this count as well, or the build stops.
	static_assert(std::size(s_akMethods) == 33, "32 methods and the end mark");
}

void InitTouchModule()
{
	// Makes the table above available to scripts under the name "touch".
	K4Py_InitModule("touch", s_akMethods);
}
