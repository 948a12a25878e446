#include "tools/layering/LayeringCheck.h"

#include <array>
#include <cstddef>

namespace
{
	constexpr std::array<std::string_view, 15> c_akFloors = {
		"platform", "base", "script", "render_bridge", "graphics", "ui", "net", "sound",
		"effect", "model", "actor", "game", "world", "social", "app",
	};

	// Headers of the operating system and of the window, GL and socket layers it offers.
	constexpr std::array<std::string_view, 9> c_akSystemPrefixes = {
		"SDL", "GL/", "glad/", "EGL/", "KHR/", "sys/", "netinet/", "arpa/", "linux/",
	};
	constexpr std::array<std::string_view, 11> c_akSystemHeaders = {
		"unistd.h", "pthread.h", "dlfcn.h", "poll.h", "signal.h", "fcntl.h",
		"link.h", "malloc.h", "cpuid.h", "iconv.h", "netdb.h",
	};

	enum EPlaceKind
	{
		PLACE_PRODUCT,	// a file of a floor
		PLACE_TEST,		// a file of tests/<floor>/
		PLACE_TOOL,		// a file of tools/
		PLACE_OTHER,
	};

	struct SPlace
	{
		EPlaceKind eKind;
		int        iFloor;	// for products and tests
	};

	std::string_view FirstComponent(std::string_view c_kPath, std::string_view* pkRest)
	{
		size_t uSlash = c_kPath.find('/');
		if (pkRest)
			*pkRest = uSlash == std::string_view::npos ? std::string_view() : c_kPath.substr(uSlash + 1);
		return c_kPath.substr(0, uSlash);
	}

	SPlace PlaceOf(std::string_view c_kPath)
	{
		std::string_view kRest;
		std::string_view kTop = FirstComponent(c_kPath, &kRest);
		if (kRest.empty())
			return {PLACE_OTHER, -1};
		if (int iFloor = GetLayeringFloor(kTop); iFloor >= 0)
			return {PLACE_PRODUCT, iFloor};
		if (kTop == "tools")
			return {PLACE_TOOL, -1};
		if (kTop == "tests")
		{
			std::string_view kInner;
			std::string_view kFolder = FirstComponent(kRest, &kInner);
			if (int iFloor = GetLayeringFloor(kFolder); iFloor >= 0 && !kInner.empty())
				return {PLACE_TEST, iFloor};
		}
		return {PLACE_OTHER, -1};
	}

	// The path with "." and ".." folded away and "\" read as "/"; empty when it climbs out of
	// the root or is empty.
	std::string NormalizePath(std::string_view c_kPath)
	{
		std::vector<std::string> kParts;
		std::string strPart;
		for (size_t i = 0; i <= c_kPath.size(); ++i)
		{
			char c = i < c_kPath.size() ? c_kPath[i] : '/';
			if (c != '/' && c != '\\')
			{
				strPart += c;
				continue;
			}
			if (strPart == "..")
			{
				if (kParts.empty())
					return {};
				kParts.pop_back();
			}
			else if (!strPart.empty() && strPart != ".")
				kParts.push_back(strPart);
			strPart.clear();
		}
		std::string strOut;
		for (const std::string& c_rstr : kParts)
			strOut += (strOut.empty() ? "" : "/") + c_rstr;
		return strOut;
	}

	// The root-relative file an include names, empty when it names no file of the tree.
	std::string ResolveInclude(std::string_view c_kPath, std::string_view c_kName, bool bQuoted,
	                           const TLayeringFileExists& c_rkExists)
	{
		if (bQuoted)
		{
			size_t uSlash = c_kPath.rfind('/');
			std::string strDir(uSlash == std::string_view::npos ? std::string_view() : c_kPath.substr(0, uSlash + 1));
			if (std::string str = NormalizePath(strDir + std::string(c_kName)); !str.empty() && c_rkExists(str))
				return str;
		}
		if (std::string str = NormalizePath(c_kName); !str.empty() && c_rkExists(str))
			return str;
		if (bQuoted && PlaceOf(c_kPath).eKind == PLACE_TEST)
			for (std::string_view c_kFloor : c_akFloors)
				if (std::string str = NormalizePath("tests/" + std::string(c_kFloor) + "/" + std::string(c_kName));
				    !str.empty() && c_rkExists(str))
					return str;
		return {};
	}

	bool IsSystemHeader(std::string_view c_kName)
	{
		for (std::string_view c_kPrefix : c_akSystemPrefixes)
			if (c_kName.substr(0, c_kPrefix.size()) == c_kPrefix)
				return true;
		for (std::string_view c_kHeader : c_akSystemHeaders)
			if (c_kName == c_kHeader)
				return true;
		return false;
	}

	std::string FloorFolder(int iFloor)
	{
		return std::string(GetLayeringFloorName(iFloor)) + "/";
	}

