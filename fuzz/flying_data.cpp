// Flying data scripts: any text loads or fails without fault; what loads has no more attach
// records than the text has bytes and only finite numbers, and a few frames of flight on it (no
// effect, culling or flying manager) stay without fault too.
#include "actor/FlyTrace.h"
#include "actor/FlyingData.h"
#include "actor/FlyingInstance.h"
#include "base/TextFileLoader.h"
#include "effect/EffectClock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	CFlyingData kData;
	if (kData.LoadScriptData("d:/vesk work/effect/fuzz.msf", c_pbyData, uint32_t(uSize)))
	{
		if (kData.GetAttachDataCount() > uSize)
			std::abort();
		if (!std::isfinite(kData.GetInitialVelocity()) || !std::isfinite(kData.GetRange()) || !std::isfinite(kData.GetHomingMaxAngle()))
			std::abort();
		float fNow = 0.0f, fElapsed = 0.05f;
		SetEffectTestClock(&fNow, &fElapsed);
		{
			CFlyingInstance kFlight;
			kFlight.Create(&kData, SVector3(0.0f, 0.0f, 0.0f), CFlyTarget(SVector3(100.0f, -200.0f, 30.0f)), false);
			for (int i = 0; i < 4 && kFlight.Update(); ++i)
			{
				fNow += fElapsed;
				kFlight.Render();
			}
			kFlight.Clear();
		}
		SetEffectTestClock(nullptr, nullptr);
		CFlyTrace::DestroyPool();
	}
	kData.Destroy();
	CTextFileLoader::DestroyGroupNodePool();
	return 0;
}
