#pragma once
// The bridge's owner and the records of its two sides, for the bridge's own files (the graphics
// core goes through BgfxBridge.h). The owner holds the bridge state of the main thread, the front
// end (recording, frame arena, the ring's producer side, target sizes, open regions) and the
// translator (views, its target and region stacks, caches, counters). The front end and the
// translator are joined only by the ring; with the worker off the main thread drives the translator.
#include "platform/gfx/bgfx.h"
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxCallback.h"
#include "render_bridge/BgfxFrameArena.h"
#include "render_bridge/BgfxInstancingState.h"
#include "render_bridge/BgfxPostEffects.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/BgfxRenderState.h"
#include "render_bridge/BgfxStatistics.h"
#include "render_bridge/BgfxTexture.h"
#include "render_bridge/XlatRing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

struct SBgfxTextureObject;

namespace Bgfx
{
	struct SBridgeState
	{
		bool     bInitialised        = false;
		bool     bRenderThread       = false;	// asked for by K4_BGFX_RENDER_THREAD; the layer has none
		bool     bInFrame            = false;
		std::atomic<bool> bScreenShotPending{false};
		bool     bStaticBuffers      = false;	// never on the OpenGL layer: dynamic buffers
		bool     bHandleFailureLogged = false;
		bool     bProgramsReady      = false;
		std::atomic<bool> bFailed{false};		// a fatal report of the layer: every later call does nothing
		void*    pvWindow            = nullptr;
		int      iGameWidth          = 0;
		int      iGameHeight         = 0;
		uint32_t dwResetFlags        = 0;
		int      iMSAAOption         = 0;
		bool     bMSAAChosen         = true;	// false: a default level, off on a software rasteriser
		int      iSharpenLevel       = 0;
		bool     bOptVSync           = true;
		bool     bOptAniso           = true;
		bool     bOptGpuSkin         = true;
		bool     bOptIconSharpen     = true;
		uint32_t uFrameCounter       = 0;
		uint32_t uLayerFrame         = 0;	// what the layer's frame() last returned
		double   dMsPerTick          = 0.0;
		bool     bHudHidden          = true;
		bool     bProfiler           = false;
		bool     bSplitViews         = false;
		bool     bNoUniformCache     = false;
		bool     bNoXformCache       = false;
		bool     bMeasuring          = false;
		bool     bCharacterSteps     = false;
		uint32_t uMaxTextureSize     = 2048;
		bool     bOriginBottomLeft   = false;
		// Answers cached for the run; -1 not asked yet.
		int      iAnisotropy         = -1;
		int      iGpuSkinning        = -1;
		int      iTerrainA8          = -1;
	};

	// The message box text when the graphics driver cannot serve us (code page 1254 bytes).
	inline constexpr const char* kDriverMessage =
		"Ekran kart\xFD" "n\xFD" "z OpenGL 3.3 desteklemiyor ya da s\xFC" "r\xFC" "c\xFC" "s\xFC g\xFC" "ncel de\xF0" "il.\n"
		"Ekran kart\xFD s\xFC" "r\xFC" "c\xFC" "n\xFC" "z\xFC g\xFC" "ncelleyip yeniden deneyin.";

	enum { MAX_REGIONS = 120, REGION_DEPTH = 8, REGION_NAME_BYTES = 48 };

	// ---- translation side ----------------------------------------------------------------------

	struct SPassState
	{
		bgfx::ViewId      uViewId        = 1;
		bool              bNewViewNeeded = true;
		bool              bViewOpened    = false;
		uint32_t          uPassCount     = 0;
		SBgfxViewport     kViewViewport;
		bgfx::FrameBufferHandle hCurrentFB = BGFX_INVALID_HANDLE;
		bool              bCurrentOpaque = false;
		bool              bBackBufferPushed = false;
		int               iSplitKey      = -1;	// K4_BGFX_SPLITVIEWS: pass kind x 128 + outermost region + 2 of the view's draws
		std::vector<std::pair<bgfx::FrameBufferHandle, bool>> vecTargetStack;
	};

