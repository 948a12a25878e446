#pragma once
// The round mini-map in the corner of the game screen and the full-map atlas window. The
// mini-map draws the mini-map textures of the 3 x 3 blocks around the player through a round
// mask, with marks of the characters near the player, the party members the server moves, the
// player's arrow, the camera cone and the target marks. The atlas is one picture of the whole
// map with the NPC and warp points of the map's point file, the script waypoints, quest signals
// and target marks, the guild areas and the blinking player mark; it answers what lies under
// the mouse. Positions are world units relative to the map's base: 200 units are one mini-map
// pixel at scale 1, and the map's size in units spans the atlas picture.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "world/MiniMapCharacterSource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct _object;
class CGraphicTexture;

class CPythonMiniMap : public CScreen, public CSingleton<CPythonMiniMap>
{
public:
	using TClock = uint32_t (*)();

	enum
	{
		MINI_WAYPOINT_IMAGE_COUNT = 12,
		WAYPOINT_IMAGE_COUNT      = 15,
		TARGET_MARK_IMAGE_COUNT   = 2,
		MARK_VERTEX_CHUNK         = 65532,
		TYPE_WAYPOINT_MARK        = 6,		// script waypoints and quest signals
		TYPE_TARGET_MARK          = 13,		// the server's targets, optionally following a VID
		TARGET_RIM_PIXELS         = 55,
	};
	enum
	{
		COLOR_MONSTER  = 0,
		COLOR_NPC      = 1,
		COLOR_PARTY    = 51,
		COLOR_WARP     = 52,
		COLOR_WAYPOINT = 53,
	};
	static constexpr uint32_t NO_GUILD_AREA = 0xFFFFFFFF;

	struct SMarkPosition
	{
		float   m_fX = 0.0f, m_fY = 0.0f;	// screen pixels
		int32_t m_iColorIndex = 0;
	};
	struct SMoveMark
	{
		float   m_fCurrentX = 0.0f, m_fCurrentY = 0.0f;
		float   m_fStartX = 0.0f, m_fStartY = 0.0f;
		float   m_fEndX = 0.0f, m_fEndY = 0.0f;
		int32_t m_iStartTime = 0, m_iEndTime = 0;	// milliseconds of the clock
	};
	struct SWayPoint
	{
		uint8_t     m_byType = 0;
		int32_t     m_iID = 0;
		float       m_fX = 0.0f, m_fY = 0.0f;					// world units relative to the base
		float       m_fAtlasX = 0.0f, m_fAtlasY = 0.0f;			// atlas picture pixels; 0 while not placed
		float       m_fMiniMapX = 0.0f, m_fMiniMapY = 0.0f;		// screen pixels of a target mark
		uint32_t    m_dwVID = 0;								// 0: follows nobody
		std::string m_strName;
	};
	struct SGuildArea
	{
		int32_t  m_iID = 0;
		uint32_t m_dwGuildID = 0;	// the owner; 0 none
		int32_t  m_iX = 0, m_iY = 0, m_iWidth = 0, m_iHeight = 0;	// world units
		float   m_fAtlasLeft = 0.0f, m_fAtlasTop = 0.0f, m_fAtlasRight = 0.0f, m_fAtlasBottom = 0.0f;
	};
	struct SSignalPoint
	{
		float    m_fX = 0.0f, m_fY = 0.0f;
		uint32_t m_dwID = 0;
	};
	// What lies under a pixel of the mini-map or the atlas.
	struct SMarkInfo
	{
		std::string strName;
		int32_t     iX = 0, iY = 0;		// world position / 100, rounded down
		uint32_t    dwColor = 0;		// ARGB
		uint32_t    dwGuildID = 0;
	};

	CPythonMiniMap();
	~CPythonMiniMap() override;

	// ---- life ----
	bool Create();			// images, decorations and the 3 x 3 grid buffers; false without buffers
	void Destroy();			// back to the state after construction, the images dropped
	// The clock of marks, blinks and animations (milliseconds); null: the process timer.
	void SetClock(TClock pfnClock);

