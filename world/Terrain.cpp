/*
 * Loads one square block of outdoor terrain and answers questions about it. A block's files become
 * height, normal, tile, attribute, water and shadow maps; from these come the vertices of its
 * patches and one alpha texture per ground texture. Loading has two halves: ReadBlockFiles fills
 * maps and vertex arrays without touching textures, then FinishBlockFiles makes textures and
 * device buffers. Block coordinates and height scale must be set before the first half, since
 * normals and vertices use them. The texture set and the alpha format switch are shared by all
 * blocks. Queries read the maps directly, so they work without the device buffers.
 */
#include "world/Terrain.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/MultipleTextData.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
	// The numbers Direct3D 9 gives these two formats; CreateLockable is handed them as they are.
	enum { D3DFMT_A8 = 28, D3DFMT_A8R8G8B8 = 21 };

	// Shared by every block and held by pointer only: nothing here deletes it, so the set must
	// outlive its use by the blocks.
	const ITerrainTextureSet* s_c_pkTextureSet = nullptr;
	int                        s_iAlphaA8       = -1;	// -1: ask the bridge (K4_TERRAIN_A8)

	// The whole file through the pack manager; false when it cannot be read.
	bool ReadPackFile(const char* c_szFileName, CMappedFile& rkFile, const void** ppvData, size_t* puSize)
	{
		// Returns before the pack manager is touched when it does not exist yet, so a load made
		// too early fails like a missing file.
		if (!c_szFileName || !CUldaPackManager::IsInstance())
			return false;
		if (!CUldaPackManager::Instance().Get(rkFile, c_szFileName, ppvData))
			return false;
		*puSize = rkFile.Size();
		return true;
	}

	// A choice made through SetAlphaA8 wins. Without one the device decides, and before the device
	// is ready the answer is the one-byte format.
	bool IsAlphaA8()
	{
		if (s_iAlphaA8 < 0)
			return CGraphicDevice::IsReady() ? CGraphicDevice::IsTerrainAlphaA8() : true;
		return s_iAlphaA8 != 0;
	}

	int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

	// A little-endian 16-bit map copied out whole into host order (nothing to do on this machine).
	template <size_t N>
	void ToHostOrder(uint16_t (&awMap)[N])
	{
		if constexpr (std::endian::native != std::endian::little)
			for (uint16_t& rw : awMap)
				rw = ByteOrder::FromLittle(rw);
	}
}

// Widens a byte mask to 32-bit texels whose alpha is the mask value and whose colour bits are 0:
// 0x80 becomes 0x80000000. Both steps are in bytes, and the destination moves by its pitch because
// a locked row can be longer than its width times 4.
void __CopyAlphaToARGB(const uint8_t* c_pbySource, uint32_t* pdwDest, int iSourceStep, int iDestPitch, int iWidth, int iHeight)
{
	uint8_t* pbyRow = reinterpret_cast<uint8_t*>(pdwDest);
	for (int y = 0; y < iHeight; ++y)
	{
		uint32_t* pdw = reinterpret_cast<uint32_t*>(pbyRow);
		for (int x = 0; x < iWidth; ++x)
			pdw[x] = uint32_t(c_pbySource[x]) << 24;
		c_pbySource += iSourceStep;
		pbyRow += iDestPitch;
	}
}

// ---------------------------------------------------------------------------------------------
// CTerrainImpl: the block data and its readers

CTerrainImpl::CTerrainImpl()
{
	__ClearMaps();
	// 0xFF marks a cell without water: the layer count is a byte, so layer 255 can never lie below
	// it.
	std::memset(m_abyWaterMap, 0xFF, sizeof(m_abyWaterMap));
	std::memset(m_acNormalMap, 0, sizeof(m_acNormalMap));
	std::memset(m_adwTileCount, 0, sizeof(m_adwTileCount));
	std::memset(m_aadwPatchTileCount, 0, sizeof(m_aadwPatchTileCount));
	// Filling with 0xFF bytes makes each 32-bit height -1, the value __BuildPatchData skips as a
	// layer without a height.
	std::memset(m_alWaterHeight, 0xFF, sizeof(m_alWaterHeight));
	std::fill(std::begin(m_awShadowMap), std::end(m_awShadowMap), uint16_t(0xFFFF));
}

CTerrainImpl::~CTerrainImpl()
{
	for (STerrainSplat& rkSplat : m_akSplat)
	{
		delete rkSplat.pkTexture;
		rkSplat = STerrainSplat();
	}
}

// The splats are released as they are held, every entry, whatever the current set counts now.
void CTerrainImpl::Clear()
{
	// The water layers stay as they were, yet show nothing: the layer count drops to 0 here and
	// each reader of the layers compares against it. The normals also stay until the next height
	// map load recomputes them.
	__ReleaseKeepingMaps();
	std::fill(std::begin(m_awShadowMap), std::end(m_awShadowMap), uint16_t(0xFFFF));
	std::memset(m_adwTileCount, 0, sizeof(m_adwTileCount));
	std::memset(m_aadwPatchTileCount, 0, sizeof(m_aadwPatchTileCount));
	__ClearMaps();
}

// The cheap half of a reset: textures, water heights and counters go, while the large maps keep
// the old block's bytes. That is enough before another load, because ReadBlockFiles overwrites
// each map or puts its default there when a file fails. The view radius is lost too, so the
// settings must be copied in again afterwards.
void CTerrainImpl::__ReleaseKeepingMaps()
{
	for (STerrainSplat& rkSplat : m_akSplat)
	{
		delete rkSplat.pkTexture;
		rkSplat = STerrainSplat();
	}
	std::memset(m_alWaterHeight, 0xFF, sizeof(m_alWaterHeight));
	m_byNumWater  = 0;
	m_iViewRadius = 0;
}

void CTerrainImpl::__ClearMaps()
{
	std::memset(m_awHeightMap, 0, sizeof(m_awHeightMap));
	std::memset(m_abyTileMap, 0, sizeof(m_abyTileMap));
	std::memset(m_abyAttrMap, 0, sizeof(m_abyAttrMap));
}

// An unreadable file leaves flat ground at height 0, not the heights of the block that used this
// object before. kFile stays in scope until ReadHeightMap has copied the bytes out.
bool CTerrainImpl::LoadHeightMap(const char* c_szFileName)
{
	Tracef("LoadRawHeightMapFile %s ", c_szFileName);
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	size_t      uSize    = 0;
	if (!ReadPackFile(c_szFileName, kFile, &c_pvData, &uSize))
	{
		std::memset(m_awHeightMap, 0, sizeof(m_awHeightMap));
		Trace("Error");
		TraceError("CTerrainImpl::LoadHeightMap - %s OPEN ERROR", c_szFileName);
		return false;
	}
	return ReadHeightMap(c_szFileName, c_pvData, uSize);
}

bool CTerrainImpl::ReadHeightMap(const char* c_szFileName, const void* c_pvData, size_t uSize)
{
	CByteReader kReader(c_pvData, uSize);
	// The file has no header, so its exact size is the only check that it is a height map; a wrong
	// size flattens the whole map.
	if (uSize != HEIGHTMAP_RAW_BYTES)
	{
		std::memset(m_awHeightMap, 0, sizeof(m_awHeightMap));
		TraceError("CTerrainImpl::LoadHeightMap - %s SIZE ERROR (%zu != %d)", c_szFileName, uSize, int(HEIGHTMAP_RAW_BYTES));
		return false;
	}
	if (!kReader.Read(m_awHeightMap, sizeof(m_awHeightMap)))
		return false;
	ToHostOrder(m_awHeightMap);
	return true;
}

bool CTerrainImpl::RAW_LoadTileMap(const char* c_szFileName)
{
	Tracef("LoadSplatFile %s ", c_szFileName);
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	size_t      uSize    = 0;
	if (!ReadPackFile(c_szFileName, kFile, &c_pvData, &uSize))
	{
		std::memset(m_abyTileMap, 0, sizeof(m_abyTileMap));
		Trace("Error");
		TraceError("CTerrainImpl::RAW_LoadTileMap - %s OPEN ERROR", c_szFileName);
		return false;
	}
	return ReadTileMap(c_szFileName, c_pvData, uSize);
}

bool CTerrainImpl::ReadTileMap(const char* c_szFileName, const void* c_pvData, size_t uSize)
{
	CByteReader kReader(c_pvData, uSize);
	// As with the heights, the size is all there is to check. On failure every tile becomes
	// texture 0, for which RAW_GenerateSplat makes no layer.
	if (uSize != TILEMAP_RAW_BYTES || !kReader.Read(m_abyTileMap, sizeof(m_abyTileMap)))
	{
		std::memset(m_abyTileMap, 0, sizeof(m_abyTileMap));
		TraceError("CTerrainImpl::RAW_LoadTileMap - %s SIZE ERROR (%zu != %d)", c_szFileName, uSize, int(TILEMAP_RAW_BYTES));
		return false;
	}
	return true;
}