	struct SUniformEntry { std::vector<uint8_t> vecLast; uint32_t uElementSize = 0; uint16_t wCount = 0; bool bKnown = false; };

	struct STransformCache
	{
		float afWorld[16], afView[16], afProj[16];
		uint32_t uVpW = 0, uVpH = 0;
		bool bFlipY = false;
		bool bWorldViewValid = false, bProjValid = false;
		STransformResult kResult;
	};

	// What a block version decides, remembered by (version, epoch): equal keys mean equal blocks.
	struct SVersionKey
	{
		uint32_t uVersion = 0, uEpoch = 0;
		bool Matches(uint32_t v, uint32_t e) const { return v != 0 && v == uVersion && e == uEpoch; }
	};
	// The stage values the programs use, unset values read as their device defaults.
	struct SStage
	{
		uint32_t dwColorOp, dwColorArg1, dwColorArg2;
		uint32_t dwAlphaOp, dwAlphaArg1, dwAlphaArg2;
		uint32_t dwTexCoordIndex, dwTransformFlags;

		// Some argument of the stage takes the stage's texture.
		bool Samples() const
		{
			auto Texture = [](uint32_t a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
			return Texture(dwColorArg1) || Texture(dwColorArg2) || Texture(dwAlphaArg1) || Texture(dwAlphaArg2);
		}
		uint32_t Generation() const { return dwTexCoordIndex & D3DTSS_TCI_MODE_MASK; }		// a D3DTSS_TCI value
		uint32_t GenerationMode() const { return dwTexCoordIndex >> D3DTSS_TCI_MODE_SHIFT; }	// 0 to 3 for the programs
		uint32_t CoordinateSet() const { return dwTexCoordIndex & ~D3DTSS_TCI_MODE_MASK; }
		uint32_t TransformCount() const { return dwTransformFlags & D3DTTFF_COUNT_MASK; }
	};

	struct SStageEntry     { SVersionKey kKey; SStage kStage{}; };
	inline constexpr int kStateUniformInputs = 14;	// the render states the render-state uniforms read

	// Everything the decoding of a plain draw (no skinning, no instances, no terrain pass) reads:
	// the vertex format (the recorded one, and for stream draws the buffer's own with the stride
	// given), the versions of the three stage blocks, the textures and their layer handles.
	struct SDecodeInputs
	{
		uint32_t            dwFVF = 0;
		int32_t             iKind = -1;
		uint32_t            dwBufferFVF = 0;
		uint32_t            uStreamStride = 0;
		uint32_t            auStageVersions[3] = {};
		uint32_t            uEpoch = 0;
		const SBgfxTexture* apTextures[2] = {};
		uint16_t            awHandles[2] = {};
		uint32_t            uPad = 0;
	};
	static_assert(sizeof(SDecodeInputs) % 8 == 0, "the inputs are compared whole, without padding");
	// What the decoding made of them: the format, the stages, the sampling stages, the textures,
	// the programs and the layout.
	struct SDecodedDraw
	{
		uint32_t            f = 0;
		SStage              aStages[2] = {};
		bool                abSamples[2] = {false, false};
		bgfx::TextureHandle ahTex[2] = {BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
		int                 iVertex = 0;
		int                 iFragment = 0;
		bgfx::ProgramHandle hProgram = BGFX_INVALID_HANDLE;
		const SLayoutEntry* pkLayout = nullptr;
	};
	struct SDecodeEntry { bool bValid = false; SDecodeInputs kInputs; SDecodedDraw kDecoded; };
	struct SStateWordEntry { SVersionKey kKey; int32_t ePrim = -1; bool bNoDestAlpha = false; uint64_t qwState = 0; uint32_t dwRGBA = 0; };
	struct SSamplerEntry   { SVersionKey kKey; uint32_t dwFlags = 0; };

