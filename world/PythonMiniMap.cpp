/*
 * Turns world positions into two map views: a round mini-map centred on the player and a picture
 * of the whole map, the atlas. Create binds the images and fills the grid buffers,
 * SetCenterPosition picks the nine block textures and recomputes the layout, and Update rebuilds
 * the frame's marks from the character source, the moving party marks and the targets. LoadAtlas
 * sets the geometry that atlas conversions divide by, so a mark placed before it stays at atlas
 * position 0 until placed again. GetMiniMapInfo and GetAtlasInfo run the conversions backwards,
 * from a screen pixel to the mark under it.
 */
#include "world/PythonMiniMap.h"

#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/Resource.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicImage.h"
#include "script/PythonUtils.h"
#include "world/AtlasInfo.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/Terrain.h"
#include "world/WorldSettings.h"

#include <Python.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace
{
	const char c_szInterfaceFolder[] = "D:/vesk work/ui/";
	constexpr float c_fBlockSize = float(CMapOutdoor::TERRAIN_XSIZE);

	// Process-wide: quest signals keep numbering across maps.
	uint32_t s_dwSignalCounter = 0;

	// Binds a pack image to the instance; the instance stays empty when it is missing.
	bool BindImage(CGraphicImageInstance& rkInstance, const std::string& c_rstrFileName)
	{
		// Emptied before the checks, so a failed lookup does not leave the previous image showing.
		rkInstance.Destroy();
		if (!CResourceManager::IsInstance())
			return false;
		// Without a pack manager the existence test is skipped and the name goes straight to Find.
		if (CUldaPackManager::IsInstance() && !CUldaPackManager::Instance().IsExist(c_rstrFileName.c_str()))
			return false;
		CGraphicImage* pkImage = CGraphicImage::Find(c_rstrFileName.c_str());
		if (!pkImage)
			return false;
		rkInstance.SetImage(pkImage);
		return !rkInstance.IsEmpty();
	}

	std::string Interface(const char* c_szName) { return std::string(c_szInterfaceFolder) + c_szName; }

	// A world position in hundreds of units, rounded down first; positions beyond the 32-bit
	// range (from a point file, say) are held at its ends.
	int32_t Hundreds(float f)
	{
		const double c_d = std::floor(double(f));
		// Written as a negation so that NaN, which fails every comparison, ends here instead of
		// reaching the integer cast, where it would be undefined. An ordinary value such as 1234.9
		// passes both tests and gives 1234, then 12.
		if (!(c_d > -2147483648.0))
			return INT32_MIN / 100;
		if (!(c_d < 2147483647.0))
			return INT32_MAX / 100;
		return int32_t(c_d) / 100;
	}

	// How far a 1000 ms move has got at a time of the clock, 0..1; the clock may wrap.
	float MoveProgress(int32_t iNow, int32_t iStart, int32_t iEnd)
	{
		// Unsigned subtraction wraps by definition, so a start of 0xFFFFFF00 and an end of
		// 0x000002E8 still give a span of 1000.
		const int32_t c_iSpan = int32_t(uint32_t(iEnd) - uint32_t(iStart));
		// An empty or negative span counts as a finished move, which also keeps the division below
		// away from zero.
		if (c_iSpan <= 0)
			return 1.0f;
		// 250 ms into a span of 1000 gives 0.25; a time before the start is held at 0, one after
		// the end at 1.
		return std::clamp(float(int32_t(uint32_t(iNow) - uint32_t(iStart))) / float(c_iSpan), 0.0f, 1.0f);
	}

	// Added as unsigned because signed overflow near the end of the clock's range would be
	// undefined.
	int32_t AddMilliseconds(int32_t iTime, uint32_t dwSpan) { return int32_t(uint32_t(iTime) + dwSpan); }

	float FoldDegrees(float fDegrees)
	{
		// fmod keeps the sign of its argument, so -90 stays -90 here and needs the added turn to
		// become 270.
		float f = std::fmod(fDegrees, 360.0f);
		if (f < 0.0f)
			f += 360.0f;
		return f;
	}
}

CPythonMiniMap::CPythonMiniMap()
{
	__Initialize();
}

CPythonMiniMap::~CPythonMiniMap()
{
	UnregisterAtlasWindow();
	__ReleaseImages();
	m_kMiniMapVertexBuffer.DestroyDeviceBuffer();
	m_kMiniMapIndexBuffer.DestroyDeviceBuffer();
}

// Resets the layout only; Destroy clears the marks, flags and atlas geometry before it calls this.
// Neither of them touches the clock given to SetClock.
void CPythonMiniMap::__Initialize()
{
	// From the constructor this finds the null of the member initialiser and does nothing.
	UnregisterAtlasWindow();
	SetMiniMapSize(128.0f, 128.0f);
	m_fScale       = 2.0f;
	m_fCenterX     = m_fWidth * 0.5f;
	m_fCenterY     = m_fHeight * 0.5f;
	m_fCenterCellX = m_fCenterCellY = 0.0f;
	m_fScreenX     = m_fScreenY = 0.0f;
	m_fMiniMapRadius = std::min(32.0f * m_fScale, 64.0f);
	MatrixIdentity(&m_kMatWorld);
	MatrixIdentity(&m_kMatMiniMapTexture);
	MatrixIdentity(&m_kMatAtlas);
	m_fAtlasScale   = 1.0f;
	m_fAtlasScreenX = m_fAtlasScreenY = 0.0f;
	for (const CGraphicTexture*& rpkTexture : m_lpMiniMapTexture)
		rpkTexture = nullptr;
}

// Move marks store times of the clock in use, so changing it during a move makes MoveProgress
// compare unrelated times.
void CPythonMiniMap::SetClock(TClock pfnClock)                          { m_pfnClock = pfnClock; }
uint32_t CPythonMiniMap::__Now() const                                  { return m_pfnClock ? m_pfnClock() : ElapsedMSec(); }

// The check to make before GetMapOutdoorRef: it needs both the background singleton and a loaded
// map.
bool CPythonMiniMap::__HasMap() const
{
	return CPythonBackground::IsInstance() && CPythonBackground::Instance().HasMap();
}

