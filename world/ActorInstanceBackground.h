#pragma once
// The actors' and the interface's view of the world: the block bit of the background's map at
// integer map coordinates, whether that map is ready and its name. One object of it lives for
// the client's run; while it lives it is the published IBackground of both.
#include "ui/AbstractBackground.h"

class CActorInstanceBackground : public IBackground
{
public:
	bool        IsMapReady() override;				// the background's map is ready
	bool        IsBlock(int iX, int iY) override;	// attribute bit 1 there; false unless ready
	const char* GetCurrentMapName() override;		// "" without a background
	void        LocalToGlobalPosition(int32_t* plX, int32_t* plY) override;	// plus the map's base; unchanged without a background
	float       GetHeight(float fX, float fY) override;	// the map's height; 0 without a ready map
	bool        GetTerrainNormal(int32_t iX, int32_t iY, SVector3* pkNormal) override;	// false without a ready map
	bool        IsAttrOn(int iX, int iY, uint8_t byFlag) override;	// false unless ready
	bool        IsWaterAttribute(float fX, float fY) override;	// the background's water cell; false unless ready
	bool        IsEventNameMap() override;			// the last warp entered an event map; false without a background
	bool        CheckCollision(CInstanceBase& rkInstance) override;	// the background's check; false without one
	// The mini-map's signal points and its atlas window; nothing and null without a mini-map.
	void            AddMiniMapSignalPoint(float fX, float fY) override;
	void            ClearMiniMapSignalPoints() override;
	struct _object* GetMiniMapScriptWindow() override;
	bool        GetPickingPoint(float* pfX, float* pfY, float* pfZ) override;	// the map's point, y negated; false unless ready
	int32_t     GetGuildAreaID(float fX, float fY) override;	// the mini-map's guild areas; -1 without one
};
