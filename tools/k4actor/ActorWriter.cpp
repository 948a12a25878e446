/*
 * Turns actor records held in memory into script text: race definitions, motion lists and motion
 * data. The Write functions for these grow one string through shared helpers for indents, quoted
 * keys and brace groups, and return it without touching the disk; WriteTextFile then stores such a
 * string. Optional parts are left out by flags, empty strings or sentinel numbers. Several counts
 * can be overridden, so the printed count need not match the entries that follow. Motion events
 * print themselves to a FILE, and SaveEvent brings that output back as a string.
 */
#include "tools/k4actor/ActorWriter.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
	// Declared apart from its definition to carry the format attribute, which lets the compiler
	// check the arguments against the format string.
	std::string Format(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
	std::string Format(const char* c_szFormat, ...)
	{
		// vsnprintf cuts the result at 1023 characters. Names and paths of unknown length are
		// therefore joined as strings, as Key does, and Format is kept for numbers and short fixed
		// words.
		char szBuffer[1024];
		va_list args;
		va_start(args, c_szFormat);
		std::vsnprintf(szBuffer, sizeof(szBuffer), c_szFormat, args);
		va_end(args);
		return szBuffer;
	}

	// Four spaces a level. The literals further down that begin with 4 or 8 spaces stand for
	// levels 1 and 2 and must change together with this.
	std::string Tabs(int iTabs) { return std::string(size_t(iTabs) * 4, ' '); }

	void Key(std::string& rstr, int iTabs, const char* c_szKey, const std::string& c_strValue)
	{
		// An empty value drops the whole line, so callers pass optional fields without testing
		// them first.
		if (!c_strValue.empty())
			rstr += Tabs(iTabs) + c_szKey + " \"" + c_strValue + "\"\n";
	}

	// Separates the values with single spaces and keeps six decimals: {1, 2.5} becomes "1.000000
	// 2.500000". Anything finer than that is rounded away.
	std::string Floats(const float* c_pf, size_t uCount)
	{
		std::string str;
		for (size_t i = 0; i < uCount; ++i)
			str += (i ? " " : "") + Format("%f", double(c_pf[i]));
		return str;
	}

	// Writes the header and brace at iTabs; the contents belong one level deeper, and Close must
	// get the same iTabs for the braces to line up.
	void Open(std::string& rstr, int iTabs, const std::string& c_strName)
	{
		rstr += Tabs(iTabs) + "Group " + c_strName + "\n" + Tabs(iTabs) + "{\n";
	}
	void Close(std::string& rstr, int iTabs) { rstr += Tabs(iTabs) + "}\n"; }

	// Shapes and hairs share one layout, and bHair switches just the key words.
	void WriteShapeGroup(std::string& rstr, bool bHair, const std::string& c_strPath, int iCount, const std::vector<ActorWriter::SShapeEntry>& c_rkEntries)
	{
		Open(rstr, 0, bHair ? "HairData" : "ShapeData");
		Key(rstr, 1, "PathName", c_strPath);
		// The count is the caller's number, not the size of c_rkEntries, and a negative one leaves
		// the line out.
		if (iCount >= 0)
			rstr += Format("    %s %d\n", bHair ? "HairDataCount" : "ShapeDataCount", iCount);
		for (const ActorWriter::SShapeEntry& c_rk : c_rkEntries)
		{
			// The number in the name comes from the entry and not from its place in the list, so
			// groups may skip or repeat numbers: index 3 gives "ShapeData03" even for the first
			// entry.
			Open(rstr, 1, Format("%s%02u", bHair ? "HairData" : "ShapeData", c_rk.dwGroupIndex));
			Key(rstr, 2, "SpecialPath", c_rk.strSpecialPath);
			if (c_rk.iIndex >= 0)
				rstr += Format("        %s %d\n", bHair ? "HairIndex" : "ShapeIndex", c_rk.iIndex);
			Key(rstr, 2, "Model", c_rk.strModel);
			Key(rstr, 2, "Local_Model", c_rk.strLocalModel);
			Key(rstr, 2, "Local_SourceSkin", c_rk.kLocalSkin.strSource);
			Key(rstr, 2, "Local_TargetSkin", c_rk.kLocalSkin.strTarget);
			Key(rstr, 2, "SourceSkin", c_rk.kSkin.strSource);
			Key(rstr, 2, "TargetSkin", c_rk.kSkin.strTarget);
			Key(rstr, 2, "SourceSkin2", c_rk.kSkin2.strSource);
			Key(rstr, 2, "TargetSkin2", c_rk.kSkin2.strTarget);
			Close(rstr, 1);
		}
		Close(rstr, 0);
	}

	// Adds its lines to a group the caller has already opened, so iTabs is the level inside that
	// group.
	void WriteCollision(std::string& rstr, int iTabs, const ActorWriter::SCollision& c_rk)
	{
		rstr += Tabs(iTabs) + Format("CollisionType %d\n", c_rk.iType);
		// An override of 0 or more replaces the real count. With two spheres and an override of 5
		// the line says 5 and two SphereData groups follow.
		rstr += Tabs(iTabs) + Format("SphereDataCount %d\n", c_rk.iCountOverride >= 0 ? c_rk.iCountOverride : int(c_rk.vecSpheres.size()));
		for (size_t i = 0; i < c_rk.vecSpheres.size(); ++i)
		{
			Open(rstr, iTabs, Format("SphereData%02u", unsigned(i)));
			rstr += Tabs(iTabs + 1) + Format("Radius %f\n", double(c_rk.vecSpheres[i].fRadius));
			rstr += Tabs(iTabs + 1) + "Position " + Floats(c_rk.vecSpheres[i].afPosition, 3) + "\n";
			Close(rstr, iTabs);
		}
	}

	// Writes the fields without a group of their own, because WriteMotionData places them either
	// in a HitData group or straight in AttackingData.
	void WriteHit(std::string& rstr, int iTabs, const ActorWriter::SHit& c_rk)
	{
		rstr += Tabs(iTabs) + Format("AttackingStartTime %f\n", double(c_rk.fStart));
		rstr += Tabs(iTabs) + Format("AttackingEndTime %f\n", double(c_rk.fEnd));
		Key(rstr, iTabs, "AttackingBone", c_rk.strBone);
		rstr += Tabs(iTabs) + Format("WeaponLength %f\n", double(c_rk.fWeaponLength));
		if (!c_rk.vecHitPosition.empty())
			rstr += Tabs(iTabs) + "HitPosition " + Floats(c_rk.vecHitPosition.data(), c_rk.vecHitPosition.size()) + "\n";
	}
}

