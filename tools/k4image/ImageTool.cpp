// k4image: writes the image files the client reads.
//   k4image convert IN OUT FORMAT [--mips]          any picture to FORMAT
//   k4image pattern KIND W H OUT FORMAT [--mips]    a generated picture (checker, gradient, key, logo, disc, puff,
//                                                   round, dot, arrow, cone)
//   k4image sub OUT IMAGE LEFT TOP RIGHT BOTTOM [--v2]
//   k4image atlas OUT FORMAT WIDTH SUBPREFIX IMAGE_NAME IN... [--v2]
//   k4image digits PREFIX W H COLOR FORMAT [--mips]   the damage-number glyphs PREFIX0 .. PREFIX9 and
//       PREFIXdot, each ending in the format's extension (".dds" for the DDS formats)
//   k4image mark-page OUT ID=MARK...                  a guild mark page (TGA): the 16 x 12 pictures MARK at
//                                                   their mark ids ID
//   k4image symbol KIND OUT                           a 64 x 128 JPEG guild symbol of a pattern KIND
// FORMAT is png, tga, bmp, jpg, dds-dxt1, dds-dxt3, dds-dxt5, dds-argb, ktx-etc2 or ktx-astc.
#include "tools/k4image/ImageWriter.h"
#include "tools/k4image/ImagePatterns.h"
#include "platform/File.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
	int Usage()
	{
		std::fprintf(stderr, "usage: k4image convert IN OUT FORMAT [--mips] | pattern KIND W H OUT FORMAT [--mips] |\n"
		                     "       sub OUT IMAGE L T R B [--v2] | atlas OUT FORMAT WIDTH SUBPREFIX IMAGE_NAME IN... [--v2] |\n"
		                     "       digits PREFIX W H COLOR FORMAT [--mips] | mark-page OUT ID=MARK... | symbol KIND OUT\n");
		return 2;
	}

	bool HasFlag(std::vector<std::string>& rvecArgs, const char* c_szFlag)
	{
		for (size_t i = 0; i < rvecArgs.size(); ++i)
			if (rvecArgs[i] == c_szFlag)
			{
				rvecArgs.erase(rvecArgs.begin() + long(i));
				return true;
			}
		return false;
	}

	bool ParseInt(const std::string& c_str, int32_t* piOut)
	{
		char* pEnd = nullptr;
		const long c_l = std::strtol(c_str.c_str(), &pEnd, 10);
		if (c_str.empty() || *pEnd || c_l < -1000000 || c_l > 1000000)
			return false;
		*piOut = int32_t(c_l);
		return true;
	}
}

