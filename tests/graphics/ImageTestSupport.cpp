/*
 * Builds what the image tests run on: files on disk, small generated pictures, and a pack manager
 * and resource manager made anew for each test. SetUp starts the render base first, then the
 * packs, then the resource manager, whose factories are registered before a test can ask for a
 * name. TearDown runs the other way and stops the texture workers between the two managers.
 */
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/AsyncTextureLoader.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicSubImage.h"

#include <filesystem>
#include <fstream>

namespace imagetest
{
	void WriteBytes(const std::string& c_strPath, const std::vector<uint8_t>& c_rvec)
	{
		const std::filesystem::path c_kPath(c_strPath);
		// A bare file name has an empty parent path, which is not a folder that can be created.
		if (c_kPath.has_parent_path())
			std::filesystem::create_directories(c_kPath.parent_path());
		std::ofstream(c_strPath, std::ios::binary).write(reinterpret_cast<const char*>(c_rvec.data()), std::streamsize(c_rvec.size()));
	}

	void WriteText(const std::string& c_strPath, const std::string& c_str) { WriteBytes(c_strPath, std::vector<uint8_t>(c_str.begin(), c_str.end())); }

	SRGBAImage Solid(uint32_t w, uint32_t h, uint32_t dwARGB)
	{
		SRGBAImage k(w, h);
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, dwARGB);
		return k;
	}

	SRGBAImage Quadrants(uint32_t w, uint32_t h)
	{
		SRGBAImage k(w, h);
		// The halves use whole division, so an odd side gives the extra pixel to the right or
		// bottom: width 5 splits into 2 and 3.
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, y < h / 2 ? (x < w / 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < w / 2 ? 0xFF0000FF : 0xFFFFFFFF));
		return k;
	}

	void RegisterImageFactories(CResourceManager& rkManager)
	{
		rkManager.RegisterResourceFactory("sub", NewGraphicSubImage);
		for (const char* c_szExtension : {"dds", "jpg", "tga", "png", "gif", "bmp"})
			rkManager.RegisterResourceFactory(c_szExtension, NewGraphicImage);
	}

	void CImageTest::SetUp()
	{
		rendertest::CRenderTest::SetUp();
		m_pkPacks     = std::make_unique<CUldaPackManager>();
		m_pkResources = std::make_unique<CResourceManager>();
		RegisterImageFactories(*m_pkResources);
	}

	void CImageTest::TearDown()
	{
		// The instance pools are emptied while the resource manager and the device still exist.
		CGraphicImageInstance::DestroyPool();
		CGraphicExpandedImageInstance::DestroyPool();
		m_pkResources->BeginShutdown();
		m_pkResources->__DestroyResourceMap();
		m_pkResources.reset();
		// The texture workers read through the pack manager: they stop before it goes.
		CAsyncTextureLoader::Get().Shutdown();
		m_pkPacks.reset();
		rendertest::CRenderTest::TearDown();
	}

	CGraphicImage* CImageTest::Image(const char* c_szName)
	{
		return CGraphicImage::Find(c_szName);
	}
}
