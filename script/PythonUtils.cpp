/*
 * Carries values between the engine's C++ code and its scripts. Arguments come in through the
 * tuple getters, which turn conversion errors into a plain false; results go out through the
 * format builder or the error returns; and the call helpers run methods of script objects and
 * report what they raise. Text crosses this border as code page 1254 on the engine side and
 * Unicode on the script side, through two shared tables built on first use. Much of the care here
 * is about references: who owns an object after a call, on the failing paths as well.
 */
#include "script/PythonUtils.h"

#include "script/PythonExceptionSender.h"
#include "script/PythonLauncher.h"
#include "base/CodePage1254.h"
#include "base/Debug.h"
#include "base/Profiler.h"

#include <array>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
	uint16_t s_awForward[256];
	uint8_t  s_abyReverse[65536];
	bool     s_bTablesBuilt = false;
	bool     s_bCpuSteps    = false;

	// Per-thread ring of converted strings: a text stays valid for 64 further conversions.
	struct SStringRing
	{
		std::array<std::string, 64> akBuffers;
		uint32_t                    dwNext = 0;
	};
	thread_local SStringRing t_kRing;

	std::set<std::string>& FloatReportSet()
	{
		static std::set<std::string> s_kSet;
		return s_kSet;
	}

	// Zone names must outlive the tables that point at them; a script type can be destroyed.
	const char* InternZoneName(const char* c_szName)
	{
		// Set nodes do not move when others are added, so a returned pointer stays good, and each
		// distinct name is stored once.
		static std::set<std::string> s_kNames;
		return s_kNames.insert(c_szName ? c_szName : "?").first->c_str();
	}

	// Three bytes are enough because the code points passed in come from a 16-bit table. U+011F
	// becomes C4 9F and U+20AC becomes E2 82 AC.
	void AppendUtf8(std::string& rOut, uint32_t cp)
	{
		if (cp < 0x80)
			rOut += static_cast<char>(cp);
		else if (cp < 0x800)
		{
			rOut += static_cast<char>(0xC0 | (cp >> 6));
			rOut += static_cast<char>(0x80 | (cp & 0x3F));
		}
		else
		{
			rOut += static_cast<char>(0xE0 | (cp >> 12));
			rOut += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
			rOut += static_cast<char>(0x80 | (cp & 0x3F));
		}
	}
}

void BuildLegacyCodePageTables()
{
	if (s_bTablesBuilt)
		return;
	for (int i = 0; i < 256; ++i)
		s_awForward[i] = Cp1254ToUnicode(static_cast<uint8_t>(i));
	// The fill must come before the loop: units that no byte maps to keep the "?", the others are
	// overwritten.
	std::memset(s_abyReverse, '?', sizeof(s_abyReverse));
	for (int i = 0; i < 256; ++i)
		s_abyReverse[s_awForward[i]] = static_cast<uint8_t>(i);
	s_bTablesBuilt = true;
}

uint8_t LegacyUnicodeToByte(uint32_t dwCodePoint)
{
	// Builds the tables on demand, so a conversion does not depend on an earlier explicit build.
	BuildLegacyCodePageTables();
	if (dwCodePoint < 0x80)
		return static_cast<uint8_t>(dwCodePoint);
	if (dwCodePoint > 0xFFFF)
		return '?';
	return s_abyReverse[dwCodePoint];
}

std::string ConvertLegacyTextToUtf8(const char* c_pcText, size_t uLength)
{
	BuildLegacyCodePageTables();
	std::string out;
	out.reserve(uLength + uLength / 4);
	for (size_t i = 0; i < uLength; ++i)
	{
		uint8_t b = static_cast<uint8_t>(c_pcText[i]);
		if (b < 0x80)
			out += static_cast<char>(b);
		else
			AppendUtf8(out, s_awForward[b]);
	}
	return out;
}

PyObject* LegacyTextToPyString(const char* c_pcText, Py_ssize_t iLength)
{
	if (!c_pcText)
		return PyUnicode_FromStringAndSize("", 0);
	size_t len = iLength < 0 ? std::strlen(c_pcText) : static_cast<size_t>(iLength);
	std::string utf8 = ConvertLegacyTextToUtf8(c_pcText, len);
	// With "replace", a sequence the decoder rejects turns into a replacement character instead of
	// raising an error.
	return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
}

