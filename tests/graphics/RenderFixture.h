#pragma once
// Test fixture of the drawing tests: a headless device on llvmpipe, one frame per capture, the
// back buffer read through the bridge's screen shot, golden images under tests/graphics/golden.
#include "graphics/Camera.h"
#include "graphics/GraphicDevice.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rendertest
{
	struct SRGBImage
	{
		uint32_t uWidth = 0, uHeight = 0;
		std::vector<uint8_t> vecRGB;	// top row first
		const uint8_t* At(uint32_t x, uint32_t y) const { return &vecRGB[(size_t(y) * uWidth + x) * 3]; }
	};

	// Compares with tests/graphics/golden/<name>.png (per channel tolerance); with
	// K4_UPDATE_GOLDEN=1 the golden is written instead.
	::testing::AssertionResult MatchesGolden(const SRGBImage& c_rkImage, const char* c_szName, int iTolerance = 3);
	std::vector<uint8_t> EncodePNG(const uint8_t* c_pRGBA, uint32_t uWidth, uint32_t uHeight);

	class CRenderTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		void BeginFrame(uint32_t dwClearARGB = 0xFF203040);
		SRGBImage EndFrameAndCapture();	// requests the shot, ends the frame

		CGraphicDevice m_kDevice;
		uint32_t       m_uWidth = 64, m_uHeight = 64;
	};

	// The golden scenes of the screen and the boards: no culling and no lighting, a perspective
	// camera over a cube standing on a floor, and the interface's orthographic view in front.
	class CSceneRenderTest : public CRenderTest
	{
	protected:
		void SetUp() override;
		// Begins a frame with depth on and draws the cube in the given colour on the green
		// floor; false when the camera cannot be placed.
		bool BeginCubeOnFloor(float fCubeR, float fCubeG, float fCubeB);
		void SetInterfaceView();	// identity view and world, 64 x 64 units centred, depth 0 to 10

		CCameraManager m_kCameras;
		CScreen        m_kScreen;
	};

	// The two skinning paths the golden scenes with characters are drawn on, each against the
	// same pictures: the processor's (0) and the graphics card's (1: K4_BGFX_GPU_SKIN=1, skin
	// instancing on). UseSkinPath sets the switch as a user does, before the device is made.
	void UseSkinPath(int iPath);
	std::string SkinPathName(const ::testing::TestParamInfo<int>& c_rkInfo);
#define K4_ON_BOTH_SKIN_PATHS(FIXTURE) INSTANTIATE_TEST_SUITE_P(SkinPaths, FIXTURE, ::testing::Values(0, 1), rendertest::SkinPathName)

	// The bridge seen from the tests of the floors above graphics/ (which reach it only through
	// graphics/): whether a profiler region of that name was opened this frame; whether a
	// diagnostic key reader is installed, and its foreground answer; PretendDiagnosticKeys(true)
	// acts as K4_DIAG_KEYS=1 with the window in the foreground (the offscreen window never has
	// the input focus), false puts back what was there.
	bool BridgeHasRegion(const char* c_szName);
	bool BridgeHasKeyReader();
	bool BridgeReaderForeground();
	void PretendDiagnosticKeys(bool bOn);

	// Position, diffuse, one texture pair (PDT_FVF).
	inline SPDTVertex V(float x, float y, float z, uint32_t c, float u = 0, float v = 0) { return SPDTVertex{x, y, z, c, u, v}; }
	struct SPDVertex { float x, y, z; uint32_t dwColor; };
	constexpr uint32_t PD_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
}
