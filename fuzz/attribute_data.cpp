// Attribute data ("mdatr") from arbitrary bytes: the reader must refuse or accept without
// reading past the data, and what it accepts must place and answer queries safely.
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/CollisionInstance.h"

#include <cstdint>
#include <vector>


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	// An exact-size copy, so any over-read lands outside the allocation.
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	CAttributeData kData;
	if (!kData.LoadFromMemory(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size()))
		return 0;

	CAttributeInstance kInstance;
	kInstance.SetObjectPointer(&kData);
	kInstance.RefreshObject(SMatrix{});
	float fHeight = 0.0f, fX = 0.0f, fY = 0.0f;
	kInstance.GetHeight(1.0f, -1.0f, &fHeight);
	kInstance.Picking(SVector3(0, 0, 1000), SVector3(0, 0, -1), &fX, &fY);

	for (const SCollisionShapeRecord& r : kData.GetCollisionData())
		if (CBaseCollisionInstance* p = __CreateCollisionInstance(r, SMatrix{}))
		{
			SMovingSphere s;
			s.v3LastPosition = SVector3(-10, 0, 0);
			s.fRadius = 5;
			p->CollisionDynamicSphere(s);
			p->MovementCollisionDynamicSphere(s);
			p->GetCollisionMovementAdjust(s);
			p->Destroy();
		}
	DestroyCollisionInstancePools();	// the pools keep released shapes until this
	return 0;
}
