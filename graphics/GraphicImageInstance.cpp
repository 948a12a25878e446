/*
 * Draws a loaded image on the screen as a flat quad or as a radial sector, and supplies the
 * objects that do it. The factories look the image up first and make an object once it is found,
 * so a failed lookup leaves nothing behind. SetImage, Destroy and the destructor keep one
 * reference for the image held. At draw time position, scale, colour and the image's rectangle
 * become vertices: the quad goes through RenderImageQuad, which batches it or draws it, while
 * BuildRadialFan's sector is drawn at once.
 */
#include "graphics/GraphicImageInstance.h"

#include "base/CRC32.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/ImageQuad.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The end tests come before the conversion because turning a negative, NaN or huge float into
	// uint32_t is undefined. The second is a negation so that NaN, which fails it as a comparison,
	// gives 0. A half gives 127.5 + 0.5 = 128.
	uint32_t ClampChannel(float f)
	{
		if (f >= 1.0f)
			return 255;
		if (!(f > 0.0f))
			return 0;
		return uint32_t(f * 255.0f + 0.5f);
	}

	bool PacksHave(const char* c_szFileName)
	{
		return c_szFileName && CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(c_szFileName);
	}
}

uint32_t PackColorARGBClamped(float r, float g, float b, float a)
{
	return ClampChannel(a) << 24 | ClampChannel(r) << 16 | ClampChannel(g) << 8 | ClampChannel(b);
}

// The corners come as top left, top right, bottom left, bottom right. With bMayBatch false the
// quad is drawn at once even while a batch is active.
void RenderImageQuad(const CGraphicTexture* c_pkTexture, const SPDTVertex* c_pkCorners, bool bMayBatch)
{
	if (bMayBatch && IsBoardImageBatchActive())
	{
		AppendBoardImage(c_pkTexture, c_pkCorners[0], c_pkCorners[1], c_pkCorners[2], c_pkCorners[3]);
		return;
	}
	DrawImageQuad(c_pkTexture, c_pkCorners);
}

CGraphicImageInstance* GetSphereMapInstances()
{
	static CGraphicImageInstance s_akInstances[SPHERE_MAP_INSTANCE_COUNT];
	return s_akInstances;
}

CGraphicImageInstance::CGraphicImageInstance() { Initialize(); }

CGraphicImageInstance::~CGraphicImageInstance()
{
	// Destroy through the table is not possible here; the image reference goes directly.
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = nullptr;
}

uint32_t CGraphicImageInstance::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicImageInstance");
	return s_dwType;
}

CDynamicPool<CGraphicImageInstance>& CGraphicImageInstance::GetPool()
{
	static CDynamicPool<CGraphicImageInstance> s_kPool;
	return s_kPool;
}

CGraphicImageInstance* CGraphicImageInstance::New() { return GetPool().Alloc(); }

void CGraphicImageInstance::Delete(CGraphicImageInstance* pkInstance)
{
	if (!pkInstance)
		return;
	// The pool keeps the object for reuse, so its image reference must go now; otherwise the image
	// would stay held while the object lies unused.
	pkInstance->Destroy();
	GetPool().Free(pkInstance);
}

void CGraphicImageInstance::ReservePool(uint32_t uCount) { GetPool().Create(uCount); }

void CGraphicImageInstance::DestroyPool() { GetPool().Destroy(); }

CGraphicImageInstance* CGraphicImageInstance::NewFromFile(const char* c_szFileName)
{
	CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
	if (!pkImage)
		return nullptr;
	CGraphicImageInstance* pk = New();
	pk->SetImage(pkImage);
	return pk;
}

CGraphicImageInstance* CGraphicImageInstance::NewFromPackFile(const char* c_szFileName)
{
	CGraphicImage* pkImage = PacksHave(c_szFileName) ? CGraphicImage::Find(c_szFileName) : nullptr;
	if (!pkImage)
		return nullptr;
	CGraphicImageInstance* pk = New();
	pk->SetImage(pkImage);
	pk->SetDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
	return pk;
}

CGraphicImageInstance* CGraphicImageInstance::NewFromPackFile2(const char* c_szFileName)
{
	CGraphicImage* pkImage = PacksHave(c_szFileName) ? CGraphicImage::Find(c_szFileName) : nullptr;
	if (!pkImage)
		return nullptr;
	// Plain new, so the object must end with delete, not with Delete, which would hand it to the
	// pool.
	CGraphicImageInstance* pk = new CGraphicImageInstance;
	pk->SetImage(pkImage);
	return pk;
}

