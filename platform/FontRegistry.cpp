/*
 * Finds the installed font file that best fits a family, weight and character, using fontconfig's
 * list of fonts. FindInstalledFont first looks among the answers already given; for a new question
 * SearchInstalledFont loads the configuration if needed, filters the fonts and keeps the best
 * score. ReloadFontRegistry drops both the answers and the configuration, so the next question
 * starts afresh, and the exit handler uses it for the same release.
 */
#include "platform/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace platform
{
	namespace
	{
		// Returns a reference, so that LoadConfig can fill the pointer and ReloadFontRegistry can
		// reset it; null means not loaded.
		FcConfig*& Config()
		{
			static FcConfig* s_pkConfig = nullptr;
			return s_pkConfig;
		}

		// Set when FcFini must not run at exit because the library has other users in the process.
		bool s_bLibraryShared = false;

		// The configuration and the library's caches go at exit, so leak checks see none.
		void ReleaseAtExit()
		{
			ReloadFontRegistry();
			if (!s_bLibraryShared)
				FcFini();
		}

		FcConfig* LoadConfig()
		{
			// Outlives a reload, so loading the configuration again does not register the exit
			// handler twice.
			static bool s_bExitRegistered = false;
			FcConfig*& rpkConfig = Config();
			if (!rpkConfig)
			{
				if (!s_bExitRegistered)
					std::atexit(ReleaseAtExit);
				s_bExitRegistered = true;
				rpkConfig = FcInitLoadConfigAndFonts();
			}
			return rpkConfig;
		}

		// Only A to Z are folded; other bytes, UTF-8 sequences included, must match exactly. A
		// name that is merely the start of the other is not equal.
		bool EqualsIgnoringAsciiCase(const char* a, const char* b)
		{
			for (; *a && *b; ++a, ++b)
			{
				unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
				if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
				if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
				if (ca != cb)
					return false;
			}
			return *a == *b;
		}

		// A font may carry several family names, so each is tried until fontconfig has no more.
		bool HasFamily(FcPattern* pkFont, const char* c_szFamily)
		{
			FcChar8* pszFamily = nullptr;
			for (int n = 0; FcPatternGetString(pkFont, FC_FAMILY, n, &pszFamily) == FcResultMatch; ++n)
				if (EqualsIgnoringAsciiCase(reinterpret_cast<const char*>(pszFamily), c_szFamily))
					return true;
			return false;
		}
	}

	namespace
	{
		// The answers of the loaded configuration by family (as asked), weight and character;
		// listing the installed fonts is the costly part, and each face is asked for again and
		// again (every font of a face at a size opens it).
		struct SAnswer
		{
			bool           bFound = false;
			SInstalledFont kFont;
		};
		std::mutex s_kAnswersLock;
		std::map<std::tuple<std::string, bool, uint32_t>, SAnswer> s_kAnswers;

		bool SearchInstalledFont(const char* c_szFamily, bool bBold, uint32_t dwCodePoint, SInstalledFont& rkOut)
		{
			FcConfig* pkConfig = LoadConfig();
			if (!pkConfig)
				return false;

			FcPattern*   pkPattern = FcPatternCreate();
			FcObjectSet* pkObjects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_CHARSET, nullptr);
			// The empty pattern lists every font; the object set names only the properties to
			// bring back.
			FcFontSet*   pkFonts   = FcFontList(pkConfig, pkPattern, pkObjects);
			FcObjectSetDestroy(pkObjects);
			FcPatternDestroy(pkPattern);
			if (!pkFonts)
				return false;

			const int iWantedWeight = bBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
			bool        bFound     = false;
			int         iBestScore = 0;
			std::string strBestPath;
			int         iBestIndex = 0;
			for (int i = 0; i < pkFonts->nfont; ++i)
			{
				FcPattern* pkFont = pkFonts->fonts[i];
				if (!HasFamily(pkFont, c_szFamily))
					continue;
				FcChar8* pszFile = nullptr;
				if (FcPatternGetString(pkFont, FC_FILE, 0, &pszFile) != FcResultMatch)
					continue;
				// Code point 0 asks for no particular character.
				if (dwCodePoint)
				{
					FcCharSet* pkCharset = nullptr;
					if (FcPatternGetCharSet(pkFont, FC_CHARSET, 0, &pkCharset) != FcResultMatch || !FcCharSetHasChar(pkCharset, dwCodePoint))
						continue;
				}
				// These defaults stand when the font lacks the property.
				int iIndex = 0, iWeight = FC_WEIGHT_REGULAR, iSlant = FC_SLANT_ROMAN;
				FcPatternGetInteger(pkFont, FC_INDEX, 0, &iIndex);
				FcPatternGetInteger(pkFont, FC_WEIGHT, 0, &iWeight);
				FcPatternGetInteger(pkFont, FC_SLANT, 0, &iSlant);
				// Closest weight first, upright before slanted.
				int iScore = std::abs(iWeight - iWantedWeight) * 2 + (iSlant != FC_SLANT_ROMAN ? 1 : 0);
				// Copied, because pszFile belongs to the font set that is destroyed below.
				std::string strPath = reinterpret_cast<const char*>(pszFile);
				// The doubled weight distance leaves slant to decide between equal distances: for
				// a regular face (80), a slanted regular scores 1 and an upright medium (100)
				// scores 40. Path and index break ties, so the listing order does not matter.
				if (!bFound || iScore < iBestScore
					|| (iScore == iBestScore && (strPath < strBestPath || (strPath == strBestPath && iIndex < iBestIndex))))
				{
					bFound      = true;
					iBestScore  = iScore;
					strBestPath = strPath;
					iBestIndex  = iIndex;
				}
			}
			FcFontSetDestroy(pkFonts);
			if (!bFound)
				return false;
			rkOut.strPath    = strBestPath;
			rkOut.iFaceIndex = iBestIndex;
			return true;
		}
	}

	bool FindInstalledFont(const char* c_szFamily, bool bBold, uint32_t dwCodePoint, SInstalledFont& rkOut)
	{
		if (!c_szFamily || !*c_szFamily)
			return false;
		// Held through the search as well, so threads asking at once do not list the fonts twice.
		std::lock_guard<std::mutex> kGuard(s_kAnswersLock);
		auto kKey = std::make_tuple(std::string(c_szFamily), bBold, dwCodePoint);
		auto it = s_kAnswers.find(kKey);
		if (it == s_kAnswers.end())
		{
			// A failed search is stored too and stays the answer until ReloadFontRegistry.
			SAnswer kAnswer;
			kAnswer.bFound = SearchInstalledFont(c_szFamily, bBold, dwCodePoint, kAnswer.kFont);
			it = s_kAnswers.emplace(std::move(kKey), std::move(kAnswer)).first;
		}
		if (!it->second.bFound)
			return false;
		rkOut = it->second.kFont;
		return true;
	}

	void ReloadFontRegistry()
	{
		{
			std::lock_guard<std::mutex> kGuard(s_kAnswersLock);
			s_kAnswers.clear();
		}
		FcConfig*& rpkConfig = Config();
		if (rpkConfig)
			FcConfigDestroy(rpkConfig);
		rpkConfig = nullptr;
	}

	void KeepFontLibraryAtExit()
	{
		s_bLibraryShared = true;
	}
}
