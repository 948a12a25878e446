// Render targets, the target stack, clears that open views (passes), and screen shot requests.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxCallback.h"
#include "render_bridge/BgfxTextureObject.h"

#include "base/Debug.h"

#include <vector>

namespace Bgfx
{
	// Tracks the render target in two halves: the front end's size stack and viewport override
	// change as soon as a push or pop is asked for, while the pass state decides where the next
	// view draws. Push, pop and clear are either recorded or applied at once, as IsRecording()
	// says. A push or pop opens no view; it sets bNewViewNeeded, which OpenView takes back when it
	// assigns the next view id, frame buffer, rectangle and clear. An invalid current frame buffer
	// means that passes go to the unpushed target.
	bool IsTargetPushed() { return bgfx::isValid(Pass().hCurrentFB); }

	// Both halves are reset together, so the size stack and the target stack stay equally deep. An
	// override of zero width and height means that there is none.
	void ResetTargetState()
	{
		Pass() = SPassState{};
		CXlatFrontEnd& f = Front();
		f.m_uTargetWidth = f.m_uTargetHeight = 0;
		f.m_vecSizeStack.clear();
		f.m_kOverride = SBgfxViewport{0, 0, 0, 0, 0.0f, 1.0f};
	}

	void OpenView(const SBgfxViewport& c_rkViewport, uint16_t wClearFlags, uint32_t dwRGBA, float fDepth)
	{
		// The open skin batch is drawn into its view while that is still the newest one.
		FlushSkinBatch();
		SPassState& p = Pass();
		// The first view after a reset keeps the starting id and each later one takes the next.
		// The id stops at 254: further passes share that view and its settings.
		if (p.bViewOpened && p.uViewId < 254)
			++p.uViewId;
		p.uPassCount++;
		p.kViewViewport = c_rkViewport;
		p.bViewOpened = true;
		p.bNewViewNeeded = false;
		MutableCounters().uViews++;
		const bgfx::ViewId v = p.uViewId;
		// With nothing pushed a pass draws into the post effects' targets while they are in use.
		const bool bPushed = bgfx::isValid(p.hCurrentFB);
		// The low byte is alpha. A target without alpha is still stored as BGRA8, so its clear is
		// forced opaque: 0x11223300 becomes 0x112233FF.
		if (p.bCurrentOpaque)
			dwRGBA |= 0xFF;
		// The flags can come back changed, so this has to run before setViewClear.
		if (!bPushed)
			wClearFlags = WaitingViewClear(v, wClearFlags, dwRGBA, fDepth, c_rkViewport);
		bgfx::setViewFrameBuffer(v, bPushed ? p.hCurrentFB : UnpushedFrameBuffer());
		const SBgfxViewport c_kRect = bPushed ? c_rkViewport : ScaledViewRect(c_rkViewport);
		bgfx::setViewRect(v, uint16_t(c_kRect.dwX), uint16_t(c_kRect.dwY), uint16_t(c_kRect.dwWidth), uint16_t(c_kRect.dwHeight));
		bgfx::setViewClear(v, wClearFlags, dwRGBA, fDepth, 0);
		// Draws run in the order they are submitted; bgfx's default mode would sort them.
		bgfx::setViewMode(v, bgfx::ViewMode::Sequential);
		bgfx::setViewTransform(v, nullptr, nullptr);
		// An empty submit, so that the clear happens even if no draw follows in this view.
		Enc().touch(v);
	}

	void GetCurrentViewport(SBgfxViewport* pkOut)
	{
		if (!pkOut)
			return;
		const CXlatFrontEnd& f = Front();
		if (f.m_kOverride.dwWidth && f.m_kOverride.dwHeight)
		{
			*pkOut = f.m_kOverride;
			return;
		}
		// A target size of 0 x 0 stands for the back buffer, which takes the game's size.
		const bool bBack = f.m_uTargetWidth == 0 && f.m_uTargetHeight == 0;
		*pkOut = SBgfxViewport{0, 0, bBack ? uint32_t(State().iGameWidth) : f.m_uTargetWidth, bBack ? uint32_t(State().iGameHeight) : f.m_uTargetHeight,
		                       0.0f, 1.0f};
	}

	void SetViewportOverride(const SBgfxViewport& c_rkViewport) { Front().m_kOverride = c_rkViewport; }

	SBgfxTexture* CreateRenderTargetFrameBuffer(uint32_t uWidth, uint32_t uHeight, int iD3DFormat)
	{
		if (!IsUsable() || uWidth == 0 || uHeight == 0)
			return nullptr;
		STextureCounters& k = MutableTextureCounters();
		if (uWidth > State().uMaxTextureSize || uHeight > State().uMaxTextureSize)
		{
			TraceError("[BGFX] doku cok buyuk: %ux%u (%s)", uWidth, uHeight, "render target");
			k.uErrors++;
			return nullptr;
		}
		bgfx::TextureHandle ahTex[2];
		ahTex[0] = bgfx::createTexture2D(uint16_t(uWidth), uint16_t(uHeight), false, 1, bgfx::TextureFormat::BGRA8,
		                                 BGFX_TEXTURE_RT | BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP);
		ahTex[1] = bgfx::createTexture2D(uint16_t(uWidth), uint16_t(uHeight), false, 1, bgfx::TextureFormat::D24S8, BGFX_TEXTURE_RT_WRITE_ONLY);
		bgfx::FrameBufferHandle hFB = BGFX_INVALID_HANDLE;
		// The last argument hands both textures to the frame buffer, so later only the frame
		// buffer is destroyed.
		if (bgfx::isValid(ahTex[0]) && bgfx::isValid(ahTex[1]))
			hFB = bgfx::createFrameBuffer(2, ahTex, true);
		if (!bgfx::isValid(hFB))
		{
			k.uErrors++;
			TraceError("[BGFX] render target framebuffer olusturulamadi: %ux%u fmt=%d", uWidth, uHeight, iD3DFormat);
			for (bgfx::TextureHandle h : ahTex)
				if (bgfx::isValid(h))
					bgfx::destroy(h);
			return nullptr;
		}
		SBgfxTextureObject* t = new SBgfxTextureObject;
		t->m_wHandle = ahTex[0].idx;
		t->m_wFrameBuffer = hFB.idx;
		// 22, 24 and 30 are the formats with an alpha fix-up in the format table and 23 maps to
		// B5G6R5. The texture is BGRA8 for each of them, so OpenView needs this flag to keep alpha
		// full.
		t->m_bOpaqueTarget = iD3DFormat == 22 || iD3DFormat == 23 || iD3DFormat == 24 || iD3DFormat == 30;
		t->m_c_pkFormat = FindTextureFormat(21);
		t->m_uWidth = uWidth;
		t->m_uHeight = uHeight;
		t->m_strName = "render target";
		k.uRenderTargets++;
		TraceDebugError("[BGFX] render target -> framebuffer %ux%u (D3D9 fmt=%d)", uWidth, uHeight, iD3DFormat);
		return t;
	}