// Missing images do not make this fail, as the BindImage results are ignored; only the buffers
// decide the answer. A second call binds the images again but builds the buffers only when they
// are not there yet.
bool CPythonMiniMap::Create()
{
	BindImage(m_kFilterImage, Interface("minimap_image_filter.dds"));
	BindImage(m_kCameraImage, Interface("minimap_camera.dds"));
	BindImage(m_kPlayerMark, Interface("minimap/playermark.sub"));
	BindImage(m_kWhiteMark, Interface("minimap/whitemark.sub"));
	BindImage(m_kGuildAreaImage, "d:/vesk work/ui/minimap/GuildArea01.sub");

	char szName[256];
	for (int i = 0; i < MINI_WAYPOINT_IMAGE_COUNT; ++i)
	{
		// File names count from 01 while the array counts from 0, so element 0 takes the picture
		// numbered 01.
		std::snprintf(szName, sizeof(szName), "%sminimap/mini_waypoint%02d.sub", c_szInterfaceFolder, i + 1);
		BindImage(m_akMiniWayPointImage[i], szName);
		m_akMiniWayPointImage[i].SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_SCREEN);
	}
	for (int i = 0; i < WAYPOINT_IMAGE_COUNT; ++i)
	{
		std::snprintf(szName, sizeof(szName), "%sminimap/waypoint%02d.sub", c_szInterfaceFolder, i + 1);
		BindImage(m_akWayPointImage[i], szName);
		m_akWayPointImage[i].SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_SCREEN);
	}
	for (int i = 0; i < TARGET_MARK_IMAGE_COUNT; ++i)
	{
		std::snprintf(szName, sizeof(szName), "%sminimap/targetmark%02d.sub", c_szInterfaceFolder, i + 1);
		BindImage(m_akTargetMarkImage[i], szName);
		m_akTargetMarkImage[i].SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_SCREEN);
	}

	// Nine unit quads, rows of constant y first, lower-left corners from (-1.5, -1.5).
	if (!m_bBuffers)
	{
		// Nine quads of 4 vertices make 36, and two triangles of 3 indices for each quad make 54.
		if (!m_kMiniMapVertexBuffer.Create(36, D3DFVF_XYZ | D3DFVF_TEX1, 0, 0) || !m_kMiniMapIndexBuffer.Create(54, D3DFMT_INDEX16))
			return false;
		// Must match the vertex format passed to Create above: three position floats, then one
		// pair of texture coordinates.
		struct SGridVertex { float x, y, z, u, v; };
		void* pv = nullptr;
		if (!m_kMiniMapVertexBuffer.Lock(&pv))
			return false;
		SGridVertex* pkVertex = static_cast<SGridVertex*>(pv);
		// Quad 3 * row + col takes the next four vertices. The middle one, quad 4, covers -0.5 to
		// 0.5 on both axes, so the world matrix scales it about its own centre.
		for (int row = 0; row < 3; ++row)
			for (int col = 0; col < 3; ++col)
			{
				const float x = -1.5f + float(col), y = -1.5f + float(row);
				*pkVertex++ = {x, y, 0.0f, 0.0f, 0.0f};
				*pkVertex++ = {x, y + 1.0f, 0.0f, 0.0f, 1.0f};
				*pkVertex++ = {x + 1.0f, y, 0.0f, 1.0f, 0.0f};
				*pkVertex++ = {x + 1.0f, y + 1.0f, 0.0f, 1.0f, 1.0f};
			}
		m_kMiniMapVertexBuffer.Unlock();
		if (!m_kMiniMapIndexBuffer.Lock(&pv))
			return false;
		uint16_t* pwIndex = static_cast<uint16_t*>(pv);
		for (uint16_t i = 0; i < 9; ++i)
		{
			// The two triangles share the edge between the quad's second and third vertex: quad 2
			// gives 8, 9, 10 and 10, 9, 11.
			const uint16_t c_wBase = uint16_t(4 * i);
			const uint16_t c_awQuad[6] = {c_wBase, uint16_t(c_wBase + 1), uint16_t(c_wBase + 2), uint16_t(c_wBase + 2), uint16_t(c_wBase + 1),
			                              uint16_t(c_wBase + 3)};
			std::copy(c_awQuad, c_awQuad + 6, pwIndex + 6 * i);
		}
		m_kMiniMapIndexBuffer.Unlock();
		// Set only once both buffers are filled, so after a failed lock the next Create starts on
		// them again.
		m_bBuffers = true;
	}
	// Has to follow the binding, since the layout uses the sizes of the mask, the player mark and
	// the camera image.
	__RecomputeMatrices();
	return true;
}

void CPythonMiniMap::__ReleaseImages()
{
	m_kFilterImage.Destroy();
	m_kCameraImage.Destroy();
	m_kPlayerMark.Destroy();
	m_kWhiteMark.Destroy();
	// The atlas picture goes too, so after Destroy it takes LoadAtlas, not just Create, to bring
	// it back.
	m_kAtlasImage.Destroy();
	m_kAtlasPlayerMark.Destroy();
	m_kGuildAreaImage.Destroy();
	for (CGraphicExpandedImageInstance& rk : m_akMiniWayPointImage)
		rk.Destroy();
	for (CGraphicExpandedImageInstance& rk : m_akWayPointImage)
		rk.Destroy();
	for (CGraphicExpandedImageInstance& rk : m_akTargetMarkImage)
		rk.Destroy();
}

void CPythonMiniMap::Destroy()
{
	m_kSignalPoints.clear();
	UnregisterAtlasWindow();
	m_kMiniMapVertexBuffer.DestroyDeviceBuffer();
	m_kMiniMapIndexBuffer.DestroyDeviceBuffer();
	// The device buffers are gone, so the next Create must build them again.
	m_bBuffers = false;
	__ReleaseImages();
	m_kWayPoints.clear();
	m_kAtlasNPCMarks.clear();
	m_kAtlasWarpMarks.clear();
	m_kGuildAreas.clear();
	m_kMapMoveMark.clear();
	m_kVertexMarks.clear();
	m_kPartyPositions.clear();
	m_kOtherPCPositions.clear();
	m_kNPCPositions.clear();
	m_kMonsterPositions.clear();
	m_kWarpPositions.clear();
	m_bAtlas = m_bShow = m_bShowAtlas = false;
	// With a size of 0 the atlas conversions refuse to answer until LoadAtlas sets the geometry
	// again.
	m_fAtlasMaxX = m_fAtlasMaxY = m_fAtlasImageSizeX = m_fAtlasImageSizeY = 0.0f;
	m_dwAtlasBaseX = m_dwAtlasBaseY = 0;
	__Initialize();
}

