// Test fixture of the rendering layer; also holds the stb_image and stb_image_write implementations.
#include "tests/platform/gfx/GfxTestUtil.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdlib>
#include <cstring>

namespace gfxtest
{
	// Keeps the message and returns, so a test goes on after an error and can check it later. The
	// layer can report from a worker thread, hence the lock here and in both readers.
	void CRecordingCallback::fatal(const char*, uint16_t, bgfx::Fatal::Enum, const char* str)
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_vecErrors.push_back(str ? str : "");
	}

	// Keeps its own copy of the pixels. No lock is taken, so the shot must be read on the thread
	// that runs the frame, as CaptureFrame does.
	void CRecordingCallback::screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
	                                    bgfx::TextureFormat::Enum format, const void* data, uint32_t size, bool yflip)
	{
		m_strShotPath = filePath ? filePath : "";
		m_uShotW = width;
		m_uShotH = height;
		m_uShotPitch = pitch;
		m_uShotSize = size;
		m_eShotFormat = format;
		m_bShotFlip = yflip;
		m_vecShotBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
		++m_iShots;
	}

	// Swapping with an empty vector hands over the errors and clears the list in one locked step,
	// so a later check sees only errors that came after this call.
	std::vector<std::string> CRecordingCallback::TakeErrors()
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		std::vector<std::string> vec;
		vec.swap(m_vecErrors);
		return vec;
	}

	bool CRecordingCallback::HasErrorContaining(const char* c_szText)
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		for (const std::string& s : m_vecErrors)
			if (s.find(c_szText) != std::string::npos)
				return true;
		return false;
	}

	void SetHeadlessEnvironment()
	{
		// The final 0 keeps a value that is already set, so the caller's environment wins. The
		// values must be in place before bgfx::init creates the context.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
		setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
	}

	bool InitLayer(CRecordingCallback& rkCallback, uint32_t w, uint32_t h, const bgfx::Init::Options& kOptions, uint32_t uTransientVb,
	               uint32_t uReset)
	{
		SetHeadlessEnvironment();
		bgfx::Init kInit;
		kInit.type = bgfx::RendererType::OpenGL;
		kInit.resolution.width = w;
		kInit.resolution.height = h;
		kInit.resolution.reset = uReset;
		// The layer gets a pointer, so the callback must outlive it; CGfxTest keeps it as a member
		// and shuts down in TearDown.
		kInit.callback = &rkCallback;
		kInit.options = kOptions;
		kInit.limits.transientVbSize = uTransientVb;
		kInit.limits.transientIbSize = 1 << 16;
		return bgfx::init(kInit);
	}

	SImage CaptureFrame(CRecordingCallback& rkCallback)
	{
		// The counter tells whether the frame delivered a shot. Without one, an empty image is
		// returned instead of the previous picture, and MatchesGolden reports it.
		int iBefore = rkCallback.m_iShots;
		bgfx::requestScreenShot(BGFX_INVALID_HANDLE, "frame");
		bgfx::frame();
		SImage k;
		if (rkCallback.m_iShots == iBefore)
			return k;
		k.m_uWidth = rkCallback.m_uShotW;
		k.m_uHeight = rkCallback.m_uShotH;
		k.m_vecRGBA.resize(size_t(k.m_uWidth) * k.m_uHeight * 4);
		for (uint32_t y = 0; y < k.m_uHeight; ++y)
		{
			// A flipped shot has its bottom row first: with 96 rows, row 0 of the result is read
			// from row 95. Rows are stepped by the pitch, which may be larger than width * 4.
			uint32_t uSrcRow = rkCallback.m_bShotFlip ? k.m_uHeight - 1 - y : y;
			const uint8_t* s = &rkCallback.m_vecShotBytes[size_t(uSrcRow) * rkCallback.m_uShotPitch];
			for (uint32_t x = 0; x < k.m_uWidth; ++x)
			{
				uint8_t* d = &k.m_vecRGBA[(size_t(y) * k.m_uWidth + x) * 4];
				d[0] = s[x * 4 + 2];
				d[1] = s[x * 4 + 1];
				d[2] = s[x * 4 + 0];
				d[3] = s[x * 4 + 3];
			}
		}
		return k;
	}

	::testing::AssertionResult ImagesMatch(const SImage& a, const SImage& b, int iTolerance)
	{
		// Equal sizes are checked first because the loop indexes both buffers by the length of a.
		if (a.m_uWidth != b.m_uWidth || a.m_uHeight != b.m_uHeight)
			return ::testing::AssertionFailure() << "size " << a.m_uWidth << "x" << a.m_uHeight << " vs " << b.m_uWidth << "x" << b.m_uHeight;
		int iWorst = 0;
		size_t uWorstAt = 0, uBad = 0;
		for (size_t i = 0; i < a.m_vecRGBA.size(); ++i)
		{
			int d = std::abs(int(a.m_vecRGBA[i]) - int(b.m_vecRGBA[i]));
			if (d > iTolerance)
				++uBad;
			if (d > iWorst)
			{
				iWorst = d;
				uWorstAt = i;
			}
		}
		if (uBad == 0)
			return ::testing::AssertionSuccess();
		// Turns the byte offset back into a position: offset 1030 in a picture 128 wide is pixel
		// 257, so (1, 2), channel 2.
		size_t px = uWorstAt / 4;
		return ::testing::AssertionFailure() << uBad << " channel values differ by more than " << iTolerance << "; worst " << iWorst
		                                     << " at pixel (" << px % a.m_uWidth << ", " << px / a.m_uWidth << ") channel " << uWorstAt % 4
		                                     << ": " << int(a.m_vecRGBA[uWorstAt]) << " vs " << int(b.m_vecRGBA[uWorstAt]);
	}

	::testing::AssertionResult MatchesGolden(const SImage& kImage, const char* c_szName, int iTolerance)
	{
		// Tested before the update branch, so a failed capture cannot replace a golden.
		if (kImage.m_vecRGBA.empty())
			return ::testing::AssertionFailure() << "no picture was read back";
		std::string strPath = std::string(K4_SOURCE_DIR) + "/tests/platform/gfx/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && c_szUpdate[0] == '1')
		{
			// Written beside the golden and then renamed over it, so a failed write leaves the old
			// golden whole.
			std::string strTemp = strPath + ".tmp";
			if (!stbi_write_png(strTemp.c_str(), int(kImage.m_uWidth), int(kImage.m_uHeight), 4, kImage.m_vecRGBA.data(), int(kImage.m_uWidth * 4))
			    || std::rename(strTemp.c_str(), strPath.c_str()) != 0)
				return ::testing::AssertionFailure() << "cannot write " << strPath;
			return ::testing::AssertionSuccess();
		}
		int w = 0, h = 0, n = 0;
		stbi_uc* p = stbi_load(strPath.c_str(), &w, &h, &n, 4);
		if (!p)
			return ::testing::AssertionFailure() << "no golden " << strPath << " (run with K4_UPDATE_GOLDEN=1 to make it)";
		SImage kGolden;
		kGolden.m_uWidth = uint32_t(w);
		kGolden.m_uHeight = uint32_t(h);
		kGolden.m_vecRGBA.assign(p, p + size_t(w) * h * 4);
		stbi_image_free(p);
		return ImagesMatch(kImage, kGolden, iTolerance) << " (golden " << c_szName << ")";
	}

	bgfx::ProgramHandle MakeProgram(const char* c_szVS, const char* c_szFS)
	{
		// makeRef does not copy, so the source must stay alive until the shader is created; string
		// constants do.
		bgfx::ShaderHandle vs = bgfx::createShader(bgfx::makeRef(c_szVS, uint32_t(std::strlen(c_szVS))));
		bgfx::ShaderHandle fs = bgfx::createShader(bgfx::makeRef(c_szFS, uint32_t(std::strlen(c_szFS))));
		// With true the shaders belong to the program, so callers destroy only the program.
		return bgfx::createProgram(vs, fs, true);
	}

	void CGfxTest::SetUp()
	{
		m_bUp = InitLayer(m_kCallback, m_uWidth, m_uHeight);
		ASSERT_TRUE(m_bUp) << "the layer did not start";
	}

	void CGfxTest::TearDown()
	{
		if (m_bUp)
			bgfx::shutdown();
		m_bUp = false;
	}

	// Handles made before the restart are dead afterwards and must be made again. The callback
	// stays, with the errors it has recorded.
	void CGfxTest::Restart(const bgfx::Init::Options& kOptions, uint32_t uTransientVb, uint32_t uReset)
	{
		if (m_bUp)
			bgfx::shutdown();
		m_bUp = InitLayer(m_kCallback, m_uWidth, m_uHeight, kOptions, uTransientVb, uReset);
		ASSERT_TRUE(m_bUp);
	}

	const bgfx::VertexLayout& ColorLayout()
	{
		static bgfx::VertexLayout s_kLayout = [] {
			bgfx::VertexLayout k;
			// 12 bytes of position and 4 of colour match SColorVertex; true maps 0 to 255 onto 0.0
			// to 1.0.
			k.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::Color0, 4, bgfx::AttribType::Uint8, true).end();
			return k;
		}();
		return s_kLayout;
	}

	const char* const g_szColorVS =
		"#version 330 core\n"
		"in vec3 a_position; in vec4 a_color0; out vec4 v_color;\n"
		"void main() { v_color = a_color0; gl_Position = vec4(a_position, 1.0); }\n";
	const char* const g_szColorFS =
		"#version 330 core\n"
		"in vec4 v_color; out vec4 o_color;\n"
		"void main() { o_color = v_color; }\n";
}
