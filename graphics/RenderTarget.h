#pragma once
// One model preview: an off-screen texture, an optional background image and one character
// model, updated and drawn every frame while visible, shown by an interface window.
#include "graphics/GraphicRenderTargetTexture.h"

#include <cstdint>
#include <memory>

class CGraphicImageInstance;
class IRenderTargetModel;

class CRenderTarget
{
public:
	enum { PREVIEW_CAMERA = 3 };

	CRenderTarget(int32_t iWidth, int32_t iHeight);	// IsMade tells whether the texture exists
	~CRenderTarget();

	CRenderTarget(const CRenderTarget&)            = delete;
	CRenderTarget& operator=(const CRenderTarget&) = delete;

	bool IsMade() const { return m_bMade; }

	void SelectModel(int iRace);
	// False when a background exists already, the name is no image or the image did not load.
	bool SetBackground(const char* c_szFileName, float fWidth, float fHeight);
	void SetArmor(uint32_t dwArmor);
	void SetHair(uint32_t dwHair);
	void SetWeapon(uint32_t dwWeapon);
	void SetPiece(uint32_t dwArmor, uint32_t dwHair);	// hair first, then the armor
	void SetVisibility(bool bVisible) { m_bVisible = bVisible; }
	void SetRotating(bool bRotating)  { m_bRotating = bRotating; }
	void SetZoom(float fZoom)         { m_fZoom = fZoom; }
	void SetZ(float fZ)               { m_fZ = fZ; }
	void AddRotation(float fDegrees)  { m_fRotation += fDegrees; }
	float GetRotation() const         { return m_fRotation; }
	void SetRenderingRect(const SRenderTargetRect& c_rk) { m_kTexture.SetRenderingRect(c_rk); }
	void RenderTexture() const        { m_kTexture.Render(); }

	void UpdateModel();
	void DeformModel();
	void RenderBackground();
	void RenderModel(uint8_t byNumber);	// nothing for an empty rendering rectangle

	void ReleaseTextures() { m_kTexture.ReleaseTextures(); }
	void Restore()         { m_kTexture.Restore(); }
	void DeleteModel();

	bool IsVisible() const  { return m_bVisible; }
	bool HasModel() const   { return m_pkModel != nullptr; }
	bool HasBackground() const { return m_pkBackground != nullptr; }
	float GetZoom() const   { return m_fZoom; }
	float GetZ() const      { return m_fZ; }
	CGraphicRenderTargetTexture&       GetTexture()       { return m_kTexture; }
	const CGraphicImageInstance*       GetBackground() const { return m_pkBackground.get(); }

private:
	std::unique_ptr<IRenderTargetModel>    m_pkModel;
	std::unique_ptr<CGraphicImageInstance> m_pkBackground;
	CGraphicRenderTargetTexture            m_kTexture;
	float m_fRotation = 0.0f;
	bool  m_bRotating = true;
	bool  m_bVisible  = false;
	float m_fZoom     = 0.0f;
	float m_fZ        = 95.0f;
	bool  m_bMade     = false;
};
