#include "tools/k4image/ImagePatterns.h"

#include <algorithm>
#include <cmath>

bool MakePattern(const std::string& c_strKind, uint32_t w, uint32_t h, SRGBAImage* pkOut)
{
	SRGBAImage k(w, h);
	for (uint32_t y = 0; y < h; ++y)
		for (uint32_t x = 0; x < w; ++x)
		{
			const uint32_t r = x * 255 / std::max(1u, w - 1), g = y * 255 / std::max(1u, h - 1);
			const float dx = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f, dy = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
			const float d = std::sqrt(dx * dx + dy * dy);
			if (c_strKind == "checker")
				k.Set(x, y, ((x / 8 + y / 8) & 1) ? 0xFFE0E0E0 : 0xFF303080);
			else if (c_strKind == "gradient")
				k.Set(x, y, 0xFF000000 | r << 16 | g << 8 | 0x40);
			else if (c_strKind == "key")
				k.Set(x, y, (x == w / 2 || y == h / 2) ? 0xFFFF00FF : (0xFF000000 | r << 16 | g << 8 | 0x80));
			else if (c_strKind == "logo")
				k.Set(x, y, (d > 0.6f && d < 0.9f) || (std::fabs(dy) < 0.12f && std::fabs(dx) < 0.6f) ? 0xFFF0C040 : 0x00000000);
			else if (c_strKind == "disc")
			{
				const uint32_t a = d >= 1.0f ? 0 : uint32_t((1.0f - d) * 255.0f);
				k.Set(x, y, a << 24 | 0x40A0FF);
			}
			else
				return false;
		}
	*pkOut = std::move(k);
	return true;
}
