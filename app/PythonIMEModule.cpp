/*
 * Exposes the text editor to Python as the module "ime". A typical call reads its arguments from
 * the tuple, fetches the CPythonIME singleton, runs one editor operation and returns None or a
 * built value. Wrong arguments and an absent editor both end in a Python exception. Function
 * templates cover the operations that differ only in the editor method or a constant, and a static
 * table binds the script names to these functions. Nothing is stored here: the text, cursor and
 * selection live in the editor.
 */
#include "app/PythonIMEModule.h"

#include "app/PythonApplication.h"
#include "app/PythonIME.h"
#include "script/PythonUtils.h"
#include "ui/MobileConfig.h"

#include <cstring>
#include <string>

namespace
{
// Declares the local variable ime in the calling function and leaves that function with an
// exception when there is no editor. It expands to several statements, so it can stand only once
// per scope and never as the body of an unbraced if.
#define K4_IME_OR_FAIL()                                                        \
	CPythonIME* ime = CPythonIME::InstancePtr();                                \
	if (!ime)                                                                   \
		return K4Py_BuildException("ime: the editor is not created")

	// The length goes along with the pointer, so text holding a zero byte is not cut there.
	PyObject* BuildText(const std::string& c_rstrText)
	{
		return K4Py_BuildValue("s#", c_rstrText.data(), static_cast<int>(c_rstrText.size()));
	}

	// A method without arguments that runs one editor operation.
	template <void (CIME::*Operation)()>
	PyObject* imeOperation(PyObject*, PyObject*)
	{
		// The editor method is a template argument because a PyMethodDef entry holds a plain
		// function pointer with no room for extra data. Each method named in the table gets a
		// function of its own.
		K4_IME_OR_FAIL();
		(ime->*Operation)();
		return K4Py_BuildNone();
	}

	// Answers with a constant and does not ask for the editor, so these calls succeed even before
	// it is created.
	template <int Value>
	PyObject* imeReturnInt(PyObject*, PyObject*) { return K4Py_BuildValue("i", Value); }

	// Accepts and ignores whatever arguments the script passes.
	PyObject* imeNothing(PyObject*, PyObject*) { return K4Py_BuildNone(); }

	PyObject* imeEmptyText(PyObject*, PyObject*) { return K4Py_BuildValue("s", ""); }

	PyObject* imeEnable(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		// The application object is handed over as its CMSWindow base. The cast keeps a null
		// pointer null, which is what Initialize gets when no application exists.
		ime->Initialize(static_cast<CMSWindow*>(CPythonApplication::InstancePtr()));
		return K4Py_BuildNone();
	}

	PyObject* imeDisable(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		ime->Uninitialize();
		return K4Py_BuildNone();
	}

	template <bool Capture>
	PyObject* imeSetCapture(PyObject*, PyObject*)
	{
		// A static member of CIME, which is why this call works without the editor object.
		CIME::SetCaptureInput(Capture);
		return K4Py_BuildNone();
	}

	// Shared by SetMax and SetUserMax; the value goes to the editor as given, with no range check
	// here.
	template <void (CIME::*Setter)(int)>
	PyObject* imeSetInt(PyObject*, PyObject* poArgs)
	{
		int iValue;
		// The argument is checked before the editor, so a bad call raises the argument error even
		// when there is no editor.
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		(ime->*Setter)(iValue);
		return K4Py_BuildNone();
	}

	PyObject* imeSetText(PyObject*, PyObject* poArgs)
	{
		const char* c_szText;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		// The length is counted up to the first zero byte.
		ime->SetText(c_szText, std::strlen(c_szText));
		return K4Py_BuildNone();
	}

	PyObject* imeGetText(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		return BuildText(ime->GetText());	// an argument, when given, is ignored
	}

	PyObject* imeGetCodePage(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		return K4Py_BuildValue("i", static_cast<int>(ime->GetCodePage()));
	}