int main(int argc, char** argv)
{
	std::vector<std::string> vecArgs(argv + 1, argv + argc);
	const bool c_bMips = HasFlag(vecArgs, "--mips");
	const bool c_bV2   = HasFlag(vecArgs, "--v2");
	if (vecArgs.empty())
		return Usage();
	EImageWriteFormat eFormat;
	if (vecArgs[0] == "convert" && vecArgs.size() == 4 && FormatFromName(vecArgs[3], &eFormat))
	{
		SRGBAImage k;
		if (!ReadImageFile(vecArgs[1], &k))
		{
			std::fprintf(stderr, "k4image: cannot read %s\n", vecArgs[1].c_str());
			return 1;
		}
		return WriteImageFile(vecArgs[2], k, eFormat, c_bMips) ? 0 : 1;
	}
	if (vecArgs[0] == "pattern" && vecArgs.size() == 6 && FormatFromName(vecArgs[5], &eFormat))
	{
		int32_t w = 0, h = 0;
		SRGBAImage k;
		if (!ParseInt(vecArgs[2], &w) || !ParseInt(vecArgs[3], &h) || w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
		    !MakePattern(vecArgs[1], uint32_t(w), uint32_t(h), &k))
			return Usage();
		return WriteImageFile(vecArgs[4], k, eFormat, c_bMips) ? 0 : 1;
	}
	if (vecArgs[0] == "digits" && vecArgs.size() == 6 && FormatFromName(vecArgs[5], &eFormat))
	{
		int32_t w = 0, h = 0;
		char*   pEnd = nullptr;
		const unsigned long c_ulColor = std::strtoul(vecArgs[4].c_str(), &pEnd, 0);
		if (!ParseInt(vecArgs[2], &w) || !ParseInt(vecArgs[3], &h) || w < 5 || h < 7 || w > 1024 || h > 1024 || vecArgs[4].empty() || *pEnd ||
		    c_ulColor > 0xFFFFFFFFul)
			return Usage();
		const std::string c_strExtension = vecArgs[5].substr(0, vecArgs[5].find('-'));
		for (const char* c_szGlyph : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "dot"})
		{
			SRGBAImage k;
			if (!MakeGlyph(c_szGlyph, uint32_t(w), uint32_t(h), uint32_t(c_ulColor), &k) ||
			    !WriteImageFile(vecArgs[1] + c_szGlyph + "." + c_strExtension, k, eFormat, c_bMips))
				return 1;
		}
		return 0;
	}
	if (vecArgs[0] == "mark-page" && vecArgs.size() >= 2)
	{
		std::vector<std::pair<uint32_t, SRGBAImage>> vecMarks;
		for (size_t i = 2; i < vecArgs.size(); ++i)
		{
			const size_t c_uAt = vecArgs[i].find('=');
			int32_t      iID   = 0;
			SRGBAImage   k;
			if (c_uAt == std::string::npos || !ParseInt(vecArgs[i].substr(0, c_uAt), &iID) || iID < 0 || iID > 6399)
				return Usage();
			if (!ReadImageFile(vecArgs[i].substr(c_uAt + 1), &k))
			{
				std::fprintf(stderr, "k4image: cannot read %s\n", vecArgs[i].substr(c_uAt + 1).c_str());
				return 1;
			}
			vecMarks.emplace_back(uint32_t(iID), std::move(k));
		}
		SRGBAImage kPage;
		if (!MakeMarkPage(vecMarks, &kPage))
		{
			std::fprintf(stderr, "k4image: a mark is not 16 x 12\n");
			return 1;
		}
		return WriteImageFile(vecArgs[1], kPage, IMAGE_WRITE_TGA) ? 0 : 1;
	}
	if (vecArgs[0] == "symbol" && vecArgs.size() == 3)
	{
		SRGBAImage k;
		if (!MakePattern(vecArgs[1], 64, 128, &k))
			return Usage();
		return WriteImageFile(vecArgs[2], k, IMAGE_WRITE_JPEG) ? 0 : 1;
	}
	if (vecArgs[0] == "sub" && vecArgs.size() == 7)
	{
		int32_t a[4];
		for (int i = 0; i < 4; ++i)
			if (!ParseInt(vecArgs[3 + size_t(i)], &a[i]))
				return Usage();
		const std::string c_str = WriteSubImage(vecArgs[2], a[0], a[1], a[2], a[3], c_bV2);
		return platform::WriteFileAtomic(vecArgs[1].c_str(), c_str.data(), c_str.size()) ? 0 : 1;
	}
	if (vecArgs[0] == "atlas" && vecArgs.size() >= 7 && FormatFromName(vecArgs[2], &eFormat))
	{
		int32_t iWidth = 0;
		if (!ParseInt(vecArgs[3], &iWidth) || iWidth <= 0 || iWidth > 4096)
			return Usage();
		std::vector<SRGBAImage> vecImages;
		std::vector<std::string> vecNames;
		for (size_t i = 6; i < vecArgs.size(); ++i)
		{
			SRGBAImage k;
			if (!ReadImageFile(vecArgs[i], &k))
			{
				std::fprintf(stderr, "k4image: cannot read %s\n", vecArgs[i].c_str());
				return 1;
			}
			vecImages.push_back(std::move(k));
			std::string strBase = vecArgs[i].substr(vecArgs[i].find_last_of('/') + 1);
			vecNames.push_back(strBase.substr(0, strBase.rfind('.')));
		}
		std::vector<SAtlasRect> vecRects;
		const SRGBAImage c_kAtlas = PackAtlas(vecImages, uint32_t(iWidth), &vecRects);
		if (!WriteImageFile(vecArgs[1], c_kAtlas, eFormat, c_bMips))
			return 1;
		for (size_t i = 0; i < vecRects.size(); ++i)
		{
			const std::string c_strSub = WriteSubImage(vecArgs[5], vecRects[i].iLeft, vecRects[i].iTop, vecRects[i].iRight, vecRects[i].iBottom, c_bV2);
			const std::string c_strPath = vecArgs[4] + vecNames[i] + ".sub";
			if (!platform::WriteFileAtomic(c_strPath.c_str(), c_strSub.data(), c_strSub.size()))
				return 1;
		}
		return 0;
	}
	return Usage();
}