bool CTerrainImpl::LoadAttrMap(const char* c_szFileName)
{
	Tracef("LoadAttrMapFile %s ", c_szFileName);
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	size_t      uSize    = 0;
	if (!ReadPackFile(c_szFileName, kFile, &c_pvData, &uSize))
	{
		std::memset(m_abyAttrMap, 0, sizeof(m_abyAttrMap));
		TraceError("CTerrainImpl::LoadAttrMap - %s OPEN ERROR", c_szFileName);
		return false;
	}
	return ReadAttrMap(c_szFileName, c_pvData, uSize);
}

bool CTerrainImpl::ReadAttrMap(const char* c_szFileName, const void* c_pvData, size_t uSize)
{
	const uint32_t dwStart = ElapsedMSec();
	// Cleared before the first check, so each early return below leaves a map with no attributes
	// set instead of the previous block's.
	std::memset(m_abyAttrMap, 0, sizeof(m_abyAttrMap));
	if (uSize <= 5)
	{
		TraceError(" CTerrainImpl::LoadAttrMap - %s FILE SIZE ERROR", c_szFileName);
		return false;
	}
	// The header is three 16-bit words: magic, width and height. The size test above guarantees
	// these six bytes; the exact file size is tested only after the header, so the log names the
	// first thing that is wrong.
	CByteReader kReader(c_pvData, uSize);
	uint16_t wMagic = 0, wWidth = 0, wHeight = 0;
	kReader.ReadU16(&wMagic);
	kReader.ReadU16(&wWidth);
	if (wMagic != ATTRMAP_MAGIC)
	{
		TraceError("CTerrainImpl::LoadAttrMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", c_szFileName, wMagic, int(ATTRMAP_MAGIC));
		return false;
	}
	if (wWidth != ATTRMAP_XSIZE)
	{
		TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_width(%d)!=ATTRMAP_XSIZE(%d)", c_szFileName, wWidth, int(ATTRMAP_XSIZE));
		return false;
	}
	kReader.ReadU16(&wHeight);	// six bytes are there: the size is above 5
	if (wHeight != ATTRMAP_YSIZE)
	{
		TraceError("CTerrainImpl::LoadAttrMap - kAttrMapHeader(%s).m_height(%d)!=ATTRMAP_YSIZE(%d)", c_szFileName, wHeight, int(ATTRMAP_YSIZE));
		return false;
	}
	if (uSize != ATTRMAP_FILE_BYTES)
	{
		TraceError("CTerrainImpl::LoadAttrMap - %s FILE DATA SIZE(rest %d != need %d) ERROR", c_szFileName, int(uSize) - 6,
		           int(ATTRMAP_XSIZE * ATTRMAP_YSIZE));
		return false;
	}
	if (!kReader.Read(m_abyAttrMap, sizeof(m_abyAttrMap)))
		return false;
	Tracef("%u\n", ElapsedMSec() - dwStart);
	return true;
}

bool CTerrainImpl::LoadWaterMap(const char* c_szFileName)
{
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	size_t      uSize    = 0;
	if (!ReadPackFile(c_szFileName, kFile, &c_pvData, &uSize))
	{
		Trace("Error");
		TraceError("CTerrainImpl::LoadWaterMap - %s OPEN ERROR", c_szFileName);
		return false;
	}
	return ReadWaterMap(c_szFileName, c_pvData, uSize);
}

// Unlike the other readers this one does not clear the layer map on failure; ReadBlockFiles does
// that for it. The map is written only once header and size have passed.
bool CTerrainImpl::ReadWaterMap(const char* c_szFileName, const void* c_pvData, size_t uSize)
{
	if (uSize <= 6)
	{
		TraceError("CTerrainImpl::LoadWaterMap - %s FILE SIZE ERROR", c_szFileName);
		return false;
	}
	CByteReader kReader(c_pvData, uSize);
	uint16_t wMagic = 0, wWidth = 0, wHeight = 0;
	kReader.ReadU16(&wMagic);
	kReader.ReadU16(&wWidth);
	kReader.ReadU16(&wHeight);
	if (wMagic != WATERMAP_MAGIC)
	{
		TraceError("CTerrainImpl::LoadWaterMap - %s MAGIC NUMBER(%d!=MAGIC[%d]) ERROR", c_szFileName, wMagic, int(WATERMAP_MAGIC));
		return false;
	}
	if (wWidth != WATERMAP_XSIZE)
	{
		TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_width(%d)!=WATERMAP_XSIZE(%d)", c_szFileName, wWidth, int(WATERMAP_XSIZE));
		return false;
	}
	if (wHeight != WATERMAP_YSIZE)
	{
		TraceError("CTerrainImpl::LoadWaterMap - kWaterMapHeader(%s).m_height(%d)!=WATERMAP_YSIZE(%d)", c_szFileName, wHeight, int(WATERMAP_YSIZE));
		return false;
	}
	uint8_t byCount = 0;
	kReader.ReadU8(&byCount);	// a 7th byte is there: the size is above 6
	m_byNumWater = byCount;
	// Heights come in two widths, 16 or 32 bits, and nothing in the header says which: the file
	// size decides. With 3 layers the heights take 6 or 12 bytes after the cells. With 0 layers
	// both sizes are equal and there is nothing to read.
	const size_t uCells  = WATERMAP_XSIZE * WATERMAP_YSIZE;
	const size_t uShort  = WATERMAP_HEADER_BYTES + uCells + 2 * size_t(byCount);
	const size_t uLong   = WATERMAP_HEADER_BYTES + uCells + 4 * size_t(byCount);
	if (uSize != uShort && uSize != uLong)
	{
		// The count was stored before the size check, so it is taken back: otherwise cells would
		// name layers whose heights were not read.
		m_byNumWater = 0;
		TraceError("CTerrainImpl::LoadWaterMap - %s FILE DATA SIZE(rest %d != need %d) ERROR", c_szFileName, int(uSize) - 7,
		           int(uCells + 4 * size_t(byCount)));
		return false;
	}
	kReader.Read(m_abyWaterMap, sizeof(m_abyWaterMap));
	const bool bShort = uSize == uShort && byCount != 0;
	for (int i = 0; i < byCount; ++i)
	{
		if (bShort)
		{
			uint16_t w = 0;
			kReader.ReadU16(&w);
			// Widened without sign, so a 16-bit 0xFFFF becomes 65535 and is not mistaken for the
			// -1 of a missing height.
			m_alWaterHeight[i] = int32_t(w);
		}
		else
			kReader.ReadI32(&m_alWaterHeight[i]);
	}
	return kReader.IsOk();
}

// ---------------------------------------------------------------------------------------------
// CTerrain

CTerrain::CTerrain()
{
	// Both image instances live as long as the block: a reset only empties them, and the
	// destructor deletes them.
	m_pkShadowImage  = new CGraphicImageInstance;
	m_pkMiniMapImage = new CGraphicImageInstance;
	__Initialize();
}

CTerrain::~CTerrain()
{
	// Reset empties the two image instances, so it has to run before they are deleted. The calls
	// name their class, which keeps them to this class's own versions during destruction.
	CTerrain::Clear();
	RAW_ReleaseSplats();
	CTerrain::Reset();
	delete m_pkShadowImage;
	delete m_pkMiniMapImage;
}

void CTerrain::SetTextureSet(const ITerrainTextureSet* c_pkSet) { s_c_pkTextureSet = c_pkSet; }
const ITerrainTextureSet* CTerrain::GetTextureSet()             { return s_c_pkTextureSet; }
void CTerrain::SetAlphaA8(bool bA8)                              { s_iAlphaA8 = bA8 ? 1 : 0; }

uint32_t CTerrain::GetTextureCount()
{
	// Without a set the count is 1, and since the splat loop starts at texture 1 no layer is made.
	// The upper cap keeps the index inside the splat and tile count arrays.
	if (!s_c_pkTextureSet)
		return 1;
	return std::min<uint32_t>(s_c_pkTextureSet->GetTextureCount(), MAXTERRAINTEXTURES);
}

void CTerrain::__Initialize()
{
	m_strName.clear();
	// 0xFFFF in both coordinates stands for a block with no place on the map yet. File names and
	// vertex positions are made from them, so they must be set after a reset and before a load.
	m_wX = m_wY = 0xFFFF;
	m_bReady  = false;
	m_bMarked = false;
	for (CTerrainPatch& rkPatch : m_akPatches)
		rkPatch.Clear();
}

void CTerrain::Clear()
{
	delete m_pkMarkedTexture;
	m_pkMarkedTexture = nullptr;
	m_bMarked         = false;
}

void CTerrain::Reset() { __Reset(false); }

// For a block object about to be loaded again: the old maps are left in place, and must not be
// queried until ReadBlockFiles has replaced them.
void CTerrain::ResetForNextBlock() { __Reset(true); }

