#include "script/PythonLauncher.h"

#include "script/FrozenModules.h"
#include "script/PythonUtils.h"
#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/Profiler.h"
#include "base/UldaPackManager.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

void InstallFrozenModules()
{
	PyImport_FrozenModules = g_akFrozenModules;
}

namespace
{
	// The interpreter's home: a folder that holds no standard library, so nothing from the
	// host's own installation is found through it.
	const wchar_t c_wszEmptyHome[] = L"/nonexistent/ruvak2-python-home";

	void TraceStatus(const PyStatus& rkStatus)
	{
		TraceError("Python 3 baslatilamadi: %s", rkStatus.err_msg ? rkStatus.err_msg : "?");
	}

	// Only the frozen, built-in and already registered modules may be imported: the file
	// based finder goes, so neither the host's folders nor package paths are searched.
	bool RemovePathFinder()
	{
		PyObject* metaPath = PySys_GetObject("meta_path");	// borrowed
		if (!metaPath || !PyList_Check(metaPath))
			return false;
		for (Py_ssize_t i = PyList_GET_SIZE(metaPath) - 1; i >= 0; --i)
		{
			PyObject* finder = PyList_GET_ITEM(metaPath, i);
			PyObject* name   = PyObject_GetAttrString(finder, "__name__");
			if (!name)
			{
				PyErr_Clear();
				continue;
			}
			bool isPath = PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "PathFinder") == 0;
			Py_DECREF(name);
			if (isPath && PySequence_DelItem(metaPath, i) != 0)
				return false;
		}
		PyObject* empty = PyList_New(0);
		bool ok = empty && PySys_SetObject("path_hooks", empty) == 0;
		Py_XDECREF(empty);
		PyObject* cache = PyDict_New();
		ok = ok && cache && PySys_SetObject("path_importer_cache", cache) == 0;
		Py_XDECREF(cache);
		return ok;
	}
}

namespace
{
	std::atomic<unsigned long> s_qwScriptThread{0};	// the thread the interpreter started on

	// The interpreter's error stream goes through the error output, so that its tracebacks are
	// folded and limited with every other error line.
	PyObject* ErrorWriterWrite(PyObject* /*poSelf*/, PyObject* poText)
	{
		if (!PyUnicode_Check(poText))
		{
			PyErr_SetString(PyExc_TypeError, "write() argument must be str");
			return nullptr;
		}
		PyObject* poBytes = PyUnicode_AsEncodedString(poText, "utf-8", "backslashreplace");
		if (!poBytes)
			return nullptr;
		WriteErrorText(PyBytes_AS_STRING(poBytes), static_cast<size_t>(PyBytes_GET_SIZE(poBytes)));
		Py_DECREF(poBytes);
		return PyLong_FromSsize_t(PyUnicode_GetLength(poText));
	}

	PyObject* ErrorWriterFlush(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		FlushErrorText();
		Py_RETURN_NONE;
	}

