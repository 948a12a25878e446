/*
 * Draws one character model, optionally over an image, into an off-screen texture. SelectModel
 * makes the model through the factory, UpdateModel turns and advances it, DeformModel skins it,
 * and RenderBackground followed by RenderModel fills the texture. The background pass has to come
 * first, because the model pass clears the colour only when there is no background. The camera
 * manager, the projection statics and the render states are shared with the rest of the graphics
 * code, so methods that borrow them put them back before returning.
 */
#include "graphics/RenderTarget.h"

#include "base/Debug.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/PythonGraphic.h"
#include "graphics/RenderTargetModel.h"
#include "render_bridge/BgfxBridge.h"

namespace
{
	// Makes the preview camera current as a side effect, so each call is paired with
	// RestoreCamera, even when null comes back.
	CCamera* PreviewCamera()
	{
		if (!CCameraManager::IsInstance())
			return nullptr;
		CCameraManager::Instance().SetCurrentCamera(CRenderTarget::PREVIEW_CAMERA);
		return CCameraManager::Instance().GetCurrentCamera();
	}

	void RestoreCamera()
	{
		if (CCameraManager::IsInstance())
			CCameraManager::Instance().RestoreCamera();
	}
}

CRenderTarget::CRenderTarget(int32_t iWidth, int32_t iHeight)
{
	// A constructor has no return value, so the outcome is kept for IsMade; CRenderTargetManager
	// discards a target that was not made.
	m_bMade = m_kTexture.Create(iWidth, iHeight, CGraphicRenderTargetTexture::D3DFMT_X8R8G8B8, CGraphicRenderTargetTexture::D3DFMT_D16);
	if (!m_bMade)
		TraceError("CRenderTarget::CRenderTarget: Could not create CGraphicRenderTargetTexture %dx%d", iWidth, iHeight);
}

CRenderTarget::~CRenderTarget()
{
	m_kTexture.ReleaseTextures();
	m_pkBackground.reset();
	m_pkModel.reset();
}

void CRenderTarget::SelectModel(int iRace)
{
	// Races below 8 are created as players: 7 is a player, 8 an NPC.
	const int c_iType = iRace < 8 ? IRenderTargetModel::INSTANCE_TYPE_PLAYER : IRenderTargetModel::INSTANCE_TYPE_NPC;
	IRenderTargetModel* pkNew = IRenderTargetModelFactory::IsInstance() ? IRenderTargetModelFactory::Instance().CreateModel(c_iType, iRace) : nullptr;
	if (!pkNew)
	{
		// A failed creation also drops the previous model, so the preview becomes empty and does
		// not go on showing the old race.
		m_pkModel.reset();
		return;
	}
	m_pkModel.reset(pkNew);
	m_pkModel->SetPixelPosition(0.0f, 0.0f, 0.0f);
	m_pkModel->ClearAttachingEffect();
	// The angle belongs to the target, not the model, so it is reset here or the new model would
	// start at the old one's angle.
	m_fRotation = 0.0f;
	m_pkModel->RefreshMotionMode();
	m_pkModel->SetLoopMotion(1, 0.1f, 1.0f);
	m_pkModel->SetPreviewFlag();
	m_pkModel->SetRotation(0.0f);
	if (CCamera* pkCamera = PreviewCamera())
		pkCamera->SetTargetHeight(110.0f);
	RestoreCamera();
}

bool CRenderTarget::SetBackground(const char* c_szFileName, float fWidth, float fHeight)
{
	// An existing background skips the lookup and leaves by the same exit as an unknown name. The
	// first accepted image therefore stays until the target is destroyed.
	CGraphicImage* pkImage = m_pkBackground ? nullptr : CGraphicImage::Find(c_szFileName);
	if (!pkImage)
		return false;
	auto pkInstance = std::make_unique<CGraphicImageInstance>();
	pkInstance->SetImage(pkImage);
	// An image that did not load has no size to scale by: no background.
	if (pkInstance->IsEmpty() || pkInstance->GetWidth() <= 0 || pkInstance->GetHeight() <= 0)
		return false;
	// Stretches the image to the given size on each axis separately: 256 pixels wide for a width
	// of 1024 gives a factor of 4.
	pkInstance->SetScale(fWidth / float(pkInstance->GetWidth()), fHeight / float(pkInstance->GetHeight()));
	m_pkBackground = std::move(pkInstance);
	return true;
}

void CRenderTarget::SetArmor(uint32_t dwArmor)
{
	// A change that arrives while the target is hidden or has no model is dropped, not stored, so
	// select the model and show the target first. SetHair, SetWeapon and SetPiece follow the same
	// rule.
	if (m_bVisible && m_pkModel)
		m_pkModel->ChangeShape(dwArmor);
}

