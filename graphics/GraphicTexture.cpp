/*
 * Holds one counted reference to a bridge texture beside the image size and an empty flag, and
 * binds that texture to a stage. CreateFromPixels drops whatever was held, fills a new one-level
 * texture through a lock, and stores it only once the pixels are in, so a failure leaves the
 * object empty.
 */
#include "graphics/GraphicTexture.h"

#include "graphics/StateManager.h"
#include "render_bridge/BgfxTexture.h"

#include <cstring>

namespace
{
	constexpr uint32_t D3DFMT_A8R8G8B8 = 21;
}

CGraphicTexture::CGraphicTexture() { CGraphicTexture::Initialize(); }

CGraphicTexture::~CGraphicTexture() { DestroyDeviceObjects(); }

void CGraphicTexture::SetTextureStage(uint32_t dwStage) const { STATEMANAGER.SetTexture(dwStage, m_pkTexture); }

void CGraphicTexture::Destroy()
{
	// The release has to come first: Initialize only nulls the pointer, which would leak the
	// reference.
	DestroyDeviceObjects();
	Initialize();
}

void CGraphicTexture::Initialize()
{
	m_bEmpty    = true;
	m_iWidth    = 0;
	m_iHeight   = 0;
	m_pkTexture = nullptr;
}

void CGraphicTexture::ReleaseCpuCopy()
{
	if (m_pkTexture)
		m_pkTexture->ReleaseMirrors();
}

void CGraphicTexture::DestroyDeviceObjects()
{
	if (!m_pkTexture)
		return;
	m_pkTexture->Release();
	m_pkTexture = nullptr;
}

bool CGraphicTexture::CreateFromPixels(uint32_t uWidth, uint32_t uHeight, const uint32_t* c_pdwARGB)
{
	Destroy();
	if (uWidth == 0 || uHeight == 0 || !c_pdwARGB)
		return false;
	SBgfxTexture* pk = Bgfx::CreateLockableTexture(uWidth, uHeight, 1, D3DFMT_A8R8G8B8);
	if (!pk)
		return false;
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	if (pk->LockRect(0, &iPitch, &pvBits, nullptr) != 0 || iPitch < int32_t(uWidth * 4))
	{
		pk->Release();
		return false;
	}
	// Rows go one by one because the pitch may exceed the row: width 3 with pitch 16 copies 12
	// bytes and steps 16.
	for (uint32_t y = 0; y < uHeight; ++y)
		std::memcpy(static_cast<uint8_t*>(pvBits) + size_t(y) * size_t(iPitch), c_pdwARGB + size_t(y) * uWidth, size_t(uWidth) * 4);
	pk->UnlockRect(0);
	m_pkTexture = pk;
	m_iWidth    = int32_t(uWidth);
	m_iHeight   = int32_t(uHeight);
	m_bEmpty    = false;
	return true;
}

uint32_t CGraphicTexture::GetDeviceWidth() const { return m_pkTexture ? m_pkTexture->GetWidth() : 0; }
