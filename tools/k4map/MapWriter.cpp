/*
 * Builds the text files of an outdoor map: settings, texture sets, object properties, environments
 * and atlas lists. The functions first collect keys with their tokens, then turn them into text in
 * one go. Flat files pass through KeyTokenText, property files through PropertyText, and nested
 * ones are built as a tree of SGroup that GroupText walks. Numbers and quoting are handled by
 * Number and Token, so the formats agree on both. Nothing reaches the disk until a caller passes
 * the text to WriteFile.
 */
#include "tools/k4map/MapWriter.h"

#include "tools/toolfile/ToolFile.h"

#include <cstdio>
#include <cstdlib>

namespace MapWriter
{
	namespace
	{
		std::string Token(const std::string& c_rstr)
		{
			// An empty text or one with a blank in it is quoted so that it still counts as one
			// token and doesn't shift those after it.
			if (c_rstr.empty() || c_rstr.find_first_of(" \t") != std::string::npos)
				return "\"" + c_rstr + "\"";
			return c_rstr;
		}

		// Tokens are quoted where needed but the key is written as it is, so a caller whose key
		// may hold blanks has to pass it through Token first.
		void AppendLines(std::string& rstrOut, const std::vector<SKeyLine>& c_rvecLines, const std::string& c_rstrIndent)
		{
			for (const SKeyLine& c_rkLine : c_rvecLines)
			{
				rstrOut += c_rstrIndent + c_rkLine.strKey;
				for (const std::string& c_rstrToken : c_rkLine.vecTokens)
					rstrOut += " " + Token(c_rstrToken);
				rstrOut += "\n";
			}
		}

		// Writes what is inside a group, its keys before its child groups; the name and braces
		// come from the level above. That is why the name of the root doesn't appear in the text.
		void AppendGroup(std::string& rstrOut, const SGroup& c_rkGroup, const std::string& c_rstrIndent)
		{
			AppendLines(rstrOut, c_rkGroup.vecKeys, c_rstrIndent);
			for (const SGroup& c_rkChild : c_rkGroup.vecGroups)
			{
				rstrOut += c_rstrIndent + "Group " + c_rkChild.strName + "\n" + c_rstrIndent + "{\n";
				AppendGroup(rstrOut, c_rkChild, c_rstrIndent + "\t");
				rstrOut += c_rstrIndent + "}\n";
			}
		}

		std::vector<float> Values(const float* c_pf, size_t uCount) { return std::vector<float>(c_pf, c_pf + uCount); }
	}

	// Finds the shortest text that reads back as the same float, by adding one digit at a time.
	// 0.1f stops at "0.1" and 0.325f at "0.325". Nine digits are enough for a finite float; a NaN
	// equals nothing, so it runs through to the last round.
	std::string Number(double dValue)
	{
		char sz[64];
		for (int iPrecision = 1; iPrecision <= 17; ++iPrecision)
		{
			std::snprintf(sz, sizeof(sz), "%.*g", iPrecision, dValue);
			// Both sides are compared as float. As doubles, 0.1f would differ from 0.1 and drag a
			// long tail of digits into the file.
			if (float(std::strtod(sz, nullptr)) == float(dValue))
				break;
		}
		return sz;
	}

	std::string KeyTokenText(const std::vector<SKeyLine>& c_rvecLines)
	{
		std::string strOut;
		AppendLines(strOut, c_rvecLines, "");
		return strOut;
	}

	std::string MapPropertyText(const SMapProperty& c_rkProperty)
	{
		std::vector<SKeyLine> vecLines = {{"ScriptType", {c_rkProperty.strScriptType}}, {"MapType", {c_rkProperty.strMapType}}};
		if (!c_rkProperty.strParentMapName.empty())
			vecLines.push_back({"ParentMapName", {c_rkProperty.strParentMapName}});
		return KeyTokenText(vecLines);
	}

