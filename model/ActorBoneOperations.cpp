/*
 * Turns poses and motions read from a thing instance into part settings, sphere centres,
 * weapon-trace points or a movement step. The functions keep no state of their own: what lasts
 * between calls (sphere sets, trace lists, the movement block) belongs to the caller and is
 * changed in place. GetBoneFrame is the common step under both the spheres and the trace, and its
 * failure ends either update early.
 */
#include "model/ActorBoneOperations.h"

#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

#include <algorithm>
#include <cmath>

// Subtracts the percentages in turn from a number in 0..99 until it drops below zero. With {60,
// 40} and dwRandom 175, r goes 75, 15, -25, so variant 1 replaces the low byte of the key.
uint32_t PickMotionVariant(uint32_t dwMotionKey, const std::vector<uint8_t>& c_rvecPercentages, uint32_t dwRandom)
{
	if (c_rvecPercentages.size() < 2)
		return dwMotionKey;
	int r = int(dwRandom % 100);
	// The variant has only the key's low byte, so an index above 255 would spill into the motion
	// index.
	for (size_t i = 0; i < c_rvecPercentages.size() && i < 256; ++i)
	{
		r -= c_rvecPercentages[i];
		if (r < 0)
			return (dwMotionKey & 0xFFFFFF00u) | uint32_t(i);
	}
	return dwMotionKey;
}

bool IsShinyHair(uint32_t dwHairNumber)
{
	switch (dwHairNumber)
	{
	case 554: case 571: case 578: case 582: case 597: return true;
	default: return false;
	}
}

void ApplyHair(CGraphicThingInstance& rkThing, uint32_t dwHairNumber, CGraphicThing* pkHairThing,
               const std::vector<std::pair<std::string, CGraphicImage*>>& c_rvecSkins)
{
	if (pkHairThing)
	{
		rkThing.RegisterModelThing(HAIR_MODEL_THING, pkHairThing);
		rkThing.SetModelInstance(HAIR_PART, HAIR_MODEL_THING, 0, 0);
	}
	for (const auto& [c_strName, pkImage] : c_rvecSkins)
	{
		if (!pkImage)
			continue;
		if (IsShinyHair(dwHairNumber))
		{
			SMaterialData kData;
			kData.pImage = pkImage;
			kData.fSpecularPower = c_fShinyHairPower;
			kData.iSpecularMode = SHINY_HAIR_SPECULAR_MODE;
			kData.bSphereMapIndex = 0;
			rkThing.SetMaterialData(HAIR_PART, c_strName.c_str(), kData);
		}
		else
			rkThing.SetMaterialImagePointer(HAIR_PART, c_strName.c_str(), pkImage);
	}
}

std::string SpecularSkinName(const std::vector<std::string>& c_rvecSkinNames)
{
	if (c_rvecSkinNames.empty())
		return std::string();
	std::string str = c_rvecSkinNames[0];
	std::replace(str.begin(), str.end(), '/', '\\');
	return str;
}

bool SetSpecularInfoByShapeSkin(CGraphicThingInstance& rkThing, int iMode, int iPart, float fPower, const std::vector<std::string>& c_rvecSkinNames)
{
	if (c_rvecSkinNames.empty())
		return false;
	rkThing.SetSpecularInfo(iPart, SpecularSkinName(c_rvecSkinNames).c_str(), iMode, fPower);
	return true;
}

// On false pkOut may already hold the skinning matrix, so the caller must not use it.
bool GetBoneFrame(const CGraphicThingInstance& c_rkThing, int iPart, int iBone, SMatrix* pkOut)
{
	SMatrix kWorld;
	if (!c_rkThing.GetSkinningMatrix(iPart, iBone, pkOut) || !c_rkThing.GetBoneMatrix(iPart, iBone, &kWorld))
		return false;
	pkOut->m[3][0] = kWorld.m[3][0];
	pkOut->m[3][1] = kWorld.m[3][1];
	pkOut->m[3][2] = kWorld.m[3][2];
	return true;
}

void UpdateAttachedSpheres(const CGraphicThingInstance& c_rkThing, const SMatrix& c_rkActorWorld, std::vector<SAttachedSphereSet>& rvecSets)
{
	for (SAttachedSphereSet& rkSet : rvecSets)
	{
		SMatrix kMatrix = c_rkActorWorld;
		if (rkSet.bAttached)
		{
			SMatrix kFrame;
			// The sets after this one keep both centres from the previous call.
			if (!GetBoneFrame(c_rkThing, rkSet.iPart, rkSet.iBone, &kFrame))
				return;
			MatrixMultiply(&kMatrix, kFrame, c_rkActorWorld);
		}
		for (SAttachedSphere& rkSphere : rkSet.vecSpheres)
		{
			// Saved before the new centre overwrites it, so the pair spans this call's movement.
			rkSphere.kPreviousCenter = rkSphere.kCenter;
			Vec3TransformCoord(&rkSphere.kCenter, rkSphere.kLocalCenter, kMatrix);
		}
	}
}

