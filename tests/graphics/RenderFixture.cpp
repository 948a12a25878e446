// The drawing tests' fixture; goldens are read by the client's own image entry, and written
// (K4_UPDATE_GOLDEN=1) by this test program's stb_image_write.
#include "tests/graphics/RenderFixture.h"

#include "base/ImageFile.h"
#include "platform/File.h"
#include "render_bridge/BgfxBridgeState.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdlib>
#include <cstring>

namespace rendertest
{
	namespace
	{
		// Wraps one drawn frame per picture: the fixture opens the frame, the test draws, and
		// closing the frame returns the back buffer as RGB bytes that can be held against a stored
		// PNG. The bridge hands the pixels to a plain function, so they travel through this
		// static, which EndFrameAndCapture empties first and copies out last. The remaining
		// helpers set up the cube scene, choose the skinning path and look into the bridge's
		// state. The device is made in SetUp, so switches read from the environment have to be set
		// before it.
		SRGBImage s_kShot;
		bool SaveShot(const char*, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight)
		{
			s_kShot.uWidth = uWidth;
			s_kShot.uHeight = uHeight;
			// The bytes are copied, so the picture outlives the callback's buffer. Widening to
			// size_t first keeps the product out of 32-bit arithmetic; 64 x 64 gives 12288 bytes.
			s_kShot.vecRGB.assign(c_pRGB, c_pRGB + size_t(uWidth) * uHeight * 3);
			return true;
		}

		void AppendBytes(void* pvContext, void* pvData, int iSize)
		{
			std::vector<uint8_t>* p = static_cast<std::vector<uint8_t>*>(pvContext);
			// stb may deliver the file in pieces, so each one goes after the last.
			p->insert(p->end(), static_cast<uint8_t*>(pvData), static_cast<uint8_t*>(pvData) + iSize);
		}
	}

	std::vector<uint8_t> EncodePNG(const uint8_t* c_pRGBA, uint32_t uWidth, uint32_t uHeight)
	{
		std::vector<uint8_t> vec;
		// The stride is in bytes, four per pixel. If stb cannot encode, the writer is not called
		// and the vector comes back empty.
		stbi_write_png_to_func(AppendBytes, &vec, int(uWidth), int(uHeight), 4, c_pRGBA, int(uWidth * 4));
		return vec;
	}

	void UseSkinPath(int iPath)
	{
		// Any other value removes the variable, so a run on path 1 does not leak into the next one
		// on path 0.
		if (iPath == 1)
			setenv("K4_BGFX_GPU_SKIN", "1", 1);
		else
			unsetenv("K4_BGFX_GPU_SKIN");
	}

	std::string SkinPathName(const ::testing::TestParamInfo<int>& c_rkInfo) { return c_rkInfo.param == 1 ? "Gpu" : "Cpu"; }

	::testing::AssertionResult MatchesGolden(const SRGBImage& k, const char* c_szName, int iTolerance)
	{
		// Tested before the update branch, so a missing capture cannot overwrite a golden.
		if (k.vecRGB.empty())
			return ::testing::AssertionFailure() << "no image was captured";
		const std::string strPath = std::string(K4_SOURCE_DIR) + "/tests/graphics/golden/" + c_szName + ".png";
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		// Only the first character counts. The branch returns before any comparison, so an update
		// run passes whatever was drawn.
		if (c_szUpdate && c_szUpdate[0] == '1')
		{
			if (!stbi_write_png(strPath.c_str(), int(k.uWidth), int(k.uHeight), 3, k.vecRGB.data(), int(k.uWidth * 3)))
				return ::testing::AssertionFailure() << "cannot write " << strPath;
			return ::testing::AssertionSuccess();
		}
		std::vector<uint8_t> vecFile;
		SDecodedImage        kGolden;
		const char*          c_szReason = nullptr;
		if (!platform::ReadWholeFile(strPath.c_str(), vecFile) ||
		    !DecodeImage(vecFile.data(), uint32_t(vecFile.size()), 0, &kGolden, &c_szReason) || kGolden.vecLevels.empty())
			return ::testing::AssertionFailure() << "no golden " << strPath << " (run with K4_UPDATE_GOLDEN=1)";
		// The loop below takes its bounds from the capture alone, so unequal sizes must stop here
		// or it could read past the golden's pixels.
		if (kGolden.uWidth != k.uWidth || kGolden.uHeight != k.uHeight)
			return ::testing::AssertionFailure() << "size " << k.uWidth << "x" << k.uHeight << " against golden " << kGolden.uWidth
			                                     << "x" << kGolden.uHeight;
		const std::vector<uint8_t>& c_rvecBGRA = kGolden.vecLevels[0];
		uint32_t uBad = 0, uFirst = 0;
		for (size_t i = 0; i < k.vecRGB.size(); ++i)
		{
			const size_t c_uPixel = i / 3, c_uChannel = i % 3;	// RGB against BGRA
			// For i = 7 the pixel is 2 and the channel 1 (green), which is golden byte 2 * 4 + 2 -
			// 1 = 9. A difference equal to the tolerance still passes.
			if (std::abs(int(k.vecRGB[i]) - int(c_rvecBGRA[c_uPixel * 4 + 2 - c_uChannel])) > iTolerance)
			{
				if (uBad++ == 0)
					uFirst = uint32_t(i);
			}
		}
		// The first bad index becomes a position: at width 64, index 200 is pixel 66, reported as
		// 2,1.
		if (uBad)
			return ::testing::AssertionFailure() << uBad << " channel values differ from " << c_szName << ", first at pixel " << (uFirst / 3) % k.uWidth
			                                     << "," << (uFirst / 3) / k.uWidth;
		return ::testing::AssertionSuccess();
	}

