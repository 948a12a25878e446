#include "tests/world/MapTestSupport.h"

#include "tools/k4image/ImageWriter.h"

namespace maptest
{
	void CMapWorld::AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		std::string strName = c_rstrName;
		for (char& c : strName)
			c = c == '\\' ? '/' : char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
		m_kEnvironment.AddFile(strName, c_rstrBytes);
	}

	void CMapWorld::AddImage(const std::string& c_rstrName, uint32_t dwARGB)
	{
		SRGBAImage kImage(4, 4);
		for (uint32_t y = 0; y < 4; ++y)
			for (uint32_t x = 0; x < 4; ++x)
				kImage.Set(x, y, dwARGB);
		const std::vector<uint8_t> c_vecBytes = WriteImage(kImage, IMAGE_WRITE_PNG);
		AddFile(c_rstrName, std::string(c_vecBytes.begin(), c_vecBytes.end()));
	}
}