	class CXlatTranslator
	{
	public:
		SPassState       m_kPass;
		int              m_iRegionDepth = 0;
		int              m_aiRegionIndex[REGION_DEPTH] = {};
		SProgramSet      m_kPrograms;
		std::vector<SUniformEntry> m_vecUniforms;	// by uniform handle
		STransformCache  m_kXform;
		uint32_t         m_adwPalette[16] = {};
		uint32_t         m_uPaletteCount = 0;
		std::set<std::tuple<int, uint32_t, uint32_t>> m_setLoggedSkips;
		bgfx::IndexBufferHandle m_hQuadIndexBuffer = BGFX_INVALID_HANDLE;
		bool             m_bQuadIndexBufferFailed = false;
		uint32_t         m_uTransientFullFrame = UINT32_MAX;
		const STerrainPassRecord* m_pkPassRecord = nullptr;	// the terrain pass record of the draw being translated
		uint32_t         m_uVertexProgram = XLAT_VP_NONE;		// the vertex program of the draw being translated
		const float*     m_pfVertexConstants = nullptr;			// its registers, from XLAT_VP_FIRST_REGISTER
		int              m_iWorldScreenDepth = 0;		// open scopes of the world's screen-space draws
		uint32_t         m_uEpoch = 1;					// version epoch of the draw being translated
		bgfx::Encoder*   m_pkEncoder = nullptr;			// the layer encoder of the thread that translates
		// Per-version caches (entries picked by the low bits of the version).
		SStateWordEntry  m_akStateWords[16];
		SSamplerEntry    m_akSamplers[2][8];
		SStageEntry      m_akStages[2];
		SDecodeEntry     m_kDecode;					// the last plain draw's decoding, reused while its inputs hold
		SVersionKey      m_akStageUniforms[2];		// the stage uniforms last uploaded came from these blocks
		SVersionKey      m_kStateUniforms;			// the render-state uniforms last uploaded came from this block
		bool             m_abStateUniformSwitches[2] = {};	// alpha test off, fog off at that upload
		uint32_t         m_adwStateUniformInputs[kStateUniformInputs] = {};	// the render states that upload read
		uint32_t         m_uUploadedTransformSerial = 0;	// the transform results last uploaded (0: none)
		bool             m_bLightParamsFromState = false;	// the last light parameters uploaded were of an unlit draw
		// A lit draw without lights: its uniforms come from nine render states, the material and the format alone.
		SProgramKey      m_kStateKey{};						// the keyed values of the fixed-function uniforms last set (GetStateProgram)
		SVersionKey      m_kSourcelessLit;					// version 1 while valid, in this epoch
		SVersionKey      m_kSourcelessStates;				// the render-state block the nine states were read from
		uint32_t         m_adwSourcelessStates[9] = {};
		uint8_t          m_abySourcelessMaterial[68] = {};
		SVersionKey      m_kSourcelessMaterial;				// the material block's version of those bytes
		bool             m_bSourcelessDiffuse = false;
		uint32_t         m_dwLastLayoutFVF = 0;				// the last format looked up and its entry
		const SLayoutEntry* m_pkLastLayout = nullptr;
		// Counters of this thread, summed with the front end's when read.
		SDrawCounters    m_kCounters{};
		SBufferCounters  m_kBufferCounters{};
		uint32_t         m_auRegionDraws[MAX_REGIONS] = {}, m_auRegionOwnDraws[MAX_REGIONS] = {}, m_auRegionPrims[MAX_REGIONS] = {};
		SViewDraws       m_kViewDraws;
		SDrawStatistics  m_kDrawStats;			// this frame's, moved on at frame end
		SDrawComparison  m_kCompare;
		SBlendCollection m_kBlend;
		bool             m_bMeasuredFrame = false;	// set at frame start, after the idle wait
		bool             m_bStateFogged = false;		// the fog of the render-state block last uploaded
		SFogState        m_kStateFog;
		bool             m_bBufferHandleFailLogged = false;
		bool             m_bReleasedDrawLogged = false;
		SInstancingState m_kInstancing;		// skin batches, the instance texture, the terrain batch

