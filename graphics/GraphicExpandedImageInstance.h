#pragma once
// An image instance that also turns about an origin, crops or extends its drawn part by a
// rendering rectangle and blends by a mode (1 and 2 add the inverse destination, 3 modulates).
// Turned, blended or mirrored instances draw at once, never into the board batch.
#include "graphics/GraphicImageInstance.h"

class CGraphicExpandedImageInstance : public CGraphicImageInstance
{
public:
	enum { RENDERING_MODE_NORMAL = 0, RENDERING_MODE_SCREEN = 1, RENDERING_MODE_COLOR_DODGE = 2, RENDERING_MODE_MODULATE = 3 };

	CGraphicExpandedImageInstance();
	~CGraphicExpandedImageInstance() override = default;

	static uint32_t Type();	// CRC-32 of "CGraphicExpandedImageInstance"

	static CGraphicExpandedImageInstance* New();
	static void                           Delete(CGraphicExpandedImageInstance* pkInstance);
	static void                           DestroyPool();
	static CDynamicPool<CGraphicExpandedImageInstance>& GetPool();

	void Destroy();			// the base Destroy, then scale, origin, rotation, rectangle and mode reset
	void Initialize();

	void SetOrigin(float x, float y)          { m_fOriginX = x; m_fOriginY = y; }
	void SetRotation(float fDegrees)          { m_fRotation = fDegrees; }
	void SetRenderingMode(int iMode)          { m_iRenderingMode = iMode; }
	// Fractions of the image size, each edge truncated toward zero; nothing while empty.
	void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);

	float GetOriginX() const   { return m_fOriginX; }
	float GetOriginY() const   { return m_fOriginY; }
	float GetRotation() const  { return m_fRotation; }
	int   GetRenderingMode() const { return m_iRenderingMode; }
	int32_t GetRenderingRight() const  { return m_iRenderRight; }

protected:
	void OnRender() override;
	void OnSetImage() override;
	bool OnIsType(uint32_t dwType) const override;

private:
	float   m_fOriginX = 0.0f, m_fOriginY = 0.0f;
	float   m_fRotation = 0.0f;
	int32_t m_iRenderLeft = 0, m_iRenderTop = 0, m_iRenderRight = 0, m_iRenderBottom = 0;
	int     m_iRenderingMode = 0;
};

// A script fraction times a size, clamped to the int range first (NaN gives 0).
int32_t ClampedFractionToPixels(float fFraction, int32_t iSize);