	// ---- the mini-map ----
	void  SetMiniMapSize(float fWidth, float fHeight);
	void  SetScale(float fScale);		// clamped to 0.5..4 (NaN: 0.5), then the layout
	void  ScaleUp();					// x 2, at most 4
	void  ScaleDown();					// x 0.5, at least 0.5
	void  SetCenterPosition(float fX, float fY);	// the centre, the nine textures and the layout
	void  Update(float fX, float fY);	// the player's position: marks of this frame
	void  Render(float fScreenX, float fScreenY);
	void  Show()                        { m_bShow = true; }
	void  Hide()                        { m_bShow = false; }
	bool  IsShow() const                { return m_bShow; }
	// The character under a screen pixel of the mini-map; false beyond the round view.
	bool  GetMiniMapInfo(float fScreenX, float fScreenY, SMarkInfo* pkOut);

	// ---- party marks the server moves ----
	void AddMark(uint32_t dwID, float fX, float fY);	// placed at once, no movement
	void MoveMark(uint32_t dwID, float fX, float fY);	// 1000 ms from where it is now; unknown ids ignored
	void RemoveMark(uint32_t dwID);

	// ---- atlas marks: waypoints, signals, targets ----
	// Appends a mark unless one of the id exists (that one keeps its place).
	void AddAtlasMark(uint8_t byType, int32_t iID, float fX, float fY, const std::string& c_rstrName, uint32_t dwVID);
	void AddWayPoint(uint8_t byType, int32_t iID, float fX, float fY, const std::string& c_rstrName, uint32_t dwValue)
	{
		AddAtlasMark(byType, iID, fX, fY, c_rstrName, dwValue);
	}
	// The server's new position of a way point (world units relative to the map's base): taken
	// only when the way point follows no character now in view and the point lies on the atlas.
	void UpdateWayPoint(int32_t iID, int32_t iX, int32_t iY) { SetTargetPosition(iID, iX, iY); }
	void RemoveWayPoint(int32_t iID);	// the first mark of the id
	bool GetWayPoint(int32_t iID, SWayPoint* pkOut) const;
	void AddSignalPoint(float fX, float fY);
	void ClearSignalPoints();
	void SetTargetPosition(int32_t iID, int32_t iGlobalX, int32_t iGlobalY);	// ignored outside the map
	void AddTargetWayPoint(int32_t iID, const std::string& c_rstrName, uint32_t dwVID);
	void AddTargetWayPointWithoutVID(int32_t iID, const std::string& c_rstrName);
	void OpenAtlasTarget(int32_t iID, const std::string& c_rstrName) { AddTargetWayPointWithoutVID(iID, c_rstrName); }

	// ---- guild areas ----
	// An area and the guild that owns it (0: none); the short form names the guild by the area id.
	void     RegisterGuildArea(int32_t iID, uint32_t dwGuildID, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight);
	void     RegisterGuildArea(int32_t iID, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight)
	{
		RegisterGuildArea(iID, uint32_t(iID), iX, iY, iWidth, iHeight);
	}
	void     ClearGuildArea();
	uint32_t GetGuildAreaID(uint32_t dwX, uint32_t dwY) const;	// bounds inclusive; NO_GUILD_AREA