PyObject* K4Py_InitModule(const char* c_szName, PyMethodDef* pkMethods)
{
	// The interpreter keeps pointing at the definition for the rest of the run.
	static std::vector<std::unique_ptr<PyModuleDef>> s_kDefs;
	auto def = std::make_unique<PyModuleDef>();
	*def = PyModuleDef{PyModuleDef_HEAD_INIT, c_szName, nullptr, -1, pkMethods, nullptr, nullptr, nullptr, nullptr};
	PyObject* module = PyModule_Create2(def.get(), 1013);
	// The vector holds pointers, so the definitions stay at their addresses when it grows.
	s_kDefs.push_back(std::move(def));
	if (!module)
		return nullptr;
	PyObject* modules = PyImport_GetModuleDict();
	int rc = PyDict_SetItemString(modules, c_szName, module);
	// sys.modules now holds the module; dropping this reference is what makes the returned pointer
	// a borrowed one.
	Py_DECREF(module);
	if (rc != 0)
		return nullptr;
	return PyDict_GetItemString(modules, c_szName);
}

// ---- K4Py_BuildValue -------------------------------------------------------------------------

namespace
{
	bool IsSeparator(char c)
	{
		return c == ' ' || c == '\t' || c == ',' || c == ':';
	}

	PyObject* FormatError(const char* c_szText)
	{
		PyErr_SetString(PyExc_SystemError, c_szText);
		return nullptr;
	}

	// Counts the items up to cClose (0: the end of the format) on this level. False when a
	// closing bracket has no opening one or the end comes before cClose.
	bool CountItems(const char* p, char cClose, int* piCount)
	{
		enum { MAX_DEPTH = 32 };	// deeper nesting is refused as a bad format
		char open[MAX_DEPTH];
		int  depth = 0;
		int  count = 0;
		for (; *p; ++p)
		{
			char c = *p;
			// For a group, p starts just past the opening bracket, so the first closer met at
			// depth 0 is the group's own.
			if (depth == 0 && cClose && c == cClose)
			{
				*piCount = count;
				return true;
			}
			if (c == '(' || c == '[')
			{
				if (depth == MAX_DEPTH)
					return false;
				// A group counts as one item whatever it holds: "i(ii)s#" has three items, since
				// "#" only modifies the s before it.
				if (depth == 0)
					++count;
				// Stores the closer that must come next, so that "(i]" is refused instead of being
				// matched by depth alone.
				open[depth++] = c == '(' ? ')' : ']';
			}
			else if (c == ')' || c == ']')
			{
				if (depth == 0 || open[depth - 1] != c)
					return false;
				--depth;
			}
			else if (IsSeparator(c) || c == '#')
				continue;
			else if (depth == 0)
				++count;
		}
		if (cClose || depth != 0)
			return false;
		*piCount = count;
		return true;
	}

	// The format position and the argument list must advance together. The state is passed by
	// reference, so a nested group goes on exactly where the item before it stopped.
	struct SBuildState
	{
		const char* p;
		va_list     va;
	};

	PyObject* BuildItem(SBuildState& s);

	PyObject* BuildGroup(SBuildState& s, char cClose, bool bList)
	{
		int n = 0;
		// The group is created at its final size because the SET_ITEM macros write into existing
		// slots. They also take over the item's reference, so items are not released after being
		// stored.
		if (!CountItems(s.p, cClose, &n))
			return FormatError("K4Py_BuildValue: bicim hatali");
		PyObject* group = bList ? PyList_New(n) : PyTuple_New(n);
		if (!group)
			return nullptr;
		for (int i = 0; i < n; ++i)
		{
			PyObject* item = BuildItem(s);
			if (!item)
			{
				// Releases the items stored so far with the group; slots not yet filled are null,
				// which the tuple and list deallocators accept.
				Py_DECREF(group);
				return nullptr;
			}
			if (bList)
				PyList_SET_ITEM(group, i, item);
			else
				PyTuple_SET_ITEM(group, i, item);
		}
		while (IsSeparator(*s.p))
			++s.p;
		if (*s.p != cClose)
		{
			Py_DECREF(group);
			return FormatError("K4Py_BuildValue: kapanis eksik");
		}
		++s.p;
		return group;
	}

