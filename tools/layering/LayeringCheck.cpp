#include "tools/layering/LayeringCheck.h"

#include <array>
#include <cstddef>

namespace
{
	constexpr std::array<std::string_view, 16> c_akFloors = {
		"platform", "base", "script", "render_bridge", "graphics", "ui", "net", "sound",
		"effect", "model", "actor", "game", "world", "social", "stream", "app",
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

	// Operating-system headers in the files outside the floors' own folders (tools/, bench/,
	// fuzz/, tests/): only the platform layer's tests and the few tests below may include them,
	// each because it must make the condition it tests.
	constexpr std::array<std::string_view, 4> c_akSystemHeaderFolders = {"tools/", "bench/", "fuzz/", "tests/"};
	constexpr std::array<std::string_view, 8> c_akSystemHeaderExceptions = {
		"bench/startup.cpp",						// the trivial SDL + GL program its ratio is taken against
		"tests/TestMain.cpp",						// the test programs' entry: working folder, environment
		"tests/app/ProgramEntryTest.cpp",			// a child that crashes (fork, wait)
		"tests/render_bridge/CrashReportTest.cpp",	// a child that crashes (fork, wait)
		"tests/app/AppModuleTest.cpp",				// a named pipe
		"tests/app/HostileRunTest.cpp",				// named pipes
		"tests/base/UldaPackManagerTest.cpp",		// a named pipe
		"tests/app/TouchClientTest.cpp",			// finger events pushed into the window's queue
	};

	bool IsUnderSystemHeaderRule(std::string_view c_kPath)
	{
		if (c_kPath.substr(0, 15) == "tests/platform/")
			return false;
		for (std::string_view c_kFolder : c_akSystemHeaderFolders)
			if (c_kPath.substr(0, c_kFolder.size()) == c_kFolder)
			{
				for (std::string_view c_kException : c_akSystemHeaderExceptions)
					if (c_kPath == c_kException)
						return false;
				return true;
			}
		return false;
	}

	// Why a file outside the floors' own folders may not include the header c_kName, which
	// names no file of the tree (empty when it may).
	std::string JudgeSystemHeaderOutsideTheFloors(std::string_view c_kPath, std::string_view c_kName)
	{
		if (!IsUnderSystemHeaderRule(c_kPath) || !IsSystemHeader(c_kName))
			return {};
		return "an operating-system header outside platform/";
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
	const bool c_bFloorRules = kFrom.eKind == PLACE_PRODUCT || kFrom.eKind == PLACE_TEST;
	if (!c_bFloorRules && !IsUnderSystemHeaderRule(c_kPath))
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
			if (c_bFloorRules)
				strWhy = JudgeProjectInclude(kFrom, strTarget);
			if (c_bFloorRules && strWhy.empty())
				strWhy = JudgeRendererDoor(kFrom, strTarget);
		}
		else if (kFrom.eKind == PLACE_PRODUCT && kFrom.iFloor != 0 && IsSystemHeader(kName))
			strWhy = "an operating-system header outside platform/";
		else
			strWhy = JudgeSystemHeaderOutsideTheFloors(c_kPath, kName);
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

// ---- the GL rule ----------------------------------------------------------------------------------
namespace
{
	struct SGLAllowance
	{
		std::string_view kPath;
		std::string_view kReason;
	};

	// Files outside the back end that use GL on purpose.
	constexpr std::array<SGLAllowance, 2> c_akGLAllowed = {{
		{"bench/gfx_layer.cpp", "draws the layer's scene straight through GL in the same context: the baseline of its ratio"},
		{"bench/startup.cpp", "a trivial SDL + GL 3.3 program (clear, blit, swap): the baseline of the client's start-up"},
	}};

	constexpr std::string_view c_kGLBackEndPrefix = "platform/gfx/GfxRendererGL";
	constexpr std::string_view c_kGLHeader = "platform/gfx/GfxGL.h";

	constexpr std::array<std::string_view, 5> c_akGLHeaderPrefixes = {"GL/", "GLES", "glad/", "EGL/", "KHR/"};

	bool IsIdentChar(char c)
	{
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
	}

	bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

	// The text with comments and the insides of string and character literals turned to blanks
	// (line ends kept), so that positions and line numbers stay those of the file.
	std::string BlankCommentsAndLiterals(std::string_view c_kText)
	{
		std::string str(c_kText);
		const size_t n = str.size();
		auto blank = [&str](size_t uFrom, size_t uTo) {
			for (size_t k = uFrom; k < uTo && k < str.size(); ++k)
				if (str[k] != '\n')
					str[k] = ' ';
		};
		size_t i = 0;
		while (i < n)
		{
			char c = str[i];
			if (c == '/' && i + 1 < n && str[i + 1] == '/')
			{
				size_t uEnd = str.find('\n', i);
				uEnd = uEnd == std::string::npos ? n : uEnd;
				blank(i, uEnd);
				i = uEnd;
			}
			else if (c == '/' && i + 1 < n && str[i + 1] == '*')
			{
				size_t uEnd = str.find("*/", i + 2);
				uEnd = uEnd == std::string::npos ? n : uEnd + 2;
				blank(i, uEnd);
				i = uEnd;
			}
			else if (c == '"' && i > 0 && str[i - 1] == 'R' && (i < 2 || !IsIdentChar(str[i - 2]) || str[i - 2] == '8' ||
			                                                 str[i - 2] == 'L' || str[i - 2] == 'u' || str[i - 2] == 'U'))
			{
				// A raw string: R"delimiter( ... )delimiter"
				size_t uOpen = str.find('(', i + 1);
				if (uOpen == std::string::npos)
					return str;
				std::string strClose = ")" + str.substr(i + 1, uOpen - i - 1) + "\"";
				size_t uEnd = str.find(strClose, uOpen + 1);
				uEnd = uEnd == std::string::npos ? n : uEnd + strClose.size();
				blank(i + 1, uEnd - 1);
				i = uEnd;
			}
			else if (c == '"' || c == '\'')
			{
				if (c == '\'')
				{
					// A digit separator (1'000) when the token it sits in begins with a digit.
					size_t uStart = i;
					while (uStart > 0 && (IsIdentChar(str[uStart - 1]) || str[uStart - 1] == '\''))
						--uStart;
					if (uStart < i && str[uStart] >= '0' && str[uStart] <= '9')
					{
						++i;
						continue;
					}
				}
				size_t k = i + 1;
				while (k < n && str[k] != c && str[k] != '\n')
					k += str[k] == '\\' ? 2 : 1;
				blank(i + 1, k);
				i = k + 1;
			}
			else
				++i;
		}
		return str;
	}

	// Whether an include name (as written, without its delimiters) names a GL header or loader
	// for a file at c_kPath.
	bool IsGLInclude(std::string_view c_kPath, std::string_view c_kName, bool bQuoted)
	{
		for (std::string_view c_kPrefix : c_akGLHeaderPrefixes)
			if (c_kName.substr(0, c_kPrefix.size()) == c_kPrefix)
				return true;
		if (!bQuoted)
			return false;
		size_t uSlash = c_kPath.rfind('/');
		std::string strBeside = NormalizePath(std::string(uSlash == std::string_view::npos ? std::string_view() : c_kPath.substr(0, uSlash + 1)) +
		                                      std::string(c_kName));
		for (const std::string& c_rstr : {NormalizePath(c_kName), strBeside})
			if (c_rstr == c_kGLHeader || (c_rstr.compare(0, c_kGLBackEndPrefix.size(), c_kGLBackEndPrefix) == 0 &&
			                              c_rstr.size() > 2 && c_rstr.compare(c_rstr.size() - 2, 2, ".h") == 0))
				return true;
		return false;
	}
}

bool IsGLBackEndFile(std::string_view c_kPath)
{
	return c_kPath == c_kGLHeader || c_kPath.substr(0, c_kGLBackEndPrefix.size()) == c_kGLBackEndPrefix;
}

std::string_view GetGLAllowance(std::string_view c_kPath)
{
	for (const SGLAllowance& c_rk : c_akGLAllowed)
		if (c_rk.kPath == c_kPath)
			return c_rk.kReason;
	return {};
}

std::vector<SLayeringFinding> CheckGLConfinement(std::string_view c_kPath, std::string_view c_kText)
{
	std::vector<SLayeringFinding> kFindings;
	if (IsGLBackEndFile(c_kPath) || !GetGLAllowance(c_kPath).empty())
		return kFindings;
	const std::string strCode = BlankCommentsAndLiterals(c_kText);
	const std::string_view c_kCode = strCode;

	unsigned uLine = 0;
	size_t uPos = 0;
	while (uPos < c_kCode.size())
	{
		size_t uEnd = c_kCode.find('\n', uPos);
		if (uEnd == std::string_view::npos)
			uEnd = c_kCode.size();
		std::string_view kLine = c_kCode.substr(uPos, uEnd - uPos);
		std::string_view kRaw = c_kText.substr(uPos, uEnd - uPos);	// the include name is blanked in kLine
		uPos = uEnd + 1;
		++uLine;

		size_t i = kLine.find_first_not_of(" \t");
		if (i != std::string_view::npos && kLine[i] == '#')
			i = kLine.find_first_not_of(" \t", i + 1);
		else
			i = std::string_view::npos;
		if (i != std::string_view::npos && kLine.substr(i, 7) == "include")
		{
			i = kRaw.find_first_not_of(" \t", i + 7);
			if (i == std::string_view::npos || (kRaw[i] != '"' && kRaw[i] != '<'))
				continue;
			bool bQuoted = kRaw[i] == '"';
			size_t uClose = kRaw.find(bQuoted ? '"' : '>', i + 1);
			if (uClose == std::string_view::npos)
				continue;
			if (IsGLInclude(c_kPath, kRaw.substr(i + 1, uClose - i - 1), bQuoted))
				kFindings.push_back({std::string(c_kPath), uLine, "#include " + std::string(kRaw.substr(i, uClose - i + 1)),
				                     "a GL header outside the rendering layer's GL back end (platform/gfx/GfxRendererGL*)"});
			continue;
		}
		// Calls: an identifier gl[A-Z]… or glad[A-Z_]… followed by "(", not a member.
		for (size_t k = 0; k + 2 < kLine.size(); ++k)
		{
			if (kLine[k] != 'g' || kLine[k + 1] != 'l' || (k > 0 && IsIdentChar(kLine[k - 1])))
				continue;
			bool bGL = IsUpper(kLine[k + 2]);
			bool bGlad = kLine.substr(k, 4) == "glad" && k + 4 < kLine.size() && (IsUpper(kLine[k + 4]) || kLine[k + 4] == '_');
			if (!bGL && !bGlad)
				continue;
			size_t uName = k;
			while (k < kLine.size() && IsIdentChar(kLine[k]))
				++k;
			size_t uAfter = kLine.find_first_not_of(" \t", k);
			if (uAfter == std::string_view::npos || kLine[uAfter] != '(')
				continue;
			size_t uBefore = kLine.find_last_not_of(" \t", uName == 0 ? 0 : uName - 1);
			bool bMember = uName > 0 && uBefore != std::string_view::npos &&
			               (kLine[uBefore] == '.' || (kLine[uBefore] == '>' && uBefore > 0 && kLine[uBefore - 1] == '-'));
			if (bMember)
				continue;
			kFindings.push_back({std::string(c_kPath), uLine, std::string(kLine.substr(uName, k - uName)) + "(",
			                     "a GL call outside the rendering layer's GL back end (platform/gfx/GfxRendererGL*)"});
		}
	}
	return kFindings;
}

std::string FormatGLFinding(const SLayeringFinding& c_rkFinding)
{
	return c_rkFinding.strFile + ":" + std::to_string(c_rkFinding.uLine) + ": " + c_rkFinding.strInclude + ": " + c_rkFinding.strWhy;
}
