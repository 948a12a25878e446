// The application's mouse cursor: the shape with its remembered persistent shape, the visibility
// (also while the player turns the camera with the mouse) and the system or software cursor.
//
// The video system keeps no display counter of its own: showing or hiding its cursor once is
// enough. The counter of the window system is kept here instead, so the show and hide steps
// are bounded and a software-cursor switch still takes one step of it, as it would there.
#include "app/PythonApplication.h"

#include "app/CursorShape.h"
#include "app/PythonSystemDpi.h"

namespace
{
	// The counter's reach: far beyond any real use, short of overflow.
	constexpr int c_iCursorCountLimit = 0x7FFF;
}

bool CPythonApplication::CreateCursors()
{
	m_bCursorVisible   = true;
	m_bHiddenForCamera = false;
	m_pkSystemCursor   = nullptr;
	m_kCursors.Destroy();
	return m_kCursors.Create(GetScreenScale());
}

void CPythonApplication::DestroyCursors()
{
	platform::SetSystemCursor(nullptr);
	m_pkSystemCursor = nullptr;
	m_kCursors.Destroy();
}

// The one place the system cursor is set, by the rule of IsSystemCursorShown; otherwise none.
void CPythonApplication::__ApplySystemCursor()
{
	platform::SetSystemCursor(IsSystemCursorShown() ? m_pkSystemCursor : nullptr);
}

bool CPythonApplication::SetCursorShape(int iShape)
{
	iShape = ResolveCursorShape(iShape, m_iCursorShape, m_iRememberedShape);
	if (m_iCursorMode == 0)
	{
		const platform::CCursor* c_pkCursor = m_kCursors.Get(iShape);
		if (!c_pkCursor)
			return false;
		m_pkSystemCursor = c_pkCursor;
		__ApplySystemCursor();
	}
	m_iCursorShape = iShape;
	if (m_kScriptHandler)
		PyCallMethod(m_kScriptHandler.Get(), "ChangeCursor", Py_BuildValue("(i)", iShape));
	return true;
}

void CPythonApplication::SetCursorVisible(int iVisible, bool bHiddenForCamera)
{
	m_bCursorVisible   = iVisible != 0;
	m_bHiddenForCamera = bHiddenForCamera;
	if (m_iCursorMode != 0)
		return;
	if (m_bCursorVisible)
	{
		if (m_iCursorShowCount < 0)
			m_iCursorShowCount = 0;
	}
	else if (m_iCursorShowCount >= 0)
		m_iCursorShowCount = -1;
	__ApplySystemCursor();
}

void CPythonApplication::SetCursorMode(int iMode)
{
	if (iMode == 1)
	{
		m_iCursorMode = 1;
		if (m_iCursorShowCount > -c_iCursorCountLimit)
			--m_iCursorShowCount;
	}
	else if (iMode == 0)
	{
		m_iCursorMode = 0;
		if (m_iCursorShowCount < c_iCursorCountLimit)
			++m_iCursorShowCount;
	}
	else
		return;
	__ApplySystemCursor();
}