	// After an item failed: walks the rest of the format, taking each remaining argument so the
	// caller's 'N' objects (whose references were handed over) are released instead of leaked.
	void DiscardRest(SBuildState& s)
	{
		for (char c; (c = *s.p) != 0; ++s.p)
		{
			// Each code must read the same argument type as in BuildItem. With a different type
			// the later arguments would be misread, and an N object among them would be released
			// through a wrong pointer.
			switch (c)
			{
			case 'b': case 'B': case 'h': case 'i': case 'l': case 'H': case 'c': case 'C':
				(void)va_arg(s.va, int);
				break;
			case 'I': case 'k':
				(void)va_arg(s.va, unsigned int);
				break;
			case 'K':
				(void)va_arg(s.va, unsigned long long);
				break;
			case 'L': case 'n':
				(void)va_arg(s.va, long long);
				break;
			case 's': case 'z': case 'U':
				(void)va_arg(s.va, const char*);
				if (s.p[1] == '#')
				{
					++s.p;
					(void)va_arg(s.va, int);
				}
				break;
			case 'd': case 'f':
				(void)va_arg(s.va, double);
				break;
			case 'O': case 'S':
				(void)va_arg(s.va, PyObject*);
				break;
			case 'N':
				Py_XDECREF(va_arg(s.va, PyObject*));
				break;
			default:	// separators and group marks take no argument; an unknown code ends the walk
				if (c != '(' && c != ')' && c != '[' && c != ']' && !IsSeparator(c))
					return;
				break;
			}
		}
	}

	PyObject* NullObjectError()
	{
		if (!PyErr_Occurred())
			PyErr_SetString(PyExc_SystemError, "K4Py_BuildValue: NULL nesne");
		return nullptr;
	}

	PyObject* BuildItem(SBuildState& s)
	{
		while (IsSeparator(*s.p))
			++s.p;
		char c = *s.p;
		if (!c)
			return FormatError("K4Py_BuildValue: bicim hatali");
		++s.p;
		switch (c)
		{
		case '(': return BuildGroup(s, ')', false);
		case '[': return BuildGroup(s, ']', true);
		case 'b': case 'B': case 'h': case 'i': case 'l': case 'H':
			// Narrower integers arrive in a variadic call as int. The l code is read as an int as
			// well, and k below as an unsigned int, so callers must pass arguments of that width.
			return PyLong_FromLong(va_arg(s.va, int));
		case 'I': case 'k':
			return PyLong_FromUnsignedLong(va_arg(s.va, unsigned int));
		case 'K':
			return PyLong_FromUnsignedLongLong(va_arg(s.va, unsigned long long));
		case 'L': case 'n':
			return PyLong_FromLongLong(va_arg(s.va, long long));
		case 'c': case 'C':
		{
			char ch = static_cast<char>(va_arg(s.va, int));
			return LegacyTextToPyString(&ch, 1);
		}
		case 's': case 'z': case 'U':
		{
			const char* text = va_arg(s.va, const char*);
			Py_ssize_t  len  = -1;
			if (*s.p == '#')
			{
				++s.p;
				len = va_arg(s.va, int);
				if (len < 0)
					len = 0;
			}
			// Tested only after the "#" length was read, so a null text still uses up both of its
			// arguments and the next item stays in step.
			if (!text)
				Py_RETURN_NONE;
			return LegacyTextToPyString(text, len);
		}
		case 'd': case 'f':
			return PyFloat_FromDouble(va_arg(s.va, double));
		case 'O': case 'S':
		{
			PyObject* o = va_arg(s.va, PyObject*);
			if (!o)
				return NullObjectError();
			// Under O the caller keeps its own reference and the result gets another. Under N none
			// is added: the result takes over the caller's.
			Py_INCREF(o);
			return o;
		}
		case 'N':
		{
			PyObject* o = va_arg(s.va, PyObject*);
			return o ? o : NullObjectError();
		}
		default:
			PyErr_Format(PyExc_SystemError, "K4Py_BuildValue: desteklenmeyen bicim '%c'", c);
			return nullptr;
		}
	}
}

