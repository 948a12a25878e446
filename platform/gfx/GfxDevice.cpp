// Life cycle of the layer: SDL window and GL context, capabilities, the cross-thread queue,
// views, debug text, screen shots and the memory blocks.
#include "platform/gfx/GfxDevice.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gfx
{
	CGfxDevice* g_pkDevice = nullptr;

	void ReleaseMemory(const bgfx::Memory* pkMem)
	{
		if (!pkMem)
			return;
		auto* pkBlock = static_cast<SMemoryBlock*>(const_cast<bgfx::Memory*>(pkMem));
		if (pkBlock->m_pfnRelease)
			pkBlock->m_pfnRelease(pkBlock->data, pkBlock->m_pvUser);
		if (pkBlock->m_bOwned)
			std::free(pkBlock->data);
		delete pkBlock;
	}

	namespace
	{
		bool EnvOn(const char* c_szName)
		{
			const char* v = std::getenv(c_szName);
			return v && v[0] == '1';
		}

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

		bool IsSoftwareRenderer(const std::string& c_rstrRenderer)
		{
			for (const char* c_sz : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
				if (c_rstrRenderer.find(c_sz) != std::string::npos)
					return true;
			return false;
		}
	}

	void CGfxDevice::Error(const char* c_szFormat, ...)
	{
		char szText[1024];
		va_list args;
		va_start(args, c_szFormat);
		std::vsnprintf(szText, sizeof(szText), c_szFormat, args);
		va_end(args);
		if (m_pkCallback)
			m_pkCallback->fatal(__FILE__, uint16_t(__LINE__), bgfx::Fatal::DebugCheck, szText);
		else
			std::fprintf(stderr, "k4 gfx: %s\n", szText);
	}

	void CGfxDevice::Run(std::function<void()> fnCmd)
	{
		if (IsOwnerThread())
		{
			DrainQueue();
			fnCmd();
			return;
		}
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_vecQueue.push_back(std::move(fnCmd));
	}

	void CGfxDevice::DrainQueue()
	{
		for (;;)
		{
			std::vector<std::function<void()>> vecCmds;
			{
				std::lock_guard<std::mutex> kLock(m_kMutex);
				if (m_vecQueue.empty())
					return;
				vecCmds.swap(m_vecQueue);
			}
			for (auto& fn : vecCmds)
				fn();
		}
	}

	bool CGfxDevice::Init(const bgfx::Init& kInit)
	{
		m_kInit = kInit;
		m_pkCallback = kInit.callback;
		m_kOwner = std::this_thread::get_id();
		m_bForceCpuDecode = kInit.options.forceCpuDecode || EnvOn("K4_GFX_CPU_DECODE");
		m_bRefuseMSAATargets = EnvOn("K4_GFX_REFUSE_MSAA");
		bool bForceRemap = kInit.options.forceDepthRemap || EnvOn("K4_GFX_NO_CLIP_CONTROL");

		// Without a display SDL's offscreen driver gives a real GL context with no X at all.
		if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
			SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
		if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		{
			Error("SDL video start failed: %s", SDL_GetError());
			return false;
		}
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
		SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

		m_uWidth = kInit.resolution.width ? kInit.resolution.width : 1;
		m_uHeight = kInit.resolution.height ? kInit.resolution.height : 1;
		m_dwReset = kInit.resolution.reset;
		m_pvWindow = kInit.platformData.nwh;
		if (!m_pvWindow)
		{
			m_pvWindow = SDL_CreateWindow("k4", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(m_uWidth), int(m_uHeight),
			                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			m_bOwnWindow = true;
			if (!m_pvWindow)
			{
				Error("window creation failed: %s", SDL_GetError());
				SDL_QuitSubSystem(SDL_INIT_VIDEO);
				return false;
			}
		}
		m_pvContext = SDL_GL_CreateContext(static_cast<SDL_Window*>(m_pvWindow));
		if (!m_pvContext)
		{
			Error("GL 3.3 core context creation failed: %s", SDL_GetError());
			if (m_bOwnWindow)
				SDL_DestroyWindow(static_cast<SDL_Window*>(m_pvWindow));
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			return false;
		}
		SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_pvWindow), m_pvContext);
		if (!gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)) || !GLAD_GL_VERSION_3_3)
		{
			Error("OpenGL 3.3 entry points are missing");
			SDL_GL_DeleteContext(m_pvContext);
			if (m_bOwnWindow)
				SDL_DestroyWindow(static_cast<SDL_Window*>(m_pvWindow));
			SDL_QuitSubSystem(SDL_INIT_VIDEO);
			return false;
		}
		SDL_GL_SetSwapInterval((m_dwReset & BGFX_RESET_VSYNC) ? 1 : 0);

		// Zero-to-one depth: the bridge feeds Direct3D-style projections.
		m_bClipControl = GLAD_GL_ARB_clip_control && !bForceRemap;
		m_bDepthRemap = !m_bClipControl;
		if (m_bClipControl)
			glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
		const char* c_szVendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
		const char* c_szRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
		m_strVendor = c_szVendor ? c_szVendor : "?";
		m_strRenderer = c_szRenderer ? c_szRenderer : "?";

		// A software rasteriser filters without anisotropy: it would cost it many samples a
		// pixel, and llvmpipe's anisotropic path can spend minutes on one tile of ground seen
		// at a grazing angle from close by.
		m_bAniso = (GLAD_GL_EXT_texture_filter_anisotropic || GLAD_GL_ARB_texture_filter_anisotropic) &&
		           !IsSoftwareRenderer(m_strRenderer);
		if (m_bAniso)
			glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &m_fMaxAniso);

		GLint iMaxTex = 0, iUnits = 0, iVSUnits = 0, iSamples = 0;
		glGetIntegerv(GL_MAX_TEXTURE_SIZE, &iMaxTex);
		glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &iUnits);
		glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &iVSUnits);
		glGetIntegerv(GL_MAX_SAMPLES, &iSamples);

		bgfx::Caps& c = m_kCaps;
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
		uint32_t uSamplerCap = kInit.options.maxTextureSamplers;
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
		c.vendorName = m_strVendor.c_str();
		c.deviceName = m_strRenderer.c_str();

		using TF = bgfx::TextureFormat;
		const uint16_t wPlain = BGFX_CAPS_FORMAT_TEXTURE_2D | BGFX_CAPS_FORMAT_TEXTURE_VERTEX | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER;
		const uint16_t wMSAA = iSamples >= 2 ? (BGFX_CAPS_FORMAT_TEXTURE_MSAA | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER_MSAA) : 0;
		for (int f : {TF::A8, TF::R8, TF::B5G6R5, TF::BGR5A1, TF::BGRA4, TF::RGBA16F})
			c.formats[f] = wPlain;
		c.formats[TF::BGRA8] = c.formats[TF::RGBA8] = uint16_t(wPlain | wMSAA);
		c.formats[TF::RGBA32F] = wPlain;
		for (int f : {TF::D16, TF::D24, TF::D24S8, TF::D32F})
			c.formats[f] = uint16_t(BGFX_CAPS_FORMAT_TEXTURE_2D | BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER | wMSAA);
		const bool bS3TC = GLAD_GL_EXT_texture_compression_s3tc && !m_bForceCpuDecode;
		const bool bASTC = GLAD_GL_KHR_texture_compression_astc_ldr && !m_bForceCpuDecode;
		const bool bETC2 = GLAD_GL_ARB_ES3_compatibility && !m_bForceCpuDecode;
		const uint16_t wNative = BGFX_CAPS_FORMAT_TEXTURE_2D, wEmu = BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED;
		c.formats[TF::BC1] = c.formats[TF::BC2] = c.formats[TF::BC3] = bS3TC ? wNative : wEmu;
		c.formats[TF::ETC2] = bETC2 ? wNative : wEmu;
		c.formats[TF::ASTC4x4] = bASTC ? wNative : wEmu;
		(void)iVSUnits;

		m_vecTvb.Reserve(kInit.limits.transientVbSize);
		m_vecTib.Reserve(kInit.limits.transientIbSize);
		glGenVertexArrays(1, &m_uVAO);
		glBindVertexArray(m_uVAO);
		glGenBuffers(1, &m_uTvbGL);
		glGenBuffers(1, &m_uTibGL);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		CreateBackBuffer();
		if (!CreateInternalPrograms())
		{
			Error("internal programs failed to build");
		}
		m_kStats.cpuTimerFreq = 1000000000;
		m_kLastFrame = std::chrono::steady_clock::now();
		return true;
	}

	void CGfxDevice::Shutdown()
	{
		DrainQueue();
		for (auto& fn : m_vecDeferred)
			fn();
		m_vecDeferred.clear();
		// Whatever the caller left alive goes with the context.
		for (uint32_t s = 0; s < kMaxSlots; ++s)
		{
			SBufferSlot* apk[] = {&m_kVBs[uint16_t(s)], &m_kIBs[uint16_t(s)], &m_kDVBs[uint16_t(s)], &m_kDIBs[uint16_t(s)]};
			for (SBufferSlot* pk : apk)
				if (pk->m_uGL)
					glDeleteBuffers(1, &pk->m_uGL);
			STextureSlot& t = m_kTextures[uint16_t(s)];
			if (t.m_uGL)
				glDeleteTextures(1, &t.m_uGL);
			if (t.m_uRB)
				glDeleteRenderbuffers(1, &t.m_uRB);
			SFrameBufferSlot& fb = m_kFrameBuffers[uint16_t(s)];
			if (fb.m_uFBO)
				glDeleteFramebuffers(1, &fb.m_uFBO);
			if (fb.m_uResolveFBO)
				glDeleteFramebuffers(1, &fb.m_uResolveFBO);
			SProgramSlot& p = m_kPrograms[uint16_t(s)];
			if (p.m_uGL)
				glDeleteProgram(p.m_uGL);
			SShaderSlot& sh = m_kShaders[uint16_t(s)];
			if (sh.m_uVS)
				glDeleteShader(sh.m_uVS);
			if (sh.m_uFS)
				glDeleteShader(sh.m_uFS);
		}
		for (auto& kv : m_mapSamplers)
			glDeleteSamplers(1, &kv.second);
		DestroyReads();
		DestroyBackBuffer();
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
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	void CGfxDevice::CreateBackBuffer()
	{
		DestroyBackBuffer();
		uint32_t uMSAA = (m_dwReset & BGFX_RESET_MSAA_MASK) >> BGFX_RESET_MSAA_SHIFT;
		GLint iMax = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &iMax);
		m_uBackSamples = uMSAA ? (1u << uMSAA) : 0;
		if (m_uBackSamples > uint32_t(iMax))
			m_uBackSamples = uint32_t(iMax);
		GLsizei w = GLsizei(m_uWidth), h = GLsizei(m_uHeight);
		glGenRenderbuffers(1, &m_uBackColor);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uBackColor);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(m_uBackSamples), GL_RGBA8, w, h);
		glGenRenderbuffers(1, &m_uBackDepth);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uBackDepth);
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(m_uBackSamples), GL_DEPTH24_STENCIL8, w, h);
		glGenFramebuffers(1, &m_uBackFBO);
		glBindFramebuffer(GL_FRAMEBUFFER, m_uBackFBO);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uBackColor);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uBackDepth);
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
			Error("back buffer %ux%u (MSAA %u) is incomplete", m_uWidth, m_uHeight, m_uBackSamples);
		// The resolved copy that screen shots read and the window receives.
		glGenRenderbuffers(1, &m_uResolveColor);
		glBindRenderbuffer(GL_RENDERBUFFER, m_uResolveColor);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
		glGenFramebuffers(1, &m_uResolveFBO);
		glBindFramebuffer(GL_FRAMEBUFFER, m_uResolveFBO);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uResolveColor);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		m_wTextW = uint16_t(m_uWidth / 8);
		m_wTextH = uint16_t(m_uHeight / 16);
		m_vecText.assign(size_t(m_wTextW) * m_wTextH, 0);
	}

	void CGfxDevice::DestroyBackBuffer()
	{
		GLuint auFBO[] = {m_uBackFBO, m_uResolveFBO};
		GLuint auRB[] = {m_uBackColor, m_uBackDepth, m_uResolveColor};
		if (m_uBackFBO)
			glDeleteFramebuffers(2, auFBO);
		if (m_uBackColor)
			glDeleteRenderbuffers(3, auRB);
		m_uBackFBO = m_uResolveFBO = m_uBackColor = m_uBackDepth = m_uResolveColor = 0;
	}

	void CGfxDevice::Reset(uint32_t w, uint32_t h, uint32_t flags)
	{
		DrainQueue();
		bool bVsyncChanged = ((flags ^ m_dwReset) & BGFX_RESET_VSYNC) != 0;
		m_uWidth = w ? w : 1;
		m_uHeight = h ? h : 1;
		m_dwReset = flags;
		if (bVsyncChanged)
			SDL_GL_SetSwapInterval((flags & BGFX_RESET_VSYNC) ? 1 : 0);
		if (m_bOwnWindow)
			SDL_SetWindowSize(static_cast<SDL_Window*>(m_pvWindow), int(m_uWidth), int(m_uHeight));
		CreateBackBuffer();
		for (auto& kv : m_mapSamplers)
			glDeleteSamplers(1, &kv.second);	// anisotropy may have changed
		m_mapSamplers.clear();
		m_kGL.Invalidate();
	}
}

