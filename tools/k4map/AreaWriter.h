#pragma once
// The area files of a map block and the map's spawn table, written as text from a small
// description: "AreaData.txt" (placed objects), "AreaAmbienceData.txt" (ambience sound areas)
// and "regen.txt" (monster and group spawn lines). Laid out by the files' own rules, so tests
// can also write lines the client must refuse.
#include <cstdint>
#include <string>
#include <vector>

namespace K4Map
{
	// One placed object: position, the property CRC, an optional rotation (one value about z, or
	// three joined by '#'), an optional height bias and up to eight portal numbers.
	struct SAreaObject
	{
		float             afPosition[3] = {0, 0, 0};
		uint32_t          dwPropertyCRC = 0;
		enum ERotation { ROTATION_NONE, ROTATION_Z, ROTATION_ALL } eRotation = ROTATION_NONE;
		int               aiRotation[3] = {0, 0, 0};	// ROTATION_Z writes the third alone
		bool              bHeightBias   = false;		// written when true or when portals follow
		float             fHeightBias   = 0.0f;
		std::vector<long> vecPortals;					// written as given (the client refuses values outside 0..255; 0 is no portal)
		std::string       strRawLine;					// when set, the whole value text instead of the fields
	};

	struct SAmbienceObject
	{
		float       afPosition[3] = {0, 0, 0};
		uint32_t    dwPropertyCRC = 0;
		int32_t     iRange        = 0;
		bool        bVolumeRatio  = false;
		float       fVolumeRatio  = 0.0f;
		std::string strRawLine;
	};

	struct SAreaFile
	{
		std::vector<SAreaObject> vecObjects;
		long                     lObjectCount = -1;	// -1: the number of objects
		bool                     bWriteHeader = true;	// "areadatafile" / "areaambiencedatafile"
		bool                     bWriteCount  = true;
		std::vector<int>         vecSkipIndices;	// indices whose "object%03d" line is left out
	};

	struct SAmbienceFile
	{
		std::vector<SAmbienceObject> vecObjects;
		long                         lObjectCount = -1;
		bool                         bWriteHeader = true;
		bool                         bWriteCount  = true;
		std::vector<int>             vecSkipIndices;
	};

	// One spawn line: kind "m" or "g" (any case), then x y sx sy z direction respawn percentage
	// count id; iTokenCount below 11 cuts the line short (a line the client must skip).
	struct SRegenLine
	{
		std::string strKind = "m";
		long        lX = 0, lY = 0, lSizeX = 0, lSizeY = 0, lZ = 0, lDirection = 0;
		std::string strRespawn = "0s";
		long        lPercentage = 100;
		long long   llCount = 1;
		uint32_t    dwID = 0;
		int         iTokenCount = 11;
	};

	std::string WriteAreaData(const SAreaFile& c_rkFile);
	std::string WriteAreaAmbienceData(const SAmbienceFile& c_rkFile);
	// Spawn lines; free text lines (comments, blank lines) go in as SRegenLine-free strings.
	std::string WriteRegen(const std::vector<SRegenLine>& c_rkLines, const std::vector<std::string>& c_rkExtraLines = {});

	// The text into a file through a temporary name and a rename; false when it cannot be written.
	bool SaveTextFile(const std::string& c_rstrPath, const std::string& c_rstrText);
}