		void ForgetVersionCaches();
	};

	// ---- main thread ---------------------------------------------------------------------------

	class CXlatFrontEnd
	{
	public:
		const void*      m_c_pvEffectMarker = nullptr;
		const void*      m_c_pvInstanceData = nullptr;
		uint32_t         m_uInstanceCount = 0;
		const void*      m_c_pvInstanceMesh = nullptr;
		const STerrainPassRecord* m_pkPassRecord = nullptr;	// set by SetCurrentPass
		bool             m_bOutsideFrameLogged = false;
		// Target sizes as the recording sees them.
		uint32_t         m_uTargetWidth = 0, m_uTargetHeight = 0;	// 0, 0: the back buffer
		std::vector<std::pair<uint32_t, uint32_t>> m_vecSizeStack;
		SBgfxViewport    m_kOverride{0, 0, 0, 0, 0.0f, 1.0f};
		int              m_iWorldScreenDepth = 0;	// open scopes of the world's screen-space draws, as recorded
		// Open profiler regions.
		int              m_iOpenDepth = 0;
		int              m_aiOpenIndex[REGION_DEPTH] = {};
		uint64_t         m_aqwOpenStart[REGION_DEPTH] = {};
		// Frame copies of recorded state and the ring's producer side.
		CFrameArena      m_kArena;
		CSnapshotChannels m_kChannels;
		CVersionWatch    m_kVersions;
		CXlatRing        m_kRing;
		SDrawCounters    m_kCounters{};
		SBufferCounters  m_kBufferCounters{};
		bool             m_bMirrorRelockLogged = false;
		// Recording figures of measured frames (the worker on).
		bool             m_bMeasuredFrame = false;
		uint64_t         m_qwRecordTicks = 0;
		uint32_t         m_uRecordedNoCopy = 0, m_uRecordedCopy = 0, m_uSmallBufferToUser = 0;
	};

	// One rectangle read: asked for on the main thread, placed into the frame by the translating
	// side (which stores the layer frame its values arrive with), filled by the layer at that
	// frame's end on the main thread.
	inline constexpr uint32_t kRectReadLost = UINT32_MAX;
	struct SRectReadRecord
	{
		uint32_t      uTicket = 0;	// 0: free
		int           iX = 0, iY = 0, iWidth = 0, iHeight = 0;
		ERectReadKind eKind = RECT_READ_DEPTH;
		std::atomic<uint32_t> uReadyFrame{0};	// 0 not placed yet, kRectReadLost refused, else the layer frame
		uint32_t      adwValues[RECT_READ_MAX_SIDE * RECT_READ_MAX_SIDE];
	};

	struct SRegion
	{
		char        szName[REGION_NAME_BYTES];	// a bounded copy: the caller's text may go away
		const void* c_pvKey;					// the caller's pointer, for the fast lookup
		bool        bTopLevel;
		double      dCpuMs;
	};

