/*
 * Builds the text of area, ambience and spawn files from plain descriptions, and saves text to
 * disk. The two area writers share one layout: an optional header, an optional count, then a
 * numbered key and its values for the objects not skipped. Values are positional, so the helpers
 * must keep their order and fill gaps before later ones. Contents aren't checked, which lets a
 * caller write bad lines on purpose.
 */
#include "tools/k4map/AreaWriter.h"

#include "platform/File.h"

#include <algorithm>
#include <cstdio>

namespace K4Map
{
	namespace
	{
		std::string Number(float f)
		{
			// Six significant digits: 123456.7 is written as 123457, and 1234567 as 1.23457e+06.
			char sz[64];
			std::snprintf(sz, sizeof(sz), "%.6g", double(f));
			return sz;
		}

		std::string Key(size_t uIndex)
		{
			// Three digits is the least width, not a limit: index 1000 gives object1000.
			char sz[32];
			std::snprintf(sz, sizeof(sz), "object%03u", unsigned(uIndex));
			return sz;
		}

		bool Skipped(const std::vector<int>& c_rkSkip, size_t uIndex)
		{
			return std::find(c_rkSkip.begin(), c_rkSkip.end(), int(uIndex)) != c_rkSkip.end();
		}

		std::string ObjectValues(const SAreaObject& c_rkObject)
		{
			if (!c_rkObject.strRawLine.empty())
				return c_rkObject.strRawLine;
			std::string str = Number(c_rkObject.afPosition[0]) + " " + Number(c_rkObject.afPosition[1]) + " " +
			                  Number(c_rkObject.afPosition[2]) + " " + std::to_string(c_rkObject.dwPropertyCRC);
			// A reader tells the values apart by position alone, so a height bias needs a rotation
			// before it and portals need a height bias. With no rotation, no bias and portal 5,
			// default fields give "0 0 5" after the CRC.
			const bool c_bTail = c_rkObject.bHeightBias || !c_rkObject.vecPortals.empty();
			if (c_rkObject.eRotation == SAreaObject::ROTATION_ALL)
				str += " " + std::to_string(c_rkObject.aiRotation[0]) + "#" + std::to_string(c_rkObject.aiRotation[1]) + "#" +
				       std::to_string(c_rkObject.aiRotation[2]);
			else if (c_rkObject.eRotation == SAreaObject::ROTATION_Z || c_bTail)
				str += " " + std::to_string(c_rkObject.aiRotation[2]);
			if (c_bTail)
				str += " " + Number(c_rkObject.fHeightBias);
			for (long lPortal : c_rkObject.vecPortals)
				str += " " + std::to_string(lPortal);
			return str;
		}

		std::string AmbienceValues(const SAmbienceObject& c_rkObject)
		{
			if (!c_rkObject.strRawLine.empty())
				return c_rkObject.strRawLine;
			std::string str = Number(c_rkObject.afPosition[0]) + " " + Number(c_rkObject.afPosition[1]) + " " +
			                  Number(c_rkObject.afPosition[2]) + " " + std::to_string(c_rkObject.dwPropertyCRC) + " " +
			                  std::to_string(c_rkObject.iRange);
			if (c_rkObject.bVolumeRatio)
				str += " " + Number(c_rkObject.fVolumeRatio);
			return str;
		}
	}

	std::string WriteAreaData(const SAreaFile& c_rkFile)
	{
		std::string str;
		if (c_rkFile.bWriteHeader)
			str += "AreaDataFile\r\n";
		// A negative count stands for the real number of objects, skipped ones included. Leaving
		// out index 1 of three still writes 3, with object000 and object002 below it, as the keys
		// aren't renumbered.
		if (c_rkFile.bWriteCount)
			str += "ObjectCount " + std::to_string(c_rkFile.lObjectCount < 0 ? long(c_rkFile.vecObjects.size()) : c_rkFile.lObjectCount) + "\r\n";
		for (size_t i = 0; i < c_rkFile.vecObjects.size(); ++i)
			if (!Skipped(c_rkFile.vecSkipIndices, i))
				str += Key(i) + "\t" + ObjectValues(c_rkFile.vecObjects[i]) + "\r\n";
		return str;
	}

	std::string WriteAreaAmbienceData(const SAmbienceFile& c_rkFile)
	{
		std::string str;
		if (c_rkFile.bWriteHeader)
			str += "AreaAmbienceDataFile\r\n";
		if (c_rkFile.bWriteCount)
			str += "ObjectCount " + std::to_string(c_rkFile.lObjectCount < 0 ? long(c_rkFile.vecObjects.size()) : c_rkFile.lObjectCount) + "\r\n";
		for (size_t i = 0; i < c_rkFile.vecObjects.size(); ++i)
			if (!Skipped(c_rkFile.vecSkipIndices, i))
				str += Key(i) + "\t" + AmbienceValues(c_rkFile.vecObjects[i]) + "\r\n";
		return str;
	}

	std::string WriteRegen(const std::vector<SRegenLine>& c_rkLines, const std::vector<std::string>& c_rkExtraLines)
	{
		std::string str;
		// These go ahead of the spawn lines, whatever place the caller had in mind.
		for (const std::string& c_rstrLine : c_rkExtraLines)
			str += c_rstrLine + "\r\n";
		for (const SRegenLine& c_rkLine : c_rkLines)
		{
			const std::vector<std::string> c_vecTokens = {
				c_rkLine.strKind, std::to_string(c_rkLine.lX), std::to_string(c_rkLine.lY), std::to_string(c_rkLine.lSizeX),
				std::to_string(c_rkLine.lSizeY), std::to_string(c_rkLine.lZ), std::to_string(c_rkLine.lDirection), c_rkLine.strRespawn,
				std::to_string(c_rkLine.lPercentage), std::to_string(c_rkLine.llCount), std::to_string(c_rkLine.dwID),
			};
			// Keeps the loop inside the eleven tokens: a count of 0 or less leaves a blank line,
			// one above 11 writes the full line.
			const size_t c_uCount = size_t(std::clamp(c_rkLine.iTokenCount, 0, int(c_vecTokens.size())));
			for (size_t i = 0; i < c_uCount; ++i)
				str += (i ? "\t" : "") + c_vecTokens[i];
			str += "\r\n";
		}
		return str;
	}

	bool SaveTextFile(const std::string& c_rstrPath, const std::string& c_rstrText)
	{
		return platform::WriteFileAtomic(c_rstrPath.c_str(), c_rstrText.data(), c_rstrText.size());
	}
}
