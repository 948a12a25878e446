#pragma once
// The layer's front end: one device with the handle tables, the cross-thread command queue, the
// views and the recorded frame. It calls no graphics API: the renderer behind IGfxRenderer
// (GfxRenderer.h) builds the objects and runs the frames. Internal to platform/gfx; callers use bgfx.h.
#include "platform/gfx/bgfx.h"
#include "platform/gfx/GfxRenderer.h"

#include <atomic>
#include <bitset>
#include <chrono>
#include <deque>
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
	static_assert(kViewCount == 256, "SRenderFrame's touched views are 256 bits");

	// A memory block as handed out by alloc/copy/makeRef.
	struct SMemoryBlock : bgfx::Memory
	{
		bgfx::ReleaseFn m_pfnRelease = nullptr;
		void*           m_pvUser     = nullptr;
		bool            m_bOwned     = false;
	};
	void ReleaseMemory(const bgfx::Memory* pkMem);

	// Table of up to kMaxSlots slots. Handles are slot | generation << 12; m_live holds the handle
	// a slot answers to (kInvalid when dead), so a stale handle is refused from any thread. The slots
	// are made a chunk at a time as handles are handed out (a chunk stays until the table goes, so a
	// slot's address holds for every thread); a slot no handle has reached reads as a default slot.
	// Fresh slots go out in order, freed ones after them, the oldest freed first.
	template <typename T>
	class THandleTable
	{
	public:
		THandleTable() : m_live(new std::atomic<uint16_t>[kMaxSlots]), m_gen(kMaxSlots, 0)
		{
			for (uint32_t i = 0; i < kMaxSlots; ++i)
				m_live[i].store(kInvalid, std::memory_order_relaxed);
		}
		~THandleTable()
		{
			for (std::atomic<T*>& rpkChunk : m_apChunks)
				delete[] rpkChunk.load(std::memory_order_relaxed);
		}
		THandleTable(const THandleTable&) = delete;
		THandleTable& operator=(const THandleTable&) = delete;

		uint16_t Alloc()	// caller holds the device mutex; kInvalid when full
		{
			uint16_t slot;
			if (m_uFresh < kMaxSlots)
			{
				slot = uint16_t(m_uFresh++);
				std::atomic<T*>& rpkChunk = m_apChunks[slot / kChunkSlots];
				if (!rpkChunk.load(std::memory_order_relaxed))
					rpkChunk.store(new T[kChunkSlots], std::memory_order_release);
			}
			else if (!m_free.empty())
			{
				slot = m_free.front();
				m_free.pop_front();
			}
			else
				return kInvalid;
			(*this)[slot] = T();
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
			m_free.push_back(s);	// reuse the oldest free slot last
			--m_count;
		}
		T&       operator[](uint16_t h) { return *__Slot(h); }
		const T& operator[](uint16_t h) const { return *const_cast<THandleTable*>(this)->__Slot(h); }
		uint32_t Count() const { return m_count; }
		uint32_t SlotsReached() const { return m_uFresh; }	// caller holds the device mutex; no handle has a slot at or above it
		uint16_t LiveHandle(uint32_t uSlot) const { return m_live[uSlot].load(std::memory_order_acquire); }	// kInvalid when dead

	private:
		static constexpr uint32_t kChunkSlots = 64;
		static constexpr uint32_t kChunks     = (kMaxSlots + kChunkSlots - 1) / kChunkSlots;

		T* __Slot(uint16_t h)
		{
			const uint32_t s = h & 0xFFFu;
			T* pkChunk = s < kMaxSlots ? m_apChunks[s / kChunkSlots].load(std::memory_order_acquire) : nullptr;
			return pkChunk ? pkChunk + s % kChunkSlots : &m_kUnmade;
		}

		std::atomic<T*>                          m_apChunks[kChunks] = {};
		T                                        m_kUnmade{};	// what a slot of no chunk reads as
		std::unique_ptr<std::atomic<uint16_t>[]> m_live;
		std::vector<uint16_t>                    m_gen;
		std::deque<uint16_t>                     m_free;	// freed slots, the oldest first
		uint32_t                                 m_uFresh = 0;	// slots below it have been handed out
		uint32_t                                 m_count = 0;
	};

	struct SLayoutSlot   { bgfx::VertexLayout m_kLayout; };
	struct SBufferSlot
	{
		uint32_t m_uSize    = 0;	// bytes
		uint16_t m_wLayout  = kInvalid;	// vertex buffers: layout handle (owned copy below)
		bgfx::VertexLayout m_kLayout;
		bool     m_bIndex32 = false;
	};
	struct SShaderSlot   { std::string m_strSource; std::string m_strName; int m_iRefs = 0; bool m_bDestroyed = false; };
	struct SProgramSlot
	{
		uint16_t m_wVS = kInvalid, m_wFS = kInvalid;
		bool     m_bDestroyShaders = false;
	};
	struct SUniformSlot
	{
		char     m_szName[256] = {};
		bgfx::UniformType::Enum m_eType = bgfx::UniformType::Vec4;
		uint16_t m_wNum = 1;
		std::vector<float> m_vecValue;	// frame-side value (owning thread)
		uint32_t m_uVersion = 0;	// moves with every change of m_vecValue
		int      m_iRefs = 1;	// createUniform of the same name hands out the same handle
	};
	struct STextureSlot
	{
		bgfx::TextureFormat::Enum m_eFormat = bgfx::TextureFormat::Unknown;
		uint16_t m_wWidth = 0, m_wHeight = 0;
		uint8_t  m_byMips = 1;
		uint64_t m_ulFlags = 0;
		bool     m_bEmulated = false;	// compressed data decoded to BGRA8 on the CPU
		bool     m_bRT = false;
		bool     m_bOwnedByFB = false;
		uint32_t m_uBytes = 0;
		std::string m_strName;
	};
	struct SFrameBufferSlot
	{
		uint8_t  m_byNum = 0;
		uint16_t m_awTex[kMaxAttach] = {kInvalid, kInvalid, kInvalid, kInvalid};
		bool     m_bDestroyTextures = false;
		bool     m_bRedrawnEachFrame = false;	// setFrameBufferRedrawnEachFrame
		uint16_t m_wWidth = 0, m_wHeight = 0;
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

	// A rectangle read back from a view's frame buffer (readFrameBufferRect): copied by the
	// renderer when its view has run, handed to the caller's memory at the next frame().
	struct SRectRead
	{
		uint16_t m_wView = 0;
		uint16_t m_awRect[4] = {0, 0, 0, 0};	// x, y from the top-left, width, height
		bool     m_bDepth = true;
		void*    m_pvData = nullptr;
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
		void Error(const char* c_szFormat, ...) const
#if defined(__GNUC__)
			__attribute__((format(printf, 2, 3)))
#endif
			;

		bool IsOwnerThread() const { return std::this_thread::get_id() == m_kOwner; }
		// Runs the command now on the owning thread (after the queued ones), else queues it.
		void Run(std::function<void()> fnCmd);
		void DrainQueue();	// owning thread only
		void DeferDelete(std::function<void()> fnCmd) { m_vecDeferred.push_back(std::move(fnCmd)); }

		uint16_t LayoutFor(const bgfx::VertexLayout& kLayout);	// shared layout handle for transient use
		static uint64_t NextGeneration()
		{
			static std::atomic<uint64_t> s_uNext{1};
			return s_uNext.fetch_add(1, std::memory_order_relaxed);
		}
		THandleTable<SBufferSlot>& Buffers(EBufferKind eKind)
		{
			return eKind == BUFFER_VERTEX ? m_kVBs : eKind == BUFFER_INDEX ? m_kIBs : eKind == BUFFER_DYNAMIC_VERTEX ? m_kDVBs : m_kDIBs;
		}
		void SizeDebugText();	// the text grid of the back buffer's size, cleared

	public:
		std::mutex             m_kMutex;	// handle tables, queue
		std::thread::id        m_kOwner;
		std::vector<std::function<void()>> m_vecQueue;
		std::vector<std::function<void()>> m_vecDeferred;

		bgfx::Init             m_kInit;
		bgfx::CallbackI*       m_pkCallback = nullptr;
		std::unique_ptr<IGfxRenderer> m_pkRenderer;
		bool                   m_bRefuseMSAATargets = false;	// K4_GFX_REFUSE_MSAA=1: as a driver without multisampled targets
		uint32_t               m_uWidth = 0, m_uHeight = 0, m_dwReset = 0;
		uint32_t               m_dwDebug = 0;
		uint32_t               m_uFrame = 0;

		bgfx::Caps             m_kCaps = {};
		bgfx::Stats            m_kStats = {};
		std::vector<bgfx::ViewStats> m_vecViewStats;

		THandleTable<SLayoutSlot>      m_kLayouts;
		THandleTable<SBufferSlot>      m_kVBs, m_kIBs, m_kDVBs, m_kDIBs;
		THandleTable<SShaderSlot>      m_kShaders;
		THandleTable<SProgramSlot>     m_kPrograms;
		THandleTable<SUniformSlot>     m_kUniforms;
		THandleTable<STextureSlot>     m_kTextures;
		THandleTable<SFrameBufferSlot> m_kFrameBuffers;
		std::unordered_map<uint32_t, uint16_t> m_mapLayoutByHash;
		const uint64_t                 m_uGeneration = NextGeneration();	// tells a device from a later one at the same address
		std::atomic<uint32_t>          m_uUniformEpoch{1};
		std::atomic<int64_t>           m_lTextureBytes{0}, m_lRTBytes{0};

		SView                  m_akViews[kViewCount];
		SRecorder              m_kRec;
		CReservedBytes         m_vecTvb, m_vecTib;	// per-frame arenas
		std::vector<uint32_t>  m_vecOrder;	// the frame's draws in view order
		float                  m_aafPalette[16][4] = {};
		uint32_t               m_uPaletteVersion = 0;	// moves with every palette change

		// debug text
		std::vector<uint16_t>  m_vecText;	// char | attr << 8 per cell
		uint16_t               m_wTextW = 0, m_wTextH = 0;

		std::vector<SScreenShot> m_vecShots;

		std::chrono::steady_clock::time_point m_kLastFrame;
	};

	extern CGfxDevice* g_pkDevice;

	// The 8 x 16 debug font: 256 glyphs of 8 x 16 coverage bytes, 128 x 256 atlas (16 x 16 cells).
	void BuildDebugFont(std::vector<uint8_t>& rvecAtlas);
	// Bytes of one level of a format (whole blocks for the compressed ones).
	uint32_t LevelBytes(bgfx::TextureFormat::Enum eFormat, uint32_t w, uint32_t h);
	uint32_t BlockBytes(bgfx::TextureFormat::Enum eFormat);	// bytes of one 4x4 block of a compressed format
	bool     IsCompressed(bgfx::TextureFormat::Enum eFormat);
	bool     IsDepth(bgfx::TextureFormat::Enum eFormat);
	uint32_t BitsPerPixel(bgfx::TextureFormat::Enum eFormat);	// 0 for compressed
}

#define K4_GFX_CHECK_INIT(ret) \
	do { if (!gfx::g_pkDevice) { std::fprintf(stderr, "k4 gfx: %s called before bgfx::init\n", __func__); return ret; } } while (0)
