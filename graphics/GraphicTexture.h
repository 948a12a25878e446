#pragma once
// Base of every texture the drawing code can bind: its size and one counted reference on the
// bridge texture object (null while empty).
#include "graphics/GraphicBase.h"

#include <cstdint>

struct SBgfxTexture;

class CGraphicTexture : public CGraphicBase
{
public:
	CGraphicTexture();
	~CGraphicTexture() override;	// releases the bridge texture object

	CGraphicTexture(const CGraphicTexture&)            = delete;
	CGraphicTexture& operator=(const CGraphicTexture&) = delete;

	virtual bool IsEmpty() const { return m_bEmpty; }
	virtual void SetTextureStage(uint32_t dwStage) const;	// binds the bridge object, null included
	virtual bool IsValid() const { return m_pkTexture != nullptr; }
	virtual void Destroy();									// device objects, then Initialize
	virtual void Initialize();								// empty, 0 by 0, no bridge object

	int32_t       GetImageDescWidth() const  { return m_iWidth; }
	int32_t       GetImageDescHeight() const { return m_iHeight; }
	SBgfxTexture* GetBridgeTexture() const   { return m_pkTexture; }
	// The width the device holds: the image's, or less where the texture quality left out its
	// largest levels; 0 without a device texture.
	uint32_t      GetDeviceWidth() const;
	// The bridge frees the CPU copy of the levels (after a pending upload): no more locks come.
	void          ReleaseCpuCopy();

	// One level of A8R8G8B8 pixels (top row first, uWidth * uHeight words) through the bridge.
	// False, and left empty, when the size is 0 or the bridge cannot make the texture.
	bool CreateFromPixels(uint32_t uWidth, uint32_t uHeight, const uint32_t* c_pdwARGB);

protected:
	void DestroyDeviceObjects();	// one reference released; the flag and the size stay

	bool          m_bEmpty    = true;
	int32_t       m_iWidth    = 0;
	int32_t       m_iHeight   = 0;
	SBgfxTexture* m_pkTexture = nullptr;
};