void CRenderTarget::SetHair(uint32_t dwHair)
{
	if (m_bVisible && m_pkModel)
		m_pkModel->ChangeHair(dwHair);
}

void CRenderTarget::SetWeapon(uint32_t dwWeapon)
{
	if (m_bVisible && m_pkModel)
		m_pkModel->ChangeWeapon(dwWeapon);
}

void CRenderTarget::SetPiece(uint32_t dwArmor, uint32_t dwHair)
{
	if (!m_bVisible || !m_pkModel)
		return;
	m_pkModel->ChangeHair(dwHair);
	m_pkModel->ChangeShape(dwArmor);
}

void CRenderTarget::DeleteModel() { m_pkModel.reset(); }

void CRenderTarget::UpdateModel()
{
	if (!m_bVisible || !m_pkModel)
		return;
	// The negated test also catches NaN. An angle of 359 becomes 360 and is shown, and the next
	// update starts again at 0; 725 after AddRotation also goes to 0, not to 5. The reset applies
	// even when turning is off.
	if (!(m_fRotation < 360.0f))
		m_fRotation = 0.0f;
	else if (m_bRotating)
		m_fRotation += 1.0f;
	m_pkModel->SetRotation(m_fRotation);
	if (CCamera* pkCamera = PreviewCamera())
		pkCamera->SetViewParams({500.0f, -1100.0f, 100.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 1.0f});
	m_pkModel->Update();
	RestoreCamera();
}

void CRenderTarget::DeformModel()
{
	if (m_bVisible && m_pkModel)
		m_pkModel->Deform();
}

void CRenderTarget::RenderBackground()
{
	if (!m_bVisible || !m_pkBackground)
		return;
	if (!m_kTexture.SetRenderTarget())
		return;
	Bgfx::ClearBlack();
	if (CPythonGraphic* pkGraphic = CPythonGraphic::InstancePtr())
		pkGraphic->SetInterfaceRenderState();
	m_pkBackground->Render();
	m_kTexture.ResetRenderTarget();
}

void CRenderTarget::RenderModel(uint8_t byNumber)
{
	if (!m_bVisible || !m_pkModel)
		return;
	const SRenderTargetRect& r = m_kTexture.GetRenderingRect();
	const float w = float(r.iRight - r.iLeft), h = float(r.iBottom - r.iTop);
	CPythonGraphic* pkGraphic = CPythonGraphic::InstancePtr();
	// Tested before anything is bound or changed, so this exit has nothing to undo; it also keeps
	// the aspect w / h from dividing by zero.
	if (w <= 0.0f || h <= 0.0f || !pkGraphic)
		return;

	if (!m_kTexture.SetRenderTarget())
		return;
	// With a background the colour must survive, since RenderBackground has already cleared the
	// texture and drawn the image into it.
	if (!m_pkBackground)
		Bgfx::ClearBlack();
	pkGraphic->ClearDepthBuffer();
	// CScreen::SetPerspective stores its arguments in these statics, so they are copied now for
	// the call that restores the projection below.
	const float c_fFov = CGraphicBase::ms_fFieldOfView, c_fAspect = CGraphicBase::ms_fAspect;
	const float c_fNear = CGraphicBase::ms_fNearY, c_fFar = CGraphicBase::ms_fFarY;
	STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
	pkGraphic->SetViewport(0.0f, 0.0f, w, h);
	pkGraphic->PushState();

	if (CCamera* pkCamera = PreviewCamera())
	{
		// Targets 180 and 213 are drawn from the same eye position as in UpdateModel; the other
		// numbers are seen from the x axis, looking at the origin.
		if (byNumber == 180 || byNumber == 213)
			pkCamera->SetViewParams({500.0f, -1100.0f, 100.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 1.0f});
		else
			pkCamera->SetViewParams({500.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
	}
	// Reads the current camera, so it has to run before RestoreCamera.
	pkGraphic->UpdateViewMatrix();
	// The zoom is added to a field of view of 10 degrees: 0 gives 10 and 20 gives 30. A larger
	// zoom widens the angle and so makes the model smaller.
	pkGraphic->SetPerspective(m_fZoom + 10.0f, w / h, 100.0f, 3000.0f);
	m_pkModel->Show();
	m_pkModel->Render();

	RestoreCamera();
	pkGraphic->RestoreViewport();
	pkGraphic->PopState();
	pkGraphic->SetPerspective(c_fFov, c_fAspect, c_fNear, c_fFar);
	m_kTexture.ResetRenderTarget();
	STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 1);
}
