// k4actor: writes the actor data files of a race.
//   k4actor race OUT.msm BASEMODEL PATH SHAPEMODEL [--smoke INDEX EFFECT] [--hair MODEL SOURCE TARGET]
//                [--shape INDEX MODEL] [--sphere RADIUS HEIGHT] [--defend RADIUS HEIGHT]
//       a race definition: the base model, shape 0 = PATH + SHAPEMODEL, one body sphere on "root";
//       each --smoke adds a smoke pair, each --hair a hair under PATH (indices from 0; a SOURCE of
//       "-" leaves the skin out), each --shape one more shape under PATH; --sphere sets the body
//       sphere's radius and the height of its centre (default 30, 30), --defend adds a defending
//       sphere on "root" (the one an attack must meet to hit the race)
//   k4actor motlist OUT MODE NAME FILE PERCENT [MODE NAME FILE PERCENT]...
//   k4actor motion OUT MOTIONFILE DURATION [--loop START END] [--events EFFECT FLY] [--attack] [--hitbone BONE]
//                  [--hitreach LENGTH]
//       a motion data file; --events adds one event of every type, --attack an attacking group whose
//       hit follows BONE (default "tip"); --hitreach makes that hit sweep, at 0.25 s, from 20 units
//       before the attacker to LENGTH units before it (forward is -y)
#include "tools/k4actor/ActorWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
	int Usage()
	{
		std::fprintf(stderr, "usage: k4actor race OUT.msm BASEMODEL PATH SHAPEMODEL\n"
		                     "       k4actor motlist OUT MODE NAME FILE PERCENT [...]\n"
		                     "       k4actor motion OUT MOTIONFILE DURATION [--loop START END] [--events EFFECT FLY] [--attack] [--hitbone BONE] [--hitreach LENGTH]\n");
		return 2;
	}

	int Write(const std::string& c_strPath, const std::string& c_strText)
	{
		if (ActorWriter::WriteTextFile(c_strPath, c_strText))
			return 0;
		std::fprintf(stderr, "k4actor: cannot write %s\n", c_strPath.c_str());
		return 1;
	}
}

