/*
 * Streams an outdoor map around a moving position. Load reads the settings, prepares the terrain
 * pass and runs a first Update; Update finds the block under the position, loads what its 3 x 3
 * window lacks, points nine slots at those blocks and refreshes the visible patches. Rendering and
 * the height and attribute queries go through the slots, which borrow their pointers: two live
 * lists and two delete lists own the blocks. Far blocks move to the delete lists and go later,
 * terrains back to a process-wide store. Settings must be read before blocks load.
 */
#include "world/MapOutdoor.h"

#include "base/Debug.h"
#include "base/LogText.h"
#include "base/MappedFile.h"
#include "base/MultipleTextData.h"
#include "base/Profiler.h"
#include "base/ResourceManager.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "effect/EffectManager.h"
#include "effect/EffectThreadPool.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicRenderTargetTexture.h"
#include "graphics/RangeTester.h"
#include "graphics/StateManager.h"
#include "world/Area.h"
#include "world/EnvironmentData.h"
#include "world/MonsterAreaInfo.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/Terrain.h"
#include "world/TerrainPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
	const char c_szWhiteTexture[]        = "d:/vesk work/special/white.dds";
	// The global data folder in its one spelling: a loose file lies under it on a disk that tells
	// cases apart (the archives find either).
	const char c_szBlockerAlphaTexture[] = "d:/vesk work/special/PCBlockerAlpha.dds";
	const char c_szEnvironmentFolder[]   = "d:/vesk work/environment/";
	// Stands for "no object under this point". It goes through std::max against the terrain
	// height, so the terrain wins wherever it lies above -25000.
	const float c_fNoObjectHeight        = -25000.0f;
	// The highest terrain height a map may give: the world refuses positions beyond 2e9.
	constexpr double MAX_TERRAIN_HEIGHT  = 2.0e9;

	// The terrain blocks of every map. A block goes back reset for its next block
	// (__DeleteTerrain: its maps are left for that block's reads to overwrite), so the blocks
	// of the next map (a change of map makes a new map object) take the ones the last left,
	// with their fixed arrays and patch vertices as they are, instead of new ones made and
	// cleared; up to KEEP wait between maps (a 3 x 3 window and a crossing), the rest are
	// deleted, and those left at the process's end with the store.
	class CTerrainStore
	{
	public:
		enum { KEEP = 12 };

		CTerrainStore() = default;
		// The store owns raw pointers and deletes them at its end, so a copy would delete the same
		// terrains twice.
		CTerrainStore(const CTerrainStore&)            = delete;
		CTerrainStore& operator=(const CTerrainStore&) = delete;
		~CTerrainStore()
		{
			for (CTerrain* pkTerrain : m_vecFree)
				delete pkTerrain;
		}

		// The caller owns the terrain until it calls Free. Neither method takes a lock, so
		// __LoadBlocks calls both outside its parallel step.
		CTerrain* Alloc()	// the most recently freed terrain, or a new one
		{
			if (m_vecFree.empty())
				return new CTerrain;
			CTerrain* pkTerrain = m_vecFree.back();
			m_vecFree.pop_back();
			return pkTerrain;
		}

		void Free(CTerrain* pkTerrain)	// reset already; null is ignored
		{
			if (!pkTerrain)
				return;
			// With KEEP at 12, the twelfth waiting terrain is still stored and a thirteenth is
			// deleted at once.
			if (m_vecFree.size() < KEEP)
				m_vecFree.push_back(pkTerrain);
			else
				delete pkTerrain;
		}

	private:
		// Terrains waiting for reuse, owned by the store and taken from the back. One that is in
		// use by a map is not in here.
		std::vector<CTerrain*> m_vecFree;
	};

	CTerrainStore& TerrainPool()
	{
		// Made at the first call and shared by each map object of the process, which is how a new
		// map gets the terrains of the one before.
		static CTerrainStore s_kPool;
		return s_kPool;
	}

	// Guards the push of a loaded terrain into a map's live list. File reading stays outside it,
	// so the lock is held briefly.
	std::mutex& TerrainListLock()
	{
		static std::mutex s_kLock;
		return s_kLock;
	}

	// The clock and timer of the delayed deletion belong to the process, not to one map object.
	// With no clock set, GarbageNow falls back to ElapsedMSec.
	CMapOutdoor::TClock s_pfnGarbageClock  = nullptr;
	bool                s_bGarbageTimerSet = false;
	uint32_t            s_dwLastGarbageMS  = 0;

	uint32_t GarbageNow() { return s_pfnGarbageClock ? s_pfnGarbageClock() : ElapsedMSec(); }

	// Tells whether a name begins with the folder followed by a slash of either kind. Just the
	// name is lowered, so c_szFolder must be given in lower case. For "textureset",
	// "TextureSet/a.txt" matches, while "textureset2\a.txt" does not, because '2' stands where the
	// slash must be.
	bool StartsWithFolder(const std::string& c_rstrName, const char* c_szFolder)
	{
		const size_t c_uLen = std::char_traits<char>::length(c_szFolder);
		// A name no longer than the folder has no slash after it; leaving here also keeps the read
		// of c_rstrName[c_uLen] below inside the string.
		if (c_rstrName.size() <= c_uLen)
			return false;
		for (size_t i = 0; i < c_uLen; ++i)
		{
			char c = c_rstrName[i];
			if (c >= 'A' && c <= 'Z')
				c = char(c - 'A' + 'a');
			if (c != c_szFolder[i])
				return false;
		}
		return c_rstrName[c_uLen] == '\\' || c_rstrName[c_uLen] == '/';
	}

	std::string BlockFolder(const std::string& c_rstrMap, uint16_t wX, uint16_t wY)
	{
		char sz[16];
		// The folder name is X * 1000 + Y in at least six digits: block (2, 13) gives 2013, so
		// "002013". Y must stay below 1000, or two blocks would share a name.
		std::snprintf(sz, sizeof(sz), "%06u", unsigned(wX) * 1000u + unsigned(wY));
		return c_rstrMap + "\\" + sz + "\\";
	}
}

// The texture set as the terrain blocks see it: entry textures and matrices by index.
class CMapOutdoor::CTerrainTextureSetView : public ITerrainTextureSet
{
public:
	// Binds a reference and reads nothing yet. The view must not outlive the set, which is why the
	// map holds both and its destructor unhooks the view from CTerrain.
	explicit CTerrainTextureSetView(const CTextureSet& c_rkSet) : m_rkSet(c_rkSet) {}
	uint32_t               GetTextureCount() const override { return m_rkSet.GetTextureCount(); }
	const CGraphicTexture* GetLayerTexture(uint32_t uIndex) const override { return m_rkSet.GetTexture(uIndex).pkTexture; }
	const SMatrix*         GetLayerMatrix(uint32_t uIndex) const override { return &m_rkSet.GetTexture(uIndex).kTransform; }

private:
	const CTextureSet& m_rkSet;
};

// Makes the helpers that last as long as the map, then sets the starting state through Initialize,
// which already needs the terrain pass made in the initializer list.
CMapOutdoor::CMapOutdoor()
	: m_pkTerrainPass(std::make_unique<CTerrainPass>()), m_pkTerrainTextureSet(std::make_unique<CTerrainTextureSetView>(m_kTextureSet))
{
	m_pkWhiteTexture        = std::make_unique<CGraphicImageInstance>();
	m_pkBlockerAlphaTexture = std::make_unique<CGraphicImageInstance>();
	if (CGraphicImage* pkImage = CGraphicImage::Find(c_szWhiteTexture))
		m_pkWhiteTexture->SetImage(pkImage);
	if (CGraphicImage* pkImage = CGraphicImage::Find(c_szBlockerAlphaTexture))
		m_pkBlockerAlphaTexture->SetImage(pkImage);
	CMapOutdoor::Initialize();
}

