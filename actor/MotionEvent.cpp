/*
 * Builds the event object for a type number, fills it from the event's group in a motion file and
 * writes it back as text. CreateMotionEvent picks the class; that object's Load then reads from
 * the group the loader stands at, so the caller has to position the loader first. When Load
 * returns false, the fields read up to that point keep their new values. Effect and projectile
 * events also derive an id from the file name and hand the file to its manager, if there is one,
 * while loading.
 */
#include "actor/MotionEvent.h"

#include "actor/FlyingData.h"
#include "actor/FlyingManager.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/PathStrings.h"
#include "base/TextFileLoader.h"
#include "effect/EffectManager.h"

#include <cmath>

namespace
{
	// The id the effect and flying managers give a file: the CRC of its normalised name, so that
	// "d:\\vesk work\\effect\\hit.mse" and "d:/vesk work/effect/hit.mse" name the same data.
	uint32_t NormalisedNameID(const std::string& c_rstr)
	{
		std::string strName;
		NormalizeFileName(c_rstr.c_str(), strName);
		return GetCaseCRC32(strName.data(), strName.size());
	}

	// Writes the output only after the whole position was read, so a missing key leaves the
	// caller's vector as it was.
	bool ReadVector(CTextFileLoader& rkLoader, const char* c_szKey, SVector3* pv3Out)
	{
		float af[3];
		if (!rkLoader.GetTokenPosition(c_szKey, af))
			return false;
		*pv3Out = SVector3(af[0], af[1], af[2]);
		return true;
	}

	void RegisterEffectFile(const std::string& c_rstrFileName)
	{
		// Without an effect manager the registration is skipped and the event still loads.
		if (CEffectManager::IsInstance())
			CEffectManager::Instance().RegisterEffect(c_rstrFileName.c_str());
	}
}

namespace NMotionEvent
{
	int StartingFrameOfTime(float fStartingTime)
	{
		// The divisor lies slightly above 1/60, so a whole number of frames can come out just
		// below itself: 0.5 s gives about 29.999998 and truncates to frame 29. Another precision
		// or rounding would shift such events by a frame.
		const float c_fFrame = fStartingTime / 0.016666668f;	// the single-precision 1/60
		// Tested before the cast, since converting NaN or a value beyond int's range is undefined.
		// 2147483520 is the largest float below 2^31.
		if (!std::isfinite(c_fFrame) || c_fFrame < 0.0f || c_fFrame >= 2147483520.0f)
			return NEVER_STARTING_FRAME;
		return static_cast<int>(c_fFrame);
	}

	// The new object holds only defaults: even iType stays MOTION_EVENT_TYPE_NONE, so the caller,
	// who owns the object, has to set the type and the starting time and frame.
	std::unique_ptr<SMotionEventData> CreateMotionEvent(int iType)
	{
		switch (iType)
		{
			case MOTION_EVENT_TYPE_EFFECT:            return std::make_unique<SMotionEventDataEffect>();
			case MOTION_EVENT_TYPE_SCREEN_WAVING:     return std::make_unique<SMotionEventDataScreenWaving>();
			case MOTION_EVENT_TYPE_SPECIAL_ATTACKING: return std::make_unique<SMotionEventDataAttack>();
			case MOTION_EVENT_TYPE_SOUND:             return std::make_unique<SMotionEventDataSound>();
			case MOTION_EVENT_TYPE_FLY:               return std::make_unique<SMotionEventDataFly>();
			case MOTION_EVENT_TYPE_CHARACTER_SHOW:    return std::make_unique<SMotionEventDataCharacterShow>();
			case MOTION_EVENT_TYPE_CHARACTER_HIDE:    return std::make_unique<SMotionEventDataCharacterHide>();
			case MOTION_EVENT_TYPE_WARP:              return std::make_unique<SMotionEventDataWarp>();
			case MOTION_EVENT_TYPE_EFFECT_TO_TARGET:  return std::make_unique<SMotionEventDataEffectToTarget>();
			default:                                  return nullptr;
		}
	}