	class CBgfxBridge
	{
	public:
		SBridgeState     m_kState;
		// Callback object and what it hands over (the fatal report may come from any thread).
		SBgfxCallback    m_kCallback;
		TScreenShotSave  m_pfnSave = nullptr;
		std::atomic<TQuitHook> m_pfnQuit{nullptr};
		std::mutex       m_kFatalMutex;
		bool             m_bFatalBoxDue = false;
		std::vector<std::string> m_vecRequestedShots;	// every request still on its way (main thread)
		// Textures (main thread).
		STextureCounters m_kTextureCounters{};
		std::vector<SBgfxTextureObject*> m_vecPendingTextures;
		bool             m_bTextureHandleFailLogged = false;
		// Layer objects of textures and buffers released during a frame: an open skin batch may
		// still name them, so they are destroyed at the frame end, after its last flush.
		std::mutex       m_kDeferredMutex;
		std::vector<std::pair<uint8_t, uint16_t>> m_vecDeferredDestroys;
		// Frame-end settings and the diagnostic keys.
		int              m_iSlowFrameMs = -1;	// K4_SLOW_FRAME_MS, read at the first frame end
		uint64_t         m_qwLastReport = 0;
		int              m_iDumpSec = -1;
		uint32_t         m_uDumpFrames = 0;		// frames since the last dump
		int              m_iDiagKeys = -1;
		TIsKeyDown       m_pfnKeyDown = nullptr;
		TIsForeground    m_pfnForeground = nullptr;
		bool             m_abSwitches[DIAG_SWITCH_COUNT] = {};
		bool             m_abKeyWasDown[10] = {};
		// The region table: fixed, never reallocated while the worker counts into it.
		SRegion          m_akRegions[MAX_REGIONS] = {};
		uint32_t         m_uRegionCount = 0;
		// The two sides.
		CXlatFrontEnd    m_kFront;
		CXlatTranslator  m_kTranslator;
		// Sharpening and windowed upscaling.
		SPostEffects     m_kPost;
		// Statistics across frames and their clock.
		SFrameStatistics m_kStats;
		TStatisticsClock m_pfnStatisticsClock = nullptr;
		TLayerStatistics m_pfnLayerStatistics = nullptr;
		TInstanceSpace   m_pfnInstanceSpace = nullptr;	// tests only
		// Rectangle reads (made at the first request, never moved while the worker may place one).
		std::unique_ptr<SRectReadRecord[]> m_pkRectReads;
		uint32_t         m_uLastRectTicket = 0;
		// Sums handed out by the counter readers.
		SDrawCounters    m_kSummedCounters{};
		SBufferCounters  m_kSummedBufferCounters{};
	};

	// The owner: one object for the run, made before main and never destroyed (threads may outlive
	// static destruction). Held in place, not behind a pointer made on first use: every step of
	// every draw reaches its state through it, and a fixed address costs nothing to reach, where a
	// first-use check costs a test on each of some sixty reaches a draw. Nothing reaches the
	// bridge from a static initialiser.
	union UBridgeStorage
	{
		CBgfxBridge kBridge;
		UBridgeStorage() : kBridge() {}
		~UBridgeStorage() {}
	};
	inline UBridgeStorage g_kBridgeStorage;
	inline CBgfxBridge& Bridge() { return g_kBridgeStorage.kBridge; }
	inline SBridgeState&    State()      { return Bridge().m_kState; }
	inline CXlatFrontEnd&   Front()      { return Bridge().m_kFront; }
	inline CXlatTranslator& Translator() { return Bridge().m_kTranslator; }
	inline SPassState&      Pass()       { return Translator().m_kPass; }
	inline SDrawCounters&   MutableCounters() { return Translator().m_kCounters; }	// the translating side's
	// A one-element uniform (a vector or a matrix) equal to its last upload, dropped without the
	// call; every other case (first use, another size, the skin batch recording, the cache
	// switched off, a changed value) goes through SetCachedUniform.
	template <uint32_t BYTES>
	inline bool SameWords(const void* c_pvA, const void* c_pvB)
	{
		return CSnapshotChannels::SameBytes<BYTES>(c_pvA, c_pvB);
	}

