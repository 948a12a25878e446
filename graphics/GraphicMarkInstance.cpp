/*
 * Draws one cell of a mark sheet as a tinted, scaled quad. The image comes from Load, by the
 * stored file name, or from SetImagePointer, and the object holds one reference on it until it is
 * replaced or destroyed. Render passes over an empty image; OnRender then finds the cell from the
 * index and hands four corners to RenderImageQuad, so marks can join the board batch.
 */
#include "graphics/GraphicMarkInstance.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/StateManager.h"

namespace
{
	CDynamicPool<CGraphicMarkInstance>& MarkPool()
	{
		static CDynamicPool<CGraphicMarkInstance> s_kPool;
		return s_kPool;
	}
}

CGraphicMarkInstance::CGraphicMarkInstance() { Initialize(); }

CGraphicMarkInstance::~CGraphicMarkInstance()
{
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = nullptr;
}

uint32_t CGraphicMarkInstance::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicMarkInstance");
	return s_dwType;
}

CGraphicMarkInstance* CGraphicMarkInstance::New() { return MarkPool().Alloc(); }

void CGraphicMarkInstance::Delete(CGraphicMarkInstance* pkInstance)
{
	if (!pkInstance)
		return;
	pkInstance->Destroy();
	MarkPool().Free(pkInstance);
}

void CGraphicMarkInstance::DestroyPool() { MarkPool().Destroy(); }

void CGraphicMarkInstance::Initialize()
{
	m_fR = m_fG = m_fB = m_fA = 1.0f;
	m_fX = m_fY = 0.0f;
	m_iIndex = 0;
	m_fScale = 1.0f;
}

// The image file name is not cleared, so Load can fetch the same image again afterwards.
void CGraphicMarkInstance::Destroy()
{
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = nullptr;
	Initialize();
}

void CGraphicMarkInstance::Load()
{
	// Without a name or a resource manager this returns silently. A failed lookup writes the error
	// line and keeps the image held before.
	if (m_strImageFileName.empty() || !CResourceManager::IsInstance())
		return;
	CGraphicImage* pkImage = CGraphicImage::Find(m_strImageFileName.c_str());
	if (!pkImage)
	{
		TraceError("CGraphicMarkinstance::Load - [%s] NOT EXIST", m_strImageFileName.c_str());
		return;
	}
	SetImagePointer(pkImage);
}

void CGraphicMarkInstance::SetImagePointer(CGraphicImage* pkImage)
{
	// Taken before the old reference is dropped, so setting the same image again cannot release it
	// in between.
	if (pkImage)
		pkImage->AddRef();
	if (m_pkImage)
		m_pkImage->Release();
	m_pkImage = pkImage;
	OnSetImage();
}

void CGraphicMarkInstance::SetDiffuseColor(float r, float g, float b, float a)
{
	m_fR = r;
	m_fG = g;
	m_fB = b;
	m_fA = a;
}

bool CGraphicMarkInstance::IsEmpty() const { return !m_pkImage || m_pkImage->IsEmpty(); }

void CGraphicMarkInstance::Render()
{
	if (IsEmpty())
		return;
	OnRender();
}

void CGraphicMarkInstance::OnRender()
{
	const int32_t c_iColumns = m_pkImage->GetWidth() / MARK_WIDTH;
	// An image narrower than 16 has no column, and the division below would be by zero.
	if (c_iColumns <= 0 || m_iIndex < 0)
		return;
	CGraphicImageTexture* pkTexture = m_pkImage->GetTexturePointer();
	const float c_fTW = float(pkTexture->GetImageDescWidth()), c_fTH = float(pkTexture->GetImageDescHeight());
	if (c_fTW <= 0.0f || c_fTH <= 0.0f)
		return;
	// An image 512 wide has 32 columns, so index 35 is row 1, column 3: texels 48 to 64 across and
	// 12 to 24 down.
	const int32_t c_iRow = m_iIndex / c_iColumns, c_iColumn = m_iIndex % c_iColumns;
	const float u0 = float(c_iColumn * MARK_WIDTH) / c_fTW, u1 = float(c_iColumn * MARK_WIDTH + MARK_WIDTH) / c_fTW;
	const float v0 = float(c_iRow * MARK_HEIGHT) / c_fTH, v1 = float(c_iRow * MARK_HEIGHT + MARK_HEIGHT) / c_fTH;
	const float l = m_fX - 0.5f, t = m_fY - 0.5f, r = l + float(MARK_WIDTH) * m_fScale, b = t + float(MARK_HEIGHT) * m_fScale;
	const uint32_t c_dwColor = PackColorARGBClamped(m_fR, m_fG, m_fB, m_fA);
	const SPDTVertex c_akCorners[4] = {
		{l, t, 0.0f, c_dwColor, u0, v0},
		{r, t, 0.0f, c_dwColor, u1, v0},
		{l, b, 0.0f, c_dwColor, u0, v1},
		{r, b, 0.0f, c_dwColor, u1, v1},
	};
	RenderImageQuad(pkTexture, c_akCorners, true);
}
