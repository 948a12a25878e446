// Laid-out text of arbitrary bytes over Liberation Sans (markup, code-page markers, shaping, the
// enter token, breaks and both hit tests): the first two bytes pick the code page and the
// switches. The glyph and colour lists stay parallel, ranges stay ordered and inside the text,
// hit tests answer inside the glyph list. The device and the driver's allocations are made once,
// outside leak detection (the driver frees them at its unload).
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
	struct SWorld
	{
		CGraphicDevice   kDevice;
		CUldaPackManager kPacks;
		CResourceManager kResources;
		CGraphicText*    pkFont = nullptr;

		SWorld()
		{
			platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
			platform::SetEnv("MESA_GL_VERSION_OVERRIDE", "3.3");
			platform::SetEnv("MESA_GLSL_VERSION_OVERRIDE", "330");
			__lsan_disable();
			const bool c_bDevice = kDevice.Create(nullptr, 64, 64) == CGraphicDevice::CREATE_OK;
			__lsan_enable();
			if (!c_bDevice)
				return;
			// The font configuration goes beside, not into, the corpus folder the run works in.
			const std::string c_strFolder = (std::filesystem::temp_directory_path() / "k4_fuzz_text_layout").string();
			std::error_code ec;
			std::filesystem::create_directories(c_strFolder, ec);
			const std::string c_strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
				"<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
			platform::WriteFileAtomic((c_strFolder + "/fonts.conf").c_str(), c_strConfig.data(), c_strConfig.size());
			platform::SetEnv("FONTCONFIG_FILE", (c_strFolder + "/fonts.conf").c_str());
			platform::ReloadFontRegistry();
			kResources.RegisterResourceFactory("fnt", NewGraphicText);
			CResource* pk = kResources.GetResourcePointer("liberation sans:12.fnt");
			if (!pk || !pk->IsType(CGraphicText::Type()))
				return;
			pk->AddRef();	// the first reference loads it
			pkFont = static_cast<CGraphicText*>(pk);
			// The instance pool is a static of its own: made now, its instances are deleted at
			// exit before it lets go of its lists, so the leak check at exit finds none of them.
			CGraphicTextInstance::GetPool();
			std::atexit([] { CGraphicTextInstance::DestroyPool(); });
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static const uint32_t c_adwCodePages[] = {1254, 1256, 949, 65001, 1252, 932, 1258, 1251};
	SWorld& rkWorld = World();
	if (uSize < 2 || uSize > 4096 || !rkWorld.pkFont || rkWorld.pkFont->IsEmpty())
		return 0;
	SetTextCodePage(c_adwCodePages[c_pbyData[0] % (sizeof(c_adwCodePages) / sizeof(c_adwCodePages[0]))]);
	const uint8_t c_bySwitches = c_pbyData[1];

	CGraphicTextInstance* pk = CGraphicTextInstance::New();
	pk->SetFont(rkWorld.pkFont);
	pk->SetMultiLine(c_bySwitches & 1);
	pk->SetWordWrap(c_bySwitches & 2);
	pk->SetEnterToken(c_bySwitches & 4);
	pk->SetSecret(c_bySwitches & 8);
	pk->SetOutline(c_bySwitches & 16);
	pk->SetFeather(c_bySwitches & 32 ? 0.5f : 0.0f);
	pk->SetSplitLines(c_bySwitches & 64);
	pk->SetLimitWidth(c_bySwitches & 128 ? 40.0f : 1600.0f);
	pk->SetValue(std::string(reinterpret_cast<const char*>(c_pbyData + 2), uSize - 2));
	pk->Update();

	const size_t c_uGlyphs = pk->GetGlyphs().size();
	if (pk->GetColors().size() != c_uGlyphs)
		__builtin_trap();
	for (const SHyperlink& c_rkLink : pk->GetHyperlinks())
		if (c_rkLink.sx > c_rkLink.ex)
			__builtin_trap();
	for (const SHighlightRange& c_rkRange : pk->GetHighlights())
		if (c_rkRange.wFirst > c_rkRange.wEnd || c_rkRange.wEnd > c_uGlyphs)
			__builtin_trap();
	for (const SInlineImage& c_rkImage : pk->GetInlineImages())
		if (c_rkImage.wGlyphIndex > c_uGlyphs)
			__builtin_trap();
	for (size_t i = 0; i <= c_uGlyphs + 1; i += 1 + c_uGlyphs / 16)
	{
		float x = 0.0f, y = 0.0f;
		pk->GetCharacterPosition(i, &x, &y);
		if (!(x >= 0.0f) || !(y >= 0.0f))
			__builtin_trap();
		const int c_iAt = pk->PixelPositionToCharacterPosition(int(x), int(y), c_bySwitches & 1);
		if (c_iAt < 0 || size_t(c_iAt) > c_uGlyphs)
			__builtin_trap();
	}
	BeginHyperlinkHitTest(int(c_pbyData[0]), int(c_pbyData[1]) / 8);
	pk->Render();	// outside a frame: the placement runs, nothing is drawn
	CGraphicTextInstance::Delete(pk);
	return 0;
}
