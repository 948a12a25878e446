// The model build on any bytes: a thing loaded from them (models with merging on, motions), each
// built model posed under its first motion and deformed on the CPU.
#include "model/GraphicThing.h"
#include "model/GrannyModelInstance.h"
#include "model/GrannyMotion.h"

#include <cstddef>
#include <cstdint>

namespace
{
	class CFuzzThing : public CGraphicThing
	{
	public:
		using CGraphicThing::CGraphicThing;
		bool LoadBytes(const uint8_t* c_p, size_t n) { return OnLoad(uint32_t(n), c_p); }
	};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SetModelDecisionsForTest(1, 0);
	CFuzzThing kThing("fuzz\\npc2\\model.gr2");
	if (!kThing.LoadBytes(c_pData, uSize))
		return 0;
	for (int i = 0; i < kThing.GetModelCount() && i < 8; ++i)
	{
		CGrannyModel* pkModel = kThing.GetModelPointer(i);
		if (!pkModel || !pkModel->IsLoaded())
			continue;
		CGrannyModelInstance kInstance;
		kInstance.SetLinkedModelPointer(pkModel, nullptr, nullptr);
		for (int m = 0; m < kThing.GetMotionCount() && m < 2; ++m)
			kInstance.ChangeMotion(kThing.GetMotionPointer(m), 0.1f, m, 1.0f);
		for (float t : {0.0f, 0.4f, 1.3f})
		{
			kInstance.AddElapsed(t);
			kInstance.AdvanceTime(120);
			kInstance.DeformDynamicBuffer(SMatrix());
		}
		SVector3 kMin, kMax;
		kInstance.GetBoundBox(&kMin, &kMax);
		float x, y, z;
		kInstance.GetWorldPointIntersection(SVector3(0, 0, 10), SVector3(0, 0, -1), &x, &y, &z);
		kInstance.Clear();
	}
	return 0;
}