	void CRenderTest::SetUp()
	{
		// The last argument 0 keeps a value the environment already has, so a run can choose its
		// own driver or version.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
		setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
		ASSERT_EQ(m_kDevice.Create(nullptr, int(m_uWidth), int(m_uHeight)), CGraphicDevice::CREATE_OK);
		Bgfx::ResetDrawCounters();
	}

	void CRenderTest::TearDown() { m_kDevice.Destroy(); }

	void CRenderTest::BeginFrame(uint32_t dwClearARGB)
	{
		// The bridge's frame encloses the state manager's scene; EndFrameAndCapture closes them in
		// the opposite order.
		Bgfx::BeginFrame();
		STATEMANAGER.BeginScene();
		Bgfx::Clear(3, dwClearARGB, 1.0f);
	}

	SRGBImage CRenderTest::EndFrameAndCapture()
	{
		// Emptied first, so a shot that never arrives shows up as an empty image and not as the
		// previous frame's picture. The request has to precede EndFrame, and the callback must
		// have run by the time that returns.
		s_kShot = SRGBImage{};
		STATEMANAGER.EndScene();
		Bgfx::RequestScreenShot("shot.jpg", SaveShot);
		Bgfx::EndFrame();
		return s_kShot;
	}

	void CSceneRenderTest::SetUp()
	{
		CRenderTest::SetUp();
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
	}

	bool CSceneRenderTest::BeginCubeOnFloor(float fCubeR, float fCubeG, float fCubeB)
	{
		BeginFrame(0xFF101010);
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_ZWRITEENABLE, 1);
		m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
		// The frame is already open when this returns false.
		if (!m_kScreen.SetEyeCamera(6, -10, 7, 0, 0, 0, 0, 0, 1))
			return false;
		STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
		m_kScreen.SetDiffuseColor(fCubeR, fCubeG, fCubeB);
		m_kScreen.RenderCube(-1, -1, 0, 1, 1, 2);
		m_kScreen.SetDiffuseColor(0.2f, 0.8f, 0.2f);
		m_kScreen.RenderBar3d(-4, -4, 0, 4, 4, 0);	// the floor, in the z = 0 plane
		return true;
	}

	void CSceneRenderTest::SetInterfaceView()
	{
		// Replaces the perspective camera's view that BeginCubeOnFloor leaves behind.
		STATEMANAGER.SetTransform(D3DTS_VIEW, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(D3DTS_WORLD, &CGraphicBase::ms_kIdentity);
		m_kScreen.SetOrtho3d(64.0f, 64.0f, 0.0f, 10.0f);
	}

	bool BridgeHasRegion(const char* c_szName)
	{
		const Bgfx::CBgfxBridge& c_rk = Bgfx::Bridge();
		for (uint32_t i = 0; i < c_rk.m_uRegionCount; ++i)
			if (std::strcmp(c_rk.m_akRegions[i].szName, c_szName) == 0)
				return true;
		return false;
	}

	bool BridgeHasKeyReader() { return Bgfx::Bridge().m_pfnKeyDown != nullptr && Bgfx::Bridge().m_pfnForeground != nullptr; }
	// Without a reader the answer is false, and the null pointer is not called.
	bool BridgeReaderForeground() { return Bgfx::Bridge().m_pfnForeground && Bgfx::Bridge().m_pfnForeground(); }

	void PretendDiagnosticKeys(bool bOn)
	{
		// The statics hold the real values while the pretence is on. s_bOn makes repeated calls
		// harmless: a second true does not save the pretended values over the real ones, and a
		// false without a true before it changes nothing.
		static Bgfx::TIsForeground s_pfnForeground = nullptr;
		static int s_iDiagKeys = -1;
		static bool s_bOn = false;
		Bgfx::CBgfxBridge& b = Bgfx::Bridge();
		if (bOn && !s_bOn)
		{
			s_pfnForeground = b.m_pfnForeground;
			s_iDiagKeys = b.m_iDiagKeys;
			b.m_pfnForeground = [] { return true; };
			b.m_iDiagKeys = 1;
		}
		else if (!bOn && s_bOn)
		{
			b.m_pfnForeground = s_pfnForeground;
			b.m_iDiagKeys = s_iDiagKeys;
		}
		s_bOn = bOn;
	}
}