// Releases the blocks first, then the static pointers and pools that the blocks may still have
// needed.
CMapOutdoor::~CMapOutdoor()
{
	CMapOutdoor::Destroy();
	// The static pointers are cleared just when they still name this map's set. Another map may
	// have put its own there since, and that one must stay.
	if (CTerrain::GetTextureSet() == m_pkTerrainTextureSet.get())
		CTerrain::SetTextureSet(nullptr);
	if (GetCurrentTextureSet() == &m_kTextureSet)
		SetCurrentTextureSet(nullptr);
	// The infos go back to their pool before the pool itself is destroyed.
	ClearMonsterAreaInfo();
	m_kPool_kMonsterAreaInfo.Destroy();
	__ReleaseWaterTextures();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void CMapOutdoor::Clear()
{
	__ReleaseWaterTextures();
	// Destroy has to run first: Initialize empties the block lists without deleting what they
	// hold, so the other order would lose the blocks.
	Destroy();
	Initialize();
}

// Sets the state of a map with nothing loaded. It clears the lists and slots without freeing
// blocks, so it may run only when they are empty or after Destroy. The water textures are left
// alone.
bool CMapOutdoor::Initialize()
{
	std::fill(std::begin(m_pTerrain), std::end(m_pTerrain), nullptr);
	std::fill(std::begin(m_pArea), std::end(m_pArea), nullptr);
	m_lViewRadius    = 0;
	m_fHeightScale   = 0.0f;
	m_wTerrainCountX = m_wTerrainCountY = 0;
	// -1 means no block yet. Update tests the previous coordinates for it and then loads the
	// window whatever the position is.
	m_sCurCoordX = m_sCurCoordY = -1;
	m_sPrevCoordX = m_sPrevCoordY = -1;
	m_lCurCoordStartX = m_lCurCoordStartY = 0;
	m_lCenterX = m_lCenterY = -1;
	m_pkTerrainPass->Initialize();
	m_bSettingTerrainVisible = false;
	m_kVec_pkTerrain.clear();
	m_kVec_pkTerrainDelete.clear();
	m_kVec_pkArea.clear();
	m_kVec_pkAreaDelete.clear();
	MatrixIdentity(&m_kMatWorldForCommonUse);
	__InitializeShadowParams();
	__ResetVisibleParts();
	m_lBaseX = m_lBaseY = 0;
	m_strEnvironmentFileName.clear();
	m_bTransparentTree = true;
	CMapBase::Clear();
	__DestroyMapEffects();
	m_bDungeonMap = m_bEnablePortal = false;
	m_bEnableHeightCache = false;
	m_kTreeEnvironment   = STreeEnvironment();
	return true;
}

// Gives up what the map has loaded but leaves the coordinates, counts and settings as they are;
// Initialize resets those. It may run on an empty map, as Load does for a new one.
bool CMapOutdoor::Destroy()
{
	m_bDungeonMap = m_bEnablePortal = false;
	ClearXMasTreePosition();
	__DestroySpecialTree();
	DestroyTerrain();
	// The areas are handed back through CArea::Delete here, before CArea::DestroySystem further
	// down closes what they share.
	DestroyArea();
	m_pkTerrainPass->Destroy();
	ReleaseShadowTexture();
	m_kVec_pkShadowReceiver.clear();
	m_kVec_pkPCBlocker.clear();
	CArea::DestroySystem();
	m_kVec_kGuildArea.clear();
	if (CSpeedTreeForestDirectX8::IsInstance())
		CSpeedTreeForestDirectX8::Instance().Clear();
	__DeleteOneGarbageBlock(1);
	return true;
}

void CMapOutdoor::__InitializeShadowParams()
{
	static const float sc_afStart[15] = {0, 0, 0, 0, 0, 0, 0, 0, -0.001f, 0, 0, 0, -7.0f, 0.5f, 0};
	std::copy(std::begin(sc_afStart), std::end(sc_afStart), m_afShadowParams);
}

// Fills the frame list from files numbered from 1, so 05.dds becomes entry 4. The old frames are
// released first, which lets a second load replace the list instead of adding to it.
void CMapOutdoor::__LoadWaterTextures()
{
	__ReleaseWaterTextures();
	// A missing frame keeps its place in the animation (the water pass shows the frame before
	// it); one line names the first missing file and how many are missing.
	int  iMissing = 0;
	char szFirstMissing[64] = "";
	for (int i = 1; i <= WATER_TEXTURE_COUNT; ++i)
	{
		char szName[64];
		std::snprintf(szName, sizeof(szName), "d:/vesk work/special/water/%02d.dds", i);
		auto pkInstance = std::make_unique<CGraphicImageInstance>();
		// The file is looked up before Find, so a missing one is counted here and its entry stays
		// an instance without an image. Without a resource manager the check is skipped and Find
		// is asked directly.
		if (CResourceManager::IsInstance() && !CResourceManager::Instance().IsFileExist(szName))
		{
			if (iMissing++ == 0)
				std::snprintf(szFirstMissing, sizeof(szFirstMissing), "%s", szName);
		}
		else if (CGraphicImage* pkImage = CGraphicImage::Find(szName))
			pkInstance->SetImage(pkImage);
		// Pushed for a missing file too: skipping it would shift the later frames down by one.
		m_vecWaterTexture.push_back(std::move(pkInstance));
	}
	if (iMissing > 0)
		TraceError("CMapOutdoor: the water texture %s is missing (%d of %d missing); the water shows the frame before a missing one",
		           szFirstMissing, iMissing, int(WATER_TEXTURE_COUNT));
}

void CMapOutdoor::__ReleaseWaterTextures()
{
	for (auto& rpkInstance : m_vecWaterTexture)
		rpkInstance->Destroy();
	m_vecWaterTexture.clear();
}

// ---------------------------------------------------------------------------------------------
// Settings

bool CMapOutdoor::SetTerrainCount(int32_t lCountX, int32_t lCountY)
{
	// Both counts are checked before either is stored, so a refused size leaves the former pair
	// whole.
	if (lCountX < 1 || lCountX > MAX_TERRAIN_COUNT || lCountY < 1 || lCountY > MAX_TERRAIN_COUNT)
		return false;
	m_wTerrainCountX = uint16_t(lCountX);
	m_wTerrainCountY = uint16_t(lCountY);
	return true;
}

bool CMapOutdoor::LoadSetting(const char* c_szFileName)
{
	TTokenVectorMap kMap;
	if (!LoadMultipleTextData(c_szFileName, kMap))
	{
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LoadMultipleTextData", c_szFileName);
		return false;
	}
	return ReadSetting(kMap, c_szFileName);
}

// Checks the settings and stores them in the map. A missing required key, a wrong script type, a
// bad view radius or a texture set that does not load ends the read with false; other bad values
// are logged or replaced and the read goes on. Values stored before such an end stay stored.
bool CMapOutdoor::ReadSetting(const TTokenVectorMap& kMap, const char* c_szFileName)
{
	static const char* const sc_aszRequired[] = {"scripttype", "viewradius", "cellscale", "heightscale", "mapsize", "textureset"};
	// After this loop the pointers FindTokens returns for these keys can be dereferenced without a
	// test. A key may still have no values, so each read below checks for an empty list.
	for (const char* c_szKey : sc_aszRequired)
		if (!FindTokens(kMap, c_szKey))
		{
			TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - FIND '%s' - FAILED", c_szFileName, c_szKey);
			return false;
		}

	const TTokenVector& c_rkScriptType = *FindTokens(kMap, "scripttype");
	if (c_rkScriptType.empty() || c_rkScriptType.front() != "MapSetting")
	{
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - Resourse Type ERROR", c_szFileName);
		return false;
	}

	// A radius outside 1..256 is refused before anything is stored: the patch proxy table and
	// the quadtree are sized by it.
	const TTokenVector& c_rkRadius = *FindTokens(kMap, "viewradius");
	int iViewRadius = 0;
	// A missing or unreadable number becomes 0, so the one test below covers it together with zero
	// and negative radii.
	if (c_rkRadius.empty() || !ParseTokenInt(c_rkRadius.front(), &iViewRadius))
		iViewRadius = 0;
	if (iViewRadius <= 0)
	{
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS IS NOT GREATER THAN 0", c_szFileName);
		return false;
	}
	if (iViewRadius > MAX_VIEW_RADIUS)
	{
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - VIEWRADIUS(%d) IS GREATER THAN %d", c_szFileName, iViewRadius, int(MAX_VIEW_RADIUS));
		return false;
	}
	m_lViewRadius = iViewRadius;

	// The cell is always CELLSCALE units: another value is named, and the map goes on without it.
	const TTokenVector& c_rkCellScale = *FindTokens(kMap, "cellscale");
	if (!c_rkCellScale.empty())
	{
		const char* c_szCell = c_rkCellScale.front().c_str();
		char* pszEnd = nullptr;
		const double c_dCell = std::strtod(c_szCell, &pszEnd);
		// The whole token must be a number equal to CELLSCALE. pszEnd at the start means nothing
		// was read, and a character left at pszEnd means text follows the number. Values are
		// compared, not spellings, so a trailing ".0" passes.
		if (pszEnd == c_szCell || *pszEnd != '\0' || c_dCell != double(CELLSCALE))
			TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - CELLSCALE %s IS NOT %d, the cell stays %d units", c_szFileName,
			           QuoteOutsideText(c_rkCellScale.front()).c_str(), int(CELLSCALE), int(CELLSCALE));
	}

	const TTokenVector& c_rkHeightScale = *FindTokens(kMap, "heightscale");
	// atof yields 0 for text that is no number, which gives a flat map. It can also yield NaN or
	// infinity, hence the finite test that follows. The size test allows a scale of 30518, whose
	// top height is 30518 * 65535 = 1,999,997,130, and refuses 30519, which passes 2e9.
	m_fHeightScale = c_rkHeightScale.empty() ? 0.0f : float(std::atof(c_rkHeightScale.front().c_str()));
	if (!std::isfinite(m_fHeightScale))
	{
		// A NaN or infinite scale would reach every terrain vertex and transform.
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - HEIGHTSCALE %s IS NOT A FINITE NUMBER, 0 used", c_szFileName,
		           QuoteOutsideText(c_rkHeightScale.front()).c_str());
		m_fHeightScale = 0.0f;
	}
	else if (std::fabs(double(m_fHeightScale)) * 65535.0 > MAX_TERRAIN_HEIGHT)
	{
		// The largest height of the map's 16-bit height values must stay a position the world takes.
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - HEIGHTSCALE %s MAKES HEIGHTS BEYOND %.0f, 0 used", c_szFileName,
		           QuoteOutsideText(c_rkHeightScale.front()).c_str(), MAX_TERRAIN_HEIGHT);
		m_fHeightScale = 0.0f;
	}

	const TTokenVector& c_rkMapSize = *FindTokens(kMap, "mapsize");
	int aiSize[2] = {0, 0};
	// Both numbers must parse before SetTerrainCount is tried. On failure the counts stay as they
	// were, which is 0 x 0 on a freshly initialized map, and Update then loads no blocks.
	const bool c_bSizeRead = c_rkMapSize.size() >= 2 && ParseTokenInt(c_rkMapSize[0], &aiSize[0]) && ParseTokenInt(c_rkMapSize[1], &aiSize[1]);
	if (!c_bSizeRead || !SetTerrainCount(aiSize[0], aiSize[1]))
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - MAPSIZE(%d, %d) IS NOT IN 1..256, kept (%u, %u)", c_szFileName, aiSize[0], aiSize[1],
		           unsigned(m_wTerrainCountX), unsigned(m_wTerrainCountY));

	// One patch width spans 1.0 in texture coordinates. The texture set and the matrices below
	// take this value, so it is set before them.
	m_fTerrainTexCoordBase = 1.0f / float(PATCH_XSIZE);

	// Without the key the terrain shows. With the key it shows for a nonzero number; an empty
	// value or plain text counts as 0 and hides it.
	if (const TTokenVector* c_pkVisible = FindTokens(kMap, "terrainvisible"))
		m_bSettingTerrainVisible = !c_pkVisible->empty() && std::atoi(c_pkVisible->front().c_str()) != 0;
	else
		m_bSettingTerrainVisible = true;

	if (const TTokenVector* c_pkBase = FindTokens(kMap, "baseposition"); c_pkBase && c_pkBase->size() >= 2)
		SetBaseXY(std::atoi((*c_pkBase)[0].c_str()), std::atoi((*c_pkBase)[1].c_str()));

	// The decoration tree's place is the map's own: without the key no tree is placed.
	ClearXMasTreePosition();
	if (const TTokenVector* c_pkTree = FindTokens(kMap, "xmastreeposition"))
	{
		float afPos[3] = {0.0f, 0.0f, 0.0f};
		bool  bRead    = c_pkTree->size() >= 3;
		for (size_t i = 0; bRead && i < 3; ++i)
		{
			char* pszEnd = nullptr;
			afPos[i] = std::strtof((*c_pkTree)[i].c_str(), &pszEnd);
			// The token must be one finite number to its end: "12a" stops at the 'a', an empty
			// token leaves pszEnd at the start, and strtof accepts "inf" and "nan", which isfinite
			// turns down. One bad number rejects all three.
			bRead    = pszEnd && *pszEnd == '\0' && pszEnd != (*c_pkTree)[i].c_str() && std::isfinite(afPos[i]);
		}
		if (bRead)
			SetXMasTreePosition(SVector3(afPos[0], afPos[1], afPos[2]));
		else
			TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - XMASTREEPOSITION needs three numbers", c_szFileName);
	}

	const TTokenVector& c_rkTextureSet = *FindTokens(kMap, "textureset");
	std::string strTextureSet = c_rkTextureSet.empty() ? std::string() : c_rkTextureSet.front();
	// The setting may name the file with or without its folder: "a.txt" becomes
	// "textureset\a.txt", while "TextureSet\a.txt" is kept as written.
	if (!StartsWithFolder(strTextureSet, "textureset"))
		strTextureSet = "textureset\\" + strTextureSet;
	if (!m_kTextureSet.Load(strTextureSet.c_str(), m_fTerrainTexCoordBase))
	{
		TraceError("MapOutdoor::LoadSetting(c_szFileName=%s) - LOAD TEXTURE SET(%s) ERROR", c_szFileName, strTextureSet.c_str());
		return false;
	}
	// Both static pointers are set before Load runs its first Update, so the blocks loaded there
	// find this map's textures.
	SetCurrentTextureSet(&m_kTextureSet);
	CTerrain::SetTextureSet(m_pkTerrainTextureSet.get());

	// Without the key the stored name is left as it is; Load picks a default when that name is
	// empty.
	if (const TTokenVector* c_pkEnvironment = FindTokens(kMap, "environment"))
	{
		if (c_pkEnvironment->empty())
			TraceError("CMapOutdoor::LoadSetting(c_szFileName=%s) - Failed to load environment data\n", c_szFileName);
		else
			m_strEnvironmentFileName = c_pkEnvironment->front();
	}

	m_fWaterTexCoordBase = 0.00125f;

	const float T = m_fTerrainTexCoordBase;
	// 2 * 16 / 256 is 1/8, so this scale equals the T / 8 of the static shadow matrix below. What
	// differs is the offset of 4.6 * T on both axes.
	MatrixScaling(&m_kMatSplatAlpha, 2.0f * T * 16.0f / 256.0f, -(2.0f * T * 16.0f / 256.0f), 0.0f);
	m_kMatSplatAlpha.m[3][0] = 4.6f * T;
	m_kMatSplatAlpha.m[3][1] = 4.6f * T;
	MatrixScaling(&m_kMatStaticShadow, T / 8.0f, -T / 8.0f, 0.0f);
	// Render targets sample as on Direct3D here: their coordinates do not start at the bottom.
	const float s = -1.0f;
	// Maps a square of 2550 units centred on the origin to 0..1. With the 0.5 offset below, x =
	// 1275 gives 0.5 + 0.5 = 1 and x = -1275 gives 0; y is flipped, so y = 1275 gives 0.
	MatrixScaling(&m_kMatDynamicShadowScale, 1.0f / 2550.0f, s / 2550.0f, 1.0f);
	m_kMatDynamicShadowScale.m[3][0] = 0.5f;
	m_kMatDynamicShadowScale.m[3][1] = 0.5f;
	// At least 1, so the divisions below hold even while the screen size is still zero.
	const float c_fWidth  = float(std::max<int32_t>(1, ms_iWidth));
	const float c_fHeight = float(std::max<int32_t>(1, ms_iHeight));
	// Turns pixels measured from the screen centre into 0..1: at a width of 800, x = 400 gives 0.5
	// + 0.5 = 1. The minus sign flips y.
	MatrixScaling(&m_kMatScreenSpace, 1.0f / c_fWidth, -1.0f / c_fHeight, 1.0f);
	m_kMatScreenSpace.m[3][0] = 0.5f;
	m_kMatScreenSpace.m[3][1] = 0.5f;
	m_pkTerrainPass->SetShadowMatrices(m_kMatSplatAlpha, m_kMatStaticShadow);
	return true;
}