	PyMethodDef s_akErrorWriterMethods[] = {
		{"write", ErrorWriterWrite, METH_O, nullptr},
		{"flush", ErrorWriterFlush, METH_NOARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	PyType_Slot s_akErrorWriterSlots[] = {
		{Py_tp_methods, s_akErrorWriterMethods},
		{0, nullptr},
	};

	PyType_Spec s_kErrorWriterSpec = {"ruvak2.ErrorWriter", sizeof(PyObject), 0, Py_TPFLAGS_DEFAULT, s_akErrorWriterSlots};

	bool InstallErrorWriter()
	{
		PyObject* poType = PyType_FromSpec(&s_kErrorWriterSpec);
		if (!poType)
			return false;
		PyObject* poWriter = PyObject_CallNoArgs(poType);
		Py_DECREF(poType);
		if (!poWriter)
			return false;
		const bool c_bSet = PySys_SetObject("stderr", poWriter) == 0;
		Py_DECREF(poWriter);
		return c_bSet;
	}
}

CPythonLauncher::CPythonLauncher()
{
	BuildLegacyCodePageTables();
	InstallFrozenModules();

	PyPreConfig pre;
	PyPreConfig_InitIsolatedConfig(&pre);
	pre.utf8_mode = 1;
	PyStatus status = Py_PreInitialize(&pre);
	if (PyStatus_Exception(status))
	{
		TraceStatus(status);
		return;
	}

	PyConfig config;
	PyConfig_InitIsolatedConfig(&config);
	config.install_signal_handlers = 0;
	config.site_import             = 0;
	config.write_bytecode          = 0;
	config.module_search_paths_set = 1;
	config.pathconfig_warnings     = 0;
	status = PyConfig_SetString(&config, &config.program_name, L"ruvak2");
	if (!PyStatus_Exception(status))
		status = PyConfig_SetString(&config, &config.home, c_wszEmptyHome);
	if (!PyStatus_Exception(status))
		status = Py_InitializeFromConfig(&config);
	PyConfig_Clear(&config);
	if (PyStatus_Exception(status))
	{
		TraceStatus(status);
		return;
	}
	if (!RemovePathFinder())
	{
		PyErr_Clear();
		TraceError("Python 3 baslatilamadi: %s", "sys.meta_path");
		return;
	}
	if (!InstallErrorWriter())
	{
		PyErr_Clear();
		TraceError("Python 3 baslatilamadi: %s", "sys.stderr");
		return;
	}
	s_qwScriptThread = PyThread_get_thread_ident();
	m_bStarted = true;
}

CPythonLauncher::~CPythonLauncher()
{
	FinalizeScriptInterpreter();
}

namespace
{
	std::atomic<int> s_iScriptStopSignal{0};
}

int GetScriptStopSignal()
{
	return s_iScriptStopSignal.load();
}

bool TakeStopInterrupt()
{
	if (s_iScriptStopSignal.load() == 0 || !PyErr_Occurred() || !PyErr_ExceptionMatches(PyExc_KeyboardInterrupt))
		return false;
	PyErr_Clear();
	return true;
}

void InterruptScript(int iSignal)
{
	s_iScriptStopSignal.store(iSignal != 0 ? iSignal : -1);
	if (!Py_IsInitialized() || s_qwScriptThread == 0)
		return;
	// The script thread takes the exception at its next check. Taking the interpreter lock waits
	// for that thread to let go of it, so a thread of its own does it: the caller never blocks.
	// (A pending call is not used: this interpreter runs those only on the thread it took for
	// the process's main one, and they never ran on the script thread here.)
	std::thread([]()
	{
		PyGILState_STATE eState = PyGILState_Ensure();
		PyThreadState_SetAsyncExc(s_qwScriptThread.load(), PyExc_KeyboardInterrupt);
		PyGILState_Release(eState);
	}).detach();
}

void FinalizeScriptInterpreter()
{
	if (Py_IsInitialized())
		Py_FinalizeEx();
}

bool CPythonLauncher::Create(const char* /*c_szModuleName*/)
{
	if (!m_bStarted || !Py_IsInitialized())
		return false;
	m_poModule = PyImport_AddModule("__main__");
	if (!m_poModule)
		return false;
	m_poDic = PyModule_GetDict(m_poModule);

	PyObject* builtins = PyImport_ImportModule("builtins");
	if (!builtins)
	{
		ReportScriptError();
		return false;
	}
	bool ok = PyModule_AddIntConstant(builtins, "TRUE", 1) == 0 && PyModule_AddIntConstant(builtins, "FALSE", 0) == 0
		&& PyDict_SetItemString(m_poDic, "__builtins__", builtins) == 0;
	Py_DECREF(builtins);
	if (!ok)
	{
		ReportScriptError();
		return false;
	}
	return RunLine("import __main__") && RunLine("import sys");
}

bool CPythonLauncher::RunLine(const char* c_szSource)
{
	if (!m_poDic || !c_szSource)
		return false;
	PyObject* result = PyRun_String(c_szSource, Py_file_input, m_poDic, m_poDic);
	if (!result)
	{
		ReportScriptError();
		return false;
	}
	Py_DECREF(result);
	return true;
}

bool CPythonLauncher::RunMemoryFile(const char* c_szFileName, size_t uLength, const void* c_pvData)
{
	if (!m_poDic || !c_szFileName || (uLength && !c_pvData))
		return false;
	// The text is compiled as it is, under the script's name: neither the name nor the text
	// can change the code that runs (no splicing into another statement).
	std::string source = ConvertLegacyTextToUtf8(static_cast<const char*>(c_pvData), uLength);
	std::string text;
	text.reserve(source.size());
	for (char c : source)
		if (c != '\r')
			text += c;
	if (text.find('\0') != std::string::npos)
	{
		TraceError("CPythonLauncher::RunMemoryFile: %s holds a zero byte", c_szFileName);
		return false;
	}
	std::string name = ConvertLegacyTextToUtf8(c_szFileName, std::char_traits<char>::length(c_szFileName));

	PyCompilerFlags flags = _PyCompilerFlags_INIT;
	flags.cf_flags = PyCF_IGNORE_COOKIE;	// already converted to UTF-8
	PyObject* code = Py_CompileStringExFlags(text.c_str(), name.c_str(), Py_file_input, &flags, -1);
	if (!code)
	{
		ReportScriptError();
		return false;
	}
	PyObject* result = PyEval_EvalCode(code, m_poDic, m_poDic);
	Py_DECREF(code);
	if (!result)
	{
		ReportScriptError();
		return false;
	}
	Py_DECREF(result);
	return true;
}

bool CPythonLauncher::RunFile(const char* c_szFileName)
{
	ProfileScope zone("Py::RunFile");
	if (!c_szFileName || !CUldaPackManager::IsInstance())
		return false;
	std::vector<uint8_t> copy;
	{
		CMappedFile file;
		const void* data = nullptr;
		if (!CUldaPackManager::Instance().Get(file, c_szFileName, &data) || file.Size() == 0 || !data)
			return false;
		const uint8_t* p = static_cast<const uint8_t*>(data);
		copy.assign(p, p + file.Size());
	}
	return RunMemoryFile(c_szFileName, copy.size(), copy.data());
}

void ReportScriptError()
{
	if (TakeStopInterrupt())
		return;
	PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
	PyErr_Fetch(&type, &value, &traceback);
	if (!type)
		return;
	PyErr_NormalizeException(&type, &value, &traceback);
	if (traceback && value)
		PyException_SetTraceback(value, traceback);
	BeginErrorBlock();

	// The whole traceback goes to the error log, a line at a time.
	if (PyObject* tbModule = PyImport_ImportModule("traceback"))
	{
		PyObject* lines = PyObject_CallMethod(tbModule, "format_exception", "OOO", type, value ? value : Py_None,
											  traceback ? traceback : Py_None);
		if (lines && PyList_Check(lines))
		{
			for (Py_ssize_t i = 0; i < PyList_GET_SIZE(lines); ++i)
			{
				const char* text = K4Py_AsString(PyList_GET_ITEM(lines, i));
				if (!text)
					continue;
				std::string chunk = text;
				size_t start = 0;
				while (start < chunk.size())
				{
					size_t end = chunk.find('\n', start);
					if (end == std::string::npos)
						end = chunk.size();
					TraceError("%s", chunk.substr(start, end - start).c_str());
					start = end + 1;
				}
			}
		}
		Py_XDECREF(lines);
		Py_DECREF(tbModule);
	}
	PyErr_Clear();
	EndErrorBlock();

	std::string report;
	if (value)
	{
		PyObject* str = PyObject_Str(value);
		const char* text = str ? K4Py_AsString(str) : nullptr;
		if (text)
		{
			Tracef("%s\n", text);
			report = std::string("Error: ") + text;
		}
		Py_XDECREF(str);
		PyErr_Clear();
	}
	Py_XDECREF(type);
	Py_XDECREF(value);
	Py_XDECREF(traceback);
	LogBoxf("Traceback:\n\n%s\n", report.c_str());
}
