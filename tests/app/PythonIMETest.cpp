// The application's input method object: which characters its sink takes and where the editor's
// events go (the application's IME slots).
#include "app/PythonIME.h"

#include "tests/script/ApplicationStub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	class CRecordingApplication : public k4test::CApplicationStub
	{
	public:
		void OnImeUpdate(intptr_t, intptr_t, intptr_t) override         { kLog.push_back("update"); }
		void OnImeTab(intptr_t, intptr_t, intptr_t) override            { kLog.push_back("tab"); }
		int  OnImeReturn(intptr_t, intptr_t, intptr_t) override         { kLog.push_back("return"); return 0; }
		void OnImeChangeCodePage(intptr_t, intptr_t, intptr_t) override { kLog.push_back("code page"); }

		std::vector<std::string> kLog;
	};

	using Log = std::vector<std::string>;
}

TEST(PythonIME, TabAndEscapeOnlyWhileCapturingEnterAlways)
{
	CRecordingApplication kApplication;
	CPythonIME kIME;
	kIME.SetMax(100);

	CIME::SetCaptureInput(false);
	for (char16_t wChar : { u'\t', u'\x1B', u'\r', u'a' })
		kIME.OnChar(wChar);
	EXPECT_EQ(kApplication.kLog, (Log{ "return" }));
	EXPECT_EQ(kIME.GetLength(), 0);

	kApplication.kLog.clear();
	CIME::SetCaptureInput(true);
	for (char16_t wChar : { u'\t', u'\x1B', u'\r', u'a', u'\b' })
		kIME.OnChar(wChar);
	EXPECT_EQ(kApplication.kLog, (Log{ "tab", "return", "update", "update" }));
	EXPECT_EQ(kIME.GetLength(), 0);

	kApplication.kLog.clear();
	kIME.OnImeChangeCodePage();
	EXPECT_EQ(kApplication.kLog, (Log{ "code page" }));
	CIME::SetCaptureInput(false);
	kIME.Clear();
}

TEST(PythonIME, WithoutAnApplicationEventsGoNowhere)
{
	CPythonIME kIME;
	kIME.SetMax(100);
	CIME::SetCaptureInput(true);
	kIME.OnChar(u'\r');
	kIME.OnChar(u'x');
	EXPECT_EQ(kIME.GetLength(), 1);
	CIME::SetCaptureInput(false);
	kIME.Clear();
}