// Format characters: ( ) tuple, [ ] list, b B h i l H int, I k unsigned int, K unsigned 64-bit,
// L n signed 64-bit, c C one code page 1254 byte, s z U text (code page 1254; "#" after it reads
// an int length; null builds None), d f double, O S object (new reference), N object (the
// caller's reference). Blank, tab, "," and ":" separate items.
PyObject* K4Py_BuildValue(const char* c_szFormat, ...)
{
	if (!c_szFormat)
		c_szFormat = "";
	int n = 0;
	if (!CountItems(c_szFormat, 0, &n))
		return FormatError("K4Py_BuildValue: bicim hatali");
	if (n == 0)
		Py_RETURN_NONE;

	SBuildState s;
	s.p = c_szFormat;
	va_start(s.va, c_szFormat);
	PyObject* result = nullptr;
	// One item comes back bare and several as a tuple: "i" with 5 gives 5, "ii" with 5 and 6 gives
	// (5, 6), and "(i)" with 5 gives (5,).
	if (n == 1)
		result = BuildItem(s);
	else if ((result = PyTuple_New(n)) != nullptr)
	{
		for (int i = 0; i < n; ++i)
		{
			PyObject* item = BuildItem(s);
			if (!item)
			{
				Py_CLEAR(result);
				break;
			}
			PyTuple_SET_ITEM(result, i, item);
		}
	}
	// The state stands just past the item that failed, so the walk starts at the first argument
	// not yet taken.
	if (!result)
		DiscardRest(s);
	va_end(s.va);
	return result;
}

PyObject* K4Py_BuildNone()
{
	Py_RETURN_NONE;
}

// ---- conversions -----------------------------------------------------------------------------

void K4Py_WarnFloatToInt(PyObject* poFloat)
{
	char location[320] = "?:0";
	if (PyFrameObject* frame = PyEval_GetFrame())
	{
		const char* file = "?";
		PyCodeObject* code = PyFrame_GetCode(frame);
		if (code && code->co_filename)
			if (const char* f = PyUnicode_AsUTF8(code->co_filename))
				file = f;
		// A file name that cannot be read as UTF-8 leaves "?" in the location, and its error must
		// not stay pending in the running script.
		PyErr_Clear();
		std::snprintf(location, 319, "%s:%d", file, PyFrame_GetLineNumber(frame));
		Py_XDECREF(code);
	}
	// The insert tells whether this file and line are new, so a conversion inside a loop is logged
	// once and not on each pass.
	if (!FloatReportSet().insert(location).second)
		return;
	TraceError("PY3 float->int: %s (%g) - Python 2 tam sayi bolmesi olabilir", location, PyFloat_AsDouble(poFloat));
}

int64_t K4Py_AsLong(PyObject* poObject)
{
	if (!poObject)
	{
		PyErr_SetString(PyExc_TypeError, "bad argument type for built-in operation");
		return -1;
	}
	// A bool is an int in Python, so True reads as 1. An integer beyond 64 bits gives -1 with
	// OverflowError; as -1 is also a valid value, callers must check for a pending error.
	if (PyLong_Check(poObject))
		return PyLong_AsLongLong(poObject);
	if (PyFloat_Check(poObject))
	{
		K4Py_WarnFloatToInt(poObject);
		double d = PyFloat_AsDouble(poObject);
		// Both bounds are excluded, because casting a double outside the int64 range is undefined
		// in C++.
		if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))	// also refuses NaN
		{
			PyErr_SetString(PyExc_OverflowError, "float too large to convert to an integer");
			return -1;
		}
		// The cast cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
		return static_cast<int64_t>(d);
	}
	// Accepts objects that offer __index__. A str raises TypeError here; it is not parsed as a
	// number.
	PyObject* index = PyNumber_Index(poObject);
	if (!index)
		return -1;
	int64_t v = PyLong_AsLongLong(index);
	Py_DECREF(index);
	return v;
}