// ---- the layout ----

void CPythonMiniMap::SetMiniMapSize(float fWidth, float fHeight)
{
	// Only stores the size; the matrices and mark positions follow at the next
	// __RecomputeMatrices, through SetScale, SetCenterPosition or Create.
	m_fWidth  = fWidth;
	m_fHeight = fHeight;
}

void CPythonMiniMap::SetScale(float fScale)
{
	// The negated test catches NaN, which would pass unchanged through a plain pair of range
	// checks.
	if (!(fScale >= 0.5f))
		fScale = 0.5f;
	else if (fScale > 4.0f)
		fScale = 4.0f;
	m_fScale = fScale;
	__RecomputeMatrices();
}

// Each step doubles or halves: from 2 one step up reaches 4 and stays there, while two steps down
// reach 0.5.
void CPythonMiniMap::ScaleUp()   { SetScale(std::min(m_fScale * 2.0f, 4.0f)); }
void CPythonMiniMap::ScaleDown() { SetScale(std::max(m_fScale * 0.5f, 0.5f)); }

void CPythonMiniMap::SetCenterPosition(float fX, float fY)
{
	m_fCenterX = fX;
	m_fCenterY = fY;
	// Cleared first, so a block the map cannot supply stays null instead of keeping the texture of
	// the former centre.
	for (const CGraphicTexture*& rpkTexture : m_lpMiniMapTexture)
		rpkTexture = nullptr;
	if (__HasMap())
	{
		CMapOutdoor& rkMap = CPythonBackground::Instance().GetMapOutdoorRef();
		for (uint8_t i = 0; i < 9; ++i)
		{
			CTerrain* pkTerrain = nullptr;
			if (rkMap.GetTerrainPointer(i, &pkTerrain) && pkTerrain)
				m_lpMiniMapTexture[i] = pkTerrain->GetMiniMapTexture();
		}
	}
	// The centre's place inside its block, in 200-unit cells.
	const float c_fBlockX = std::floor(fX / c_fBlockSize), c_fBlockY = std::floor(fY / c_fBlockSize);
	// With blocks of 128 cells, x = 30000 lies in block 1 at cell 22. Because the block is
	// floored, x = -200 lies in block -1 at cell 127, so the cell stays non-negative left of the
	// base as well.
	m_fCenterCellX = (fX - c_fBlockX * c_fBlockSize) / float(CMapOutdoor::CELLSCALE);
	m_fCenterCellY = (fY - c_fBlockY * c_fBlockSize) / float(CMapOutdoor::CELLSCALE);
	__RecomputeMatrices();
}

void CPythonMiniMap::__RecomputeMatrices()
{
	// Gives 16 pixels at scale 0.5, 32 at scale 1 and 64 from scale 2 upwards.
	m_fMiniMapRadius = std::min(32.0f * m_fScale, 64.0f);

	// One unit quad is one block: 128 cells, so 128 x scale pixels at 1 pixel a cell.
	MatrixScaling(&m_kMatWorld, m_fWidth * m_fScale, m_fHeight * m_fScale, 1.0f);
	// Places the middle block so that the centre's cell lands in the middle of the mini-map. At
	// width 128, scale 2 and cell 22 the block's centre goes to 192 - 44 = 148; cell 22 lies (22 -
	// 64) * 2 = -84 pixels from it, which gives 64, half the width.
	m_kMatWorld.m[3][0] = (m_fScale + 1.0f) * m_fWidth * 0.5f - m_fScale * m_fCenterCellX + m_fScreenX;
	m_kMatWorld.m[3][1] = (m_fScale + 1.0f) * m_fHeight * 0.5f - m_fScale * m_fCenterCellY + m_fScreenY;

	// The mask follows the mini-map on screen; a missing mask image moves nothing.
	MatrixIdentity(&m_kMatMiniMapTexture);
	const int32_t c_iMaskWidth = m_kFilterImage.GetWidth(), c_iMaskHeight = m_kFilterImage.GetHeight();
	if (c_iMaskWidth > 0 && c_iMaskHeight > 0)
	{
		// Turns a screen pixel into a mask coordinate: the mini-map's left edge gives 0 and one
		// mask width further gives 1. The translation must be divided by the mask size too, as it
		// is applied after the scaling.
		m_kMatMiniMapTexture.m[0][0] = 1.0f / float(c_iMaskWidth);
		m_kMatMiniMapTexture.m[1][1] = 1.0f / float(c_iMaskHeight);
		m_kMatMiniMapTexture.m[3][0] = -m_fScreenX / float(c_iMaskWidth);
		m_kMatMiniMapTexture.m[3][1] = -m_fScreenY / float(c_iMaskHeight);
	}

	// Centres by size: a 20-pixel mark on a 128-pixel map starts 54 pixels in. The sizes are read
	// each time, so a newly bound image needs another pass through here.
	m_kPlayerMark.SetPosition(m_fScreenX + (m_fWidth - float(m_kPlayerMark.GetWidth())) * 0.5f,
	                          m_fScreenY + (m_fHeight - float(m_kPlayerMark.GetHeight())) * 0.5f);
	m_kPlayerMark.SetOrigin(float(m_kPlayerMark.GetWidth()) * 0.5f, float(m_kPlayerMark.GetHeight()) * 0.5f);
	m_kCameraImage.SetPosition(m_fScreenX + (m_fWidth - float(m_kCameraImage.GetWidth())) * 0.5f,
	                           m_fScreenY + (m_fHeight - float(m_kCameraImage.GetHeight())) * 0.5f);
	m_kCameraImage.SetOrigin(float(m_kCameraImage.GetWidth()) * 0.5f, float(m_kCameraImage.GetHeight()) * 0.5f);
}

bool CPythonMiniMap::__InRadius(float fH, float fV) const
{
	// The two axis tests settle far points without the square root. The bounds are strict, so a
	// point exactly on the radius is out, and NaN fails as well.
	return std::fabs(fH) < m_fMiniMapRadius && std::fabs(fV) < m_fMiniMapRadius && std::sqrt(fH * fH + fV * fV) < m_fMiniMapRadius;
}

// ---- the frame's marks ----