namespace ActorWriter
{
	std::string WriteRaceDefinition(const SRaceDefinition& c_rk)
	{
		std::string str = "ScriptType RaceDataScript\n\n";
		Key(str, 0, "BaseModelFileName", c_rk.strBaseModel);
		Key(str, 0, "TreeFileName", c_rk.strTree);
		Key(str, 0, "AttributeFileName", c_rk.strAttribute);
		Key(str, 0, "SmokeBoneName", c_rk.strSmokeBone);
		Key(str, 0, "MotionListFileName", c_rk.strMotionList);
		// All names share one line, each in its own quotes, which Key cannot do for a list.
		if (!c_rk.vecSmoke.empty())
		{
			str += "SmokeFileName";
			for (const std::string& c_rstr : c_rk.vecSmoke)
				str += " \"" + c_rstr + "\"";
			str += "\n";
		}
		str += "\n";
		// The flag decides, not the list, so a group with no entries can still be written.
		if (c_rk.bShapeGroup)
			WriteShapeGroup(str, false, c_rk.strShapePath, c_rk.iShapeCount, c_rk.vecShapes);
		if (c_rk.bHairGroup)
			WriteShapeGroup(str, true, c_rk.strHairPath, c_rk.iHairCount, c_rk.vecHairs);
		if (c_rk.bAttachingGroup)
		{
			Open(str, 0, "AttachingData");
			str += Format("    AttachingDataCount %d\n", c_rk.iAttachingCountOverride >= 0 ? c_rk.iAttachingCountOverride : int(c_rk.vecAttaching.size()));
			for (size_t i = 0; i < c_rk.vecAttaching.size(); ++i)
			{
				const SAttaching& c_rkA = c_rk.vecAttaching[i];
				Open(str, 1, Format("AttachingData%02u", unsigned(i)));
				str += Format("        AttachingDataType %u\n        IsAttaching %d\n        AttachingModelIndex %u\n", c_rkA.dwType, c_rkA.isAttaching, c_rkA.dwModelIndex);
				Key(str, 2, "AttachingBoneName", c_rkA.strBoneName);
				// The type picks the tail of the entry: 1 a collision, 2 an effect script, 3 an
				// object script. Other types end after the common lines and the bone name.
				if (c_rkA.dwType == 1)
					WriteCollision(str, 2, c_rkA.kCollision);
				else if (c_rkA.dwType == 2)
				{
					Key(str, 2, "EffectScriptName", c_rkA.strScriptName);
					if (c_rkA.bEffectPlacement)
						str += "        EffectPosition " + Floats(c_rkA.afPosition, 3) + "\n        EffectRotation " + Floats(c_rkA.afRotation, 3) + "\n";
				}
				else if (c_rkA.dwType == 3)
					Key(str, 2, "ObjectScriptName", c_rkA.strScriptName);
				Close(str, 1);
			}
			Close(str, 0);
		}
		return str;
	}