using gfx::g_pkDevice;

namespace bgfx
{
	RenderFrame::Enum renderFrame(int32_t)
	{
		return RenderFrame::NoContext;
	}

	bool init(const Init& kInit)
	{
		if (g_pkDevice)
		{
			std::fprintf(stderr, "k4 gfx: bgfx::init called twice\n");
			return false;
		}
		auto* pkDevice = new gfx::CGfxDevice();
		if (!pkDevice->Init(kInit))
		{
			delete pkDevice;
			return false;
		}
		g_pkDevice = pkDevice;
		return true;
	}

	void shutdown()
	{
		K4_GFX_CHECK_INIT();
		if (!g_pkDevice->IsOwnerThread())
		{
			g_pkDevice->Error("shutdown called from a thread that does not own the context");
			return;
		}
		g_pkDevice->Shutdown();
		delete g_pkDevice;
		g_pkDevice = nullptr;
	}

	void reset(uint32_t width, uint32_t height, uint32_t flags, TextureFormat::Enum)
	{
		K4_GFX_CHECK_INIT();
		if (!g_pkDevice->IsOwnerThread())
		{
			g_pkDevice->Error("reset called from a thread that does not own the context");
			return;
		}
		g_pkDevice->Reset(width, height, flags);
	}

	uint32_t frame(bool)
	{
		K4_GFX_CHECK_INIT(0);
		if (!g_pkDevice->IsOwnerThread())
		{
			g_pkDevice->Error("frame called from a thread that does not own the context");
			return g_pkDevice->m_uFrame;
		}
		return g_pkDevice->Frame();
	}

