/*
 * Builds, colours and draws a sky cube centred on the camera eye and a scrolling cloud quad.
 * Refresh creates the quads from the render mode and gradient levels; SetSkyColor and
 * SetCloudColor then give the corners a start and an end colour, StartTransition stamps the start
 * time, and Update interpolates until the fades have ended. Where Refresh replaces quads, their
 * fades go with them, so the colours have to be set and the transition started again after it.
 * Images live in one cache keyed by file name, which both Render and RenderCloud read.
 */
#include "world/SkyBox.h"

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/ResourceManager.h"

#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateSaveGuard.h"
#include "graphics/StateManager.h"
#include "world/EnvironmentData.h"
#include "world/SkyClock.h"

#include <algorithm>
#include <cmath>

namespace
{
	// Texture coordinates of a face's four corners in face order.
	const float c_afCornerUV[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};

	// Clamps each RGBA channel to 0..1, scales it by 255 and cuts the fraction off, then packs
	// alpha into the top byte. For example {1.0, 0.5, 0.0, 1.0} gives 0xFFFF7F00, as 0.5 * 255 =
	// 127.5 becomes 127.
	uint32_t PackFadeColor(const float c_af[4])
	{
		auto Channel = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
		return (Channel(c_af[3]) << 24) | (Channel(c_af[0]) << 16) | (Channel(c_af[1]) << 8) | Channel(c_af[2]);
	}

	void ColorArray(const SD3DColorValue& c_rk, float* pf)
	{
		pf[0] = c_rk.r;
		pf[1] = c_rk.g;
		pf[2] = c_rk.b;
		pf[3] = c_rk.a;
	}

	// A quad of four corners in face order, each with the face's texture coordinates.
	CSkyObjectQuad MakeQuad(const SVector3 (&c_rav3Corner)[4])
	{
		CSkyObjectQuad kQuad;
		for (uint8_t i = 0; i < 4; ++i)
			kQuad.SetVertex(i, SPDTVertex{c_rav3Corner[i].x, c_rav3Corner[i].y, c_rav3Corner[i].z, 0, c_afCornerUV[i][0], c_afCornerUV[i][1]});
		return kQuad;
	}

	// A band of a side face between its two vertical edges a and b from z0 (bottom) to z1 (top):
	// corners a-bottom, a-top, b-bottom, b-top.
	CSkyObjectQuad MakeBand(float ax, float ay, float bx, float by, float z0, float z1)
	{
		const SVector3 c_av3[4] = {{ax, ay, z0}, {ax, ay, z1}, {bx, by, z0}, {bx, by, z1}};
		return MakeQuad(c_av3);
	}

	// The vertical edges (x, y of edge a, then edge b) of the four side faces.
	const float c_afSideEdges[4][4] = {
		{1.0f, -1.0f, -1.0f, -1.0f},	// front
		{-1.0f, 1.0f, 1.0f, 1.0f},		// back
		{-1.0f, -1.0f, -1.0f, 1.0f},	// left
		{1.0f, 1.0f, 1.0f, -1.0f},		// right
	};
	const SVector3 c_av3Top[4]    = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {-1, -1, 1}};
	const SVector3 c_av3Bottom[4] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
	const SVector3 c_av3Cloud[4]  = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};

	void SetQuadFade(CSkyObjectQuad& rkQuad, uint8_t byCorner, const SD3DColorValue& c_rkFrom, const SD3DColorValue& c_rkTo, uint32_t dwTime)
	{
		float afFrom[4], afTo[4];
		ColorArray(c_rkFrom, afFrom);
		ColorArray(c_rkTo, afTo);
		rkQuad.SetStartColor(byCorner, afFrom);
		rkQuad.SetEndColor(byCorner, afTo, dwTime);
	}
}

// ---------------------------------------------------------------------------------------------
// CSkyObjectQuad

