#pragma once
// The text tests' world: the image tests' device, packs and resources, the "fnt" factory, the
// installed fonts limited to Debian's folders (a generated fontconfig file) and, on request, a
// pack holding Liberation Sans as "arial.ttf" and DejaVu Sans as "tahoma.ttf".
#include "tests/base/PackTestKeys.h"
#include "tests/graphics/ImageTestSupport.h"

#include <string>
#include <utility>
#include <vector>

class CGraphicText;

namespace texttest
{
	extern const char c_szLiberationSans[];
	extern const char c_szDejaVuSans[];
	std::string ReadFile(const char* c_szPath);

	class CTextTest : public imagetest::CImageTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		// The installed fonts: Debian's folders, or none at all.
		void UseInstalledFonts(bool bDebianFolders);
		// An archive of these files: the root one (where names without a folder are found) or
		// an ordinary one (names with folders).
		void MountPack(const std::vector<std::pair<std::string, std::string>>& c_rkFiles, bool bRoot = true);
		void MountSampleFonts();	// arial.ttf and tahoma.ttf
		// The loaded font resource of the name (a reference held until TearDown); null when the
		// load failed.
		CGraphicText* Font(const char* c_szName);

		CTestPackKeys              m_kKeys;
		std::vector<CGraphicText*> m_vecHeld;
		int                        m_iPacks = 0;
	};
}