namespace
{
	// The newest point is in front, so everything behind the first expired one is older still.
	// With lifetime 0.5 and elapsed 0.1, ages 0, 0.45, 0.7 become 0.1, 0.55 and the third point is
	// erased.
	void Age(std::deque<SWeaponTracePoint>& rk, float fElapsed, float fLifetime)
	{
		for (size_t i = 0; i < rk.size(); ++i)
		{
			rk[i].fAge += fElapsed;
			if (rk[i].fAge > fLifetime)
			{
				rk.erase(rk.begin() + std::ptrdiff_t(i) + 1, rk.end());
				return;
			}
		}
	}
}

void UpdateWeaponTracePoints(SWeaponTracePoints& rk, float fElapsed, float fLifetime, bool bActive, const CGraphicThingInstance* c_pkOwner,
                             int iPart, int iBone, const SVector3& c_rkPosition, float fRotation, float fRange, float fLengthFactor)
{
	if (!c_pkOwner)
		return;
	// Ageing comes before the push, so a new point starts at age 0. Both lists are aged and
	// extended together, which keeps base and tip of one moment at the same index.
	Age(rk.kBase, fElapsed, fLifetime);
	Age(rk.kTip, fElapsed, fLifetime);
	if (!bActive || !(c_rkPosition.z >= 0.0001f))
		return;
	SMatrix kFrame;
	if (!GetBoneFrame(*c_pkOwner, iPart, iBone, &kFrame))
		return;
	SMatrix kRotation, kMatrix;
	MatrixRotationZ(&kRotation, fRotation * c_fDegToRad);
	// The rotation follows the bone frame, so it turns the bone's translation too; c_rkPosition is
	// added afterwards, unturned.
	MatrixMultiply(&kMatrix, kFrame, kRotation);
	SVector3 kBase(kMatrix.m[3][0], kMatrix.m[3][1], kMatrix.m[3][2]), kTip;
	Vec3TransformCoord(&kTip, SVector3(0.0f, 0.0f, fRange * fLengthFactor), kMatrix);
	rk.kBase.push_front({SVector3(kBase.x + c_rkPosition.x, kBase.y + c_rkPosition.y, kBase.z + c_rkPosition.z), 0.0f});
	rk.kTip.push_front({SVector3(kTip.x + c_rkPosition.x, kTip.y + c_rkPosition.y, kTip.z + c_rkPosition.z), 0.0f});
}

bool AccumulateRootMotion(const CGraphicThingInstance& c_rkThing, float fRotation, uint32_t dwMotionIndex, SMoveBlock& rkBlock, uint32_t dwNowMs, SVector3* pkDelta)
{
	*pkDelta = SVector3(0.0f, 0.0f, 0.0f);
	if (dwMotionIndex == 1)
		return false;
	SMatrix kMatrix;
	MatrixRotationZ(&kMatrix, fRotation * c_fDegToRad);
	kMatrix.m[3][0] = kMatrix.m[3][1] = kMatrix.m[3][2] = 0.0f;
	c_rkThing.UpdatePartTransform(&kMatrix, c_rkThing.GetAverageElapsed(), 0);
	SVector3 d(kMatrix.m[3][0], kMatrix.m[3][1], kMatrix.m[3][2]);
	if (rkBlock.fDistance > 0.0f)
	{
		// The unsigned subtraction survives a clock wrap: set at 0xFFFFFF00 and now 0x100 gives
		// 512 ms.
		if (int32_t(dwNowMs - rkBlock.dwSetTime) <= 1000)
		{
			const float g = std::sqrt(d.x * d.x + d.y * d.y);
			if (g <= rkBlock.fDistance)
			{
				rkBlock.fDistance -= g;
				return true;	// the block takes the whole step
			}
			// g exceeds a positive fDistance here, so it is not zero. A step (6, 8) against a
			// block of 3 has g = 10 and factor 0.7, leaving (4.2, 5.6); z is not shortened.
			const float c_fFactor = (g - rkBlock.fDistance) / g;
			rkBlock.fDistance = 0.0f;
			d.x *= c_fFactor;
			d.y *= c_fFactor;
		}
		else
			rkBlock.fDistance = 0.0f;
	}
	*pkDelta = d;
	return true;
}