	void setDebug(uint32_t debug)
	{
		K4_GFX_CHECK_INIT();
		g_pkDevice->m_dwDebug = debug;
	}

	const Caps* getCaps()
	{
		K4_GFX_CHECK_INIT(nullptr);
		return &g_pkDevice->m_kCaps;
	}

	const Stats* getStats()
	{
		K4_GFX_CHECK_INIT(nullptr);
		return &g_pkDevice->m_kStats;
	}

	RendererType::Enum getRendererType()
	{
		return g_pkDevice ? RendererType::OpenGL : RendererType::Noop;
	}

	const char* getRendererName(RendererType::Enum type)
	{
		switch (type)
		{
		case RendererType::Noop:       return "Noop";
		case RendererType::Agc:        return "AGC";
		case RendererType::Direct3D11: return "Direct3D 11";
		case RendererType::Direct3D12: return "Direct3D 12";
		case RendererType::Gnm:        return "GNM";
		case RendererType::Metal:      return "Metal";
		case RendererType::Nvn:        return "NVN";
		case RendererType::OpenGLES:   return "OpenGL ES";
		case RendererType::OpenGL:     return "OpenGL 3.3";
		case RendererType::Vulkan:     return "Vulkan";
		default:                       return "?";
		}
	}

	uint8_t getSupportedRenderers(uint8_t max, RendererType::Enum* enums)
	{
		static const RendererType::Enum s_aeList[] = {RendererType::Noop, RendererType::OpenGL};
		uint8_t n = 0;
		for (RendererType::Enum e : s_aeList)
		{
			if (enums && n < max)
				enums[n] = e;
			++n;
			if (enums && n >= max)
				break;
		}
		return n;
	}