	// The first six keys are written whatever they hold, while the optional ones appear when they
	// have been set. A zero that was set is therefore written, unlike a value left out.
	std::string SettingText(const SMapSetting& c_rkSetting)
	{
		std::vector<SKeyLine> vecLines = {
			{"ScriptType", {c_rkSetting.strScriptType}},
			{"CellScale", {Number(c_rkSetting.fCellScale)}},
			{"HeightScale", {Number(c_rkSetting.fHeightScale)}},
			{"ViewRadius", {std::to_string(c_rkSetting.iViewRadius)}},
			{"MapSize", {std::to_string(c_rkSetting.iMapSizeX), std::to_string(c_rkSetting.iMapSizeY)}},
			{"TextureSet", {c_rkSetting.strTextureSet}},
		};
		if (c_rkSetting.oTerrainVisible)
			vecLines.push_back({"TerrainVisible", {std::to_string(*c_rkSetting.oTerrainVisible)}});
		if (c_rkSetting.oBasePosition)
			vecLines.push_back({"BasePosition", {std::to_string(c_rkSetting.oBasePosition->first), std::to_string(c_rkSetting.oBasePosition->second)}});
		if (c_rkSetting.oEnvironment)
		{
			// Three cases: not set writes no line, set but empty writes the bare key, and a name
			// writes key and name. The bare key needs an empty token list, since Token would turn
			// an empty text into a pair of quotes.
			if (c_rkSetting.oEnvironment->empty())
				vecLines.push_back({"Environment", {}});
			else
				vecLines.push_back({"Environment", {*c_rkSetting.oEnvironment}});
		}
		if (c_rkSetting.oXMasTreePosition)
		{
			SKeyLine kLine{"XMasTreePosition", {}};
			for (float f : *c_rkSetting.oXMasTreePosition)
				kLine.vecTokens.push_back(Number(f));
			vecLines.push_back(kLine);
		}
		return KeyTokenText(vecLines);
	}

	std::string AreaPropertyText(const std::string& c_rstrAreaName, const std::string& c_rstrScriptType)
	{
		return KeyTokenText({{"ScriptType", {c_rstrScriptType}}, {"AreaName", {c_rstrAreaName}}});
	}

	std::string BlockFolder(const std::string& c_rstrMap, unsigned uBlockX, unsigned uBlockY)
	{
		char sz[16];
		// Three digits for each direction: block (2, 3) gives 002003. uBlockY has to stay below
		// 1000 or it would carry into the digits of uBlockX.
		std::snprintf(sz, sizeof(sz), "%06u", uBlockX * 1000u + uBlockY);
		return c_rstrMap + "\\" + sz + "\\";
	}

	std::string TextureSetText(const std::vector<STextureSetEntry>& c_rvecEntries)
	{
		// The count comes from the list itself, so it can't disagree with the lines that follow.
		std::vector<SKeyLine> vecLines = {{"TextureSet", {}}, {"TextureCount", {std::to_string(c_rvecEntries.size())}}};
		vecLines[0].vecTokens.push_back("k4map");
		for (size_t i = 0; i < c_rvecEntries.size(); ++i)
		{
			const STextureSetEntry& c_rk = c_rvecEntries[i];
			char szKey[16];
			// Keys count from 1 while the list counts from 0, so the first entry is Texture001.
			std::snprintf(szKey, sizeof(szKey), "Texture%03u", unsigned(i + 1));
			vecLines.push_back({szKey,
			                    {c_rk.strFileName, Number(c_rk.fUScale), Number(c_rk.fVScale), Number(c_rk.fUOffset), Number(c_rk.fVOffset),
			                     c_rk.bSplat ? "1" : "0", std::to_string(c_rk.iBegin), std::to_string(c_rk.iEnd)}});
		}
		return KeyTokenText(vecLines);
	}

	// Starts with two fixed lines, the mark and the CRC in decimal, before the keys. Lines here
	// end in "\r\n", which is why AppendLines with its plain "\n" isn't used. The CRC is taken
	// from the caller and not worked out from the text.
	std::string PropertyText(uint32_t dwCRC, const std::vector<SKeyLine>& c_rvecLines)
	{
		std::string strOut = "VPRT\r\n" + std::to_string(dwCRC) + "\r\n";
		for (const SKeyLine& c_rkLine : c_rvecLines)
		{
			strOut += c_rkLine.strKey;
			for (const std::string& c_rstrToken : c_rkLine.vecTokens)
				strOut += " " + Token(c_rstrToken);
			strOut += "\r\n";
		}
		return strOut;
	}

