#pragma once
// An off-screen texture: a frame buffer of the bridge (colour and depth) that can be made the
// current render target and then drawn as a quad into its rendering rectangle.
#include "graphics/GraphicTexture.h"

#include <cstdint>

struct SRenderTargetRect
{
	int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
};

class CGraphicRenderTargetTexture : public CGraphicTexture
{
public:
	enum { D3DFMT_X8R8G8B8 = 22, D3DFMT_D16 = 80, MAX_SIDE = 16384 };

	CGraphicRenderTargetTexture() = default;
	~CGraphicRenderTargetTexture() override;

	// False for a side outside 1..16384 (refused before the bridge) or when the bridge makes no
	// frame buffer. The bridge's depth is D24S8 whatever format is stored.
	bool Create(int32_t iWidth, int32_t iHeight, int32_t iColorFormat, int32_t iDepthFormat);
	bool Restore();
	void Reset();
	void ReleaseTextures();		// the frame buffer released, not pushed, rectangle zero
	// Pushed as the bridge's current target; a released frame buffer (the game left) is made
	// again first. False, and nothing pushed, when there is none: draw nothing then.
	bool SetRenderTarget();
	void ResetRenderTarget();	// the previous target again, when pushed
	void Render() const;		// the texture into the rendering rectangle

	void                     SetRenderingRect(const SRenderTargetRect& c_rk) { m_kRenderRect = c_rk; }
	const SRenderTargetRect& GetRenderingRect() const                        { return m_kRenderRect; }
	bool                     IsPushed() const                                { return m_bPushed; }

private:
	bool CreateRenderTexture(int32_t iWidth, int32_t iHeight, int32_t iColorFormat);
	bool CreateDepthTexture(int32_t iWidth, int32_t iHeight, int32_t iDepthFormat);

	int32_t           m_iColorFormat = 0;
	int32_t           m_iDepthFormat = 0;
	SRenderTargetRect m_kRenderRect;
	bool              m_bPushed = false;
};
