// The grpText script module: free-standing laid-out texts handed to the scripts as handles of the
// handle table, and the byte-width line splitting of multibyte text. A missing, ill-typed, stale
// or forged argument returns None and changes nothing.
#include "graphics/PythonGraphicModules.h"

#include "base/ResourceManager.h"
#include "graphics/GraphicTextInstance.h"
#include "script/PythonUtils.h"

#include <string>

namespace
{
	// One line of the split: the byte ranges of its characters.
	struct SByteLine
	{
		// Byte offsets into the text, with uEnd one past the last byte, so uEnd - uBegin is the
		// length.
		size_t uBegin = 0, uEnd = 0;
	};

	// '|' is a forced break (no text); bytes of 0x80 and above start two-byte characters, which
	// are kept whole but never read past the end (a lead byte at the end is one byte).
	std::vector<SByteLine> SplitByByteWidth(const char* c_pcText, size_t uSize, int iWidth)
	{
		// For "abcde|f" and a width of 2 the result is 0-2, 2-4, 4-5 and 6-7, that is "ab", "cd",
		// "e" and "f". The bar at offset 5 belongs to no line.
		std::vector<SByteLine> vecLines;
		SByteLine kLine;
		// 0 means that no line is open. That is why kLine needs no reset: uBegin is set anew by
		// the first character of a line and uEnd by each one.
		size_t uLineBytes = 0;
		for (size_t i = 0; i < uSize;)
		{
			// Tested only where a character starts. A two-byte character is stepped over whole, so
			// a second byte that happens to equal '|' does not break the line.
			if (c_pcText[i] == '|')
			{
				// A break with no open line adds nothing, so "a||b" gives two lines, not three.
				// The same holds for a break right after a line that was closed by its width.
				if (uLineBytes > 0)
					vecLines.push_back(kLine);
				uLineBytes = 0;
				++i;
				continue;
			}
			// The cast matters where char is signed: bytes of 0x80 and above would be negative
			// there and fail the comparison.
			size_t uChar = static_cast<uint8_t>(c_pcText[i]) >= 0x80 ? 2 : 1;
			if (i + uChar > uSize)
				uChar = uSize - i;
			if (uLineBytes == 0)
				kLine.uBegin = i;
			i += uChar;
			kLine.uEnd = i;
			uLineBytes += uChar;
			// The test comes after the character was added, so a line can be one byte over: with a
			// width of 3, two two-byte characters give a line of 4 bytes. The signed comparison
			// lets a width of 0 or below close the line after each character; as an unsigned
			// value, a negative width would be huge.
			if (int64_t(uLineBytes) >= int64_t(iWidth))
			{
				vecLines.push_back(kLine);
				uLineBytes = 0;
			}
		}
		// Adds the unfinished rest. A text that ends exactly on a full line leaves nothing open,
		// so no empty line follows, and an empty text has no lines.
		if (uLineBytes > 0)
			vecLines.push_back(kLine);
		return vecLines;
	}

	// Stricter than its counterpart for text bars: a handle that resolves to nothing is false
	// here, so after true the pointer can be used without another test.
	bool Text(PyObject* poArgs, CGraphicTextInstance** ppkOut)
	{
		void* pv = nullptr;
		// The kind is what makes the cast below right: grpTextGenerate registers
		// CGraphicTextInstance pointers under SCRIPT_HANDLE_TEXT.
		if (!__GetTupleObjectHandleArgument(poArgs, 0, SCRIPT_HANDLE_TEXT, &pv) || !pv)
			return false;
		*ppkOut = static_cast<CGraphicTextInstance*>(pv);
		return true;
	}

	// The instance-only methods: a handle, then the operation.
	template <void (*pfnOperation)(CGraphicTextInstance&)>
	PyObject* OnText(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		if (!Text(poArgs, &pk))
			return K4Py_BuildException();
		pfnOperation(*pk);
		return K4Py_BuildNone();
	}

	// These wrappers give OnText one common signature, whatever the member function takes; Render,
	// for one, needs an argument that scripts don't supply.
	void DoUpdate(CGraphicTextInstance& rk)     { rk.Update(); }
	void DoRender(CGraphicTextInstance& rk)     { rk.Render(nullptr); }
	void DoShowCursor(CGraphicTextInstance& rk) { rk.ShowCursor(); }
	void DoHideCursor(CGraphicTextInstance& rk) { rk.HideCursor(); }

	PyObject* grpTextGenerate(PyObject*, PyObject*)
	{
		// The instance lives until the script passes the number to Destroy, which hands it back
		// through Delete, the counterpart of New.
		CGraphicTextInstance* pk = CGraphicTextInstance::New();
		return K4Py_BuildValue("K", static_cast<unsigned long long>(RegisterScriptHandle(SCRIPT_HANDLE_TEXT, pk)));
	}