// ---------------------------------------------------------------------------------------------
// Load

bool CMapOutdoor::Load(float x, float y, float z)
{
	// Blocks of an earlier load go first, since the new settings may change the map size, the
	// height scale and the textures they were made with.
	Destroy();

	const std::string c_strSetting = GetDataFolder() + "\\Setting.txt";
	// A failed read is logged and the load continues with the values that are stored at that
	// point.
	if (!LoadSetting(c_strSetting.c_str()))
		TraceError("CMapOutdoor::Load : LoadSetting(%s) Failed", c_strSetting.c_str());

	if (!__LoadMonsterAreaInfo())
		TraceError("CMapOutdoor::Load - LoadMonsterAreaInfo ERROR");

	// The proxy list is sized by the radius just read, and both it and the quadtree must stand
	// before Update below asks the pass for visible patches.
	m_pkTerrainPass->CreatePatchProxyList(m_lViewRadius);
	m_pkTerrainPass->BuildQuadTree();
	__LoadWaterTextures();
	CreateCharacterShadowTexture();
	// Patch indices inside the map start at 0, so -1 makes the coming Update see a new centre and
	// refresh the patches.
	m_lCenterX = m_lCenterY = -1;
	if (CSpeedTreeForestDirectX8::IsInstance())
	{
		// The trees' two vertex programs, made once through the renderer, then the tree light.
		CSpeedTreeForestDirectX8& rkForest = CSpeedTreeForestDirectX8::Instance();
		// Made again only if either shader is missing; a later map finds both and skips this.
		if (!CSpeedTreeForestDirectX8::GetBranchShader() || !CSpeedTreeForestDirectX8::GetLeafShader())
			rkForest.SetShaders(CreateBranchVertexShader(), CreateLeafVertexShader());
		rkForest.SetupLights();
	}

	Update(x, y, z);
	// Update leaves the height cache switched on. This empties it and switches it off until the
	// next Update, so heights asked for during loading are not kept.
	__ClearHeightCache();

	// The environment: the map folder's own file, else the shared folder's; without a name the
	// map's last two characters name it (a shorter map name names it whole).
	m_strEnvironmentDataName.clear();
	if (!m_strEnvironmentFileName.empty())
	{
		const std::string c_strOwn = m_strName + "\\" + m_strEnvironmentFileName;
		// The map's own file is chosen only if the pack manager finds it; otherwise the name stays
		// empty and the shared folder is used below.
		if (CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(c_strOwn.c_str()))
			m_strEnvironmentDataName = c_strOwn;
	}
	if (m_strEnvironmentDataName.empty())
	{
		m_strEnvironmentDataName = std::string(c_szEnvironmentFolder) + m_strEnvironmentFileName;
		// A map named "map_a1" gets "a1.msenv" in the shared folder, and one named "x" gets
		// "x.msenv". The size test keeps the subtraction from going below zero.
		if (m_strEnvironmentFileName.empty())
			m_strEnvironmentDataName += (m_strName.size() < 2 ? m_strName : m_strName.substr(m_strName.size() - 2)) + ".msenv";
	}
	return true;
}