	// ---- the atlas ----
	bool LoadAtlas();				// false without a map
	void ClearAtlasMarkInfo();
	// A fixed mark of the map from the server (world units relative to the base): type 1 an NPC
	// mark, type 3 a warp mark (its name cut at the first blank); other types are dropped.
	void RegisterAtlasMark(uint8_t byType, const std::string& c_rstrName, int32_t iX, int32_t iY);
	void UpdateAtlas();				// the player mark and the guild rectangles on the picture
	void RenderAtlas(float fScreenX, float fScreenY);
	void ShowAtlas()                { m_bShowAtlas = true; }
	void HideAtlas()                { m_bShowAtlas = false; }
	bool IsShowAtlas() const        { return m_bShowAtlas; }
	bool IsAtlas() const            { return m_bAtlas; }
	bool GetAtlasSize(float* pfWidth, float* pfHeight) const;	// false without a map
	void SetAtlasScale(float fScale);	// kept when 0.1 < scale < 8, else 1
	float GetAtlasScale() const     { return m_fAtlasScale; }
	// The mark under a pixel of the atlas drawn at its last place; false when nothing is there
	// or while the map or the picture has no size.
	bool GetAtlasInfo(float fScreenX, float fScreenY, SMarkInfo* pkOut);
	// The atlas window of the scripts: one reference is held until it is unregistered, replaced
	// or the mini-map is destroyed.
	void RegisterAtlasWindow(struct _object* poWindow);
	void UnregisterAtlasWindow();
	struct _object* GetAtlasWindow() const { return m_poAtlasWindow; }

	// ---- state the tests and the module read ----
	float GetScale() const          { return m_fScale; }
	float GetMiniMapRadius() const  { return m_fMiniMapRadius; }
	float GetCenterCellX() const    { return m_fCenterCellX; }
	float GetCenterCellY() const    { return m_fCenterCellY; }
	const SMatrix& GetMiniMapMatrix() const       { return m_kMatWorld; }
	const std::vector<SMarkPosition>& GetPartyPositions() const   { return m_kPartyPositions; }
	const std::vector<SMarkPosition>& GetOtherPCPositions() const { return m_kOtherPCPositions; }
	const std::vector<SMarkPosition>& GetNPCPositions() const     { return m_kNPCPositions; }
	const std::vector<SMarkPosition>& GetMonsterPositions() const { return m_kMonsterPositions; }
	const std::vector<SMarkPosition>& GetWarpPositions() const    { return m_kWarpPositions; }
	const std::map<uint32_t, SMoveMark>& GetMoveMarks() const     { return m_kMapMoveMark; }
	const std::vector<SWayPoint>&     GetWayPoints() const        { return m_kWayPoints; }
	const std::vector<SWayPoint>&     GetAtlasNPCMarks() const    { return m_kAtlasNPCMarks; }
	const std::vector<SWayPoint>&     GetAtlasWarpMarks() const   { return m_kAtlasWarpMarks; }
	const std::vector<SSignalPoint>&  GetSignalPoints() const     { return m_kSignalPoints; }
	const std::vector<SGuildArea>&    GetGuildAreas() const       { return m_kGuildAreas; }
	float GetAtlasMaxX() const      { return m_fAtlasMaxX; }
	float GetAtlasMaxY() const      { return m_fAtlasMaxY; }
	float GetAtlasImageSizeX() const { return m_fAtlasImageSizeX; }
	// The map's picture size in pixels and its size in world units, set by LoadAtlas; a size of 0
	// makes every conversion answer "not found".
	void  SetAtlasGeometry(float fMaxX, float fMaxY, float fImageSizeX, float fImageSizeY);
	// The atlas pixel of a world position; false while a size is 0.
	bool  __AtlasPosition(float fX, float fY, float* pfAtlasX, float* pfAtlasY) const;
	// Waypoint, mini-waypoint and target frames at a time of the clock.
	static uint32_t GetWayPointFrame(uint32_t dwMSec)     { return (dwMSec / 67) % WAYPOINT_IMAGE_COUNT; }
	static uint32_t GetMiniWayPointFrame(uint32_t dwMSec) { return (dwMSec / 67) % MINI_WAYPOINT_IMAGE_COUNT; }
	static uint32_t GetTargetMarkFrame(uint32_t dwMSec)   { return (dwMSec / 80) % TARGET_MARK_IMAGE_COUNT; }
	static bool     IsAtlasPlayerMarkShown(uint32_t dwMSec) { return ((dwMSec / 500) & 1) != 0; }
	static const char* GetEmptyGuildAreaName()            { return "empty_guild_area"; }

private:
	void __Initialize();
	void __SetPosition(float fX, float fY)  { SetCenterPosition(fX, fY); }
	void __RecomputeMatrices();
	void __SetAtlasMarkPosition(SWayPoint& rkMark, float fX, float fY);
	void __LoadAtlasMarkInfo();
	void __AppendAtlasMark(uint8_t byMarkType, const std::string& c_rstrName, float fX, float fY);
	void __RenderTargetAnimation(float fX, float fY);
	void __RenderMiniWayPointMark(float fX, float fY);
	void __RenderTargetMark(float fX, float fY);
	void AddMarkQuad(float fX, float fY, uint32_t dwColor);
	void __FlushMarkVertices();
	void __ReleaseImages();
	bool __HasMap() const;
	bool __InRadius(float fH, float fV) const;
	uint32_t __Now() const;

