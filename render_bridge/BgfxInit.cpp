// Bridge settings, start-up and shutdown over our OpenGL layer.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxCallback.h"
#include "render_bridge/BgfxCrashReport.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Bgfx
{
	// The bridge's one owner, made at first use and kept to the end of the process (objects of
	// other files may still release textures and buffers while statics are destroyed).

	namespace
	{
		const char* VendorName(uint16_t wVendor)
		{
			switch (wVendor)
			{
			case 0x10DE: return "NVIDIA";
			case 0x8086: return "Intel";
			case 0x1002: return "AMD";
			case 0x5143: return "Qualcomm";
			case 0x13B5: return "ARM";
			case 0x1010: return "ImgTec";
			case 0x0000: return "yazilim/bilinmiyor";
			default: return "?";
			}
		}

		bool VSyncWanted(bool bOn) { return bOn && !ReadFlagSetting("K4_BGFX_NOVSYNC"); }

		// The back buffer: the window's size while upscaling (multisampled off-screen instead),
		// else the game's.
		uint32_t BackBufferWidth() { return uint32_t(IsUpscaling() ? Bridge().m_kPost.iUpscaleWidth : State().iGameWidth); }
		uint32_t BackBufferHeight() { return uint32_t(IsUpscaling() ? Bridge().m_kPost.iUpscaleHeight : State().iGameHeight); }
		uint32_t BackBufferFlags() { return IsUpscaling() ? State().dwResetFlags & ~BGFX_RESET_MSAA_MASK : State().dwResetFlags; }
	}

	bool IsUsable() { return State().bInitialised && !State().bFailed.load(); }
	bool IsInitialized() { return State().bInitialised; }
	int  GetGameWidth() { return State().iGameWidth; }
	uint32_t GetFrameCounter() { return State().uFrameCounter; }

	std::string GetAdapterName()
	{
		const bgfx::Caps* c_pkCaps = IsInitialized() ? bgfx::getCaps() : nullptr;
		return c_pkCaps && c_pkCaps->deviceName ? std::string(c_pkCaps->deviceName) : std::string();
	}

	void LogRenderers()
	{
		bgfx::RendererType::Enum aeTypes[bgfx::RendererType::Count];
		const uint8_t uCount = bgfx::getSupportedRenderers(bgfx::RendererType::Count, aeTypes);
		std::string strNames;
		for (uint8_t i = 0; i < uCount; ++i)
		{
			if (i)
				strNames += ", ";
			strNames += bgfx::getRendererName(aeTypes[i]);
		}
		TraceDebugError("[BGFX] linked (API %d): %u renderer: %s", 166, unsigned(uCount), strNames.c_str());
	}

	void SetMSAAOption(int iSamples, bool bChosen)
	{
		State().iMSAAOption = iSamples;
		State().bMSAAChosen = bChosen;
	}
	void SetSharpenLevel(int iLevel) { State().iSharpenLevel = std::clamp(iLevel, 0, 3); }

	void SetGameOptions(bool bVSync, bool bAniso, bool bGpuSkin, int iSharpenLevel, bool bIconSharpen)
	{
		State().bOptVSync = bVSync;
		State().bOptAniso = bAniso;
		State().bOptGpuSkin = bGpuSkin;
		State().bOptIconSharpen = bIconSharpen;
		SetSharpenLevel(iSharpenLevel);
	}

	bool Init(void* pvWindow, int iWidth, int iHeight, bool bVSync)
	{
		SBridgeState& s = State();
		if (s.bInitialised)
			return true;

		// The layer has no render thread: bgfx::renderFrame reports that, and we stay on this thread.
		const int32_t iRenderThread = ReadIniInt("bgfx.ini", "bgfx", "K4_BGFX_RENDER_THREAD", 1);
		bgfx::renderFrame(-1);
		s.bRenderThread = false;

		const bool bVSyncOn = bVSync && s.bOptVSync && VSyncWanted(true);
		s.iGameWidth = iWidth;
		s.iGameHeight = iHeight;
		s.pvWindow = pvWindow;
		s.dwResetFlags = bVSyncOn ? BGFX_RESET_VSYNC : 0;
		if (IsAnisotropyEnabled())
			s.dwResetFlags |= BGFX_RESET_MAXANISOTROPY;
		const char* c_szMSAA = "kapali";
		if (s.iMSAAOption >= 4)
		{
			s.dwResetFlags |= BGFX_RESET_MSAA_X4;
			c_szMSAA = "4x";
		}
		else if (s.iMSAAOption >= 2)
		{
			s.dwResetFlags |= BGFX_RESET_MSAA_X2;
			c_szMSAA = "2x";
		}

		bgfx::Init kInit;
		kInit.type = bgfx::RendererType::OpenGL;
		kInit.platformData.nwh = pvWindow;
		const int32_t iBlt = ReadIntSetting("K4_BGFX_BLT");
		TraceDebugError("[BGFX] sunum kipi: %s (Windows olcegi %s, bgfx.ini K4_BGFX_BLT=%d)", iBlt == 1 ? "blt" : "flip", "yok", iBlt);
		UpdateUpscaleSize(iWidth, iHeight);
		const SPostEffects& c_rkPost = Bridge().m_kPost;
		TraceDebugError("[BGFX] pencereli buyutme: %s (pencere %dx%d, oyun %dx%d, olcek %.2f)", IsUpscaling() ? "acik" : "kapali", c_rkPost.iUpscaleWidth,
		                c_rkPost.iUpscaleHeight, iWidth, iHeight, c_rkPost.dDisplayScale);
		kInit.resolution.width = std::max(BackBufferWidth(), 1u);
		kInit.resolution.height = std::max(BackBufferHeight(), 1u);
		kInit.resolution.reset = BackBufferFlags();
		kInit.callback = &GetCallback();
		int32_t iTransientMB = ReadIntSetting("K4_BGFX_TRANSIENT_MB");
		if (iTransientMB < 1)
			iTransientMB = 32;
		iTransientMB = std::min(iTransientMB, 1024);
		TraceDebugError("[BGFX] transient vertex buffer %d MB (bgfx.ini K4_BGFX_TRANSIENT_MB)", iTransientMB);
		kInit.limits.transientVbSize = uint32_t(iTransientMB) << 20;
		kInit.limits.transientIbSize = 8388608;

		if (!bgfx::init(kInit))
		{
			TraceError("[BGFX] bgfx::init (OpenGL) BASARISIZ");
			ShowMessageBox(kDriverMessage, "QRV", nullptr, 3);
			return false;
		}
		s.bInitialised = true;
		s.bFailed = false;
		s.uFrameCounter = 0;
		ResetFrameSettings();
		SetProfilerEnabled(true, true);
		InstallCrashReport();	// faults of this thread (and stack overflows, illegal instructions, aborts of any)

		s.bCharacterSteps = ReadFlagSetting("K4_CPU_STEPS");
		if (s.bCharacterSteps)
			TraceDebugError("[BGFX] karakter adim olcumu acik (K4_CPU_STEPS): olcum dokumunde InstUpdate::* / ActorTransform::*");
		TraceDebugError("[BGFX] render thread: %s", iRenderThread == 1 && s.bRenderThread ? "acik" : "kapali (tek thread)");
		s.bHudHidden = ReadIniInt("bgfx.ini", "bgfx", "K4_BGFX_NOHUD", 1) != 0;
		s.bProfiler = ReadFlagSetting("K4_BGFX_PROFILER");
		s.bSplitViews = ReadFlagSetting("K4_BGFX_SPLITVIEWS");
		s.bNoUniformCache = ReadFlagSetting("K4_BGFX_NOUNIFORMCACHE");
		s.bNoXformCache = ReadFlagSetting("K4_BGFX_NOXFORMCACHE");
		// Static buffers are a Direct3D 11 path; the OpenGL branch uses dynamic buffers.
		s.bStaticBuffers = false;
		TraceDebugError("[BGFX] statik tampon: %s", "kapali (dinamik tampon)");
		InvalidateTransformCache();
		ResetUniformCache();
		s.bMeasuring = ReadIntSetting("K4_BGFX_DUMP_SEC") > 0 || ReadFlagSetting("K4_BGFX_PHASES");
		s.dMsPerTick = 1000.0 / double(ProfileTicksPerSecond());
		bgfx::setDebug(BGFX_DEBUG_TEXT | (s.bProfiler ? BGFX_DEBUG_PROFILER : 0));
		bgfx::setViewClear(0, kBaseViewClearFlags, kBaseViewClearRGBA, 1.0f, 0);
		bgfx::setViewRect(0, 0, 0, uint16_t(BackBufferWidth()), uint16_t(BackBufferHeight()));

		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		// A software rasteriser pays for every sample on the CPU: a level the user did not set
		// is dropped there before the back buffer is made (at the first frame).
		if ((s.dwResetFlags & BGFX_RESET_MSAA_MASK) && !s.bMSAAChosen && c_pkCaps && c_pkCaps->softwareRasterizer)
		{
			s.dwResetFlags &= ~BGFX_RESET_MSAA_MASK;
			bgfx::reset(BackBufferWidth(), BackBufferHeight(), BackBufferFlags());
			TraceDebugError("[BGFX] kenar yumusatma (MSAA): kapali (yazilim rasterlestirici %s; ruvak2.cfg ANTI_ALIAS 2 veya 4 ile acilir)",
			                c_pkCaps->deviceName ? c_pkCaps->deviceName : "?");
		}
		else
			TraceDebugError("[BGFX] kenar yumusatma (MSAA): %s", c_szMSAA);
		s.uMaxTextureSize = c_pkCaps ? c_pkCaps->limits.maxTextureSize : 2048;
		s.bOriginBottomLeft = c_pkCaps && c_pkCaps->originBottomLeft;
		ResetTargetState();
		s.bProgramsReady = CreateFixedFunctionPrograms();
		Translator().m_pkEncoder = bgfx::begin();
		if (s.bProgramsReady)
			StartTranslationThread();
		TraceDebugError("[BGFX] init OK: %s, %dx%d, vsync=%d, maxTex=%u", bgfx::getRendererName(bgfx::getRendererType()), s.iGameWidth,
		                s.iGameHeight, bVSyncOn ? 1 : 0, s.uMaxTextureSize);

		if (c_pkCaps)
		{
			std::string strList;
			const unsigned uGPUs = std::min<unsigned>(c_pkCaps->numGPUs, 4);
			for (unsigned i = 0; i < uGPUs; ++i)
			{
				char szOne[64];
				std::snprintf(szOne, sizeof(szOne), "%s%s 0x%04x/0x%04x", i ? ", " : "", VendorName(c_pkCaps->gpu[i].vendorId),
				              unsigned(c_pkCaps->gpu[i].vendorId), unsigned(c_pkCaps->gpu[i].deviceId));
				strList += szOne;
			}
			if (strList.size() > 159)
				strList.resize(159);
			// The card the device runs on: information for the trace log, not an error.
			Tracenf("[BGFX] ekran karti: %s (vendor 0x%04x, device 0x%04x) | sistemdeki GPU'lar (%u): %s", VendorName(c_pkCaps->vendorId),
			        unsigned(c_pkCaps->vendorId), unsigned(c_pkCaps->deviceId), unsigned(c_pkCaps->numGPUs), strList.c_str());
		}
		return true;
	}

	void Shutdown()
	{
		SBridgeState& s = State();
		if (!s.bInitialised)
			return;
		StopTranslationThread();
		Translator().m_pkEncoder = nullptr;
		ForgetPendingTextures();
		DestroyDeferredObjects();
		DestroySharedGeometry();
		DestroyFixedFunctionPrograms();
		DestroyPostEffects();
		ForgetRectReads();
		bgfx::shutdown();
		s.uLayerFrame = 0;	// a new layer counts its frames from 0
		s.iGpuSkinning = -1;	// a new layer decides its skinning again
		s.bInitialised = false;
		s.bProgramsReady = false;
		s.bInFrame = false;
		s.bFailed = false;
		TraceDebugError("[BGFX] shutdown (%u frame)", s.uFrameCounter);
	}

	void SetVSync(bool bOn)
	{
		SBridgeState& s = State();
		s.bOptVSync = bOn;
		if (!IsUsable())
			return;
		const uint32_t dwFlags = VSyncWanted(bOn) ? (s.dwResetFlags | BGFX_RESET_VSYNC) : (s.dwResetFlags & ~BGFX_RESET_VSYNC);
		if (dwFlags == s.dwResetFlags)
			return;
		WaitTranslationIdle();
		s.dwResetFlags = dwFlags;
		bgfx::reset(BackBufferWidth(), BackBufferHeight(), BackBufferFlags());
		TraceDebugError("[BGFX] vsync %s (oyun ayari)", (dwFlags & BGFX_RESET_VSYNC) ? "acik" : "kapali");
	}

	bool ResizeBackBuffer(int iWidth, int iHeight)
	{
		SBridgeState& s = State();
		if (IsUsable() && iWidth > 0 && iHeight > 0 && (iWidth != s.iGameWidth || iHeight != s.iGameHeight))
		{
			WaitTranslationIdle();
			s.iGameWidth = iWidth;
			s.iGameHeight = iHeight;
			UpdateUpscaleSize(iWidth, iHeight);
			bgfx::reset(BackBufferWidth(), BackBufferHeight(), BackBufferFlags());
			bgfx::setViewRect(0, 0, 0, uint16_t(BackBufferWidth()), uint16_t(BackBufferHeight()));
			if (!IsTargetPushed())
				SetViewportOverride(SBgfxViewport{0, 0, 0, 0, 0.0f, 1.0f});
		}
		return true;
	}

	bool IsAnisotropyEnabled()
	{
		if (State().iAnisotropy < 0)
		{
			const bool bOff = ReadFlagSetting("K4_BGFX_NOANISO");
			State().iAnisotropy = (!bOff && State().bOptAniso) ? 1 : 0;
			TraceDebugError("[BGFX] anizotropik filtre (arazi/golge, SetBestFiltering): %s", State().iAnisotropy ? "acik" : "kapali (K4_BGFX_NOANISO=1)");
		}
		return State().iAnisotropy == 1;
	}

	// The layer runs on OpenGL, whose uniform room carries 256 bones a draw.
	uint32_t GetGpuSkinBoneLimit() { return 256; }

	bool IsGpuSkinning()
	{
		if (State().iGpuSkinning >= 0)
			return State().iGpuSkinning == 1;
		const bool bForcedCpu = ReadFlagSetting("K4_BGFX_CPU_SKIN") || !State().bOptGpuSkin;
		// Before start-up the renderer is not known: answer, but do not keep the answer.
		if (!bForcedCpu && !State().bInitialised)
			return true;
		// A software rasteriser runs the vertex programs on the thread that issues the draws: the
		// posing workers skin cheaper there. K4_BGFX_GPU_SKIN=1 keeps the vertex programs anyway.
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		const bool c_bSoftware = c_pkCaps && c_pkCaps->softwareRasterizer && !ReadFlagSetting("K4_BGFX_GPU_SKIN");
		// On OpenGL bones travel through the instance texture, which skin instancing brings.
		const bool bGpu = !bForcedCpu && !c_bSoftware && IsSkinInstancingAvailable();
		State().iGpuSkinning = bGpu ? 1 : 0;
		// Without skin instancing the bones have no texture to travel through: the switch that
		// turned it off is named, the missing capability otherwise.
		const bool c_bInstancingSwitchedOff = Translator().m_kInstancing.kSkin.bPossible && !Translator().m_kInstancing.kSkin.bEnabled;
		TraceDebugError("[BGFX] Granny skinning: %s", bGpu                       ? "GPU"
		                                              : bForcedCpu               ? "CPU (K4_BGFX_CPU_SKIN=1)"
		                                              : c_bSoftware              ? "CPU (yazilim rasterlestirici; K4_BGFX_GPU_SKIN=1 ile GPU)"
		                                              : c_bInstancingSwitchedOff ? "CPU (K4_BGFX_NOINSTANCING=1)"
		                                                                         : "CPU (vertex dokusu yok)");
		return bGpu;
	}

	bool IsTerrainAlphaA8()
	{
		if (State().iTerrainA8 < 0)
		{
			State().iTerrainA8 = ReadIniInt("bgfx.ini", "bgfx", "K4_TERRAIN_A8", 1) == 1 ? 1 : 0;
			TraceDebugError("[BGFX] terrain alfa haritasi: %s", State().iTerrainA8 ? "A8" : "BGRA8");
		}
		return State().iTerrainA8 == 1;
	}

	bool IsOriginBottomLeft() { return State().bInitialised && State().bOriginBottomLeft; }
	bool IsSplitViewsOn()     { return State().bInitialised && State().bSplitViews; }
	bool IsCpuStepsOn()       { return State().bInitialised && State().bCharacterSteps; }
}
