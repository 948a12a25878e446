#include "game/PythonPlayer.h"

#include "base/Debug.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"
#include "platform/CursorImages.h"
#include "script/AbstractApplication.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
	CCamera* GetCurrentCamera()
	{
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	}

	IAbstractApplication* GetApplication() { return IAbstractApplication::InstancePtr(); }

	bool IsSystemCursor(IAbstractApplication& rkApp) { return rkApp.GetCursorMode() == 0; }
}

CPythonPlayer::CPythonPlayer() = default;
CPythonPlayer::~CPythonPlayer() = default;

void CPythonPlayer::Update() {}

void CPythonPlayer::Clear()
{
	m_strName.clear();
	m_dwMainCharacterIndex = 0;
	m_dwTargetVID          = 0;
	m_bCameraMode          = false;
	std::fill(std::begin(m_aiStatus), std::end(m_aiStatus), 0);
	m_dwRace           = 0;
	m_bTargetDirection = false;
	m_iComboSkillFlag  = 0;
	m_bObserverMode = m_bSanalEvrenMode = m_bDiceMode = m_bStaminaConsume = m_bMobileFlag = false;
}

void CPythonPlayer::SetMainCharacterIndex(uint32_t dwVID)
{
	m_dwMainCharacterIndex = dwVID;
	if (CPythonCharacterManager::IsInstance())
		CPythonCharacterManager::Instance().SetMainInstance(dwVID);
}

void CPythonPlayer::SetName(const char* c_szName)
{
	m_strName = c_szName ? c_szName : "";
}

uint32_t CPythonPlayer::GetStatus(uint32_t dwType) const
{
	if (dwType >= 255)
	{
		Tracef("CPythonPlayer::GetStatus - Get Status Type Error\n");
		return 0;
	}
	return uint32_t(m_aiStatus[dwType]);
}

int32_t CPythonPlayer::GetGuildID() const
{
	return -1;
}

void CPythonPlayer::GetMainCharacterPosition(float* x, float* y, float* z) const
{
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (const IAbstractApplication* c_pkApp = GetApplication())
		c_pkApp->GetCenterPosition(&fX, &fY, &fZ);
	if (x) *x = fX;
	if (y) *y = fY;
	if (z) *z = fZ;
}

bool CPythonPlayer::HasMainCharacter() const { return false; }
void CPythonPlayer::SetClickedTarget(uint32_t) {}
void CPythonPlayer::SetPCTargetBoard(uint32_t) {}

void CPythonPlayer::__RestoreCursorAfterRotation()
{
	IAbstractApplication* pkApp = GetApplication();
	if (!pkApp)
		return;
	pkApp->SetCursorShape(CURSOR_SHAPE_NORMAL);
	if (IsSystemCursor(*pkApp))
		pkApp->SetCursorVisible(1, false);
}

void CPythonPlayer::OnCameraRotationButton(int iState)
{
	CCamera* pkCamera = GetCurrentCamera();
	if (!pkCamera)
		return;
	IAbstractApplication* pkApp = GetApplication();
	const bool c_bMapReady = pkApp && pkApp->IsMapReady();

	if (iState == 1)
	{
		int32_t iX = 0, iY = 0;
		if (UI::CWindowManager::IsInstance())
			UI::CWindowManager::Instance().GetMousePosition(iX, iY);
		pkCamera->BeginDrag(iX, iY);
		if (!c_bMapReady)
			return;
		pkApp->SetCursorShape(CURSOR_SHAPE_CAMERA_ROTATE);
		if (IsSystemCursor(*pkApp))
			pkApp->SetCursorVisible(0, true);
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

// ---- The ground click ------------------------------------------------------------------------

bool CPythonPlayer::RegisterEffect(uint32_t eEft, const char* c_szFileName)
{
	if (eEft != EFFECT_PICK)
	{
		TraceError("CPythonPlayer::RegisterEffect(eEft=%d, szFileName=%s", int(eEft), c_szFileName ? c_szFileName : "");
		return false;
	}
	if (!c_szFileName || !CEffectManager::IsInstance())
		return false;
	uint32_t dwID = 0;
	if (!CEffectManager::Instance().RegisterEffectWithID(c_szFileName, &dwID))
		return false;
	m_dwPickEffectID = dwID;
	return true;
}

bool CPythonPlayer::__GetPickedItemID(uint32_t* pdwVID) const
{
	if (pdwVID)
		*pdwVID = 0;
	return false;
}

bool CPythonPlayer::__OnClickGround(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition)
{
	SVector3 kMain;
	rkInstance.GetPixelPosition(&kMain);
	const float c_fX = c_rkPixelPosition.x - kMain.x, c_fY = c_rkPixelPosition.y - kMain.y;
	if (!(std::sqrt(c_fX * c_fX + c_fY * c_fY) >= m_fMinClickDistance))
		return false;
	if (!rkInstance.MoveToDestPosition(c_rkPixelPosition))
		return false;
	__ShowPickedEffect(c_rkPixelPosition);
	return true;
}

uint32_t CPythonPlayer::__ShowPickedEffect(const SVector3& c_rkPixelPosition)
{
	if (!m_dwPickEffectID || !CEffectManager::IsInstance())
		return 0;
	return CEffectManager::Instance().CreateEffect(m_dwPickEffectID, SVector3(c_rkPixelPosition.x, -c_rkPixelPosition.y, c_rkPixelPosition.z),
	                                               SVector3(0.0f, 0.0f, 1.0f));
}
