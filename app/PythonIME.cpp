#include "app/PythonIME.h"

#include "app/PythonSystemDpi.h"
#include "base/Debug.h"
#include "platform/InputMethodHints.h"
#include "script/AbstractApplication.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"

namespace
{
	IAbstractApplication* Application()
	{
		return IAbstractApplication::InstancePtr();
	}
}

CPythonIME::CPythonIME() = default;	// the event sink is published by its construction

CPythonIME::~CPythonIME()
{
	Tracen("PythonIME Clear");
}

bool CPythonIME::OnImeChar(char16_t wChar)
{
	switch (wChar)
	{
		case 9:
			if (!CIME::IsCaptureInput())
				return false;
			OnImeTab();
			return true;
		case 13:
			OnImeReturn();
			return true;
		case 27:
			if (!CIME::IsCaptureInput())
				return false;
			OnImeEscape();
			return true;
		default:
			return false;
	}
}

void CPythonIME::OnImeUpdate()
{
	if (IAbstractApplication* p = Application())
		p->OnImeUpdate(0, 0, 0);
	UpdateTextInputRect();	// the field has laid out its new text by now
}

void CPythonIME::OnImeChangeCodePage()     { if (IAbstractApplication* p = Application()) p->OnImeChangeCodePage(0, 0, 0); }
void CPythonIME::OnImeOpenCandidateList()  { if (IAbstractApplication* p = Application()) p->OnImeOpenCandidateList(0, 0, 0); }
void CPythonIME::OnImeCloseCandidateList() { if (IAbstractApplication* p = Application()) p->OnImeCloseCandidateList(0, 0, 0); }
void CPythonIME::OnImeOpenReadingWindow()  { if (IAbstractApplication* p = Application()) p->OnImeOpenReadingWindow(0, 0, 0); }
void CPythonIME::OnImeCloseReadingWindow() { if (IAbstractApplication* p = Application()) p->OnImeCloseReadingWindow(0, 0, 0); }
void CPythonIME::OnImeTab()                { if (IAbstractApplication* p = Application()) p->OnImeTab(0, 0, 0); }
void CPythonIME::OnImeReturn()             { if (IAbstractApplication* p = Application()) p->OnImeReturn(0, 0, 0); }
void CPythonIME::OnImeEscape()             {}

void CPythonIME::OnImePasted()
{
	if (UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr())
		pkManager->ClearFocusRestore();
}

void CPythonIME::UpdateTextInputRect()
{
	UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr();
	UI::CTextLine*      pkLine    = pkManager ? dynamic_cast<UI::CTextLine*>(pkManager->GetFocus()) : nullptr;
	int iX = 0, iY = 0, iHeight = 0;
	if (!pkLine || !pkLine->IsShow() || !pkLine->GetCaretRect(&iX, &iY, &iHeight))
		return;
	// The caret is two UI pixels wide. The field lays it out in UI pixels; the input method
	// takes window pixels: through the client size (a scaled interface) and the DPI scale.
	int32_t iLeft = iX, iTop = iY, iRight = iX + 2, iBottom = iY + iHeight;
	pkManager->ScreenToClient(&iLeft, &iTop);
	pkManager->ScreenToClient(&iRight, &iBottom);
	platform::SetTextInputRect(ScaleByDpi(iLeft), ScaleByDpi(iTop), ScaleByDpi(iRight - iLeft), ScaleByDpi(iBottom - iTop));
}
