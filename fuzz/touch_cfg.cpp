// The "touch.cfg" reader: any bytes read without fault, every control stays inside its ranges,
// and the writer's text of the result reads back to the same text.
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static UI::CWindowManager* s_pkManager = []
	{
		auto* pkManager = new UI::CWindowManager;
		pkManager->SetScreenSize(1707, 768);
		return pkManager;
	}();
	static CTouchControls* s_pkTouch = new CTouchControls;
	(void)s_pkManager;

	const bool c_bRead = s_pkTouch->__ReadConfigText(reinterpret_cast<const char*>(c_pbyData), uSize);
	for (int i = 0; i < CTouchControls::CONTROL_COUNT; ++i)
	{
		const STouchControl& k = s_pkTouch->GetControl(i);
		if (!std::isfinite(k.fX) || !std::isfinite(k.fY) || !(k.fRadius > 0.0f) || !(k.fAlpha >= 0.1f) || k.fAlpha > 1.0f)
		{
			std::fprintf(stderr, "control %d out of range\n", i);
			std::abort();
		}
	}
	if (!c_bRead)
		return 0;
	const std::string c_strFirst = s_pkTouch->__BuildConfigText();
	s_pkTouch->__ReadConfigText(c_strFirst.data(), c_strFirst.size());
	const std::string c_strSecond = s_pkTouch->__BuildConfigText();
	s_pkTouch->__ReadConfigText(c_strSecond.data(), c_strSecond.size());
	if (s_pkTouch->__BuildConfigText() != c_strSecond)
	{
		std::fprintf(stderr, "touch.cfg text does not read back:\n%s\n", c_strSecond.c_str());
		std::abort();
	}
	return 0;
}