int main(int argc, char** argv)
{
	if (argc < 3)
		return Usage();
	const std::string c_strCommand = argv[1];
	const std::string c_strOut = argv[2];
	if (c_strCommand == "race" && argc >= 6)
	{
		ActorWriter::SRaceDefinition kRace;
		kRace.strBaseModel = argv[3];
		kRace.bShapeGroup  = true;
		kRace.strShapePath = argv[4];
		kRace.iShapeCount  = 1;
		ActorWriter::SShapeEntry kShape;
		kShape.iIndex   = 0;
		kShape.strModel = argv[5];
		kRace.vecShapes.push_back(kShape);
		kRace.bAttachingGroup = true;
		ActorWriter::SAttaching kBody;
		kBody.dwType = 1;
		kBody.strBoneName = "root";
		kBody.kCollision.iType = 1;
		kBody.kCollision.vecSpheres.push_back({30.0f, {0.0f, 0.0f, 30.0f}});
		kRace.vecAttaching.push_back(kBody);
		for (int i = 6; i < argc; ++i)
		{
			if (!std::strcmp(argv[i], "--smoke") && i + 2 < argc)
			{
				kRace.vecSmoke.push_back(argv[i + 1]);
				kRace.vecSmoke.push_back(argv[i + 2]);
				i += 2;
			}
			else if (!std::strcmp(argv[i], "--hair") && i + 3 < argc)
			{
				ActorWriter::SShapeEntry kHair;
				kHair.dwGroupIndex = uint32_t(kRace.vecHairs.size());
				kHair.iIndex = int(kRace.vecHairs.size());
				kHair.strModel = argv[i + 1];
				if (*argv[i + 2] && std::strcmp(argv[i + 2], "-") != 0)
					kHair.kSkin = {argv[i + 2], argv[i + 3]};
				kRace.vecHairs.push_back(kHair);
				kRace.bHairGroup = true;
				kRace.strHairPath = argv[4];
				kRace.iHairCount = int(kRace.vecHairs.size());
				i += 3;
			}
			else if (!std::strcmp(argv[i], "--shape") && i + 2 < argc)
			{
				ActorWriter::SShapeEntry kShape;
				kShape.dwGroupIndex = uint32_t(kRace.vecShapes.size());
				kShape.iIndex = std::atoi(argv[i + 1]);
				kShape.strModel = argv[i + 2];
				if (kShape.iIndex < 0 || !*argv[i + 2])
					return Usage();
				kRace.vecShapes.push_back(kShape);
				kRace.iShapeCount = int(kRace.vecShapes.size());
				i += 2;
			}
			else if (!std::strcmp(argv[i], "--sphere") && i + 2 < argc)
			{
				const float c_fRadius = float(std::atof(argv[i + 1]));
				if (!(c_fRadius > 0.0f))
					return Usage();
				kRace.vecAttaching[0].kCollision.vecSpheres[0] = {c_fRadius, {0.0f, 0.0f, float(std::atof(argv[i + 2]))}};
				i += 2;
			}
			else if (!std::strcmp(argv[i], "--defend") && i + 2 < argc)
			{
				const float c_fRadius = float(std::atof(argv[i + 1]));
				if (!(c_fRadius > 0.0f))
					return Usage();
				ActorWriter::SAttaching kDefend;
				kDefend.dwType            = 1;
				kDefend.strBoneName       = "root";
				kDefend.kCollision.iType  = 3;
				kDefend.kCollision.vecSpheres.push_back({c_fRadius, {0.0f, 0.0f, float(std::atof(argv[i + 2]))}});
				kRace.vecAttaching.push_back(kDefend);
				i += 2;
			}
			else
				return Usage();
		}
		return Write(c_strOut, ActorWriter::WriteRaceDefinition(kRace));
	}
	if (c_strCommand == "motlist" && argc >= 7 && (argc - 3) % 4 == 0)
	{
		std::vector<ActorWriter::SMotionListLine> vecLines;
		for (int i = 3; i + 3 < argc; i += 4)
			vecLines.push_back({argv[i], argv[i + 1], argv[i + 2], std::atoi(argv[i + 3])});
		return Write(c_strOut, ActorWriter::WriteMotionList(vecLines));
	}
	if (c_strCommand == "motion" && argc >= 5)
	{
		ActorWriter::SMotionData kMotion;
		std::string strHitBone = "tip";
		kMotion.strMotionFile = argv[3];
		kMotion.fDuration = float(std::atof(argv[4]));
		for (int i = 5; i < argc; ++i)
		{
			if (!std::strcmp(argv[i], "--loop") && i + 2 < argc)
			{
				kMotion.bLoop = true;
				kMotion.fLoopStart = float(std::atof(argv[i + 1]));
				kMotion.fLoopEnd = float(std::atof(argv[i + 2]));
				i += 2;
			}
			else if (!std::strcmp(argv[i], "--events") && i + 2 < argc)
			{
				kMotion.bEvents = true;
				kMotion.vecEvents = ActorWriter::MakeOneEventOfEachType(argv[i + 1], argv[i + 2]);
				i += 2;
			}
			else if (!std::strcmp(argv[i], "--attack"))
			{
				kMotion.bAttacking = true;
				kMotion.kAttacking.kAttack.iHittingType = 1;
				kMotion.kAttacking.kAttack.fStiffenTime = 0.1f;
				kMotion.kAttacking.kAttack.fInvisibleTime = 0.2f;
				kMotion.kAttacking.kAttack.fExternalForce = 10.0f;
				ActorWriter::SHit kHit;
				kHit.fStart = 0.2f;
				kHit.fEnd = 0.4f;
				kHit.strBone = strHitBone;
				kHit.fWeaponLength = 20.0f;
				kHit.vecHitPosition = {0.25f, 0, 0, 0, 0, 10, 0};
				kMotion.kAttacking.vecHits.push_back(kHit);
			}
			else if (!std::strcmp(argv[i], "--hitreach") && i + 1 < argc && !kMotion.kAttacking.vecHits.empty())
			{
				const float c_fLength = float(std::atof(argv[++i]));
				if (!(c_fLength > 20.0f) || c_fLength > 1000.0f)
					return Usage();
				// The weapon's tip, then its base, at the height of a body's middle.
				for (ActorWriter::SHit& rkHit : kMotion.kAttacking.vecHits)
					rkHit.vecHitPosition = {0.25f, 0, -c_fLength, 50, 0, -20, 50};
			}
			else if (!std::strcmp(argv[i], "--hitbone") && i + 1 < argc && *argv[i + 1])
			{
				strHitBone = argv[++i];
				for (ActorWriter::SHit& rkHit : kMotion.kAttacking.vecHits)
					rkHit.strBone = strHitBone;
			}
			else
				return Usage();
		}
		return Write(c_strOut, ActorWriter::WriteMotionData(kMotion));
	}
	return Usage();
}