void CTerrain::__Reset(bool bKeepMaps)
{
	CTerrain::Clear();
	if (bKeepMaps)
		__ReleaseKeepingMaps();
	else
		CTerrainImpl::Clear();
	if (m_pkShadowImage)
		m_pkShadowImage->Destroy();
	if (m_pkMiniMapImage)
		m_pkMiniMapImage->Destroy();
	m_pkOwnerMap = nullptr;
	__Initialize();
}

// Call this after a reset, which zeroes the view radius, and before the height map load: the scale
// goes into the normals and patch vertices, and changing it later does not rebuild them.
void CTerrain::CopySettingFromGlobalSetting(int32_t iViewRadius, float fHeightScale)
{
	m_iViewRadius  = iViewRadius;
	m_fHeightScale = fHeightScale;
}

bool CTerrain::ReadAreaProperty(const char* c_szMapName, uint16_t wX, uint16_t wY, std::string* pstrAreaName)
{
	char szFileName[256];
	// The folder name is x times 1000 plus y in six digits: block (12, 34) is 12034 and gives
	// "012034". A y of 1000 or more would run into the x digits.
	const uint32_t uId = uint32_t(wX) * 1000 + wY;
	std::snprintf(szFileName, sizeof(szFileName), "%s\\%06u\\AreaProperty.txt", c_szMapName ? c_szMapName : "", uId);
	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(szFileName, kMap))
	{
		TraceError("CMapOutdoor::LoadTerrain AreaProperty Read Error\n");
		return false;
	}
	const TTokenVector* c_pvecType = FindTokens(kMap, "scripttype");
	if (!c_pvecType || c_pvecType->empty())
	{
		TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 1\n");
		return false;
	}
	const TTokenVector* c_pvecName = FindTokens(kMap, "areaname");
	if (!c_pvecName || c_pvecName->empty())
	{
		TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 2\n");
		return false;
	}
	if (c_pvecType->front() != "AreaProperty")
	{
		TraceError("CMapOutdoor::LoadTerrain AreaProperty FileFormat Error 3\n");
		return false;
	}
	// The name is written only after every check has passed, so a caller's string is unchanged on
	// failure; null is allowed when only the check is wanted.
	if (pstrAreaName)
		*pstrAreaName = c_pvecName->front();
	return true;
}

// Both halves of the load in one go. The old splats are released first because ReadBlockFiles
// touches no texture and relies on this having been done.
void CTerrain::LoadBlockFiles(const char* c_szMapName, const std::string& c_rstrAreaName)
{
	RAW_ReleaseSplats();
	ReadBlockFiles(c_szMapName);
	FinishBlockFiles(c_szMapName, c_rstrAreaName);
}

namespace
{
	// "MAP\\XXXYYY\\FILE" of the block.
	std::string BlockFileName(const char* c_szMapName, uint16_t wX, uint16_t wY, const char* c_szFile)
	{
		char sz[256];
		std::snprintf(sz, sizeof(sz), "%s\\%06u\\%s", c_szMapName ? c_szMapName : "", uint32_t(wX) * 1000 + wY, c_szFile);
		return std::string(sz);
	}
}

// Fills the maps and patch vertices and makes no texture or device buffer, so it can run off the
// main thread. A file that fails is logged and replaced by its default, and the load goes on: a
// block with no files at all still becomes flat, dry ground.
void CTerrain::ReadBlockFiles(const char* c_szMapName)
{
	const int iX = m_wX, iY = m_wY;
	auto Name = [&](const char* c_szFile) { return BlockFileName(c_szMapName, m_wX, m_wY, c_szFile); };

	{
		const std::string strWater = Name("water.wtr");
		const uint32_t    dwStart  = ElapsedMSec();
		const bool        bWater   = LoadWaterMap(strWater.c_str());
		Tracef("LoadWaterMapFile %s %u\n", strWater.c_str(), ElapsedMSec() - dwStart);
		if (!bWater)
		{
			// ReadWaterMap may have failed before writing anything, which would leave the last
			// block's water here; map, count and heights are put back to no water together.
			std::memset(m_abyWaterMap, 0xFF, sizeof(m_abyWaterMap));
			m_byNumWater = 0;
			std::memset(m_alWaterHeight, 0xFF, sizeof(m_alWaterHeight));
			TraceError("CMapOutdoor::LoadWaterMap LoadWaterMapFile(%s) Failed", strWater.c_str());
			TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadWaterMap ERROR", iX, iY);
		}
	}
	if (!LoadHeightMapAndNormals(Name("height.raw").c_str()))
		TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadHeightMap ERROR", iX, iY);
	if (!LoadAttrMap(Name("attr.atr").c_str()))
		TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadAttrMap ERROR", iX, iY);
	if (!__ReadTilesAndCount(Name("tile.raw").c_str()))
		TraceError(" CMapOutdoor::LoadTerrain(%d, %d) RAW_LoadTileMap ERROR", iX, iY);
	if (!LoadShadowMap(Name("shadowmap.raw").c_str()))
	{
		std::fill(std::begin(m_awShadowMap), std::end(m_awShadowMap), uint16_t(0xFFFF));	// white, as a reset block's
		TraceError(" CMapOutdoor::LoadTerrain(%d, %d) LoadShadowMap ERROR", iX, iY);
	}
	// Has to come after the water and height loads: the patch vertices are built from heights,
	// normals and water layers.
	for (int y = 0; y < TERRAIN_PATCH_COUNT_SIDE; ++y)
		for (int x = 0; x < TERRAIN_PATCH_COUNT_SIDE; ++x)
			__BuildPatchData(x, y);
}

// The second half, for the thread that may use the device. It needs the maps, tile counts and
// patch vertices that ReadBlockFiles left, and sets the ready flag last, once textures and buffers
// have been dealt with.
void CTerrain::FinishBlockFiles(const char* c_szMapName, const std::string& c_rstrAreaName)
{
	LoadShadowTexture(BlockFileName(c_szMapName, m_wX, m_wY, "shadowmap.dds").c_str());
	const uint32_t dwStart = ElapsedMSec();
	RAW_GenerateSplat();
	m_bSplatDirty = false;
	Tracef("CTerrain::RAW_AllocateSplats %u\n", ElapsedMSec() - dwStart);
	LoadMiniMapTexture(BlockFileName(c_szMapName, m_wX, m_wY, "minimap.dds").c_str());

	m_strName = c_rstrAreaName;
	// __BuildPatchData leaves the update flag set, so the flag still marks the patches whose
	// vertices are waiting for a buffer; __BuildPatchBuffers then drops it.
	for (int y = 0; y < TERRAIN_PATCH_COUNT_SIDE; ++y)
		for (int x = 0; x < TERRAIN_PATCH_COUNT_SIDE; ++x)
			if (GetTerrainPatchPtr(x, y)->IsNeedUpdate())
				__BuildPatchBuffers(x, y);
	m_bReady = true;
}

// The normals are computed even when the load fails: the heights are then 0, and the normals must
// become those of flat ground, (0, 0, 127), instead of staying those of the previous block.
bool CTerrain::LoadHeightMapAndNormals(const char* c_szFileName)
{
	const bool     bOk     = LoadHeightMap(c_szFileName);
	const uint32_t dwStart = ElapsedMSec();
	CalculateNormals();
	Tracef("LoadHeightMap::CalculateNormal %u ms\n", ElapsedMSec() - dwStart);
	return bOk;
}