void CPythonMiniMap::Update(float fX, float fY)
{
	if (!__HasMap())
		return;
	// The nine textures and the matrices are fetched and computed again only when the player has
	// moved.
	if (fX != m_fCenterX || fY != m_fCenterY)
		__SetPosition(fX, fY);

	// Emptied before the main character is looked up, so a frame without one shows no marks rather
	// than those of the last frame.
	m_kPartyPositions.clear();
	m_kOtherPCPositions.clear();
	m_kNPCPositions.clear();
	m_kMonsterPositions.clear();
	m_kWarpPositions.clear();

	IMiniMapCharacterSource&            rkSource = MiniMapCharacters();
	IMiniMapCharacterSource::SCharacter kMain;
	if (!rkSource.GetMainCharacter(&kMain))
		return;

	// The top-left corner of a white mark centred on the mini-map. Adding a pixel offset to it
	// centres the mark on its point.
	const float c_fMarkOffsetX = (m_fWidth - float(m_kWhiteMark.GetWidth())) * 0.5f + m_fScreenX;
	const float c_fMarkOffsetY = (m_fHeight - float(m_kWhiteMark.GetHeight())) * 0.5f + m_fScreenY;
	// One pixel is 200 units at scale 1, so 1000 units at scale 2 become 10 pixels.
	const float c_fPixel       = 0.005f * m_fScale;

	std::vector<IMiniMapCharacterSource::SCharacter> vecCharacters;
	rkSource.GetCharacters(&vecCharacters);
	for (const IMiniMapCharacterSource::SCharacter& c_rk : vecCharacters)
	{
		const float h = (c_rk.fX - m_fCenterX) * c_fPixel, v = (c_rk.fY - m_fCenterY) * c_fPixel;
		if (!__InRadius(h, v))
			continue;
		SMarkPosition kMark;
		kMark.m_fX = c_fMarkOffsetX + h;
		kMark.m_fY = c_fMarkOffsetY + v;
		// A hidden player does not enter this branch; it goes on to the switch, which drops actor
		// types other than the three listed.
		if (c_rk.bPC && !c_rk.bAffectHidden)
		{
			// The player's own arrow already stands in the middle of the mini-map.
			if (c_rk.dwVID == kMain.dwVID)
				continue;
			// The name colour alone decides between the party list and the list of other players.
			kMark.m_iColorIndex = int32_t(c_rk.dwNameColorIndex);
			(c_rk.dwNameColorIndex == COLOR_PARTY ? m_kPartyPositions : m_kOtherPCPositions).push_back(kMark);
			continue;
		}
		switch (c_rk.byActorType)
		{
			case IMiniMapCharacterSource::ACTOR_NPC:     kMark.m_iColorIndex = COLOR_NPC;     m_kNPCPositions.push_back(kMark); break;
			case IMiniMapCharacterSource::ACTOR_MONSTER: kMark.m_iColorIndex = COLOR_MONSTER; m_kMonsterPositions.push_back(kMark); break;
			case IMiniMapCharacterSource::ACTOR_WARP:    kMark.m_iColorIndex = COLOR_WARP;    m_kWarpPositions.push_back(kMark); break;
			default: break;
		}
	}

	// Read once, so that all marks are placed for the same instant.
	const int32_t c_iNow = int32_t(__Now());
	for (auto& rkPair : m_kMapMoveMark)
	{
		SMoveMark& rk = rkPair.second;
		const float g = MoveProgress(c_iNow, rk.m_iStartTime, rk.m_iEndTime);
		// A straight line between start and end: from 1000 to 3000, a quarter of the time gives
		// 1500. The position is stored even when the mark lies outside the round view.
		rk.m_fCurrentX = rk.m_fStartX + (rk.m_fEndX - rk.m_fStartX) * g;
		rk.m_fCurrentY = rk.m_fStartY + (rk.m_fEndY - rk.m_fStartY) * g;
		const float h = (rk.m_fCurrentX - m_fCenterX) * c_fPixel, v = (rk.m_fCurrentY - m_fCenterY) * c_fPixel;
		if (__InRadius(h, v))
			m_kPartyPositions.push_back(SMarkPosition{c_fMarkOffsetX + h, c_fMarkOffsetY + v, COLOR_PARTY});
	}

	for (SWayPoint& rkMark : m_kWayPoints)
	{
		// Only target marks get a mini-map position here; the other types in this list keep theirs
		// untouched.
		if (rkMark.m_byType != TYPE_TARGET_MARK)
			continue;
		IMiniMapCharacterSource::SCharacter kFollowed;
		// A followed character in view rewrites the mark's world and atlas positions each frame.
		// When the source no longer finds it, the mark stays where it was last seen.
		if (rkMark.m_dwVID != 0 && rkSource.GetCharacter(rkMark.m_dwVID, &kFollowed))
			__SetAtlasMarkPosition(rkMark, kFollowed.fX, kFollowed.fY);
		const float h = (rkMark.m_fX - m_fCenterX) * c_fPixel, v = (rkMark.m_fY - m_fCenterY) * c_fPixel;
		const float d = std::sqrt(h * h + v * v);
		// Far targets are pulled in to the rim but keep their direction: an offset of (60, 80) has
		// length 100 and becomes (33, 44). The distance is at least 55 here, so the divisions
		// never meet zero.
		if (d >= float(TARGET_RIM_PIXELS))
		{
			rkMark.m_fMiniMapX = (h / d) * float(TARGET_RIM_PIXELS) + c_fMarkOffsetX + 2.0f;
			rkMark.m_fMiniMapY = (v / d) * float(TARGET_RIM_PIXELS) + c_fMarkOffsetY + 2.0f;
		}
		else
		{
			rkMark.m_fMiniMapX = c_fMarkOffsetX + h;
			rkMark.m_fMiniMapY = c_fMarkOffsetY + v;
		}
	}
}

