#pragma once
// The sun's lens flare: a main flare image at the sun's screen position, drawn before the scene,
// and a chain of flare elements on the line from the sun through the screen centre, drawn after
// it with their intensity attenuated by occlusion.
#include "graphics/GraphicMath.h"
#include "graphics/Screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGraphicImageInstance;

// The flare elements: owned images with their place on the flare line (-1 at the sun, 0 at the
// screen centre, 1 mirrored beyond it), width in pixels and colour.
class CFlare
{
public:
	enum { ELEMENT_COUNT = 8 };

	struct SFlareElement
	{
		CGraphicImageInstance* pkImage = nullptr;
		std::string            strFileName;
		float                  fPosition = 0.0f;
		float                  fWidth    = 0.0f;
		float                  afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	};

	CFlare() = default;
	~CFlare();
	CFlare(const CFlare&)            = delete;
	CFlare& operator=(const CFlare&) = delete;

	// The eight elements from "<directory>/<file>"; an image that does not load stays empty.
	void Init(const std::string& c_rstrDirectory);
	void ClearElements();
	// Draws the elements along the line from (fSunX, fSunY) through the screen centre (pixels),
	// each colour's red, green, blue and alpha scaled by the intensity.
	void Render(float fSunX, float fSunY, float fIntensity) const;

	const std::vector<SFlareElement>& GetElements() const { return m_vecElements; }

private:
	std::vector<SFlareElement> m_vecElements;
};

class CLensFlare : public CScreen
{
public:
	enum { OCCLUSION_SAMPLE_COUNT = 225 };

	CLensFlare();
	~CLensFlare() override;

	// The state the environment sets (the map's SetEnvironmentLensFlare).
	void SetEnabled(bool bOn)                { m_bEnabled = bOn; }
	void SetMainFlare(bool bOn)              { m_bDrawMainFlare = bOn; }
	void SetMaxBrightness(float fMax)        { m_fMaxBrightness = fMax; }
	void SetBrightnessColor(float r, float g, float b);
	// Only while the flare is enabled: the elements from the directory.
	void LoadFlareImages(const std::string& c_rstrDirectory);
	// The main flare's half-size (of the screen width) and image; an unknown name leaves it empty.
	void SetMainFlareImage(float fSize, const std::string& c_rstrFileName);

	// The sun 100000000 units from the eye against the sun direction, projected; visible while it
	// lies in front of the camera; brightness and intensity from its distance to the centre.
	void Compute(const SVector3& c_rv3SunDirection);
	void SetMainFlarePosition(float fX, float fY);	// pixels
	// Nothing while disabled; otherwise brightness = clamp(a, 0, 1) x max, intensity = clamp(b, 0, 1) x max.
	void SetBrightness(float fFlare, float fBrighten);
	// The occlusion step: k of the samples differing before and after the scene scale the
	// intensity by 1 - 0.85 sqrt(k / 225). Nothing while disabled.
	void AdjustBrightness();
	// The two sample buffers are filled from depth read-backs of a 15 x 15 grid around the sun:
	// point (i, j), 0..14, at pixel (floor(x) + (i - 7) 2, floor(y) + (j - 7) 2) of the sun's
	// position (x, y); sample j 15 + i. "Before" is read once the sky and the main flare are drawn
	// (the sky writes no depth, so it reads the far plane), "after" once the scene is drawn; a point
	// covered by the scene differs. Nothing waits: a frame's values arrive when the next frame ends,
	// so the occlusion step of frame n sees the samples of frame n - 2 (the buffers hold the newest
	// pair that has arrived). Points off the screen read 1 in both buffers (they never differ); a
	// sun not in view, or with its whole grid off the screen, makes the buffers equal at once (the
	// after values copied to the before buffer) and forgets the reads on their way. Without a
	// device nothing is read and the buffers keep their zeros. Nothing of this while disabled.
	enum { OCCLUSION_GRID = 15, OCCLUSION_GRID_STEP = 2, OCCLUSION_READS = 3 };
	void SampleBeforeScene();	// after Compute: the grid's place and the first read
	void SampleAfterScene();	// before AdjustBrightness: the second read, then the pairs that arrived
	void DrawMainFlare();
	void DrawFlare();	// the elements, when visible, enabled, switched on and of non-zero intensity
	// The screen brightening before the elements: the whole screen blended toward the brightness
	// colour by the intensity (source alpha over inverse source alpha), when visible, enabled and
	// of non-zero intensity.
	void RenderBrightening() const;
	float* GetBeforeSamples()                { return m_afSamplesBefore; }
	float* GetAfterSamples()                 { return m_afSamplesAfter; }

	bool  IsVisible() const                  { return m_bVisible; }
	bool  IsEnabled() const                  { return m_bEnabled; }
	bool  IsMainFlareOn() const              { return m_bDrawMainFlare; }
	float GetBrightness() const              { return m_fBrightness; }
	float GetIntensity() const               { return m_fIntensity; }
	float GetMainFlareSize() const           { return m_fMainFlareSize; }
	void  GetPosition(float* pfX, float* pfY) const { *pfX = m_afPosition[0]; *pfY = m_afPosition[1]; }
	void  GetNormalizedPosition(float* pfX, float* pfY) const { *pfX = m_afNormalized[0]; *pfY = m_afNormalized[1]; }
	const CFlare& GetFlare() const           { return m_kFlare; }

private:
	// One grid's two reads on their way, its top-left pixel, and the before values once in.
	struct SOcclusionRead
	{
		uint32_t uBefore = 0, uAfter = 0;	// tickets, 0: none
		int      iX = 0, iY = 0;
		uint32_t uSequence = 0;
		bool     bBeforeIn = false;
		CScreen::SDepthRead kBefore;
	};
	void __ForgetOcclusionReads();
	void __MakeSamplesEqual();
	void __CollectOcclusionReads();
	void __FillSamples(const SOcclusionRead& c_rkRead, const CScreen::SDepthRead& c_rkAfter);

	float    m_afPosition[2]   = {0.0f, 0.0f};
	float    m_afNormalized[2] = {0.0f, 0.0f};
	float    m_fBrightness = 0.0f, m_fIntensity = 0.0f;
	bool     m_bVisible = false;
	bool     m_bDrawFlare = true;
	float    m_fMainFlareSize = 0.2f;
	CFlare   m_kFlare;
	float    m_afSamplesBefore[OCCLUSION_SAMPLE_COUNT] = {};
	float    m_afSamplesAfter[OCCLUSION_SAMPLE_COUNT]  = {};
	bool     m_bEnabled = true, m_bDrawMainFlare = true;
	float    m_fMaxBrightness = 1.0f;
	CGraphicImageInstance* m_pkMainFlare = nullptr;
	float    m_afColor[3] = {1.0f, 1.0f, 1.0f};
	SOcclusionRead m_akReads[OCCLUSION_READS];
	int      m_iOpenRead = -1;	// the read whose "after" half this frame still asks for
	uint32_t m_uReadSequence = 0;
};
