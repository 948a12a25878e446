// The map's key/token text from arbitrary bytes, with every reader of those files over the
// keys it gives: the map property and setting readers, the texture set, and the area block's
// object and ambience readers. None may read past a token list or trust a count.
#include "base/MultipleTextData.h"
#include "world/Area.h"
#include "world/MapOutdoor.h"
#include "world/TextureSet.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	static std::unique_ptr<CMapOutdoor> s_pkMap = std::make_unique<CMapOutdoor>();
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	TTokenVectorMap kMap;
	ReadMultipleTextData(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size(), kMap);

	s_pkMap->ReadProperty(kMap, "fuzz\\MapProperty.txt");
	s_pkMap->ReadSetting(kMap, "fuzz\\Setting.txt");	// no packs: the texture set never loads
	CTextureSet kSet;
	kSet.Read(kMap, "fuzz\\textureset.txt", 1.0f / 3200.0f);
	for (uint32_t i = 0; i <= kSet.GetTextureCount(); ++i)
		(void)kSet.GetTexture(i).fUScale;
	CArea kArea;
	kArea.LoadObjectData(kMap, "fuzz\\AreaData.txt");
	kArea.LoadAmbienceData(kMap, "fuzz\\AreaAmbienceData.txt");
	return 0;
}