// Row by row, four vertices at a time where the processor has SSE2: the same operations in the
// same order as CalculateNormal (IEEE square root and division are exact in both), so the bytes
// are the same.
void CTerrain::CalculateNormals()
{
	for (int y = 0; y < NORMALMAP_YSIZE; ++y)
	{
		int x = 0;
#if defined(__SSE2__)
		const uint16_t* c_pwRow  = &m_awHeightMap[(y + 1) * HEIGHTMAP_RAW_XSIZE + 1];	// sample of vertex (0, y)
		const uint16_t* c_pwUp   = c_pwRow - HEIGHTMAP_RAW_XSIZE;
		const uint16_t* c_pwDown = c_pwRow + HEIGHTMAP_RAW_XSIZE;
		const __m128    c_kNegScale = _mm_set1_ps(-m_fHeightScale);
		const __m128    c_k127 = _mm_set1_ps(127.0f), c_k160000 = _mm_set1_ps(160000.0f), c_k400 = _mm_set1_ps(400.0f);
		// Loads exactly four samples, 8 bytes at any alignment, and widens them without sign
		// before the conversion to float, so heights above 32767 stay positive.
		auto Heights = [](const uint16_t* c_pw) {
			__m128i k;
			std::memcpy(&k, c_pw, 8);
			return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_loadl_epi64(&k), _mm_setzero_si128()));
		};
		// SSE2 has no floor, so the value is truncated and corrected: where the truncated number
		// is above the input, the comparison yields all one bits, which is -1 as an integer. -2.5
		// truncates to -2, which is above it, and becomes -3.
		auto Floor = [](__m128 v) {
			const __m128i c_kTruncated = _mm_cvttps_epi32(v);
			return _mm_add_epi32(c_kTruncated, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(c_kTruncated), v)));
		};
		// Four normals a step, 12 bytes written. The columns that do not fill a group of four are
		// left to CalculateNormal below, which does the whole row where SSE2 is absent.
		for (; x + 4 <= NORMALMAP_XSIZE; x += 4)
		{
			const __m128 c_kDx = _mm_mul_ps(_mm_sub_ps(Heights(c_pwRow + x - 1), Heights(c_pwRow + x + 1)), c_kNegScale);
			const __m128 c_kDy = _mm_mul_ps(_mm_sub_ps(Heights(c_pwUp + x), Heights(c_pwDown + x)), c_kNegScale);
			const __m128 c_kK  = _mm_div_ps(c_k127, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(c_kDx, c_kDx), _mm_mul_ps(c_kDy, c_kDy)), c_k160000)));
			// Each component lies in -127..127 (|dx|, |dy| and 400 are each at most the root that
			// k scales to 127), so the saturating packs keep every value as the casts did.
			const __m128i c_kZ  = Floor(_mm_mul_ps(c_k400, c_kK));
			// Packing twice, 32 to 16 and then to 8 bits, puts the four x bytes in the first word,
			// the y bytes in the second and the z bytes in the third; the fourth repeats z and is
			// not used.
			const __m128i c_kXY = _mm_packs_epi32(Floor(_mm_mul_ps(c_kDx, c_kK)), Floor(_mm_mul_ps(c_kDy, c_kK)));
			alignas(16) uint32_t adw[4];	// the four x bytes, the four y bytes, the four z bytes
			_mm_store_si128(reinterpret_cast<__m128i*>(adw), _mm_packs_epi16(c_kXY, _mm_packs_epi32(c_kZ, c_kZ)));
			const uint32_t X = adw[0], Y = adw[1], Z = adw[2];
			// Interleaved as x y z of each vertex in turn (little-endian words).
			const uint32_t adwOut[3] = {
				(X & 0xFF) | (Y & 0xFF) << 8 | (Z & 0xFF) << 16 | (X >> 8 & 0xFF) << 24,
				(Y >> 8 & 0xFF) | (Z >> 8 & 0xFF) << 8 | (X >> 16 & 0xFF) << 16 | (Y >> 16 & 0xFF) << 24,
				(Z >> 16 & 0xFF) | (X >> 24) << 8 | (Y >> 24) << 16 | (Z >> 24) << 24,
			};
			std::memcpy(&m_acNormalMap[(y * NORMALMAP_XSIZE + x) * 3], adwOut, sizeof(adwOut));
		}
#endif
		for (; x < NORMALMAP_XSIZE; ++x)
			CalculateNormal(x, y);
	}
}

// The normal from the height differences across two cells, scaled to length 127 and stored as
// three signed bytes. Ground rising 400 units along x gives dx = 400, a root of about 565.7 and k
// of about 0.2245, hence (89, 0, 89). Any change here must be made in the SSE2 path of
// CalculateNormals too, or columns of one row will disagree.
void CTerrain::CalculateNormal(int x, int y)
{
	if (x < 0 || y < 0 || x >= NORMALMAP_XSIZE || y >= NORMALMAP_YSIZE)
		return;
	// Vertex (x, y) is sample (x + 1, y + 1): its four neighbours always exist.
	auto H = [this](int vx, int vy) { return float(m_awHeightMap[(vy + 1) * HEIGHTMAP_RAW_XSIZE + (vx + 1)]); };
	const float s  = m_fHeightScale;
	const float dx = (H(x - 1, y) - H(x + 1, y)) * -s;
	const float dy = (H(x, y - 1) - H(x, y + 1)) * -s;
	// The neighbours lie 400 units apart, two cells of 200, so 400 is the z part and 160000 its
	// square. It also keeps the root at 400 or more, so the division never meets zero.
	const float k  = 127.0f / std::sqrt(dx * dx + dy * dy + 160000.0f);
	int8_t*     pc = &m_acNormalMap[(y * NORMALMAP_XSIZE + x) * 3];
	// x and y are stored as the slope along the map axes. Readers negate x but not y, because the
	// vertices' y is the map's y negated and that already turns the direction.
	pc[0] = int8_t(std::floor(dx * k));
	pc[1] = int8_t(std::floor(dy * k));
	pc[2] = int8_t(std::floor(400.0f * k));
}

// ---- tiles and splats ----

bool CTerrain::RAW_AllocateSplats(const char* c_szTileFileName, bool)
{
	// The old splats go first, since __ReadTilesAndCount touches no texture; then the tiles are
	// read and counted, and the layers are rebuilt even when the file failed.
	RAW_ReleaseSplats();
	const bool     bOk     = __ReadTilesAndCount(c_szTileFileName);
	const uint32_t dwStart = ElapsedMSec();
	RAW_GenerateSplat();
	m_bSplatDirty = false;
	Tracef("CTerrain::RAW_AllocateSplats %u\n", ElapsedMSec() - dwStart);
	return bOk;
}

// The splats were released by the caller (no texture is touched here: this part of a block's
// load may run off the main thread).
bool CTerrain::__ReadTilesAndCount(const char* c_szTileFileName)
{
	const bool bOk = RAW_LoadTileMap(c_szTileFileName);
	// Marks the splats as out of date without rebuilding them: RAW_GenerateSplat does nothing
	// unless this flag is set, and handles only the textures flagged below.
	m_bSplatDirty = true;
	const uint32_t uCount = GetTextureCount();
	for (uint32_t i = 0; i < uCount; ++i)
		m_akSplat[i].dwNeedsUpdate = 1;
	RAW_CountTiles();
	// Tiles that name an entry the texture set does not hold get no layer of their own (the
	// layers of their neighbours still reach under them); a damaged or random tile map says so.
	if (bOk && GetTextureSet())
	{
		uint32_t uForeign = 0;
		for (uint32_t i = uCount; i < MAXTERRAINTEXTURES; ++i)
			uForeign += m_adwTileCount[i];
		if (uForeign > 0)
			TraceError("CTerrain::RAW_AllocateSplats - %s: %u of %d tiles name a texture the texture set does not hold (it has %u); they are left unpainted",
			           c_szTileFileName, uForeign, int(TILEMAP_RAW_BYTES), uCount);
	}
	return bOk;
}

// Every held splat goes, not only those the current texture set counts.
void CTerrain::RAW_ReleaseSplats()
{
	for (uint32_t i = 0; i < MAXTERRAINTEXTURES; ++i)
		__DeleteSplat(i);
	std::memset(m_adwTileCount, 0, sizeof(m_adwTileCount));
	std::memset(m_aadwPatchTileCount, 0, sizeof(m_aadwPatchTileCount));
}

// Assigning a fresh splat clears pointer and flags together, so a second release finds nothing to
// delete. The index must be below MAXTERRAINTEXTURES.
void CTerrain::__DeleteSplat(uint32_t uTexture)
{
	STerrainSplat& rkSplat = m_akSplat[uTexture];
	delete rkSplat.pkTexture;
	rkSplat = STerrainSplat();
}

namespace
{
	// Where a tile map row (or column) counts: its patch row, and the patch row next to it that
	// its first and last lines also reach (-1 for none).
	struct STileReach
	{
		int8_t iPatch;
		int8_t iNeighbour;
	};

	const STileReach* TileReaches()
	{
		static const auto s_akReach = [] {
			std::array<STileReach, TILEMAP_RAW_XSIZE> ak{};
			for (int i = 0; i < TILEMAP_RAW_XSIZE; ++i)
			{
				const int iPatch = ClampInt((i - 1) / 32, 0, 7);
				int       iNeighbour = -1;
				if (i % 32 == 1 && i != 1 && i != 257)
					iNeighbour = ClampInt(iPatch - 1, 0, 7);
				else if (i % 32 == 0 && i != 0 && i != 256)
					iNeighbour = ClampInt(iPatch + 1, 0, 7);
				ak[size_t(i)] = {int8_t(iPatch), int8_t(iNeighbour)};
			}
			return ak;
		}();
		return s_akReach.data();
	}

	// The columns of one reach: [iStart, iEnd) of a tile map row, all with the reach kReach.
	struct STileSpan
	{
		int16_t    iStart, iEnd;
		STileReach kReach;
	};

	// A row's spans of equal reach, in order, made once from the reach table.
	struct STileSpans
	{
		STileSpan ak[TILEMAP_RAW_XSIZE];
		int       iCount = 0;
	};

	// Joins columns with the same reach. The first spans are [0, 32) for patch 0 alone, [32, 33)
	// for patch 0 reaching 1, [33, 34) for patch 1 reaching 0, then [34, 64) for patch 1 alone.
	const STileSpans& TileSpans()
	{
		static const STileSpans s_kSpans = [] {
			STileSpans k{};
			const STileReach* c_pkReach = TileReaches();
			for (int j = 0; j < TILEMAP_RAW_XSIZE;)
			{
				const STileReach c_kCol = c_pkReach[j];
				int iEnd = j + 1;
				while (iEnd < TILEMAP_RAW_XSIZE && c_pkReach[iEnd].iPatch == c_kCol.iPatch && c_pkReach[iEnd].iNeighbour == c_kCol.iNeighbour)
					++iEnd;
				k.ak[k.iCount++] = {int16_t(j), int16_t(iEnd), c_kCol};
				j = iEnd;
			}
			return k;
		}();
		return s_kSpans;
	}
}

