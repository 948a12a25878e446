#pragma once
// The image tests' world: a device on llvmpipe, the pack manager over the test's folder and the
// resource manager with the image types, and fixture files written by the image writer.
#include "tests/graphics/RenderFixture.h"

#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "tools/k4image/ImageWriter.h"

#include <memory>
#include <string>
#include <vector>

class CGraphicImage;

namespace imagetest
{
	void WriteBytes(const std::string& c_strPath, const std::vector<uint8_t>& c_rvec);	// makes the folders
	void WriteText(const std::string& c_strPath, const std::string& c_str);
	SRGBAImage Solid(uint32_t w, uint32_t h, uint32_t dwARGB);
	SRGBAImage Quadrants(uint32_t w, uint32_t h);	// red, green, blue, white corners, opaque
	void RegisterImageFactories(CResourceManager& rkManager);

	class CImageTest : public rendertest::CRenderTest
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		CGraphicImage* Image(const char* c_szName);	// the resource, or null when it is no image

		std::unique_ptr<CUldaPackManager> m_pkPacks;
		std::unique_ptr<CResourceManager> m_pkResources;
	};
}
