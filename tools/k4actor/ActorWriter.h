#pragma once
// The actor data writer: race definitions (".msm"), motion lists ("motlist.txt") and motion
// data files as group text, from descriptions in which every key may be left out, so tests and
// the sample data can write both sound files and files that lack what a reader needs. Motion
// events are written through their own Save.
#include "actor/MotionEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace ActorWriter
{
	// A key written only when its text is not empty.
	struct SSkinPair { std::string strSource, strTarget; };

	struct SShapeEntry
	{
		uint32_t    dwGroupIndex = 0;	// the child "shapedata%02u" / "hairdata%02u"
		int         iIndex = -1;		// shapeindex / hairindex; below 0: left out
		std::string strSpecialPath, strModel, strLocalModel;
		SSkinPair   kLocalSkin, kSkin, kSkin2;
	};

	struct SSphere { float fRadius = 0.0f, afPosition[3] = {0, 0, 0}; };

	struct SCollision
	{
		int                  iType = 1;
		int                  iCountOverride = -1;	// the written spheredatacount; below 0: the sphere count
		std::vector<SSphere> vecSpheres;
	};

	struct SAttaching
	{
		uint32_t    dwType = 0;
		int         isAttaching = 0;
		uint32_t    dwModelIndex = 0;
		std::string strBoneName = "bone";
		SCollision  kCollision;		// type 1
		std::string strScriptName;	// type 2 effectscriptname, type 3 objectscriptname
		bool        bEffectPlacement = false;
		float       afPosition[3] = {0, 0, 0}, afRotation[3] = {0, 0, 0};
	};

	struct SRaceDefinition
	{
		std::string              strBaseModel, strTree, strAttribute, strSmokeBone, strMotionList;
		std::vector<std::string> vecSmoke;	// flat "smokefilename" values (index, file, ...)
		bool                     bShapeGroup = false, bHairGroup = false, bAttachingGroup = false;
		std::string              strShapePath, strHairPath;
		int                      iShapeCount = -1, iHairCount = -1;	// below 0: left out
		std::vector<SShapeEntry> vecShapes, vecHairs;
		int                      iAttachingCountOverride = -1;
		std::vector<SAttaching>  vecAttaching;
	};

	struct SMotionListLine
	{
		std::string strMode = "GENERAL", strName, strFile;
		int         iPercentage = -1;	// below 0: the field is left out
	};

	struct SHit
	{
		float       fStart = 0.0f, fEnd = 0.0f, fWeaponLength = 0.0f;
		std::string strBone;
		std::vector<float> vecHitPosition;	// flat "hitposition" values (empty: left out)
	};

	struct SAttacking
	{
		NRaceData::SAttackData kAttack;
		int               iMotionType = 0;
		bool              bHitCount = true;	// write hitdatacount and one child per hit; else the first hit's keys inline
		int               iHitCountOverride = -1;
		std::vector<SHit> vecHits;
	};

	struct SEvent
	{
		std::shared_ptr<NMotionEvent::SMotionEventData> pkEvent;	// its Save writes the event's keys
		int   iType = -1;			// below 0: the event's own type
		float fStartingTime = 0.0f;
		bool  bStartingTime = true;
	};

	struct SMotionData
	{
		std::string strMotionFile;		// empty: left out
		float       fDuration = 1.0f;
		bool        bDuration = true;
		std::vector<float> vecAccumulation;	// empty: left out
		bool        bComboInput = false;
		float       afComboInput[3] = {0, 0, 0};	// pre-input, direct input, input limit
		bool        bLoop = false;
		int         iLoopCount = -2;	// -2: left out
		int         iLoopCancel = -1;	// below 0: left out
		float       fLoopStart = 0.0f, fLoopEnd = 0.0f;
		bool        bAttacking = false;
		SAttacking  kAttacking;
		bool        bEvents = false;
		int         iEventCountOverride = -1;
		std::vector<SEvent> vecEvents;
	};

	std::string WriteRaceDefinition(const SRaceDefinition& c_rkRace);
	std::string WriteMotionList(const std::vector<SMotionListLine>& c_rkLines);
	std::string WriteMotionData(const SMotionData& c_rkMotion);
	// The lines one event's Save writes at an indent level.
	std::string SaveEvent(NMotionEvent::SMotionEventData& rkEvent, int iTabs);

	// An event of each class, filled with sample values (the sample race and the fuzz seeds).
	std::vector<SEvent> MakeOneEventOfEachType(const std::string& c_strEffectFile, const std::string& c_strFlyFile);

	// Writes the text to a temporary name beside the path, then renames it; false on failure.
	bool WriteTextFile(const std::string& c_strPath, const std::string& c_strText);
}