// Counts the tiles of each texture for the block and for each patch. A tile at a patch edge counts
// in two patches and one at a patch corner in four, but once in the block's total; so the patch
// counts can add up to more than the total.
void CTerrain::RAW_CountTiles()
{
	static_assert(TILEMAP_RAW_XSIZE == TILEMAP_RAW_YSIZE, "rows and columns share their reach table");
	std::memset(m_adwTileCount, 0, sizeof(m_adwTileCount));
	std::memset(m_aadwPatchTileCount, 0, sizeof(m_aadwPatchTileCount));
	const STileReach* c_pkReach = TileReaches();
	const STileSpans& c_rkSpans = TileSpans();
	// Along a row, equal tiles of one column reach are counted as a run: a map paints whole
	// stretches with one texture. Rows of one row reach that repeat the row before them (whole
	// rectangles are painted) are counted with it, each run times the rows.
	for (int i = 0; i < TILEMAP_RAW_YSIZE;)
	{
		const STileReach c_kRow = c_pkReach[i];
		const uint8_t*   c_pbyTiles = &m_abyTileMap[i * TILEMAP_RAW_XSIZE];
		uint32_t         uRows      = 1;
		// The reach is compared before the bytes, so that a group of rows never crosses a patch
		// edge even where both sides are painted alike.
		while (i + int(uRows) < TILEMAP_RAW_YSIZE && c_pkReach[i + int(uRows)].iPatch == c_kRow.iPatch &&
		       c_pkReach[i + int(uRows)].iNeighbour == c_kRow.iNeighbour &&
		       std::memcmp(c_pbyTiles + uRows * TILEMAP_RAW_XSIZE, c_pbyTiles, TILEMAP_RAW_XSIZE) == 0)
			++uRows;
		i += int(uRows);
		uint32_t (*padwRow)[MAXTERRAINTEXTURES] = &m_aadwPatchTileCount[c_kRow.iPatch * 8];
		uint32_t (*padwNeighbourRow)[MAXTERRAINTEXTURES] = c_kRow.iNeighbour >= 0 ? &m_aadwPatchTileCount[c_kRow.iNeighbour * 8] : nullptr;
		auto Count = [&](uint8_t t, STileReach kCol, uint32_t uRun)
		{
			// A run stands for the whole rectangle below it: 30 equal tiles over 20 equal rows add
			// 600 at once.
			uRun *= uRows;
			padwRow[kCol.iPatch][t] += uRun;
			if (kCol.iNeighbour >= 0)
				padwRow[kCol.iNeighbour][t] += uRun;
			if (padwNeighbourRow)
			{
				padwNeighbourRow[kCol.iPatch][t] += uRun;
				if (kCol.iNeighbour >= 0)
					padwNeighbourRow[kCol.iNeighbour][t] += uRun;
			}
			m_adwTileCount[t] += uRun;
		};
		// The columns of one reach at a time; inside them the runs, eight tiles a step.
		for (int iSpan = 0; iSpan < c_rkSpans.iCount; ++iSpan)
		{
			const STileReach c_kCol = c_rkSpans.ak[iSpan].kReach;
			const int        iEnd   = c_rkSpans.ak[iSpan].iEnd;
			int              j      = c_rkSpans.ak[iSpan].iStart;
			while (j < iEnd)
			{
				const uint8_t  t = c_pbyTiles[j];
				// The tile value repeated in all eight bytes, so one comparison tests eight tiles:
				// value 5 gives 0x0505050505050505. Every byte is the same, so byte order does not
				// matter.
				const uint64_t c_qwEight = uint64_t(t) * 0x0101010101010101ull;
				int            k = j + 1;
				for (uint64_t qw; k + 8 <= iEnd; k += 8)
				{
					std::memcpy(&qw, c_pbyTiles + k, 8);
					if (qw != c_qwEight)
						break;
				}
				// Finds the exact end of the run inside the last eight bytes, or among the fewer
				// than eight tiles left in the span.
				while (k < iEnd && c_pbyTiles[k] == t)
					++k;
				Count(t, c_kCol, uint32_t(k - j));
				j = k;
			}
		}
	}
}

// Marks where a texture's layer is painted: on its own tiles, and on tiles of a higher texture
// number touching one of them, diagonals included. Where tile 3 lies beside tile 5, the mask of 3
// covers both and the mask of 5 only its own tile, so the lower layer runs on under the higher one
// and leaves no gap at the seam.
void CTerrain::RAW_BuildSplatMask(uint32_t uTexture, uint8_t* pbyMask) const
{
	auto Tile = [this](int x, int y) -> uint32_t {
		// Tiles outside the map read as texture 0. RAW_GenerateSplat asks for masks from 1 up, so
		// the outside never matches there.
		if (x < 0 || y < 0 || x >= TILEMAP_RAW_XSIZE || y >= TILEMAP_RAW_YSIZE)
			return 0;
		return m_abyTileMap[y * TILEMAP_RAW_XSIZE + x];
	};
	for (int y = 0; y < TILEMAP_RAW_YSIZE; ++y)
		for (int x = 0; x < TILEMAP_RAW_XSIZE; ++x)
		{
			const uint32_t t = Tile(x, y);
			uint8_t        by = 0;
			if (t == uTexture)
				by = 255;
			else if (t > uTexture)
			{
				for (int dy = -1; dy <= 1 && !by; ++dy)
					for (int dx = -1; dx <= 1; ++dx)
						if ((dx || dy) && Tile(x + dx, y + dy) == uTexture)
						{
							by = 255;
							// Leaves the inner loop; the test of by in the outer loop's condition
							// then ends the search.
							break;
						}
			}
			pbyMask[y * TILEMAP_RAW_XSIZE + x] = by;
		}
}

// Rebuilds the layers flagged as out of date. Texture 0 is left out and has no layer. A texture
// without tiles becomes inactive and costs no texture memory; one whose texture cannot be made
// stays active with a null texture, which GetSplatTexture passes on to its callers.
void CTerrain::RAW_GenerateSplat()
{
	if (!m_bSplatDirty)
		return;
	m_bSplatDirty = false;
	std::vector<uint8_t> vecMask(TILEMAP_RAW_BYTES);
	const uint32_t uCount = GetTextureCount();
	for (uint32_t i = 1; i < uCount; ++i)
	{
		STerrainSplat& rkSplat = m_akSplat[i];
		if (!rkSplat.dwNeedsUpdate)
			continue;
		rkSplat.dwNeedsUpdate = 0;
		delete rkSplat.pkTexture;
		rkSplat.pkTexture = nullptr;
		if (m_adwTileCount[i] == 0)
		{
			rkSplat.dwActive = 0;
			continue;
		}
		rkSplat.dwActive = 1;
		RAW_BuildSplatMask(i, vecMask.data());
		rkSplat.pkTexture = AddTexture32(i, vecMask.data(), TILEMAP_RAW_XSIZE);
	}
}

