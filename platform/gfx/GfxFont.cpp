// The 8 x 16 debug font: the glyphs of stb_easy_font (public domain quads) rasterised once into a
// 16 x 16 atlas of 8 x 16 cells. Characters outside printable ASCII stay empty.
#include "platform/gfx/GfxDevice.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

#include <cmath>

namespace gfx
{
	void BuildDebugFont(std::vector<uint8_t>& rvecAtlas)
	{
		rvecAtlas.assign(128 * 256, 0);
		struct SQuadVertex { float x, y, z; unsigned char c[4]; };
		static SQuadVertex s_akBuffer[1000];
		for (int ch = 33; ch < 127; ++ch)
		{
			char szText[2] = {char(ch), 0};
			int nQuads = stb_easy_font_print(0.0f, 0.0f, szText, nullptr, s_akBuffer, sizeof(s_akBuffer));
			int iCellX = (ch & 15) * 8, iCellY = (ch >> 4) * 16;
			for (int q = 0; q < nQuads; ++q)
			{
				const SQuadVertex* v = &s_akBuffer[q * 4];
				// Glyphs are about 5 x 7 with descenders below; scale the height by 1.5 and centre.
				int x0 = int(std::lround(v[0].x)) + 1, x1 = int(std::lround(v[2].x)) + 1;
				int y0 = int(std::lround(v[0].y * 1.5f)) + 2, y1 = int(std::lround(v[2].y * 1.5f)) + 2;
				for (int y = y0; y < y1; ++y)
					for (int x = x0; x < x1; ++x)
						if (x >= 0 && x < 8 && y >= 0 && y < 16)
							rvecAtlas[size_t(iCellY + y) * 128 + size_t(iCellX + x)] = 255;
			}
		}
	}
}
