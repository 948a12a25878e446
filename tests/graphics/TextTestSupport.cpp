/*
 * Builds and takes down the surroundings of the text tests. SetUp registers the font factory and
 * writes a fontconfig file, so that the fonts found do not depend on the machine's own settings.
 * Files are put into numbered packs, and fonts loaded from them are held by reference until
 * TearDown.
 */
#include "tests/graphics/TextTestSupport.h"

#include "base/TextCodePage.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "tools/packwriter/PackWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace texttest
{
	const char c_szLiberationSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
	const char c_szDejaVuSans[]     = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

	// A file that cannot be opened gives an empty string and no error. Binary mode keeps the bytes
	// unchanged.
	std::string ReadFile(const char* c_szPath)
	{
		std::ifstream kIn(c_szPath, std::ios::binary);
		std::stringstream kOut;
		kOut << kIn.rdbuf();
		return kOut.str();
	}

	void CTextTest::SetUp()
	{
		imagetest::CImageTest::SetUp();
		// Has to follow the base SetUp, which provides m_pkResources, and come before any ".fnt"
		// name is requested.
		m_pkResources->RegisterResourceFactory("fnt", NewGraphicText);
		UseInstalledFonts(true);
		ResetTextCodePage();
	}

	void CTextTest::TearDown()
	{
		// The instances were given pointers to the fonts, so they go before the references are
		// released, and the base with its resources goes after both.
		CGraphicTextInstance::DestroyPool();
		for (CGraphicText* pkFont : m_vecHeld)
			pkFont->Release();
		m_vecHeld.clear();
		SetMentionName(nullptr);
		ResetTextCodePage();
		imagetest::CImageTest::TearDown();
		platform::ReloadFontRegistry();
	}

	void CTextTest::UseInstalledFonts(bool bDebianFolders)
	{
		// The configuration uses full paths for the cache and the file, both in the working
		// directory where the relative write below also lands.
		const std::string c_strFolder = std::filesystem::current_path().string();
		std::string strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
		// Without these entries the configuration names no font folder at all, which is the case
		// of no installed fonts.
		if (bDebianFolders)
			strConfig += "<dir>/usr/share/fonts/truetype/dejavu</dir>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
			             "<dir>/usr/share/fonts/truetype/wqy</dir>\n";
		strConfig += "<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
		ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", strConfig.data(), strConfig.size()));
		ASSERT_TRUE(platform::SetEnv("FONTCONFIG_FILE", (c_strFolder + "/fonts.conf").c_str()));
		// Comes after the file and the variable are in place, since fontconfig finds its
		// configuration through FONTCONFIG_FILE when it loads.
		platform::ReloadFontRegistry();
	}

	// A failed assertion leaves this function alone; a test body that called it runs on.
	void CTextTest::MountPack(const std::vector<std::pair<std::string, std::string>>& c_rkFiles, bool bRoot)
	{
		CPackWriter kWriter(m_kKeys.Get(), 3);
		std::string strError;
		for (const auto& c_rkFile : c_rkFiles)
			ASSERT_TRUE(kWriter.AddEntry(c_rkFile.first, c_rkFile.second.data(), c_rkFile.second.size(),
				PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED, &strError)) << strError;
		std::filesystem::create_directories("pack");
		// The counter gives each pack its own name, so a second pack in a test does not overwrite
		// the mounted first one: "pack/test0", then "pack/test1".
		const std::string c_strName = "pack/test" + std::to_string(m_iPacks++);
		ASSERT_TRUE(kWriter.Write((c_strName + ".pck").c_str(), &strError)) << strError;
		if (bRoot)
			ASSERT_TRUE(m_pkPacks->RegisterRootPack(c_strName.c_str()));
		else
			ASSERT_TRUE(m_pkPacks->RegisterPack(c_strName.c_str(), ""));
	}

	void CTextTest::MountSampleFonts()
	{
		MountPack({{"arial.ttf", ReadFile(c_szLiberationSans)}, {"tahoma.ttf", ReadFile(c_szDejaVuSans)}});
	}

	CGraphicText* CTextTest::Font(const char* c_szName)
	{
		CResource* pkResource = m_pkResources->GetResourcePointer(c_szName);
		if (!pkResource || !pkResource->IsType(CGraphicText::Type()))
			return nullptr;
		CGraphicText* pkFont = static_cast<CGraphicText*>(pkResource);
		// The reference is taken and recorded before the check for an empty font, so a font that
		// failed to load is released in TearDown as well.
		pkFont->AddRef();
		m_vecHeld.push_back(pkFont);
		return pkFont->IsEmpty() ? nullptr : pkFont;
	}
}