// Turns a mask into a blurred alpha texture with its smaller levels, stored in the splat, which
// owns it; the returned pointer is for use only. The mask must be at least two wider than the
// texture, because each texel reads a ring of neighbours around its own mask value. The old
// texture is gone before the new one is tried, so a failed creation leaves the layer empty.
CGraphicImageTexture* CTerrain::AddTexture32(uint32_t uTexture, const uint8_t* c_pbyMask, uint32_t uMaskSide)
{
	if (uTexture >= MAXTERRAINTEXTURES || !c_pbyMask || uMaskSide < SPLAT_TEXTURE_SIZE + 2)
		return nullptr;
	STerrainSplat& rkSplat = m_akSplat[uTexture];
	delete rkSplat.pkTexture;
	rkSplat.pkTexture = nullptr;

	const bool bA8 = IsAlphaA8();
	auto* pkTexture = new CGraphicImageTexture;
	if (!pkTexture->CreateLockable(SPLAT_TEXTURE_SIZE, SPLAT_TEXTURE_SIZE, bA8 ? D3DFMT_A8 : D3DFMT_A8R8G8B8, SPLAT_TEXTURE_LEVELS))
	{
		TraceError("CTerrain::AddTexture32 - CreateTexture Error");
		delete pkTexture;
		return nullptr;
	}

	// Level 0: each texel half its own mask value, half the mean of its eight neighbours.
	std::vector<uint8_t> vecLevel(SPLAT_TEXTURE_SIZE * SPLAT_TEXTURE_SIZE);
	for (int y = 0; y < SPLAT_TEXTURE_SIZE; ++y)
		for (int x = 0; x < SPLAT_TEXTURE_SIZE; ++x)
		{
			auto M = [&](int mx, int my) { return uint32_t(c_pbyMask[my * uMaskSide + mx]); };
			const int      cx = x + 1, cy = y + 1;
			// Softens the seams. Along a straight edge a texel inside has five set neighbours:
			// 1275 / 8 = 159, and (159 + 255) / 2 = 207. The one just outside has three: 765 / 8 =
			// 95, and 95 / 2 = 47. Fully covered texels stay at 255.
			const uint32_t uSum = M(cx - 1, cy - 1) + M(cx, cy - 1) + M(cx + 1, cy - 1) + M(cx - 1, cy) + M(cx + 1, cy) +
			                      M(cx - 1, cy + 1) + M(cx, cy + 1) + M(cx + 1, cy + 1);
			vecLevel[y * SPLAT_TEXTURE_SIZE + x] = uint8_t(((uSum >> 3) + M(cx, cy)) >> 1);
		}
	int iSide = SPLAT_TEXTURE_SIZE;
	for (uint32_t uLevel = 0; uLevel < SPLAT_TEXTURE_LEVELS; ++uLevel)
	{
		// Each level is the mean of 2 by 2 texels of the level before, rounded down. The halving
		// comes before the lock, so a level that cannot be locked still feeds the next one.
		if (uLevel > 0)
		{
			const int            iHalf = iSide / 2;
			std::vector<uint8_t> vecNext(size_t(iHalf) * iHalf);
			for (int y = 0; y < iHalf; ++y)
				for (int x = 0; x < iHalf; ++x)
				{
					const uint32_t u = uint32_t(vecLevel[(2 * y) * iSide + 2 * x]) + vecLevel[(2 * y) * iSide + 2 * x + 1] +
					                   vecLevel[(2 * y + 1) * iSide + 2 * x] + vecLevel[(2 * y + 1) * iSide + 2 * x + 1];
					vecNext[y * iHalf + x] = uint8_t(u >> 2);
				}
			vecLevel.swap(vecNext);
			iSide = iHalf;
		}
		int32_t iPitch = 0;
		void*   pvBits = nullptr;
		if (!pkTexture->Lock(&iPitch, &pvBits, uLevel))
			continue;	// a level that cannot be locked is skipped
		uint8_t* pbyRow = static_cast<uint8_t*>(pvBits);
		for (int y = 0; y < iSide; ++y, pbyRow += iPitch)
		{
			// One byte per texel goes over as it is; otherwise the value goes to the top byte,
			// alpha, and the colour stays 0. Rows are placed by the pitch in both cases.
			if (bA8)
				std::memcpy(pbyRow, &vecLevel[size_t(y) * iSide], size_t(iSide));
			else
				for (int x = 0; x < iSide; ++x)
					reinterpret_cast<uint32_t*>(pbyRow)[x] = uint32_t(vecLevel[size_t(y) * iSide + x]) << 24;
		}
		pkTexture->Unlock(uLevel);
	}
	// Filled once: the bridge keeps no CPU copy of the levels after their upload.
	pkTexture->ReleaseCpuCopy();
	rkSplat.pkTexture = pkTexture;
	return pkTexture;
}

CGraphicImageTexture* CTerrain::GetSplatTexture(uint32_t uTexture) const
{
	// Null can mean three things: an index out of range, a texture with no tiles in this block, or
	// a layer whose texture could not be made.
	if (uTexture >= MAXTERRAINTEXTURES || !m_akSplat[uTexture].dwActive)
		return nullptr;
	return m_akSplat[uTexture].pkTexture;
}

// ---- shadow and mini-map ----

bool CTerrain::LoadShadowMap(const char* c_szFileName)
{
	Tracef("LoadShadowMap %s ", c_szFileName);
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	size_t      uSize    = 0;
	if (!ReadPackFile(c_szFileName, kFile, &c_pvData, &uSize))
	{
		TraceError(" CTerrain::LoadShadowMap - %s OPEN ERROR", c_szFileName);
		return false;
	}
	return ReadShadowMap(c_szFileName, c_pvData, uSize);
}

bool CTerrain::ReadShadowMap(const char* c_szFileName, const void* c_pvData, size_t uSize)
{
	const uint32_t dwStart = ElapsedMSec();
	// A wrong size returns without touching the map; it is ReadBlockFiles that then paints it
	// white.
	if (uSize != SHADOWMAP_FILE_BYTES)
	{
		TraceError(" CTerrain::LoadShadowMap - %s SIZE ERROR", c_szFileName);
		return false;
	}
	CByteReader kReader(c_pvData, uSize);
	if (!kReader.Read(m_awShadowMap, sizeof(m_awShadowMap)))
		return false;
	ToHostOrder(m_awShadowMap);
	Tracef("%u ms\n", ElapsedMSec() - dwStart);
	return true;
}

namespace
{
	// Binds the image of the file to the instance; false (and the instance emptied) when the
	// resource is missing or its texture empty.
	bool BindImage(CGraphicImageInstance* pkInstance, const char* c_szFileName)
	{
		// Emptied first, so that each failure below leaves no image of the previous block behind.
		pkInstance->Destroy();
		if (!c_szFileName || !CResourceManager::IsInstance())
			return false;
		// Asks the pack before the resource lookup, so a file that is not there ends here. Without
		// a pack manager the lookup alone decides.
		if (CUldaPackManager::IsInstance() && !CUldaPackManager::Instance().IsExist(c_szFileName))
			return false;
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		if (!pkImage)
			return false;
		pkInstance->SetImage(pkImage);
		const CGraphicTexture* c_pkTexture = pkInstance->GetTexturePointer();
		if (!c_pkTexture || c_pkTexture->IsEmpty())
		{
			pkInstance->Destroy();
			return false;
		}
		return true;
	}
}

// The image drawn for the block's shadow, separate from the raw map that GetShadowMapColor reads.
// A failure is only logged, and the block goes on with an empty image.
void CTerrain::LoadShadowTexture(const char* c_szFileName)
{
	const uint32_t dwStart = ElapsedMSec();
	if (!BindImage(m_pkShadowImage, c_szFileName))
		TraceError(" CTerrain::LoadShadowTexture - ShadowTexture is Empty");
	Tracef("CTerrain::LoadShadowTexture %u ms\n", ElapsedMSec() - dwStart);
}

void CTerrain::LoadMiniMapTexture(const char* c_szFileName)
{
	const uint32_t dwStart = ElapsedMSec();
	if (!BindImage(m_pkMiniMapImage, c_szFileName))
	{
		TraceError(" CTerrain::LoadMiniMapTexture - MiniMapTexture Error");
		return;
	}
	Tracef("CTerrain::LoadMiniMapTexture %u ms\n", ElapsedMSec() - dwStart);
}

const CGraphicTexture* CTerrain::GetShadowTexture() const
{
	return m_pkShadowImage ? m_pkShadowImage->GetTexturePointer() : nullptr;
}

const CGraphicTexture* CTerrain::GetMiniMapTexture() const
{
	return m_pkMiniMapImage ? m_pkMiniMapImage->GetTexturePointer() : nullptr;
}

// ---- queries ----

float CTerrain::GetHeightAt(int32_t x, int32_t y) const
{
	const int32_t a = x - int32_t(m_wX) * TERRAIN_BLOCK_SIZE;
	const int32_t b = y - int32_t(m_wY) * TERRAIN_BLOCK_SIZE;
	if (a < 0 || b < 0 || a > TERRAIN_BLOCK_SIZE || b > TERRAIN_BLOCK_SIZE)
		return 0.0f;
	const int32_t cx = a / TERRAIN_CELL_SIZE, cy = b / TERRAIN_CELL_SIZE;
	const int32_t fx = a % TERRAIN_CELL_SIZE, fy = b % TERRAIN_CELL_SIZE;
	// Limits the index to the last sample: on the far edge the next vertex can fall outside, and
	// there it carries no weight because fx or fy is 0.
	auto H = [this](int32_t ex, int32_t ey) {
		ex = std::min<int32_t>(ex, HEIGHTMAP_RAW_XSIZE - 1);
		ey = std::min<int32_t>(ey, HEIGHTMAP_RAW_YSIZE - 1);
		return float(m_awHeightMap[ey * HEIGHTMAP_RAW_XSIZE + ex]) * m_fHeightScale;
	};
	const float h00 = H(cx + 1, cy + 1), h10 = H(cx + 2, cy + 1), h01 = H(cx + 1, cy + 2), h11 = H(cx + 2, cy + 2);
	// The cell is split along the diagonal from h00 to h11, and 0.005 is 1 / 200. With h00 = 0,
	// h10 = 200, h11 = 400, fx = 100 and fy = 50 the height is 0 + 200 * 100 * 0.005 + 200 * 50 *
	// 0.005 = 150.
	if (fy < fx)
		return h00 + (h10 - h00) * float(fx) * 0.005f + (h11 - h10) * float(fy) * 0.005f;
	return h00 + (h01 - h00) * float(fy) * 0.005f + (h11 - h01) * float(fx) * 0.005f;
}

