#pragma once
// A terrain block: everything that covers one 25600 x 25600 block of the outdoor map (heights
// and their normals, the texture tiles and the splat alpha textures made from them, attributes,
// water layers, the static shadow map and the shadow and mini-map textures) with its 8 x 8
// patches and the guild-area overlay. Every file is read through the pack manager and checked
// against its exact size before a byte is copied.
#include "graphics/GraphicMath.h"
#include "graphics/GraphicBase.h"
#include "world/TerrainPatch.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphicImageInstance;
class CGraphicImageTexture;
class CGraphicTexture;
class CMapOutdoor;

// What a block needs of the map's texture set (entry 0 is the empty texture, real ones start
// at 1); the map's CTextureSet answers it.
class ITerrainTextureSet
{
public:
	virtual ~ITerrainTextureSet() = default;
	virtual uint32_t               GetTextureCount() const                 = 0;
	virtual const CGraphicTexture* GetLayerTexture(uint32_t uIndex) const  = 0;	// null: none
	virtual const SMatrix*         GetLayerMatrix(uint32_t uIndex) const   = 0;	// null: identity
};

enum
{
	TERRAIN_CELL_SIZE      = 200,
	TERRAIN_BLOCK_SIZE     = 25600,	// world units of one block
	TERRAIN_CELLS          = 128,	// cells per block side
	HEIGHTMAP_RAW_XSIZE    = 131,
	HEIGHTMAP_RAW_YSIZE    = 131,
	HEIGHTMAP_RAW_BYTES    = HEIGHTMAP_RAW_XSIZE * HEIGHTMAP_RAW_YSIZE * 2,	// 34322
	NORMALMAP_XSIZE        = 129,
	NORMALMAP_YSIZE        = 129,
	TILEMAP_RAW_XSIZE      = 258,
	TILEMAP_RAW_YSIZE      = 258,
	TILEMAP_RAW_BYTES      = TILEMAP_RAW_XSIZE * TILEMAP_RAW_YSIZE,			// 66564
	ATTRMAP_XSIZE          = 256,
	ATTRMAP_YSIZE          = 256,
	ATTRMAP_MAGIC          = 2634,
	ATTRMAP_FILE_BYTES     = 6 + ATTRMAP_XSIZE * ATTRMAP_YSIZE,				// 65542
	WATERMAP_XSIZE         = 128,
	WATERMAP_YSIZE         = 128,
	WATERMAP_MAGIC         = 5426,
	WATERMAP_HEADER_BYTES  = 7,
	SHADOWMAP_XSIZE        = 256,
	SHADOWMAP_YSIZE        = 256,
	SHADOWMAP_FILE_BYTES   = SHADOWMAP_XSIZE * SHADOWMAP_YSIZE * 2,			// 131072
	MAXTERRAINTEXTURES     = 256,
	MAX_WATER_LAYERS       = 256,
	SPLAT_TEXTURE_SIZE     = 256,
	SPLAT_TEXTURE_LEVELS   = 5,
	MARKED_AREA_SIZE       = 256,
	TERRAIN_PATCH_PER_BLOCK = TERRAIN_PATCH_COUNT_SIDE * TERRAIN_PATCH_COUNT_SIDE,
};

// Attribute bits of a half cell.
enum : uint8_t { TERRAIN_ATTRIBUTE_BLOCK = 1, TERRAIN_ATTRIBUTE_WATER = 2, TERRAIN_ATTRIBUTE_BANPK = 4 };

struct STerrainSplat
{
	uint32_t              dwActive      = 0;	// the block uses this texture index
	uint32_t              dwNeedsUpdate = 0;	// its alpha must be rebuilt
	CGraphicImageTexture* pkTexture     = nullptr;	// owned
};

class CTerrainImpl
{
public:
	CTerrainImpl();
	virtual ~CTerrainImpl();
	CTerrainImpl(const CTerrainImpl&)            = delete;
	CTerrainImpl& operator=(const CTerrainImpl&) = delete;

