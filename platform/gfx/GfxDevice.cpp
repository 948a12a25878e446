// Life cycle of the layer's front end (the renderer opens the window and context), the
// cross-thread queue, views, debug text, screen-shot and read-back requests and the memory blocks.
#include "platform/gfx/GfxDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gfx
{
	// Null until bgfx::init has succeeded and again after shutdown.
	CGfxDevice* g_pkDevice = nullptr;

	// Accepts only blocks made by alloc, copy or makeRef, because the pointer is cast back to
	// SMemoryBlock. The release function runs while the data still exists, and the block itself
	// goes last.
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
		// Looks at the first character alone: "1" and "10" count as on, while "0", "true" and an
		// unset variable count as off.
		bool EnvOn(const char* c_szName)
		{
			const char* v = std::getenv(c_szName);
			return v && v[0] == '1';
		}
	}

	// Messages are cut to 1023 characters. They go to the application's callback as fatal if there
	// is one, otherwise to stderr.
	void CGfxDevice::Error(const char* c_szFormat, ...) const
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

	// On the owner thread the older queued commands run first, which keeps the order of
	// submission. On other threads the command runs later, so whatever it refers to must still
	// exist then.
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

	// Runs the commands without holding the lock, so one of them may itself call Run. The loop
	// goes on until nothing new has been queued in the meantime.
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
		// The thread that calls Init becomes the owner, on which frame, reset and shutdown must
		// later be called.
		m_kOwner = std::this_thread::get_id();
		m_bRefuseMSAATargets = EnvOn("K4_GFX_REFUSE_MSAA");
		// A size of zero is raised to 1, so later code does not meet an empty window.
		m_uWidth = kInit.resolution.width ? kInit.resolution.width : 1;
		m_uHeight = kInit.resolution.height ? kInit.resolution.height : 1;
		m_dwReset = kInit.resolution.reset;
		m_pkRenderer = CreateRendererGL(*this);
		if (!m_pkRenderer->Init(kInit, m_kCaps))
		{
			m_pkRenderer.reset();
			return false;
		}
		m_vecTvb.Reserve(kInit.limits.transientVbSize);
		m_vecTib.Reserve(kInit.limits.transientIbSize);
		SizeDebugText();
		// The timer frequency is in ticks per second, so this value means nanoseconds.
		m_kStats.cpuTimerFreq = 1000000000;
		m_kLastFrame = std::chrono::steady_clock::now();
		return true;
	}

	// Queued commands and deferred work run while the renderer still exists, and only then is it
	// shut down.
	void CGfxDevice::Shutdown()
	{
		DrainQueue();
		for (auto& fn : m_vecDeferred)
			fn();
		m_vecDeferred.clear();
		m_pkRenderer->Shutdown();
		m_pkRenderer.reset();
	}

	// One text cell covers 8 by 16 pixels: 1280x720 gives 160 columns and 45 rows, 7200 cells.
	// Resizing also clears the text, since the row length changes.
	void CGfxDevice::SizeDebugText()
	{
		m_wTextW = uint16_t(m_uWidth / 8);
		m_wTextH = uint16_t(m_uHeight / 16);
		m_vecText.assign(size_t(m_wTextW) * m_wTextH, 0);
	}

	void CGfxDevice::Reset(uint32_t w, uint32_t h, uint32_t flags)
	{
		// Commands queued before the reset still run against the old size and flags.
		DrainQueue();
		m_uWidth = w ? w : 1;
		m_uHeight = h ? h : 1;
		m_dwReset = flags;
		m_pkRenderer->Reset();
		SizeDebugText();
	}
}

using gfx::g_pkDevice;

namespace bgfx
{
	RenderFrame::Enum renderFrame(int32_t)
	{
		// Rendering has no thread of its own to drive here, so the answer is the same for each
		// call.
		return RenderFrame::NoContext;
	}

	bool init(const Init& kInit)
	{
		if (g_pkDevice)
		{
			std::fprintf(stderr, "k4 gfx: bgfx::init called twice\n");
			return false;
		}
		// The global is set only after Init has succeeded, so a failed start leaves nothing behind
		// and init may be tried again.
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
		// The context belongs to one thread, so a call from another one is reported and the device
		// is left as it is.
		if (!g_pkDevice->IsOwnerThread())
		{
			g_pkDevice->Error("shutdown called from a thread that does not own the context");
			return;
		}
		g_pkDevice->Shutdown();
		delete g_pkDevice;
		g_pkDevice = nullptr;
	}

