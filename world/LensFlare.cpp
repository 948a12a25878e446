/*
 * Places the sun on the screen, draws a main flare there and a chain of elements through the
 * screen centre, and dims the chain by how much of the sun's surroundings the scene covers.
 * Compute sets the position, visibility and intensity that the later steps read. SampleBeforeScene
 * and SampleAfterScene bracket the scene and request depth reads of one rectangle; pairs that have
 * arrived fill two sample buffers. AdjustBrightness compares those buffers and scales the
 * intensity in place, so it belongs after Compute and before RenderBrightening and DrawFlare.
 */
#include "world/LensFlare.h"

#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateManager.h"
#include "graphics/ScreenMath.h"
#include "graphics/StateSaveGuard.h"
#include "world/ScreenFilter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
	struct SElementSpec
	{
		const char* szFile;
		float       fPosition, fWidth;
		float       afColor[4];
	};
	// ELEMENT_COUNT sizes the array, so a removed row would leave a zeroed entry whose null szFile
	// Init would append to a string.
	const SElementSpec c_akElements[CFlare::ELEMENT_COUNT] = {
		{"flare2.dds", -0.55f, 20.0f, {1.0f, 1.0f, 0.0f, 1.0f}},
		{"flare1.dds", -0.5f, 32.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
		{"flare2.dds", -0.45f, 20.0f, {0.0f, 1.0f, 0.0f, 0.8f}},
		{"flare1.dds", 0.2f, 32.0f, {0.3f, 0.5f, 1.0f, 0.9f}},
		{"flare6.dds", 0.3f, 100.0f, {0.3f, 0.5f, 1.0f, 0.6f}},
		{"flare4.dds", 0.95f, 32.0f, {1.0f, 0.6f, 0.9f, 0.4f}},
		{"flare2.dds", 0.9f, 20.0f, {1.0f, 0.0f, 0.0f, 0.5f}},
		{"flare3.dds", 1.0f, 250.0f, {1.0f, 0.6f, 0.3f, 0.4f}},
	};

	// Gives null when no image is found. Otherwise the caller owns the instance and must hand it
	// to CGraphicImageInstance::Delete.
	CGraphicImageInstance* NewImage(const std::string& c_rstrFileName)
	{
		CGraphicImage* pkImage = CGraphicImage::Find(c_rstrFileName.c_str());
		if (!pkImage)
			return nullptr;
		CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
		pkInstance->SetImage(pkImage);
		return pkInstance;
	}

	// The screen-space draw state of both flare passes: no lighting, depth or culling, flat
	// shading, blending from the source alpha into the given destination factor, the texture
	// modulated by the vertex colour; draws of the world, not the interface, though orthographic.
	// Everything is put back on destruction.
	class CFlareStates
	{
	public:
		CFlareStates(uint32_t dwDestBlend, const SMatrix& c_rkProjection)
		{
			CStateManager& sm = STATEMANAGER;
			// With depth writes off the main flare leaves the depth buffer as it was, so it cannot
			// disturb the occlusion samples taken around the sun.
			for (const auto& c_rk : {std::pair<uint32_t, uint32_t>{D3DRS_LIGHTING, 0}, {D3DRS_ZENABLE, 0}, {D3DRS_ZWRITEENABLE, 0},
			                         {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_SHADEMODE, D3DSHADE_FLAT}, {D3DRS_ALPHATESTENABLE, 0},
			                         {D3DRS_FOGENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
			                         {D3DRS_DESTBLEND, dwDestBlend}})
				m_kStates.SaveRenderState(c_rk.first, c_rk.second);
			m_kStates.SaveTextureStageStates(0, {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
			                                     {D3DTSS_COLORARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
			                                     {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});
			// Closing stage 1 keeps a second texture left bound by an earlier draw out of the
			// result.
			m_kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
			const SMatrix c_kIdentity;
			// Quads come in the projection's own units, so view and world stay identity.
			// DrawMainFlare sets another world matrix later; saving the old one here lets Restore
			// undo that as well.
			m_kStates.SaveTransform(D3DTS_PROJECTION, &c_rkProjection);
			m_kStates.SaveTransform(D3DTS_VIEW, &c_kIdentity);
			m_kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
			sm.GetFVF(&m_dwFVF);
			sm.SetFVF(PDT_FVF);
			// Fetched before DrawQuad binds its image to stage 0, so that the destructor can bind
			// the earlier texture again.
			m_pkTexture = sm.GetTexture(0);
		}
		~CFlareStates()
		{
			CStateManager& sm = STATEMANAGER;
			sm.SetTexture(0, m_pkTexture);
			sm.SetFVF(m_dwFVF);
			m_kStates.Restore();
		}
		// A copy would put the saved states back a second time, at the wrong moment.
		CFlareStates(const CFlareStates&)            = delete;
		CFlareStates& operator=(const CFlareStates&) = delete;

	private:
		// Declared first because members are destroyed in reverse order: the scope ends only after
		// the destructor's body has restored the states.
		CWorldScreenDrawScope m_kWorldScope;
		CStateSaveGuard       m_kStates;
		uint32_t      m_dwFVF     = 0;
		SBgfxTexture* m_pkTexture = nullptr;
	};

	// One textured quad centred at (x, y) with half-sizes (hx, hy) as a two-triangle strip.
	void DrawQuad(const CGraphicImageInstance* c_pkImage, float x, float y, float fHalfX, float fHalfY, uint32_t dwColor)
	{
		// Elements whose file was not found carry a null image and are skipped here, so callers
		// need not test for it.
		if (!c_pkImage || c_pkImage->IsEmpty() || !c_pkImage->GetTexturePointer())
			return;
		c_pkImage->GetTexturePointer()->SetTextureStage(0);
		// Both projections used here put y = 0 at the top, so v = 0 goes with y - fHalfY. The
		// order top left, top right, bottom left, bottom right lets the two triangles share the
		// diagonal.
		const SPDTVertex c_akVertex[4] = {{x - fHalfX, y - fHalfY, 0.0f, dwColor, 0.0f, 0.0f},
		                                  {x + fHalfX, y - fHalfY, 0.0f, dwColor, 1.0f, 0.0f},
		                                  {x - fHalfX, y + fHalfY, 0.0f, dwColor, 0.0f, 1.0f},
		                                  {x + fHalfX, y + fHalfY, 0.0f, dwColor, 1.0f, 1.0f}};
		// If the vertices could not be set, drawing would use whatever stream was bound before.
		if (SetPDTStream(c_akVertex, 4))
			STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
	}
}

// ---------------------------------------------------------------------------------------------
// CFlare

CFlare::~CFlare() { ClearElements(); }

// May be called again: the earlier images are freed first, so a new directory replaces the old set
// instead of adding to it.
void CFlare::Init(const std::string& c_rstrDirectory)
{
	ClearElements();
	for (const SElementSpec& c_rkSpec : c_akElements)
	{
		SFlareElement kElement;
		kElement.strFileName = c_rstrDirectory + "/" + c_rkSpec.szFile;
		kElement.pkImage     = NewImage(kElement.strFileName);
		kElement.fPosition   = c_rkSpec.fPosition;
		kElement.fWidth      = c_rkSpec.fWidth;
		std::copy(std::begin(c_rkSpec.afColor), std::end(c_rkSpec.afColor), kElement.afColor);
		// The pointer is copied into the vector, whose entry is from then on the owner.
		// SFlareElement has no destructor, so the local going out of scope frees nothing.
		m_vecElements.push_back(kElement);
	}
}

// Emptying the vector after the deletes keeps the destructor or a later Init from deleting the
// same images twice.
void CFlare::ClearElements()
{
	for (SFlareElement& rkElement : m_vecElements)
		if (rkElement.pkImage)
			CGraphicImageInstance::Delete(rkElement.pkImage);
	m_vecElements.clear();
}

void CFlare::Render(float fSunX, float fSunY, float fIntensity) const
{
	if (!CStateManager::IsInstance() || CGraphicBase::ms_iWidth <= 0 || CGraphicBase::ms_iHeight <= 0)
		return;
	const float c_fWidth = float(CGraphicBase::ms_iWidth), c_fHeight = float(CGraphicBase::ms_iHeight);
	SMatrix kOrtho;
	// Top is 0 and bottom the height, so positions and widths are used directly as pixels.
	MatrixOrthoOffCenter(&kOrtho, 0.0f, c_fWidth, c_fHeight, 0.0f, -1.0f, 1.0f);
	CFlareStates kStates(D3DBLEND_ONE, kOrtho);
	// From the sun towards the screen centre: -1 on the sun, 0 at the centre, 1 at the sun's
	// mirror point beyond it.
	const float c_fDX = c_fWidth * 0.5f - fSunX, c_fDY = c_fHeight * 0.5f - fSunY;
	for (const SFlareElement& c_rkElement : m_vecElements)
	{
		// Shifts the table's scale so that 0 is the sun and 1 the centre. On 800 x 600 with the
		// sun at (200, 150), the step is (200, 150): position -0.5 gives 0.5 and lands on (300,
		// 225), position 1 gives 2 and lands on (600, 450).
		const float c_fT = c_rkElement.fPosition + 1.0f;
		const float c_fX = fSunX + c_fDX * c_fT;
		const float c_fY = fSunY + c_fDY * c_fT;
		// The brightness scales every channel: the additive elements fade as a whole.
		const uint32_t c_dwColor = PackColorARGBClamped(c_rkElement.afColor[0] * fIntensity, c_rkElement.afColor[1] * fIntensity,
		                                                c_rkElement.afColor[2] * fIntensity, c_rkElement.afColor[3] * fIntensity);
		// DrawQuad takes half-sizes. Colour and alpha both carry the intensity and the blend
		// multiplies them, so while nothing is clamped half the intensity adds a quarter of the
		// light.
		DrawQuad(c_rkElement.pkImage, c_fX, c_fY, c_rkElement.fWidth * 0.5f, c_rkElement.fWidth * 0.5f, c_dwColor);
	}
}

// ---------------------------------------------------------------------------------------------
// CLensFlare

CLensFlare::CLensFlare() = default;

CLensFlare::~CLensFlare()
{
	if (m_pkMainFlare)
		CGraphicImageInstance::Delete(m_pkMainFlare);
}

void CLensFlare::SetBrightnessColor(float r, float g, float b)
{
	m_afColor[0] = r;
	m_afColor[1] = g;
	m_afColor[2] = b;
}

// Enabling the flare later does not load anything by itself, so SetEnabled(true) has to come
// before this call.
void CLensFlare::LoadFlareImages(const std::string& c_rstrDirectory)
{
	if (m_bEnabled)
		m_kFlare.Init(c_rstrDirectory);
}

// Works while disabled too, unlike LoadFlareImages. The old instance is freed before its pointer
// is overwritten, and a null result is caught in DrawMainFlare.
void CLensFlare::SetMainFlareImage(float fSize, const std::string& c_rstrFileName)
{
	m_fMainFlareSize = fSize;
	if (m_pkMainFlare)
		CGraphicImageInstance::Delete(m_pkMainFlare);
	m_pkMainFlare = NewImage(c_rstrFileName);
}

// Keeps the position in pixels for the elements and the samples, and as a fraction of the screen
// for the main flare and the distance to the centre. A sun off the screen gives fractions outside
// 0..1; a screen size of zero gives 0 instead of a division by zero.
void CLensFlare::SetMainFlarePosition(float fX, float fY)
{
	m_afPosition[0] = fX;
	m_afPosition[1] = fY;
	m_afNormalized[0] = CGraphicBase::ms_iWidth > 0 ? fX / float(CGraphicBase::ms_iWidth) : 0.0f;
	m_afNormalized[1] = CGraphicBase::ms_iHeight > 0 ? fY / float(CGraphicBase::ms_iHeight) : 0.0f;
}

// While disabled the old values stay; the draw methods test m_bEnabled themselves.
void CLensFlare::SetBrightness(float fFlare, float fBrighten)
{
	if (!m_bEnabled)
		return;
	m_fBrightness = std::clamp(fFlare, 0.0f, 1.0f) * m_fMaxBrightness;
	m_fIntensity  = std::clamp(fBrighten, 0.0f, 1.0f) * m_fMaxBrightness;
}

void CLensFlare::Compute(const SVector3& c_rv3SunDirection)
{
	// Without a camera the position, visibility and intensity of the last call remain.
	const CCamera* c_pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!c_pkCamera)
		return;
	const SVector3 c_v3Sun = c_pkCamera->GetEye() - c_rv3SunDirection * 100000000.0f;
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	// The sun is a point of the world: the camera's view and projection alone place it, whatever
	// world transform the screen's snapshot took from the last draw before the camera was placed.
	SViewport kViewport;
	kViewport.fX      = float(CGraphicBase::ms_kViewport.iX);
	kViewport.fY      = float(CGraphicBase::ms_kViewport.iY);
	kViewport.fWidth  = float(CGraphicBase::ms_kViewport.iWidth);
	kViewport.fHeight = float(CGraphicBase::ms_kViewport.iHeight);
	kViewport.fMinZ   = CGraphicBase::ms_kViewport.fMinZ;
	kViewport.fMaxZ   = CGraphicBase::ms_kViewport.fMaxZ;
	CScreenMath::ProjectPosition(SMatrix::Identity(), CGraphicBase::ms_kView, CGraphicBase::ms_kProjection, kViewport, c_v3Sun, &fX, &fY, &fZ);
	SetMainFlarePosition(fX, fY);

	// The view's third column is the camera's backward axis here (it looks along -z), so the
	// sun lies in front when it points away from that axis.
	const SVector3 c_v3U = Vec3Normalized(c_v3Sun);
	// The sun's direction is taken from its world position, not from its offset to the eye; at
	// such a distance the eye's own place hardly turns it.
	const SMatrix& c_rkView = CGraphicBase::ms_kView;
	const SVector3 c_v3V{c_rkView(0, 2), c_rkView(1, 2), c_rkView(2, 2)};
	// Rounding can push the dot product just past 1, where acos gives NaN and the comparison would
	// hide the sun; the clamp prevents that. A product of 0.5 is 60 degrees, under the limit of
	// 90, so the sun is visible.
	m_bVisible = std::acos(std::clamp(-Vec3Dot(c_v3U, c_v3V), -1.0f, 1.0f)) < 1.5707964f;

	// The value is 1 at the centre and about 0.29 in a corner (1 - sqrt(0.5)). More than one
	// screen unit away it turns negative, which SetBrightness clamps to 0.
	const float c_fDX = 0.5f - m_afNormalized[0], c_fDY = 0.5f - m_afNormalized[1];
	const float c_fCentre = 1.0f - std::sqrt(c_fDX * c_fDX + c_fDY * c_fDY);
	SetBrightness(0.45f * c_fCentre, c_fCentre);
}

void CLensFlare::AdjustBrightness()
{
	if (!m_bEnabled)
		return;
	int iDiffering = 0;
	// The comparison is exact, without tolerance: the smallest change in depth counts as covered.
	for (int i = 0; i < OCCLUSION_SAMPLE_COUNT; ++i)
		if (m_afSamplesBefore[i] != m_afSamplesAfter[i])
			++iDiffering;
	// The root makes the first covered samples weigh most: 9 of 225 give 1 - 0.85 x 0.2 = 0.83,
	// all 225 give 0.15, so occlusion alone never puts the flare out. The product replaces the
	// intensity, so a second call without a new Compute would dim it again.
	m_fIntensity *= 1.0f - 0.85f * std::sqrt(float(iDiffering) / float(OCCLUSION_SAMPLE_COUNT));
}

void CLensFlare::__ForgetOcclusionReads()
{
	// Tickets not taken are dropped by the bridge after a few frames.
	for (SOcclusionRead& rkRead : m_akReads)
		rkRead = SOcclusionRead{};
	m_iOpenRead = -1;
}

// Equal buffers count no differing samples, which leaves the intensity undimmed.
void CLensFlare::__MakeSamplesEqual()
{
	std::copy(std::begin(m_afSamplesAfter), std::end(m_afSamplesAfter), m_afSamplesBefore);
}

void CLensFlare::SampleBeforeScene()
{
	// A frame that never reached its after-scene step leaves half a pair: it is dropped.
	if (m_iOpenRead >= 0)
		m_akReads[m_iOpenRead] = SOcclusionRead{};
	m_iOpenRead = -1;
	if (!m_bEnabled)
		return;
	// Half is 7 x 2 = 14 and the side 29 pixels, just enough for 15 points two pixels apart.
	const int c_iHalf = (OCCLUSION_GRID / 2) * OCCLUSION_GRID_STEP, c_iSide = 2 * c_iHalf + 1;
	const float c_fLimit = 1.0e6f;	// a sun projected from behind the eye lands anywhere
	// Tested before the conversions below, since turning a NaN or a float beyond the range of int
	// into an int is undefined.
	const bool c_bPlaced = m_bVisible && std::isfinite(m_afPosition[0]) && std::isfinite(m_afPosition[1]) &&
	                       std::fabs(m_afPosition[0]) < c_fLimit && std::fabs(m_afPosition[1]) < c_fLimit;
	const int c_iX = c_bPlaced ? int(std::floor(m_afPosition[0])) - c_iHalf : 0;
	const int c_iY = c_bPlaced ? int(std::floor(m_afPosition[1])) - c_iHalf : 0;
	// Only a rectangle wholly off the screen is given up: at c_iX = -28 its last column is still
	// pixel 0, at -29 nothing is left.
	if (!c_bPlaced || c_iX + c_iSide <= 0 || c_iY + c_iSide <= 0 || c_iX >= CGraphicBase::ms_iWidth || c_iY >= CGraphicBase::ms_iHeight)
	{
		// A pair still on its way would otherwise arrive in a later SampleAfterScene and overwrite
		// the equal buffers with an old occlusion.
		__ForgetOcclusionReads();
		__MakeSamplesEqual();
		return;
	}
	for (int i = 0; i < OCCLUSION_READS; ++i)
	{
		SOcclusionRead& rkRead = m_akReads[i];
		// A before ticket of 0 marks a free slot. With all slots waiting the loop ends without
		// opening a read, and the buffers keep their last values.
		if (rkRead.uBefore != 0)
			continue;
		rkRead.uBefore = CScreen::RequestDepthRead(c_iX, c_iY, c_iSide, c_iSide);
		if (rkRead.uBefore == 0)
			return;
		rkRead.iX = c_iX;
		rkRead.iY = c_iY;
		rkRead.uSequence = ++m_uReadSequence;
		m_iOpenRead = i;
		return;
	}
}

void CLensFlare::SampleAfterScene()
{
	if (!m_bEnabled)
		return;
	if (m_iOpenRead >= 0)
	{
		SOcclusionRead& rkRead = m_akReads[m_iOpenRead];
		const int c_iSide = 2 * (OCCLUSION_GRID / 2) * OCCLUSION_GRID_STEP + 1;
		// Uses the rectangle stored with the first read, so both halves cover the same pixels.
		rkRead.uAfter = CScreen::RequestDepthRead(rkRead.iX, rkRead.iY, c_iSide, c_iSide);
		// Half a pair cannot be compared, so the slot is freed at once.
		if (rkRead.uAfter == 0)
			rkRead = SOcclusionRead{};
		// The pair is complete; left open, the next SampleBeforeScene would drop it as unfinished.
		m_iOpenRead = -1;
	}
	// Runs even if this frame opened no read, so that earlier pairs still come in.
	__CollectOcclusionReads();
}

void CLensFlare::__CollectOcclusionReads()
{
	// Oldest first, so that the newest pair to arrive is the one left in the buffers.
	for (;;)
	{
		SOcclusionRead* pkOldest = nullptr;
		for (SOcclusionRead& rkRead : m_akReads)
			if (rkRead.uAfter != 0 && (!pkOldest || rkRead.uSequence < pkOldest->uSequence))
				pkOldest = &rkRead;
		if (!pkOldest)
			return;
		SOcclusionRead& rkRead = *pkOldest;
		if (!rkRead.bBeforeIn)
		{
			const CScreen::EDepthReadState c_eBefore = CScreen::TakeDepthRead(rkRead.uBefore, &rkRead.kBefore);
			// Stops here instead of trying a newer pair, which keeps the pairs in order.
			if (c_eBefore == CScreen::DEPTH_READ_PENDING)
				return;
			if (c_eBefore == CScreen::DEPTH_READ_NONE)
			{
				// With the before half gone the after half is of no use: its ticket is taken
				// without keeping values and the slot freed.
				CScreen::TakeDepthRead(rkRead.uAfter, nullptr);
				rkRead = SOcclusionRead{};
				continue;
			}
			// The before values now sit in the slot, so if the after half is still pending the
			// next call goes straight to it.
			rkRead.bBeforeIn = true;
		}
		CScreen::SDepthRead kAfter;
		const CScreen::EDepthReadState c_eAfter = CScreen::TakeDepthRead(rkRead.uAfter, &kAfter);
		if (c_eAfter == CScreen::DEPTH_READ_PENDING)
			return;
		if (c_eAfter == CScreen::DEPTH_READ_READY)
			__FillSamples(rkRead, kAfter);
		// Frees the slot whether or not the after half was usable. Clearing uAfter also takes it
		// out of the search above, which is how the loop comes to an end.
		rkRead = SOcclusionRead{};
	}
}

void CLensFlare::__FillSamples(const SOcclusionRead& c_rkRead, const CScreen::SDepthRead& c_rkAfter)
{
	// Both halves read the same rectangle, cut the same way to the same target.
	const CScreen::SDepthRead& c_rkBefore = c_rkRead.kBefore;
	// Looks up a screen pixel in a read's own rectangle, stored row by row: with origin (386, 286)
	// and width 29, pixel (388, 287) is entry 1 x 29 + 2 = 31. Anything outside the rectangle or
	// past the stored values counts as the far plane, 1.
	const auto Depth = [](const CScreen::SDepthRead& c_rk, int x, int y) {
		if (x < c_rk.iX || y < c_rk.iY || x >= c_rk.iX + c_rk.iWidth || y >= c_rk.iY + c_rk.iHeight)
			return 1.0f;
		const size_t c_uIndex = size_t(y - c_rk.iY) * size_t(c_rk.iWidth) + size_t(x - c_rk.iX);
		return c_uIndex < c_rk.vecDepth.size() ? c_rk.vecDepth[c_uIndex] : 1.0f;
	};
	for (int j = 0; j < OCCLUSION_GRID; ++j)
		for (int i = 0; i < OCCLUSION_GRID; ++i)
		{
			const int x = c_rkRead.iX + i * OCCLUSION_GRID_STEP, y = c_rkRead.iY + j * OCCLUSION_GRID_STEP;
			const bool c_bOnScreen = x >= 0 && y >= 0 && x < CGraphicBase::ms_iWidth && y < CGraphicBase::ms_iHeight;
			// The middle point, i = j = 7, is sample 112 and lies on the sun's own pixel.
			m_afSamplesBefore[j * OCCLUSION_GRID + i] = c_bOnScreen ? Depth(c_rkBefore, x, y) : 1.0f;
			m_afSamplesAfter[j * OCCLUSION_GRID + i]  = c_bOnScreen ? Depth(c_rkAfter, x, y) : 1.0f;
		}
}

void CLensFlare::DrawMainFlare()
{
	if (!m_bVisible || !m_bEnabled || !m_bDrawMainFlare || !m_pkMainFlare || m_pkMainFlare->IsEmpty() || !CStateManager::IsInstance())
		return;
	SMatrix kOrtho;
	// The screen spans 0..1 both ways here, so the normalized position serves as it is.
	MatrixOrthoOffCenter(&kOrtho, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
	CFlareStates kStates(D3DBLEND_INVSRCALPHA, kOrtho);
	SMatrix kWorld;
	MatrixTranslation(&kWorld, m_afNormalized[0], m_afNormalized[1], 0.0f);
	// Must follow kStates, whose constructor sets the world matrix to identity. The quad is built
	// around the origin and this moves it to the sun.
	STATEMANAGER.SetTransform(D3DTS_WORLD, &kWorld);
	// Makes the flare square in pixels: on 1600 x 800 a size of 0.2 is 0.2 x 1600 = 320 across and
	// 0.2 x 2 x 800 = 320 down.
	const float c_fAspect = CGraphicBase::ms_iHeight > 0 ? float(CGraphicBase::ms_iWidth) / float(CGraphicBase::ms_iHeight) : 1.0f;
	DrawQuad(m_pkMainFlare, 0.0f, 0.0f, m_fMainFlareSize, m_fMainFlareSize * c_fAspect, 0xFFFFFFFF);
}

void CLensFlare::RenderBrightening() const
{
	// Written as a negated comparison so that a NaN intensity is turned away as well.
	if (!m_bVisible || !m_bEnabled || !(m_fIntensity > 0.0f))
		return;
	const float c_afColor[4] = {m_afColor[0], m_afColor[1], m_afColor[2], m_fIntensity};
	DrawWorldScreenBar(c_afColor, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
}

// Draws with the intensity as AdjustBrightness left it, so occlusion dims the elements, while the
// main flare is drawn in full white.
void CLensFlare::DrawFlare()
{
	if (!m_bVisible || !m_bEnabled || !m_bDrawFlare || m_fIntensity == 0.0f)
		return;
	m_kFlare.Render(m_afPosition[0], m_afPosition[1], m_fIntensity);
}