bool CPythonMiniMap::GetMiniMapInfo(float fScreenX, float fScreenY, SMarkInfo* pkOut)
{
	// The pixel's offset from the middle of the mini-map, the reverse of what Update adds to its
	// marks.
	const float dx = fScreenX - m_fScreenX - m_fWidth * 0.5f, dy = fScreenY - m_fScreenY - m_fHeight * 0.5f;
	// Negated so that a NaN position is refused as well.
	if (!(std::sqrt(dx * dx + dy * dy) <= m_fMiniMapRadius) || m_fScale <= 0.0f)
		return false;
	// Undoes the pixel factor of Update: 10 pixels at scale 2 are 1000 units.
	const float c_fWorldX = m_fCenterX + dx / m_fScale * 200.0f, c_fWorldY = m_fCenterY + dy / m_fScale * 200.0f;

	IMiniMapCharacterSource&            rkSource = MiniMapCharacters();
	IMiniMapCharacterSource::SCharacter kFound;
	bool bFound = false;
	IMiniMapCharacterSource::SCharacter kMain;
	// 1200 / scale units are 6 pixels at any scale. The main character is tried first and so wins
	// over others standing at the same spot.
	if (rkSource.GetMainCharacter(&kMain) && std::fabs(kMain.fX - c_fWorldX) < 1200.0f / m_fScale &&
	    std::fabs(kMain.fY - c_fWorldY) < 1200.0f / m_fScale)
	{
		kFound = kMain;
		bFound = true;
	}
	else if (m_fScale >= 1.0f)
	{
		// Below scale 1 this branch is not reached and only the main character can answer.
		std::vector<IMiniMapCharacterSource::SCharacter> vecCharacters;
		rkSource.GetCharacters(&vecCharacters);
		for (const IMiniMapCharacterSource::SCharacter& c_rk : vecCharacters)
		{
			if (c_rk.bAffectHidden)
				continue;
			// Between scale 1 and 2 enemies and players are passed over, so the rest can still be
			// picked.
			if (m_fScale < 2.0f && (c_rk.bEnemy || c_rk.bPC))
				continue;
			// Half the main character's tolerance, which is 3 pixels at any scale. The first match
			// in the source's order is taken, not the nearest.
			if (std::fabs(c_rk.fX - c_fWorldX) < 600.0f / m_fScale && std::fabs(c_rk.fY - c_fWorldY) < 600.0f / m_fScale)
			{
				kFound = c_rk;
				bFound = true;
				break;
			}
		}
	}
	// Nothing has been written to the output yet, so a miss leaves the caller's record as it was.
	if (!bFound)
		return false;
	pkOut->strName   = kFound.strName;
	pkOut->iX        = Hundreds(kFound.fX);
	pkOut->iY        = Hundreds(kFound.fY);
	pkOut->dwColor   = rkSource.GetIndexedNameColor(kFound.dwNameColorIndex);
	pkOut->dwGuildID = 0;
	return true;
}

// ---- party marks ----

void CPythonMiniMap::AddMark(uint32_t dwID, float fX, float fY)
{
	// Creates the mark or resets one already there. Start, end and current position are equal, so
	// the 1000 ms that follow show no movement.
	SMoveMark& rk  = m_kMapMoveMark[dwID];
	rk.m_fCurrentX = rk.m_fStartX = rk.m_fEndX = fX;
	rk.m_fCurrentY = rk.m_fStartY = rk.m_fEndY = fY;
	rk.m_iStartTime = int32_t(__Now());
	rk.m_iEndTime   = AddMilliseconds(rk.m_iStartTime, 1000);
}

void CPythonMiniMap::MoveMark(uint32_t dwID, float fX, float fY)
{
	auto it = m_kMapMoveMark.find(dwID);
	if (it == m_kMapMoveMark.end())
		return;
	SMoveMark& rk = it->second;
	// Where the mark has got to now, not where the last frame left it.
	const int32_t c_iNow  = int32_t(__Now());
	const float   g       = MoveProgress(c_iNow, rk.m_iStartTime, rk.m_iEndTime);
	rk.m_fCurrentX  = rk.m_fStartX + (rk.m_fEndX - rk.m_fStartX) * g;
	rk.m_fCurrentY  = rk.m_fStartY + (rk.m_fEndY - rk.m_fStartY) * g;
	// The new move starts from the current point, so a redirected mark does not jump: halfway from
	// 0 to 1000, it sets off from 500.
	rk.m_fStartX    = rk.m_fCurrentX;
	rk.m_fStartY    = rk.m_fCurrentY;
	rk.m_fEndX      = fX;
	rk.m_fEndY      = fY;
	rk.m_iStartTime = c_iNow;
	rk.m_iEndTime   = AddMilliseconds(c_iNow, 1000);
}

void CPythonMiniMap::RemoveMark(uint32_t dwID) { m_kMapMoveMark.erase(dwID); }

// ---- atlas marks ----

void CPythonMiniMap::SetAtlasGeometry(float fMaxX, float fMaxY, float fImageSizeX, float fImageSizeY)
{
	// Marks already placed are not converted again, so the geometry has to be set before marks are
	// added.
	m_fAtlasMaxX       = fMaxX;
	m_fAtlasMaxY       = fMaxY;
	m_fAtlasImageSizeX = fImageSizeX;
	m_fAtlasImageSizeY = fImageSizeY;
}

bool CPythonMiniMap::__AtlasPosition(float fX, float fY, float* pfAtlasX, float* pfAtlasY) const
{
	// Also catches a missing picture, whose size is 0, and NaN. On a refusal the outputs are left
	// untouched. Otherwise the position scales linearly: 12800 of 25600 units on a 512-pixel
	// picture gives pixel 256.
	if (!(m_fAtlasMaxX > 0.0f) || !(m_fAtlasMaxY > 0.0f) || !(m_fAtlasImageSizeX > 0.0f) || !(m_fAtlasImageSizeY > 0.0f))
		return false;
	*pfAtlasX = fX / m_fAtlasMaxX * m_fAtlasImageSizeX;
	*pfAtlasY = fY / m_fAtlasMaxY * m_fAtlasImageSizeY;
	return true;
}

// A mark that cannot be placed keeps atlas position 0: it is not drawn and never answers.
void CPythonMiniMap::__SetAtlasMarkPosition(SWayPoint& rkMark, float fX, float fY)
{
	// The world position is kept even if the atlas cannot place it, since Update needs it for the
	// mini-map.
	rkMark.m_fX = fX;
	rkMark.m_fY = fY;
	if (!__AtlasPosition(fX, fY, &rkMark.m_fAtlasX, &rkMark.m_fAtlasY))
		rkMark.m_fAtlasX = rkMark.m_fAtlasY = 0.0f;
}