	// The mini-map.
	float m_fWidth = 128.0f, m_fHeight = 128.0f;
	float m_fScale = 2.0f;
	float m_fCenterX = 0.0f, m_fCenterY = 0.0f;
	float m_fCenterCellX = 0.0f, m_fCenterCellY = 0.0f;
	float m_fScreenX = 0.0f, m_fScreenY = 0.0f;
	float m_fMiniMapRadius = 64.0f;
	const CGraphicTexture* m_lpMiniMapTexture[9] = {};

	CGraphicImageInstance         m_kFilterImage;
	CGraphicExpandedImageInstance m_kCameraImage;
	CGraphicExpandedImageInstance m_kPlayerMark;
	CGraphicImageInstance         m_kWhiteMark;
	std::vector<SPDTVertex>       m_kVertexMarks;
	std::vector<SMarkPosition>    m_kPartyPositions, m_kOtherPCPositions, m_kNPCPositions, m_kMonsterPositions, m_kWarpPositions;
	std::map<uint32_t, SMoveMark> m_kMapMoveMark;
	bool m_bAtlas = false;
	bool m_bShow  = false;

	CGraphicVertexBuffer m_kMiniMapVertexBuffer;
	CGraphicIndexBuffer  m_kMiniMapIndexBuffer;
	bool                 m_bBuffers = false;
	SMatrix              m_kMatWorld, m_kMatMiniMapTexture, m_kMatAtlas;

	// The atlas.
	bool m_bShowAtlas = false;
	CGraphicImageInstance         m_kAtlasImage;
	CGraphicExpandedImageInstance m_kAtlasPlayerMark;
	float   m_fAtlasScale = 1.0f;
	float   m_fAtlasScreenX = 0.0f, m_fAtlasScreenY = 0.0f;
	int32_t m_dwAtlasBaseX = 0, m_dwAtlasBaseY = 0;
	float   m_fAtlasMaxX = 0.0f, m_fAtlasMaxY = 0.0f;
	float   m_fAtlasImageSizeX = 0.0f, m_fAtlasImageSizeY = 0.0f;
	std::vector<SWayPoint> m_kAtlasNPCMarks, m_kAtlasWarpMarks;

	CGraphicExpandedImageInstance m_akMiniWayPointImage[MINI_WAYPOINT_IMAGE_COUNT];
	CGraphicExpandedImageInstance m_akWayPointImage[WAYPOINT_IMAGE_COUNT];
	CGraphicExpandedImageInstance m_akTargetMarkImage[TARGET_MARK_IMAGE_COUNT];
	CGraphicImageInstance         m_kGuildAreaImage;

	std::vector<SWayPoint>    m_kWayPoints;
	std::vector<SGuildArea>   m_kGuildAreas;
	std::vector<SSignalPoint> m_kSignalPoints;
	struct _object*           m_poAtlasWindow = nullptr;	// one reference held

	TClock                   m_pfnClock = nullptr;
};
