/*
 * Exposes the dialog engine to Python as the module "event". A script registers a dialog and gets
 * an index, attaches its window with that index, then calls update and render with it each frame
 * until it clears the set. The functions here keep no dialog state: they unpack the argument
 * tuple, forward to the event manager singleton and wrap the result. Apart from the interface
 * window setter, a bad argument gives None instead of a call, and a missing manager is tolerated
 * throughout. The quest button click bypasses the manager and goes to the network stream.
 */
#include "game/PythonEventModule.h"

#include "game/PythonEventManager.h"
#include "net/AbstractGameStream.h"
#include "script/PythonUtils.h"

#include <climits>
#include <string>

namespace
{
	// Looked up again on each call instead of being cached, so a script call made before the
	// manager exists or after it is gone gets null here and turns into a harmless None or default.
	CPythonEventManager* Events() { return CPythonEventManager::IsInstance() ? &CPythonEventManager::Instance() : nullptr; }

	// The "L" format reads a long long from the variable arguments, so the parameter type has to
	// stay long long; passing a plain int straight to the builder would not match the format.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }

	// (index) -> fn(manager, index); None on a bad argument or without a manager.
	template <typename TFunction>
	PyObject* WithIndex(PyObject* poArgs, TFunction fn)
	{
		// The index is only checked for being an integer; negative or stale values reach the
		// manager unchanged. The value fn returns goes straight back to the interpreter, so each
		// callback must produce a Python object, K4Py_BuildNone() when it has nothing to report.
		int iIndex = 0;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !pk)
			return K4Py_BuildNone();
		return fn(*pk, iIndex);
	}

	// (index, int) -> fn(manager, index, value).
	template <typename TFunction>
	PyObject* WithIndexInt(PyObject* poArgs, TFunction fn)
	{
		// Both integers must unpack before fn runs, so a call with a missing second argument
		// changes nothing. Whatever fn does, the script gets None, so this helper suits setters
		// only.
		int iIndex = 0, iValue = 0;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &iValue) || !pk)
			return K4Py_BuildNone();
		fn(*pk, iIndex, iValue);
		return K4Py_BuildNone();
	}

	PyObject* eventRegisterEventSet(PyObject*, PyObject* poArgs)
	{
		const char* c_szFileName = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFileName) || !pk)
			return K4Py_BuildNone();
		// A failed registration comes back as the number -1, while a bad argument or missing
		// manager gives None. A script has to allow for both before using the result as an index.
		return Int(pk->RegisterEventSet(c_szFileName));
	}

	PyObject* eventRegisterEventSetFromString(PyObject*, PyObject* poArgs)
	{
		const char* c_szScript = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleStringArgument(poArgs, 0, &c_szScript) || !pk)
			return K4Py_BuildNone();
		return Int(pk->RegisterEventSetFromString(std::string(c_szScript)));	// up to the first zero byte
	}

	PyObject* eventClearEventSet(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { rk.ClearEventSet(iIndex); return K4Py_BuildNone(); });
	}

	PyObject* eventSetRestrictedCount(PyObject*, PyObject* poArgs)
	{
		return WithIndexInt(poArgs, [](CPythonEventManager& rk, int iIndex, int iCount) { rk.SetRestrictedCount(iIndex, iCount); });
	}

	PyObject* eventSetTextStyle(PyObject*, PyObject* poArgs)
	{
		const char* c_szFontName = nullptr;
		int iLineHeight = 0;
		CPythonEventManager* pk = Events();
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFontName) || !__GetTupleIntArgument(poArgs, 1, &iLineHeight) || !pk)
			return K4Py_BuildNone();
		pk->SetTextStyle(c_szFontName, iLineHeight);
		return K4Py_BuildNone();
	}

	PyObject* eventGetLineHeight(PyObject*, PyObject*)
	{
		CPythonEventManager* pk = Events();
		// Takes no arguments and always yields a number: without a manager the script gets the
		// default of 16, so layout arithmetic in the window code still works.
		return Int(pk ? pk->GetLineHeight() : int(CPythonEventManager::DEFAULT_LINE_HEIGHT));
	}

	PyObject* eventGetEventSetLocalYPosition(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { return Int(rk.GetEventSetLocalYPosition(iIndex)); });
	}

	PyObject* eventAddEventSetLocalYPosition(PyObject*, PyObject* poArgs)
	{
		return WithIndexInt(poArgs, [](CPythonEventManager& rk, int iIndex, int iValue) { rk.AddEventSetLocalYPosition(iIndex, iValue); });
	}

	PyObject* eventInsertText(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		const char* c_szText = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szText) || !pk)
			return K4Py_BuildNone();
		// The fixed offset 0 is the only difference from the inline variant, which takes the
		// horizontal offset as a required third argument.
		pk->InsertText(iIndex, c_szText, 0);
		return K4Py_BuildNone();
	}

	PyObject* eventInsertTextInline(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0, iXOffset = 0;
		const char* c_szText = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szText) ||
		    !__GetTupleIntArgument(poArgs, 2, &iXOffset) || !pk)
			return K4Py_BuildNone();
		pk->InsertText(iIndex, c_szText, iXOffset);
		return K4Py_BuildNone();
	}

	PyObject* eventUpdateEventSet(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0, ix = 0, iy = 0;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleIntArgument(poArgs, 1, &ix) ||
		    !__GetTupleIntArgument(poArgs, 2, &iy) || !pk)
			return K4Py_BuildNone();
		// The sign flip turns a script y of -120 into a screen y of 120. INT_MIN has no positive
		// counterpart in an int and negating it would overflow, so it is mapped to INT_MAX. The
		// update can run script callbacks that clear this very set, so nothing here may touch the
		// set afterwards.
		pk->UpdateEventSet(iIndex, ix, iy == INT_MIN ? INT_MAX : -iy);	// the script's y grows upward
		return K4Py_BuildNone();
	}

	PyObject* eventRenderEventSet(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { rk.RenderEventSet(iIndex); return K4Py_BuildNone(); });
	}

	PyObject* eventSetEventSetWidth(PyObject*, PyObject* poArgs)
	{
		return WithIndexInt(poArgs, [](CPythonEventManager& rk, int iIndex, int iWidth) { rk.SetEventSetWidth(iIndex, iWidth); });
	}

	PyObject* eventSkip(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { rk.Skip(iIndex); return K4Py_BuildNone(); });
	}

	PyObject* eventIsWait(PyObject*, PyObject* poArgs)
	{
		// Gives 1 or 0; the None of a failed call is also false in a script condition, so it reads
		// as not waiting.
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { return Int(rk.IsWait(iIndex) ? 1 : 0); });
	}

	PyObject* eventEndEventProcess(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { rk.EndEventProcess(iIndex); return K4Py_BuildNone(); });
	}

	PyObject* eventSelectAnswer(PyObject*, PyObject* poArgs)
	{
		return WithIndexInt(poArgs, [](CPythonEventManager& rk, int iIndex, int iAnswer) { rk.SelectAnswer(iIndex, iAnswer); });
	}

	PyObject* eventGetLineCount(PyObject*, PyObject* poArgs)
	{
		// This total includes button and image lines, whereas the visible start line is limited by
		// the finished text lines alone. With 8 text lines and 3 button lines the count is 11, but
		// a start line of 11 is beyond the limit of 8.
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { return Int(rk.GetLineCount(iIndex)); });
	}

	PyObject* eventSetVisibleStartLine(PyObject*, PyObject* poArgs)
	{
		return WithIndexInt(poArgs, [](CPythonEventManager& rk, int iIndex, int iLine) { rk.SetVisibleStartLine(iIndex, iLine); });
	}

	PyObject* eventGetVisibleStartLine(PyObject*, PyObject* poArgs)
	{
		return WithIndex(poArgs, [](CPythonEventManager& rk, int iIndex) { return Int(rk.GetVisibleStartLine(iIndex)); });
	}

	PyObject* eventSetEventHandler(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		PyObject* poHandler = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleObjectArgument(poArgs, 1, &poHandler) || !pk)
			return K4Py_BuildNone();
		pk->SetEventHandler(iIndex, poHandler);
		return K4Py_BuildNone();
	}

	PyObject* eventSetInterfaceWindow(PyObject*, PyObject* poArgs)
	{
		PyObject* poInterface = nullptr;
		// Unlike the other functions, a bad argument is reported through K4Py_BadArgument() rather
		// than answered with None, and it is checked even when no manager exists.
		if (!__GetTupleObjectArgument(poArgs, 0, &poInterface))
			return K4Py_BadArgument();
		if (CPythonEventManager* pk = Events())
			pk->SetInterfaceWindow(poInterface);
		return K4Py_BuildNone();
	}

	PyObject* eventSetLeftTimeString(PyObject*, PyObject* poArgs)
	{
		const char* c_szFormat = nullptr;
		CPythonEventManager* pk = Events();
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFormat) || !pk)
			return K4Py_BuildNone();
		// The manager's true or false is dropped, so a script cannot tell from the None it gets
		// whether the format was accepted or the previous one kept.
		pk->SetLeftTimeString(c_szFormat);
		return K4Py_BuildNone();
	}

	PyObject* eventQuestButtonClick(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BuildNone();
		// The index here is the number of a quest button, sent as unsigned, not an event set
		// index; a script passing -1 would send 4294967295. Without a stream the click is silently
		// dropped.
		if (IAbstractGameStream::IsInstance())
			IAbstractGameStream::Instance().SendScriptButtonPacket(unsigned(iIndex));
		return K4Py_BuildNone();
	}

	PyObject* eventDestroy(PyObject*, PyObject*)
	{
		if (CPythonEventManager* pk = Events())
			pk->Destroy();
		return K4Py_BuildNone();
	}

	// Python keeps pointers into this table for its function objects, so it must have static
	// lifetime. The null entry at the end stops the scan and has to remain last; new functions go
	// above it.
	PyMethodDef s_akEventMethods[] = {
		{"RegisterEventSet",           eventRegisterEventSet,           METH_VARARGS, nullptr},
		{"RegisterEventSetFromString", eventRegisterEventSetFromString, METH_VARARGS, nullptr},
		{"ClearEventSet",              eventClearEventSet,              METH_VARARGS, nullptr},
		{"SetRestrictedCount",         eventSetRestrictedCount,         METH_VARARGS, nullptr},
		{"SetTextStyle",               eventSetTextStyle,               METH_VARARGS, nullptr},
		{"GetLineHeight",              eventGetLineHeight,              METH_VARARGS, nullptr},
		{"GetEventSetLocalYPosition",  eventGetEventSetLocalYPosition,  METH_VARARGS, nullptr},
		{"AddEventSetLocalYPosition",  eventAddEventSetLocalYPosition,  METH_VARARGS, nullptr},
		{"InsertText",                 eventInsertText,                 METH_VARARGS, nullptr},
		{"InsertTextInline",           eventInsertTextInline,           METH_VARARGS, nullptr},
		{"UpdateEventSet",             eventUpdateEventSet,             METH_VARARGS, nullptr},
		{"RenderEventSet",             eventRenderEventSet,             METH_VARARGS, nullptr},
		{"SetEventSetWidth",           eventSetEventSetWidth,           METH_VARARGS, nullptr},
		{"Skip",                       eventSkip,                       METH_VARARGS, nullptr},
		{"IsWait",                     eventIsWait,                     METH_VARARGS, nullptr},
		{"EndEventProcess",            eventEndEventProcess,            METH_VARARGS, nullptr},
		{"SelectAnswer",               eventSelectAnswer,               METH_VARARGS, nullptr},
		{"GetLineCount",               eventGetLineCount,               METH_VARARGS, nullptr},
		{"SetVisibleStartLine",        eventSetVisibleStartLine,        METH_VARARGS, nullptr},
		{"GetVisibleStartLine",        eventGetVisibleStartLine,        METH_VARARGS, nullptr},
		{"SetEventHandler",            eventSetEventHandler,            METH_VARARGS, nullptr},
		{"SetInterfaceWindow",         eventSetInterfaceWindow,         METH_VARARGS, nullptr},
		{"SetLeftTimeString",          eventSetLeftTimeString,          METH_VARARGS, nullptr},
		{"QuestButtonClick",           eventQuestButtonClick,           METH_VARARGS, nullptr},
		{"Destroy",                    eventDestroy,                    METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitEventModule()
{
	// Must run once the interpreter is up and before scripts import the module. The constants
	// below are attached to the module object, so a failed creation ends here.
	PyObject* poModule = K4Py_InitModule("event", s_akEventMethods);
	if (!poModule)
		return;
	PyModule_AddIntConstant(poModule, "BOX_VISIBLE_LINE_COUNT", CPythonEventManager::BOX_VISIBLE_LINE_COUNT);
	PyModule_AddIntConstant(poModule, "BUTTON_TYPE_NEXT", CPythonEventManager::BUTTON_TYPE_NEXT);
	PyModule_AddIntConstant(poModule, "BUTTON_TYPE_DONE", CPythonEventManager::BUTTON_TYPE_DONE);
	PyModule_AddIntConstant(poModule, "BUTTON_TYPE_CANCEL", CPythonEventManager::BUTTON_TYPE_CANCEL);
}