void CPythonMiniMap::AddAtlasMark(uint8_t byType, int32_t iID, float fX, float fY, const std::string& c_rstrName, uint32_t dwVID)
{
	// Ids are unique across all types in this list, so a target cannot share one with a waypoint
	// or a signal. To replace a mark's name or type, remove it first.
	for (const SWayPoint& c_rk : m_kWayPoints)
		if (c_rk.m_iID == iID)
			return;
	SWayPoint kMark;
	kMark.m_byType  = byType;
	kMark.m_iID     = iID;
	kMark.m_dwVID   = dwVID;
	kMark.m_strName = c_rstrName;
	__SetAtlasMarkPosition(kMark, fX, fY);
	m_kWayPoints.push_back(std::move(kMark));
}

void CPythonMiniMap::RemoveWayPoint(int32_t iID)
{
	auto it = std::find_if(m_kWayPoints.begin(), m_kWayPoints.end(), [iID](const SWayPoint& c_rk) { return c_rk.m_iID == iID; });
	if (it != m_kWayPoints.end())
		m_kWayPoints.erase(it);
}

bool CPythonMiniMap::GetWayPoint(int32_t iID, SWayPoint* pkOut) const
{
	// The caller gets a copy, which later updates do not reach; it stays untouched when the id is
	// unknown.
	for (const SWayPoint& c_rk : m_kWayPoints)
		if (c_rk.m_iID == iID)
		{
			*pkOut = c_rk;
			return true;
		}
	return false;
}

void CPythonMiniMap::AddSignalPoint(float fX, float fY)
{
	// The number doubles as the mark's id, by which ClearSignalPoints finds the mark again.
	const uint32_t c_dwID = s_dwSignalCounter++;
	m_kSignalPoints.push_back(SSignalPoint{fX, fY, c_dwID});
	AddAtlasMark(TYPE_WAYPOINT_MARK, int32_t(c_dwID), fX, fY, "", 0);
}

void CPythonMiniMap::ClearSignalPoints()
{
	// The marks go first, because this list holds the only record of which ids belong to signals.
	for (const SSignalPoint& c_rk : m_kSignalPoints)
		RemoveWayPoint(int32_t(c_rk.m_dwID));
	m_kSignalPoints.clear();
}

void CPythonMiniMap::SetTargetPosition(int32_t iID, int32_t iGlobalX, int32_t iGlobalY)
{
	auto it = std::find_if(m_kWayPoints.begin(), m_kWayPoints.end(), [iID](const SWayPoint& c_rk) { return c_rk.m_iID == iID; });
	if (it == m_kWayPoints.end())
		return;
	IMiniMapCharacterSource::SCharacter kFollowed;
	// A character in view decides the position itself through Update, so a position sent for it is
	// dropped.
	if (it->m_dwVID != 0 && MiniMapCharacters().GetCharacter(it->m_dwVID, &kFollowed))
		return;
	// Doubles hold every 32-bit integer exactly, while a float loses units above 16777216.
	// Subtracting the base first leaves a smaller number for the cast to float.
	const double c_dX = double(iGlobalX), c_dY = double(iGlobalY);
	const double c_dBaseX = double(m_dwAtlasBaseX), c_dBaseY = double(m_dwAtlasBaseY);
	if (c_dX < c_dBaseX || c_dY < c_dBaseY || c_dX > c_dBaseX + double(m_fAtlasMaxX) || c_dY > c_dBaseY + double(m_fAtlasMaxY))
		return;
	__SetAtlasMarkPosition(*it, float(c_dX - c_dBaseX), float(c_dY - c_dBaseY));
}

void CPythonMiniMap::AddTargetWayPoint(int32_t iID, const std::string& c_rstrName, uint32_t dwVID)
{
	// Starts at world position 0 and thus atlas position 0, so GetAtlasInfo passes it over until
	// SetTargetPosition or a followed character places it.
	AddAtlasMark(TYPE_TARGET_MARK, iID, 0.0f, 0.0f, c_rstrName, dwVID);
}

void CPythonMiniMap::AddTargetWayPointWithoutVID(int32_t iID, const std::string& c_rstrName)
{
	AddAtlasMark(TYPE_TARGET_MARK, iID, 0.0f, 0.0f, c_rstrName, 0);
}

// ---- guild areas ----

void CPythonMiniMap::RegisterGuildArea(int32_t iID, uint32_t dwGuildID, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight)
{
	// Ids are not checked for duplicates; where areas overlap, the lookups answer with the one
	// registered first.
	SGuildArea kArea;
	kArea.m_iID      = iID;
	kArea.m_dwGuildID = dwGuildID;
	kArea.m_iX      = iX;
	kArea.m_iY      = iY;
	kArea.m_iWidth  = iWidth;
	kArea.m_iHeight = iHeight;
	m_kGuildAreas.push_back(kArea);
}

void CPythonMiniMap::ClearGuildArea() { m_kGuildAreas.clear(); }

uint32_t CPythonMiniMap::GetGuildAreaID(uint32_t dwX, uint32_t dwY) const
{
	// Wide arithmetic: an area at the end of the range does not wrap round.
	for (const SGuildArea& c_rk : m_kGuildAreas)
	{
		// Both ends count: an area at 100 with width 50 holds 100 and 150. The answer is the
		// area's own id, not that of the guild owning it.
		const int64_t x = int64_t(dwX), y = int64_t(dwY);
		if (x >= c_rk.m_iX && y >= c_rk.m_iY && x <= int64_t(c_rk.m_iX) + c_rk.m_iWidth && y <= int64_t(c_rk.m_iY) + c_rk.m_iHeight)
			return uint32_t(c_rk.m_iID);
	}
	return NO_GUILD_AREA;
}

// ---- the atlas ----