// ---------------------------------------------------------------------------------------------
// Blocks

bool CMapOutdoor::GetTerrainNumFromCoord(int32_t lBlockX, int32_t lBlockY, uint8_t* pbyTerrainNum) const
{
	// The nine slots run row by row around the current block: slot = dy * 3 + dx + 4. The current
	// block itself is 4, its neighbour at dx = 1 is 5, and the one at dx = -1, dy = -1 is 0.
	const int32_t c_lDX = lBlockX - m_sCurCoordX;
	const int32_t c_lDY = lBlockY - m_sCurCoordY;
	// Only the window's neighbours have a slot: a wider delta would alias another slot.
	if (c_lDX < -1 || c_lDX > 1 || c_lDY < -1 || c_lDY > 1)
	{
		*pbyTerrainNum = 0xFF;
		return false;
	}
	*pbyTerrainNum = uint8_t(c_lDY * 3 + c_lDX + 4);
	return true;
}

bool CMapOutdoor::GetTerrainNumFromPosition(float fx, float fy, uint8_t* pbyTerrainNum) const
{
	// Floor sends -0.5 to -1, which is refused below; a plain cast would make it 0 and place it in
	// the first block.
	const int32_t c_lX = int32_t(std::floor(fx));
	// World Y may come with either sign while blocks count upward from 0, so the sign is dropped.
	const int32_t c_lY = int32_t(std::floor(std::fabs(fy)));
	if (c_lX < 0)
	{
		*pbyTerrainNum = 0xFF;
		return false;
	}
	return GetTerrainNumFromCoord(c_lX / TERRAIN_XSIZE, c_lY / TERRAIN_XSIZE, pbyTerrainNum);
}

bool CMapOutdoor::GetTerrainPointer(uint8_t byTerrainNum, CTerrain** ppkTerrain) const
{
	*ppkTerrain = byTerrainNum < AROUND_AREA_NUM ? m_pTerrain[byTerrainNum] : nullptr;
	// A number outside the slots, such as the 0xFF of a failed lookup, gives null just like an
	// empty slot, so callers need one test.
	return *ppkTerrain != nullptr;
}

bool CMapOutdoor::GetAreaPointer(uint8_t byAreaNum, CArea** ppkArea) const
{
	*ppkArea = byAreaNum < AROUND_AREA_NUM ? m_pArea[byAreaNum] : nullptr;
	return *ppkArea != nullptr;
}

// Searches the live list rather than the slots. Blocks outside the window remain there until
// __CollectFarBlocks moves them, so stepping back over a border finds them without reading files
// again.
bool CMapOutdoor::isTerrainLoaded(uint16_t wX, uint16_t wY) const
{
	for (CTerrain* pkTerrain : m_kVec_pkTerrain)
	{
		uint16_t x, y;
		pkTerrain->GetCoordinate(&x, &y);
		if (x == wX && y == wY)
			return true;
	}
	return false;
}

bool CMapOutdoor::isAreaLoaded(uint16_t wX, uint16_t wY) const
{
	for (CArea* pkArea : m_kVec_pkArea)
	{
		uint16_t x, y;
		pkArea->GetCoordinate(&x, &y);
		if (x == wX && y == wY)
			return true;
	}
	return false;
}

// The pool's terrains come back to it reset for their next block (__DeleteTerrain) or new,
// which is the same state for a block's load (it writes or clears every map before reading
// one): one from Alloc is not reset again.
bool CMapOutdoor::LoadTerrain(uint16_t wBlockX, uint16_t wBlockY, uint16_t, uint16_t)
{
	// A block already in the live list counts as success; a second copy would put two terrains on
	// the same coordinates.
	if (isTerrainLoaded(wBlockX, wBlockY))
		return true;
	const uint32_t c_dwStart = ElapsedMSec();
	std::string strAreaName;
	// Read before a terrain is taken from the store, so a block without a property leaves nothing
	// to give back.
	if (!CTerrain::ReadAreaProperty(GetDataFolder().c_str(), wBlockX, wBlockY, &strAreaName))
		return false;

	CTerrain* pkTerrain = TerrainPool().Alloc();
	pkTerrain->SetMapOutDoor(this);
	pkTerrain->SetCoordinate(wBlockX, wBlockY);
	pkTerrain->CopySettingFromGlobalSetting(m_lViewRadius, m_fHeightScale);
	pkTerrain->LoadBlockFiles(GetDataFolder().c_str(), strAreaName);
	Tracef("CMapOutdoor::LoadTerrain %u\n", ElapsedMSec() - c_dwStart);

	// The terrain enters the live list only when its files are in, so the list holds finished
	// blocks.
	std::lock_guard<std::mutex> kGuard(TerrainListLock());
	m_kVec_pkTerrain.push_back(pkTerrain);
	return true;
}

// Loads the missing blocks of an inclusive range in three steps: terrains are taken and set up
// here one by one, their files are read in parallel, then they are finished and listed in row
// order, where the areas load too.
void CMapOutdoor::__LoadBlocks(int32_t lMinX, int32_t lMaxX, int32_t lMinY, int32_t lMaxY, uint16_t wCellX, uint16_t wCellY)
{
	const uint32_t c_dwStart = ElapsedMSec();
	m_vecTerrainLoads.clear();
	for (int32_t r = lMinY; r <= lMaxY; ++r)
		for (int32_t c = lMinX; c <= lMaxX; ++c)
			if (!isTerrainLoaded(uint16_t(c), uint16_t(r)))
			{
				// The list may move its entries while it grows, so this reference is used just
				// within the turn. The parallel step starts when the list has its final size.
				STerrainLoad& rkLoad = m_vecTerrainLoads.emplace_back();
				rkLoad.wX        = uint16_t(c);
				rkLoad.wY        = uint16_t(r);
				rkLoad.pkTerrain = TerrainPool().Alloc();	// reset (see LoadTerrain)
				rkLoad.pkTerrain->SetMapOutDoor(this);
				rkLoad.pkTerrain->SetCoordinate(rkLoad.wX, rkLoad.wY);
				rkLoad.pkTerrain->CopySettingFromGlobalSetting(m_lViewRadius, m_fHeightScale);
			}
	// Each block's own files into its own terrain: nothing shared is written (the pack manager
	// and the error log take their own locks).
	const std::string c_strFolder = GetDataFolder();
	// Each index touches its own entry and terrain. The loop below reads the results, so it
	// depends on this call returning after the last index is done.
	EffectParallelForEach(m_vecTerrainLoads.size(), [&](size_t i) {
		STerrainLoad& rkLoad = m_vecTerrainLoads[i];
		rkLoad.bProperty = CTerrain::ReadAreaProperty(c_strFolder.c_str(), rkLoad.wX, rkLoad.wY, &rkLoad.strAreaName);
		if (rkLoad.bProperty)
			rkLoad.pkTerrain->ReadBlockFiles(c_strFolder.c_str());
	});

	size_t uNext = 0;
	for (int32_t r = lMinY; r <= lMaxY; ++r)
		for (int32_t c = lMinX; c <= lMaxX; ++c)
		{
			// Both loops walk rows and columns in the same order, so one cursor is enough. If
			// columns 1 to 3 are wanted and 2 is already loaded, the list holds 1 and 3: at column
			// 2 the cursor waits on 3.
			if (uNext < m_vecTerrainLoads.size() && m_vecTerrainLoads[uNext].wX == c && m_vecTerrainLoads[uNext].wY == r)
			{
				STerrainLoad& rkLoad = m_vecTerrainLoads[uNext++];
				if (rkLoad.bProperty)
				{
					rkLoad.pkTerrain->FinishBlockFiles(c_strFolder.c_str(), rkLoad.strAreaName);
					std::lock_guard<std::mutex> kGuard(TerrainListLock());
					m_kVec_pkTerrain.push_back(rkLoad.pkTerrain);
				}
				else
				{
					// Untouched but for its place: it goes back as it came.
					rkLoad.pkTerrain->SetMapOutDoor(nullptr);
					rkLoad.pkTerrain->SetCoordinate(0xFFFF, 0xFFFF);
					TerrainPool().Free(rkLoad.pkTerrain);
				}
				// The live list or the store holds the terrain now. This list stays a member until
				// the next call, so it must not keep a pointer it no longer owns.
				rkLoad.pkTerrain = nullptr;
			}
			// Called for each block of the range, also where the terrain was already there or has
			// no property; LoadArea itself skips areas that are loaded.
			LoadArea(uint16_t(c), uint16_t(r), wCellX, wCellY);
		}
	Tracef("CMapOutdoor::__LoadBlocks %zu terrains %u\n", m_vecTerrainLoads.size(), ElapsedMSec() - c_dwStart);
}

