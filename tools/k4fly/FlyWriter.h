#pragma once
// The flying data writer: the group text of a flying data script. Every key is optional, so that
// tests can leave out what a file may lack; numbers are written in decimal, names in quotes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace FlyWriter
{
	struct SAttach
	{
		std::string             strGroupName = "AttachData";	// another name makes a group the reader skips
		std::optional<int>      iType        = 1;
		std::optional<int>      iFlyType     = 1;
		std::string             strAttachFile;				// left out when empty
		std::optional<int>      iTailFlag;
		std::optional<uint32_t> dwTailColor;				// ARGB
		std::optional<float>    fTailLength;
		std::optional<float>    fTailSize;
		std::optional<int>      iTailShapeRect;
		std::optional<float>    fRoll;
		std::optional<float>    fDistance;
		std::optional<float>    fPeriod;
		std::optional<float>    fAmplitude;
	};

	struct SFlyingData
	{
		std::optional<int>                 iSpreadingFlag;
		std::optional<int>                 iMaintainParallelFlag;
		std::optional<float>               fInitialVelocity = 1000.0f;
		std::optional<float>               fConeAngle;
		std::optional<float>               fRollAngle;
		std::optional<std::vector<float>>  vecAngularVelocity;	// three values to be read
		std::optional<float>               fGravity;
		std::optional<int>                 iPierceCount;
		std::optional<float>               fBombRange;
		std::string                        strBombEffect;		// left out when empty
		std::optional<int>                 iHomingFlag;
		std::optional<float>               fHomingStartTime;
		std::optional<float>               fHomingMaxAngle;
		std::optional<int>                 iHitOnBackground;
		std::optional<int>                 iHitOnAnotherMonster;
		std::optional<float>               fRange = 1000.0f;
		std::optional<std::vector<float>>  vecAcceleration;		// three values to be read
		std::vector<SAttach>               vecAttach;
	};

	std::string WriteFlyingData(const SFlyingData& c_rkData);

	// The sample arrow: fast, straight, hitting other monsters and the ground, with a fading
	// white trail and no effect of its own.
	SFlyingData MakeArrow();
}
