// Value building, conversions, getters, error returns and handles, through the interpreter.
#include "ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// repr() of a built value, or "!" + the error type and message when it failed.
	std::string Describe(PyObject* poValue)
	{
		// A null value means an exception is pending. Fetching it also clears the indicator, so a
		// case that is meant to fail leaves nothing behind for the next one.
		if (!poValue)
		{
			PyObject *type, *value, *tb;
			PyErr_Fetch(&type, &value, &tb);
			std::string out = "!";
			if (type)
				out += reinterpret_cast<PyTypeObject*>(type)->tp_name;
			// The value can be null although a type is set, hence the separate test and the
			// Py_XDECREF calls below.
			if (value)
			{
				PyObject* s = PyObject_Str(value);
				out += std::string(": ") + (s ? PyUnicode_AsUTF8(s) : "?");
				Py_XDECREF(s);
			}
			Py_XDECREF(type);
			Py_XDECREF(value);
			Py_XDECREF(tb);
			return out;
		}
		PyObject* r = PyObject_Repr(poValue);
		// PyUnicode_AsUTF8 points into r, so the text is copied before r is released.
		std::string out = PyUnicode_AsUTF8(r);
		Py_DECREF(r);
		// The reference is consumed, which lets a test pass a freshly built value straight in. The
		// caller must not use the value afterwards.
		Py_DECREF(poValue);
		return out;
	}

	// Evaluates an expression in the main namespace and returns a new reference that the caller
	// releases. A failed evaluation records a test failure but still returns null to the caller.
	PyObject* Tuple(const char* c_szExpression)
	{
		PyObject* o = PyRun_String(c_szExpression, Py_eval_input, k4test::Launcher().GetMainDict(), k4test::Launcher().GetMainDict());
		EXPECT_NE(o, nullptr) << c_szExpression;
		return o;
	}
}

TEST(BuildValue, FormatsBuildTheirValues)
{
	// Comes before the first object is built, because the Python C API needs a started
	// interpreter.
	k4test::Launcher();
	struct SCase { std::string strGot; const char* c_szWant; };
	// The literal is split because a hex escape swallows every hex digit after it, and c and d are
	// hex digits.
	const char c_szText[] = "ab\xFD" "cd";
	// One item gives a bare value, several give a tuple, and brackets nest. Blanks and commas
	// between items count for nothing. With "s#" and length 3 only a, b and the byte FD are taken,
	// and FD becomes the dotless i, which is C4 B1 in UTF-8. Unbalanced brackets, unknown letters
	// and null objects end in a SystemError.
	SCase cases[] = {
		{Describe(K4Py_BuildValue("")), "None"},
		{Describe(K4Py_BuildValue("i", 7)), "7"},
		{Describe(K4Py_BuildValue(" i", 7)), "7"},
		{Describe(K4Py_BuildValue("ii", 1, 2)), "(1, 2)"},
		{Describe(K4Py_BuildValue("(i)", 1)), "(1,)"},
		{Describe(K4Py_BuildValue("[ii]", 1, 2)), "[1, 2]"},
		{Describe(K4Py_BuildValue("i,(s[i])", 1, "x", 2)), "(1, ('x', [2]))"},
		{Describe(K4Py_BuildValue("s#", c_szText, 3)), "'ab\xc4\xb1'"},
		{Describe(K4Py_BuildValue("s", static_cast<const char*>(nullptr))), "None"},
		{Describe(K4Py_BuildValue("c", 0xFD)), "'\xc4\xb1'"},
		{Describe(K4Py_BuildValue("I", 4000000000u)), "4000000000"},
		{Describe(K4Py_BuildValue("K", 18446744073709551615ull)), "18446744073709551615"},
		{Describe(K4Py_BuildValue("L", -5ll)), "-5"},
		{Describe(K4Py_BuildValue("d", 0.5)), "0.5"},
		{Describe(K4Py_BuildValue("N", PyLong_FromLong(9))), "9"},
		{Describe(K4Py_BuildValue("i)", 1)), "!SystemError: K4Py_BuildValue: bicim hatali"},
		{Describe(K4Py_BuildValue("(ii", 1, 2)), "!SystemError: K4Py_BuildValue: bicim hatali"},
		{Describe(K4Py_BuildValue("(i#)", 1)), "!SystemError: K4Py_BuildValue: kapanis eksik"},
		{Describe(K4Py_BuildValue("{i}", 1)), "!SystemError: K4Py_BuildValue: desteklenmeyen bicim '{'"},
		{Describe(K4Py_BuildValue("O", static_cast<PyObject*>(nullptr))), "!SystemError: K4Py_BuildValue: NULL nesne"},
		{Describe(K4Py_BuildValue("i(iO)", 1, 2, static_cast<PyObject*>(nullptr))), "!SystemError: K4Py_BuildValue: NULL nesne"},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.strGot, c.c_szWant);
	// Describe has fetched the expected errors, so one still pending would come from a call that
	// set an error and yet returned a value.
	EXPECT_FALSE(PyErr_Occurred());
}