const char* K4Py_AsString(PyObject* poObject)
{
	if (!poObject)
		return nullptr;
	// This pointer, like the one for an ASCII str below, belongs to the object and is good only
	// while the object lives.
	if (PyBytes_Check(poObject))
		return PyBytes_AS_STRING(poObject);
	if (!PyUnicode_Check(poObject))
	{
		PyErr_SetString(PyExc_TypeError, "str bekleniyor");
		return nullptr;
	}
	if (PyUnicode_READY(poObject) != 0)
		return nullptr;
	if (PyUnicode_IS_ASCII(poObject))
		return PyUnicode_AsUTF8(poObject);

	// Slots are reused in turn, so a caller that keeps the text for longer must copy it. The
	// counter may wrap around: 64 divides its range evenly.
	std::string& buf = t_kRing.akBuffers[t_kRing.dwNext++ % 64];
	Py_ssize_t len = PyUnicode_GET_LENGTH(poObject);
	int        kind = PyUnicode_KIND(poObject);
	const void* data = PyUnicode_DATA(poObject);
	// One byte per character is enough, as each code point maps to a single code page byte or to
	// "?".
	buf.resize(static_cast<size_t>(len));
	for (Py_ssize_t i = 0; i < len; ++i)
		buf[static_cast<size_t>(i)] = static_cast<char>(LegacyUnicodeToByte(PyUnicode_READ(kind, data, i)));
	return buf.c_str();
}

// ---- getters ---------------------------------------------------------------------------------

namespace
{
	PyObject* TupleItem(PyObject* poArgs, int iPos)
	{
		// These checks allow the unchecked tuple macro below. The item is borrowed: it lives as
		// long as the tuple holds it.
		if (!poArgs || !PyTuple_Check(poArgs) || iPos < 0 || iPos >= PyTuple_GET_SIZE(poArgs))
			return nullptr;
		return PyTuple_GET_ITEM(poArgs, iPos);
	}

	bool ReadLong(PyObject* poArgs, int iPos, int64_t* pllOut)
	{
		PyObject* item = TupleItem(poArgs, iPos);
		if (!item)
			return false;
		int64_t v = K4Py_AsLong(item);
		// A script may really pass -1, so only -1 together with a pending error counts as a
		// failure.
		if (v == -1 && PyErr_Occurred())
		{
			PyErr_Clear();
			return false;
		}
		*pllOut = v;
		return true;
	}
}

// Keeps the low 32 bits instead of checking the range, so an unsigned value such as 4294967295 is
// accepted and arrives as -1.
bool __GetTupleIntArgument(PyObject* poArgs, int iPos, int* piOut)
{
	int64_t v;
	if (!ReadLong(poArgs, iPos, &v))
		return false;
	*piOut = static_cast<int>(static_cast<uint32_t>(v));
	return true;
}

// Keeps the low 8 bits: 256 gives 0 and -1 gives 255.
bool __GetTupleByteArgument(PyObject* poArgs, int iPos, uint8_t* pbyOut)
{
	int64_t v;
	if (!ReadLong(poArgs, iPos, &v))
		return false;
	*pbyOut = static_cast<uint8_t>(v);
	return true;
}

// Keeps the low 16 bits: 65536 gives 0 and -1 gives 65535.
bool __GetTupleWordArgument(PyObject* poArgs, int iPos, uint16_t* pwOut)
{
	int64_t v;
	if (!ReadLong(poArgs, iPos, &v))
		return false;
	*pwOut = static_cast<uint16_t>(v);
	return true;
}

// Tests the whole 64-bit value, so 256 is true. A float is cut to an integer first, which makes
// 0.5 false.
bool __GetTupleBoolArgument(PyObject* poArgs, int iPos, bool* pbOut)
{
	int64_t v;
	if (!ReadLong(poArgs, iPos, &v))
		return false;
	*pbOut = v != 0;
	return true;
}

bool __GetTupleFloatArgument(PyObject* poArgs, int iPos, float* pfOut)
{
	PyObject* item = TupleItem(poArgs, iPos);
	if (!item)
		return false;
	// Integers are accepted too. As with the integer getters, -1.0 is a failure only when an error
	// is pending.
	double d = PyFloat_AsDouble(item);
	if (d == -1.0 && PyErr_Occurred())
	{
		PyErr_Clear();
		return false;
	}
	*pfOut = static_cast<float>(d);
	return true;
}

bool __GetTupleStringArgument(PyObject* poArgs, int iPos, const char** pc_szOut)
{
	PyObject* item = TupleItem(poArgs, iPos);
	if (!item || !(PyUnicode_Check(item) || PyBytes_Check(item)))
		return false;
	const char* text = K4Py_AsString(item);
	if (!text)
	{
		PyErr_Clear();
		return false;
	}
	*pc_szOut = text;
	return true;
}

