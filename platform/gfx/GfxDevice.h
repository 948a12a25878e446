#pragma once
// The layer's one device: handle tables, the cross-thread command queue, the recorded frame and
// the GL objects. Internal to platform/gfx; callers use bgfx.h.
#include "platform/gfx/bgfx.h"
#include "platform/gfx/GfxGL.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gfx
{
	// Bytes reserved at start-up and touched only as they are used: the operating system commits
	// a page at its first write, so a large transient arena costs what a frame fills of it.
	class CReservedBytes
	{
	public:
		void     Reserve(uint32_t uSize) { m_pData.reset(uSize ? new uint8_t[uSize] : nullptr); m_uSize = uSize; }	// not zero-filled
		uint32_t size() const { return m_uSize; }
		uint8_t* data() { return m_pData.get(); }
		uint8_t& operator[](size_t i) { return m_pData[i]; }
	private:
		std::unique_ptr<uint8_t[]> m_pData;
		uint32_t m_uSize = 0;
	};

	constexpr uint16_t kInvalid      = UINT16_MAX;
	constexpr uint32_t kMaxSlots     = 4095;	// slot 0..4094; 12 bits of slot, 4 bits of generation
	constexpr uint32_t kMaxStages    = 16;	// texture units a draw binds: what OpenGL 3.3 guarantees
	constexpr uint32_t kMaxAttach    = 4;
	constexpr uint32_t kViewCount    = 256;
	constexpr uint32_t kMaxInstAttrs = 5;

	// A memory block as handed out by alloc/copy/makeRef.
	struct SMemoryBlock : bgfx::Memory
	{
		bgfx::ReleaseFn m_pfnRelease = nullptr;
		void*           m_pvUser     = nullptr;
		bool            m_bOwned     = false;
	};
	void ReleaseMemory(const bgfx::Memory* pkMem);

	// Fixed-size table of slots. Handles are slot | generation << 12; m_live holds the handle a
	// slot answers to (kInvalid when dead), so a stale handle is refused from any thread.
	template <typename T>
	class THandleTable
	{
	public:
		THandleTable() : m_slots(new T[kMaxSlots]), m_live(new std::atomic<uint16_t>[kMaxSlots]), m_gen(kMaxSlots, 0)
		{
			for (uint32_t i = 0; i < kMaxSlots; ++i)
				m_live[i].store(kInvalid, std::memory_order_relaxed);
			for (uint32_t i = kMaxSlots; i > 0; --i)
				m_free.push_back(uint16_t(i - 1));
		}
		uint16_t Alloc()	// caller holds the device mutex; kInvalid when full
		{
			if (m_free.empty())
				return kInvalid;
			uint16_t slot = m_free.back();
			m_free.pop_back();
			m_slots[slot] = T();
			++m_count;
			return uint16_t(slot | (m_gen[slot] << 12));
		}
		void     Publish(uint16_t h) { m_live[h & 0xFFF].store(h, std::memory_order_release); }	// after the slot is filled
		bool     IsLive(uint16_t h) const { uint16_t s = h & 0xFFF; return h != kInvalid && s < kMaxSlots && m_live[s].load(std::memory_order_acquire) == h; }
		void     Kill(uint16_t h) { m_live[h & 0xFFF].store(kInvalid, std::memory_order_release); }
		void     Free(uint16_t h)	// caller holds the device mutex; the slot may be reused
		{
			uint16_t s = h & 0xFFF;
			m_gen[s] = uint16_t((m_gen[s] + 1) & 15);
			m_free.insert(m_free.begin(), s);	// reuse the oldest free slot last
			--m_count;
		}
		T&       operator[](uint16_t h) { return m_slots[h & 0xFFF]; }
		const T& operator[](uint16_t h) const { return m_slots[h & 0xFFF]; }
		uint32_t Count() const { return m_count; }

	private:
		std::unique_ptr<T[]>                     m_slots;
		std::unique_ptr<std::atomic<uint16_t>[]> m_live;
		std::vector<uint16_t>                    m_gen;
		std::vector<uint16_t>                    m_free;
		uint32_t                                 m_count = 0;
	};

	struct SLayoutSlot   { bgfx::VertexLayout m_kLayout; };
	struct SBufferSlot
	{
		GLuint   m_uGL      = 0;
		uint32_t m_uSize    = 0;	// bytes
		uint16_t m_wLayout  = kInvalid;	// vertex buffers: layout handle (owned copy below)
		bgfx::VertexLayout m_kLayout;
		bool     m_bIndex32 = false;
	};
	struct SShaderSlot   { std::string m_strSource; std::string m_strName; GLuint m_uVS = 0, m_uFS = 0; int m_iRefs = 0; bool m_bDestroyed = false; };
	struct SProgramUniform { uint16_t m_wUniform; GLint m_iLoc; GLint m_iSize; uint32_t m_uVersion; };
	struct SProgramSlot
	{
		GLuint   m_uGL = 0;
		uint16_t m_wVS = kInvalid, m_wFS = kInvalid;
		bool     m_bDestroyShaders = false;
		bool     m_bFailed = false;
		GLint    m_aiAttrib[bgfx::Attrib::Count];
		GLint    m_aiInstance[kMaxInstAttrs];
		std::vector<SProgramUniform> m_vecUniforms;	// uniforms of ours that the program uses
		uint32_t m_uUniformEpoch = 0;			// device epoch the list was resolved at
		std::vector<uint8_t> m_vecSamplerStage;	// per m_vecUniforms entry: stage last set (samplers)
		GLint    m_aiViewLoc[3] = {-1, -1, -1};	// u_view, u_proj, u_viewProj
		const void* m_pvLastView = nullptr;
		uint32_t m_uLastViewVersion = 0;
	};
	struct SUniformSlot
	{
		char     m_szName[256] = {};
		bgfx::UniformType::Enum m_eType = bgfx::UniformType::Vec4;
		uint16_t m_wNum = 1;
		std::vector<float> m_vecValue;	// frame-side value (owning thread)
		uint32_t m_uVersion = 0;
		int      m_iRefs = 1;	// createUniform of the same name hands out the same handle
	};
	struct STextureSlot
	{
		GLuint   m_uGL = 0;		// sampled texture (resolve target of an MSAA target)
		GLuint   m_uRB = 0;		// multisampled or write-only render buffer
		bgfx::TextureFormat::Enum m_eFormat = bgfx::TextureFormat::Unknown;
		uint16_t m_wWidth = 0, m_wHeight = 0;
		uint8_t  m_byMips = 1;
		uint8_t  m_bySamples = 0;
		uint64_t m_ulFlags = 0;
		bool     m_bEmulated = false;	// compressed data decoded to BGRA8 on the CPU
		bool     m_bRT = false;
		bool     m_bOwnedByFB = false;
		uint32_t m_uBytes = 0;
		std::string m_strName;
	};
	struct SFrameBufferSlot
	{
		GLuint   m_uFBO = 0, m_uResolveFBO = 0;
		uint8_t  m_byNum = 0;
		uint16_t m_awTex[kMaxAttach] = {kInvalid, kInvalid, kInvalid, kInvalid};
		bool     m_bDestroyTextures = false;
		uint16_t m_wWidth = 0, m_wHeight = 0;
		bool     m_bMSAA = false;
	};

	enum EStreamKind : uint8_t { STREAM_NONE, STREAM_STATIC, STREAM_DYNAMIC, STREAM_TRANSIENT };

	struct SDraw
	{
		uint64_t m_ulState = BGFX_STATE_DEFAULT;
		uint32_t m_dwRGBA = 0;
		uint16_t m_wProgram = kInvalid;
		uint16_t m_wView = 0;
		uint8_t  m_byVBKind = STREAM_NONE;
		uint16_t m_wVB = kInvalid;		// handle (static or dynamic)
		uint16_t m_wLayout = kInvalid;	// override or transient layout
		uint32_t m_uStartVertex = 0;	// absolute in the buffer (transient start included)
		uint32_t m_uNumVertices = UINT32_MAX;
		uint8_t  m_byIBKind = STREAM_NONE;
		uint16_t m_wIB = kInvalid;
		bool     m_bIndex32 = false;
		uint32_t m_uFirstIndex = 0;	// absolute (transient start included)
		uint32_t m_uNumIndices = UINT32_MAX;
		uint32_t m_uInstOffset = 0, m_uInstNum = 0;
		uint16_t m_wInstStride = 0;
		uint16_t m_wTexMask = 0;
		uint16_t m_awTex[kMaxStages];
		uint16_t m_awSampler[kMaxStages];
		uint32_t m_adwTexFlags[kMaxStages];
		uint16_t m_awScissor[4] = {0, 0, 0, 0};
		uint32_t m_uUniformEnd = 0;	// uniform sets in [previous draw's end, this end) apply before it
		bool     m_bTouchOnly = false;
	};

	struct SUniformSet { uint16_t m_wHandle; uint16_t m_wNum; uint32_t m_uOffset; };

	struct SView
	{
		uint16_t m_awRect[4] = {0, 0, 0, 0};
		uint16_t m_awScissor[4] = {0, 0, 0, 0};
		uint16_t m_wClearFlags = 0;
		uint32_t m_dwClearRGBA = 0x000000ff;
		float    m_fClearDepth = 1.0f;
		uint8_t  m_byClearStencil = 0;
		bgfx::ViewMode::Enum m_eMode = bgfx::ViewMode::Default;
		uint16_t m_wFrameBuffer = kInvalid;
		bool     m_bHasTransform = false;
		uint32_t m_uTransformVersion = 1;
		float    m_afView[16], m_afProj[16];
		char     m_szName[64] = {};
	};

	// A rectangle read back from a view's frame buffer (readFrameBufferRect): copied into a pixel
	// pack buffer when its view has run, handed to the caller's memory at the next frame().
	struct SRectRead
	{
		uint16_t m_wView = 0;
		uint16_t m_awRect[4] = {0, 0, 0, 0};	// x, y from the top-left, width, height
		bool     m_bDepth = true;
		void*    m_pvData = nullptr;
		GLuint   m_uPBO = 0;
	};

	// Recording side: the encoder's current draw and the frame's draw list.
	struct SRecorder
	{
		std::vector<SRectRead>   m_vecReads;
		SDraw                    m_kCur;
		std::vector<SDraw>       m_vecDraws;
		std::vector<SUniformSet> m_vecUniformSets;
		std::vector<uint8_t>     m_vecUniformBytes;
		std::bitset<kViewCount>  m_kTouched;
		uint32_t                 m_uTvbUsed = 0, m_uTibUsed = 0;
	};

	// GL state of the execution side, so that equal state is not set again.
	struct SGLCache
	{
		uint64_t m_ulState = ~0ull;
		uint32_t m_dwBlendRGBA = 0;
		GLuint   m_uProgram = ~0u;
		GLuint   m_auTex[kMaxStages] = {};
		GLuint   m_auSampler[kMaxStages] = {};
		uint64_t m_ulBindKey[4] = {~0ull, ~0ull, ~0ull, ~0ull};
		bool     m_bScissor = false;
		void     Invalidate() { *this = SGLCache(); }
	};

	class CGfxDevice
	{
	public:
		CGfxDevice() = default;
		~CGfxDevice() = default;

		bool Init(const bgfx::Init& kInit);
		void Shutdown();
		void Reset(uint32_t w, uint32_t h, uint32_t flags);
		uint32_t Frame();

		// Report misuse through the callback (DebugCheck) or standard error.
		void Error(const char* c_szFormat, ...)
#if defined(__GNUC__)
			__attribute__((format(printf, 2, 3)))
#endif
			;

		bool IsOwnerThread() const { return std::this_thread::get_id() == m_kOwner; }
		// Runs the command now on the owning thread (after the queued ones), else queues it.
		void Run(std::function<void()> fnCmd);
		void DrainQueue();	// owning thread only
		void DeferDelete(std::function<void()> fnCmd) { m_vecDeferred.push_back(std::move(fnCmd)); }

		// Resource internals (GfxResources.cpp)
		bool CreateTextureGL(uint16_t h, const bgfx::Memory* pkMem);
		void UpdateTextureGL(uint16_t h, uint8_t mip, uint16_t x, uint16_t y, uint16_t w, uint16_t hgt, const bgfx::Memory* pkMem, uint16_t pitch);
		bool LinkProgramGL(uint16_t h);
		void ResolveProgramUniforms(SProgramSlot& rkProg);
		GLuint SamplerFor(uint32_t dwFlags);
		uint16_t LayoutFor(const bgfx::VertexLayout& kLayout);	// shared layout handle for transient use

		// Frame internals (GfxFrame.cpp)
		void ExecuteFrame();
		void ExecuteDraw(const SDraw& kDraw, const SView& kView);
		void ApplyState(uint64_t ulState, uint32_t dwRGBA);
		void BindFrameBuffer(uint16_t wFB, uint16_t& rwW, uint16_t& rwH);
		void DrawDebugText();
		void CaptureScreenShots();
		void ExecuteReads(uint16_t wView, uint16_t wFB, uint16_t wW, uint16_t wH);	// the reads of a view, after its draws
		void DeliverReads();	// the previous frame's reads into their callers' memory
		void DestroyReads();
		void CreateBackBuffer();
		void DestroyBackBuffer();
		bool CreateInternalPrograms();

	public:
		std::mutex             m_kMutex;	// handle tables, queue
		std::thread::id        m_kOwner;
		std::vector<std::function<void()>> m_vecQueue;
		std::vector<std::function<void()>> m_vecDeferred;

		bgfx::Init             m_kInit;
		bgfx::CallbackI*       m_pkCallback = nullptr;
		void*                  m_pvWindow = nullptr;	// SDL_Window*
		void*                  m_pvContext = nullptr;	// SDL_GLContext
		bool                   m_bOwnWindow = false;
		bool                   m_bClipControl = false;
		bool                   m_bDepthRemap = false;
		bool                   m_bForceCpuDecode = false;
		bool                   m_bRefuseMSAATargets = false;	// K4_GFX_REFUSE_MSAA=1: as a driver without multisampled targets
		bool                   m_bAniso = false;
		float                  m_fMaxAniso = 1.0f;
		uint32_t               m_uWidth = 0, m_uHeight = 0, m_dwReset = 0;
		uint32_t               m_dwDebug = 0;
		uint32_t               m_uFrame = 0;

		bgfx::Caps             m_kCaps = {};
		bgfx::Stats            m_kStats = {};
		std::vector<bgfx::ViewStats> m_vecViewStats;
		std::string            m_strVendor, m_strRenderer;

		THandleTable<SLayoutSlot>      m_kLayouts;
		THandleTable<SBufferSlot>      m_kVBs, m_kIBs, m_kDVBs, m_kDIBs;
		THandleTable<SShaderSlot>      m_kShaders;
		THandleTable<SProgramSlot>     m_kPrograms;
		THandleTable<SUniformSlot>     m_kUniforms;
		THandleTable<STextureSlot>     m_kTextures;
		THandleTable<SFrameBufferSlot> m_kFrameBuffers;
		std::unordered_map<uint32_t, uint16_t> m_mapLayoutByHash;
		std::atomic<uint32_t>          m_uUniformEpoch{1};
		std::atomic<int64_t>           m_lTextureBytes{0}, m_lRTBytes{0};

		SView                  m_akViews[kViewCount];
		SRecorder              m_kRec;
		CReservedBytes         m_vecTvb, m_vecTib;	// per-frame arenas
		GLuint                 m_uTvbGL = 0, m_uTibGL = 0, m_uVAO = 0;
		SGLCache               m_kGL;
		std::unordered_map<uint32_t, GLuint> m_mapSamplers;
		float                  m_aafPalette[16][4] = {};
		uint32_t               m_uPaletteVersion = 0, m_uSamplerPaletteVersion = 0;

		// back buffer: our frame buffer object, resolved and blitted to the window at present
		GLuint                 m_uBackFBO = 0, m_uBackColor = 0, m_uBackDepth = 0;
		GLuint                 m_uResolveFBO = 0, m_uResolveColor = 0;
		uint32_t               m_uBackSamples = 0;

		// debug text
		std::vector<uint16_t>  m_vecText;	// char | attr << 8 per cell
		uint16_t               m_wTextW = 0, m_wTextH = 0;
		GLuint                 m_uFontTex = 0, m_uTextProgram = 0, m_uTextVBO = 0;
		GLint                  m_iTextScaleLoc = -1;

		struct SShot { uint16_t m_wFB; std::string m_strPath; };
		std::vector<SShot>     m_vecShots;

		// rectangle read-backs: a single-sampled copy target, the reads of the last frame on
		// their way, the pack buffers free for the next ones
		GLuint                 m_uReadFBO = 0, m_uReadColor = 0, m_uReadDepth = 0;
		std::vector<SRectRead> m_vecReadsInFlight;
		std::vector<GLuint>    m_vecFreePBOs;

		std::chrono::steady_clock::time_point m_kLastFrame;
	};

	extern CGfxDevice* g_pkDevice;

	// The 8 x 16 debug font: 256 glyphs of 8 x 16 coverage bytes, 128 x 256 atlas (16 x 16 cells).
	void BuildDebugFont(std::vector<uint8_t>& rvecAtlas);
	// Bytes of one level of a format (whole blocks for the compressed ones).
	uint32_t LevelBytes(bgfx::TextureFormat::Enum eFormat, uint32_t w, uint32_t h);
	bool     IsCompressed(bgfx::TextureFormat::Enum eFormat);
	bool     IsDepth(bgfx::TextureFormat::Enum eFormat);
	uint32_t BitsPerPixel(bgfx::TextureFormat::Enum eFormat);	// 0 for compressed
}

#define K4_GFX_CHECK_INIT(ret) \
	do { if (!gfx::g_pkDevice) { std::fprintf(stderr, "k4 gfx: %s called before bgfx::init\n", __func__); return ret; } } while (0)