	template <uint32_t BYTES>
	inline void SetCachedElement(bgfx::UniformHandle h, const void* c_pvValues)
	{
		static_assert(BYTES == 16 || BYTES == 64);
		CXlatTranslator& t = Translator();
		if (h.idx < t.m_vecUniforms.size())
		{
			const SUniformEntry& e = t.m_vecUniforms[h.idx];
			if (e.uElementSize == BYTES && e.vecLast.size() == BYTES && !t.m_kInstancing.kSkin.bRecording && !State().bNoUniformCache &&
			    SameWords<BYTES>(e.vecLast.data(), c_pvValues))
			{
				t.m_kCounters.uUniformsDropped++;
				return;
			}
		}
		SetCachedUniform(h, c_pvValues, 1);
	}

	// What a translated draw asks several times, answered without a call.
	inline const SUniforms& DrawUniforms() { return Translator().m_kPrograms.kUniforms; }
	inline bool             DrawTargetPushed() { return bgfx::isValid(Pass().hCurrentFB); }
	inline bgfx::Encoder&   Enc()        { return *Translator().m_pkEncoder; }		// the translating thread's recording
	bool IsUsable();	// initialised and not failed
	inline bool IsSwitchOn(int iSwitch) { return Bridge().m_abSwitches[iSwitch]; }	// a diagnostic switch, checked by the caller

	void OpenView(const SBgfxViewport& c_rkViewport, uint16_t wClearFlags, uint32_t dwRGBA, float fDepth);
	bool IsTargetPushed();		// a frame buffer (not the back buffer) is current

	// Internal steps of start-up, frame end and shutdown, in the files that own them.
	bool CreateFixedFunctionPrograms();
	void DestroyFixedFunctionPrograms();
	void InvalidateTransformCache();
	void ResetUniformCache();
	void FlushPendingTextures();
	void ForgetPendingTextures();
	// Destroys a texture's or buffer's layer object, at the frame end when released during a frame.
	enum EDeferredKind : uint8_t { DEFERRED_TEXTURE, DEFERRED_FRAME_BUFFER, DEFERRED_DYNAMIC_VB, DEFERRED_DYNAMIC_IB };
	void DestroyWhenUnused(EDeferredKind eKind, uint16_t wHandle);
	void DestroyDeferredObjects();	// frame end (after the skin batch's last flush) and shutdown
	void ResetTargetState();
	void ResetPhaseStacks();
	void SlowFrameReport();
	void ResetFrameSettings();		// the frame end's switches are read again after a start
	void DestroySharedGeometry();
	bool TranslateDraw(const SXlatDrawCommand& c_rkCommand);		// true when submitted
	bool SkipDrawLogged(int iReason, uint32_t dwFVF, uint32_t dwExtra);	// counts, logs the first 64 kinds, returns false
	// Equal counts pass; else a "transient" skip is counted and the shortage line written once per frame.
	bool CheckTransientSpace(uint32_t uAvailable, uint32_t uRequested);
	bool TranslateDrawTimed(const SXlatDrawCommand& c_rkCommand);	// the translation time of measured frames
	// The statistics of one translated draw (also of draws taken into a skin batch).
	void CountTranslatedDraw(const SXlatDrawCommand& c, int iVertex, const SDrawKey& c_rkKey, bool bUniformsChanged, bool bSkinned);
	int  PassKindOf(const SXlatDrawCommand& c);	// 0 world, 1 interface (orthographic), 2 a pushed target
	SFogState FogOfStates(const uint32_t* c_pdwRenderStates, bool* pbFogged);