// 'N' hands a reference over: when an item fails, the objects of the items after it (inside a
// group or not) are released all the same, as those before it are with the unfinished tuple.
TEST(BuildValue, AFailedItemReleasesTheObjectsHandedOver)
{
	k4test::Launcher();
	// Large numbers are used because CPython shares its small integers, and their reference counts
	// would not belong to this test.
	PyObject* poBefore = PyLong_FromLong(1000001);
	PyObject* poInGroup = PyLong_FromLong(1000002);
	PyObject* poAfter = PyLong_FromLong(1000003);
	for (PyObject* po : {poBefore, poInGroup, poAfter})
		Py_INCREF(po);	// the test's own reference; the call gets the other one
	// The null 'O' fails inside the group, with poBefore already taken. To reach poInGroup the
	// walk must still step over both arguments of "s#", the text and its length, and then over the
	// 7 to reach poAfter.
	PyObject* poResult = K4Py_BuildValue("N(O s# N) i N", poBefore, static_cast<PyObject*>(nullptr), "ab", 2, poInGroup, 7, poAfter);
	EXPECT_EQ(poResult, nullptr);
	EXPECT_TRUE(PyErr_Occurred());
	PyErr_Clear();
	for (PyObject* po : {poBefore, poInGroup, poAfter})
	{
		// Each object had two references before the call and one was handed over, so exactly the
		// test's own is left. A count of 2 would be a leak.
		EXPECT_EQ(Py_REFCNT(po), 1);
		Py_DECREF(po);
	}
}

TEST(CodePage, DotlessIRoundTripsAndUnknownCharactersBecomeQuestionMarks)
{
	k4test::Launcher();
	PyObject* s = LegacyTextToPyString("\xFD", -1);
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(PyUnicode_READ_CHAR(s, 0), 0x0131u);
	EXPECT_STREQ(K4Py_AsString(s), "\xFD");
	Py_DECREF(s);
	PyObject* cjk = PyUnicode_FromString("a\xe4\xb8\x80" "b");	// U+4E00
	// The character takes three bytes in UTF-8 but is replaced as one character, so a single
	// question mark stands for it.
	EXPECT_STREQ(K4Py_AsString(cjk), "a?b");
	Py_DECREF(cjk);
	PyObject* bytes = PyBytes_FromStringAndSize("\xFF\x01", 2);
	// This compares addresses, not text: the pointer leads into the bytes object itself and is
	// valid only while that object lives.
	EXPECT_EQ(K4Py_AsString(bytes), PyBytes_AS_STRING(bytes));	// bytes are passed as they are
	Py_DECREF(bytes);
	// Null comes with a TypeError pending, which the caller has to clear or pass on.
	EXPECT_EQ(K4Py_AsString(Py_None), nullptr);
	EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));
	PyErr_Clear();
}

// Every byte of code page 1254 reaches a script as its own character and comes back from it as
// itself: the seven bytes the code page leaves unassigned are the C1 controls of the same value.
TEST(CodePage, EveryByteOfANameComesBackFromAScript)
{
	k4test::Launcher();
	std::string strAll;
	for (int i = 1; i < 256; ++i)
		strAll.push_back(static_cast<char>(i));
	PyObject* s = LegacyTextToPyString(strAll.data(), Py_ssize_t(strAll.size()));
	ASSERT_NE(s, nullptr);
	// Byte i sits at index i - 1, because the zero byte was left out of strAll.
	for (int i : {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E})
		EXPECT_EQ(PyUnicode_READ_CHAR(s, i - 1), Py_UCS4(i)) << i;
	PyDict_SetItemString(k4test::Launcher().GetMainDict(), "name", s);
	// The dictionary holds a reference of its own, so the test's can go. The lookup of "back"
	// below returns a borrowed one, which is not released.
	Py_DECREF(s);
	// Reversing twice makes Python build a new string from the characters, so the comparison
	// cannot pass by getting the original object back. The second line counts replacement
	// characters, which would mark bytes that were not decoded.
	ASSERT_TRUE(k4test::Run("back = ''.join(reversed(name))[::-1]\nunknown = sum(1 for c in name if c == '\\ufffd')"));
	PyObject* poBack = PyDict_GetItemString(k4test::Launcher().GetMainDict(), "back");
	ASSERT_NE(poBack, nullptr);
	EXPECT_EQ(std::string(K4Py_AsString(poBack)), strAll);
	EXPECT_EQ(k4test::Global("unknown"), "0");
}

