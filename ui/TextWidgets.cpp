/*
 * Draws two kinds of text for the UI: laid-out lines, handled by a text instance, and numbers
 * assembled from one pooled image per character. The text line passes its window position to that
 * instance and refreshes it on each shown update, and it also converts between pointer, character
 * and caret positions. For numbers, SetNumber builds the row of images and its total width, but
 * only OnChangePosition places them, so a new number needs a position change before it is drawn.
 */
#include "ui/TextWidgets.h"

#include "ui/WindowManager.h"

#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"

#include <algorithm>

namespace UI
{
	// ---- text line -----------------------------------------------------------------------------

	CTextLine::CTextLine(PyObject* poHandler) : CWindow(poHandler)
	{
		m_kTextInstance.SetColorFloat(0.78f, 0.78f, 0.78f, 1.0f);
		m_kTextInstance.SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_LEFT);
		m_kTextInstance.SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_TOP);
	}

	void CTextLine::SetText(const char* c_szText)
	{
		m_kTextInstance.SetValueString(c_szText ? c_szText : "");
		m_kTextInstance.Update();
	}

	void CTextLine::SetFontName(const char* c_szFontName)
	{
		CResource* pkFont = nullptr;
		if (c_szFontName && CResourceManager::IsInstance())
		{
			const std::string c_strName = std::string(c_szFontName) + ".fnt";
			pkFont = CResourceManager::Instance().GetTypeResourcePointer(c_strName.c_str());
		}
		// Runs with a null font too, so a null name does not keep the previous font.
		m_kTextInstance.SetFont(pkFont);
	}

	int CTextLine::GetCursorPosition()
	{
		int32_t x = 0, y = 0;
		if (CWindowManager::IsInstance())
			CWindowManager::Instance().GetMousePosition(x, y);
		// A line of one row answers by the pointer's x alone, wherever in its field the press
		// fell; only a multi-line text has rows to choose from.
		return m_kTextInstance.PixelPositionToCharacterPosition(x - m_rect.left, y - m_rect.top, m_kTextInstance.IsMultiLine());
	}

	// When this returns false, the three outputs are left unwritten.
	bool CTextLine::GetCaretRect(int* piX, int* piY, int* piHeight)
	{
		if (!m_kTextInstance.IsCursorShown())
			return false;
		int iWidth = 0, iHeight = 0;
		m_kTextInstance.GetTextSize(&iWidth, &iHeight);
		// The origin of the caret's drawing: the left edge of the text (its right edge under
		// right-to-left text), raised by the vertical alignment.
		float fX = m_kTextInstance.GetPositionX(), fY = m_kTextInstance.GetPositionY();
		if (GetTextCodePage() == 1256)
			fX -= float(iWidth);
		// The halving is in whole pixels: with y 100 and height 15, centre alignment gives 93 and
		// bottom alignment 85.
		if (m_kTextInstance.GetVerticalAlign() == CGraphicTextInstance::VERTICAL_ALIGN_CENTER)
			fY -= float(iHeight / 2);
		else if (m_kTextInstance.GetVerticalAlign() == CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM)
			fY -= float(iHeight);
		float fCaretX = 0.0f, fCaretY = 0.0f;
		// The clamp matters because a negative index cast to size_t would become a huge one.
		m_kTextInstance.GetCharacterPosition(size_t(std::max(GetIMECaretGlyphIndex(), 0)), &fCaretX, &fCaretY);
		*piX      = int(fX + fCaretX);
		*piY      = int(fY + fCaretY);
		*piHeight = iHeight;
		return true;
	}

	void CTextLine::OnRender()
	{
		if (!IsShow())
			return;
		CWindowManager* pkManager = CWindowManager::InstancePtr();
		// Decided once, so the end of the measurement agrees with its start; timing switched on in
		// between would otherwise count from 0.
		const bool     c_bTimed  = pkManager && pkManager->IsStepTimingOn() && IsProfilerOn();
		const uint64_t c_qwStart = c_bTimed ? ProfileNow() : 0;
		m_kTextInstance.Render();
		if (c_bTimed)
			pkManager->AddStepTicks(CWindowManager::STEP_TEXT, ProfileNow() - c_qwStart);
	}

	void CTextLine::OnUpdate()
	{
		if (!IsShow())
			return;
		m_kTextInstance.Update();
		if (m_kTextInstance.IsCursorShown())
			CWindow::OnUpdate();
	}

	void CTextLine::OnChangePosition()
	{
		const int32_t c_x = GetTextCodePage() == 1256 ? m_rect.right : m_rect.left;
		m_kTextInstance.SetPosition(float(c_x), float(m_rect.top), 0.0f);
	}

	// ---- number line ---------------------------------------------------------------------------

	CNumberLine::CNumberLine(PyObject* poHandler) : CWindow(poHandler) {}

	// Sets only the parent pointer, which makes OnChangePosition use the screen rectangle.
	CNumberLine::CNumberLine(CWindow* pkParent) : CWindow(nullptr) { m_pkParent = pkParent; }

	CNumberLine::~CNumberLine() { ClearNumber(); }

	// Forgetting the text as well lets the next SetNumber rebuild the same number, for instance
	// after a path change.
	void CNumberLine::ClearNumber()
	{
		for (CGraphicImageInstance* pkImage : m_kImages)
			CGraphicImageInstance::Delete(pkImage);
		m_kImages.clear();
		m_iTotalWidth = 0;
		m_strNumber.clear();
	}

	void CNumberLine::SetNumber(const char* c_szNumber)
	{
		const std::string c_strNumber = c_szNumber ? c_szNumber : "";
		if (c_strNumber == m_strNumber)
			return;
		ClearNumber();
		m_strNumber = c_strNumber;
		if (!CResourceManager::IsInstance())
			return;
		CResourceManager& rkManager = CResourceManager::Instance();
		// With "12%", the files are 1.sub, 2.sub and percent.sub under the path. A character
		// without an image is skipped and adds no width, so the following ones close up.
		for (char c : m_strNumber)
		{
			std::string strFile = m_strPath;
			if (c >= '0' && c <= '9')
				strFile += c;
			else if (c == '%')
				strFile += "percent";
			else if (c == '+')
				strFile += "plus";
			else if (c == '/')
				strFile += "slash";
			else if (c == ':')
				strFile += "colon";
			else if (c == '?')
				strFile += "questionmark";
			else if (c == 'g' || c == 'm' || c == 'p')
				strFile += c;
			else
				continue;
			strFile += ".sub";
			if (!rkManager.IsFileExist(strFile.c_str()))
				continue;
			CGraphicImage* pkSubImage = CGraphicImage::Find(strFile.c_str());
			if (!pkSubImage)
				continue;
			CGraphicImageInstance* pkImage = CGraphicImageInstance::New();
			if (!pkImage)
				continue;
			pkImage->SetImage(pkSubImage);
			m_kImages.push_back(pkImage);
			m_iTotalWidth += pkImage->GetWidth();
		}
	}

	void CNumberLine::OnRender()
	{
		for (CGraphicImageInstance* pkImage : m_kImages)
			pkImage->Render();
	}

	void CNumberLine::OnChangePosition()
	{
		// Without a parent, the window's own x and y serve as the anchor.
		int32_t x = m_pkParent ? m_rect.left : m_x;
		const int32_t c_y = m_pkParent ? m_rect.top : m_y;
		if (m_iNumberAlign == 1)
			x -= m_iTotalWidth / 2;
		else if (m_iNumberAlign == 2)
			x -= m_iTotalWidth;
		// Three images 7 wide make a total of 21; centred on x 100, they start at 90, 97 and 104.
		for (CGraphicImageInstance* pkImage : m_kImages)
		{
			pkImage->SetPosition(float(x), float(c_y));
			x += pkImage->GetWidth();
		}
	}
}
