#pragma once
// The character model a render target previews, as the graphics core sees it. The character
// code implements both interfaces; without a factory no model is ever made.
#include "base/Singleton.h"

#include <cstdint>

class IRenderTargetModel
{
public:
	enum { INSTANCE_TYPE_NPC = 1, INSTANCE_TYPE_PLAYER = 6 };

	virtual ~IRenderTargetModel() = default;

	virtual void SetPixelPosition(float x, float y, float z) = 0;
	virtual void ClearAttachingEffect() = 0;
	virtual void RefreshMotionMode() = 0;		// the motion mode from the equipment
	virtual void SetLoopMotion(uint32_t dwMotion, float fBlendTime, float fSpeed) = 0;
	virtual void SetPreviewFlag() = 0;			// the instance is a render-target preview
	virtual void SetRotation(float fDegrees) = 0;
	virtual void ChangeShape(uint32_t dwArmor) = 0;
	virtual void ChangeHair(uint32_t dwHair) = 0;
	virtual void ChangeWeapon(uint32_t dwWeapon) = 0;
	virtual void Update() = 0;					// the instance's and its actor's per-frame updates
	virtual void Deform() = 0;					// skinning
	virtual void Show() = 0;					// the actor is visible
	virtual void Render() = 0;					// the instance and the effects attached to its actor
};

class IRenderTargetModelFactory : public TAbstractSingleton<IRenderTargetModelFactory>
{
public:
	~IRenderTargetModelFactory() override = default;
	// A created instance of that type and race, owned by the caller; null when creation fails.
	virtual IRenderTargetModel* CreateModel(int iInstanceType, int iRace) = 0;
};