void CGraphicImageInstance::Initialize()
{
	m_fR = m_fG = m_fB = m_fA = 1.0f;
	m_fX = m_fY = 0.0f;
	m_fScaleX = m_fScaleY = 1.0f;
}

void CGraphicImageInstance::Destroy()
{
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = nullptr;
	Initialize();
}

void CGraphicImageInstance::SetImage(CGraphicImage* pkImage)
{
	// The new reference is taken before the old one is dropped; otherwise setting the image
	// already held could bring its count to zero in between. Null just lets go of the old image.
	if (pkImage)
		pkImage->AddRef();
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = pkImage;
	OnSetImage();
}

void CGraphicImageInstance::SetDiffuseColor(float r, float g, float b, float a)
{
	m_fR = r;
	m_fG = g;
	m_fB = b;
	m_fA = a;
}

void CGraphicImageInstance::Render()
{
	if (__IsImageEmpty())
		return;
	OnRender();
}

bool CGraphicImageInstance::__IsImageEmpty() const { return !m_pkImage || m_pkImage->IsEmpty(); }

uint32_t CGraphicImageInstance::__GetPackedColor() const { return PackColorARGBClamped(m_fR, m_fG, m_fB, m_fA); }

int32_t CGraphicImageInstance::GetWidth() const { return __IsImageEmpty() ? 0 : m_pkImage->GetWidth(); }

int32_t CGraphicImageInstance::GetHeight() const { return __IsImageEmpty() ? 0 : m_pkImage->GetHeight(); }

CGraphicTexture* CGraphicImageInstance::GetTexturePointer() const { return m_pkImage ? m_pkImage->GetTexturePointer() : nullptr; }

CGraphicImageTexture& CGraphicImageInstance::GetImageTexture() const { return *m_pkImage->GetTexturePointer(); }

bool CGraphicImageInstance::OnIsType(uint32_t dwType) const { return dwType == Type(); }

void CGraphicImageInstance::OnRender()
{
	CGraphicImageTexture* pkTexture = m_pkImage->GetTexturePointer();
	const SImageRect&     c_rkRect  = m_pkImage->GetRect();
	const float w = float(m_pkImage->GetWidth()) * m_fScaleX, h = float(m_pkImage->GetHeight()) * m_fScaleY;
	const float c_fTW = float(pkTexture->GetImageDescWidth()), c_fTH = float(pkTexture->GetImageDescHeight());
	if (c_fTW <= 0.0f || c_fTH <= 0.0f)
		return;
	// Texels become texture coordinates through the texture's size: a rectangle from 64 to 128 in
	// a texture 256 wide gives u0 = 0.25 and u1 = 0.5.
	const float u0 = float(c_rkRect.iLeft) / c_fTW, u1 = float(c_rkRect.iRight) / c_fTW;
	const float v0 = float(c_rkRect.iTop) / c_fTH, v1 = float(c_rkRect.iBottom) / c_fTH;
	const uint32_t c_dwColor = __GetPackedColor();
	// Direct3D 9 puts pixel centres at whole coordinates, so half a pixel is taken off to line
	// texels up with pixels at scale 1. With x = 10 and w = 32 the edges are 9.5 and 41.5.
	const SPDTVertex c_akCorners[4] = {
		{m_fX - 0.5f, m_fY - 0.5f, 0.0f, c_dwColor, u0, v0},
		{m_fX + w - 0.5f, m_fY - 0.5f, 0.0f, c_dwColor, u1, v0},
		{m_fX - 0.5f, m_fY + h - 0.5f, 0.0f, c_dwColor, u0, v1},
		{m_fX + w - 0.5f, m_fY + h - 0.5f, 0.0f, c_dwColor, u1, v1},
	};
	RenderImageQuad(pkTexture, c_akCorners, true);
}

