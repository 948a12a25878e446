// The pack script module: script and text files from the pack file system, and the built-in
// image text.
#include "script/PackHexText.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"
#include "base/MappedFile.h"
#include "base/UldaPackManager.h"

#include <cstring>
#include <string>

namespace
{
	// Only script and data texts may be read: ".py", ".pyc" and ".txt", in any case.
	bool IsReadableExtension(const char* c_szName)
	{
		// The last dot decides: "a.txt.exe" is judged as ".exe" and refused.
		const char* dot = std::strrchr(c_szName, '.');
		if (!dot)
			return false;
		std::string ext;
		for (const char* p = dot; *p && ext.size() < 5; ++p)
			ext += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
		// The copy stops at five characters, so ".python" is held as ".pyth" and is refused here
		// by its length.
		if (std::strlen(dot) != ext.size())
			return false;
		return ext == ".py" || ext == ".pyc" || ext == ".txt";
	}

	PyObject* packExist(PyObject*, PyObject* poArgs)
	{
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		// Without a pack manager the answer is 0, the same as for a missing file.
		bool exists = CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(name);
		return K4Py_BuildValue("i", exists ? 1 : 0);
	}

	PyObject* packGet(PyObject*, PyObject* poArgs)
	{
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		// A refused extension, a missing manager and a failed read all give None; a script cannot
		// tell them apart.
		if (!IsReadableExtension(name) || !CUldaPackManager::IsInstance())
			return K4Py_BuildNone();
		CMappedFile file;
		const void* data = nullptr;
		// Null data is accepted when the size is 0, so an empty file gives empty bytes and not
		// None.
		if (!CUldaPackManager::Instance().Get(file, name, &data) || (file.Size() && !data))
			return K4Py_BuildNone();
		// Copies the data, which is needed because the local file object is destroyed on return.
		return PyBytes_FromStringAndSize(static_cast<const char*>(data), static_cast<Py_ssize_t>(file.Size()));
	}

	PyObject* packGetHex(PyObject*, PyObject* poArgs)
	{
		int start, end;
		if (!__GetTupleIntArgument(poArgs, 0, &start) || !__GetTupleIntArgument(poArgs, 1, &end))
			return K4Py_BuildException();
		// The range is half open: (0, 16) gives the first 16 characters, and end may equal the
		// text length.
		if (start < 0 || start >= end || static_cast<size_t>(end) > c_uPackHexTextLength)
			return K4Py_BuildNone();
		return PyUnicode_FromStringAndSize(c_szPackHexText + start, end - start);
	}

	PyMethodDef s_akMethods[] = {
		{"Exist",  packExist,  METH_VARARGS, nullptr},
		{"Get",    packGet,    METH_VARARGS, nullptr},
		{"GetNew", packGet,    METH_VARARGS, nullptr},
		{"GetHex", packGetHex, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initpack()
{
	K4Py_InitModule("pack", s_akMethods);
}