bool CMapOutdoor::LoadArea(uint16_t wBlockX, uint16_t wBlockY, uint16_t, uint16_t)
{
	if (isAreaLoaded(wBlockX, wBlockY))
		return true;
	CArea* pkArea = CArea::New();
	pkArea->SetMapOutDoor(this);
	// The map and the coordinates are set before Load, so the area knows its place while it reads
	// its files.
	pkArea->SetCoordinate(wBlockX, wBlockY);
	pkArea->Load(BlockFolder(GetDataFolder(), wBlockX, wBlockY).c_str());
	m_kVec_pkArea.push_back(pkArea);
	// EnablePortal reaches just the areas in the slots, and this one has none yet, so it takes the
	// map's current flag here.
	pkArea->EnablePortal(m_bEnablePortal);
	// Counts real loads: an area that was already there returns above.
	++m_dwAreaLoadCount;
	return true;
}

void CMapOutdoor::__DeleteTerrain(CTerrain* pkTerrain)
{
	// Alloc hands terrains out without resetting them, so the reset has to happen before the
	// terrain goes back.
	pkTerrain->ResetForNextBlock();
	TerrainPool().Free(pkTerrain);
}

// The rendered-object list may name the area's objects: it goes with them.
void CMapOutdoor::__DeleteArea(CArea* pkArea)
{
	m_kRenderedObjects.Reset();
	CArea::Delete(pkArea);
}

// The live and the delete list own their terrains, and a terrain moves from one to the other
// without staying in both, so each is released once. The slots borrow theirs and are just nulled.
void CMapOutdoor::DestroyTerrain()
{
	for (CTerrain* pkTerrain : m_kVec_pkTerrain)
		__DeleteTerrain(pkTerrain);
	for (CTerrain* pkTerrain : m_kVec_pkTerrainDelete)
		__DeleteTerrain(pkTerrain);
	m_kVec_pkTerrain.clear();
	m_kVec_pkTerrainDelete.clear();
	std::fill(std::begin(m_pTerrain), std::end(m_pTerrain), nullptr);
}

// Works as DestroyTerrain does, for the areas; the slots are nulled last so that they do not point
// at deleted ones.
void CMapOutdoor::DestroyArea()
{
	for (CArea* pkArea : m_kVec_pkArea)
		__DeleteArea(pkArea);
	for (CArea* pkArea : m_kVec_pkAreaDelete)
		__DeleteArea(pkArea);
	m_kVec_pkArea.clear();
	m_kVec_pkAreaDelete.clear();
	std::fill(std::begin(m_pArea), std::end(m_pArea), nullptr);
}

// Rebuilds the nine slots from the live lists after the current block has changed. Blocks outside
// the window, clipped to the map, get no slot though they may still be loaded. At block (0, 0)
// slots 0, 1, 2, 3 and 6 stay null, and block (1, 0) goes to 0 * 3 + 1 + 4 = 5.
void CMapOutdoor::__AssignBlockPointers()
{
	// Runs while the slots still hold their former pointers, before they are cleared.
	OnPreAssignBlockPointers();
	std::fill(std::begin(m_pTerrain), std::end(m_pTerrain), nullptr);
	std::fill(std::begin(m_pArea), std::end(m_pArea), nullptr);
	const int32_t c_lMinX = std::max<int32_t>(m_sCurCoordX - 1, 0);
	const int32_t c_lMaxX = std::min<int32_t>(m_sCurCoordX + 1, int32_t(m_wTerrainCountX) - 1);
	const int32_t c_lMinY = std::max<int32_t>(m_sCurCoordY - 1, 0);
	const int32_t c_lMaxY = std::min<int32_t>(m_sCurCoordY + 1, int32_t(m_wTerrainCountY) - 1);
	// The unsigned coordinates are widened to int for these tests, so an unset 0xFFFF compares as
	// 65535 and falls outside.
	auto Inside = [&](uint16_t x, uint16_t y) { return x >= c_lMinX && x <= c_lMaxX && y >= c_lMinY && y <= c_lMaxY; };
	for (CTerrain* pkTerrain : m_kVec_pkTerrain)
	{
		uint16_t x, y;
		pkTerrain->GetCoordinate(&x, &y);
		if (Inside(x, y))
			m_pTerrain[(y - m_sCurCoordY) * 3 + (x - m_sCurCoordX) + 4] = pkTerrain;
	}
	for (CArea* pkArea : m_kVec_pkArea)
	{
		uint16_t x, y;
		pkArea->GetCoordinate(&x, &y);
		if (Inside(x, y))
			m_pArea[(y - m_sCurCoordY) * 3 + (x - m_sCurCoordX) + 4] = pkArea;
	}
}

// ---------------------------------------------------------------------------------------------
// Streaming

void CMapOutdoor::SetGarbageClock(TClock pfnClock) { s_pfnGarbageClock = pfnClock; }

// The next deletion attempt then starts the wait anew from its own time.
void CMapOutdoor::ResetGarbageTimer() { s_bGarbageTimerSet = false; }

// Does its work in stages of falling cost: block loading when the block changes, patch refresh
// when the patch changes, and the wind, one garbage step, shadows and sky on each call.
bool CMapOutdoor::Update(float fX, float fY, float fZ)
{
	m_afLastPosition[0] = fX;
	m_afLastPosition[1] = fY;
	m_afLastPosition[2] = fZ;
	const uint32_t c_dwStart = ElapsedMSec();

	const int32_t c_lX = int32_t(std::floor(fX));
	const int32_t c_lY = int32_t(std::floor(std::fabs(fY)));
	const int32_t c_lMaxX = std::max<int32_t>(int32_t(m_wTerrainCountX) - 1, 0);
	const int32_t c_lMaxY = std::max<int32_t>(int32_t(m_wTerrainCountY) - 1, 0);
	// A position off the map is held to the nearest border block, so the current block is a valid
	// one whenever the map has a size.
	const int16_t c_sBlockX = int16_t(std::clamp<int32_t>(c_lX / TERRAIN_XSIZE, 0, c_lMaxX));
	const int16_t c_sBlockY = int16_t(std::clamp<int32_t>(c_lY / TERRAIN_XSIZE, 0, c_lMaxY));

	// On the first update the previous block is set to the current one, so it does not remain -1
	// and later updates can compare blocks.
	const bool c_bHasPrevious = m_sPrevCoordX != -1 && m_sPrevCoordY != -1;
	if (!c_bHasPrevious || c_sBlockX != m_sCurCoordX || c_sBlockY != m_sCurCoordY)
	{
		if (c_bHasPrevious)
		{
			m_sPrevCoordX = m_sCurCoordX;
			m_sPrevCoordY = m_sCurCoordY;
		}
		else
		{
			m_sPrevCoordX = c_sBlockX;
			m_sPrevCoordY = c_sBlockY;
		}
		m_sCurCoordX      = c_sBlockX;
		m_sCurCoordY      = c_sBlockY;
		m_lCurCoordStartX = c_sBlockX * TERRAIN_XSIZE;
		m_lCurCoordStartY = c_sBlockY * TERRAIN_XSIZE;

		if (m_wTerrainCountX > 0 && m_wTerrainCountY > 0)
		{
			// Clamped because the block was: for a position beyond the border, the offset from the
			// block's start can be negative or past its last cell.
			const uint16_t c_wCellX = uint16_t(std::clamp<int32_t>((c_lX - m_lCurCoordStartX) / CELLSCALE, 0, TERRAIN_SIZE - 1));
			const uint16_t c_wCellY = uint16_t(std::clamp<int32_t>((c_lY - m_lCurCoordStartY) / CELLSCALE, 0, TERRAIN_SIZE - 1));
			__LoadBlocks(std::max(c_sBlockX - 1, 0), std::min<int32_t>(c_sBlockX + 1, c_lMaxX), std::max(c_sBlockY - 1, 0),
			             std::min<int32_t>(c_sBlockY + 1, c_lMaxY), c_wCellX, c_wCellY);
		}
		__AssignBlockPointers();
		// Patch centres are relative to the block, so the same numbers in a new block mean another
		// place. Spoiling one of the pair is enough, as the test below takes either difference.
		m_lCenterX = -1;
		Tracef("Update::Load spent %u ms\n", ElapsedMSec() - c_dwStart);
	}

	__UpdateTreeWind();
	__UpdateGarbage();

	const int32_t c_lCenterX = (c_lX - m_lCurCoordStartX) / PATCH_XSIZE;
	const int32_t c_lCenterY = (c_lY - m_lCurCoordStartY) / PATCH_XSIZE;
	if (c_lCenterX != m_lCenterX || c_lCenterY != m_lCenterY)
	{
		m_lCenterX = c_lCenterX;
		m_lCenterY = c_lCenterY;
		// Built after the slots are assigned, so the pass sees the blocks of the new window.
		const STerrainWindow c_kWindow{m_pTerrain, uint16_t(m_sCurCoordX), uint16_t(m_sCurCoordY), m_wTerrainCountX, m_wTerrainCountY};
		// A patch index times TERRAIN_PATCHSIZE is the first cell of that patch within the current
		// block.
		m_pkTerrainPass->UpdateVisiblePatches(c_lCenterX * TERRAIN_PATCHSIZE, c_lCenterY * TERRAIN_PATCHSIZE, c_kWindow);
		__CollectFarBlocks(c_lCenterX * TERRAIN_PATCHSIZE, c_lCenterY * TERRAIN_PATCHSIZE);
	}

	__UpdateShadowReceiversAndBlockers(SVector3(fX, fY, fZ));	// the areas update there too
	// Heights may be cached from here on, as the blocks around the position are in place.
	m_bEnableHeightCache = true;
	m_SkyBox.Update();
	return true;
}