	void ApplyPushRenderTarget(uint16_t wTarget, bool bNoAlpha)
	{
		SPassState& p = Pass();
		p.vecTargetStack.push_back({p.hCurrentFB, p.bCurrentOpaque});
		p.hCurrentFB = bgfx::FrameBufferHandle{wTarget};
		p.bCurrentOpaque = wTarget != 0xFFFF && bNoAlpha;
		// 0xFFFF is bgfx's invalid handle, here a push of the back buffer itself.
		p.bBackBufferPushed = wTarget == 0xFFFF;
		p.bNewViewNeeded = true;
	}

	void ApplyPopRenderTarget()
	{
		SPassState& p = Pass();
		if (p.vecTargetStack.empty())
			return;
		p.hCurrentFB = p.vecTargetStack.back().first;
		p.bCurrentOpaque = p.vecTargetStack.back().second;
		p.vecTargetStack.pop_back();
		// The flag is not on the stack, so it is worked out again: an invalid target with entries
		// left below it is a pushed back buffer, with none left it is the base state.
		p.bBackBufferPushed = !bgfx::isValid(p.hCurrentFB) && !p.vecTargetStack.empty();
		p.bNewViewNeeded = true;
	}

	void PushRenderTarget(SBgfxTexture* pkTarget)
	{
		if (!IsUsable())
			return;
		const SBgfxTextureObject* t = pkTarget ? Obj(pkTarget) : nullptr;
		const bool bTarget = t && t->m_wFrameBuffer != 0xFFFF;
		CXlatFrontEnd& f = Front();
		// The size is saved for a null or non-target texture too, so that each pop finds its
		// partner.
		f.m_vecSizeStack.push_back({f.m_uTargetWidth, f.m_uTargetHeight});
		f.m_uTargetWidth = bTarget ? t->m_uWidth : 0;
		f.m_uTargetHeight = bTarget ? t->m_uHeight : 0;
		f.m_kOverride = SBgfxViewport{0, 0, 0, 0, 0.0f, 1.0f};
		const uint16_t wTarget = bTarget ? t->m_wFrameBuffer : uint16_t(0xFFFF);
		const bool bNoAlpha = bTarget && t->m_bOpaqueTarget;
		if (IsRecording())
			RecordTargetPush(wTarget, bNoAlpha, bTarget ? pkTarget : nullptr);
		else
			ApplyPushRenderTarget(wTarget, bNoAlpha);
	}

	void PopRenderTarget()
	{
		CXlatFrontEnd& f = Front();
		// A pop without a push ends here and is never recorded.
		if (!IsUsable() || f.m_vecSizeStack.empty())
			return;
		f.m_uTargetWidth = f.m_vecSizeStack.back().first;
		f.m_uTargetHeight = f.m_vecSizeStack.back().second;
		f.m_vecSizeStack.pop_back();
		f.m_kOverride = SBgfxViewport{0, 0, 0, 0, 0.0f, 1.0f};
		if (IsRecording())
			RecordTargetPop();
		else
			ApplyPopRenderTarget();
	}

	void Clear(uint32_t dwFlags, uint32_t dwARGB, float fDepth)
	{
		if (!IsUsable() || !State().bProgramsReady)
			return;
		const bool bRecording = IsRecording();
		// While recording, pushes have not reached the pass state yet, so this flag can only be
		// tested when commands are applied directly.
		if (!bRecording && Pass().bBackBufferPushed)
			return;
		SBgfxViewport kViewport;
		GetCurrentViewport(&kViewport);
		// ARGB to RGBA: 0xFF112233 becomes 0x112233FF.
		const uint32_t dwRGBA = (dwARGB << 8) | (dwARGB >> 24);
		if (bRecording)
			RecordClear(kViewport, uint16_t(dwFlags & 7), dwRGBA, fDepth);
		else
			OpenView(kViewport, uint16_t(dwFlags & 7), dwRGBA, fDepth);
	}

	void ClearBlack() { Clear(3, 0xFF000000, 1.0f); }

	void RequestScreenShot(const char* c_szPath, TScreenShotSave pfnSave)
	{
		if (!IsUsable() || !c_szPath)
			return;
		// The save function and the flag are set before the request, because the picture arrives
		// later through the callback.
		StoreScreenShotSave(reinterpret_cast<void*>(pfnSave), c_szPath);
		State().bScreenShotPending = true;
		bgfx::requestScreenShot(BGFX_INVALID_HANDLE, c_szPath);
	}

	bool IsScreenShotPending() { return State().bScreenShotPending; }
}