	// Deletes every splat texture and resets the data: no water layer, heights -1, white shadow.
	virtual void Clear();

	// The readers: each writes its error line and answers false; the maps are left cleared.
	bool LoadHeightMap(const char* c_szFileName);	// "height.raw", exactly 34322 bytes
	bool RAW_LoadTileMap(const char* c_szFileName);	// "tile.raw", exactly 66564 bytes
	bool LoadAttrMap(const char* c_szFileName);		// "attr.atr", magic 2634, 256 x 256
	bool LoadWaterMap(const char* c_szFileName);	// "water.wtr", magic 5426, 128 x 128, 2n or 4n height bytes
	// The same readers over bytes already in memory (the name is for the messages).
	bool ReadHeightMap(const char* c_szFileName, const void* c_pvData, size_t uSize);
	bool ReadTileMap(const char* c_szFileName, const void* c_pvData, size_t uSize);
	bool ReadAttrMap(const char* c_szFileName, const void* c_pvData, size_t uSize);
	bool ReadWaterMap(const char* c_szFileName, const void* c_pvData, size_t uSize);

	float GetHeightScale() const       { return m_fHeightScale; }

	// Raw access for the patch builder, the queries and the tests (x, y within the map's size).
	uint16_t GetHeightMapValue(int x, int y) const   { return m_awHeightMap[y * HEIGHTMAP_RAW_XSIZE + x]; }
	uint8_t  GetTile(int x, int y) const             { return m_abyTileMap[y * TILEMAP_RAW_XSIZE + x]; }
	uint8_t  GetAttribute(int x, int y) const        { return m_abyAttrMap[y * ATTRMAP_XSIZE + x]; }
	uint8_t  GetWaterLayer(int x, int y) const       { return m_abyWaterMap[y * WATERMAP_XSIZE + x]; }
	uint8_t  GetWaterLayerCount() const              { return m_byNumWater; }
	int32_t  GetWaterLayerHeight(int i) const        { return m_alWaterHeight[i]; }
	uint16_t GetShadowMapValue(int x, int y) const   { return m_awShadowMap[y * SHADOWMAP_XSIZE + x]; }
	const int8_t* GetNormalBytes(int x, int y) const { return &m_acNormalMap[(y * NORMALMAP_XSIZE + x) * 3]; }
	uint32_t GetTileCount(int iTexture) const        { return m_adwTileCount[iTexture]; }
	uint32_t GetPatchTileCount(int iPatch, int iTexture) const { return m_aadwPatchTileCount[iPatch][iTexture]; }
	const STerrainSplat& GetSplat(int iTexture) const { return m_akSplat[iTexture]; }

protected:
	void __ClearMaps();	// heights, tiles and attributes zeroed (a failed read leaves nothing half-read)
	// Clear less the maps' fills: the splats released, no water layer (their heights -1), the
	// radius 0; the maps, the normals and the tile counts stay as they are.
	void __ReleaseKeepingMaps();

	uint16_t      m_awHeightMap[HEIGHTMAP_RAW_XSIZE * HEIGHTMAP_RAW_YSIZE];
	uint8_t       m_abyTileMap[TILEMAP_RAW_XSIZE * TILEMAP_RAW_YSIZE];
	uint8_t       m_abyAttrMap[ATTRMAP_XSIZE * ATTRMAP_YSIZE];
	uint8_t       m_abyWaterMap[WATERMAP_XSIZE * WATERMAP_YSIZE];
	int8_t        m_acNormalMap[NORMALMAP_XSIZE * NORMALMAP_YSIZE * 3];
	int32_t       m_iViewRadius  = 0;
	float         m_fHeightScale = 0.0f;
	uint32_t      m_adwTileCount[MAXTERRAINTEXTURES];
	uint32_t      m_aadwPatchTileCount[TERRAIN_PATCH_PER_BLOCK][MAXTERRAINTEXTURES];
	STerrainSplat m_akSplat[MAXTERRAINTEXTURES];
	uint8_t       m_byNumWater = 0;
	int32_t       m_alWaterHeight[MAX_WATER_LAYERS];
	uint16_t      m_awShadowMap[SHADOWMAP_XSIZE * SHADOWMAP_YSIZE];
};

