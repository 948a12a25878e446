// Property files: tag, line end, CRC line and key lines, then every typed reader over the result.
#include "base/Property.h"
#include "base/PropertyReaders.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	if (uSize > 1 << 20)
		return 0;
	uint8_t* pbyCopy = new uint8_t[uSize ? uSize : 1];	// exact size, so over-reads are caught
	if (uSize)
		std::memcpy(pbyCopy, c_pbyData, uSize);
	CProperty kProperty("property/Fuzz\\Test.prb");
	if (kProperty.ReadFromMemory(pbyCopy, uint32_t(uSize), "fuzz"))
	{
		SPropertyBuilding     kBuilding;
		SPropertyEffect       kEffect;
		SPropertyAmbience     kAmbience;
		SPropertyDungeonBlock kBlock;
		PropertyReadBuilding(&kProperty, kBuilding);
		PropertyReadEffect(&kProperty, kEffect);
		PropertyReadAmbience(&kProperty, kAmbience);
		PropertyReadDungeonBlock(&kProperty, kBlock);
		std::string strType;
		if (kProperty.GetString("PropertyType", strType))
			GetPropertyType(strType.c_str());
	}
	delete[] pbyCopy;
	return 0;
}
