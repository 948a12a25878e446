#pragma once
// The world atlas ("AtlasInfo.txt": which map lies where in global coordinates) and the atlas
// point files of the maps ("%s/map/%s_point.txt": the NPC and warp points drawn on a map's atlas
// picture). Both readers take the file's bytes as they arrived and keep only well-formed entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of "AtlasInfo.txt": a map and its rectangle in global world units; a block is 25600.
struct SMapInfo
{
	std::string m_strName;
	int32_t     m_lBaseX = 0, m_lBaseY = 0;
	int32_t     m_lSizeX = 0, m_lSizeY = 0;	// in blocks, both above 0
	int32_t     m_lEndX  = 0, m_lEndY  = 0;	// base + size x 25600
};

// Lines "NAME BASE_X BASE_Y WIDTH HEIGHT" in file order (nothing sorted or merged, so the first
// entry containing a point wins). Fields go through the map texts' token splitter; a line with
// fewer than five fields, a field that is not a whole decimal number, a width or height of 0 or
// less, or an end that does not fit 32 bits is skipped. Further fields are ignored.
std::vector<SMapInfo> ReadAtlasInfo(const void* c_pvData, size_t uSize);
// The same over a file read through the pack manager (packs first, then the disk); false when
// the file cannot be read, leaving the list untouched.
bool LoadAtlasInfo(const char* c_szFileName, std::vector<SMapInfo>* pkList);

// The mark types of the mini-map and the atlas; also the type numbers of the point files.
enum EAtlasMarkType : uint8_t
{
	ATLAS_MARK_OPC,
	ATLAS_MARK_OPCPVP,
	ATLAS_MARK_OPCPVPSELF,
	ATLAS_MARK_NPC,
	ATLAS_MARK_MONSTER,
	ATLAS_MARK_WARP,
	ATLAS_MARK_WAYPOINT,
	ATLAS_MARK_PARTY,
	ATLAS_MARK_EMPIRE,
	ATLAS_MARK_TARGET = 13,			// a target mark, also the type of an empty type name
};

// One point of a map's point file, in world units relative to the map's base.
struct SAtlasPoint
{
	uint8_t     m_byType = 0;
	float       m_fX = 0.0f, m_fY = 0.0f;
	std::string m_strName;
};

// The point file is a map key text whose keys are "0", "1", ... up to the number of keys less one,
// each "TYPE X Y NAME"; keys are visited in that numeric order. TYPE is one of "OPC", "OPCPVP",
// "OPCPVPSELF", "NPC", "MONSTER", "WARP", "WAYPOINT" (types 0 to 6) and an empty name ("") gives 13;
// a key with another type name, fewer than four tokens or a coordinate that is not a finite
// decimal number gives no point. Every point is answered; the atlas keeps the NPC and warp ones.
std::vector<SAtlasPoint> ReadAtlasPoints(const void* c_pvData, size_t uSize);