TEST(Getters, ConversionFailuresAnswerFalseAndLeaveNoError)
{
	k4test::Launcher();
	// By position: 0 a plain integer, 1 text, 2 an integer too wide for the getters, 3 None, 4 a
	// fraction, 5 bytes, 6 text with a dotless i, 7 zero.
	PyObject* args = Tuple("(7, 'x', 2**80, None, 1.5, b'\\xfd', 'q\\u0131', 0)");
	int iv = 123;
	EXPECT_TRUE(__GetTupleIntArgument(args, 0, &iv));
	EXPECT_EQ(iv, 7);
	// Position 8 is one past the last item and -1 lies before the first. Bad positions behave like
	// bad types: the output keeps its 123 and no exception is left pending.
	for (int pos : {1, 2, 3, 8, -1})
	{
		iv = 123;
		EXPECT_FALSE(__GetTupleIntArgument(args, pos, &iv)) << pos;
		EXPECT_EQ(iv, 123) << pos;
		EXPECT_FALSE(PyErr_Occurred()) << pos;
	}
	bool b = false;
	EXPECT_FALSE(__GetTupleBoolArgument(args, 1, &b));
	EXPECT_TRUE(__GetTupleBoolArgument(args, 0, &b) && b);
	float f = 0;
	EXPECT_FALSE(__GetTupleFloatArgument(args, 1, &f));
	EXPECT_TRUE(__GetTupleFloatArgument(args, 4, &f));
	EXPECT_FLOAT_EQ(f, 1.5f);
	uint8_t by = 0;
	uint16_t w = 0;
	PyObject* wide = Tuple("(0x1234567,)");
	// Too wide a value is narrowed to its low bits and not refused: 0x1234567 gives 0x67 as a byte
	// and 0x4567 as a word.
	EXPECT_TRUE(__GetTupleByteArgument(wide, 0, &by));
	EXPECT_TRUE(__GetTupleWordArgument(wide, 0, &w));
	EXPECT_EQ(by, 0x67);
	EXPECT_EQ(w, 0x4567);

	const char* text = nullptr;
	EXPECT_FALSE(__GetTupleStringArgument(args, 0, &text));
	// Bytes come through unchanged, while the text at position 6 is encoded to code page 1254.
	// Both deliver the dotless i as FD.
	EXPECT_TRUE(__GetTupleStringArgument(args, 5, &text));
	EXPECT_STREQ(text, "\xFD");
	EXPECT_TRUE(__GetTupleStringArgument(args, 6, &text));
	EXPECT_STREQ(text, "q\xFD");

	// Handles are integers only: a text is refused (it was read as the handle 0 before).
	uint64_t h = 99;
	EXPECT_FALSE(__GetTupleHandleArgument(args, 1, &h));
	EXPECT_EQ(h, 99u);
	EXPECT_TRUE(__GetTupleHandleArgument(args, 7, &h));
	EXPECT_EQ(h, 0u);
	void* window = nullptr;
	// The plain handle getter took 0 as a number, but the window getter refuses the same value.
	EXPECT_FALSE(__GetWindowArgument(args, 7, &window));
	EXPECT_FALSE(PyErr_Occurred());
	Py_DECREF(wide);
	Py_DECREF(args);
}