	std::string WriteMotionList(const std::vector<SMotionListLine>& c_rkLines)
	{
		std::string str;
		for (const SMotionListLine& c_rk : c_rkLines)
		{
			str += c_rk.strMode + "\t" + c_rk.strName + "\t" + c_rk.strFile;
			// A negative percentage drops the last column together with its tab, while 0 is still
			// written.
			if (c_rk.iPercentage >= 0)
				str += Format("\t%d", c_rk.iPercentage);
			str += "\n";
		}
		return str;
	}

	// Save writes to a FILE, so the text takes a detour through an unnamed temporary file that
	// disappears on fclose. An empty string comes back when that file cannot be made or read in
	// full, the same as for an event that writes nothing.
	std::string SaveEvent(NMotionEvent::SMotionEventData& rkEvent, int iTabs)
	{
		FILE* fp = std::tmpfile();
		if (!fp)
			return std::string();
		rkEvent.Save(fp, iTabs);
		std::string str;
		// The file started out empty, so the position after Save is the length of what was
		// written.
		const long c_lSize = std::ftell(fp);
		if (c_lSize > 0)
		{
			str.resize(size_t(c_lSize));
			// A stream open for both has to be repositioned between writing and reading; rewind
			// also puts the read at the first byte.
			std::rewind(fp);
			if (std::fread(&str[0], 1, str.size(), fp) != str.size())
				str.clear();
		}
		std::fclose(fp);
		return str;
	}