bool __GetTupleObjectArgument(PyObject* poArgs, int iPos, PyObject** ppoOut)
{
	PyObject* item = TupleItem(poArgs, iPos);
	if (!item)
		return false;
	*ppoOut = item;
	return true;
}

bool __GetTupleHandleArgument(PyObject* poArgs, int iPos, uint64_t* pqwOut)
{
	PyObject* item = TupleItem(poArgs, iPos);
	// A float is refused here, while the integer getters would cut it to a whole number.
	if (!item || !PyLong_Check(item))
		return false;
	unsigned long long v = PyLong_AsUnsignedLongLong(item);
	// Negative integers and those above 64 bits raise in the conversion and end up here as a plain
	// false.
	if (PyErr_Occurred())
	{
		PyErr_Clear();
		return false;
	}
	*pqwOut = v;
	return true;
}

bool __GetTupleObjectHandleArgument(PyObject* poArgs, int iPos, EScriptHandleKind eKind, void** ppvOut)
{
	uint64_t handle;
	if (!__GetTupleHandleArgument(poArgs, iPos, &handle))
		return false;
	void* object = ResolveScriptHandle(handle, eKind);
	if (!object)
		return false;
	*ppvOut = object;
	return true;
}

bool __GetWindowArgument(PyObject* poArgs, int iPos, void** ppvOut)
{
	return __GetTupleObjectHandleArgument(poArgs, iPos, SCRIPT_HANDLE_WINDOW, ppvOut);
}

// ---- error returns ---------------------------------------------------------------------------

PyObject* K4Py_BadArgument()
{
	PyErr_BadArgument();
	return nullptr;
}

PyObject* K4Py_BuildException(const char* c_szFormat, ...)
{
	// Module functions return this form for bad arguments, so the script gets None and no
	// exception.
	if (!c_szFormat)
	{
		PyErr_Clear();
		Py_RETURN_NONE;
	}
	char buf[513];
	va_list args;
	va_start(args, c_szFormat);
	int n = std::vsnprintf(buf, sizeof(buf), c_szFormat, args);
	va_end(args);
	if (n < 0)
		buf[0] = 0;
	PyObject* text = LegacyTextToPyString(buf, -1);
	if (text)
	{
		PyErr_SetObject(PyExc_RuntimeError, text);
		Py_DECREF(text);
	}
	return nullptr;
}

// ---- calls into script objects ---------------------------------------------------------------

void SetCpuStepMeasurement(bool bOn)
{
	s_bCpuSteps = bOn;
}

namespace
{
	bool CallAttribute(PyObject* poObject, PyObject* poName, const char* c_szName, PyObject* poArgs, PyObject** ppoResult)
	{
		if (!poObject)
		{
			Py_XDECREF(poArgs);
			return false;
		}
		const bool timed = s_bCpuSteps && IsProfilerOn();
		uint64_t   t0    = timed ? ProfileNow() : 0;

		PyObject* name = poName;
		// A name made here is a new reference and is dropped after the lookup; a name passed in
		// stays the caller's and is left alone.
		if (!name && !(name = PyUnicode_InternFromString(c_szName)))
		{
			PyErr_Clear();
			Py_XDECREF(poArgs);
			return false;
		}
		PyObject* attr  = nullptr;
		int       found = _PyObject_LookupAttr(poObject, name, &attr);	// 0 when absent, without raising
		if (name != poName)
			Py_DECREF(name);
		if (timed)
		{
			uint64_t t1 = ProfileNow();
			ProfAccumulateStep(found > 0 ? "PyCall::arama" : "PyCall::bulunamadi", t1 - t0);
			// Restarts the clock, so the step recorded under the type name below covers the call
			// without the lookup.
			t0 = t1;
		}
		// Covers an absent attribute and a lookup that raised. Both end quietly, as does an
		// attribute that is not callable: an object need not have the handler.
		if (found <= 0)
		{
			PyErr_Clear();
			Py_XDECREF(poArgs);
			return false;
		}
		if (!PyCallable_Check(attr))
		{
			Py_DECREF(attr);
			Py_XDECREF(poArgs);
			return false;
		}
		// PyObject_Call only borrows the argument tuple, so it is still ours to release
		// afterwards.
		PyObject* result = poArgs ? PyObject_Call(attr, poArgs, nullptr) : PyObject_CallNoArgs(attr);
		// Reads the object's type after the call, so the caller must hold a reference to the
		// object until this returns.
		if (timed)
			ProfAccumulateStep(InternZoneName(Py_TYPE(poObject)->tp_name), ProfileNow() - t0);
		Py_DECREF(attr);
		Py_XDECREF(poArgs);
		if (result)
		{
			*ppoResult = result;
			return true;
		}
		// Must come before the printing, which would use up the pending KeyboardInterrupt and
		// report the stop as a script error.
		if (TakeStopInterrupt())
			return false;	// the asked-for stop, not a failure of the handler
		CPythonExceptionSender* sender = GetExceptionSender();
		if (sender)
			sender->Clear();
		BeginErrorBlock();
		// Printing also clears the error. The 0 keeps the exception out of sys.last_traceback and
		// its kin, which would hold the failed frames and their objects alive.
		PyErr_PrintEx(0);
		EndErrorBlock();
		if (sender)
			sender->Send();
		return false;
	}
}