	// Why a file at c_rkFrom may not include c_strTarget (empty when it may).
	std::string JudgeProjectInclude(const SPlace& c_rkFrom, const std::string& c_strTarget)
	{
		SPlace kTo = PlaceOf(c_strTarget);
		std::string strFrom = FloorFolder(c_rkFrom.iFloor) + (c_rkFrom.eKind == PLACE_TEST ? " (the floor of this test)" : "");
		switch (kTo.eKind)
		{
		case PLACE_PRODUCT:
			if (kTo.iFloor > c_rkFrom.iFloor)
				return FloorFolder(kTo.iFloor) + " is a higher floor than " + strFrom;
			return {};
		case PLACE_TEST:
			if (c_rkFrom.eKind != PLACE_TEST)
				return "a product file includes test support";
			if (kTo.iFloor > c_rkFrom.iFloor)
				return "tests/" + FloorFolder(kTo.iFloor) + " belongs to " + FloorFolder(kTo.iFloor) + ", a higher floor than " + strFrom;
			return {};
		case PLACE_TOOL:
			if (c_rkFrom.eKind != PLACE_TEST)
				return "a product file includes a tool";
			return {};
		case PLACE_OTHER:
			break;
		}
		return "the file is outside the floors";
	}

	// The renderer's door: above graphics/, code and its tests reach the render bridge through
	// graphics/ alone, so neither render_bridge/ nor the bridge's test support may be included
	// there. Empty when c_strTarget is not refused by this rule.
	std::string JudgeRendererDoor(const SPlace& c_rkFrom, const std::string& c_strTarget)
	{
		const int c_iBridge   = GetLayeringFloor("render_bridge");
		const int c_iGraphics = GetLayeringFloor("graphics");
		if (c_rkFrom.iFloor <= c_iGraphics)
			return {};
		const SPlace c_kTo = PlaceOf(c_strTarget);
		if (c_kTo.iFloor != c_iBridge || (c_kTo.eKind != PLACE_PRODUCT && c_kTo.eKind != PLACE_TEST))
			return {};
		return std::string(c_kTo.eKind == PLACE_TEST ? "tests/render_bridge/" : "render_bridge/") + " is reached through graphics/ from " +
		       FloorFolder(c_rkFrom.iFloor) + (c_rkFrom.eKind == PLACE_TEST ? " (the floor of this test)" : "");
	}
}

int GetLayeringFloorCount()
{
	return int(c_akFloors.size());
}

int GetLayeringFloor(std::string_view c_kFolder)
{
	for (size_t i = 0; i < c_akFloors.size(); ++i)
		if (c_akFloors[i] == c_kFolder)
			return int(i);
	return -1;
}

std::string_view GetLayeringFloorName(int iFloor)
{
	if (iFloor < 0 || iFloor >= GetLayeringFloorCount())
		return {};
	return c_akFloors[size_t(iFloor)];
}

std::vector<SLayeringFinding> CheckLayering(std::string_view c_kPath, std::string_view c_kText,
                                            const TLayeringFileExists& c_rkExists)
{
	std::vector<SLayeringFinding> kFindings;
	SPlace kFrom = PlaceOf(c_kPath);
	if (kFrom.eKind != PLACE_PRODUCT && kFrom.eKind != PLACE_TEST)
		return kFindings;

	unsigned uLine = 0;
	size_t uPos = 0;
	while (uPos < c_kText.size())
	{
		size_t uEnd = c_kText.find('\n', uPos);
		if (uEnd == std::string_view::npos)
			uEnd = c_kText.size();
		std::string_view kLine = c_kText.substr(uPos, uEnd - uPos);
		uPos = uEnd + 1;
		++uLine;

		// A directive as the preprocessor reads it: "#", blanks, "include", blanks, a delimited name.
		size_t i = kLine.find_first_not_of(" \t");
		if (i == std::string_view::npos || kLine[i] != '#')
			continue;
		i = kLine.find_first_not_of(" \t", i + 1);
		if (i == std::string_view::npos || kLine.substr(i, 7) != "include")
			continue;
		i = kLine.find_first_not_of(" \t", i + 7);
		if (i == std::string_view::npos || (kLine[i] != '"' && kLine[i] != '<'))
			continue;
		bool bQuoted = kLine[i] == '"';
		size_t uClose = kLine.find(bQuoted ? '"' : '>', i + 1);
		if (uClose == std::string_view::npos)
			continue;
		std::string_view kName = kLine.substr(i + 1, uClose - i - 1);

		std::string strWhy;
		if (std::string strTarget = ResolveInclude(c_kPath, kName, bQuoted, c_rkExists); !strTarget.empty())
		{
			strWhy = JudgeProjectInclude(kFrom, strTarget);
			if (strWhy.empty())
				strWhy = JudgeRendererDoor(kFrom, strTarget);
		}
		else if (kFrom.eKind == PLACE_PRODUCT && kFrom.iFloor != 0 && IsSystemHeader(kName))
			strWhy = "an operating-system header outside platform/";
		if (!strWhy.empty())
			kFindings.push_back({std::string(c_kPath), uLine, std::string(kLine.substr(i, uClose - i + 1)), strWhy});
	}
	return kFindings;
}

std::string FormatLayeringFinding(const SLayeringFinding& c_rkFinding)
{
	return c_rkFinding.strFile + ":" + std::to_string(c_rkFinding.uLine) + ": #include " + c_rkFinding.strInclude + ": " +
	       c_rkFinding.strWhy;
}