	std::string WriteMotionData(const SMotionData& c_rk)
	{
		std::string str = "ScriptType MotionData\n\n";
		Key(str, 0, "MotionFileName", c_rk.strMotionFile);
		if (c_rk.bDuration)
			str += Format("MotionDuration %f\n", double(c_rk.fDuration));
		if (!c_rk.vecAccumulation.empty())
			str += "Accumulation " + Floats(c_rk.vecAccumulation.data(), c_rk.vecAccumulation.size()) + "\n";
		str += "\n";
		if (c_rk.bComboInput)
		{
			Open(str, 0, "ComboInputData");
			str += Format("    PreInputTime %f\n    DirectInputTime %f\n    InputLimitTime %f\n", double(c_rk.afComboInput[0]), double(c_rk.afComboInput[1]),
			              double(c_rk.afComboInput[2]));
			Close(str, 0);
		}
		if (c_rk.bAttacking)
		{
			const SAttacking& c_rkA = c_rk.kAttacking;
			Open(str, 0, "AttackingData");
			str += Format("    AttackType %d\n    HittingType %d\n    StiffenTime %f\n    InvisibleTime %f\n    ExternalForce %f\n    HitLimitCount %d\n",
			              c_rkA.kAttack.iAttackType, c_rkA.kAttack.iHittingType, double(c_rkA.kAttack.fStiffenTime), double(c_rkA.kAttack.fInvisibleTime),
			              double(c_rkA.kAttack.fExternalForce), c_rkA.kAttack.iHitLimitCount);
			str += Format("    MotionType %d\n", c_rkA.iMotionType);
			// Two layouts. With bHitCount a count and one numbered group per hit are written;
			// without it the first hit's fields go directly into AttackingData and further hits
			// are not written.
			if (c_rkA.bHitCount)
			{
				str += Format("    HitDataCount %d\n", c_rkA.iHitCountOverride >= 0 ? c_rkA.iHitCountOverride : int(c_rkA.vecHits.size()));
				for (size_t i = 0; i < c_rkA.vecHits.size(); ++i)
				{
					Open(str, 1, Format("HitData%02u", unsigned(i)));
					WriteHit(str, 2, c_rkA.vecHits[i]);
					Close(str, 1);
				}
			}
			else if (!c_rkA.vecHits.empty())
				WriteHit(str, 1, c_rkA.vecHits[0]);
			Close(str, 0);
		}
		if (c_rk.bLoop)
		{
			Open(str, 0, "LoopData");
			// The sentinel is -2 here, so a count of -1 still gets printed, unlike
			// LoopCancelEnable below, where any negative value drops the line.
			if (c_rk.iLoopCount != -2)
				str += Format("    MotionLoopCount %d\n", c_rk.iLoopCount);
			if (c_rk.iLoopCancel >= 0)
				str += Format("    LoopCancelEnable %d\n", c_rk.iLoopCancel);
			str += Format("    LoopStartTime %f\n    LoopEndTime %f\n", double(c_rk.fLoopStart), double(c_rk.fLoopEnd));
			Close(str, 0);
		}
		if (c_rk.bEvents)
		{
			Open(str, 0, "MotionEventData");
			str += Format("    MotionEventDataCount %d\n", c_rk.iEventCountOverride >= 0 ? c_rk.iEventCountOverride : int(c_rk.vecEvents.size()));
			for (size_t i = 0; i < c_rk.vecEvents.size(); ++i)
			{
				const SEvent& c_rkE = c_rk.vecEvents[i];
				Open(str, 1, Format("Event%02u", unsigned(i)));
				// An iType of 0 or more wins over the event's own type, so the printed type can
				// differ from the body below it. With neither an iType nor an event the line says
				// 0.
				str += Format("        MotionEventType %d\n", c_rkE.iType >= 0 ? c_rkE.iType : (c_rkE.pkEvent ? c_rkE.pkEvent->iType : 0));
				if (c_rkE.bStartingTime)
					str += Format("        StartingTime %f\n", double(c_rkE.fStartingTime));
				// An entry without an event keeps its header lines and has no body. Level 2 lines
				// the body up with them.
				if (c_rkE.pkEvent)
					str += SaveEvent(*c_rkE.pkEvent, 2);
				Close(str, 1);
			}
			Close(str, 0);
		}
		return str;
	}

