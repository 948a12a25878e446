#pragma once
// The seam between the layer's front end (handles, encoder, frame recording: what bgfx.h offers)
// and its renderer back end, the only code that calls the graphics API. The front end hands the
// renderer resource work by handle (the handle tables of GfxDevice.h describe the objects) and,
// once per frame(), the frame it recorded. Every method runs on the thread that owns the
// context: the front end queues what other threads ask for and carries it out there.
#include "platform/gfx/bgfx.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gfx
{
	class CGfxDevice;
	struct SDraw;
	struct SView;
	struct SUniformSet;
	struct SRectRead;

	enum EBufferKind : uint8_t { BUFFER_VERTEX, BUFFER_INDEX, BUFFER_DYNAMIC_VERTEX, BUFFER_DYNAMIC_INDEX, BUFFER_KIND_COUNT };

	// A screen shot asked for during the frame: of a frame buffer, or of the back buffer (kInvalid).
	struct SScreenShot { uint16_t m_wFB; std::string m_strPath; };

	// One recorded frame as frame() hands it to the renderer. The pointers stay valid for the call.
	struct SRenderFrame
	{
		const std::vector<SDraw>*       m_pvecDraws     = nullptr;	// submission order
		const std::vector<uint32_t>*    m_pvecOrder     = nullptr;	// draw indices in view order, submission order within a view
		const std::vector<SUniformSet>* m_pvecUniformSets = nullptr;	// before draw i: [draw i-1's end, draw i's end)
		const std::vector<uint8_t>*     m_pvecUniformBytes = nullptr;
		const std::bitset<256>*         m_pkTouched     = nullptr;	// views run without draws
		const SView*                    m_pkViews       = nullptr;	// kViewCount of them
		const std::vector<SRectRead>*   m_pvecReads     = nullptr;	// copied after their view's draws
		const std::vector<SScreenShot>* m_pvecShots     = nullptr;	// taken after the frame is resolved
		const uint8_t*                  m_pbyTvb        = nullptr;	// the transient arenas, bytes used
		uint32_t                        m_uTvbUsed      = 0;
		const uint8_t*                  m_pbyTib        = nullptr;
		uint32_t                        m_uTibUsed      = 0;
		const uint16_t*                 m_pwText        = nullptr;	// debug text cells: char | attr << 8
		uint16_t                        m_wTextW = 0, m_wTextH = 0;
		bool                            m_bDebugText    = false;
		bool                            m_bGpuTimers    = false;	// time each view on the GPU (the profiler switch)
		uint32_t                        m_uFrame        = 0;
		// filled by the renderer
		bgfx::Stats*                    m_pkStats       = nullptr;	// numDraw, numPrims
		std::vector<bgfx::ViewStats>*   m_pvecViewStats = nullptr;	// one entry per view run
	};

	class IGfxRenderer
	{
	public:
		virtual ~IGfxRenderer() = default;

		// Opens the window (unless the caller gave one) and the context, fills the capabilities.
		virtual bool Init(const bgfx::Init& c_rkInit, bgfx::Caps& rkCaps) = 0;
		virtual void Shutdown() = 0;	// every object left alive goes, then the context and window
		virtual void Reset() = 0;	// the device's new size and reset flags

		// Objects by handle; the front end has filled the handle's slot. Create... of a handle
		// whose slot was used before starts it afresh. Destroy... of an object never built is harmless.
		virtual bool CreateTexture(uint16_t h, const bgfx::Memory* c_pkMem) = 0;	// false: the driver refused it
		virtual void UpdateTexture(uint16_t h, uint8_t mip, uint16_t x, uint16_t y, uint16_t w, uint16_t hgt,
		                           const bgfx::Memory* c_pkMem, uint16_t pitch) = 0;
		virtual void DestroyTexture(uint16_t h) = 0;
		// uSize bytes from c_pkMem (zero-padded when shorter; none: undefined contents).
		virtual void CreateBuffer(EBufferKind eKind, uint16_t h, uint32_t uSize, const bgfx::Memory* c_pkMem) = 0;
		virtual void UpdateBuffer(EBufferKind eKind, uint16_t h, uint32_t uOffset, const bgfx::Memory* c_pkMem) = 0;
		virtual void DestroyBuffer(EBufferKind eKind, uint16_t h) = 0;
		virtual bool CreateProgram(uint16_t h) = 0;	// compiles its shaders when not done yet; false: they fail
		virtual void DestroyProgram(uint16_t h) = 0;
		virtual void DestroyShader(uint16_t h) = 0;
		virtual bool CreateFrameBuffer(uint16_t h) = 0;	// false: incomplete
		virtual void DestroyFrameBuffer(uint16_t h) = 0;

		// Hands over the previous frame's read-backs, runs the frame's views, draws the debug
		// text, takes the screen shots and presents.
		virtual void Submit(const SRenderFrame& c_rkFrame) = 0;
	};

	// The OpenGL 3.3 core renderer over an SDL window (GfxRendererGL*.cpp).
	std::unique_ptr<IGfxRenderer> CreateRendererGL(CGfxDevice& rkDevice);
}