void CMapOutdoor::UpdateAreas()
{
	for (CArea* pkArea : m_pArea)
		if (pkArea)
			pkArea->Update();
}

void CMapOutdoor::UpdateAroundAmbience(float fX, float fY, float fZ)
{
	// Like UpdateAreas, this walks the slots, so loaded areas outside the window are left out and
	// empty slots are skipped.
	for (CArea* pkArea : m_pArea)
		if (pkArea)
			pkArea->UpdateAroundAmbience(fX, fY, fZ);
}

void CMapOutdoor::__CollectFarBlocks(int32_t lCellX, int32_t lCellY)
{
	// While both lists are below the limit, distant blocks are kept for a possible return. One
	// list reaching it is enough to collect from both.
	if (m_kVec_pkTerrain.size() < COLLECT_FAR_MIN && m_kVec_pkArea.size() < COLLECT_FAR_MIN)
		return;
	// Blocks still waiting from the last collection go now, so the delete lists hold one batch at
	// a time.
	__FlushGarbage();

	// The side is picked by the half of the block the player is in. In block 5 at cell 40, blocks
	// from 7 on are far, while block 3 stays, being on the side the player is close to.
	const bool c_bEast  = lCellX <= 64;	// far blocks lie east of the player, else west
	const bool c_bSouth = lCellY <= 64;
	// Being far on one axis is enough. The limits lie outside the 3 x 3 window, so a block that
	// sits in a slot is not moved to a delete list.
	auto IsFar = [&](uint16_t x, uint16_t y) {
		if (c_bEast ? x > m_sCurCoordX + 1 : x < m_sCurCoordX - 1)
			return true;
		return c_bSouth ? y > m_sCurCoordY + 1 : y < m_sCurCoordY - 1;
	};

	// Sorting into a new list and swapping keeps the remaining blocks in order and avoids erasing
	// during the walk.
	TTerrainPtrVector vecKeptTerrain;
	for (CTerrain* pkTerrain : m_kVec_pkTerrain)
	{
		uint16_t x, y;
		pkTerrain->GetCoordinate(&x, &y);
		(IsFar(x, y) ? m_kVec_pkTerrainDelete : vecKeptTerrain).push_back(pkTerrain);
	}
	m_kVec_pkTerrain.swap(vecKeptTerrain);

	TAreaPtrVector vecKeptArea;
	for (CArea* pkArea : m_kVec_pkArea)
	{
		uint16_t x, y;
		pkArea->GetCoordinate(&x, &y);
		(IsFar(x, y) ? m_kVec_pkAreaDelete : vecKeptArea).push_back(pkArea);
	}
	m_kVec_pkArea.swap(vecKeptArea);
}

// Deletes the waiting blocks in one go, where __DeleteOneGarbageBlock spreads them over time.
void CMapOutdoor::__FlushGarbage()
{
	for (CTerrain* pkTerrain : m_kVec_pkTerrainDelete)
		__DeleteTerrain(pkTerrain);
	m_kVec_pkTerrainDelete.clear();
	for (CArea* pkArea : m_kVec_pkAreaDelete)
		__DeleteArea(pkArea);
	m_kVec_pkAreaDelete.clear();
}

// Deletes at most one waiting block per call once the period has passed, terrains before areas and
// the longest waiting first. A period of 0 means GARBAGE_PERIOD_MS.
void CMapOutdoor::__DeleteOneGarbageBlock(uint32_t dwPeriodMS)
{
	const uint32_t c_dwPeriod = dwPeriodMS == 0 ? uint32_t(GARBAGE_PERIOD_MS) : dwPeriodMS;
	const uint32_t c_dwNow    = GarbageNow();
	// The first call only starts the timer: no time has passed yet, so the test below returns.
	if (!s_bGarbageTimerSet)
	{
		s_bGarbageTimerSet = true;
		s_dwLastGarbageMS  = c_dwNow;
	}
	// Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
	// it gives 32.
	if (c_dwNow - s_dwLastGarbageMS <= c_dwPeriod)
		return;
	if (!m_kVec_pkTerrainDelete.empty())
	{
		__DeleteTerrain(m_kVec_pkTerrainDelete.front());
		m_kVec_pkTerrainDelete.erase(m_kVec_pkTerrainDelete.begin());
		// Restarted only after a deletion and read anew, so the time the deletion took does not
		// count towards the next wait. With nothing waiting the timer runs on.
		s_dwLastGarbageMS = GarbageNow();
		Tracef("Delete Terrain \n");
	}
	else if (!m_kVec_pkAreaDelete.empty())
	{
		__DeleteArea(m_kVec_pkAreaDelete.front());
		m_kVec_pkAreaDelete.erase(m_kVec_pkAreaDelete.begin());
		s_dwLastGarbageMS = GarbageNow();
		Tracef("Delete Area \n");
	}
}

// ---------------------------------------------------------------------------------------------
// Queries

float CMapOutdoor::GetTerrainHeight(float fx, float fy)
{
	// The range test that follows is negated as a whole: comparisons with NaN are false, so a NaN
	// in either coordinate ends there as well.
	const float c_fY = std::fabs(fy);
	// A coordinate outside the int range, or not a number (scripts pass anything), is off every
	// map: converting it would be undefined.
	if (!(fx >= 0.0f && fx < 2147483648.0f && c_fY < 2147483648.0f))
		return 0.0f;
	const int32_t c_lX = int32_t(std::floor(fx));
	const int32_t c_lY = int32_t(std::floor(c_fY));
	if (c_lX < 0)
		return 0.0f;
	uint8_t byNum;
	CTerrain* pkTerrain;
	// A point outside the window, or in a block that did not load, has height 0.
	if (!GetTerrainNumFromCoord(c_lX / TERRAIN_XSIZE, c_lY / TERRAIN_XSIZE, &byNum) || !GetTerrainPointer(byNum, &pkTerrain))
		return 0.0f;
	// Takes the coordinates on the whole map, not those within the block.
	return pkTerrain->GetHeightAt(c_lX, c_lY);
}

bool CMapOutdoor::GetTerrainHeight(int32_t x, int32_t y, float* pfHeight)
{
	*pfHeight = GetTerrainHeight(float(x), float(y));
	// Also true for a point without terrain, where the height is 0, so the result does not tell
	// the two apart.
	return true;
}

// The higher of the terrain and the objects at a point, or the terrain alone on a dungeon map. The
// object test works with negative Y, so fy is to be given as a positive value.
float CMapOutdoor::GetHeight(float fx, float fy)
{
	const float c_fTerrainHeight = GetTerrainHeight(fx, fy);
	if (m_bDungeonMap || !CCullingManager::IsInstance())
		return c_fTerrainHeight;
	FGetObjectHeight kHeight(fx, -fy);
	RangeTester<FGetObjectHeight> kTester(&kHeight);
	CCullingManager::Instance().PointTest2d(SVector3(fx, -fy, c_fTerrainHeight), &kTester);
	const float c_fObjectHeight = kHeight.m_bHeightFound ? kHeight.m_fReturnHeight : c_fNoObjectHeight;
	return std::max(c_fObjectHeight, c_fTerrainHeight);
}

