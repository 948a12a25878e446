// The GL renderer's life cycle: SDL window and GL context, capabilities, the back buffer, reset
// and the end of every object at shutdown.
#include "platform/gfx/GfxRendererGL.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gfx
{
	namespace
	{
		// A switch counts as on when its value begins with the character 1, so "1" and "10" turn
		// it on, while "0", "true", an empty value and an unset variable leave it off.
		bool EnvOn(const char* c_szName)
		{
			const char* v = std::getenv(c_szName);
			return v && v[0] == '1';
		}

		// Core GL has no query for a PCI vendor id, so it is derived from the GL_VENDOR text by a
		// case-sensitive substring search; the first match wins.
		uint16_t VendorIdOf(const std::string& strVendor)
		{
			if (strVendor.find("NVIDIA") != std::string::npos)
				return 0x10DE;
			if (strVendor.find("Intel") != std::string::npos)
				return 0x8086;
			if (strVendor.find("AMD") != std::string::npos || strVendor.find("ATI") != std::string::npos)
				return 0x1002;
			return 0;	// software rasteriser or unknown
		}

		// The names are looked for anywhere in GL_RENDERER, since drivers add details around them:
		// "llvmpipe (LLVM, 256 bits)" matches through its first word. Init uses the answer twice,
		// to leave anisotropy off and to fill softwareRasterizer.
		bool IsSoftwareRenderer(const std::string& c_rstrRenderer)
		{
			for (const char* c_sz : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
				if (c_rstrRenderer.find(c_sz) != std::string::npos)
					return true;
			return false;
		}
	}

	std::unique_ptr<IGfxRenderer> CreateRendererGL(CGfxDevice& rkDevice)
	{
		return std::make_unique<CGfxRendererGL>(rkDevice);
	}

	// Only the reference is kept, so the device must outlive the renderer. GL work waits for Init,
	// because no context exists yet.
	CGfxRendererGL::CGfxRendererGL(CGfxDevice& rkDevice)
		: m_rkDevice(rkDevice)
	{
	}

	// The steps build on each other: video, context attributes, window, context, entry points,
	// then the queries that need all of these. Each failure is reported through the device, undoes
	// the earlier steps in reverse order and returns false. The device's size and reset flags must
	// be set beforehand, as the window and the swap interval are taken from them.
	bool CGfxRendererGL::Init(const bgfx::Init& kInit, bgfx::Caps& c)
	{
		CGfxDevice& d = m_rkDevice;
		const bool bForceCpuDecode = kInit.options.forceCpuDecode || EnvOn("K4_GFX_CPU_DECODE");
		bool bForceRemap = kInit.options.forceDepthRemap || EnvOn("K4_GFX_NO_CLIP_CONTROL");

		// Without a display SDL's offscreen driver gives a real GL context with no X at all.
		if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
			SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			d.Error("SDL video start failed: %s", SDL_GetError());
			return false;
		}
		// SDL applies these attributes to windows and contexts created afterwards, so they have to
		// come before both.
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		// The window needs no depth or stencil of its own: drawing goes to the frame buffer object
		// of CreateBackBuffer, which has both, and the window only receives the finished colours.
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

		// A window handed in by the caller is used as an SDL_Window* and stays the caller's: with
		// m_bOwnWindow false it is neither resized by Reset nor destroyed here.
		m_pvWindow = kInit.platformData.nwh;
		if (!m_pvWindow)
		{
			m_pvWindow = SDL_CreateWindow("k4", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(d.m_uWidth), int(d.m_uHeight),
			                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			m_bOwnWindow = true;
			if (!m_pvWindow)
			{
				d.Error("window creation failed: %s", SDL_GetError());
				SDL_QuitSubSystem(SDL_INIT_VIDEO);
				return false;
			}
		}
		m_pvContext = SDL_GL_CreateContext(static_cast<SDL_Window*>(m_pvWindow));
		if (!m_pvContext)
		{
			d.Error("GL 3.3 core context creation failed: %s", SDL_GetError());
			if (m_bOwnWindow)
				SDL_DestroyWindow(static_cast<SDL_Window*>(m_pvWindow));
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			return false;
		}
		SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_pvWindow), m_pvContext);
		// The loader needs the context to be current. The version flag is tested as well, because
		// loading can succeed on a context older than 3.3.
		if (!gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) || !GLAD_GL_VERSION_3_3)
		{
			d.Error("OpenGL 3.3 entry points are missing");
			SDL_GL_DeleteContext(m_pvContext);
			if (m_bOwnWindow)
				SDL_DestroyWindow(static_cast<SDL_Window*>(m_pvWindow));
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			return false;
		}
		// The swap interval belongs to the current context. The value is remembered so that Reset
		// calls SDL only when it changes.
		m_bVsync = (d.m_dwReset & BGFX_RESET_VSYNC) != 0;
		SDL_GL_SetSwapInterval(m_bVsync ? 1 : 0);

		// Zero-to-one depth: the bridge feeds Direct3D-style projections.
		m_bClipControl = GLAD_GL_ARB_clip_control && !bForceRemap;
		// Exactly one of the two flags is set. With GL's default clip range of -1 to 1, a
		// projection that yields 0 to 1 would land in 0.5 to 1 of the depth buffer, wasting half
		// of it.
		m_bDepthRemap = !m_bClipControl;
		if (m_bClipControl)
			glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
		// GPU timer queries are part of OpenGL 3.3, yet a driver may give its timestamp no bits.
		GLint iTimerBits = 0;
		glGetQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &iTimerBits);
		// Empties the error queue, so that an error raised by the query above is not blamed on a
		// later call.
		while (glGetError() != GL_NO_ERROR) {}
		m_bTimerQueries = iTimerBits > 0 && !kInit.options.noGpuTimer && !EnvOn("K4_GFX_NO_GPU_TIMER");
		const char* c_szVendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
		const char* c_szRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
		// glGetString may return null on error, and a std::string must not be built from a null
		// pointer.
		m_strVendor = c_szVendor ? c_szVendor : "?";
		m_strRenderer = c_szRenderer ? c_szRenderer : "?";

		// A software rasteriser filters without anisotropy: it would cost it many samples a
		// pixel, and llvmpipe's anisotropic path can spend minutes on one tile of ground seen
		// at a grazing angle from close by.
		m_bAniso = (GLAD_GL_EXT_texture_filter_anisotropic || GLAD_GL_ARB_texture_filter_anisotropic) &&
		           !IsSoftwareRenderer(m_strRenderer);
		// Without the extension this enum would be an error, so m_fMaxAniso then keeps its initial
		// 1.0.
		if (m_bAniso)
			glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_fMaxAniso);

		GLint iMaxTex = 0, iUnits = 0, iVSUnits = 0, iSamples = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &iMaxTex);
		glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &iUnits);
		glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &iVSUnits);
		glGetIntegerv(GL_MAX_SAMPLES, &iSamples);

		// Starts from an empty structure: a format not named below keeps the value Caps gives it
		// by default.
		c = bgfx::Caps{};
		c.rendererType = bgfx::RendererType::OpenGL;
		c.supported = BGFX_CAPS_INDEX32 | BGFX_CAPS_INSTANCING | BGFX_CAPS_VERTEX_ID | BGFX_CAPS_TEXTURE_READ_BACK;
		c.vendorId = VendorIdOf(m_strVendor);
		c.deviceId = 0;
		c.homogeneousDepth = false;
		c.originBottomLeft = true;
		c.numGPUs = 1;
		c.gpu[0] = {c.vendorId, c.deviceId};
		c.limits.maxDrawCalls = 1u << 20;
		c.limits.maxTextureSize = uint32_t(iMaxTex);
		c.limits.maxTextureLayers = 1;
		c.limits.maxViews = kViewCount;
		c.limits.maxFrameBuffers = kMaxSlots;
		c.limits.maxFBAttachments = kMaxAttach;
		c.limits.maxPrograms = kMaxSlots;
		c.limits.maxShaders = kMaxSlots;
		c.limits.maxTextures = kMaxSlots;
		// What the driver reports, up to the units a draw can bind; a test may offer fewer.
		c.limits.maxTextureSamplers = uint32_t(iUnits < int(kMaxStages) ? iUnits : int(kMaxStages));
		// The cap from the options is replaced by the environment's when that is set. It can only
		// lower the limit: with 16 units on offer, 8 gives 8 and 32 leaves 16. Zero means no cap,
		// which is also what strtoul returns for text that is not a number.
		uint32_t uSamplerCap = kInit.options.maxTextureSamplers;
		if (const char* c_szOnly = std::getenv("K4_GFX_DRAW_READ_FRAMES_ONLY"))
			m_bUnreadNotDrawn = c_szOnly[0] == '1';
		if (const char* c_szCap = std::getenv("K4_GFX_MAX_SAMPLERS"))
			uSamplerCap = uint32_t(std::strtoul(c_szCap, nullptr, 10));
		if (uSamplerCap > 0 && uSamplerCap < c.limits.maxTextureSamplers)
			c.limits.maxTextureSamplers = uSamplerCap;
		c.limits.maxVertexLayouts = kMaxSlots;
		c.limits.maxVertexStreams = 1;
		c.limits.maxIndexBuffers = c.limits.maxVertexBuffers = kMaxSlots;
		c.limits.maxDynamicIndexBuffers = c.limits.maxDynamicVertexBuffers = kMaxSlots;
		c.limits.maxUniforms = kMaxSlots;
		c.limits.maxEncoders = 1;
		c.limits.minResourceCbSize = kInit.limits.minResourceCbSize;
		c.limits.transientVbSize = kInit.limits.transientVbSize;
		c.limits.transientIbSize = kInit.limits.transientIbSize;
		// These point into the renderer's own strings, so they hold only while the renderer lives
		// and the strings are unchanged.
		c.vendorName = m_strVendor.c_str();
		c.deviceName = m_strRenderer.c_str();
		c.softwareRasterizer = IsSoftwareRenderer(m_strRenderer);

		using TF = bgfx::TextureFormat;
		const uint16_t wPlain = BGFX_CAPS_FORMAT_TEXTURE_2D | BGFX_CAPS_FORMAT_TEXTURE_VERTEX | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
		// Multisampling is offered from two samples up, as one sample would be no different from a
		// plain target.
		const uint16_t wMSAA = iSamples >= 2 ? (BGFX_CAPS_FORMAT_TEXTURE_MSAA | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER_MSAA) : 0;
		for (int f : {TF::A8, TF::R8, TF::B5G6R5, TF::BGR5A1, TF::BGRA4, TF::RGBA16F})
			c.formats[f] = wPlain;
		c.formats[TF::BGRA8] = c.formats[TF::RGBA8] = uint16_t(wPlain | wMSAA);
		c.formats[TF::RGBA32F] = wPlain;
		for (int f : {TF::D16, TF::D24, TF::D24S8, TF::D32F})
			c.formats[f] = uint16_t(BGFX_CAPS_FORMAT_TEXTURE_2D | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER | wMSAA);
		// A compressed format is native when the driver has its extension and CPU decoding is not
		// forced; otherwise it is announced as emulated.
		const bool bS3TC = GLAD_GL_EXT_texture_compression_s3tc && !bForceCpuDecode;
		const bool bASTC = GLAD_GL_KHR_texture_compression_astc_ldr && !bForceCpuDecode;
		const bool bETC2 = GLAD_GL_ARB_ES3_compatibility && !bForceCpuDecode;
		const uint16_t wNative = BGFX_CAPS_FORMAT_TEXTURE_2D, wEmu = BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED;
		c.formats[TF::BC1] = c.formats[TF::BC2] = c.formats[TF::BC3] = bS3TC ? wNative : wEmu;
		c.formats[TF::ETC2] = bETC2 ? wNative : wEmu;
		c.formats[TF::ASTC4x4] = bASTC ? wNative : wEmu;
		(void)iVSUnits;

		// A core profile refuses to draw without a vertex array object, so this one is bound from
		// the start.
		glGenVertexArrays(1, &m_uVAO);
		glBindVertexArray(m_uVAO);
		glGenBuffers(1, &m_uTvbGL);
		glGenBuffers(1, &m_uTibGL);
		// Rows are tightly packed in both directions. With GL's default alignment of 4, a row of 5
		// one-byte pixels would be taken as 8 bytes and each following row would be skewed.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		// The back buffer is made at the first frame (a reset before it changes only its size and
		// samples), the debug text's program at the first frame that shows text.
		m_bBackBufferStale = true;
		return true;
	}

	// GL objects are deleted first, while the context is still current; then the context, the
	// window and SDL's video go, in the reverse order of Init.
	void CGfxRendererGL::Shutdown()
	{
		// Whatever the caller left alive goes with the context.
		for (uint32_t s = 0; s < kMaxSlots; ++s)
		{
			// Find, unlike operator[], makes no chunk for slots never used, so the sweep allocates
			// nothing.
			for (TSlotArray<SBufferGL>& rk : m_akBuffers)
				if (SBufferGL* pkBuffer = rk.Find(s); pkBuffer && pkBuffer->m_uGL)
					glDeleteBuffers(1, &pkBuffer->m_uGL);
			if (STextureGL* t = m_kTextures.Find(s))
			{
				if (t->m_uGL)
					glDeleteTextures(1, &t->m_uGL);
				if (t->m_uRB)
					glDeleteRenderbuffers(1, &t->m_uRB);
			}
			if (SFrameBufferGL* fb = m_kFrameBuffers.Find(s))
			{
				if (fb->m_uFBO)
					glDeleteFramebuffers(1, &fb->m_uFBO);
				if (fb->m_uResolveFBO)
					glDeleteFramebuffers(1, &fb->m_uResolveFBO);
			}
			if (SProgramGL* p = m_kPrograms.Find(s); p && p->m_uGL)
				glDeleteProgram(p->m_uGL);
			if (SShaderGL* sh = m_kShaders.Find(s))
			{
				if (sh->m_uVS)
					glDeleteShader(sh->m_uVS);
				if (sh->m_uFS)
					glDeleteShader(sh->m_uFS);
			}
		}
		for (auto& kv : m_mapSamplers)
			glDeleteSamplers(1, &kv.second);
		if (!m_vecTimerQueries.empty())
			glDeleteQueries(GLsizei(m_vecTimerQueries.size()), m_vecTimerQueries.data());
		m_vecTimerQueries.clear();
		DestroyReads();
		DestroyBackBuffer();
		// The text objects are made on demand, so a run that never showed text has zeros here.
		if (m_uTextProgram)
			glDeleteProgram(m_uTextProgram);
		if (m_uFontTex)
			glDeleteTextures(1, &m_uFontTex);
		if (m_uTextVBO)
			glDeleteBuffers(1, &m_uTextVBO);
		glDeleteBuffers(1, &m_uTvbGL);
		glDeleteBuffers(1, &m_uTibGL);
		glDeleteVertexArrays(1, &m_uVAO);
		SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_pvWindow), nullptr);
		SDL_GL_DeleteContext(m_pvContext);
		if (m_bOwnWindow)
			SDL_DestroyWindow(static_cast<SDL_Window*>(m_pvWindow));
		// SDL counts the users of a subsystem, so this balances the call in Init and leaves video
		// running for a caller who started it too.
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	// Builds colour and depth at the device's current size and sample count, plus a single-sampled
	// colour copy when multisampling is on.
	void CGfxRendererGL::CreateBackBuffer()
	{
		DestroyBackBuffer();
		const CGfxDevice& d = m_rkDevice;
		uint32_t uMSAA = (d.m_dwReset & BGFX_RESET_MSAA_MASK) >> BGFX_RESET_MSAA_SHIFT;
		GLint iMax = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &iMax);
		// The flag field holds the power of two: 1 gives 2 samples, 3 gives 8, and 0 means no
		// multisampling. With a driver maximum of 4, a request for 8 becomes 4.
		m_uBackSamples = uMSAA ? (1u << uMSAA) : 0;
		if (m_uBackSamples > uint32_t(iMax))
			m_uBackSamples = uint32_t(iMax);
		GLsizei w = GLsizei(d.m_uWidth), h = GLsizei(d.m_uHeight);
		glGenRenderbuffers(1, &m_uBackColor);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uBackColor);
		// A sample count of 0 gives ordinary single-sampled storage, so one call serves both
		// cases. Colour and depth must use the same count or the frame buffer is incomplete.
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(m_uBackSamples), GL_RGBA8, w, h);
		glGenRenderbuffers(1, &m_uBackDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uBackDepth);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(m_uBackSamples), GL_DEPTH24_STENCIL8, w, h);
		glGenFramebuffers(1, &m_uBackFBO);
		glBindFramebuffer(GL_FRAMEBUFFER, m_uBackFBO);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uBackColor);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uBackDepth);
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
			m_rkDevice.Error("back buffer %ux%u (MSAA %u) is incomplete", d.m_uWidth, d.m_uHeight, m_uBackSamples);
		// Cleared even after an incomplete result, so the error is reported once per reset and not
		// at every frame.
		m_bBackBufferStale = false;
		// The resolved copy that screen shots read and the window receives; a single-sampled
		// back buffer is its own.
		if (m_uBackSamples == 0)
		{
			// Both names now mean the same object, which DestroyBackBuffer has to take into
			// account.
			m_uResolveFBO = m_uBackFBO;
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			return;
		}
		// Only colour is resolved, so the copy has no depth attachment.
		glGenRenderbuffers(1, &m_uResolveColor);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uResolveColor);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
		glGenFramebuffers(1, &m_uResolveFBO);
		glBindFramebuffer(GL_FRAMEBUFFER, m_uResolveFBO);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uResolveColor);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	// Zeroing every name at the end lets this run again without harm, as it does when Reset is
	// followed by CreateBackBuffer.
	void CGfxRendererGL::DestroyBackBuffer()
	{
		// Skipped when the resolve buffer is the back buffer itself, which the next step deletes.
		if (m_uResolveFBO && m_uResolveFBO != m_uBackFBO)
			glDeleteFramebuffers(1, &m_uResolveFBO);
		if (m_uBackFBO)
			glDeleteFramebuffers(1, &m_uBackFBO);
		for (GLuint* puRB : {&m_uBackColor, &m_uBackDepth, &m_uResolveColor})
			if (*puRB)
				glDeleteRenderbuffers(1, puRB);
		m_uBackFBO = m_uResolveFBO = m_uBackColor = m_uBackDepth = m_uResolveColor = 0;
	}

	// Several resets between two frames thus cost a single rebuild, at the last size set.
	void CGfxRendererGL::EnsureBackBuffer()
	{
		if (m_bBackBufferStale)
			CreateBackBuffer();
	}

	void CGfxRendererGL::Reset()
	{
		const CGfxDevice& d = m_rkDevice;
		bool bVsync = (d.m_dwReset & BGFX_RESET_VSYNC) != 0;
		if (bVsync != m_bVsync)
			SDL_GL_SetSwapInterval(bVsync ? 1 : 0);
		m_bVsync = bVsync;
		if (m_bOwnWindow)
			SDL_SetWindowSize(static_cast<SDL_Window*>(m_pvWindow), int(d.m_uWidth), int(d.m_uHeight));
		DestroyBackBuffer();
		m_bBackBufferStale = true;	// made again at the next frame
		for (auto& kv : m_mapSamplers)
			glDeleteSamplers(1, &kv.second);	// anisotropy may have changed
		// Emptied together with the deletion, or the map would go on holding names that no longer
		// exist.
		m_mapSamplers.clear();
		// GL may give a deleted sampler's name to a new one. A cache still holding the old name
		// would then take the new sampler as bound already and skip the bind.
		m_kGL.Invalidate();
	}
}
