#pragma once
// The two text widgets: a line of laid-out text (also the edit line of the scripts) and a number
// drawn from one image per character.
#include "ui/Window.h"

#include "graphics/GraphicTextInstance.h"

#include <string>
#include <vector>

class CGraphicImageInstance;

namespace UI
{
	class CTextLine : public CWindow
	{
	public:
		explicit CTextLine(PyObject* poHandler);
		~CTextLine() override = default;

		void OnRender() override;
		void OnUpdate() override;				// the script only while the cursor is shown
		void OnChangePosition() override;		// anchored at the right edge under code page 1256
		virtual void SetText(const char* c_szText);

		// Settings forwarded to the text instance.
		void SetMax(int iMax)                  { m_kTextInstance.SetMax(iMax); }
		// Text alignment codes (1, 2, 3 and 16, 32, 48); the window's own stay CWindow's.
		void SetHorizontalAlign(int iAlign)    { m_kTextInstance.SetHorizontalAlign(iAlign); }
		void SetVerticalAlign(int iAlign)      { m_kTextInstance.SetVerticalAlign(iAlign); }
		void SetSecret(bool bOn)               { m_kTextInstance.SetSecret(bOn); }
		void SetOutline(bool bOn)              { m_kTextInstance.SetOutline(bOn); }
		void SetFeather(bool bOn)              { m_kTextInstance.SetFeather(bOn ? 0.5f : 0.0f); }	// a soft rim
		void SetMultiLine(bool bOn)            { m_kTextInstance.SetMultiLine(bOn); }
		void SetFontName(const char* c_szFontName);	// the ".fnt" resource of that name; none when missing
		void SetFontColor(uint32_t dwARGB)     { m_kTextInstance.SetColor(dwARGB); }
		void SetLimitWidth(float fWidth)       { m_kTextInstance.SetLimitWidth(fWidth); }
		void SetEnterToken(bool bOn)           { m_kTextInstance.SetEnterToken(bOn); }	// newlines start lines
		const std::string& GetText() const     { return m_kTextInstance.GetValueRef(); }
		void GetTextSize(int* piWidth, int* piHeight) const { m_kTextInstance.GetTextSize(piWidth, piHeight); }
		void ShowCursor()                      { m_kTextInstance.ShowCursor(); }
		void HideCursor()                      { m_kTextInstance.HideCursor(); }
		int  GetCursorPosition();     			// the character under the pointer (the glyph count past the end)
		// The caret of the shared editing text while this line shows it: its top left corner and
		// height in logical screen pixels, where the text instance draws it. False while the
		// line shows no caret.
		bool GetCaretRect(int* piX, int* piY, int* piHeight);

		CGraphicTextInstance&       GetTextInstance()       { return m_kTextInstance; }
		const CGraphicTextInstance& GetTextInstance() const { return m_kTextInstance; }

	private:
		CGraphicTextInstance m_kTextInstance;
	};

	class CNumberLine : public CWindow
	{
	public:
		explicit CNumberLine(PyObject* poHandler);
		explicit CNumberLine(CWindow* pkParent);	// no handler; drawn by the parent (slot counts)
		~CNumberLine() override;

		void OnRender() override;
		void OnChangePosition() override;
		void SetPath(const char* c_szPath)    { m_strPath = c_szPath ? c_szPath : ""; }
		void SetHorizontalAlign(int iAlign)   { m_iNumberAlign = iAlign; }	// 0 left, 1 centre, 2 right
		void SetNumber(const char* c_szNumber);	// unchanged text: nothing
		void ClearNumber();

		const std::string& GetPath() const    { return m_strPath; }
		const std::string& GetNumber() const  { return m_strNumber; }
		int32_t GetTotalWidth() const         { return m_iTotalWidth; }
		const std::vector<CGraphicImageInstance*>& GetImages() const { return m_kImages; }

	private:
		std::string m_strPath = "d:/vesk work/ui/game/taskbar/";
		std::string m_strNumber;
		std::vector<CGraphicImageInstance*> m_kImages;	// owned, back to their pool
		int32_t     m_iNumberAlign = 0;
		int32_t     m_iTotalWidth      = 0;
	};
}
