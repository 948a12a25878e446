// An atlas point file from arbitrary bytes, then placed on an atlas as the mini-map does: every
// point has a known type and finite coordinates, and the atlas query over them stays in bounds.
#include "world/AtlasInfo.h"
#include "world/PythonMiniMap.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	static CPythonMiniMap s_kMiniMap;
	std::vector<uint8_t> kCopy(pbyData, pbyData + uSize);
	const std::vector<SAtlasPoint> c_vecPoints = ReadAtlasPoints(kCopy.empty() ? nullptr : kCopy.data(), kCopy.size());
	s_kMiniMap.Destroy();
	s_kMiniMap.SetAtlasGeometry(51200.0f, 51200.0f, 256.0f, 256.0f);
	int32_t iID = 0;
	for (const SAtlasPoint& c_rk : c_vecPoints)
	{
		if ((c_rk.m_byType > ATLAS_MARK_WAYPOINT && c_rk.m_byType != ATLAS_MARK_TARGET) || !std::isfinite(c_rk.m_fX) || !std::isfinite(c_rk.m_fY))
			std::abort();
		s_kMiniMap.AddAtlasMark(c_rk.m_byType, iID++, c_rk.m_fX, c_rk.m_fY, c_rk.m_strName, 0);
		s_kMiniMap.RegisterGuildArea(iID, int32_t(std::fmod(std::fabs(c_rk.m_fX), 65536.0f)), int32_t(std::fmod(std::fabs(c_rk.m_fY), 65536.0f)), 100, 100);
	}
	s_kMiniMap.UpdateAtlas();
	CPythonMiniMap::SMarkInfo kInfo;
	for (const SAtlasPoint& c_rk : c_vecPoints)
		s_kMiniMap.GetAtlasInfo(c_rk.m_fX / 200.0f, c_rk.m_fY / 200.0f, &kInfo);
	return 0;
}