class CTerrain : public CTerrainImpl, public CGraphicBase
{
public:
	CTerrain();
	~CTerrain() override;

	// The texture set shared by every block (null: an empty set of one entry).
	static void                      SetTextureSet(const ITerrainTextureSet* c_pkSet);
	static const ITerrainTextureSet* GetTextureSet();
	static uint32_t                  GetTextureCount();	// entries of the current set, 1 without one
	// Splat alpha textures as 8-bit alpha (true, the default of K4_TERRAIN_A8) or 32-bit.
	static void                      SetAlphaA8(bool bA8);

	void Clear() override;	// the marked-area texture and flag (the block data stays)
	virtual void Reset();	// Clear, CTerrainImpl::Clear, name empty, coordinates 0xFFFF, patches cleared
	// Reset for a terrain that waits for its next block (the map's pool): the same but for the
	// fills of the heights, tiles, attributes, water and shadow maps, the normals and the tile
	// counts, about 0.36 MiB, which ReadBlockFiles writes whole (or clears, a failed read) before
	// anything reads them. What it leaves is for ReadBlockFiles alone.
	void ResetForNextBlock();
	void __Reset(bool bKeepMaps);	// Reset, or with the maps kept for the next block's reads
	virtual void RAW_CountTiles();

	// "%s\\%06u\\AreaProperty.txt": true and the "areaname" token when the file is readable,
	// "scripttype" is "AreaProperty" and "areaname" is present; else its error line and false.
	static bool ReadAreaProperty(const char* c_szMapName, uint16_t wX, uint16_t wY, std::string* pstrAreaName);
	// The seven block files in their order (water, heights with normals, attributes, tiles with
	// splats, shadow texture, shadow map, mini-map texture), each failure logged and passed over;
	// then the name, the 64 patches and the ready flag. The block was reset and placed first.
	// The same as ReadBlockFiles and then FinishBlockFiles, after the splats are released.
	void LoadBlockFiles(const char* c_szMapName, const std::string& c_rstrAreaName);
	// The part of the load that touches no device object nor resource and may run on any
	// thread, one thread per block: the five data files read and checked (water, heights with
	// their normals, attributes, tiles with their counts, the shadow map) and the patches'
	// vertices and water triangles. The block was reset (its splats released) and placed first.
	void ReadBlockFiles(const char* c_szMapName);
	// The rest, on the main thread: the shadow and mini-map textures, the splat textures, the
	// name, the patches' device buffers and the ready flag.
	void FinishBlockFiles(const char* c_szMapName, const std::string& c_rstrAreaName);

	void SetMapOutDoor(CMapOutdoor* pkMap)          { m_pkOwnerMap = pkMap; }
	void SetCoordinate(uint16_t wX, uint16_t wY)    { m_wX = wX; m_wY = wY; }
	void GetCoordinate(uint16_t* pwX, uint16_t* pwY) const { *pwX = m_wX; *pwY = m_wY; }
	uint16_t GetX() const                           { return m_wX; }
	uint16_t GetY() const                           { return m_wY; }
	void CopySettingFromGlobalSetting(int32_t iViewRadius, float fHeightScale);
	void SetName(const std::string& c_rstrName)     { m_strName = c_rstrName; }
	const std::string& GetName() const              { return m_strName; }
	bool IsReady() const                            { return m_bReady; }
	void SetReady(bool bReady)                      { m_bReady = bReady; }

