#pragma once
// The sun's lens flare: a main flare image at the sun's screen position, drawn before the scene,
// and a chain of flare elements on the line from the sun through the screen centre, drawn after
// it with their intensity attenuated by occlusion.
#include "graphics/EterMath.h"
#include "graphics/Screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGraphicImageInstance;

// The flare elements: owned images with their place on the flare line (0 at the sun, 0.5 at the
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
	// each colour's alpha scaled by the intensity.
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
	void SetFlareElements(bool bOn)          { m_bDrawFlare = bOn; }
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
	void DrawMainFlare();
	void DrawFlare();	// the elements, when visible, enabled, switched on and of non-zero intensity
	float* GetBeforeSamples()                { return m_afSamplesBefore; }
	float* GetAfterSamples()                 { return m_afSamplesAfter; }

	bool  IsVisible() const                  { return m_bVisible; }
	bool  IsEnabled() const                  { return m_bEnabled; }
	bool  IsMainFlareOn() const              { return m_bDrawMainFlare; }
	bool  IsFlareElementsOn() const          { return m_bDrawFlare; }
	float GetMaxBrightness() const           { return m_fMaxBrightness; }
	float GetBrightness() const              { return m_fBrightness; }
	float GetIntensity() const               { return m_fIntensity; }
	float GetMainFlareSize() const           { return m_fMainFlareSize; }
	const float* GetBrightnessColor() const  { return m_afColor; }
	void  GetPosition(float* pfX, float* pfY) const { *pfX = m_afPosition[0]; *pfY = m_afPosition[1]; }
	void  GetNormalizedPosition(float* pfX, float* pfY) const { *pfX = m_afNormalized[0]; *pfY = m_afNormalized[1]; }
	const CFlare& GetFlare() const           { return m_kFlare; }
	const CGraphicImageInstance* GetMainFlareImage() const { return m_pkMainFlare; }

private:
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
};
