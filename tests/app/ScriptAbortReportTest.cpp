// The abort report: the heading lines and one line per script frame, innermost first; frames
// without a file name or a function name write nothing.
#include "app/ScriptAbortReport.h"

#include "ScriptTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Checks the script abort report by capturing stderr while it is written and comparing the
	// error texts. This native function is registered as a script module's method, so Python code
	// can trigger the report from inside nested calls, while those frames are still on the stack.
	// A second test calls the writer straight from C++, where no script frame exists.
	PyObject* abortReport(PyObject*, PyObject*)
	{
		WriteScriptAbortReport();
		return K4Py_BuildNone();
	}

	PyMethodDef s_akMethods[] = {
		{"Report", abortReport, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// The texts of the error lines, without their time prefix.
	std::vector<std::string> ErrorTexts(const std::string& c_rstrErr)
	{
		std::vector<std::string> kTexts;
		const std::string c_strTag = "SYSERR: ";
		for (size_t uPos = c_rstrErr.find(c_strTag); uPos != std::string::npos;)
		{
			size_t uNext = c_rstrErr.find(c_strTag, uPos + c_strTag.size());
			// An entry ends after the last newline before the next tag, which drops the next
			// line's time prefix but keeps newlines inside the text: "T SYSERR: a\n\nT SYSERR:
			// b\n" gives "a\n\n" and "b\n".
			size_t uEnd = uNext == std::string::npos ? c_rstrErr.size() : c_rstrErr.rfind('\n', uNext) + 1;
			kTexts.push_back(c_rstrErr.substr(uPos + c_strTag.size(), uEnd - uPos - c_strTag.size()));
			uPos = uNext;
		}
		return kTexts;
	}
}

TEST(ScriptAbortReport, StackFromTheCallingFrameOutward)
{
	k4test::Launcher();
	ASSERT_NE(K4Py_InitModule("aborttest", s_akMethods), nullptr);
	CaptureStderr();
	ASSERT_TRUE(k4test::Run("import aborttest\n"
		"def inner():\n"
		"    aborttest.Report()\n"
		"def outer():\n"
		"    inner()\n"
		"def unnamed():\n"
		"    outer()\n"
		"unnamed.__code__ = unnamed.__code__.replace(co_name='')\n"
		"exec(compile('def fileless():\\n    unnamed()\\nfileless()\\n', '', 'exec'))\n"));
	std::vector<std::string> kTexts = ErrorTexts(GetCapturedStderr());
	const std::vector<std::string> c_kExpected = {
		std::string(108, '=') + "\n",
		"Abort!!!!\n\n\n",
		"filename=<string>, name=inner, line=3\n",
		"filename=<string>, name=outer, line=5\n",
		"filename=<string>, name=<module>, line=9\n",
	};
	EXPECT_EQ(kTexts, c_kExpected);
}

TEST(ScriptAbortReport, WithoutScriptFramesOnlyTheHeading)
{
	k4test::Launcher();
	CaptureStderr();
	WriteScriptAbortReport();
	EXPECT_EQ(ErrorTexts(GetCapturedStderr()), (std::vector<std::string>{std::string(108, '=') + "\n", "Abort!!!!\n\n\n"}));
}
