#include "game/PythonPlayer.h"

#include "platform/CursorImages.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "ui/WindowManager.h"

#include <utility>

namespace
{
	CCamera* GetCurrentCamera()
	{
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	}
}

CPythonPlayer::CPythonPlayer() = default;
CPythonPlayer::~CPythonPlayer() = default;

void CPythonPlayer::Update() {}

void CPythonPlayer::GetMainCharacterPosition(float* x, float* y, float* z) const
{
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (m_fnCentreSource)
		m_fnCentreSource(&fX, &fY, &fZ);
	if (x) *x = fX;
	if (y) *y = fY;
	if (z) *z = fZ;
}

void CPythonPlayer::SetCentreSource(FCentreSource fn) { m_fnCentreSource = std::move(fn); }
bool CPythonPlayer::HasMainCharacter() const { return false; }
void CPythonPlayer::SetClickedTarget(uint32_t) {}
void CPythonPlayer::SetPCTargetBoard(uint32_t) {}

void CPythonPlayer::SetCameraRotationHooks(SCameraRotationHooks kHooks) { m_kRotationHooks = std::move(kHooks); }

void CPythonPlayer::__RestoreCursorAfterRotation()
{
	const SCameraRotationHooks& h = m_kRotationHooks;
	if (h.SetCursorShape)
		h.SetCursorShape(CURSOR_SHAPE_NORMAL);
	const bool c_bSystemCursor = !h.GetCursorMode || h.GetCursorMode() == 0;
	if (c_bSystemCursor && h.SetCursorVisible)
		h.SetCursorVisible(1, false);
}

void CPythonPlayer::OnCameraRotationButton(int iState)
{
	CCamera* pkCamera = GetCurrentCamera();
	if (!pkCamera)
		return;
	const SCameraRotationHooks& h = m_kRotationHooks;
	const bool c_bMapReady = h.IsMapReady && h.IsMapReady();

	if (iState == 1)
	{
		int32_t iX = 0, iY = 0;
		if (UI::CWindowManager::IsInstance())
			UI::CWindowManager::Instance().GetMousePosition(iX, iY);
		pkCamera->BeginDrag(iX, iY);
		if (!c_bMapReady)
			return;
		if (h.SetCursorShape)
			h.SetCursorShape(CURSOR_SHAPE_CAMERA_ROTATE);
		const bool c_bSystemCursor = !h.GetCursorMode || h.GetCursorMode() == 0;
		if (c_bSystemCursor && h.SetCursorVisible)
			h.SetCursorVisible(0, true);
	}
	else if (iState == 0)
	{
		const bool c_bDragged = pkCamera->EndDrag();
		if (!c_bMapReady)
			return;
		__RestoreCursorAfterRotation();
		if (c_bDragged || !CPythonCharacterManager::IsInstance())
			return;
		// A click without turning the camera: the character under the cursor.
		uint32_t dwVID = 0;
		if (CPythonCharacterManager::Instance().GetPickedVID(&dwVID))
		{
			SetClickedTarget(dwVID);
			SetPCTargetBoard(dwVID);
		}
	}
}

void CPythonPlayer::ResetCameraRotation()
{
	if (CCamera* pkCamera = GetCurrentCamera())
		pkCamera->EndDrag();
	__RestoreCursorAfterRotation();
}