// The outline is walked in eight equal shares of the percentage, anticlockwise from the top
// centre. 30 percent gives a = 0.7 and a span of 2.4: two whole steps (top left, left middle) and
// f = 0.4 of the next. A percentage out of range becomes a = 1, a span of 0.
uint32_t BuildRadialFan(const SRadialFanInput& c_rkInput, SPDTVertex* rakOut)
{
	if (!(c_rkInput.fPercent == c_rkInput.fPercent))
		return 0;	// NaN
	float a = (100.0f - c_rkInput.fPercent) / 100.0f;
	if (a < 0.0f || a > 1.0f)
		a = 1.0f;
	const float c_fSpan = 8.0f - 8.0f * a;
	const int   c_iWhole = std::clamp(int(c_fSpan), 0, 8);
	const float f = c_fSpan - float(c_iWhole);
	if (c_iWhole == 0 && f <= 0.0f)
		return 0;

	static const float c_aafDirections[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
	const float hw = c_rkInput.fHalfWidth, hh = c_rkInput.fHalfHeight;
	const float cx = c_rkInput.fX + hw - 0.5f, cy = c_rkInput.fY + hh - 0.5f;
	const float uL = c_rkInput.fLeftU, vT = c_rkInput.fTopV, uR = c_rkInput.fRightU, vB = c_rkInput.fBottomV;
	const float uM = uR * 0.5f, vM = vB * 0.5f;
	const float c_aafUV[8][2] = {{uL, vT}, {uL, vM}, {uL, vB}, {uM, vB}, {uR, vB}, {uR, vM}, {uR, vT}, {uM, vT}};
	const uint32_t c = c_rkInput.dwColor;

	uint32_t uCount = 0;
	rakOut[uCount++] = {cx, cy, 0.0f, c, uM, vM};
	rakOut[uCount++] = {cx, cy - hh - 0.5f, 0.0f, c, uM, vT};
	for (int i = 0; i < c_iWhole; ++i)
		rakOut[uCount++] = {cx + hw * c_aafDirections[i][0] - 0.5f, cy + hh * c_aafDirections[i][1] - 0.5f, 0.0f, c, c_aafUV[i][0], c_aafUV[i][1]};
	if (f > 0.0f && uCount < RADIAL_FAN_MAX_VERTICES)
	{
		// The partial point lies between the last direction reached, J, and the next, L. For a
		// span of 2.4 that is 0.4 of the way from (-1, 0) to (-1, 1), so (-1, 0.4). Before the
		// first whole step J wraps to 7, the top centre. Seven whole steps and a fraction make 2 +
		// 7 + 1 = 10 vertices, the limit.
		const int J = (c_iWhole + 7) % 8, L = c_iWhole % 8;
		const float dx = c_aafDirections[J][0] + (c_aafDirections[L][0] - c_aafDirections[J][0]) * f;
		const float dy = c_aafDirections[J][1] + (c_aafDirections[L][1] - c_aafDirections[J][1]) * f;
		rakOut[uCount++] = {cx + hw * dx - 0.5f, cy + hh * dy - 0.5f, 0.0f, c, uM + uM * dx, vM + vM * dy};
	}
	return uCount;
}

void CGraphicImageInstance::RenderRadial(float fPercent)
{
	if (__IsImageEmpty())
		return;
	CGraphicImageTexture* pkTexture = m_pkImage->GetTexturePointer();
	const float c_fTW = float(pkTexture->GetImageDescWidth()), c_fTH = float(pkTexture->GetImageDescHeight());
	if (c_fTW <= 0.0f || c_fTH <= 0.0f)
		return;
	const SImageRect& c_rkRect = m_pkImage->GetRect();
	SRadialFanInput kInput;
	kInput.fPercent    = fPercent;
	kInput.fX          = m_fX;
	kInput.fY          = m_fY;
	kInput.fHalfWidth  = float(m_pkImage->GetWidth()) * m_fScaleX * 0.5f;
	kInput.fHalfHeight = float(m_pkImage->GetHeight()) * m_fScaleY * 0.5f;
	kInput.fLeftU      = float(c_rkRect.iLeft) / c_fTW;
	kInput.fTopV       = float(c_rkRect.iTop) / c_fTH;
	kInput.fRightU     = float(c_rkRect.iRight) / c_fTW;
	kInput.fBottomV    = float(c_rkRect.iBottom) / c_fTH;
	kInput.dwColor     = __GetPackedColor();
	SPDTVertex akFan[RADIAL_FAN_MAX_VERTICES];
	const uint32_t c_uCount = BuildRadialFan(kInput, akFan);
	if (c_uCount < 3)
		return;
	// The fan runs anticlockwise on the screen, so the clockwise side is culled; the opposite mode
	// would hide the sector.
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
	if (!SetPDTStreamVertices(akFan, c_uCount))
		return;
	SetTextureStage(pkTexture, 0);
	STATEMANAGER.SetTexture(1, nullptr);
	STATEMANAGER.SetFVF(PDT_FVF);
	STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLEFAN, 0, c_uCount - 2);
}