// Like GetHeight, but keeps results per tile of 16 x 16 units. The first point asked for in a tile
// sets the answer for the rest of it, so results are coarser than those of GetHeight.
float CMapOutdoor::GetCacheHeight(float fX, float fY)
{
	const int32_t c_lX = int32_t(fX);
	const int32_t c_lY = int32_t(fY);
	const bool c_bCached = m_bEnableHeightCache && c_lX >= 0 && c_lY >= 0 && c_lX < HEIGHT_CACHE_RANGE && c_lY < HEIGHT_CACHE_RANGE;
	uint32_t dwKey = 0;
	std::vector<std::pair<uint32_t, float>>* pkBucket = nullptr;
	if (c_bCached)
	{
		// The tile row fills the upper 16 bits and the tile column the lower. (100, 200) gives 12
		// * 65536 + 6 = 786438, and (111, 207) gives the same key. The cache range must keep the
		// column within 16 bits.
		dwKey    = (uint32_t(c_lY >> 4) << 16) | uint32_t(c_lX / 16);
		pkBucket = &m_akHeightCache[dwKey % HEIGHT_CACHE_BUCKETS];
		// A bucket holds keys that share a remainder, so the full key is compared.
		for (const auto& c_rkEntry : *pkBucket)
			if (c_rkEntry.first == dwKey)
				return c_rkEntry.second;
	}

	float fObjectHeight = c_fNoObjectHeight;
	if (!m_bDungeonMap && CCullingManager::IsInstance())
	{
		FGetObjectHeight kHeight(fX, -fY);
		RangeTester<FGetObjectHeight> kTester(&kHeight);
		CCullingManager::Instance().PointTest2d(SVector3(fX, -fY, 0.0f), &kTester);
		if (kHeight.m_bHeightFound)
			fObjectHeight = kHeight.m_fReturnHeight;
	}
	const float c_fHeight = std::max(fObjectHeight, GetTerrainHeight(fX, fY));
	// Null when the point is out of the cached range or the cache is off; the height is then
	// worked out but not stored.
	if (pkBucket)
	{
		// A full bucket is emptied as a whole before the new entry, which bounds both its memory
		// and the search above.
		if (pkBucket->size() >= HEIGHT_CACHE_BUCKET_LIMIT)
			pkBucket->clear();
		pkBucket->emplace_back(dwKey, c_fHeight);
	}
	return c_fHeight;
}

void CMapOutdoor::__ClearHeightCache()
{
	// Switched off as well as emptied, so nothing is stored again before an Update has finished.
	m_bEnableHeightCache = false;
	for (auto& rkBucket : m_akHeightCache)
		rkBucket.clear();
}

bool CMapOutdoor::isAttrOn(int32_t x, int32_t y, uint8_t byFlag)
{
	y = std::abs(y);
	// Tested against the whole map first; the block lookup below then also refuses points outside
	// the window. Either way the attribute counts as off.
	if (x < 0 || x >= int32_t(m_wTerrainCountX) * TERRAIN_XSIZE || y >= int32_t(m_wTerrainCountY) * TERRAIN_XSIZE)
		return false;
	uint8_t byNum;
	CTerrain* pkTerrain;
	if (!GetTerrainNumFromCoord(x / TERRAIN_XSIZE, y / TERRAIN_XSIZE, &byNum) || !GetTerrainPointer(byNum, &pkTerrain))
		return false;
	// The remainder is the place within the block, and one attribute cell covers 100 units: an
	// offset of 250 lies in cell 2.
	return pkTerrain->isAttrOn((x % TERRAIN_XSIZE) / 100, (y % TERRAIN_XSIZE) / 100, byFlag);
}

bool CMapOutdoor::TestAttribute(float fx, float fy, uint8_t byFlag)
{
	return isAttrOn(int32_t(std::floor(fx)), int32_t(std::floor(fy)), byFlag);
}

// ---------------------------------------------------------------------------------------------
// Flags, guild and monster areas

bool CMapOutdoor::IsVisiblePart(int iPart) const
{
	// The range test comes first because a shift by 32 or more is undefined. The unsigned cast
	// lets bit 31 be read like the others.
	return iPart >= 0 && iPart < 32 && (uint32_t(m_iVisiblePartMask) >> iPart & 1u) != 0;
}

void CMapOutdoor::SetVisiblePart(int iPart, bool bVisible)
{
	if (iPart < 0 || iPart >= 32)
		return;
	uint32_t dwMask = uint32_t(m_iVisiblePartMask);
	// Changes one bit and leaves the rest: showing part 3 turns a mask of 1 into 9, hiding it
	// turns 9 back into 1.
	dwMask = bVisible ? dwMask | (1u << iPart) : dwMask & ~(1u << iPart);
	m_iVisiblePartMask = int32_t(dwMask);
}

void CMapOutdoor::EnablePortal(bool bFlag)
{
	// Kept in the map as well, since LoadArea passes it on to areas that load later.
	m_bEnablePortal = bFlag;
	for (CArea* pkArea : m_pArea)
		if (pkArea)
			pkArea->EnablePortal(bFlag);
}

void CMapOutdoor::RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom)
{
	m_kVec_kGuildArea.push_back(SGuildArea{lLeft, lTop, lRight, lBottom});
}

CMonsterAreaInfo* CMapOutdoor::AddMonsterAreaInfo(int32_t lOriginX, int32_t lOriginY, int32_t lSizeX, int32_t lSizeY)
{
	CMonsterAreaInfo* pkInfo = m_kPool_kMonsterAreaInfo.Alloc();
	// The pool may hand back a used info, so its old content goes before the new origin and size
	// are set.
	pkInfo->Clear();
	pkInfo->SetOrigin(lOriginX, lOriginY);
	pkInfo->SetSize(lSizeX, lSizeY);
	m_kVec_pkMonsterAreaInfo.push_back(pkInfo);
	// The pool keeps ownership. The pointer holds until ClearMonsterAreaInfo, which also runs
	// whenever the map's area file is loaded again.
	return pkInfo;
}

void CMapOutdoor::ClearMonsterAreaInfo()
{
	for (CMonsterAreaInfo* pkInfo : m_kVec_pkMonsterAreaInfo)
	{
		// Emptied before it goes back to the pool; the list of pointers is cleared after the loop,
		// when the infos are no longer the map's.
		pkInfo->Clear();
		m_kPool_kMonsterAreaInfo.Free(pkInfo);
	}
	m_kVec_pkMonsterAreaInfo.clear();
}

// ---------------------------------------------------------------------------------------------
// Map effects

void CMapOutdoor::CreateSpecialEffect(uint32_t dwID, float fx, float fy, float fz, const char* c_szEffName)
{
	if (!CEffectManager::IsInstance())
		return;
	CEffectManager& rkManager = CEffectManager::Instance();
	auto it = m_kMap_dwSpecialEffect.find(dwID);
	// Selecting does two things: it tells whether the instance still exists and makes it the one
	// the matrix call works on. A living effect is just moved and c_szEffName is not looked at; if
	// it is gone, a new one is made under the same key.
	if (it != m_kMap_dwSpecialEffect.end() && rkManager.SelectEffectInstance(it->second))
	{
		SMatrix kMatrix;
		MatrixTranslation(&kMatrix, fx, fy, fz);
		rkManager.SetEffectInstanceGlobalMatrix(kMatrix);
		return;
	}
	// Registered before CreateEffectByName, which looks the effect up by this name.
	rkManager.RegisterEffect(c_szEffName, false, false);
	const uint32_t c_dwIndex = rkManager.CreateEffectByName(c_szEffName, SVector3(fx, fy, fz), SVector3(0.0f, 0.0f, 0.0f));
	m_kMap_dwSpecialEffect[dwID] = c_dwIndex;
}

void CMapOutdoor::DeleteSpecialEffect(uint32_t dwID)
{
	auto it = m_kMap_dwSpecialEffect.find(dwID);
	if (it == m_kMap_dwSpecialEffect.end())
		return;
	if (CEffectManager::IsInstance())
		CEffectManager::Instance().DestroyEffectInstance(it->second);
	// The key goes too: a later effect of that key starts afresh rather than selecting an index
	// the manager may have given to another effect.
	m_kMap_dwSpecialEffect.erase(it);
}

void CMapOutdoor::__DestroyMapEffects()
{
	if (CEffectManager::IsInstance())
		for (const auto& c_rkEntry : m_kMap_dwSpecialEffect)
			CEffectManager::Instance().DestroyEffectInstance(c_rkEntry.second);
	// The keys are dropped even without a manager, so no index from an earlier one can be selected
	// later.
	m_kMap_dwSpecialEffect.clear();
}

// ---------------------------------------------------------------------------------------------
// Environment and drawing

void CMapOutdoor::ApplyEnvironmentToTrees()
{
	if (!mc_pEnvironmentData)
		return;
	// The values are copied into the map's own record and then applied from there in one step.
	// Without environment data the record keeps what it had.
	m_kTreeEnvironment.bApplied      = true;
	m_kTreeEnvironment.fFogNear      = mc_pEnvironmentData->GetFogNearDistance();
	m_kTreeEnvironment.fFogFar       = mc_pEnvironmentData->GetFogFarDistance();
	m_kTreeEnvironment.kLight        = mc_pEnvironmentData->DirLights[1];
	m_kTreeEnvironment.fWindStrength = mc_pEnvironmentData->fWindStrength;
	__ApplyTreeEnvironment();
}