CSkyObjectQuad::CSkyObjectQuad()
{
	for (SPDTVertex& rkVertex : m_akVertex)
		rkVertex = SPDTVertex{0.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f};
}

void CSkyObjectQuad::SetVertex(uint8_t byIndex, const SPDTVertex& c_rkVertex)
{
	if (byIndex > 3)
		return;
	// Corners 1 and 2 swap places in storage, so a side band's strip runs a-bottom, b-bottom,
	// a-top, b-top and its two triangles share the diagonal from b-bottom to a-top.
	m_akVertex[sc_awSlot[byIndex]] = c_rkVertex;
}

void CSkyObjectQuad::SetStartColor(uint8_t byIndex, const float c_afColor[4])
{
	if (byIndex > 3)
		return;
	SSkyColorFade& rkFade = m_akFade[sc_awSlot[byIndex]];
	std::copy(c_afColor, c_afColor + 4, rkFade.afStart);
	rkFade.dwCurrentColor = PackFadeColor(rkFade.afStart);
	m_akVertex[sc_awSlot[byIndex]].dwColor = rkFade.dwCurrentColor;
}

void CSkyObjectQuad::SetEndColor(uint8_t byIndex, const float c_afColor[4], uint32_t dwDuration)
{
	if (byIndex > 3)
		return;
	SSkyColorFade& rkFade = m_akFade[sc_awSlot[byIndex]];
	std::copy(c_afColor, c_afColor + 4, rkFade.afEnd);
	rkFade.dwDuration = dwDuration;
}

void CSkyObjectQuad::StartTransition(uint32_t dwNow)
{
	for (SSkyColorFade& rkFade : m_akFade)
	{
		rkFade.bRunning    = true;
		rkFade.dwStartTime = dwNow;
	}
}

bool CSkyObjectQuad::Update(uint32_t dwNow)
{
	bool bFading = false;
	for (int i = 0; i < VERTEX_COUNT; ++i)
	{
		SSkyColorFade& rkFade = m_akFade[i];
		if (!rkFade.bRunning)
			continue;
		// Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
		// now of 0x10 give 32 ms.
		const uint32_t c_dwElapsed = dwNow - rkFade.dwStartTime;
		// A fade without duration has reached its end; elapsed time past a wrap counts as done.
		const float c_fFraction = rkFade.dwDuration == 0 ? 1.0f
		                          : std::clamp(float(c_dwElapsed) / float(rkFade.dwDuration), 0.0f, 1.0f);
		// Each channel moves linearly: 0.2 to 0.6 over 1000 ms stands at 0.3 after 250 ms.
		float afColor[4];
		for (int c = 0; c < 4; ++c)
			afColor[c] = rkFade.afStart[c] + (rkFade.afEnd[c] - rkFade.afStart[c]) * c_fFraction;
		rkFade.dwCurrentColor  = PackFadeColor(afColor);
		m_akVertex[i].dwColor  = rkFade.dwCurrentColor;
		// A fade stops once its fraction is 1 and the packed colour equals the packed end colour;
		// a stopped fade is skipped by later calls and its vertex keeps the last colour.
		const bool c_bStill    = c_fFraction < 1.0f || rkFade.dwCurrentColor != PackFadeColor(rkFade.afEnd);
		if (c_bStill)
			bFading = true;
		else
			rkFade.bRunning = false;
	}
	return bFading;
}