	Encoder* begin(bool)
	{
		static Encoder s_kEncoder;
		K4_GFX_CHECK_INIT(nullptr);
		return &s_kEncoder;
	}

	void end(Encoder*)
	{
	}

	// ---- debug text ---------------------------------------------------------------------------
	void dbgTextClear(uint8_t attr, bool)
	{
		K4_GFX_CHECK_INIT();
		std::fill(g_pkDevice->m_vecText.begin(), g_pkDevice->m_vecText.end(), uint16_t(' ' | (attr << 8)));
	}

	void dbgTextPrintfVargs(uint16_t x, uint16_t y, uint8_t attr, const char* format, va_list argList)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		if (y >= d.m_wTextH || x >= d.m_wTextW || !format)
			return;
		char szText[1024];
		int n = std::vsnprintf(szText, sizeof(szText), format, argList);
		if (n < 0)
			return;
		uint16_t* pwRow = &d.m_vecText[size_t(y) * d.m_wTextW];
		for (int i = 0; i < n && i < int(sizeof(szText)) - 1 && x + i < d.m_wTextW; ++i)
			pwRow[x + i] = uint16_t(uint8_t(szText[i]) | (attr << 8));
	}

	void dbgTextPrintf(uint16_t x, uint16_t y, uint8_t attr, const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		dbgTextPrintfVargs(x, y, attr, format, args);
		va_end(args);
	}

	void requestScreenShot(FrameBufferHandle handle, const char* filePath)
	{
		K4_GFX_CHECK_INIT();
		if (isValid(handle) && !g_pkDevice->m_kFrameBuffers.IsLive(handle.idx))
		{
			g_pkDevice->Error("requestScreenShot: invalid or stale frame buffer handle 0x%04x", handle.idx);
			return;
		}
		if (!g_pkDevice->m_pkCallback)
		{
			g_pkDevice->Error("requestScreenShot: no callback to receive the screen shot");
			return;
		}
		g_pkDevice->m_vecShots.push_back({handle.idx, filePath ? filePath : ""});
	}

	uint32_t readFrameBufferRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height, ReadBackFormat::Enum format,
	                             void* data)
	{
		K4_GFX_CHECK_INIT(0);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (id >= gfx::kViewCount)
		{
			d.Error("readFrameBufferRect: view %u beyond 255", id);
			return 0;
		}
		if (width == 0 || height == 0 || width > BGFX_READBACK_MAX_SIDE || height > BGFX_READBACK_MAX_SIDE || !data ||
		    format >= ReadBackFormat::Count)
		{
			d.Error("readFrameBufferRect: refused %ux%u (at most %u x %u, with memory for the values)", width, height,
			        unsigned(BGFX_READBACK_MAX_SIDE), unsigned(BGFX_READBACK_MAX_SIDE));
			return 0;
		}
		gfx::SRectRead k;
		k.m_wView = id;
		k.m_awRect[0] = x;
		k.m_awRect[1] = y;
		k.m_awRect[2] = width;
		k.m_awRect[3] = height;
		k.m_bDepth = format == ReadBackFormat::Depth;
		k.m_pvData = data;
		d.m_kRec.m_vecReads.push_back(k);
		d.m_kRec.m_kTouched.set(id);
		// This frame's frame() copies the values out; the next one hands them over.
		return d.m_uFrame + 2;
	}

	void setPaletteColor(uint8_t index, float r, float g, float b, float a)
	{
		K4_GFX_CHECK_INIT();
		if (index >= 16)
		{
			g_pkDevice->Error("setPaletteColor: index %u beyond the 16 palette entries", index);
			return;
		}
		float* p = g_pkDevice->m_aafPalette[index];
		p[0] = r; p[1] = g; p[2] = b; p[3] = a;
		++g_pkDevice->m_uPaletteVersion;
	}

	void setPaletteColor(uint8_t index, const float rgba[4])
	{
		setPaletteColor(index, rgba[0], rgba[1], rgba[2], rgba[3]);
	}

	void setPaletteColor(uint8_t index, uint32_t rgba)
	{
		setPaletteColor(index, float((rgba >> 24) & 0xFF) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
		                float((rgba >> 8) & 0xFF) / 255.0f, float(rgba & 0xFF) / 255.0f);
	}

	// ---- memory -------------------------------------------------------------------------------
	const Memory* alloc(uint32_t size)
	{
		auto* pk = new gfx::SMemoryBlock();
		pk->data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
		pk->size = size;
		pk->m_bOwned = true;
		return pk;
	}

	const Memory* copy(const void* data, uint32_t size)
	{
		const Memory* pk = alloc(size);
		if (size && data)
			std::memcpy(pk->data, data, size);
		return pk;
	}

	const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn, void* userData)
	{
		auto* pk = new gfx::SMemoryBlock();
		pk->data = static_cast<uint8_t*>(const_cast<void*>(data));
		pk->size = size;
		pk->m_pfnRelease = releaseFn;
		pk->m_pvUser = userData;
		return pk;
	}

	// ---- views --------------------------------------------------------------------------------
	void setViewName(ViewId id, const char* name)
	{
		K4_GFX_CHECK_INIT();
		if (id < gfx::kViewCount && name)
			std::snprintf(g_pkDevice->m_akViews[id].m_szName, sizeof(g_pkDevice->m_akViews[id].m_szName), "%s", name);
	}

	void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewRect: view %u beyond 255", id);
		uint16_t* r = g_pkDevice->m_akViews[id].m_awRect;
		r[0] = x; r[1] = y; r[2] = width; r[3] = height;
	}

	void setViewScissor(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewScissor: view %u beyond 255", id);
		uint16_t* r = g_pkDevice->m_akViews[id].m_awScissor;
		r[0] = x; r[1] = y; r[2] = width; r[3] = height;
	}

	void setViewClear(ViewId id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewClear: view %u beyond 255", id);
		gfx::SView& v = g_pkDevice->m_akViews[id];
		v.m_wClearFlags = flags;
		v.m_dwClearRGBA = rgba;
		v.m_fClearDepth = depth;
		v.m_byClearStencil = stencil;
	}

	void setViewMode(ViewId id, ViewMode::Enum mode)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewMode: view %u beyond 255", id);
		g_pkDevice->m_akViews[id].m_eMode = mode;
	}

	void setViewFrameBuffer(ViewId id, FrameBufferHandle handle)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewFrameBuffer: view %u beyond 255", id);
		if (isValid(handle) && !g_pkDevice->m_kFrameBuffers.IsLive(handle.idx))
			return g_pkDevice->Error("setViewFrameBuffer: invalid or stale frame buffer handle 0x%04x", handle.idx);
		g_pkDevice->m_akViews[id].m_wFrameBuffer = handle.idx;
	}

	void setViewTransform(ViewId id, const void* view, const void* proj)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("setViewTransform: view %u beyond 255", id);
		gfx::SView& v = g_pkDevice->m_akViews[id];
		v.m_bHasTransform = view || proj;
		static const float s_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		std::memcpy(v.m_afView, view ? view : s_afIdentity, sizeof(v.m_afView));
		std::memcpy(v.m_afProj, proj ? proj : s_afIdentity, sizeof(v.m_afProj));
		++v.m_uTransformVersion;
	}

	void touch(ViewId id)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("touch: view %u beyond 255", id);
		g_pkDevice->m_kRec.m_kTouched.set(id);
	}
}