bool CPythonMiniMap::LoadAtlas()
{
	if (!__HasMap())
		return false;
	CMapOutdoor&      rkMap      = CPythonBackground::Instance().GetMapOutdoorRef();
	const std::string c_strMap   = rkMap.GetName();
	// The picture in the map's own folder comes first; the interface folder is the fallback when
	// the pack does not have it.
	std::string       strPicture = c_strMap + "/atlas.sub";
	if (!CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().IsExist(strPicture.c_str()))
		strPicture = "d:/vesk work/ui/atlas/" + c_strMap + "/atlas.sub";

	m_kAtlasImage.Destroy();
	m_kAtlasPlayerMark.Destroy();
	// A missing picture is recorded here but does not fail the load. Its size is then 0, so the
	// conversions refuse to answer.
	m_bAtlas = BindImage(m_kAtlasImage, strPicture);
	BindImage(m_kAtlasPlayerMark, "d:/vesk work/ui/minimap/playermark.sub");

	// SetTargetPosition subtracts this base to turn global positions into positions relative to
	// the map.
	rkMap.GetBasePosition(&m_dwAtlasBaseX, &m_dwAtlasBaseY);
	int16_t sCountX = 0, sCountY = 0;
	rkMap.GetTerrainCount(&sCountX, &sCountY);
	// Must come after the picture is bound, as it reads the picture's size, and before the point
	// file is read, as the marks are placed with it.
	SetAtlasGeometry(float(sCountX) * c_fBlockSize, float(sCountY) * c_fBlockSize, float(m_kAtlasImage.GetWidth()), float(m_kAtlasImage.GetHeight()));

	__LoadAtlasMarkInfo();

	// A window already open is told to show itself again for the newly loaded map.
	if (m_bShowAtlas && m_poAtlasWindow)
		PyCallMethod(m_poAtlasWindow, "Show", nullptr);
	return true;
}

void CPythonMiniMap::ClearAtlasMarkInfo()
{
	m_kAtlasNPCMarks.clear();
	m_kAtlasWarpMarks.clear();
}

void CPythonMiniMap::__LoadAtlasMarkInfo()
{
	// Cleared before anything can fail, so a map without a point file does not show the marks of
	// the last one. Guild areas registered before LoadAtlas are lost here too, so they have to be
	// registered after it.
	ClearAtlasMarkInfo();
	ClearGuildArea();
	if (!__HasMap())
		return;
	const std::string c_strFileName = std::string(WorldSettings().GetLocalePath()) + "/map/" + CPythonBackground::Instance().GetMapOutdoorRef().GetName() + "_point.txt";

	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().Get(kFile, c_strFileName.c_str(), &c_pvData))
	{
		TraceError(" CPythonMiniMap::__LoadAtlasMarkInfo File Load %s ERROR\n", c_strFileName.c_str());
		return;
	}
	// The points are read out of the mapped file, so kFile must stay in scope for the whole loop.
	// Types other than NPC and warp are skipped.
	for (const SAtlasPoint& c_rkPoint : ReadAtlasPoints(c_pvData, c_pvData ? kFile.Size() : 0))
		if (c_rkPoint.m_byType == ATLAS_MARK_NPC || c_rkPoint.m_byType == ATLAS_MARK_WARP)
			__AppendAtlasMark(c_rkPoint.m_byType, c_rkPoint.m_strName, c_rkPoint.m_fX, c_rkPoint.m_fY);
}

// The mark picture is centred on the point; a mark that cannot be placed keeps atlas position 0.
void CPythonMiniMap::__AppendAtlasMark(uint8_t byMarkType, const std::string& c_rstrName, float fX, float fY)
{
	// Id and VID stay 0, as the NPC and warp lists are not searched by id and follow nobody.
	SWayPoint kMark;
	kMark.m_byType  = byMarkType;
	kMark.m_strName = c_rstrName;
	kMark.m_fX      = fX;
	kMark.m_fY      = fY;
	if (__AtlasPosition(fX, fY, &kMark.m_fAtlasX, &kMark.m_fAtlasY))
	{
		kMark.m_fAtlasX -= float(m_kWhiteMark.GetWidth()) * 0.5f;
		kMark.m_fAtlasY -= float(m_kWhiteMark.GetHeight()) * 0.5f;
	}
	(byMarkType == ATLAS_MARK_NPC ? m_kAtlasNPCMarks : m_kAtlasWarpMarks).push_back(std::move(kMark));
}

void CPythonMiniMap::RegisterAtlasMark(uint8_t byType, const std::string& c_rstrName, int32_t iX, int32_t iY)
{
	// The server's numbers for the types, translated to the ATLAS_MARK values here. A warp named
	// "Gate 1" is stored as "Gate"; without a blank, find returns npos and substr keeps the whole
	// name.
	enum { SERVER_MARK_NPC = 1, SERVER_MARK_WARP = 3 };
	if (byType == SERVER_MARK_NPC)
		__AppendAtlasMark(ATLAS_MARK_NPC, c_rstrName, float(iX), float(iY));
	else if (byType == SERVER_MARK_WARP)
		__AppendAtlasMark(ATLAS_MARK_WARP, c_rstrName.substr(0, c_rstrName.find(' ')), float(iX), float(iY));
}

void CPythonMiniMap::UpdateAtlas()
{
	IMiniMapCharacterSource::SCharacter kMain;
	if (MiniMapCharacters().GetMainCharacter(&kMain))
	{
		float fAtlasX = 0.0f, fAtlasY = 0.0f;
		if (__AtlasPosition(kMain.fX, kMain.fY, &fAtlasX, &fAtlasY))
		{
			m_kAtlasPlayerMark.SetPosition(fAtlasX - float(m_kAtlasPlayerMark.GetWidth()) * 0.5f, fAtlasY - float(m_kAtlasPlayerMark.GetHeight()) * 0.5f);
			m_kAtlasPlayerMark.SetOrigin(float(m_kAtlasPlayerMark.GetWidth()) * 0.5f, float(m_kAtlasPlayerMark.GetHeight()) * 0.5f);
			// Reverses the sense of rotation and adds half a turn: 0 becomes 180, 90 stays 90, and
			// 600 gives -60, folded to 300.
			m_kAtlasPlayerMark.SetRotation(FoldDegrees(540.0f - kMain.fRotation));
		}
	}
	for (SGuildArea& rk : m_kGuildAreas)
	{
		// Converts the two opposite corners. The operands become floats before the sum, so
		// position plus width cannot overflow an integer. If either corner cannot be placed, the
		// whole rectangle is zeroed.
		if (!__AtlasPosition(float(rk.m_iX), float(rk.m_iY), &rk.m_fAtlasLeft, &rk.m_fAtlasTop) ||
		    !__AtlasPosition(float(rk.m_iX) + float(rk.m_iWidth), float(rk.m_iY) + float(rk.m_iHeight), &rk.m_fAtlasRight, &rk.m_fAtlasBottom))
			rk.m_fAtlasLeft = rk.m_fAtlasTop = rk.m_fAtlasRight = rk.m_fAtlasBottom = 0.0f;
	}
}