	std::string TreePropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrTreeFile)
	{
		return PropertyText(dwCRC, {{"PropertyType", {"Tree"}}, {"PropertyName", {c_rstrName}}, {"TreeFile", {c_rstrTreeFile}}});
	}

	std::string BuildingPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrModelFile, bool bShadow)
	{
		return PropertyText(dwCRC, {{"PropertyType", {"Building"}},
		                            {"PropertyName", {c_rstrName}},
		                            {"BuildingFile", {c_rstrModelFile}},
		                            {"ShadowFlag", {bShadow ? "1" : "0"}}});
	}

	std::string EffectPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrEffectFile)
	{
		return PropertyText(dwCRC, {{"PropertyType", {"Effect"}}, {"PropertyName", {c_rstrName}}, {"EffectFile", {c_rstrEffectFile}}});
	}

	std::string AmbiencePropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrPlayType, float fInterval,
	                                 float fVariation, const std::vector<std::string>& c_rvecSounds)
	{
		// The sounds become the tokens of a single line, in the order given; an empty list leaves
		// the key with nothing after it.
		return PropertyText(dwCRC, {{"PropertyType", {"Ambience"}},
		                            {"PropertyName", {c_rstrName}},
		                            {"PlayType", {c_rstrPlayType}},
		                            {"PlayInterval", {Number(fInterval)}},
		                            {"PlayIntervalVariation", {Number(fVariation)}},
		                            {"AmbienceSoundVector", c_rvecSounds}});
	}

	std::string DungeonBlockPropertyText(uint32_t dwCRC, const std::string& c_rstrName, const std::string& c_rstrModelFile)
	{
		return PropertyText(dwCRC, {{"PropertyType", {"DungeonBlock"}}, {"PropertyName", {c_rstrName}}, {"dungeonblockfile", {c_rstrModelFile}}});
	}

	SGroup& SGroup::Key(const std::string& c_rstrKey, std::vector<std::string> vecTokens)
	{
		// Adds a line without looking for an older one, so using a key twice writes it twice.
		// Returning the group lets calls be chained.
		vecKeys.push_back({c_rstrKey, std::move(vecTokens)});
		return *this;
	}

	SGroup& SGroup::Floats(const std::string& c_rstrKey, const std::vector<float>& c_rvecValues)
	{
		std::vector<std::string> vecTokens;
		for (float f : c_rvecValues)
			vecTokens.push_back(Number(f));
		return Key(c_rstrKey, std::move(vecTokens));
	}

	// Returns the child of that name, making it at the first call, so a group can be filled in
	// several steps. The reference points into vecGroups: adding another child to the same parent
	// may move it, so finish with one child before asking for the next.
	SGroup& SGroup::Group(const std::string& c_rstrName)
	{
		for (SGroup& rkChild : vecGroups)
			if (rkChild.strName == c_rstrName)
				return rkChild;
		vecGroups.push_back(SGroup{c_rstrName, {}, {}});
		return vecGroups.back();
	}

	std::string GroupText(const SGroup& c_rkRoot)
	{
		std::string strOut;
		AppendGroup(strOut, c_rkRoot, "");
		return strOut;
	}

	SGroup EnvironmentGroups(const SEnvironment& c_rk)
	{
		SGroup kRoot;
		kRoot.Key("Reserved", {"0"});
		// This reference is used until its two child groups are filled, and no further group is
		// added to the root before that.
		SGroup& rkLights = kRoot.Group("DirectionalLight");
		rkLights.Floats("Direction", Values(c_rk.afDirection, 3));
		// Both lights take the same ambient colour; just the diffuse one differs between them.
		rkLights.Group("Background").Key("Enable", {"1"}).Floats("Diffuse", Values(c_rk.afBackgroundDiffuse, 4)).Floats("Ambient", Values(c_rk.afAmbient, 4));
		rkLights.Group("Character").Key("Enable", {"1"}).Floats("Diffuse", Values(c_rk.afCharacterDiffuse, 4)).Floats("Ambient", Values(c_rk.afAmbient, 4));
		kRoot.Group("Material").Floats("Diffuse", {1, 1, 1, 1}).Floats("Ambient", {1, 1, 1, 1}).Floats("Emissive", {0, 0, 0, 1});
		kRoot.Group("Fog")
			.Key("Enable", {c_rk.bFog ? "1" : "0"})
			.Key("IsDensity", {"0"})
			.Floats("NearDistance", {c_rk.fFogNear})
			.Floats("FarDistance", {c_rk.fFogFar})
			.Floats("Color", Values(c_rk.afFogColor, 4));
		// The switch is the sole part taken from the description; colour and blend values are
		// fixed, and are written even when the filter is off.
		kRoot.Group("Filter").Key("Enable", {c_rk.bFilter ? "1" : "0"}).Floats("Color", {0.2f, 0.2f, 0.3f, 0.1f}).Key("AlphaSrc", {"5"}).Key("AlphaDest", {"6"});

		SGroup& rkSky = kRoot.Group("SkyBox");
		rkSky.Key("bTextureRenderMode", {c_rk.bTextureSky ? "1" : "0"}).Floats("Scale", {3500, 3500, 3500});
		const char* const c_aszFaceKeys[6] = {"FrontFaceFileName", "BackFaceFileName", "LeftFaceFileName",
		                                      "RightFaceFileName", "TopFaceFileName", "BottomFaceFileName"};
		// Key and image are paired by index. A face without an image gets no line, rather than an
		// empty name.
		for (int i = 0; i < 6; ++i)
			if (!c_rk.astrFaceImages[i].empty())
				rkSky.Key(c_aszFaceKeys[i], {c_rk.astrFaceImages[i]});
		rkSky.Key("GradientLevelUpper", {std::to_string(c_rk.iUpperLevels)}).Key("GradientLevelLower", {std::to_string(c_rk.iLowerLevels)});
		std::vector<float> vecGradient;
		// Adds eight numbers per level, with c_f rising from 0 towards 1 without reaching it. Two
		// upper and two lower levels give 0, 0.25, 0.5 and 0.75, 32 numbers in all, the second
		// level starting with 0.2 + 0.25 * 0.5 = 0.325.
		for (int i = 0; i < c_rk.iUpperLevels + c_rk.iLowerLevels; ++i)
		{
			const float c_f = float(i) / float(c_rk.iUpperLevels + c_rk.iLowerLevels);
			for (float f : {0.2f + c_f * 0.5f, 0.4f + c_f * 0.4f, 0.9f, 1.0f, 0.3f + c_f * 0.5f, 0.5f + c_f * 0.4f, 1.0f, 1.0f})
				vecGradient.push_back(f);
		}
		// With no levels there is nothing to list, so the key is left out instead of standing
		// without values.
		if (!vecGradient.empty())
			rkSky.Floats("Gradient", vecGradient);
		rkSky.Floats("CloudScale", {200000, 200000}).Floats("CloudHeight", {30000}).Floats("CloudTextureScale", {4, 4}).Floats("CloudSpeed", Values(c_rk.afCloudSpeed, 2));
		if (!c_rk.strCloudImage.empty())
			rkSky.Key("CloudTextureFileName", {c_rk.strCloudImage});
		rkSky.Floats("CloudColor", Values(c_rk.afCloudColor, 8));

		// Adding this group may move the sky group, so rkSky must not be used from here on.
		SGroup& rkFlare = kRoot.Group("LensFlare");
		rkFlare.Key("Enable", {c_rk.bLensFlare ? "1" : "0"}).Floats("BrightnessColor", {1, 1, 0.9f, 1}).Floats("MaxBrightness", {c_rk.fFlareMaxBrightness});
		rkFlare.Key("MainFlareEnable", {c_rk.bMainFlare ? "1" : "0"});
		if (!c_rk.strMainFlareImage.empty())
			rkFlare.Key("MainFlareTextureFileName", {c_rk.strMainFlareImage});
		rkFlare.Floats("MainFlareSize", {c_rk.fMainFlareSize});
		return kRoot;
	}

	std::string EnvironmentText(const SEnvironment& c_rkEnvironment) { return GroupText(EnvironmentGroups(c_rkEnvironment)); }

	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError)
	{
		return ToolFile::WriteFile(c_rstrPath, c_rstrBytes, pstrError);
	}
	std::string AtlasInfoText(const std::vector<SAtlasEntry>& c_rvecEntries)
	{
		std::vector<SKeyLine> vecLines;
		// The name stands in the key's place, which AppendLines doesn't quote, so it is quoted
		// here to keep a name with a blank in one piece.
		for (const SAtlasEntry& c_rk : c_rvecEntries)
			vecLines.push_back({Token(c_rk.strName), {std::to_string(c_rk.iBaseX), std::to_string(c_rk.iBaseY), std::to_string(c_rk.iWidth), std::to_string(c_rk.iHeight)}});
		return KeyTokenText(vecLines);
	}

	std::string AtlasPointText(const std::vector<SAtlasPointEntry>& c_rvecPoints)
	{
		std::vector<SKeyLine> vecLines;
		// The key is the index, counted from 0. An empty name is written as a pair of quotes, so
		// the line keeps its four tokens.
		for (size_t i = 0; i < c_rvecPoints.size(); ++i)
			vecLines.push_back({std::to_string(i), {c_rvecPoints[i].strType, Number(c_rvecPoints[i].fX), Number(c_rvecPoints[i].fY), c_rvecPoints[i].strName}});
		return KeyTokenText(vecLines);
	}
}
