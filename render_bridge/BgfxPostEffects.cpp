// Sharpening and windowed upscaling: the blit program, the scene and upscale targets and the two
// full-screen passes.
#include "render_bridge/BgfxPostEffects.h"

#include "render_bridge/BgfxBridgeState.h"

#include "base/Debug.h"

#include <cstring>

namespace Bgfx
{
	namespace
	{
		const char* const c_szBlitVS = R"GLSL(#version 330 core
in vec3 a_position;
in vec2 a_texcoord0;
out vec2 v_uv;
uniform vec4 u_casParams;
void main()
{
	v_uv = a_texcoord0;
	// The triangle's coordinates run top-down; with the origin at the bottom-left rows run up.
	if (u_casParams.w > 0.5)
		v_uv.y = 1.0 - v_uv.y;
	gl_Position = vec4(a_position, 1.0);
}
)GLSL";

		// Contrast-adaptive sharpening of our own: the four neighbours are subtracted with a weight
		// that grows with the sharpness and shrinks where the neighbourhood already spans much of the
		// range (so edges do not ring). At sharpness 0 (or a zero texel size) the weight is 0 and the
		// centre comes through unchanged.
		const char* const c_szCasFS = R"GLSL(#version 330 core
in vec2 v_uv;
out vec4 o_color;
uniform sampler2D s_tex0;
uniform vec4 u_casParams;
void main()
{
	vec2 d = u_casParams.yz;
	vec4 e = texture(s_tex0, v_uv);
	vec3 b = texture(s_tex0, v_uv + vec2(0.0, -d.y)).rgb;
	vec3 f = texture(s_tex0, v_uv + vec2(d.x, 0.0)).rgb;
	vec3 h = texture(s_tex0, v_uv + vec2(0.0, d.y)).rgb;
	vec3 l = texture(s_tex0, v_uv + vec2(-d.x, 0.0)).rgb;
	vec3 mn = min(e.rgb, min(min(b, f), min(h, l)));
	vec3 mx = max(e.rgb, max(max(b, f), max(h, l)));
	vec3 amp = sqrt(clamp(min(mn, 1.0 - mx) / max(mx, vec3(1.0 / 1024.0)), 0.0, 1.0));
	vec3 w = -amp * (u_casParams.x * 0.2);
	vec3 c = (e.rgb + (b + f + h + l) * w) / (1.0 + 4.0 * w);
	o_color = vec4(u_casParams.x > 0.0 ? clamp(c, 0.0, 1.0) : e.rgb, e.a);
}
)GLSL";

		constexpr float kSharpness[4] = {0.0f, 0.3f, 0.6f, 0.8f};

		SPostEffects& Post() { return Bridge().m_kPost; }

		const char* SamplesName(uint32_t uSamples) { return uSamples == 4 ? "4x" : uSamples == 2 ? "2x" : "yok"; }

		uint64_t SampleFlags(uint32_t uSamples)
		{
			return uSamples == 4 ? BGFX_TEXTURE_RT_MSAA_X4 : uSamples == 2 ? BGFX_TEXTURE_RT_MSAA_X2 : BGFX_TEXTURE_RT;
		}

		void DestroyFrameBuffer(bgfx::FrameBufferHandle& rhFB, bgfx::TextureHandle& rhColor)
		{
			if (bgfx::isValid(rhFB))
				bgfx::destroy(rhFB);
			rhFB = BGFX_INVALID_HANDLE;
			rhColor = BGFX_INVALID_HANDLE;
		}

		// A colour and a depth texture in one frame buffer that owns them; what was made is
		// destroyed on failure. The two results say which part failed.
		bgfx::FrameBufferHandle MakeTarget(int w, int h, uint64_t qwColorFlags, uint64_t qwDepthFlags, bgfx::TextureHandle* phColor,
		                                   bool* pbColorOk, bool* pbDepthOk)
		{
			bgfx::TextureHandle ah[2];
			ah[0] = bgfx::createTexture2D(uint16_t(w), uint16_t(h), false, 1, bgfx::TextureFormat::BGRA8, qwColorFlags);
			ah[1] = bgfx::createTexture2D(uint16_t(w), uint16_t(h), false, 1, bgfx::TextureFormat::D24S8, qwDepthFlags);
			*pbColorOk = bgfx::isValid(ah[0]);
			*pbDepthOk = bgfx::isValid(ah[1]);
			bgfx::FrameBufferHandle hFB = BGFX_INVALID_HANDLE;
			if (*pbColorOk && *pbDepthOk)
				hFB = bgfx::createFrameBuffer(2, ah, true);
			if (!bgfx::isValid(hFB))
			{
				for (bgfx::TextureHandle t : ah)
					if (bgfx::isValid(t))
						bgfx::destroy(t);
				return BGFX_INVALID_HANDLE;
			}
			*phColor = ah[0];
			// The scene and upscale targets are drawn in every frame and sampled within it.
			bgfx::setFrameBufferRedrawnEachFrame(hFB, true);
			return hFB;
		}

		// Opens the next view for a pass, as a clear does.
		bgfx::ViewId OpenPassView(bgfx::FrameBufferHandle hFB, uint16_t w, uint16_t h, bool bClearDepth)
		{
			SPassState& p = Pass();
			if (p.bViewOpened && p.uViewId < 254)
				++p.uViewId;
			p.uPassCount++;
			p.bViewOpened = true;
			p.kViewViewport = SBgfxViewport{0, 0, 0, 0, 0.0f, 1.0f};
			p.bNewViewNeeded = true;	// the next draw opens a view of its own
			MutableCounters().uViews++;
			const bgfx::ViewId v = p.uViewId;
			bgfx::setViewFrameBuffer(v, hFB);
			bgfx::setViewRect(v, 0, 0, w, h);
			bgfx::setViewClear(v, bClearDepth ? uint16_t(BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL) : uint16_t(BGFX_CLEAR_NONE), 0, 1.0f, 0);
			bgfx::setViewMode(v, bgfx::ViewMode::Sequential);
			bgfx::setViewTransform(v, nullptr, nullptr);
			Enc().touch(v);
			return v;
		}

		// One full-screen triangle from the source texture into the view; skipped without room.
		void Blit(bgfx::ViewId v, bgfx::TextureHandle hSource, uint32_t dwSamplerFlags, const float (&c_afParams)[4])
		{
			const SPostEffects& k = Post();
			if (bgfx::getAvailTransientVertexBuffer(3, k.kLayout) < 3)
				return;
			bgfx::TransientVertexBuffer kVertices;
			bgfx::allocTransientVertexBuffer(&kVertices, 3, k.kLayout);
			const float c_afTriangle[15] = {-1, -1, 0, 0, 1, 3, -1, 0, 2, 1, -1, 3, 0, 0, -1};
			std::memcpy(kVertices.data, c_afTriangle, sizeof(c_afTriangle));
			bgfx::Encoder& e = Enc();
			e.setVertexBuffer(0, &kVertices);
			e.setUniform(k.hCasParams, c_afParams);
			e.setTexture(0, k.hTexture, hSource, dwSamplerFlags);
			e.setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
			e.submit(v, k.hProgram);
		}
	}

	void SetDisplayScale(double dScale, int iClientWidth, int iClientHeight)
	{
		Post().dDisplayScale = dScale;
		Post().iClientWidth = iClientWidth;
		Post().iClientHeight = iClientHeight;
	}

	void UpdateUpscaleSize(int iGameWidth, int iGameHeight)
	{
		SPostEffects& k = Post();
		const bool bUpscale = k.dDisplayScale > 1.0 && k.iClientWidth > iGameWidth && k.iClientHeight > iGameHeight;
		k.iUpscaleWidth = bUpscale ? k.iClientWidth : 0;
		k.iUpscaleHeight = bUpscale ? k.iClientHeight : 0;
	}

	bool IsUpscaling() { return Post().iUpscaleWidth > 0; }
	bool IsScaledInSharpen() { return Post().bScaledInSharpen; }

	bool EnsureSharpenProgram()
	{
		SPostEffects& k = Post();
		if (bgfx::isValid(k.hProgram))
			return true;
		if (k.bProgramAttempted)
			return false;
		k.bProgramAttempted = true;
		const bgfx::ShaderHandle hVS = bgfx::createShader(bgfx::makeRef(c_szBlitVS, uint32_t(std::strlen(c_szBlitVS))));
		const bgfx::ShaderHandle hFS = bgfx::createShader(bgfx::makeRef(c_szCasFS, uint32_t(std::strlen(c_szCasFS))));
		if (!bgfx::isValid(hVS) || !bgfx::isValid(hFS))
		{
			if (bgfx::isValid(hVS)) bgfx::destroy(hVS);
			if (bgfx::isValid(hFS)) bgfx::destroy(hFS);
			TraceError("[BGFX] keskinlestirme programi olusturulamadi (shader)");
			return false;
		}
		bgfx::setName(hVS, "vs_blit");
		bgfx::setName(hFS, "fs_cas");
		k.hProgram = bgfx::createProgram(hVS, hFS, true);
		k.hCasParams = bgfx::createUniform("u_casParams", bgfx::UniformType::Vec4);
		k.hTexture = bgfx::createUniform("s_tex0", bgfx::UniformType::Sampler);
		k.kLayout.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
		const bool bReady = bgfx::isValid(k.hProgram);
		TraceDebugError("[BGFX] keskinlestirme programi: %s", bReady ? "hazir" : "KAPALI (program yok)");
		return bReady;
	}

	bool InitSharpen()
	{
		SPostEffects& k = Post();
		const SBridgeState& s = State();
		if (!EnsureSharpenProgram() || s.iGameWidth <= 0 || s.iGameHeight <= 0)
			return false;
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		const bool bMSAATextures = c_pkCaps && (c_pkCaps->formats[bgfx::TextureFormat::BGRA8] & BGFX_CAPS_FORMAT_TEXTURE_MSAA);
		const uint32_t c_uMSAA = s.dwResetFlags & BGFX_RESET_MSAA_MASK;
		const uint32_t uSamples = !bMSAATextures ? 0u : c_uMSAA == BGFX_RESET_MSAA_X4 ? 4u : c_uMSAA == BGFX_RESET_MSAA_X2 ? 2u : 0u;
		if (!bgfx::isValid(k.hScene))
		{
			if (k.bFailureKnown && k.iFailedWidth == s.iGameWidth && k.iFailedHeight == s.iGameHeight && k.uFailedSamples == uSamples)
				return false;
		}
		else
		{
			if (k.iSceneWidth == s.iGameWidth && k.iSceneHeight == s.iGameHeight && k.uSceneSamples == uSamples)
				return true;
			DestroyFrameBuffer(k.hScene, k.hSceneColor);
		}
		// A multisampled target the driver refuses is made once more without multisampling.
		uint32_t uTry = uSamples;
		for (int iAttempt = 0; iAttempt < 2; ++iAttempt)
		{
			bool bColor = false, bDepth = false;
			const uint64_t c_qwSampler = BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP | BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT;
			const uint64_t c_qwRT = uTry ? SampleFlags(uTry) : BGFX_TEXTURE_RT;
			const uint64_t c_qwDepthRT = uTry ? (SampleFlags(uTry) | BGFX_TEXTURE_RT_WRITE_ONLY) : BGFX_TEXTURE_RT_WRITE_ONLY;
			k.hScene = MakeTarget(s.iGameWidth, s.iGameHeight, c_qwRT | c_qwSampler, c_qwDepthRT, &k.hSceneColor, &bColor, &bDepth);
			if (bgfx::isValid(k.hScene))
				break;
			TraceError("[BGFX] keskinlestirme sahne dokusu olusturulamadi: %dx%d MSAA %s (renk %s, derinlik %s, framebuffer %s)%s", s.iGameWidth, s.iGameHeight,
			           SamplesName(uTry), bColor ? "ok" : "HATA", bDepth ? "ok" : "HATA", bColor && bDepth ? "HATA" : "-", uTry ? " -> MSAA'siz deneniyor" : "");
			if (!uTry)
				break;
			uTry = 0;
		}
		if (!bgfx::isValid(k.hScene))
		{
			k.bFailureKnown = true;
			k.iFailedWidth = s.iGameWidth;
			k.iFailedHeight = s.iGameHeight;
			k.uFailedSamples = uSamples;
			return false;
		}
		k.bFailureKnown = false;
		k.iSceneWidth = s.iGameWidth;
		k.iSceneHeight = s.iGameHeight;
		k.uSceneSamples = uSamples;
		k.bNoSceneLogged = false;
		TraceDebugError("[BGFX] keskinlestirme sahne dokusu %dx%d (MSAA %s)", s.iGameWidth, s.iGameHeight,
		                uTry ? SamplesName(uTry) : uSamples ? "yok (MSAA'li kurulamadi)" : "yok");
		return true;
	}

	bool InitWindowedUpscale()
	{
		SPostEffects& k = Post();
		const SBridgeState& s = State();
		if (!IsUpscaling() || !EnsureSharpenProgram() || s.iGameWidth <= 0 || s.iGameHeight <= 0)
			return false;
		if (bgfx::isValid(k.hUpscale))
		{
			if (k.iUpscaleTargetWidth == s.iGameWidth && k.iUpscaleTargetHeight == s.iGameHeight)
				return true;
			DestroyFrameBuffer(k.hUpscale, k.hUpscaleColor);
		}
		bool bColor = false, bDepth = false;
		k.hUpscale = MakeTarget(s.iGameWidth, s.iGameHeight, BGFX_TEXTURE_RT | BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP, BGFX_TEXTURE_RT_WRITE_ONLY,
		                        &k.hUpscaleColor, &bColor, &bDepth);
		if (!bgfx::isValid(k.hUpscale))
		{
			k.iUpscaleTargetWidth = k.iUpscaleTargetHeight = 0;
			TraceError("[BGFX] pencereli buyutme ara dokusu olusturulamadi: %dx%d (arayuz yerel cozunurlukte cizilir)", s.iGameWidth, s.iGameHeight);
			return false;
		}
		k.iUpscaleTargetWidth = s.iGameWidth;
		k.iUpscaleTargetHeight = s.iGameHeight;
		TraceDebugError("[BGFX] pencereli buyutme: %dx%d -> %dx%d (dogrusal)", s.iGameWidth, s.iGameHeight, k.iUpscaleWidth, k.iUpscaleHeight);
		return true;
	}

	void PreparePostEffects()
	{
		SPostEffects& k = Post();
		const SBridgeState& s = State();
		k.bScaledInSharpen = false;
		k.bSharpenWaiting = false;
		for (uint64_t& q : k.aqwWaitingViews)
			q = 0;
		k.bFrameClearedDepth = false;
		k.fFrameClearDepth = 1.0f;
		k.bBackDepthOwed = false;
		k.bDepthOwedToWaitingViews = false;
		if (IsUpscaling())
			InitWindowedUpscale();
		if (s.iSharpenLevel > 0 && !IsUpscaling() && !(k.bFailureKnown && k.iFailedWidth == s.iGameWidth && k.iFailedHeight == s.iGameHeight))
		{
			// A frame that draws no world (the title, the login) sharpens a clear, which is the
			// clear: the target, the program and the pass wait for the first draw into the world.
			// A target made for an earlier frame is kept for the next one that draws the world.
			k.bSharpenActive = false;
			k.bSharpenWaiting = true;
			return;
		}
		k.bSharpenActive = (s.iSharpenLevel > 0 || IsUpscaling()) && InitSharpen();
		if (IsUpscaling() && !k.bSharpenActive && !k.bNoSceneLogged)
		{
			// Said once until the scene target exists again.
			k.bNoSceneLogged = true;
			TraceError("[BGFX] yerel arayuz: sahne dokusu yok");
		}
		if (!k.bSharpenActive && bgfx::isValid(k.hScene))
		{
			DestroyFrameBuffer(k.hScene, k.hSceneColor);
			k.iSceneWidth = k.iSceneHeight = 0;
		}
	}

	void ApplySharpen()
	{
		SPostEffects& k = Post();
		if (!k.bSharpenActive)
			return;
		k.bSharpenActive = false;
		const SBridgeState& s = State();
		const bool bToUpscale = IsUpscaling() && bgfx::isValid(k.hUpscale);
		k.bScaledInSharpen = IsUpscaling() && !bToUpscale;
		const uint16_t w = uint16_t(bToUpscale || !IsUpscaling() ? s.iGameWidth : k.iUpscaleWidth);
		const uint16_t h = uint16_t(bToUpscale || !IsUpscaling() ? s.iGameHeight : k.iUpscaleHeight);
		const bgfx::ViewId v = OpenPassView(bToUpscale ? k.hUpscale : bgfx::FrameBufferHandle BGFX_INVALID_HANDLE, w, h, bToUpscale);
		if (!bToUpscale && k.bFrameClearedDepth)
		{
			// What follows goes into the back buffer, whose depth this frame never cleared.
			k.bBackDepthOwed = true;
			k.bDepthOwedToWaitingViews = false;
			k.uDepthOwedView = v;
		}
		const int iLevel = s.iSharpenLevel < 0 ? 0 : s.iSharpenLevel > 3 ? 3 : s.iSharpenLevel;
		const bool bSharpen = iLevel > 0;
		const float c_afParams[4] = {kSharpness[iLevel], bSharpen ? 1.0f / float(s.iGameWidth) : 0.0f, bSharpen ? 1.0f / float(s.iGameHeight) : 0.0f,
		                             s.bOriginBottomLeft ? 1.0f : 0.0f};
		const uint32_t c_dwLinear = BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP;
		Blit(v, k.hSceneColor, k.bScaledInSharpen ? c_dwLinear : BGFX_SAMPLER_INTERNAL_DEFAULT, c_afParams);
	}

	void ApplyUpscale()
	{
		SPostEffects& k = Post();
		if (!IsUpscaling() || !bgfx::isValid(k.hUpscale))
			return;
		const bgfx::ViewId v = OpenPassView(BGFX_INVALID_HANDLE, uint16_t(k.iUpscaleWidth), uint16_t(k.iUpscaleHeight), false);
		const float c_afParams[4] = {0.0f, 0.0f, 0.0f, State().bOriginBottomLeft ? 1.0f : 0.0f};
		Blit(v, k.hUpscaleColor, BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP, c_afParams);
	}

	void DestroyPostEffects()
	{
		SPostEffects& k = Post();
		DestroyFrameBuffer(k.hScene, k.hSceneColor);
		DestroyFrameBuffer(k.hUpscale, k.hUpscaleColor);
		if (bgfx::isValid(k.hProgram)) bgfx::destroy(k.hProgram);
		if (bgfx::isValid(k.hCasParams)) bgfx::destroy(k.hCasParams);
		if (bgfx::isValid(k.hTexture)) bgfx::destroy(k.hTexture);
		const double c_dScale = k.dDisplayScale;
		const int iW = k.iClientWidth, iH = k.iClientHeight;
		k = SPostEffects{};
		SetDisplayScale(c_dScale, iW, iH);
	}

	bgfx::FrameBufferHandle UnpushedFrameBuffer()
	{
		const SPostEffects& k = Post();
		if (k.bSharpenActive)
			return k.hScene;
		return IsUpscaling() ? k.hUpscale : bgfx::FrameBufferHandle BGFX_INVALID_HANDLE;
	}

	SBgfxViewport ScaledViewRect(const SBgfxViewport& c_rkViewport)
	{
		const SPostEffects& k = Post();
		const SBridgeState& s = State();
		if (!IsUpscaling() || k.bSharpenActive || bgfx::isValid(k.hUpscale) || s.iGameWidth <= 0 || s.iGameHeight <= 0)
			return c_rkViewport;
		// The game's coordinates onto the window's, in integers.
		const int64_t Ww = k.iUpscaleWidth, Wh = k.iUpscaleHeight, Gw = s.iGameWidth, Gh = s.iGameHeight;
		const int64_t x = c_rkViewport.dwX, y = c_rkViewport.dwY, w = c_rkViewport.dwWidth, h = c_rkViewport.dwHeight;
		SBgfxViewport r = c_rkViewport;
		r.dwX = uint32_t(Ww * x / Gw);
		r.dwY = uint32_t(Wh * y / Gh);
		r.dwWidth = uint32_t(Ww * (x + w) / Gw - int64_t(r.dwX));
		r.dwHeight = uint32_t(Wh * (y + h) / Gh - int64_t(r.dwY));
		return r;
	}

	uint16_t WaitingViewClear(bgfx::ViewId v, uint16_t wFlags, uint32_t dwRGBA, float fDepth, const SBgfxViewport& c_rkViewport)
	{
		SPostEffects& k = Post();
		if (wFlags & BGFX_CLEAR_DEPTH)
		{
			k.bFrameClearedDepth = true;
			k.fFrameClearDepth = fDepth;
		}
		if (!k.bSharpenWaiting)
			return wFlags;
		const SBridgeState& s = State();
		const bool bWhole = c_rkViewport.dwX == 0 && c_rkViewport.dwY == 0 && c_rkViewport.dwWidth >= uint32_t(s.iGameWidth) &&
		                    c_rkViewport.dwHeight >= uint32_t(s.iGameHeight);
		if ((wFlags & BGFX_CLEAR_COLOR) && !bWhole)
		{
			// Sharpened, the edge of a clear of part of the scene is not the clear's colour.
			TakeSceneTargetIfWaiting();
			return wFlags;
		}
		k.aqwWaitingViews[v >> 6] |= uint64_t(1) << (v & 63);
		k.akWaitingClears[v] = SPostEffects::SWaitingClear{wFlags, dwRGBA, fDepth};
		return uint16_t(wFlags & ~(BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL));
	}

	void TakeSceneTargetIfWaiting()
	{
		SPostEffects& k = Post();
		if (!k.bSharpenWaiting || IsTargetPushed())
			return;
		k.bSharpenWaiting = false;
		// The frame's earlier views (its clears) go over with their whole clears, so the pass sees
		// what it saw when the target was taken at the frame's start; without a target they clear
		// the back buffer whole, as a frame without sharpening does.
		const bool bTarget = InitSharpen();
		k.bSharpenActive = bTarget;
		const SBridgeState& s = State();
		for (uint32_t v = 0; v < 256; ++v)
			if (k.aqwWaitingViews[v >> 6] & (uint64_t(1) << (v & 63)))
			{
				const SPostEffects::SWaitingClear& c = k.akWaitingClears[v];
				bgfx::setViewClear(bgfx::ViewId(v), c.wFlags, c.dwRGBA, c.fDepth, 0);
				if (!bTarget)
					continue;
				bgfx::setViewFrameBuffer(bgfx::ViewId(v), k.hScene);
				if (v == 0)
					bgfx::setViewRect(0, 0, 0, uint16_t(s.iGameWidth), uint16_t(s.iGameHeight));
			}
	}

	namespace
	{
		// The depth clear the frame owes the back buffer, before a draw into the world lands there.
		// The views' clears take effect at their start, so the back buffer's depth is cleared
		// before the interface drawn since the hand-over, as it is without sharpening.
		void PayBackBufferDepth()
		{
			SPostEffects& k = Post();
			if (!k.bBackDepthOwed)
				return;
			k.bBackDepthOwed = false;
			if (!k.bDepthOwedToWaitingViews)
			{
				bgfx::setViewClear(k.uDepthOwedView, BGFX_CLEAR_DEPTH | BGFX_CLEAR_STENCIL, 0, k.fFrameClearDepth, 0);
				return;
			}
			for (uint32_t v = 0; v < 256; ++v)
				if (k.aqwWaitingViews[v >> 6] & (uint64_t(1) << (v & 63)))
				{
					const SPostEffects::SWaitingClear& c = k.akWaitingClears[v];
					bgfx::setViewClear(bgfx::ViewId(v), c.wFlags, c.dwRGBA, c.fDepth, 0);
				}
		}
	}

	void SharpenBeforeInterface(const float* c_pfProjection, bool bWorldScreen)
	{
		SPostEffects& k = Post();
		if (IsTargetPushed())
			return;
		const bool bInterface = !bWorldScreen && c_pfProjection && c_pfProjection[11] == 0.0f && c_pfProjection[15] == 1.0f;
		if (!bInterface)
		{
			TakeSceneTargetIfWaiting();	// the first draw into the world
			PayBackBufferDepth();		// or one after the interface's first draw
			return;
		}
		// The world is done: sharpened when it was drawn; without one the back buffer holds the
		// colour the pass would have written, and its depth what the pass would have left (until
		// a draw into the world follows, for which the held-back depth clears are made).
		if (k.bSharpenWaiting && k.bFrameClearedDepth)
		{
			k.bBackDepthOwed = true;
			k.bDepthOwedToWaitingViews = true;
		}
		k.bSharpenWaiting = false;
		if (k.bSharpenActive)
			ApplySharpen();
	}
}