	// Makes nine events at 0.1 to 0.9, in steps of 0.1, with the two file names taken from the
	// caller and the other values fixed.
	std::vector<SEvent> MakeOneEventOfEachType(const std::string& c_strEffectFile, const std::string& c_strFlyFile)
	{
		using namespace NMotionEvent;
		std::vector<SEvent> vec;
		// Takes the pointer as the base type, so the derived fields must be filled in before the
		// call; afterwards the caller's pointer is null. SEvent owns its event through a
		// unique_ptr and has to be moved into the vector.
		auto add = [&vec](std::unique_ptr<SMotionEventData> pk, int iType, float fTime) {
			pk->iType = iType;
			SEvent k;
			k.pkEvent = std::move(pk);
			k.fStartingTime = fTime;
			vec.push_back(std::move(k));
		};
		auto pkEffect = std::make_unique<SMotionEventDataEffect>();
		pkEffect->iAttachingEnable = 1;
		pkEffect->strAttachingBoneName = "root";
		pkEffect->strEffectFileName = c_strEffectFile;
		pkEffect->v3EffectPosition = SVector3(0.0f, 0.0f, 10.0f);
		add(std::move(pkEffect), MOTION_EVENT_TYPE_EFFECT, 0.1f);
		auto pkWave = std::make_unique<SMotionEventDataScreenWaving>();
		pkWave->fDuringTime = 0.5f;
		pkWave->iPower = 20;
		pkWave->iAffectingRange = 1000;
		add(std::move(pkWave), MOTION_EVENT_TYPE_SCREEN_WAVING, 0.2f);
		auto pkAttack = std::make_unique<SMotionEventDataAttack>();
		pkAttack->fDuringTime = 0.2f;
		pkAttack->AttackData.iHittingType = 1;
		pkAttack->AttackData.fStiffenTime = 0.1f;
		pkAttack->AttackData.fInvisibleTime = 0.3f;
		pkAttack->AttackData.fExternalForce = 50.0f;
		pkAttack->CollisionData.iCollisionType = 2;
		CSphereCollisionInstance kSphere;
		kSphere.m_fRadius = 40.0f;
		kSphere.m_v3Center = SVector3(0.0f, -50.0f, 60.0f);
		pkAttack->CollisionData.SphereDataVector.push_back(kSphere);
		add(std::move(pkAttack), MOTION_EVENT_TYPE_SPECIAL_ATTACKING, 0.3f);
		auto pkSound = std::make_unique<SMotionEventDataSound>();
		pkSound->strSoundFileName = "sound/monster/howl.wav";
		add(std::move(pkSound), MOTION_EVENT_TYPE_SOUND, 0.4f);
		auto pkFly = std::make_unique<SMotionEventDataFly>();
		pkFly->iAttachingEnable = 1;
		pkFly->strAttachingBoneName = "tip";
		pkFly->strFlyFileName = c_strFlyFile;
		pkFly->v3FlyPosition = SVector3(0.0f, 0.0f, 100.0f);
		add(std::move(pkFly), MOTION_EVENT_TYPE_FLY, 0.5f);
		// Show, hide and warp get nothing beyond their type and time, so the objects are made in
		// the call itself.
		add(std::make_unique<SMotionEventDataCharacterShow>(), MOTION_EVENT_TYPE_CHARACTER_SHOW, 0.6f);
		add(std::make_unique<SMotionEventDataCharacterHide>(), MOTION_EVENT_TYPE_CHARACTER_HIDE, 0.7f);
		add(std::make_unique<SMotionEventDataWarp>(), MOTION_EVENT_TYPE_WARP, 0.8f);
		auto pkTarget = std::make_unique<SMotionEventDataEffectToTarget>();
		pkTarget->strEffectFileName = c_strEffectFile;
		pkTarget->v3EffectPosition = SVector3(0.0f, 0.0f, 50.0f);
		pkTarget->iFollowingEnable = 1;
		add(std::move(pkTarget), MOTION_EVENT_TYPE_EFFECT_TO_TARGET, 0.9f);
		return vec;
	}

	bool WriteTextFile(const std::string& c_strPath, const std::string& c_strText)
	{
		// Written beside the target and renamed over it, so the target path never holds a
		// half-written text. Being in the same folder keeps the rename within one file system.
		const std::string c_strTemp = c_strPath + ".tmp";
		{
			// Binary mode keeps each "\n" as one byte on every platform. The inner block ends the
			// stream's life, which flushes and closes the file before the rename.
			std::ofstream kOut(c_strTemp, std::ios::binary | std::ios::trunc);
			if (!kOut)
				return false;
			kOut.write(c_strText.data(), std::streamsize(c_strText.size()));
			if (!kOut)
				return false;
		}
		std::error_code kError;
		// With an error_code the rename reports failure through the return value below instead of
		// throwing.
		std::filesystem::rename(c_strTemp, c_strPath, kError);
		return !kError;
	}
}