	// ---- Effect
	bool SMotionEventDataEffect::Load(CTextFileLoader& rkLoader)
	{
		// An optional key is set to its default by hand when absent, so loading into a used object
		// does not keep the old value.
		if (!rkLoader.GetTokenInteger("independentflag", &iIndependentFlag))
			iIndependentFlag = 0;
		if (!rkLoader.GetTokenInteger("attachingenable", &iAttachingEnable))
			return false;
		if (!rkLoader.GetTokenString("attachingbonename", &strAttachingBoneName))
			return false;
		if (!rkLoader.GetTokenString("effectfilename", &strEffectFileName))
			return false;
		if (!ReadVector(rkLoader, "effectposition", &v3EffectPosition))
			return false;
		if (!rkLoader.GetTokenInteger("followingenable", &iFollowingEnable))
			iFollowingEnable = 0;
		// The id depends on the name alone, so it is set even when no effect manager exists to
		// register the file.
		dwEffectIndex = NormalisedNameID(strEffectFileName);
		RegisterEffectFile(strEffectFileName);
		return true;
	}

	// Writes the keys that Load looks up, in mixed case. dwEffectIndex is left out because Load
	// works it out again from the file name. A new key has to be added to both methods.
	void SMotionEventDataEffect::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "IndependentFlag      %d\n", iIndependentFlag);
		PrintIndented(fp, iTabs, "AttachingEnable      %d\n", iAttachingEnable);
		PrintIndented(fp, iTabs, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
		PrintIndented(fp, iTabs, "FollowingEnable      %d\n", iFollowingEnable);
		PrintIndented(fp, iTabs, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
		PrintIndented(fp, iTabs, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y, v3EffectPosition.z);
	}

	// ---- Screen waving
	bool SMotionEventDataScreenWaving::Load(CTextFileLoader& rkLoader)
	{
		if (!rkLoader.GetTokenFloat("duringtime", &fDuringTime))
			return false;
		if (!rkLoader.GetTokenInteger("power", &iPower))
			return false;
		// With range 0, CGameEventManager::ApplyScreenWaving shakes only for an actor exactly at
		// the centre.
		if (!rkLoader.GetTokenInteger("affectingrange", &iAffectingRange))
			iAffectingRange = 0;
		return true;
	}

	void SMotionEventDataScreenWaving::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "DuringTime           %f\n", fDuringTime);
		PrintIndented(fp, iTabs, "Power                %d\n", iPower);
		PrintIndented(fp, iTabs, "AffectingRange       %d\n", iAffectingRange);
	}

	// ---- Attack
	bool SMotionEventDataAttack::Load(CTextFileLoader& rkLoader)
	{
		if (!rkLoader.GetTokenFloat("duringtime", &fDuringTime))
			return false;
		// Unlike the other optional flags this one defaults to 1, so a file without the key keeps
		// hit processing on.
		if (!rkLoader.GetTokenInteger("enablehitprocess", &iEnableHitProcess))
			iEnableHitProcess = 1;
		NRaceData::LoadAttackData(rkLoader, &AttackData);
		// Once the duration is read, the collision data alone decides whether the event loads.
		return NRaceData::LoadCollisionData(rkLoader, &CollisionData);
	}

	void SMotionEventDataAttack::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "DuringTime           %f\n", fDuringTime);
		PrintIndented(fp, iTabs, "EnableHitProcess     %d\n", iEnableHitProcess);
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "AttackType           %d\n", AttackData.iAttackType);
		PrintIndented(fp, iTabs, "HittingType          %d\n", AttackData.iHittingType);
		PrintIndented(fp, iTabs, "StiffenTime          %f\n", AttackData.fStiffenTime);
		PrintIndented(fp, iTabs, "InvisibleTime        %f\n", AttackData.fInvisibleTime);
		PrintIndented(fp, iTabs, "ExternalForce        %f\n", AttackData.fExternalForce);
		PrintIndented(fp, iTabs, "HitLimitCount        %d\n", AttackData.iHitLimitCount);
		PrintIndented(fp, iTabs, "CollisionType        %d\n", CollisionData.iCollisionType);
		PrintIndented(fp, iTabs, "\n");
		// The cast matches %d; passing a size_t through the variable arguments would not.
		PrintIndented(fp, iTabs, "SphereDataCount      %d\n", int(CollisionData.SphereDataVector.size()));
		for (size_t i = 0; i < CollisionData.SphereDataVector.size(); ++i)
		{
			const CSphereCollisionInstance& c_rkSphere = CollisionData.SphereDataVector[i];
			// The index is padded to two digits, so sphere 3 becomes SphereData03 and sphere 12
			// SphereData12. The body sits one level deeper than the group line.
			PrintIndented(fp, iTabs, "Group SphereData%02d\n", int(i));
			PrintIndented(fp, iTabs, "{\n");
			PrintIndented(fp, iTabs + 1, "Radius           %f\n", c_rkSphere.m_fRadius);
			PrintIndented(fp, iTabs + 1, "Position         %f %f %f\n", c_rkSphere.m_v3Center.x, c_rkSphere.m_v3Center.y, c_rkSphere.m_v3Center.z);
			PrintIndented(fp, iTabs, "}\n");
		}
	}

	// ---- Sound
	bool SMotionEventDataSound::Load(CTextFileLoader& rkLoader)
	{
		// The name is the only key and is required. It is just stored; no manager is asked to load
		// the sound here.
		return rkLoader.GetTokenString("soundfilename", &strSoundFileName);
	}

	void SMotionEventDataSound::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "SoundFileName        \"%s\"\n", strSoundFileName.c_str());
	}

	// ---- Fly
	bool SMotionEventDataFly::Load(CTextFileLoader& rkLoader)
	{
		if (!rkLoader.GetTokenInteger("attachingenable", &iAttachingEnable))
			return false;
		if (!rkLoader.GetTokenString("attachingbonename", &strAttachingBoneName))
			return false;
		if (!rkLoader.GetTokenString("flyfilename", &strFlyFileName))
			return false;
		if (!ReadVector(rkLoader, "flyposition", &v3FlyPosition))
			return false;
		// Set before the manager is asked for, so the event has its id even when no flying manager
		// exists.
		dwFlyIndex = GetFlyingFileID(strFlyFileName);
		// Loaded once for the run: a file another event loaded already is no error.
		if (CFlyingManager::IsInstance())
			CFlyingManager::Instance().LoadFlyingData(strFlyFileName.c_str());
		return true;
	}

	// dwFlyIndex is not written, as Load derives it from the file name.
	void SMotionEventDataFly::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "AttachingEnable      %d\n", iAttachingEnable);
		PrintIndented(fp, iTabs, "AttachingBoneName    \"%s\"\n", strAttachingBoneName.c_str());
		PrintIndented(fp, iTabs, "FlyFileName       \"%s\"\n", strFlyFileName.c_str());
		PrintIndented(fp, iTabs, "FlyPosition       %f %f %f\n", v3FlyPosition.x, v3FlyPosition.y, v3FlyPosition.z);
	}

	// ---- Effect to target
	bool SMotionEventDataEffectToTarget::Load(CTextFileLoader& rkLoader)
	{
		// Only the file and the position are required here. There are no attaching keys, unlike in
		// SMotionEventDataEffect.
		if (!rkLoader.GetTokenString("effectfilename", &strEffectFileName))
			return false;
		if (!ReadVector(rkLoader, "effectposition", &v3EffectPosition))
			return false;
		if (!rkLoader.GetTokenInteger("followingenable", &iFollowingEnable))
			iFollowingEnable = 0;
		if (!rkLoader.GetTokenInteger("fishingeffectflag", &iFishingEffectFlag))
			iFishingEffectFlag = 0;
		// Made the same way as in SMotionEventDataEffect, so both event types get the same id for
		// the same file.
		dwEffectIndex = NormalisedNameID(strEffectFileName);
		RegisterEffectFile(strEffectFileName);
		return true;
	}

	void SMotionEventDataEffectToTarget::Save(FILE* fp, int iTabs)
	{
		PrintIndented(fp, iTabs, "\n");
		PrintIndented(fp, iTabs, "EffectFileName       \"%s\"\n", strEffectFileName.c_str());
		PrintIndented(fp, iTabs, "EffectPosition       %f %f %f\n", v3EffectPosition.x, v3EffectPosition.y, v3EffectPosition.z);
		PrintIndented(fp, iTabs, "FollowingEnable      %d\n", iFollowingEnable);
		PrintIndented(fp, iTabs, "FishingEffectFlag    %d\n", iFishingEffectFlag);
	}
}