bool PyCall(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, PyObject** ppoResult)
{
	return CallAttribute(poObject, nullptr, c_szMethod, poArgs, ppoResult);
}

bool PyCallAttr(PyObject* poObject, PyObject* poMethod, PyObject* poArgs, PyObject** ppoResult)
{
	// Has to be caught here, because CallAttribute takes a null name object as a sign to use the C
	// string, which is null on this path.
	if (!poMethod)
	{
		Py_XDECREF(poArgs);
		return false;
	}
	return CallAttribute(poObject, poMethod, nullptr, poArgs, ppoResult);
}

bool PyCallMethod(PyObject* poObject, const char* c_szMethod, PyObject* poArgs)
{
	PyObject* result = nullptr;
	if (!PyCall(poObject, c_szMethod, poArgs, &result))
		return false;
	// Success means that the method ran; its return value is dropped unread.
	Py_DECREF(result);
	return true;
}

bool __CallScriptMethodByNameObject(PyObject* poObject, PyObject* poMethod, PyObject* poArgs)
{
	PyObject* result = nullptr;
	if (!PyCallAttr(poObject, poMethod, poArgs, &result))
		return false;
	Py_DECREF(result);
	return true;
}

bool __CallScriptMethodReturnBool(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, bool* pbOut)
{
	PyObject* result = nullptr;
	if (!PyCall(poObject, c_szMethod, poArgs, &result))
		return false;
	// None is not a number, so a handler that returns nothing counts as true. A numeric result is
	// cut to an integer first: 0.5 gives false.
	if (PyNumber_Check(result))
	{
		int64_t v = K4Py_AsLong(result);
		// A number that cannot be converted leaves v at -1, so it also counts as true; only its
		// error has to go.
		PyErr_Clear();
		*pbOut = v != 0;
	}
	else
		*pbOut = true;
	Py_DECREF(result);
	return true;
}

bool __CallScriptMethodReturnInt(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, int* piOut)
{
	PyObject* result = nullptr;
	if (!PyCall(poObject, c_szMethod, poArgs, &result))
		return false;
	// False here can also mean that the method ran but gave no usable integer, for example None.
	bool ok = false;
	if (PyNumber_Check(result))
	{
		int64_t v = K4Py_AsLong(result);
		if (v == -1 && PyErr_Occurred())
			PyErr_Clear();
		else
		{
			*piOut = static_cast<int>(static_cast<uint32_t>(v));
			ok = true;
		}
	}
	Py_DECREF(result);
	return ok;
}

// ---- held script objects ---------------------------------------------------------------------

void CScriptObjectRef::Set(PyObject* poBorrowed)
{
	// Takes the new reference before giving up the old one, so setting the same object again
	// cannot destroy it. The member is changed before the release because that can run script
	// code, which may come back to this holder.
	Py_XINCREF(poBorrowed);
	PyObject* old = m_poObject;
	m_poObject = poBorrowed;
	if (old && Py_IsInitialized())
		Py_DECREF(old);
}

void CScriptObjectRef::Reset()
{
	Set(nullptr);
}
