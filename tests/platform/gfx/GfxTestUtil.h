#pragma once
// Test fixture for the rendering layer: headless start-up on llvmpipe, a callback that records
// errors and screen shots, read-back of the back buffer and golden-image comparison.
#include "platform/gfx/bgfx.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace gfxtest
{
	// A position and texture-coordinate pass-through, and the plain texture lookup.
	inline constexpr const char* c_szTexturedVS =
		"#version 330 core\n"
		"in vec3 a_position; in vec2 a_texcoord0; out vec2 v_uv;\n"
		"void main() { v_uv = a_texcoord0; gl_Position = vec4(a_position, 1.0); }\n";
	inline constexpr const char* c_szTexturedFS =
		"#version 330 core\n"
		"in vec2 v_uv; uniform sampler2D s_tex; out vec4 o_color;\n"
		"void main() { o_color = texture(s_tex, v_uv); }\n";

	struct SImage
	{
		uint32_t             m_uWidth = 0, m_uHeight = 0;
		std::vector<uint8_t> m_vecRGBA;	// top row first
		const uint8_t* At(uint32_t x, uint32_t y) const { return &m_vecRGBA[(size_t(y) * m_uWidth + x) * 4]; }
	};

	class CRecordingCallback : public bgfx::CallbackStub
	{
	public:
		~CRecordingCallback() override = default;
		void     fatal(const char* filePath, uint16_t line, bgfx::Fatal::Enum code, const char* str) override;
		void     screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch, bgfx::TextureFormat::Enum format,
		                    const void* data, uint32_t size, bool yflip) override;

		std::vector<std::string> TakeErrors();
		bool     HasErrorContaining(const char* c_szText);

		std::mutex               m_kMutex;
		std::vector<std::string> m_vecErrors;
		// last screen shot as delivered
		std::string              m_strShotPath;
		uint32_t                 m_uShotW = 0, m_uShotH = 0, m_uShotPitch = 0, m_uShotSize = 0;
		bgfx::TextureFormat::Enum m_eShotFormat = bgfx::TextureFormat::Unknown;
		bool                     m_bShotFlip = false;
		std::vector<uint8_t>     m_vecShotBytes;
		int                      m_iShots = 0;
	};

	void SetHeadlessEnvironment();
	bool InitLayer(CRecordingCallback& rkCallback, uint32_t w, uint32_t h, const bgfx::Init::Options& kOptions = {},
	               uint32_t uTransientVb = 1 << 20, uint32_t uReset = BGFX_RESET_NONE);

	// Requests a screen shot of the back buffer, runs one frame and returns the picture.
	SImage CaptureFrame(CRecordingCallback& rkCallback);

	// Compares with tests/platform/gfx/golden/<name>.png (per channel tolerance); with
	// K4_UPDATE_GOLDEN=1 the golden is written instead.
	::testing::AssertionResult MatchesGolden(const SImage& kImage, const char* c_szName, int iTolerance = 3);
	::testing::AssertionResult ImagesMatch(const SImage& a, const SImage& b, int iTolerance);

	bgfx::ProgramHandle MakeProgram(const char* c_szVS, const char* c_szFS);

	class CGfxTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;
		void Restart(const bgfx::Init::Options& kOptions, uint32_t uTransientVb = 1 << 20, uint32_t uReset = BGFX_RESET_NONE);
		SImage Capture() { return CaptureFrame(m_kCallback); }

		CRecordingCallback m_kCallback;
		uint32_t           m_uWidth = 64, m_uHeight = 64;
		bool               m_bUp = false;
	};

	// Position (3 floats) and colour (4 normalised bytes).
	struct SColorVertex { float x, y, z; uint32_t abgr; };
	const bgfx::VertexLayout& ColorLayout();
	extern const char* const g_szColorVS;
	extern const char* const g_szColorFS;
}