void CMapOutdoor::ApplyLight(const SD3DLight& c_rkLight)
{
	if (CStateManager::IsInstance())
		CStateManager::Instance().SetLight(0, &c_rkLight);
}

void CMapOutdoor::SetEnvironmentLensFlare()
{
	if (!mc_pEnvironmentData)
		return;
	// Just the value 1 switches a flare on; other nonzero values count as off.
	m_kLensFlare.bEnabled       = mc_pEnvironmentData->bLensFlareEnable == 1;
	m_kLensFlare.bMainFlare     = mc_pEnvironmentData->bMainFlareEnable == 1;
	m_kLensFlare.fMaxBrightness = mc_pEnvironmentData->fLensFlareMaxBrightness;
	m_kLensFlare.afBrightnessColor[0] = mc_pEnvironmentData->LensFlareBrightnessColor.r;
	m_kLensFlare.afBrightnessColor[1] = mc_pEnvironmentData->LensFlareBrightnessColor.g;
	m_kLensFlare.afBrightnessColor[2] = mc_pEnvironmentData->LensFlareBrightnessColor.b;
	m_kLensFlare.strFlareDirectory    = "d:/vesk work/environment";
	// The record is filled first and then passed on, so the settings the map reports and those the
	// flare uses are the same.
	m_LensFlare.SetEnabled(m_kLensFlare.bEnabled);
	m_LensFlare.SetMainFlare(m_kLensFlare.bMainFlare);
	m_LensFlare.SetMaxBrightness(m_kLensFlare.fMaxBrightness);
	m_LensFlare.SetBrightnessColor(m_kLensFlare.afBrightnessColor[0], m_kLensFlare.afBrightnessColor[1], m_kLensFlare.afBrightnessColor[2]);
	m_LensFlare.LoadFlareImages(m_kLensFlare.strFlareDirectory);
	// The main flare image is set only when it has a name and both switches are on. Otherwise its
	// size and name in the record stay as they were.
	if (!mc_pEnvironmentData->strMainFlareTextureFileName.empty() && m_kLensFlare.bEnabled && m_kLensFlare.bMainFlare)
	{
		m_kLensFlare.fMainFlareSize    = mc_pEnvironmentData->fMainFlareSize;
		m_kLensFlare.strMainFlareImage = mc_pEnvironmentData->strMainFlareTextureFileName;
		m_LensFlare.SetMainFlareImage(m_kLensFlare.fMainFlareSize, m_kLensFlare.strMainFlareImage);
	}
}

// Draws in a fixed order: objects, trees, terrain, then the blended parts of the areas. The
// character shadow is brought up to date and the texture stages reset before the first of them.
void CMapOutdoor::Render()
{
	const STerrainWindow c_kWindow{m_pTerrain, uint16_t(m_sCurCoordX), uint16_t(m_sCurCoordY), m_wTerrainCountX, m_wTerrainCountY};
	__UpdateCharacterShadowForFrame();
	__SetDefaultTextureStages();
	// Reset every frame, so a frame that hides the objects does not show the last frame's counts.
	m_kRenderedObjects.Reset();
	if (IsVisiblePart(PART_OBJECT))
	{
		ProfileScope kZone("Map::Area");
		SAreaShadowReceiverPass kShadow;
		kShadow.pkVec_pkReceiver     = &m_kVec_pkShadowReceiver;
		kShadow.pkShadowTexture      = m_pkCharacterShadowTexture ? m_pkCharacterShadowTexture->GetBridgeTexture() : nullptr;
		kShadow.kShadowMatrix        = m_pkTerrainPass->GetCharacterShadowMatrix();
		kShadow.bDrawShadow          = m_bDrawShadow;
		// Needs the texture as well as the switch: without a shadow texture the pass would have
		// nothing to lay on the objects.
		kShadow.bDrawCharacterShadow = m_bDrawChrShadow && kShadow.pkShadowTexture;
		kShadow.bEnvironment         = mc_pEnvironmentData != nullptr;
		CArea::RenderAreaPass(m_pArea, AROUND_AREA_NUM, m_kVec_pkPCBlocker, &kShadow, &m_kRenderedObjects);
	}
	RenderTree();
	// The terrain shows while its part is visible and the map's setting does not hide it.
	if (!m_bDungeonMap && IsVisiblePart(PART_TERRAIN) && m_bSettingTerrainVisible)
	{
		// The terrain pass splits near, fogged and far patches at the environment's fog.
		if (mc_pEnvironmentData)
			m_pkTerrainPass->SetFog(true, mc_pEnvironmentData->GetFogColorARGB(), mc_pEnvironmentData->GetFogNearDistance(),
			                        mc_pEnvironmentData->GetFogFarDistance());
		else
			m_pkTerrainPass->SetFog(false, 0, 0.0f, 0.0f);
		m_pkTerrainPass->RenderTerrain(c_kWindow);
	}
	else
		m_pkTerrainPass->ClearRenderedFrame();
	// Last, because blended surfaces mix with the colours already drawn, so the terrain and trees
	// behind them must be there.
	if (IsVisiblePart(PART_OBJECT))
		CArea::RenderBlendPass(m_pArea, AROUND_AREA_NUM);
}

void CMapOutdoor::RenderEffect()
{
	ProfileScope kZone("Map::Effect");
	// The area effects belong to the object part: hidden with it, they neither update nor draw.
	if (IsVisiblePart(PART_OBJECT))
		CArea::RenderEffectPass(m_pArea, AROUND_AREA_NUM);
}

// No texture on stage 0, its colour and alpha the texture modulated with the current value;
// stage 1 off.
void CMapOutdoor::__SetDefaultTextureStages()
{
	if (!CStateManager::IsInstance())
		return;
	CStateManager& rkState = CStateManager::Instance();
	rkState.SetTexture(0, nullptr);
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
	// In Direct3D's fixed-function pipeline a disabled colour operation ends the chain, so later
	// stages have no effect either.
	rkState.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	rkState.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Writes six triangles around the centre of a 3 x 3 vertex square with first index b and row
// stride s. The middle vertices of the top and right edges are left out, so those edges are single
// spans and meet a neighbour without a vertex there. For b = 0 and s = 17 the centre is 18, and 1
// and 19 are not used.
bool CMapOutdoor::__AddIndexFanCollapsedRow0Col2(uint16_t* pwIndices, size_t uCapacity, uint32_t* puWritePos, uint16_t b, uint16_t s)
{
	// The position is checked against the capacity before the subtraction, which is unsigned and
	// would wrap. On failure neither the buffer nor the position changes.
	if (!pwIndices || !puWritePos || *puWritePos > uCapacity || uCapacity - *puWritePos < 18)
		return false;
	const uint16_t c = uint16_t(b + s + 1);
	// The six triangles turn the same way, so back-face culling treats them alike.
	const uint16_t c_awFan[18] = {b, uint16_t(b + s), c,
	                              uint16_t(b + s), uint16_t(b + 2 * s), c,
	                              c, uint16_t(b + 2 * s), uint16_t(b + 2 * s + 1),
	                              c, uint16_t(b + 2 * s + 1), uint16_t(b + 2 * s + 2),
	                              uint16_t(b + 2 * s + 2), uint16_t(b + 2), c,
	                              uint16_t(b + 2), b, c};
	std::copy(std::begin(c_awFan), std::end(c_awFan), pwIndices + *puWritePos);
	*puWritePos += 18;
	return true;
}

const std::vector<const CGraphicObjectInstance*>& CMapOutdoor::GetRenderedObjectInfo(uint32_t* pdwObjectNum, uint32_t* pdwPropertyNum) const
{
	*pdwObjectNum   = m_kRenderedObjects.dwObjectNum;
	*pdwPropertyNum = m_kRenderedObjects.dwPropertyNum;
	// A reference to the map's own list: the next Render or the deletion of an area resets it, so
	// callers should not hold on to it.
	return m_kRenderedObjects.kVec_pkObject;
}

bool CMapOutdoor::__LoadMonsterAreaInfo()
{
	// Cleared before the file is looked for, so a map without one ends up with no infos instead of
	// those of the map before.
	ClearMonsterAreaInfo();
	const std::string c_strFileName = GetDataFolder() + "\\regen.txt";
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().Get(kFile, c_strFileName.c_str(), &c_pvData))
		return false;
	// An empty file gives null data and is read with size 0, which still counts as success; only a
	// file that cannot be opened returns false. kFile must live through this call, as the data
	// lies in its mapping.
	ReadMonsterAreaInfo(c_pvData, c_pvData ? kFile.Size() : 0, m_kPool_kMonsterAreaInfo, m_kVec_pkMonsterAreaInfo);
	return true;
}