	// The texture format argument has no effect. A size of zero is raised to 1 in
	// CGfxDevice::Reset.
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
			// On the wrong thread no frame is made, and the current number is returned unchanged.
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
		// The pointer leads into the device and is valid only until shutdown.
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

	// With a null list this returns the full count of 2. With room for one entry it writes Noop
	// and returns 1.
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

	// Hands the same Encoder to every caller, which is why end has nothing to give back.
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
		// A cell holds the character in its low byte and the attribute in its high byte: attribute
		// 0x0f with a blank is 0x0f20.
		std::fill(g_pkDevice->m_vecText.begin(), g_pkDevice->m_vecText.end(), uint16_t(' ' | (attr << 8)));
	}

	void dbgTextPrintfVargs(uint16_t x, uint16_t y, uint8_t attr, const char* format, va_list argList)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		// Text that starts outside the grid is dropped, and text that runs past the right edge is
		// cut, not wrapped.
		if (y >= d.m_wTextH || x >= d.m_wTextW || !format)
			return;
		char szText[1024];
		int n = std::vsnprintf(szText, sizeof(szText), format, argList);
		if (n < 0)
			return;
		uint16_t* pwRow = &d.m_vecText[size_t(y) * d.m_wTextW];
		// vsnprintf returns the length the full text would have, so the loop is also limited by
		// the buffer. The cast to uint8_t keeps characters above 127 from spilling into the
		// attribute byte.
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
		// An invalid handle passes this test. Only one that looks valid but no longer names a live
		// frame buffer is refused.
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

	// Records a request and returns the number of the frame at which the values are there: asked
	// at frame 10, they are ready at 12. A refused request returns 0.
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
		// Only the pointer is kept, so the memory must stay valid until the returned frame has
		// been reached.
		k.m_pvData = data;
		d.m_kRec.m_vecReads.push_back(k);
		// The same mark that touch() sets, so the view counts as used even without draws.
		d.m_kRec.m_kTouched.set(id);
		// This frame's frame() copies the values out; the next one hands them over.
		return d.m_uFrame + 2;
	}

	// The new colour is stored at once, and the version number goes up with each accepted call.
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
		// Red is in the highest byte and alpha in the lowest: 0xff8000ff gives 1, about 0.5, 0 and
		// 1.
		setPaletteColor(index, float((rgba >> 24) & 0xFF) / 255.0f, float((rgba >> 16) & 0xFF) / 255.0f,
		                float((rgba >> 8) & 0xFF) / 255.0f, float(rgba & 0xFF) / 255.0f);
	}

	// ---- memory -------------------------------------------------------------------------------
	const Memory* alloc(uint32_t size)
	{
		auto* pk = new gfx::SMemoryBlock();
		// A size of zero still allocates one byte, while the block reports its size as 0. The
		// contents are not initialised.
		pk->data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
		pk->size = size;
		// Tells ReleaseMemory to free the data along with the block.
		pk->m_bOwned = true;
		return pk;
	}

	const Memory* copy(const void* data, uint32_t size)
	{
		const Memory* pk = alloc(size);
		// With null data the block keeps its size, but its bytes stay uninitialised.
		if (size && data)
			std::memcpy(pk->data, data, size);
		return pk;
	}

	// Nothing is copied, so the caller's data has to stay valid until releaseFn is called. Without
	// such a function the caller gets no notice from ReleaseMemory.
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
	void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
	{
		K4_GFX_CHECK_INIT();
		// The id indexes the array of views, so it is checked before any access. The other view
		// functions do the same.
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
		// Only a handle that looks valid but is no longer live is refused. An invalid handle is
		// stored as it is.
		if (isValid(handle) && !g_pkDevice->m_kFrameBuffers.IsLive(handle.idx))
			return g_pkDevice->Error("setViewFrameBuffer: invalid or stale frame buffer handle 0x%04x", handle.idx);
		g_pkDevice->m_akViews[id].m_wFrameBuffer = handle.idx;
	}

	// Copies 16 floats for each matrix, so the caller's memory may change afterwards. A missing
	// matrix becomes the identity, and the view counts as having a transform if at least one was
	// given.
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

	// Marks the view as used in the frame being recorded without submitting a draw to it.
	void touch(ViewId id)
	{
		K4_GFX_CHECK_INIT();
		if (id >= gfx::kViewCount)
			return g_pkDevice->Error("touch: view %u beyond 255", id);
		g_pkDevice->m_kRec.m_kTouched.set(id);
	}
}
