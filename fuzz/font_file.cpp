// A font file of any bytes through the glyph pages and a text bar: the input is a face held in
// memory (no file), opened at a size and style the first byte picks; the glyphs of a fixed text
// and of the input's own characters are rendered into the pages, and a text bar draws and
// measures a line in it. A face that does not open falls back or fails with its line; glyph
// cells stay inside their page, pages stay few. Each input is one frame: the pages and bars it
// released go back to the layer at the frame's end, as in the client. The device and the
// driver's allocations are made once, outside leak detection (the driver frees them at its
// unload).
#include "base/FontFile.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/TextBar.h"
#include "platform/Env.h"

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The font configuration keeps what each new look-up of a fall-back face builds in caches of its
// own for the whole run; those are not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace
{
	struct SWorld
	{
		CGraphicDevice   kDevice;
		CUldaPackManager kPacks;
		bool             bDevice = false;

		SWorld()
		{
			platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
			platform::SetEnv("MESA_GL_VERSION_OVERRIDE", "3.3");
			platform::SetEnv("MESA_GLSL_VERSION_OVERRIDE", "330");
			SetTextCodePage(1254);
			__lsan_disable();
			bDevice = kDevice.Create(nullptr, 64, 64) == CGraphicDevice::CREATE_OK;
			// The fall-back faces are looked up once through the font configuration, whose
			// caches live for the run: made here, not inside an input.
			if (bDevice)
			{
				CGraphicFontTexture kWarm;
				kWarm.Create("k4 no such face", 12, false, false);
				CTextBar kBar(12, false);
				kBar.Create(8, 8);
			}
			__lsan_enable();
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
	SWorld& rkWorld = World();
	if (!rkWorld.bDevice || uSize < 1 || uSize > (1u << 20))
		return 0;
	const uint8_t c_bySwitches = c_pbyData[0];
	// The bar takes the code page's face: the input answers to that name as well.
	const std::string c_strFace = GetDefaultFontNameByCodePage(GetTextCodePage());
	SetMemoryFontFace(c_strFace.c_str(), c_pbyData + 1, uSize - 1);
	CGraphicDevice::BeginFrame();
	{
		CGraphicFontTexture kFont;
		const int c_iSize = (c_bySwitches & 0x80) ? -int(8 + (c_bySwitches & 15)) : int(8 + (c_bySwitches & 31));
		if (kFont.Create(c_strFace.c_str(), c_iSize, c_bySwitches & 0x20, c_bySwitches & 0x40))
		{
			const char16_t c_awchFixed[] = u"Aa?\u011F\u0130\u015F 0\t\b";
			for (char16_t wch : c_awchFixed)
				kFont.GetCharacterInfo(1254, wch);
			for (size_t i = 1; i + 1 < uSize && i < 64; i += 2)
				kFont.GetCharacterInfo(1254, char16_t(c_pbyData[i] | c_pbyData[i + 1] << 8));
			for (size_t i = 0; i < 0x10000; i += 0x1000)
			{
				const SGlyphInfo* c_pkGlyph = kFont.GetCharacterInfo(1254, char16_t(i + c_bySwitches));
				if (c_pkGlyph && (c_pkGlyph->wPage >= kFont.GetPageCount() || !(c_pkGlyph->fLeft >= 0.0f) || !(c_pkGlyph->fRight <= 1.0f) ||
				                  !(c_pkGlyph->fTop >= 0.0f) || !(c_pkGlyph->fBottom <= 1.0f)))
					__builtin_trap();
			}
			kFont.UpdateTexture();
			if (kFont.GetPageCount() > 64)
				__builtin_trap();
		}
	}
	{
		CTextBar kBar(c_bySwitches & 16 ? -12 : 14, c_bySwitches & 8);
		if (kBar.Create(64, 32))
		{
			kBar.SetTextColor(255, c_bySwitches, 0);
			kBar.TextOut(1, 2, "Kahraman gel\xf0\xfe\xfd");
			int32_t iWidth = 0, iHeight = 0;
			kBar.GetTextExtent("Kahraman", &iWidth, &iHeight);
			if (iWidth < 0 || iHeight < 0)
				__builtin_trap();
		}
	}
	SetMemoryFontFace("", nullptr, 0);
	CGraphicDevice::PresentFrame(nullptr);
	return 0;
}