bool CTerrain::GetNormal(int32_t a, int32_t b, SVector3* pkOut) const
{
	// Brings a position outside the block back into it as if the block repeated: -1 becomes the
	// block size minus 1, and the block size plus 1 becomes 1. The block size itself stays, since
	// the far edge has normals of its own.
	auto Wrap = [](int32_t v) {
		if (v < 0)
			return TERRAIN_BLOCK_SIZE - 1 - ((-v - 1) % TERRAIN_BLOCK_SIZE);
		if (v > TERRAIN_BLOCK_SIZE)
			return (v - TERRAIN_BLOCK_SIZE - 1) % TERRAIN_BLOCK_SIZE + 1;
		return int(v);
	};
	a = Wrap(a);
	b = Wrap(b);
	// Takes the normal at the cell's first corner, without blending between vertices. The factor
	// below is 1 / 127, and x changes sign as it does in the patch vertices.
	const int8_t* c_pc = GetNormalBytes(a / TERRAIN_CELL_SIZE, b / TERRAIN_CELL_SIZE);
	pkOut->x = -float(c_pc[0]) * 0.007874016f;
	pkOut->y = float(c_pc[1]) * 0.007874016f;
	pkOut->z = float(c_pc[2]) * 0.007874016f;
	return true;
}

// Water only where the cell's layer is below the layer count.
bool CTerrain::GetWaterHeight(uint32_t uCellX, uint32_t uCellY, int32_t* plHeight) const
{
	if (uCellX >= WATERMAP_XSIZE || uCellY >= WATERMAP_YSIZE)
		return false;
	const uint8_t byLayer = m_abyWaterMap[uCellY * WATERMAP_XSIZE + uCellX];
	// Covers cells without water too, since 255 is never below a byte count. The caller's height
	// is then left unwritten, so the result must be checked first.
	if (byLayer >= m_byNumWater)
	{
		Tracef("CTerrain::GetWaterHeight (X %u, Y %u) ERROR!\n", uCellX, uCellY);
		return false;
	}
	*plHeight = m_alWaterHeight[byLayer] / 2;
	return true;
}

// Alpha 255 and each 5-bit channel times 8: red from bits 10..14, green 5..9, blue 0..4.
uint32_t CTerrain::GetShadowMapColor(float fLocalX, float fLocalY) const
{
	// Written as a negated test so that a NaN, which fails every comparison, also gets the colour
	// of the outside.
	if (!(fLocalX >= 0.0f && fLocalY >= 0.0f && fLocalX < float(TERRAIN_BLOCK_SIZE) && fLocalY < float(TERRAIN_BLOCK_SIZE)))
		return 0xFFFFFFFF;
	// Spreads the block's 25600 units over texels 0 to 255: 12800 gives 127.5 and so texel 127. A
	// fully lit 0x7FFF comes out as 0xFFF8F8F8, not quite the 0xFFFFFFFF returned outside the
	// block.
	const int tx = ClampInt(int(std::floor(fLocalX * 255.0f / 25600.0f)), 0, 255);
	const int ty = ClampInt(int(std::floor(fLocalY * 255.0f / 25600.0f)), 0, 255);
	const uint32_t w  = m_awShadowMap[ty * SHADOWMAP_XSIZE + tx];
	const uint32_t r5 = (w >> 10) & 31, g5 = (w >> 5) & 31, b5 = w & 31;
	return 0xFF000000u | (r5 * 8) << 16 | (g5 * 8) << 8 | (b5 * 8);
}

bool CTerrain::isAttrOn(int32_t x, int32_t y, uint8_t byFlag) const
{
	if (x < 0 || y < 0 || x > 255 || y > 255)
	{
		TraceError("CTerrain::isAttrOn Coordiante Error! Return false... Input Coord - X : %d, Y : %d ( Limit X : %d, Y : %d)", x, y, 256, 256);
		return false;
	}
	const uint8_t byAttr = m_abyAttrMap[y * ATTRMAP_XSIZE + x];
	// Flags below 16 are tested as bits, and one shared bit is enough. From 16 up the high four
	// bits are compared as a number and the low ones ignored: 0x30 matches an attribute of 0x35
	// but not 0x70. A flag of 0 never matches.
	if (byFlag < 16)
		return (byAttr & byFlag) != 0;
	return (byAttr >> 4) == (byFlag >> 4);
}

bool CTerrain::TestAttribute(float fLocalX, float fLocalY, uint8_t byFlag) const
{
	if (!std::isfinite(fLocalX) || !std::isfinite(fLocalY))
		return false;
	// Rounded down and checked as double before the cast: a huge value would not fit an int32_t,
	// and -0.5 would be cut to 0 and pass as inside. An attribute cell is 100 units wide, so
	// 12345.6 falls in cell 123.
	const double dx = std::floor(double(fLocalX)), dy = std::floor(double(fLocalY));
	if (dx < 0.0 || dy < 0.0 || dx >= double(TERRAIN_BLOCK_SIZE) || dy >= double(TERRAIN_BLOCK_SIZE))
		return false;
	return isAttrOn(int32_t(dx) / 100, int32_t(dy) / 100, byFlag);
}

// ---- patches ----

CTerrainPatch* CTerrain::GetTerrainPatchPtr(int iPatchX, int iPatchY)
{
	// Checked per axis, since a column that is too large would otherwise land in the next row of
	// the array.
	if (iPatchX < 0 || iPatchY < 0 || iPatchX >= TERRAIN_PATCH_COUNT_SIDE || iPatchY >= TERRAIN_PATCH_COUNT_SIDE)
		return nullptr;
	return &m_akPatches[iPatchY * TERRAIN_PATCH_COUNT_SIDE + iPatchX];
}

CTerrainPatch* CTerrain::GetTerrainPatchPtr(int iPatchNum)
{
	if (iPatchNum < 0 || iPatchNum >= TERRAIN_PATCH_PER_BLOCK)
		return nullptr;
	return &m_akPatches[iPatchNum];
}

// Rebuilds the patches marked for update and passes over the others. It makes device buffers, so
// it belongs with FinishBlockFiles on the side that may use the device.
void CTerrain::BuildPatches()
{
	for (int y = 0; y < TERRAIN_PATCH_COUNT_SIDE; ++y)
		for (int x = 0; x < TERRAIN_PATCH_COUNT_SIDE; ++x)
			BuildTerrainPatch(x, y);
}

void CTerrain::BuildTerrainPatch(int iPatchX, int iPatchY)
{
	if (__BuildPatchData(iPatchX, iPatchY))
		__BuildPatchBuffers(iPatchX, iPatchY);
}

namespace
{
	// A normal byte c as the vertex's component: c / 127 (and its negation for x), the same
	// division as each vertex made, made once for the 256 bytes; with the slope class of a z
	// byte (1 for a z below 0.5, 1 << 16 for one from 0.5 below cos 30 degrees, by the same
	// comparisons of the same value), so that a patch sums its classes in one word.
	struct SNormalTable
	{
		float    afPositive[256];
		float    afNegative[256];
		uint32_t auSlope[256];
	};

	enum : uint32_t { SLOPE_STEEP = 1, SLOPE_MEDIUM = 1u << 16 };	// 289 vertices fit in each half

	const SNormalTable& NormalTable()
	{
		static const SNormalTable s_kTable = [] {
			SNormalTable k{};
			for (int i = 0; i < 256; ++i)
			{
				// The table is indexed by the raw byte, which is read back as signed here: 0x7F is
				// 127 and gives 1, 0x81 is -127 and gives -1.
				const float c_f = float(int8_t(uint8_t(i)));
				k.afPositive[i] = c_f / 127.0f;
				k.afNegative[i] = -c_f / 127.0f;
				const float c_fZ = k.afPositive[i];
				// The z of a unit normal is the cosine of the slope, so the limits are 60 and 30
				// degrees. In bytes, 63 is steep, 64 to 109 are medium and 110 is the first flat
				// value (110 / 127 = 0.8661).
				k.auSlope[i] = c_fZ < 0.5f ? SLOPE_STEEP : (c_fZ < 0.8660254f ? SLOPE_MEDIUM : 0u);
			}
			return k;
		}();
		return s_kTable;
	}

	// True when none of the 16 layer bytes names a layer below uCount (255, no water, above all).
	bool IsWaterRowDry(const uint8_t* c_pbyLayers, uint32_t uCount)
	{
		uint64_t qwA, qwB;
		std::memcpy(&qwA, c_pbyLayers, 8);
		std::memcpy(&qwB, c_pbyLayers + 8, 8);
		// Both words are all ones only when all 16 cells are 255, the usual case on dry land;
		// other rows are then checked byte by byte against the layer count. The 16 bytes read here
		// assume TERRAIN_PATCH_SIZE is 16.
		if ((qwA & qwB) == ~0ull)
			return true;
		for (int c = 0; c < TERRAIN_PATCH_SIZE; ++c)
			if (c_pbyLayers[c] < uCount)
				return false;
		return true;
	}
}