	bool LoadHeightMapAndNormals(const char* c_szFileName);	// false when the file failed; normals in any case
	void CalculateNormal(int x, int y);						// vertex (x, y), 0..128
	void CalculateNormals();
	bool RAW_AllocateSplats(const char* c_szTileFileName, bool bBGLoading);	// false when the tile file failed
	void RAW_ReleaseSplats();
	void RAW_GenerateSplat();
	// The 258 x 258 mask of a texture index (255 under its tiles and the higher tiles beside them).
	void RAW_BuildSplatMask(uint32_t uTexture, uint8_t* pbyMask) const;
	CGraphicImageTexture* AddTexture32(uint32_t uTexture, const uint8_t* c_pbyMask, uint32_t uMaskSide);
	bool LoadShadowMap(const char* c_szFileName);
	bool ReadShadowMap(const char* c_szFileName, const void* c_pvData, size_t uSize);
	void LoadShadowTexture(const char* c_szFileName);
	void LoadMiniMapTexture(const char* c_szFileName);

	// ---- queries (block-local unless named otherwise) ----
	float    GetHeightAt(int32_t x, int32_t y) const;			// world x and |world y|; 0 outside the block
	bool     GetNormal(int32_t x, int32_t y, SVector3* pkOut) const;	// wrapped into the block
	bool     GetWaterHeight(uint32_t uCellX, uint32_t uCellY, int32_t* plHeight) const;
	uint32_t GetShadowMapColor(float fLocalX, float fLocalY) const;	// 0xFFFFFFFF outside the block
	bool     isAttrOn(int32_t x, int32_t y, uint8_t byFlag) const;	// attribute cell, 0..255
	bool     TestAttribute(float fLocalX, float fLocalY, uint8_t byFlag) const;	// floored to 100-unit cells

	// ---- patches ----
	void BuildTerrainPatch(int iPatchX, int iPatchY);	// only when the patch needs an update
	void BuildPatches();
	CTerrainPatch* GetTerrainPatchPtr(int iPatchX, int iPatchY);
	CTerrainPatch* GetTerrainPatchPtr(int iPatchNum);

	// ---- textures ----
	CGraphicImageTexture*  GetSplatTexture(uint32_t uTexture) const;	// null: none on this block
	const CGraphicTexture* GetShadowTexture() const;
	const CGraphicTexture* GetMiniMapTexture() const;

	// ---- guild-area overlay ----
	// A 256 x 256 texel mask (one byte per 100 units) becomes the block's marked texture.
	bool SetMarkedAreaTexture(const uint8_t* c_pbyMask);
	bool IsMarked() const                          { return m_bMarked; }
	CGraphicImageTexture* GetMarkedAreaTexture() const { return m_pkMarkedTexture; }

private:
	void __Initialize();
	void __DeleteSplat(uint32_t uTexture);
	bool __ReadTilesAndCount(const char* c_szTileFileName);	// the tile map, its counts, the splats marked
	bool __BuildPatchData(int iPatchX, int iPatchY);		// vertices and water; false: no update needed
	void __BuildPatchBuffers(int iPatchX, int iPatchY);		// their device buffers; the update done

	std::string            m_strName;
	uint16_t               m_wX = 0xFFFF, m_wY = 0xFFFF;
	bool                   m_bReady = false;
	bool                   m_bSplatDirty = false;
	CGraphicImageInstance* m_pkShadowImage  = nullptr;
	CGraphicImageInstance* m_pkMiniMapImage = nullptr;
	CMapOutdoor*           m_pkOwnerMap     = nullptr;
	float                  m_fWaterDepthLimit = 400.0f;
	CTerrainPatch          m_akPatches[TERRAIN_PATCH_PER_BLOCK];
	bool                   m_bMarked         = false;
	CGraphicImageTexture*  m_pkMarkedTexture = nullptr;
};

// The texel of __CopyAlphaToARGB: each alpha byte b becomes the 32-bit texel b << 24.
void __CopyAlphaToARGB(const uint8_t* c_pbySource, uint32_t* pdwDest, int iSourceStep, int iDestPitch, int iWidth, int iHeight);