TEST(Getters, FloatToIntIsTruncatedAndReportedOncePerLine)
{
	k4test::Launcher();
	static PyObject* s_poLast = nullptr;
	static int       s_iLast  = 0;
	// The table is static because the function objects made from it keep pointing at its entries.
	// The lambda captures nothing so that it converts to a C function pointer, which is why the
	// value lives in a static too.
	static PyMethodDef s_akMethods[] = {
		{"Int", [](PyObject*, PyObject* a) -> PyObject* {
			if (!__GetTupleIntArgument(a, 0, &s_iLast))
				return K4Py_BuildException();
			return K4Py_BuildValue("i", s_iLast);
		}, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr}};
	(void)s_poLast;
	ASSERT_NE(K4Py_InitModule("floattest", s_akMethods), nullptr);
	// A line is reported once a process: a repetition of the case in the same process puts its
	// calls on lines of their own, after those of every earlier run.
	static int s_iRun = 0;
	const int  c_iFirst = 3 + 10 * s_iRun++;
	CaptureStderr();
	ASSERT_TRUE(k4test::Run(std::string(size_t(c_iFirst - 3), '\n') + "import floattest\nfor _ in range(2):\n    a = floattest.Int(3.7)\nb = floattest.Int(-2.9)\n"));
	std::string err = GetCapturedStderr();
	EXPECT_EQ(k4test::Global("a"), "3");
	// Truncation goes towards zero: -2.9 becomes -2, not -3.
	EXPECT_EQ(k4test::Global("b"), "-2");
	const std::string c_strFirst = "PY3 float->int: <string>:" + std::to_string(c_iFirst);
	EXPECT_NE(err.find(c_strFirst + " (3.7) - Python 2 tam sayi bolmesi olabilir"), std::string::npos) << err;
	EXPECT_NE(err.find("PY3 float->int: <string>:" + std::to_string(c_iFirst + 1) + " (-2.9)"), std::string::npos) << err;
	// The first report of any line must also be the last report of the loop's line, so its second
	// pass added nothing.
	EXPECT_EQ(err.find("PY3 float->int"), err.rfind(c_strFirst)) << err;	// the loop's line reported once
}

TEST(ErrorReturns, BadArgumentAndExceptionTexts)
{
	k4test::Launcher();
	EXPECT_EQ(Describe(K4Py_BadArgument()), "!TypeError: bad argument type for built-in operation");
	std::string longText(600, 'x');
	// The formatted message is cut at 512 characters, so 88 of the 600 are dropped.
	EXPECT_EQ(Describe(K4Py_BuildException("%s", longText.c_str())), "!RuntimeError: " + std::string(512, 'x'));
	PyErr_SetString(PyExc_ValueError, "pending");
	// Called without a text, the function drops the pending ValueError and answers None, so the
	// script goes on instead of seeing an exception.
	EXPECT_EQ(Describe(K4Py_BuildException()), "None");
	EXPECT_FALSE(PyErr_Occurred());
}

TEST(ScriptHandles, StaleUnknownAndForeignHandlesAreRefused)
{
	k4test::Launcher();
	// The two values differ so that the result tells which object a handle led to.
	static int s_aiObjects[2] = {11, 22};
	static PyMethodDef s_akMethods[] = {
		{"Value", [](PyObject*, PyObject* a) -> PyObject* {
			void* p;
			// The expected kind is part of the lookup, so a live handle of another kind fails
			// here. p is read only after success.
			if (!__GetTupleObjectHandleArgument(a, 0, SCRIPT_HANDLE_TEST, &p))
				return K4Py_BadArgument();
			return K4Py_BuildValue("i", *static_cast<int*>(p));
		}, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr}};
	ASSERT_NE(K4Py_InitModule("handletest", s_akMethods), nullptr);

	uint64_t first = RegisterScriptHandle(SCRIPT_HANDLE_TEST, &s_aiObjects[0]);
	uint64_t window = RegisterScriptHandle(SCRIPT_HANDLE_WINDOW, &s_aiObjects[1]);
	ASSERT_NE(first, 0u);
	PyObject* d = k4test::Launcher().GetMainDict();
	PyDict_SetItemString(d, "h", PyLong_FromUnsignedLongLong(first));
	PyDict_SetItemString(d, "w", PyLong_FromUnsignedLongLong(window));
	ASSERT_TRUE(k4test::Run("import handletest\nv = handletest.Value(h)\n"));
	EXPECT_EQ(k4test::Global("v"), "11");

	ASSERT_TRUE(ReleaseScriptHandle(first));
	EXPECT_FALSE(ReleaseScriptHandle(first));
	uint64_t reused = RegisterScriptHandle(SCRIPT_HANDLE_TEST, &s_aiObjects[1]);	// same slot, new generation
	EXPECT_NE(reused, first);
	// "h" still holds the released value although its slot is in use again, and "w" is live but of
	// the window kind. The others were never registered; id(object()) shows that an object's
	// address does not pass for a handle.
	const char* c_aszRefused[] = {"h", "w", "0", "h ^ 1", "-1", "1 << 60", "id(object())"};
	for (const char* c_szArg : c_aszRefused)
	{
		// Only TypeError is caught, so any other exception makes Run fail and stops the test.
		std::string code = std::string("try:\n    handletest.Value(") + c_szArg + ")\n    r = 'accepted'\nexcept TypeError:\n    r = 'refused'\n";
		ASSERT_TRUE(k4test::Run(code)) << c_szArg;
		EXPECT_EQ(k4test::Global("r"), "refused") << c_szArg;
	}
	ReleaseScriptHandle(reused);
	ReleaseScriptHandle(window);
}