// Makes a patch's ground and water vertices, bounds and slope type in memory only, which is why it
// may run off the main thread. False means that no such patch exists or that it is up to date. The
// update flag is left for __BuildPatchBuffers to clear.
bool CTerrain::__BuildPatchData(int iPatchX, int iPatchY)
{
	CTerrainPatch* pkPatch = GetTerrainPatchPtr(iPatchX, iPatchY);
	if (!pkPatch || !pkPatch->IsNeedUpdate())
		return false;
	pkPatch->Clear();
	// A patch is 3200 units wide, 16 cells of 200.
	const float fMinX = float(int32_t(m_wX) * TERRAIN_BLOCK_SIZE + iPatchX * 3200);
	const float fMinY = float(int32_t(m_wY) * TERRAIN_BLOCK_SIZE + iPatchY * 3200);
	const int   iVX0  = iPatchX * TERRAIN_PATCH_SIZE, iVY0 = iPatchY * TERRAIN_PATCH_SIZE;
	const float s     = m_fHeightScale;
	// Vertex (c, r) is sample (c + 1, r + 1) of the height map, which has a border of one sample
	// around the block. A patch has one vertex more than cells on each side, so neighbouring
	// patches repeat the vertices of their shared edge.
	auto VertexZ = [&](int c, int r) {
		return float(m_awHeightMap[(iVY0 + r + 1) * HEIGHTMAP_RAW_XSIZE + (iVX0 + c + 1)]) * s;
	};

	const SNormalTable& c_rkNormal = NormalTable();
	SPatchVertex* pkVertices = pkPatch->EditVertices();
	float afX[TERRAIN_PATCH_VERTEX_SIDE];	// the columns' x, the same in every row
	for (int c = 0; c < TERRAIN_PATCH_VERTEX_SIDE; ++c)
		afX[c] = fMinX + float(c * TERRAIN_CELL_SIZE);
	float    fMinZ = VertexZ(0, 0), fMaxZ = fMinZ;
	uint32_t uSlopes = 0;	// SLOPE_STEEP and SLOPE_MEDIUM counts
	for (int r = 0; r < TERRAIN_PATCH_VERTEX_SIDE; ++r)
	{
		const uint16_t* c_pwHeights = &m_awHeightMap[(iVY0 + r + 1) * HEIGHTMAP_RAW_XSIZE + (iVX0 + 1)];
		const uint8_t*  c_pbyNormal = reinterpret_cast<const uint8_t*>(GetNormalBytes(iVX0, iVY0 + r));
		// The map's y grows in the opposite direction to the vertices' y, so it is negated here
		// and in the water below; the bounds given to the patch keep the map's sign.
		const float     c_fY        = -(fMinY + float(r * TERRAIN_CELL_SIZE));
		SPatchVertex*   pkRow       = pkVertices + r * TERRAIN_PATCH_VERTEX_SIDE;
		for (int c = 0; c < TERRAIN_PATCH_VERTEX_SIDE; ++c, c_pbyNormal += 3)
		{
			const float c_fZ = float(c_pwHeights[c]) * s;
			pkRow[c] = {afX[c], c_fY, c_fZ, c_rkNormal.afNegative[c_pbyNormal[0]], c_rkNormal.afPositive[c_pbyNormal[1]],
			            c_rkNormal.afPositive[c_pbyNormal[2]]};
			uSlopes += c_rkNormal.auSlope[c_pbyNormal[2]];
			fMinZ = std::min(fMinZ, c_fZ);
			fMaxZ = std::max(fMaxZ, c_fZ);
		}
	}
	// Undoes the packed sum: 5 steep and 20 medium vertices make 0x00140005, which leaves 289 - 25
	// = 264 flat ones.
	const uint32_t uSteep = uSlopes & 0xFFFF, uMedium = uSlopes >> 16;
	const uint32_t uFlat = TERRAIN_PATCH_VERTEX_COUNT - uSteep - uMedium;

	// Water: two triangles per cell whose layer is below the layer count and whose depth shows.
	std::vector<SWaterVertex>& vecWater = pkPatch->EditWaterVertices();
	// The depth over which water thickens, 400 units when no limit above 0 is set. This also keeps
	// the division in Alpha away from zero.
	const float D = m_fWaterDepthLimit > 0.0f ? m_fWaterDepthLimit : 400.0f;
	for (int r = 0; r < TERRAIN_PATCH_SIZE; ++r)
	{
		const uint8_t* c_pbyLayers = &m_abyWaterMap[(iVY0 + r) * WATERMAP_XSIZE + iVX0];
		if (IsWaterRowDry(c_pbyLayers, m_byNumWater))
			continue;
		for (int c = 0; c < TERRAIN_PATCH_SIZE; ++c)
		{
			const uint8_t byLayer = c_pbyLayers[c];
			if (byLayer == 255 || byLayer >= m_byNumWater)
				continue;
			const int32_t L = m_alWaterHeight[byLayer];
			if (L == -1)
				continue;
			const float fWaterZ = float(L) * s;
			// Alpha from the water's depth over a vertex, capped at 80 percent of D, so the ground
			// shows through the deepest water. With D = 400 a depth of 100 gives 63, and 320 or
			// more gives 204. Ground above the water gives 0.
			auto Alpha = [&](int cc, int rr) {
				float d = std::min(fWaterZ - VertexZ(cc, rr), D * 0.8f);
				d       = std::max(d, 0.0f);
				return uint32_t(std::floor(d / D * 255.0f));
			};
			const uint32_t a00 = Alpha(c, r), a01 = Alpha(c, r + 1), a10 = Alpha(c + 1, r), a11 = Alpha(c + 1, r + 1);
			// A cell whose four corners are all transparent would draw nothing, so it gets no
			// triangles. One visible corner keeps the cell, and the alpha then fades out at the
			// shore.
			if (!a00 && !a01 && !a10 && !a11)
				continue;
			const float x = fMinX + float(c * TERRAIN_CELL_SIZE), y = fMinY + float(r * TERRAIN_CELL_SIZE);
			auto Col = [](uint32_t a) { return a << 24 | 0xFFFFFF; };
			vecWater.push_back({x, -y, fWaterZ, Col(a00)});
			vecWater.push_back({x, -y - 200.0f, fWaterZ, Col(a01)});
			vecWater.push_back({x + 200.0f, -y, fWaterZ, Col(a10)});
			vecWater.push_back({x + 200.0f, -y, fWaterZ, Col(a10)});
			vecWater.push_back({x, -y - 200.0f, fWaterZ, Col(a01)});
			vecWater.push_back({x + 200.0f, -y - 200.0f, fWaterZ, Col(a11)});
		}
	}

	pkPatch->SetBounds(fMinX, fMinX + 3200.0f, fMinY, fMinY + 3200.0f, fMinZ, fMaxZ);
	// A patch is hill or cliff when steep or medium vertices are at least as many as flat ones;
	// steep must outnumber medium to make it a cliff. Otherwise the type stays as Clear left it:
	// 100 flat, 99 medium and 90 steep vertices change nothing.
	if (std::max(uSteep, uMedium) >= uFlat)
		pkPatch->SetType(uSteep > uMedium ? CTerrainPatch::PATCH_TYPE_CLIFF : CTerrainPatch::PATCH_TYPE_HILL);
	return true;
}

// Copies the vertices made by __BuildPatchData into device buffers, so that must have run first.
// The indices are not checked here and must name a patch of the block. A dry patch gets no water
// buffer.
void CTerrain::__BuildPatchBuffers(int iPatchX, int iPatchY)
{
	CTerrainPatch* pkPatch = GetTerrainPatchPtr(iPatchX, iPatchY);
	pkPatch->BuildVertexBuffer();
	if (!pkPatch->GetWaterVertices().empty())
		pkPatch->BuildWaterVertexBuffer();
	// Cleared last: from here on both build steps pass over this patch until it is marked for
	// update again.
	pkPatch->NeedUpdate(false);
}

// ---- guild-area overlay ----

bool CTerrain::SetMarkedAreaTexture(const uint8_t* c_pbyMask)
{
	delete m_pkMarkedTexture;
	m_pkMarkedTexture = nullptr;
	m_bMarked         = false;
	if (!c_pbyMask)
		return false;
	auto* pkTexture = new CGraphicImageTexture;
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	// A texture that cannot be made or locked leaves the block without a mask.
	if (!pkTexture->CreateLockable(MARKED_AREA_SIZE, MARKED_AREA_SIZE, D3DFMT_A8R8G8B8, 1) || !pkTexture->Lock(&iPitch, &pvBits, 0))
	{
		delete pkTexture;
		return false;
	}
	__CopyAlphaToARGB(c_pbyMask, static_cast<uint32_t*>(pvBits), MARKED_AREA_SIZE, iPitch, MARKED_AREA_SIZE, MARKED_AREA_SIZE);
	pkTexture->Unlock(0);
	// Stored only once it is filled, so the flag and the pointer change together and a marked
	// block has a complete texture.
	m_pkMarkedTexture = pkTexture;
	m_bMarked         = true;
	return true;
}
