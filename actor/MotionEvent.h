#pragma once
// The timed events of a motion data file (effects, screen waving, attack windows, sounds,
// projectiles, showing and hiding the character, warps): one class per event type, each reading
// its own keys from the event's group and writing them back for the tools.
#include "actor/RaceDataTypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CTextFileLoader;

namespace NMotionEvent
{
	enum EMotionEventType
	{
		MOTION_EVENT_TYPE_NONE             = 0,
		MOTION_EVENT_TYPE_EFFECT           = 1,
		MOTION_EVENT_TYPE_SCREEN_WAVING    = 2,
		MOTION_EVENT_TYPE_SCREEN_FLASHING  = 3,	// no class: a file using it does not load
		MOTION_EVENT_TYPE_SPECIAL_ATTACKING = 4,
		MOTION_EVENT_TYPE_SOUND            = 5,
		MOTION_EVENT_TYPE_FLY              = 6,
		MOTION_EVENT_TYPE_CHARACTER_SHOW   = 7,
		MOTION_EVENT_TYPE_CHARACTER_HIDE   = 8,
		MOTION_EVENT_TYPE_WARP             = 9,
		MOTION_EVENT_TYPE_EFFECT_TO_TARGET = 10,
	};

	enum
	{
		// The starting frame of an event whose starting time is negative, not finite or beyond
		// the frame range: no motion reaches it, so the event never fires.
		NEVER_STARTING_FRAME = 0x7FFFFFFF,
	};

	// Starting time (seconds) to frame at sixty per second, in single precision, truncated.
	int StartingFrameOfTime(float fStartingTime);

	struct SMotionEventData
	{
		virtual ~SMotionEventData() = default;
		// Writes the event's own keys at the indent level (the base and key-less types: nothing).
		virtual void Save(FILE* fp, int iTabs) = 0;
		// Reads the event's own keys from its group; false when a required one is missing.
		virtual bool Load(CTextFileLoader& rkLoader) { (void)rkLoader; return true; }

		int   iType          = MOTION_EVENT_TYPE_NONE;
		int   iStartingFrame = 0;
		float fStartingTime  = 0.0f;
	};

	struct SMotionEventDataEffect : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		int         iAttachingEnable  = 0;
		int         iFollowingEnable  = 0;
		int         iIndependentFlag  = 0;
		std::string strAttachingBoneName;
		SVector3    v3EffectPosition;
		uint32_t    dwEffectIndex     = 0;
		std::string strEffectFileName;
	};

	struct SMotionEventDataScreenWaving : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		float fDuringTime     = 0.0f;
		int   iPower          = 0;
		int   iAffectingRange = 0;
	};

	struct SMotionEventDataAttack : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		float                     fDuringTime = 0.0f;
		NRaceData::SCollisionData CollisionData;
		NRaceData::SAttackData    AttackData;
		int                       iEnableHitProcess = 1;
	};

	struct SMotionEventDataSound : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		std::string strSoundFileName;
	};

	struct SMotionEventDataFly : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		int         iAttachingEnable = 0;
		std::string strAttachingBoneName;
		SVector3    v3FlyPosition;
		uint32_t    dwFlyIndex = 0;
		std::string strFlyFileName;
	};

	struct SMotionEventDataCharacterShow : SMotionEventData { void Save(FILE*, int) override {} };
	struct SMotionEventDataCharacterHide : SMotionEventData { void Save(FILE*, int) override {} };
	struct SMotionEventDataWarp : SMotionEventData          { void Save(FILE*, int) override {} };

	struct SMotionEventDataEffectToTarget : SMotionEventData
	{
		void Save(FILE* fp, int iTabs) override;
		bool Load(CTextFileLoader& rkLoader) override;

		uint32_t    dwEffectIndex = 0;
		std::string strEffectFileName;
		SVector3    v3EffectPosition;
		int         iFollowingEnable   = 0;
		int         iFishingEffectFlag = 0;
	};

	// A new event of the type's class; null for a type without one (3 and those outside 1-10).
	std::unique_ptr<SMotionEventData> CreateMotionEvent(int iType);
}