	// The index must be an integer but does not affect the answer, which is an empty text and 0.
	// This matches GetCandidateCount, which reports 0 candidates.
	PyObject* imeGetCandidate(PyObject*, PyObject* poArgs)
	{
		int iIndex;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BuildException();
		return K4Py_BuildValue("(si)", "", 0);
	}

	// Checks that the mode is an integer and keeps nothing, so GetInputMode still answers 0
	// afterwards.
	PyObject* imeSetInputMode(PyObject*, PyObject* poArgs)
	{
		int iMode;
		if (!__GetTupleIntArgument(poArgs, 0, &iMode))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// The number keyboard of touch devices would be shown here; this client has none to show.
	void ShowNumberKeyboard(bool) {}

	template <bool NumberMode>
	PyObject* imeSetMode(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		ime->SetNumberMode(NumberMode);
		// NumberMode is fixed at compile time: SetNumberMode reads the NUMBER_KEYBOARD setting
		// here, SetStringMode does not.
		if (NumberMode)
			ShowNumberKeyboard(GetMobileConfigOrDefault("NUMBER_KEYBOARD") != 0.0f);
		return K4Py_BuildNone();
	}

	PyObject* imeAddExceptKey(PyObject*, PyObject* poArgs)
	{
		int iKey;
		if (!__GetTupleIntArgument(poArgs, 0, &iKey))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		// Only the low 16 bits are used as the key: 65601 (0x10041) becomes 65, and -1 becomes
		// 65535.
		ime->AddExceptKey(static_cast<uint16_t>(iKey & 0xFFFF));
		return K4Py_BuildNone();
	}

	PyObject* imeSetCursorPosition(PyObject*, PyObject* poArgs)
	{
		int iPosition;
		if (!__GetTupleIntArgument(poArgs, 0, &iPosition))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		ime->SetCursorPosition(iPosition);
		return K4Py_BuildNone();
	}

	PyObject* imeDelete(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		// A selection is removed first; the character at the cursor goes only when DeleteSelection
		// reports that it removed nothing.
		if (!ime->DeleteSelection())
			ime->DeleteAtCursor();
		return K4Py_BuildNone();
	}

	PyObject* imePasteString(PyObject*, PyObject* poArgs)
	{
		const char* c_szText;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		ime->PasteString(c_szText);
		return K4Py_BuildNone();
	}

	template <char16_t Character>
	PyObject* imePasteCharacter(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		// Backspace (8) and return (13) enter through OnChar as if they were typed characters, not
		// through PasteString.
		ime->OnChar(Character);
		return K4Py_BuildNone();
	}

	PyObject* imeHasSelection(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		return K4Py_BuildValue("i", ime->HasSelection() ? 1 : 0);
	}

	PyObject* imeCopySelection(PyObject*, PyObject*)
	{
		K4_IME_OR_FAIL();
		ime->CopySelection();
		return K4Py_BuildNone();
	}

	PyObject* imeGetTextBeforeCursor(PyObject*, PyObject* poArgs)
	{
		int iCount;
		if (!__GetTupleIntArgument(poArgs, 0, &iCount))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		return BuildText(ime->GetTextBeforeCursor(iCount));
	}

	PyObject* imeReplaceBeforeCursor(PyObject*, PyObject* poArgs)
	{
		int iCount;
		const char* c_szText;
		// Expects the count first and the text second. The text is not looked at when the count is
		// missing.
		if (!__GetTupleIntArgument(poArgs, 0, &iCount) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		ime->ReplaceBeforeCursor(iCount, c_szText);
		return K4Py_BuildNone();
	}

	PyObject* imeEnablePaste(PyObject*, PyObject* poArgs)
	{
		int iFlag;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return K4Py_BuildException();
		K4_IME_OR_FAIL();
		// Any non-zero number enables pasting, negative ones included.
		ime->EnablePaste(iFlag != 0);
		return K4Py_BuildNone();
	}

#define K4_IME_METHOD(name, function) {name, function, METH_VARARGS, nullptr}
	// Python keeps pointers into this table, so it must have static storage, and the entry of
	// nulls must stay last because it marks the end. BeginSelection and ClearSelection run the
	// same editor operation.
	PyMethodDef s_akMethods[] =
	{
		K4_IME_METHOD("Enable",                 imeEnable),
		K4_IME_METHOD("Disable",                imeDisable),
		K4_IME_METHOD("EnableCaptureInput",     imeSetCapture<true>),
		K4_IME_METHOD("DisableCaptureInput",    imeSetCapture<false>),
		K4_IME_METHOD("SetMax",                 imeSetInt<&CIME::SetMax>),
		K4_IME_METHOD("SetUserMax",             imeSetInt<&CIME::SetUserMax>),
		K4_IME_METHOD("SetText",                imeSetText),
		K4_IME_METHOD("GetText",                imeGetText),
		K4_IME_METHOD("GetCodePage",            imeGetCodePage),
		K4_IME_METHOD("GetCandidateCount",      imeReturnInt<0>),
		K4_IME_METHOD("GetCandidate",           imeGetCandidate),
		K4_IME_METHOD("GetCandidateSelection",  imeReturnInt<0>),
		K4_IME_METHOD("GetReading",             imeEmptyText),
		K4_IME_METHOD("GetReadingError",        imeReturnInt<0>),
		K4_IME_METHOD("EnableIME",              imeNothing),
		K4_IME_METHOD("DisableIME",             imeNothing),
		K4_IME_METHOD("GetInputMode",           imeReturnInt<0>),
		K4_IME_METHOD("SetInputMode",           imeSetInputMode),
		K4_IME_METHOD("SetNumberMode",          imeSetMode<true>),
		K4_IME_METHOD("SetStringMode",          imeSetMode<false>),
		K4_IME_METHOD("AddExceptKey",           imeAddExceptKey),
		K4_IME_METHOD("ClearExceptKey",         imeOperation<&CIME::ClearExceptKey>),
		K4_IME_METHOD("MoveLeft",               imeOperation<&CIME::MoveLeft>),
		K4_IME_METHOD("MoveRight",              imeOperation<&CIME::MoveRight>),
		K4_IME_METHOD("MoveHome",               imeOperation<&CIME::MoveHome>),
		K4_IME_METHOD("MoveEnd",                imeOperation<&CIME::MoveEnd>),
		K4_IME_METHOD("SetCursorPosition",      imeSetCursorPosition),
		K4_IME_METHOD("Delete",                 imeDelete),
		K4_IME_METHOD("PasteString",            imePasteString),
		K4_IME_METHOD("PasteBackspace",         imePasteCharacter<8>),
		K4_IME_METHOD("PasteReturn",            imePasteCharacter<13>),
		K4_IME_METHOD("PasteTextFromClipBoard", imeOperation<&CIME::PasteFromClipboard>),
		K4_IME_METHOD("SelectAll",              imeOperation<&CIME::SelectAll>),
		K4_IME_METHOD("ClearSelection",         imeOperation<&CIME::ClearSelection>),
		K4_IME_METHOD("BeginSelection",         imeOperation<&CIME::ClearSelection>),
		K4_IME_METHOD("UpdateSelection",        imeOperation<&CIME::UpdateSelection>),
		K4_IME_METHOD("HasSelection",           imeHasSelection),
		K4_IME_METHOD("CopySelection",          imeCopySelection),
		K4_IME_METHOD("CutSelection",           imeOperation<&CIME::CutSelection>),
		K4_IME_METHOD("GetTextBeforeCursor",    imeGetTextBeforeCursor),
		K4_IME_METHOD("ReplaceBeforeCursor",    imeReplaceBeforeCursor),
		K4_IME_METHOD("EnablePaste",            imeEnablePaste),
		{nullptr, nullptr, 0, nullptr},
	};
#undef K4_IME_METHOD
}

// Needs no editor: the methods look for it at each call, so the module can be registered before
// the editor exists.
void initime()
{
	K4Py_InitModule("ime", s_akMethods);
}
