#pragma once
// The graphics object the application owns for the scripts: the screen toolbox plus a stack of
// saved view and projection matrices, the script camera with its screen-shake jitter, the
// interface and game render-state presets, one saved viewport, the world matrix stack
// operations, and the culling manager.
#include "base/Singleton.h"
#include "graphics/CullingManager.h"
#include "graphics/Screen.h"

#include <cstdint>
#include <vector>

class CPythonGraphic : public CScreen, public CSingleton<CPythonGraphic>
{
public:
	CPythonGraphic();
	~CPythonGraphic() override;

	void PushState();								// the screen's view and projection matrices
	void PopState();								// nothing on an empty stack

	// Places the current camera at distance from (x, y, z), pitch kept within ±80 degrees, and
	// takes the world snapshots projection uses. While a shake runs, each axis of the point
	// grows by up to (power - 1) / 10. Nothing more without a current camera.
	void SetPositionCamera(float x, float y, float z, float fDistance, float fPitch, float fRotation);

	void SetInterfaceRenderState();					// identity transforms, no filtering, blending, 2D projection
	void SetGameRenderState();						// linear filtering, no blending, lighting

	// Keeps the current viewport (one level) and sets (x, y, w, h) in pixels, truncated.
	void SetViewport(float x, float y, float w, float h);
	void RestoreViewport();

	void  SetOrtho2d(float w, float h, float fFar);	// left 0, right w, bottom h, top 0, near 0
	float GetOrthoDepth() const                     { return m_fInterfaceDepth; }

	using CScreen::ProjectPosition;
	// The point through the world snapshot, view and projection to viewport pixels.
	void ProjectPosition(float x, float y, float z, float* pfX, float* pfY);

	// A box in the current colour with a light top and left edge (up) or a dark one (down);
	// the current colour is left at the last edge colour.
	void RenderUpButton(float sx, float sy, float ex, float ey);
	void RenderDownButton(float sx, float sy, float ex, float ey);

	// The world matrix stack: nothing without a stack; the last matrix is never popped.
	void PushMatrix();
	void PopMatrix();
	void RotateMatrixStack(float fDeg, float ax, float ay, float az);	// top = top · rotation

	void InitScreenEffect();						// ends any shake

	// Asks the bridge for the back buffer as a JPEG file at the path (a frame later); false,
	// nothing written, while the bridge is not recording.
	bool SaveScreenShot(const char* c_szFilePath);

	// The shake the game events ask for, process-wide: it runs while the timer's milliseconds
	// are below the end time and the power is above 0.
	static void     SetScreenShake(uint32_t dwEndTimeMs, int iPower);
	static uint32_t GetShakeEndTime()               { return ms_dwShakeEndTime; }
	static int      GetShakePower()                 { return ms_iShakePower; }

	CCullingManager& GetCullingManager()            { return m_kCullingManager; }

private:
	struct SState
	{
		SMatrix kView;
		SMatrix kProjection;
	};

	void __RenderButton(float sx, float sy, float ex, float ey, uint32_t dwLight, uint32_t dwDark);
	void __ApplyViewport(const SGraphicViewport& c_rkViewport);

	std::vector<SState> m_vecState;
	CCullingManager     m_kCullingManager;
	uint32_t            m_dwWhite;
	uint32_t            m_dwBlack;
	SGraphicViewport    m_kSavedViewport  {0, 0, 0, 0, 0.0f, 0.0f};
	const float         m_fInterfaceDepth = 1000.0f;

	static uint32_t ms_dwShakeEndTime;
	static int      ms_iShakePower;
};

void SetIdentityWorldTransform();					// the WORLD transform becomes the identity