void CSkyObjectQuad::Render() const
{
	if (!SetPDTStream(m_akVertex, VERTEX_COUNT))
		return;
	STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// ---------------------------------------------------------------------------------------------
// SSkyFace

void SSkyFace::StartTransition(uint32_t dwNow)
{
	for (CSkyObjectQuad& rkQuad : m_kVec_kQuad)
		rkQuad.StartTransition(dwNow);
}

bool SSkyFace::Update(uint32_t dwNow)
{
	bool bFading = false;
	// Update stands left of the || so that a quad already known to be fading does not keep the
	// later quads from advancing.
	for (CSkyObjectQuad& rkQuad : m_kVec_kQuad)
		bFading = rkQuad.Update(dwNow) || bFading;
	return bFading;
}

void SSkyFace::Render() const
{
	for (const CSkyObjectQuad& c_rkQuad : m_kVec_kQuad)
		c_rkQuad.Render();
}

// ---------------------------------------------------------------------------------------------
// CSkyObject

CSkyObject::CSkyObject() : m_dwlastTime(SkyGameMSec())
{
	MatrixIdentity(&m_kMatWorld);
	MatrixIdentity(&m_kMatWorldCloud);
	MatrixIdentity(&m_kMatTextureCloud);
	MatrixIdentity(&m_kMatScale);
	MatrixIdentity(&m_kMatScaleCloud);
}

// The cache owns its instances, so they are released here; after CSkyBox's destructor the map is
// already empty and this does nothing.
CSkyObject::~CSkyObject() { __ClearTextureMap(); }

// A file that is not found is cached as null too, so the next request returns that null without
// another search, until __ClearTextureMap empties the map.
CGraphicImageInstance* CSkyObject::__LoadTexture(const std::string& c_rstrFileName)
{
	auto it = m_kMapTexture.find(c_rstrFileName);
	if (it != m_kMapTexture.end())
		return it->second;
	CGraphicImageInstance* pkInstance = nullptr;
	if (CGraphicImage* pkImage = CGraphicImage::Find(c_rstrFileName.c_str()))
	{
		pkInstance = CGraphicImageInstance::New();
		pkInstance->SetImage(pkImage);
	}
	m_kMapTexture.emplace(c_rstrFileName, pkInstance);
	return pkInstance;
}

void CSkyObject::__ClearTextureMap()
{
	for (auto& rkPair : m_kMapTexture)
		if (rkPair.second)
			CGraphicImageInstance::Delete(rkPair.second);
	m_kMapTexture.clear();
}

void CSkyObject::SetSkyBoxScale(const SVector3& c_rv3Scale)
{
	m_v3Scale = c_rv3Scale;
	MatrixScaling(&m_kMatScale, c_rv3Scale.x, c_rv3Scale.y, c_rv3Scale.z);
	// Despite its name the flag marks a pending change: Update sees it and calls __UpdateMatrices,
	// which clears it. Without it a new scale would wait until the camera moved.
	m_bSkyMatrixUpdated = true;
}

void CSkyObject::SetCloudTexture(const char* c_szFileName)
{
	m_FaceCloud.m_strTextureFileName = c_szFileName ? c_szFileName : "";
	// The sky is drawn without clouds then; the line names the file the environment asked for.
	if (!m_FaceCloud.m_strTextureFileName.empty() && CResourceManager::IsInstance() &&
	    !CResourceManager::Instance().IsFileExist(m_FaceCloud.m_strTextureFileName.c_str()))
		TraceError("CSkyObject: the cloud texture %s is missing; the sky is drawn without clouds",
		           QuoteOutsideText(m_FaceCloud.m_strTextureFileName).c_str());
	__LoadTexture(m_FaceCloud.m_strTextureFileName);
}

void CSkyObject::SetCloudScale(const SVector2& c_rv2Scale)
{
	m_v2CloudScale = c_rv2Scale;
	MatrixScaling(&m_kMatScaleCloud, c_rv2Scale.x, c_rv2Scale.y, 1.0f);
	m_bSkyMatrixUpdated = true;
}

void CSkyObject::SetCloudTextureScale(const SVector2& c_rv2Scale)
{
	m_kMatTextureCloud(0, 0) = c_rv2Scale.x;
	m_kMatTextureCloud(1, 1) = c_rv2Scale.y;
}

// Copies the scale matrices and writes the eye position into their fourth row, the translation for
// row vectors. With a scale of 100 and the eye at (10, 20, 30), the corner (1, -1, 1) lands at
// (110, -80, 130). There is no rotation, so the box stays aligned with the world axes while the
// camera turns.
void CSkyObject::__UpdateMatrices(const SVector3& c_rv3Eye)
{
	m_v3LastCameraPosition = c_rv3Eye;
	m_kMatWorld = m_kMatScale;
	m_kMatWorld(3, 0) = c_rv3Eye.x;
	m_kMatWorld(3, 1) = c_rv3Eye.y;
	m_kMatWorld(3, 2) = c_rv3Eye.z;
	m_kMatWorldCloud = m_kMatScaleCloud;
	m_kMatWorldCloud(3, 0) = c_rv3Eye.x;
	m_kMatWorldCloud(3, 1) = c_rv3Eye.y;
	m_kMatWorldCloud(3, 2) = c_rv3Eye.z + m_fCloudHeight;
	m_bSkyMatrixUpdated = false;
}

// ---------------------------------------------------------------------------------------------
// CSkyBox

CSkyBox::CSkyBox()
{
	static const char* const sc_aszNames[FACE_COUNT] = {"front", "back", "left", "right", "top", "bottom"};
	for (int i = 0; i < FACE_COUNT; ++i)
		m_Faces[i].m_strFaceName = sc_aszNames[i];
}

CSkyBox::~CSkyBox() { CSkyBox::Destroy(); }

void CSkyBox::SetGradientLevel(uint8_t byUpper, uint8_t byLower)
{
	m_byGradientLevelUpper = byUpper;
	m_byGradientLevelLower = byLower;
}

void CSkyBox::SetFaceTexture(const char* c_szFileName, int iFace)
{
	if (iFace < 0 || iFace >= FACE_COUNT)
		return;
	m_Faces[iFace].m_strTextureFileName = c_szFileName ? c_szFileName : "";
	__LoadTexture(m_Faces[iFace].m_strTextureFileName);
}

// Modes other than TEXTURE, DEFAULT and DIFFUSE return without touching a quad. New quads start
// with vertex colour 0 and stopped fades, so SetSkyColor and SetCloudColor have to run after a
// rebuild; a call before it colours quads that are then thrown away.
void CSkyBox::Refresh()
{
	if (m_dwRenderMode == SKY_RENDER_MODE_TEXTURE)
		__BuildTextureFaces();
	else if (m_dwRenderMode == SKY_RENDER_MODE_DEFAULT || m_dwRenderMode == SKY_RENDER_MODE_DIFFUSE)
	{
		if (m_byGradientLevelUpper == 0 && m_byGradientLevelLower == 0)
			return;
		__BuildGradientFaces();
	}
	else
		return;
	__BuildCloudFace();
}

void CSkyBox::__BuildGradientFaces()
{
	// Bands are added from the top down, upper half first, and SetSkyColor matches colours to
	// bands by that position. With two upper levels and one lower, the bands span 0.5..1, 0..0.5
	// and -1..0. A half with level 0 gets no bands.
	const int c_iUpper = m_byGradientLevelUpper, c_iLower = m_byGradientLevelLower;
	for (int f = 0; f < 4; ++f)
	{
		std::vector<CSkyObjectQuad>& rvecQuads = m_Faces[f].m_kVec_kQuad;
		rvecQuads.clear();
		const float* c_pf = c_afSideEdges[f];
		for (int i = 0; i < c_iUpper; ++i)
			rvecQuads.push_back(MakeBand(c_pf[0], c_pf[1], c_pf[2], c_pf[3], 1.0f - float(i + 1) / float(c_iUpper), 1.0f - float(i) / float(c_iUpper)));
		for (int j = 0; j < c_iLower; ++j)
			rvecQuads.push_back(MakeBand(c_pf[0], c_pf[1], c_pf[2], c_pf[3], -float(j + 1) / float(c_iLower), -float(j) / float(c_iLower)));
	}
	m_Faces[FACE_TOP].m_kVec_kQuad    = {MakeQuad(c_av3Top)};
	m_Faces[FACE_BOTTOM].m_kVec_kQuad = {MakeQuad(c_av3Bottom)};
}

void CSkyBox::__BuildTextureFaces()
{
	for (int f = 0; f < 4; ++f)
	{
		const float* c_pf = c_afSideEdges[f];
		m_Faces[f].m_kVec_kQuad = {MakeBand(c_pf[0], c_pf[1], c_pf[2], c_pf[3], -1.0f, 1.0f)};
	}
	m_Faces[FACE_TOP].m_kVec_kQuad    = {MakeQuad(c_av3Top)};
	m_Faces[FACE_BOTTOM].m_kVec_kQuad = {MakeQuad(c_av3Bottom)};
}

void CSkyBox::__BuildCloudFace() { m_FaceCloud.m_kVec_kQuad = {MakeQuad(c_av3Cloud)}; }

// The start colours come from c_rkFrom and replace the present vertex colours at once, whatever an
// earlier fade had reached.
void CSkyBox::SetSkyColor(const std::vector<SEnvironmentColorPair>& c_rkFrom, const std::vector<SEnvironmentColorPair>& c_rkTo, uint32_t dwTime)
{
	if (c_rkFrom.empty() || c_rkTo.empty())
		return;
	// Holds the index at the last entry: with three entries, band 5 takes entry 2. The size() - 1
	// would wrap round on an empty list, which the check above rules out.
	auto Entry = [](const std::vector<SEnvironmentColorPair>& c_rvec, size_t i) -> const SEnvironmentColorPair& {
		return c_rvec[std::min(i, c_rvec.size() - 1)];
	};
	for (int f = 0; f < 4; ++f)
	{
		std::vector<CSkyObjectQuad>& rvecQuads = m_Faces[f].m_kVec_kQuad;
		for (size_t k = 0; k < rvecQuads.size(); ++k)
		{
			const SEnvironmentColorPair& c_rkStart = Entry(c_rkFrom, k);
			const SEnvironmentColorPair& c_rkEnd   = Entry(c_rkTo, k);
			// Corners 1 and 3 are the band's top, 0 and 2 its bottom.
			SetQuadFade(rvecQuads[k], 0, c_rkStart.kTo, c_rkEnd.kTo, dwTime);
			SetQuadFade(rvecQuads[k], 1, c_rkStart.kFrom, c_rkEnd.kFrom, dwTime);
			SetQuadFade(rvecQuads[k], 2, c_rkStart.kTo, c_rkEnd.kTo, dwTime);
			SetQuadFade(rvecQuads[k], 3, c_rkStart.kFrom, c_rkEnd.kFrom, dwTime);
		}
	}
	for (CSkyObjectQuad& rkQuad : m_Faces[FACE_TOP].m_kVec_kQuad)
		for (uint8_t v = 0; v < 4; ++v)
			SetQuadFade(rkQuad, v, c_rkFrom.front().kFrom, c_rkTo.front().kFrom, dwTime);
	for (CSkyObjectQuad& rkQuad : m_Faces[FACE_BOTTOM].m_kVec_kQuad)
		for (uint8_t v = 0; v < 4; ++v)
			SetQuadFade(rkQuad, v, c_rkFrom.back().kTo, c_rkTo.back().kTo, dwTime);
}

void CSkyBox::SetCloudColor(const SEnvironmentColorPair& c_rkFrom, const SEnvironmentColorPair& c_rkTo, uint32_t dwTime)
{
	for (CSkyObjectQuad& rkQuad : m_FaceCloud.m_kVec_kQuad)
	{
		// Corners 0 and 1 lie on the far edge (y = +1).
		SetQuadFade(rkQuad, 0, c_rkFrom.kFrom, c_rkTo.kFrom, dwTime);
		SetQuadFade(rkQuad, 1, c_rkFrom.kFrom, c_rkTo.kFrom, dwTime);
		SetQuadFade(rkQuad, 2, c_rkFrom.kTo, c_rkTo.kTo, dwTime);
		SetQuadFade(rkQuad, 3, c_rkFrom.kTo, c_rkTo.kTo, dwTime);
	}
}

void CSkyBox::StartTransition()
{
	m_bTransitionStarted = true;
	// One tick is read for all faces and the cloud, so fades of equal duration run in step.
	const uint32_t c_dwNow = SkySystemMSec();
	for (SSkyFace& rkFace : m_Faces)
		rkFace.StartTransition(c_dwNow);
	m_FaceCloud.StartTransition(c_dwNow);
}

void CSkyBox::Update()
{
	// The box has to follow the eye before the early return below, since the camera also moves
	// when nothing fades.
	if (CCameraManager::IsInstance())
		if (const CCamera* c_pkCamera = CCameraManager::Instance().GetCurrentCamera())
			if (c_pkCamera->GetEye() != m_v3LastCameraPosition || m_bSkyMatrixUpdated)
				__UpdateMatrices(c_pkCamera->GetEye());

	if (!m_bTransitionStarted)
		return;
	const uint32_t c_dwNow = SkySystemMSec();
	bool bFading = false;
	for (SSkyFace& rkFace : m_Faces)
		bFading = rkFace.Update(c_dwNow) || bFading;
	bFading = m_FaceCloud.Update(c_dwNow) || bFading;
	m_bTransitionStarted = bFading;
}

void CSkyBox::Render()
{
	if (!CStateManager::IsInstance())
		return;
	CStateManager& sm = STATEMANAGER;
	CStateSaveGuard kStates;
	// Depth is tested but not written, so the sky leaves nothing in the depth buffer that could
	// hide world geometry drawn after it.
	kStates.SaveRenderStates({{D3DRS_ZENABLE, 1}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_LIGHTING, 0}, {D3DRS_FOGENABLE, 0},
	                          {D3DRS_ALPHABLENDENABLE, 0}});
	// The box is seen from inside: neither winding may be dropped.
	kStates.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	const bool c_bTexture = m_dwRenderMode == SKY_RENDER_MODE_TEXTURE;
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLOROP, c_bTexture ? D3DTOP_SELECTARG1 : D3DTOP_SELECTARG2},
	                                   {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
	                                   {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	// Clamping keeps filtering at a face's edge from picking up texels of the opposite edge, which
	// would show as seams along the cube. Without textures the present address modes are written
	// back unchanged.
	kStates.SaveSamplerStates(0, {{D3DSAMP_ADDRESSU, c_bTexture ? D3DTADDRESS_CLAMP : sm.GetSamplerState(0, D3DSAMP_ADDRESSU)},
	                              {D3DSAMP_ADDRESSV, c_bTexture ? D3DTADDRESS_CLAMP : sm.GetSamplerState(0, D3DSAMP_ADDRESSV)}});
	uint32_t dwFVF = 0;
	sm.GetFVF(&dwFVF);
	sm.SetFVF(PDT_FVF);
	SMatrix kWorld;
	sm.GetTransform(D3DTS_WORLD, &kWorld);
	kStates.SaveTransform(D3DTS_WORLD, &m_kMatWorld);
	SBgfxTexture* pkTexture = sm.GetTexture(0);

	m_uDrawnFaces = 0;
	if (c_bTexture)
	{
		for (SSkyFace& rkFace : m_Faces)
		{
			CGraphicImageInstance*& rpkImage = m_kMapTexture[rkFace.m_strTextureFileName];
			if (!rpkImage || rpkImage->IsEmpty() || !rpkImage->GetTexturePointer())
				break;
			rpkImage->GetTexturePointer()->SetTextureStage(0);
			rkFace.Render();
			++m_uDrawnFaces;
		}
	}
	else
	{
		sm.SetTexture(0, nullptr);
		for (const SSkyFace& c_rkFace : m_Faces)
			c_rkFace.Render();
	}

	sm.SetTexture(0, pkTexture);
	sm.SetFVF(dwFVF);
	kStates.Restore();
}

// Returns before any state is touched when the cloud has no image. Scrolling happens here and not
// in Update, so the clouds stand still while this is not called, and the next draw adds the whole
// time gap at once.
void CSkyBox::RenderCloud()
{
	auto it = m_kMapTexture.find(m_FaceCloud.m_strTextureFileName);
	if (it == m_kMapTexture.end() || !it->second || !it->second->GetTexturePointer() || !CStateManager::IsInstance())
		return;
	CStateManager& sm = STATEMANAGER;
	CStateSaveGuard kStates;
	// ONE with INVSRCCOLOR gives source + sky * (1 - source): a source of 0.25 over a sky of 0.8
	// gives 0.25 + 0.6 = 0.85. The result cannot pass 1, and a black source leaves the sky as it
	// was.
	kStates.SaveRenderStates({{D3DRS_ZENABLE, 1}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_LIGHTING, 0}, {D3DRS_FOGENABLE, 0},
	                          {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR},
	                          {D3DRS_CULLMODE, D3DCULL_NONE}});
	kStates.SaveTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);

	// This frame draws with the offsets from before the advance.
	SMatrix kTexture = m_kMatTextureCloud;
	// With two-component coordinates the third row acts as the translation: at scale 4 and offset
	// 0.25, u = 0.5 becomes 2.25.
	kTexture(2, 0) = m_fCloudPositionU;
	kTexture(2, 1) = m_fCloudPositionV;
	const uint32_t c_dwNow     = SkyGameMSec();
	const uint32_t c_dwElapsed = c_dwNow - m_dwlastTime;
	// The factor 0.001 turns milliseconds into seconds, so the speed is in texture units per
	// second: 0.05 over 20 ms adds 0.001. An offset that reaches 1 starts again at 0.
	m_fCloudPositionU += float(c_dwElapsed) * m_v2CloudSpeed.x * 0.001f;
	m_fCloudPositionV += float(c_dwElapsed) * m_v2CloudSpeed.y * 0.001f;
	if (m_fCloudPositionU >= 1.0f)
		m_fCloudPositionU = 0.0f;
	if (m_fCloudPositionV >= 1.0f)
		m_fCloudPositionV = 0.0f;
	m_dwlastTime = c_dwNow;
	kStates.SaveTransform(D3DTS_TEXTURE0, &kTexture);

	// The colour is texel + vertex colour * (1 - texel alpha), so the faded vertex colour shows
	// most where the texel's alpha is low.
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
	                                   {D3DTSS_COLOROP, D3DTOP_MODULATEINVALPHA_ADDCOLOR}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
	                                   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});

	// The clouds get a projection of their own, 45 degrees at 4:3 with the far plane at 999999, so
	// the scene's far plane does not decide where a widely scaled quad is cut.
	SMatrix kProjection;
	MatrixPerspectiveFov(&kProjection, c_fPi / 4.0f, 1.33333f, 50.0f, 999999.0f);
	kStates.SaveTransform(D3DTS_PROJECTION, &kProjection);
	kStates.SaveTransform(D3DTS_WORLD, &m_kMatWorldCloud);
	uint32_t dwFVF = 0;
	sm.GetFVF(&dwFVF);
	sm.SetFVF(PDT_FVF);
	SBgfxTexture* pkTexture = sm.GetTexture(0);
	it->second->GetTexturePointer()->SetTextureStage(0);
	m_FaceCloud.Render();
	sm.SetTexture(0, pkTexture);
	sm.SetFVF(dwFVF);

	kStates.Restore();
}
