// The touch controls' two script callables: counted references given back when replaced or
// released, the menu handler's "handled" answer, and a raising call that prints its traceback,
// leaves no error behind and counts as not handled.
#include "UiTestSupport.h"
#include "ui/TouchControls.h"

#include <gtest/gtest.h>

namespace
{
	// A missing name is reported with its text and still comes back as null, because EXPECT_NE
	// lets the test go on.
	PyObject* Main(const char* c_szName)
	{
		PyObject* po = k4test::MainObject(c_szName);
		EXPECT_NE(po, nullptr) << c_szName;
		return po;
	}
}

TEST(TouchCallables, MenuAnswersAndRaisingCalls)
{
	k4test::SUiFixture f;
	ASSERT_TRUE(k4test::Run(
		"calls = []\n"
		"def handled(name):\n\tcalls.append(name)\n\treturn 1\n"
		"def declined(name):\n\tcalls.append(name)\n\treturn 0\n"
		"def text(name):\n\treturn '1'\n"
		"def raising(name):\n\treturn 1 / 0\n"
		"def drop(slot):\n\tcalls.append(slot)\n"
		"def bad_drop(slot):\n\traise ValueError('no')\n"));
	CTouchControls t;
	EXPECT_FALSE(t.__CallMenuHandler("boss"));		// none set
	t.SetMenuHandler(Main("handled"));
	EXPECT_TRUE(t.__CallMenuHandler("boss"));
	t.SetMenuHandler(Main("declined"));
	EXPECT_FALSE(t.__CallMenuHandler("mall"));
	// A non-empty string is true in Python, yet it counts as not handled. This function adds no
	// name, so the list checked next still holds two.
	t.SetMenuHandler(Main("text"));
	EXPECT_FALSE(t.__CallMenuHandler("mall"));
	EXPECT_EQ(k4test::Global("calls"), "['boss', 'mall']");

	t.SetMenuHandler(Main("raising"));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(t.__CallMenuHandler("boss"));
	std::string strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(strErr.find("ZeroDivisionError"), std::string::npos) << strErr;
	// An error left pending would surface in a later, unrelated Python call.
	EXPECT_EQ(PyErr_Occurred(), nullptr);

	// "drop" returns None and still counts as a success: here it is enough that the call goes
	// through, unlike the menu answer, which depends on the value returned.
	t.SetSlotDropHandler(Main("drop"));
	EXPECT_TRUE(t.__CallSlotDropHandler(3));
	EXPECT_EQ(k4test::Global("calls"), "['boss', 'mall', 3]");
	t.SetSlotDropHandler(Main("bad_drop"));
	testing::internal::CaptureStderr();
	EXPECT_FALSE(t.__CallSlotDropHandler(4));
	strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(strErr.find("ValueError"), std::string::npos) << strErr;
	EXPECT_EQ(PyErr_Occurred(), nullptr);
}

TEST(TouchCallables, HeldWithACountedReferenceUntilReplacedOrReleased)
{
	k4test::SUiFixture f;
	ASSERT_TRUE(k4test::Run("def first(name):\n\treturn 1\ndef second(name):\n\treturn 1\n"));
	PyObject* poFirst = Main("first");
	PyObject* poSecond = Main("second");
	// Other holders, the main module among them, count too, so later checks compare against these
	// starting numbers.
	const Py_ssize_t c_iFirst = Py_REFCNT(poFirst), c_iSecond = Py_REFCNT(poSecond);
	{
		CTouchControls t;
		t.SetMenuHandler(poFirst);
		t.SetSlotDropHandler(poSecond);
		EXPECT_EQ(Py_REFCNT(poFirst), c_iFirst + 1);
		t.SetMenuHandler(poSecond);
		EXPECT_EQ(Py_REFCNT(poFirst), c_iFirst);
		// One function now serves both handlers and is counted once for each.
		EXPECT_EQ(Py_REFCNT(poSecond), c_iSecond + 2);
		t.SetMenuHandler(nullptr);
		EXPECT_FALSE(t.HasMenuHandler());
		t.ReleaseScriptObjects();
		EXPECT_FALSE(t.HasSlotDropHandler());
		EXPECT_EQ(Py_REFCNT(poSecond), c_iSecond);
		// Set again after the release, so the destructor at the end of this block has a reference
		// to give back.
		t.SetMenuHandler(poFirst);
	}
	EXPECT_EQ(Py_REFCNT(poFirst), c_iFirst);		// the destructor gave it back
}
