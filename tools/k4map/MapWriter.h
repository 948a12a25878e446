#pragma once
// The map writer: the text files of an outdoor map from small descriptions. "MapProperty.txt",
// "Setting.txt", texture set files and other key/token files are lines of a key and its tokens;
// environment files (".msenv") are group texts. Terrain and area block files have writers of
// their own beside this one.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace MapWriter
{
	// One line of a key/token file: the key and its tokens (a token with a blank is quoted).
	struct SKeyLine
	{
		std::string              strKey;
		std::vector<std::string> vecTokens;
	};
	std::string KeyTokenText(const std::vector<SKeyLine>& c_rvecLines);
	std::string Number(double dValue);	// shortest text that reads back as the same float

	struct SMapProperty
	{
		std::string strScriptType = "MapProperty";
		std::string strMapType    = "Outdoor";	// "Indoor", "Outdoor", "Invalid"
		std::string strParentMapName;				// empty: no "parentmapname" line
	};
	std::string MapPropertyText(const SMapProperty& c_rkProperty);

	struct SMapSetting
	{
		std::string strScriptType = "MapSetting";
		int         iViewRadius   = 128;	// cells
		float       fCellScale    = 200.0f;
		float       fHeightScale  = 0.5f;
		int         iMapSizeX = 1, iMapSizeY = 1;
		std::string strTextureSet;			// as written (the reader adds the folder)
		std::optional<int>                 oTerrainVisible;
		std::optional<std::pair<int, int>> oBasePosition;
		std::optional<std::string>         oEnvironment;	// "" writes the key without a token
		std::optional<std::vector<float>>  oXMasTreePosition;	// the decoration tree's place (x, y, z), written as given
	};
	std::string SettingText(const SMapSetting& c_rkSetting);

	// "AreaProperty.txt" of a block folder: "scripttype AreaProperty" and "areaname".
	std::string AreaPropertyText(const std::string& c_rstrAreaName, const std::string& c_rstrScriptType = "AreaProperty");
	std::string BlockFolder(const std::string& c_rstrMap, unsigned uBlockX, unsigned uBlockY);	// "MAP\%06u\"

	struct STextureSetEntry
	{
		std::string strFileName;
		float       fUScale = 4.0f, fVScale = 4.0f;
		float       fUOffset = 0.0f, fVOffset = 0.0f;
		bool        bSplat = true;
		int         iBegin = 0, iEnd = 0;
	};
	// "textureset", "texturecount" and one "texture%03d" line per entry from 1.
	std::string TextureSetText(const std::vector<STextureSetEntry>& c_rvecEntries);

	// Object property files ("VPRT", CR LF, the CRC line, then key lines) of the five kinds that
	// area objects name by CRC.
	std::string PropertyText(uint32_t dwCRC, const std::vector<SKeyLine>& c_rvecLines);
	std::string TreePropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrTreeFile);
	std::string BuildingPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrModelFile, bool bShadow);
	std::string EffectPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrEffectFile);
	std::string AmbiencePropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrPlayType, float fInterval,
	                                 float fVariation, const std::vector<std::string>& c_rvecSounds);
	std::string DungeonBlockPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrModelFile);

	// A group text: key lines, then the nested groups, each "Group NAME" with braces.
	struct SGroup
	{
		std::string           strName;
		std::vector<SKeyLine> vecKeys;
		std::vector<SGroup>   vecGroups;

		SGroup& Key(const std::string& c_rstrKey, std::vector<std::string> vecTokens);
		SGroup& Floats(const std::string& c_rstrKey, const std::vector<float>& c_rvecValues);
		SGroup& Group(const std::string& c_rstrName);	// the child of that name, appended when new
	};
	std::string GroupText(const SGroup& c_rkRoot);	// the root's name is not written

	// An environment of every group: lights, material, fog, filter, sky box with a gradient of
	// upper + lower levels and clouds, lens flare.
	struct SEnvironment
	{
		float afDirection[3]   = {0.5f, 0.5f, -0.5f};
		float afBackgroundDiffuse[4] = {1.0f, 0.9f, 0.8f, 1.0f};
		float afCharacterDiffuse[4]  = {1.0f, 1.0f, 1.0f, 1.0f};
		float afAmbient[4]     = {0.4f, 0.4f, 0.45f, 1.0f};
		bool  bFog             = true;
		float fFogNear         = 8000.0f, fFogFar = 20000.0f;
		float afFogColor[4]    = {0.6f, 0.7f, 0.8f, 1.0f};
		bool  bFilter          = false;
		int   iUpperLevels     = 2, iLowerLevels = 1;
		std::string strCloudImage;
		bool  bLensFlare       = false;
		bool  bMainFlare       = false;
		std::string strMainFlareImage;
		// Sky: the six face images (front, back, left, right, top, bottom) of a textured sky and
		// the cloud scroll per second.
		bool  bTextureSky      = false;
		std::string astrFaceImages[6];
		float afCloudSpeed[2]  = {0.001f, 0.001f};
		float afCloudColor[8]  = {1, 1, 1, 1, 0.8f, 0.8f, 0.8f, 1};	// the far edge's, then the near edge's
		float fMainFlareSize   = 0.3f;	// half-size of the main flare, of the screen width
		// The lens flare's strongest veil over the screen and flare elements' alpha (looking
		// straight into the sun).
		float fFlareMaxBrightness = 0.8f;
	};
	SGroup      EnvironmentGroups(const SEnvironment& c_rkEnvironment);
	std::string EnvironmentText(const SEnvironment& c_rkEnvironment);

	// ---- the atlas: "AtlasInfo.txt" and the point files "LOCALE/map/NAME_point.txt" ----
	// One line per map, "NAME BASE_X BASE_Y WIDTH HEIGHT" (sizes in blocks).
	struct SAtlasEntry
	{
		std::string strName;
		int         iBaseX = 0, iBaseY = 0, iWidth = 1, iHeight = 1;
	};
	std::string AtlasInfoText(const std::vector<SAtlasEntry>& c_rvecEntries);
	// Keys "0", "1", ... in order, each "TYPE X Y NAME" (TYPE "NPC", "WARP", ...; "" is written quoted).
	struct SAtlasPointEntry
	{
		std::string strType;
		float       fX = 0.0f, fY = 0.0f;
		std::string strName;
	};
	std::string AtlasPointText(const std::vector<SAtlasPointEntry>& c_rvecPoints);

	// Writes the bytes to a temporary name beside the path and renames it (folders made first).
	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError);
}
