#pragma once
// The operations an actor runs directly on its thing instance's parts, bones and motions, each
// with its inputs passed in, for the actor's methods of the same names to call: the motion
// variant pick, the hair binding, the skin-name rule of the specular switch, the bone frame that
// moves collision spheres and weapon-trace points, and root motion turned into movement.
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class CGraphicThing;
class CGraphicThingInstance;
class CGraphicImage;

enum
{
	HAIR_PART = 4,
	HAIR_MODEL_THING = 4,
	SHINY_HAIR_SPECULAR_MODE = 1,
};
constexpr float c_fShinyHairPower = 80.0f;

// A motion key: mode in bits 24..31, index in 8..23, variant in 0..7. r is the random number
// (taken modulo 100); with fewer than two variants, or when no variant's percentage covers r, the
// key comes back unchanged.
uint32_t PickMotionVariant(uint32_t dwMotionKey, const std::vector<uint8_t>& c_rvecPercentages, uint32_t dwRandom);

bool IsShinyHair(uint32_t dwHairNumber);	// 554, 571, 578, 582, 597
// Registers the hair model in slot 4 on part 4 following part 0's skeleton, then the skins: a
// shiny hair gets the image with power 80 and specular mode 1, any other a plain image
// replacement. Skins whose image is null are skipped.
void ApplyHair(CGraphicThingInstance& rkThing, uint32_t dwHairNumber, CGraphicThing* pkHairThing,
               const std::vector<std::pair<std::string, CGraphicImage*>>& c_rvecSkins);

// The texture name the specular switch uses: the first skin entry's name with '/' as '\';
// empty without entries.
std::string SpecularSkinName(const std::vector<std::string>& c_rvecSkinNames);
bool        SetSpecularInfoByShapeSkin(CGraphicThingInstance& rkThing, int iMode, int iPart, float fPower, const std::vector<std::string>& c_rvecSkinNames);

// The bone's skinning matrix with its translation row replaced by the bone's world translation;
// false for a bad part or a part without instance.
bool GetBoneFrame(const CGraphicThingInstance& c_rkThing, int iPart, int iBone, SMatrix* pkOut);

struct SAttachedSphere
{
	SVector3 kLocalCenter;
	float    fRadius = 0.0f;
	SVector3 kCenter;
	SVector3 kPreviousCenter;
};
struct SAttachedSphereSet
{
	bool                         bAttached = false;
	int                          iPart = 0;
	int                          iBone = 0;
	std::vector<SAttachedSphere> vecSpheres;
	const void*                  c_pvSource = nullptr;	// the caller's collision data it was built from
};
// Moves every set's spheres with its bone (or the actor's world matrix when not attached); a set
// whose part is bad or has no instance ends the call.
void UpdateAttachedSpheres(const CGraphicThingInstance& c_rkThing, const SMatrix& c_rkActorWorld, std::vector<SAttachedSphereSet>& rvecSets);

struct SWeaponTracePoint
{
	SVector3 kPosition;
	float    fAge = 0.0f;
};
struct SWeaponTracePoints
{
	std::deque<SWeaponTracePoint> kBase;	// newest first
	std::deque<SWeaponTracePoint> kTip;
};
// Ages both lists by the elapsed seconds (the first point past the lifetime stays, older ones
// go), then, when active with z at least 0.0001 and the part has an instance, records the base
// and tip of the bone frame turned by the rotation (degrees about z) and moved to the position.
void UpdateWeaponTracePoints(SWeaponTracePoints& rkPoints, float fElapsed, float fLifetime, bool bActive, const CGraphicThingInstance* c_pkOwner,
                             int iPart, int iBone, const SVector3& c_rkPosition, float fRotation, float fRange, float fLengthFactor);

// The movement block of root motion: a distance and when it was set.
struct SMoveBlock
{
	float    fDistance = 0.0f;
	uint32_t dwSetTime = 0;
};
// Part 0's root motion over the thing's average elapsed time, turned by the rotation; with a
// block set no more than 1000 ms ago (a signed difference: the clock wraps), a step not longer than the block only shortens it, a longer
// one clears it and is shortened by it. False (nothing to move) while the current motion index is 1.
bool AccumulateRootMotion(const CGraphicThingInstance& c_rkThing, float fRotation, uint32_t dwMotionIndex, SMoveBlock& rkBlock, uint32_t dwNowMs, SVector3* pkDelta);