	PyObject* grpTextDestroy(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		CGraphicTextInstance* pk = nullptr;
		// The argument is read twice: Text gives the instance, the second read the number that
		// ReleaseScriptHandle needs.
		if (!Text(poArgs, &pk) || !__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BuildException();
		// The handle goes first, so it can't lead to a deleted instance. A second Destroy with the
		// same number then fails in Text.
		ReleaseScriptHandle(qwHandle);
		CGraphicTextInstance::Delete(pk);
		return K4Py_BuildNone();
	}

	PyObject* grpTextSetFontName(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		const char* c_szName = nullptr;
		if (!Text(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BuildException();
		// An empty name is the font ".fnt": the fall-back face at the default size.
		if (CResourceManager::IsInstance())
			pk->SetFont(CResourceManager::Instance().GetResourcePointer((std::string(c_szName) + ".fnt").c_str()));
		return K4Py_BuildNone();
	}

	PyObject* grpTextSetFontColor(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		if (!Text(poArgs, &pk))
			return K4Py_BuildException();
		// The number of arguments selects the form: 2 is the handle with one packed colour, 4 is
		// the handle with red, green and blue. Any other count is refused.
		const Py_ssize_t c_iCount = PyTuple_Check(poArgs) ? PyTuple_Size(poArgs) : 0;
		if (c_iCount == 2)
		{
			PyObject* poColor = nullptr;
			if (!__GetTupleObjectArgument(poArgs, 1, &poColor) || !PyLong_Check(poColor))
				return K4Py_BuildException();
			// The mask variant wraps instead of reporting a range error, so signed and unsigned
			// spellings of a colour both work: -1 and 4294967295 end up as 0xFFFFFFFF.
			const unsigned long long c_qwColor = PyLong_AsUnsignedLongLongMask(poColor);
			// The error must be cleared, because Python does not accept a returned value while an
			// exception is pending.
			if (PyErr_Occurred())
			{
				PyErr_Clear();
				return K4Py_BuildException();
			}
			pk->SetColor(uint32_t(c_qwColor));
			return K4Py_BuildNone();
		}
		float r = 0.0f, g = 0.0f, b = 0.0f;
		if (c_iCount != 4 || !__GetTupleFloatArgument(poArgs, 1, &r) || !__GetTupleFloatArgument(poArgs, 2, &g) ||
		    !__GetTupleFloatArgument(poArgs, 3, &b))
			return K4Py_BuildException();
		// This form has no alpha argument and sets it to 1; the packed form carries all four parts
		// in its number.
		pk->SetColorFloat(r, g, b, 1.0f);
		return K4Py_BuildNone();
	}

	PyObject* grpTextSetOutLineColor(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		float f[4];
		if (!Text(poArgs, &pk))
			return K4Py_BuildException();
		// The colour starts at item 1, after the handle. All four floats are read before the
		// instance is touched, so a bad one leaves the old outline colour in place.
		for (int i = 0; i < 4; ++i)
			if (!__GetTupleFloatArgument(poArgs, 1 + i, &f[i]))
				return K4Py_BuildException();
		pk->SetOutlineColor(f[0], f[1], f[2], f[3]);
		return K4Py_BuildNone();
	}

	// The setter is a template argument, so one body serves all on/off properties in the table.
	// SetInt below does the same for int properties and passes the number on without a range
	// check.
	template <void (CGraphicTextInstance::*pfnSet)(bool)>
	PyObject* SetFlag(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		bool bOn = false;
		if (!Text(poArgs, &pk) || !__GetTupleBoolArgument(poArgs, 1, &bOn))
			return K4Py_BuildException();
		(pk->*pfnSet)(bOn);
		return K4Py_BuildNone();
	}

	template <void (CGraphicTextInstance::*pfnSet)(int)>
	PyObject* SetInt(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		int i = 0;
		if (!Text(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &i))
			return K4Py_BuildException();
		(pk->*pfnSet)(i);
		return K4Py_BuildNone();
	}

	PyObject* grpTextSetText(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		const char* c_szText = nullptr;
		if (!Text(poArgs, &pk) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return K4Py_BuildException();
		pk->SetValueString(c_szText);
		return K4Py_BuildNone();
	}

	PyObject* grpTextGetText(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		if (!Text(poArgs, &pk))
			return K4Py_BuildException();
		// The length goes along with the pointer, so the text does not depend on a terminating
		// zero byte.
		return K4Py_BuildValue("s#", pk->GetValueRef().data(), int(pk->GetValueRef().size()));
	}

	PyObject* grpTextGetSize(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		if (!Text(poArgs, &pk))
			return K4Py_BuildException();
		int iWidth = 0, iHeight = 0;
		pk->GetTextSize(&iWidth, &iHeight);
		return K4Py_BuildValue("(ii)", iWidth, iHeight);
	}

	PyObject* grpTextSetPosition(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		int x = 0, y = 0;
		if (!Text(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &x) || !__GetTupleIntArgument(poArgs, 2, &y))
			return K4Py_BuildException();
		pk->SetPosition(float(x), float(y), 0.0f);
		return K4Py_BuildNone();
	}

	PyObject* grpTextPixelPositionToCharacterPosition(PyObject*, PyObject* poArgs)
	{
		CGraphicTextInstance* pk = nullptr;
		int x = 0;
		if (!Text(poArgs, &pk) || !__GetTupleIntArgument(poArgs, 1, &x))
			return K4Py_BuildException();
		// The script supplies only x; the other two arguments are fixed.
		return K4Py_BuildValue("i", pk->PixelPositionToCharacterPosition(x, 0, false));
	}

	PyObject* grpTextGetSplitingTextLineCount(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		int iWidth = 0;
		// The text is item 0 here: the two splitting methods work on a plain string and need no
		// text handle.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText) || !__GetTupleIntArgument(poArgs, 1, &iWidth))
			return K4Py_BuildException();
		return K4Py_BuildValue("i", CountByteWidthLines(c_szText, iWidth));
	}

	PyObject* grpTextGetSplitingTextLine(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		int iWidth = 0, iLine = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText) || !__GetTupleIntArgument(poArgs, 1, &iWidth) ||
		    !__GetTupleIntArgument(poArgs, 2, &iLine))
			return K4Py_BuildException();
		// The text is split anew on each call and lines count from 0. A script that loops up to
		// GetSplitingTextLineCount must use the same text and width in both calls, or the indexes
		// won't match.
		const std::string c_strLine = GetByteWidthLine(c_szText, iWidth, iLine);
		return K4Py_BuildValue("s#", c_strLine.data(), int(c_strLine.size()));
	}

	// The row of nulls ends the table for Python and has to stay last.
	PyMethodDef s_akMethods[] = {
		{"Update",                           OnText<DoUpdate>,                         METH_VARARGS, nullptr},
		{"Render",                           OnText<DoRender>,                         METH_VARARGS, nullptr},
		{"Generate",                         grpTextGenerate,                          METH_VARARGS, nullptr},
		{"Destroy",                          grpTextDestroy,                           METH_VARARGS, nullptr},
		{"SetFontName",                      grpTextSetFontName,                       METH_VARARGS, nullptr},
		{"SetFontColor",                     grpTextSetFontColor,                      METH_VARARGS, nullptr},
		{"SetOutLineColor",                  grpTextSetOutLineColor,                   METH_VARARGS, nullptr},
		{"SetSecret",                        SetFlag<&CGraphicTextInstance::SetSecret>, METH_VARARGS, nullptr},
		{"SetOutline",                       SetFlag<&CGraphicTextInstance::SetOutline>, METH_VARARGS, nullptr},
		{"SetText",                          grpTextSetText,                           METH_VARARGS, nullptr},
		{"GetText",                          grpTextGetText,                           METH_VARARGS, nullptr},
		{"GetSize",                          grpTextGetSize,                           METH_VARARGS, nullptr},
		{"SetPosition",                      grpTextSetPosition,                       METH_VARARGS, nullptr},
		{"ShowCursor",                       OnText<DoShowCursor>,                     METH_VARARGS, nullptr},
		{"HideCursor",                       OnText<DoHideCursor>,                     METH_VARARGS, nullptr},
		{"SetHorizontalAlign",               SetInt<&CGraphicTextInstance::SetHorizontalAlign>, METH_VARARGS, nullptr},
		{"SetVerticalAlign",                 SetInt<&CGraphicTextInstance::SetVerticalAlign>, METH_VARARGS, nullptr},
		{"SetMax",                           SetInt<&CGraphicTextInstance::SetMax>,    METH_VARARGS, nullptr},
		{"GetSplitingTextLineCount",         grpTextGetSplitingTextLineCount,          METH_VARARGS, nullptr},
		{"GetSplitingTextLine",              grpTextGetSplitingTextLine,               METH_VARARGS, nullptr},
		{"PixelPositionToCharacterPosition", grpTextPixelPositionToCharacterPosition,  METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

int CountByteWidthLines(const char* c_szText, int iWidth)
{
	// A null pointer counts as an empty text and so gives 0 lines.
	const std::string c_strText = c_szText ? c_szText : "";
	return int(SplitByByteWidth(c_strText.data(), c_strText.size(), iWidth).size());
}

std::string GetByteWidthLine(const char* c_szText, int iWidth, int iLine)
{
	const std::string c_strText = c_szText ? c_szText : "";
	const std::vector<SByteLine> c_vecLines = SplitByByteWidth(c_strText.data(), c_strText.size(), iWidth);
	// Covers a negative index, one past the end, and a text without lines, for which even index 0
	// is out of range.
	if (iLine < 0 || size_t(iLine) >= c_vecLines.size())
		return "";
	return c_strText.substr(c_vecLines[size_t(iLine)].uBegin, c_vecLines[size_t(iLine)].uEnd - c_vecLines[size_t(iLine)].uBegin);
}

void initgrpText()
{
	K4Py_InitModule("grpText", s_akMethods);
}