	// The translation worker (inline when off): the waits the main thread makes on it.
	void StartTranslationThread();
	void StopTranslationThread();
	bool IsTranslationThreadOn();
	void WaitTranslationIdle();
	void WaitForSlot(uint64_t qwStamp);	// returns once the worker has executed the slot of that stamp
	bool IsRecording();					// worker on and a frame open: operations go through the ring
	// The ring's producer side (main thread, worker on, inside a frame).
	SXlatRingSlot* AllocRingSlot(uint8_t bKind);	// may wait for space; not committed
	uint64_t CommitRingSlot();					// the slot's stamp (the new produced count)
	void RecordTargetPush(uint16_t wTarget, bool bNoAlpha, SBgfxTexture* pkTarget);
	void RecordTargetPop();
	void RecordClear(const SBgfxViewport& c_rkViewport, uint16_t wFlags, uint32_t dwRGBA, float fDepth);
	void RecordRegion(bool bPush, int iRegion);
	void RecordRectRead(int iRecord, const SBgfxViewport& c_rkTarget);
	void RecordWorldScreenDraws(bool bBegin);
	void ApplyRectRead(int iRecord, const SBgfxViewport& c_rkTarget);	// places the read into the frame
	void ForgetRectReads();												// at shutdown: every ticket unknown
	// What the slots do on the translating side.
	void ApplyPushRenderTarget(uint16_t wTarget, bool bNoAlpha);
	void ApplyPopRenderTarget();
	void ApplyPushRegion(int iRegion);
	void ApplyPopRegion();
	inline constexpr uint32_t kPassRecordBytes = 712;	// the terrain pass record, copied per slot
	void EnqueueDraw(const SXlatDrawCommand& c_rkCommand, const SXlatDrawRequest& c_rkRequest, const SObservedVersions& c_rkVersions);

	// Per-draw counters, inline: the translation calls them for every draw.
	// The innermost region on the translating side, -1 for none.
	inline int CurrentRegion()
	{
		const CXlatTranslator& t = Translator();
		if (t.m_iRegionDepth == 0)
			return -1;
		return t.m_iRegionDepth <= REGION_DEPTH ? t.m_aiRegionIndex[t.m_iRegionDepth - 1] : -1;
	}

	inline void CountRegionDraw(int iRegion, uint32_t uPrims)
	{
		CXlatTranslator& t = Translator();
		if (iRegion < 0 || iRegion >= MAX_REGIONS)
			return;
		t.m_auRegionOwnDraws[iRegion]++;
		t.m_auRegionPrims[iRegion] += uPrims;
		// Once per distinct region on the stack: a region opened inside itself counts the draw once.
		const int iDepth = std::min<int>(t.m_iRegionDepth, REGION_DEPTH);
		for (int i = 0; i < iDepth; ++i)
		{
			const int iIndex = t.m_aiRegionIndex[i];
			if (iIndex < 0 || std::find(t.m_aiRegionIndex, t.m_aiRegionIndex + i, iIndex) != t.m_aiRegionIndex + i)
				continue;
			t.m_auRegionDraws[iIndex]++;
		}
	}

	// The dump's eight variants (the skinned programs count as one) and the uniform vectors per program.
	inline void CountVariant(int iVertex)
	{
		static const int8_t s_aiVariant[VS_COUNT] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 1};
		static const uint16_t s_awVectors[VS_COUNT] = {80, 80, 80, 80, 80, 80, 80, 464, 464, 224, 224, 68, 68, 81, 81, 80};
		if (iVertex < 0 || iVertex >= VS_COUNT)
			return;
		SDrawStatistics& d = Translator().m_kDrawStats;
		d.auVariants[s_aiVariant[iVertex]]++;
		d.qwCbufferBytes += (uint64_t(s_awVectors[iVertex]) + 8) * 16;
	}

	inline void CountViewDraw(uint16_t wView, int iPass, bool bInRegion)
	{
		SViewDraws& v = Translator().m_kViewDraws;
		if (wView < STAT_VIEWS)
		{
			if (v.awDraws[wView] == 0)
			{
				v.abyPass[wView] = uint8_t(iPass);
				const CXlatTranslator& t = Translator();
				v.asRegion[wView] = int16_t(t.m_iRegionDepth > 0 && t.m_aiRegionIndex[0] >= 0 ? t.m_aiRegionIndex[0] + 1 : 0);
			}
			if (v.awDraws[wView] < 0xFFFF)
				v.awDraws[wView]++;
		}
		if (!bInRegion)
			v.uNoRegionDraws++;
	}
}