TEST(CallHelpers, MissingMethodsRaisingHandlersAndReturnValues)
{
	k4test::Launcher();
	// Replacing sys.stderr sends whatever Python prints, tracebacks included, through
	// dbg.RegisterExceptionString, so the test can look for it in the sender's text.
	ASSERT_TRUE(k4test::Run(
		"import sys, dbg\n"
		"class Collect:\n"
		"    def write(self, t): dbg.RegisterExceptionString(t)\n"
		"    def flush(self): pass\n"
		"class Handler:\n"
		"    def Num(self, a): return a * 2\n"
		"    def Text(self): return 'x'\n"
		"    def Fail(self): raise ValueError('boom')\n"
		"    notCallable = 3\n"
		"handler = Handler()\n"
		"sys.stderr = Collect()\n"));
	PyObject* handler = PyDict_GetItemString(k4test::Launcher().GetMainDict(), "handler");
	ASSERT_NE(handler, nullptr);

	// None of these three calls reaches a Python method: the attribute is missing, it is not
	// callable, or there is no handler. Each answers false.
	EXPECT_FALSE(PyCallMethod(handler, "Missing", K4Py_BuildValue("(i)", 1)));
	EXPECT_FALSE(PyErr_Occurred());
	EXPECT_FALSE(PyCallMethod(handler, "notCallable", nullptr));
	EXPECT_FALSE(PyCallMethod(nullptr, "Num", K4Py_BuildValue("(i)", 1)));

	int n = 0;
	EXPECT_TRUE(__CallScriptMethodReturnInt(handler, "Num", K4Py_BuildValue("(i)", 21), &n));
	EXPECT_EQ(n, 42);
	// The method runs, but its text is no integer, so the call counts as failed.
	EXPECT_FALSE(__CallScriptMethodReturnInt(handler, "Text", nullptr, &n));
	bool b = false;
	// The bool variant takes Python's truth value: 'x' is true, and 0 * 2 is false while the call
	// itself still succeeds.
	EXPECT_TRUE(__CallScriptMethodReturnBool(handler, "Text", nullptr, &b));
	EXPECT_TRUE(b);
	EXPECT_TRUE(__CallScriptMethodReturnBool(handler, "Num", K4Py_BuildValue("(i)", 0), &b));
	EXPECT_FALSE(b);

	// A raising handler is reported at once and the exception cleared, so it cannot surface in a
	// later, unrelated call.
	EXPECT_FALSE(PyCallMethod(handler, "Fail", nullptr));
	EXPECT_FALSE(PyErr_Occurred());
	EXPECT_NE(k4test::Sender().GetText().find("ValueError: boom"), std::string::npos) << k4test::Sender().GetText();
	// The interpreter is shared by the tests, and without this later ones that capture stderr
	// would miss Python's output.
	ASSERT_TRUE(k4test::Run("sys.stderr = sys.__stderr__\n"));
}

TEST(CallHelpers, HeldHandlersKeepTheirObjectAlive)
{
	k4test::Launcher();
	ASSERT_TRUE(k4test::Run("class H:\n    def Ping(self): return 1\ntmp = H()\n"));
	CScriptObjectRef held(PyDict_GetItemString(k4test::Launcher().GetMainDict(), "tmp"));
	// Counted after held has taken its own reference, so the deletion below must lower it by
	// exactly one, the dictionary's.
	Py_ssize_t before = Py_REFCNT(held.Get());
	ASSERT_TRUE(k4test::Run("del tmp\n"));
	EXPECT_EQ(Py_REFCNT(held.Get()), before - 1);
	EXPECT_TRUE(PyCallMethod(held.Get(), "Ping", nullptr));
	PyObject* other = PyLong_FromLong(123456789);
	Py_ssize_t otherBefore = Py_REFCNT(other);
	held.Set(other);	// the old handler is released, the new one held
	EXPECT_EQ(Py_REFCNT(other), otherBefore + 1);
	// Reset gives back just the one reference that Set took, which leaves the count where it
	// started.
	held.Reset();
	EXPECT_EQ(Py_REFCNT(other), otherBefore);
	Py_DECREF(other);
}
