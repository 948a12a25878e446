#pragma once
// The world's map as the interface and the actors see it: whether the outdoor map exists and
// is ready, the block attribute at integer map coordinates (x, |y| of the map) and the name of
// the map loaded now. The world subsystem implements it; until it does, the client's empty world
// (ui/EmptyWorld.h) has no map, nothing blocks and the map's name is "". The characters also ask
// the ground height, the attribute at a point, whether the map is an event map (every player's
// name then takes one colour) and whether a straight path is known to be clear; the empty world
// answers height 0, no attribute, no event map and "not known".
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

#include <cstdint>

class CInstanceBase;
struct _object;

class IBackground : public TAbstractSingleton<IBackground>
{
public:
	IBackground()           = default;
	~IBackground() override = default;

	virtual bool        IsMapReady() = 0;
	virtual bool        IsBlock(int iX, int iY) = 0;
	virtual const char* GetCurrentMapName() = 0;
	// A position of the loaded map moved by the map's base position (the server's global
	// coordinates); unchanged without a map.
	virtual void        LocalToGlobalPosition(int32_t* plX, int32_t* plY) { (void)plX; (void)plY; }

	virtual float GetHeight(float fX, float fY)                   { (void)fX; (void)fY; return 0.0f; }	// pixel x, y
	// The terrain normal at integer pixel x, y (clamped into the map); false without a map.
	virtual bool  GetTerrainNormal(int32_t iX, int32_t iY, SVector3* pkNormal) { (void)iX; (void)iY; (void)pkNormal; return false; }
	virtual bool  IsAttrOn(int iX, int iY, uint8_t byFlag)        { (void)iX; (void)iY; (void)byFlag; return false; }
	// The map's water: bit 2 of a cell's attributes, at map pixel x, |y|.
	enum : uint8_t { ATTRIBUTE_WATER = 2 };
	virtual bool  IsWaterAttribute(float fX, float fY)            { return IsAttrOn(int(fX), int(fY), ATTRIBUTE_WATER); }
	virtual bool  IsEventNameMap()                                { return false; }
	// True only when the map knows the straight path (pixel space) crosses no blocking area;
	// false sends the caller to sample the path itself.
	virtual bool  IsPathClear(float fFromX, float fFromY, float fToX, float fToY) { (void)fFromX; (void)fFromY; (void)fToX; (void)fToY; return false; }
	// The character manager's check of a pushed character: the map moves it back out of the
	// collision shapes it was pushed into (true when it collided). No map: nothing collides.
	virtual bool  CheckCollision(CInstanceBase& rkInstance)      { (void)rkInstance; return false; }
	// The player's questions: the ground point under the cursor (pixel space; false: none, the
	// output untouched) and the guild area holding a pixel point (-1: none).
	virtual bool    GetPickingPoint(float* pfX, float* pfY, float* pfZ) { (void)pfX; (void)pfY; (void)pfZ; return false; }
	virtual int32_t GetGuildAreaID(float fX, float fY)               { (void)fX; (void)fY; return -1; }

	// The dialog scripts' map signals: a signal point on the mini-map (script coordinates), all
	// of them cleared, and the one script window the mini-map holds (borrowed; null when none).
	virtual void            AddMiniMapSignalPoint(float fX, float fY) { (void)fX; (void)fY; }
	virtual void            ClearMiniMapSignalPoints()                {}
	virtual struct _object* GetMiniMapScriptWindow()                  { return nullptr; }

protected:
	explicit IBackground(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};