bool CPythonMiniMap::GetAtlasSize(float* pfWidth, float* pfHeight) const
{
	if (!__HasMap())
		return false;
	*pfWidth  = float(m_kAtlasImage.GetWidth()) * m_fAtlasScale;
	*pfHeight = float(m_kAtlasImage.GetHeight()) * m_fAtlasScale;
	return true;
}

void CPythonMiniMap::SetAtlasScale(float fScale)
{
	// A value out of range goes to 1, not to the nearest limit; the limits themselves and NaN do
	// so too.
	m_fAtlasScale = (fScale > 0.1f && fScale < 8.0f) ? fScale : 1.0f;
}

bool CPythonMiniMap::GetAtlasInfo(float fScreenX, float fScreenY, SMarkInfo* pkOut)
{
	if (!(m_fAtlasMaxX > 0.0f) || !(m_fAtlasMaxY > 0.0f) || !(m_fAtlasImageSizeX > 0.0f) || !(m_fAtlasImageSizeY > 0.0f) || !(m_fAtlasScale > 0.0f))
		return false;
	// For 25600 units on 512 pixels this is 50 units a pixel. At scale 2, a point 100 pixels from
	// the atlas's corner is picture pixel 50 and world position 2500.
	const float c_fUnitsPerPixelX = m_fAtlasMaxX / m_fAtlasImageSizeX, c_fUnitsPerPixelY = m_fAtlasMaxY / m_fAtlasImageSizeY;
	const float wx = (fScreenX - m_fAtlasScreenX) / m_fAtlasScale * c_fUnitsPerPixelX;
	const float wy = (fScreenY - m_fAtlasScreenY) / m_fAtlasScale * c_fUnitsPerPixelY;
	// A tolerance of 5 picture pixels in world units, 250 at 50 units a pixel.
	const float w = 5.0f * c_fUnitsPerPixelX, h = 5.0f * c_fUnitsPerPixelY;

	IMiniMapCharacterSource&            rkSource = MiniMapCharacters();
	IMiniMapCharacterSource::SCharacter kMain;
	// Reset even when nothing is found; the other fields are written only on a hit.
	pkOut->dwGuildID = 0;
	if (rkSource.GetMainCharacter(&kMain) && std::fabs(wx - kMain.fX) < w && std::fabs(wy - kMain.fY) < h)
	{
		pkOut->strName = kMain.strName;
		pkOut->iX      = Hundreds(kMain.fX);
		pkOut->iY      = Hundreds(kMain.fY);
		pkOut->dwColor = rkSource.GetIndexedNameColor(kMain.dwNameColorIndex);
		return true;
	}

	// Returns true so that each search loop can fill the record and return in one statement.
	auto Answer = [&](const SWayPoint& c_rk, uint32_t dwColorIndex) {
		pkOut->strName = c_rk.m_strName;
		pkOut->iX      = Hundreds(c_rk.m_fX);
		pkOut->iY      = Hundreds(c_rk.m_fY);
		pkOut->dwColor = rkSource.GetIndexedNameColor(dwColorIndex);
		return true;
	};
	// The window is lopsided (half a width before the point, a whole one after) as the marks are
	// drawn from their top-left corner.
	auto Hit = [&](const SWayPoint& c_rk) {
		return c_rk.m_fX - w / 2 < wx && wx < c_rk.m_fX + w && c_rk.m_fY - w / 2 < wy && wy < c_rk.m_fY + h;
	};
	// The order sets the priority: the player, NPCs, warps, then waypoints. Guild areas come last,
	// as they would otherwise hide the marks lying inside them.
	for (const SWayPoint& c_rk : m_kAtlasNPCMarks)
		if (Hit(c_rk))
			return Answer(c_rk, COLOR_NPC);
	for (const SWayPoint& c_rk : m_kAtlasWarpMarks)
		if (Hit(c_rk))
			return Answer(c_rk, COLOR_WARP);
	// Marks still at atlas position 0 are skipped, as a target waiting for its position would
	// otherwise answer near the map's origin.
	for (const SWayPoint& c_rk : m_kWayPoints)
		if (c_rk.m_fAtlasX > 0.0f && c_rk.m_fAtlasY > 0.0f && Hit(c_rk))
			return Answer(c_rk, COLOR_WAYPOINT);

	const float c_fPixelX = fScreenX - m_fAtlasScreenX, c_fPixelY = fScreenY - m_fAtlasScreenY;
	for (const SGuildArea& c_rk : m_kGuildAreas)
	{
		if (!(c_rk.m_fAtlasLeft <= c_fPixelX && c_fPixelX <= c_rk.m_fAtlasRight && c_rk.m_fAtlasTop <= c_fPixelY && c_fPixelY <= c_rk.m_fAtlasBottom))
			continue;
		// Without a known guild name the area still answers, with the placeholder name and a guild
		// id of 0.
		if (rkSource.GetGuildName(c_rk.m_dwGuildID, &pkOut->strName))
			pkOut->dwGuildID = c_rk.m_dwGuildID;
		else
			pkOut->strName = GetEmptyGuildAreaName();
		// The middle of the area in hundreds: 10000 with a width of 5000 gives 125. The sum is
		// made in 64 bits because it may pass the 32-bit range.
		pkOut->iX      = int32_t((int64_t(c_rk.m_iX) + c_rk.m_iWidth / 2) / 100);
		pkOut->iY      = int32_t((int64_t(c_rk.m_iY) + c_rk.m_iHeight / 2) / 100);
		pkOut->dwColor = rkSource.GetIndexedNameColor(COLOR_PARTY);
		return true;
	}
	return false;
}

void CPythonMiniMap::RegisterAtlasWindow(struct _object* poWindow)
{
	// Registering the same window again must not take a second reference, since only one is ever
	// given back.
	if (poWindow == m_poAtlasWindow)
		return;
	// The new reference is taken before the old one is dropped, because dropping it can run script
	// code. Null is accepted and simply unregisters the current window.
	Py_XINCREF(poWindow);
	UnregisterAtlasWindow();
	m_poAtlasWindow = poWindow;
}

void CPythonMiniMap::UnregisterAtlasWindow()
{
	// The member is cleared first, so script code run by the last release finds no window
	// registered and cannot release it twice.
	PyObject* poWindow = m_poAtlasWindow;
	m_poAtlasWindow = nullptr;
	// The interpreter may be gone when the application ends after it.
	if (poWindow && Py_IsInitialized())
		Py_DECREF(poWindow);
}
