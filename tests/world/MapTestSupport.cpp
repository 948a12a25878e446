/*
 * Fills a test's pack with files, small one-colour PNG images and a whole sample map. Everything
 * passes through AddFile, which brings names to one spelling before the environment stores them.
 * The sample map is first written to disk, then read back file by file.
 */
#include "tests/world/MapTestSupport.h"

#include "tools/k4image/ImageWriter.h"
#include "tools/k4map/SampleMap.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace maptest
{
	void CMapWorld::AddFile(const std::string& c_rstrName, const std::string& c_rstrBytes)
	{
		std::string strName = c_rstrName;
		// Only ASCII letters are lowered, whatever the locale: "maps\\A1" becomes "maps/a1".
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

	bool AddSampleMap(CMapWorld& rkWorld, const std::string& c_rstrFolder, const std::string& c_rstrArea01, std::string* pstrError)
	{
		if (!MapWriter::WriteSampleMap("sample_a1", c_rstrFolder, pstrError))
			return false;
		for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator(c_rstrFolder))
		{
			if (!c_rkEntry.is_regular_file())
				continue;
			const std::string c_strName = std::filesystem::relative(c_rkEntry.path(), c_rstrFolder).generic_string();
			// The given text takes the place of the file on disk, so the name is added only once.
			if (!c_rstrArea01.empty() && c_strName.ends_with("/000001/areadata.txt"))	// the writer names files in lower case
			{
				rkWorld.AddFile(c_strName, c_rstrArea01);
				continue;
			}
			// Binary mode keeps line ends and image bytes as they were written.
			std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
			rkWorld.AddFile(c_strName, std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
		}
		return true;
	}
}
