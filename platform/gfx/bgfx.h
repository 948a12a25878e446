#pragma once
// Our rendering layer, shaped like the bgfx library so that the render bridge reads in bgfx's
// words: views 0..255 executed in id order at frame(), draws kept in submission order, handles of
// 16 bits (0xFFFF invalid), one 64-bit state word per draw. It runs over OpenGL 3.3 core through an
// SDL2 window and context; every GL call is made on the thread that called init(). Resource
// creation, update and destruction from other threads are queued and carried out at the next
// frame() or at the owning thread's next call; their handles are handed out at once.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// ---- state word -------------------------------------------------------------------------------
#define BGFX_STATE_WRITE_R                UINT64_C(0x0000000000000001)
#define BGFX_STATE_WRITE_G                UINT64_C(0x0000000000000002)
#define BGFX_STATE_WRITE_B                UINT64_C(0x0000000000000004)
#define BGFX_STATE_WRITE_A                UINT64_C(0x0000000000000008)
#define BGFX_STATE_WRITE_RGB              (BGFX_STATE_WRITE_R | BGFX_STATE_WRITE_G | BGFX_STATE_WRITE_B)
#define BGFX_STATE_WRITE_Z                UINT64_C(0x0000000000000010)
#define BGFX_STATE_WRITE_MASK             (BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_WRITE_Z)

#define BGFX_STATE_DEPTH_TEST_SHIFT       8
#define BGFX_STATE_DEPTH_TEST_MASK        UINT64_C(0x0000000000000F00)
#define BGFX_STATE_DEPTH_TEST_LESS        UINT64_C(0x0000000000000100)
#define BGFX_STATE_DEPTH_TEST_LEQUAL      UINT64_C(0x0000000000000200)
#define BGFX_STATE_DEPTH_TEST_EQUAL       UINT64_C(0x0000000000000300)
#define BGFX_STATE_DEPTH_TEST_GEQUAL      UINT64_C(0x0000000000000400)
#define BGFX_STATE_DEPTH_TEST_GREATER     UINT64_C(0x0000000000000500)
#define BGFX_STATE_DEPTH_TEST_NOTEQUAL    UINT64_C(0x0000000000000600)
#define BGFX_STATE_DEPTH_TEST_NEVER       UINT64_C(0x0000000000000700)
#define BGFX_STATE_DEPTH_TEST_ALWAYS      UINT64_C(0x0000000000000800)

// Blend factors are 4-bit codes; the function field holds source RGB, destination RGB, source
// alpha and destination alpha in that order from bit 12.
#define BGFX_STATE_BLEND_SHIFT            12
#define BGFX_STATE_BLEND_MASK             UINT64_C(0x000000000FFFF000)
#define BGFX_STATE_BLEND_ZERO             UINT64_C(0x0000000000001000)
#define BGFX_STATE_BLEND_ONE              UINT64_C(0x0000000000002000)
#define BGFX_STATE_BLEND_SRC_COLOR        UINT64_C(0x0000000000003000)
#define BGFX_STATE_BLEND_INV_SRC_COLOR    UINT64_C(0x0000000000004000)
#define BGFX_STATE_BLEND_SRC_ALPHA        UINT64_C(0x0000000000005000)
#define BGFX_STATE_BLEND_INV_SRC_ALPHA    UINT64_C(0x0000000000006000)
#define BGFX_STATE_BLEND_DST_ALPHA        UINT64_C(0x0000000000007000)
#define BGFX_STATE_BLEND_INV_DST_ALPHA    UINT64_C(0x0000000000008000)
#define BGFX_STATE_BLEND_DST_COLOR        UINT64_C(0x0000000000009000)
#define BGFX_STATE_BLEND_INV_DST_COLOR    UINT64_C(0x000000000000A000)
#define BGFX_STATE_BLEND_SRC_ALPHA_SAT    UINT64_C(0x000000000000B000)
#define BGFX_STATE_BLEND_FACTOR           UINT64_C(0x000000000000C000)
#define BGFX_STATE_BLEND_INV_FACTOR       UINT64_C(0x000000000000D000)

#define BGFX_STATE_BLEND_EQUATION_SHIFT   28
#define BGFX_STATE_BLEND_EQUATION_MASK    UINT64_C(0x00000003F0000000)
#define BGFX_STATE_BLEND_EQUATION_ADD     UINT64_C(0x0000000000000000)
#define BGFX_STATE_BLEND_EQUATION_SUB     UINT64_C(0x0000000010000000)
#define BGFX_STATE_BLEND_EQUATION_REVSUB  UINT64_C(0x0000000020000000)
#define BGFX_STATE_BLEND_EQUATION_MIN     UINT64_C(0x0000000030000000)
#define BGFX_STATE_BLEND_EQUATION_MAX     UINT64_C(0x0000000040000000)

#define BGFX_STATE_CULL_SHIFT             36
#define BGFX_STATE_CULL_MASK              UINT64_C(0x0000003000000000)
#define BGFX_STATE_CULL_CW                UINT64_C(0x0000001000000000)
#define BGFX_STATE_CULL_CCW               UINT64_C(0x0000002000000000)

#define BGFX_STATE_PT_SHIFT               40
#define BGFX_STATE_PT_MASK                UINT64_C(0x00000F0000000000)
#define BGFX_STATE_PT_TRISTRIP            UINT64_C(0x0000010000000000)
#define BGFX_STATE_PT_LINES               UINT64_C(0x0000020000000000)
#define BGFX_STATE_PT_LINESTRIP           UINT64_C(0x0000030000000000)
#define BGFX_STATE_PT_POINTS              UINT64_C(0x0000040000000000)

#define BGFX_STATE_MSAA                   UINT64_C(0x0000100000000000)
#define BGFX_STATE_NONE                   UINT64_C(0x0000000000000000)
#define BGFX_STATE_DEFAULT                (BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_WRITE_Z \
                                           | BGFX_STATE_DEPTH_TEST_LESS | BGFX_STATE_CULL_CW | BGFX_STATE_MSAA)

#define BGFX_STATE_BLEND_FUNC_SEPARATE(srcRGB, dstRGB, srcA, dstA) \
	(UINT64_C(0) | (((uint64_t)(srcRGB) | ((uint64_t)(dstRGB) << 4))) | (((uint64_t)(srcA) | ((uint64_t)(dstA) << 4)) << 8))
#define BGFX_STATE_BLEND_FUNC(src, dst)   BGFX_STATE_BLEND_FUNC_SEPARATE(src, dst, src, dst)
#define BGFX_STATE_BLEND_EQUATION_SEPARATE(eqRGB, eqA) (UINT64_C(0) | (uint64_t)(eqRGB) | ((uint64_t)(eqA) << 3))
#define BGFX_STATE_BLEND_EQUATION(eq)     BGFX_STATE_BLEND_EQUATION_SEPARATE(eq, eq)
#define BGFX_STATE_BLEND_ALPHA            BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_SRC_ALPHA, BGFX_STATE_BLEND_INV_SRC_ALPHA)
#define BGFX_STATE_BLEND_ADD              BGFX_STATE_BLEND_FUNC(BGFX_STATE_BLEND_ONE, BGFX_STATE_BLEND_ONE)

// ---- clears, discards, debug, reset -----------------------------------------------------------
#define BGFX_CLEAR_NONE                   UINT16_C(0x0000)
#define BGFX_CLEAR_COLOR                  UINT16_C(0x0001)
#define BGFX_CLEAR_DEPTH                  UINT16_C(0x0002)
#define BGFX_CLEAR_STENCIL                UINT16_C(0x0004)

#define BGFX_DISCARD_NONE                 UINT8_C(0x00)
#define BGFX_DISCARD_BINDINGS             UINT8_C(0x01)	// textures
#define BGFX_DISCARD_INDEX_BUFFER         UINT8_C(0x02)
#define BGFX_DISCARD_INSTANCE_DATA        UINT8_C(0x04)
#define BGFX_DISCARD_STATE                UINT8_C(0x08)
#define BGFX_DISCARD_TRANSFORM            UINT8_C(0x10)
#define BGFX_DISCARD_VERTEX_STREAMS       UINT8_C(0x20)
#define BGFX_DISCARD_ALL                  UINT8_C(0xFF)

#define BGFX_DEBUG_NONE                   UINT32_C(0x00000000)
#define BGFX_DEBUG_WIREFRAME              UINT32_C(0x00000001)
#define BGFX_DEBUG_IFH                    UINT32_C(0x00000002)
#define BGFX_DEBUG_STATS                  UINT32_C(0x00000004)
#define BGFX_DEBUG_TEXT                   UINT32_C(0x00000008)
#define BGFX_DEBUG_PROFILER               UINT32_C(0x00000010)

#define BGFX_RESET_NONE                   UINT32_C(0x00000000)
#define BGFX_RESET_MSAA_X2                UINT32_C(0x00000010)
#define BGFX_RESET_MSAA_X4                UINT32_C(0x00000020)
#define BGFX_RESET_MSAA_X8                UINT32_C(0x00000030)
#define BGFX_RESET_MSAA_X16               UINT32_C(0x00000040)
#define BGFX_RESET_MSAA_SHIFT             4
#define BGFX_RESET_MSAA_MASK              UINT32_C(0x00000070)
#define BGFX_RESET_VSYNC                  UINT32_C(0x00000080)
#define BGFX_RESET_MAXANISOTROPY          UINT32_C(0x00000100)

// ---- sampler and texture flags (sampler flags in the low 32 bits) -----------------------------
#define BGFX_SAMPLER_NONE                 UINT32_C(0x00000000)
#define BGFX_SAMPLER_U_MIRROR             UINT32_C(0x00000001)
#define BGFX_SAMPLER_U_CLAMP              UINT32_C(0x00000002)
#define BGFX_SAMPLER_U_BORDER             UINT32_C(0x00000003)
#define BGFX_SAMPLER_U_MASK               UINT32_C(0x00000003)
#define BGFX_SAMPLER_V_MIRROR             UINT32_C(0x00000004)
#define BGFX_SAMPLER_V_CLAMP              UINT32_C(0x00000008)
#define BGFX_SAMPLER_V_BORDER             UINT32_C(0x0000000C)
#define BGFX_SAMPLER_V_MASK               UINT32_C(0x0000000C)
#define BGFX_SAMPLER_W_MIRROR             UINT32_C(0x00000010)
#define BGFX_SAMPLER_W_CLAMP              UINT32_C(0x00000020)
#define BGFX_SAMPLER_W_BORDER             UINT32_C(0x00000030)
#define BGFX_SAMPLER_W_MASK               UINT32_C(0x00000030)
#define BGFX_SAMPLER_UVW_CLAMP            (BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP | BGFX_SAMPLER_W_CLAMP)
#define BGFX_SAMPLER_MIN_POINT            UINT32_C(0x00000040)
#define BGFX_SAMPLER_MIN_ANISOTROPIC      UINT32_C(0x00000080)
#define BGFX_SAMPLER_MIN_MASK             UINT32_C(0x000000C0)
#define BGFX_SAMPLER_MAG_POINT            UINT32_C(0x00000100)
#define BGFX_SAMPLER_MAG_ANISOTROPIC      UINT32_C(0x00000200)
#define BGFX_SAMPLER_MAG_MASK             UINT32_C(0x00000300)
#define BGFX_SAMPLER_MIP_POINT            UINT32_C(0x00000400)
#define BGFX_SAMPLER_MIP_MASK             UINT32_C(0x00000400)
#define BGFX_SAMPLER_POINT                (BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT | BGFX_SAMPLER_MIP_POINT)
#define BGFX_SAMPLER_BORDER_COLOR_SHIFT   24
#define BGFX_SAMPLER_BORDER_COLOR_MASK    UINT32_C(0x0F000000)
#define BGFX_SAMPLER_BORDER_COLOR(index)  ((uint32_t(index) << BGFX_SAMPLER_BORDER_COLOR_SHIFT) & BGFX_SAMPLER_BORDER_COLOR_MASK)
#define BGFX_SAMPLER_BITS_MASK            UINT32_C(0x0F0007FF)
#define BGFX_SAMPLER_INTERNAL_DEFAULT     UINT32_C(0xFFFFFFFF)	// setTexture: use the texture's own flags

#define BGFX_TEXTURE_NONE                 UINT64_C(0x0000000000000000)
#define BGFX_TEXTURE_RT                   UINT64_C(0x0000001000000000)
#define BGFX_TEXTURE_RT_MSAA_X2           UINT64_C(0x0000002000000000)
#define BGFX_TEXTURE_RT_MSAA_X4           UINT64_C(0x0000003000000000)
#define BGFX_TEXTURE_RT_MSAA_X8           UINT64_C(0x0000004000000000)
#define BGFX_TEXTURE_RT_MSAA_X16          UINT64_C(0x0000005000000000)
#define BGFX_TEXTURE_RT_MSAA_SHIFT        36
#define BGFX_TEXTURE_RT_MASK              UINT64_C(0x0000007000000000)
#define BGFX_TEXTURE_RT_WRITE_ONLY        UINT64_C(0x0000008000000000)

#define BGFX_BUFFER_NONE                  UINT16_C(0x0000)
#define BGFX_BUFFER_INDEX32               UINT16_C(0x1000)
#define BGFX_BUFFER_ALLOW_RESIZE          UINT16_C(0x0800)

// ---- capabilities -----------------------------------------------------------------------------
#define BGFX_CAPS_INDEX32                 UINT64_C(0x0000000000000001)
#define BGFX_CAPS_INSTANCING              UINT64_C(0x0000000000000002)
#define BGFX_CAPS_VERTEX_ATTRIB_UINT10    UINT64_C(0x0000000000000004)
#define BGFX_CAPS_RENDERER_MULTITHREADED  UINT64_C(0x0000000000000008)	// never set: the layer renders in frame()
#define BGFX_CAPS_TEXTURE_BLIT            UINT64_C(0x0000000000000010)
#define BGFX_CAPS_TEXTURE_READ_BACK       UINT64_C(0x0000000000000020)
#define BGFX_CAPS_VERTEX_ID               UINT64_C(0x0000000000000040)
#define BGFX_CAPS_TEXTURE_COMPARE_ALL     UINT64_C(0x0000000000000080)

#define BGFX_CAPS_FORMAT_TEXTURE_NONE             UINT32_C(0x0000)
#define BGFX_CAPS_FORMAT_TEXTURE_2D               UINT32_C(0x0001)
#define BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED      UINT32_C(0x0002)	// decoded on the CPU to BGRA8
#define BGFX_CAPS_FORMAT_TEXTURE_VERTEX           UINT32_C(0x0004)
#define BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER      UINT32_C(0x0008)
#define BGFX_CAPS_FORMAT_TEXTURE_FRAMEBUFFER_MSAA UINT32_C(0x0010)
#define BGFX_CAPS_FORMAT_TEXTURE_MSAA             UINT32_C(0x0020)

#define BGFX_INVALID_HANDLE               { UINT16_MAX }
#define BGFX_READBACK_MAX_SIDE            64

namespace bgfx
{
	struct Fatal { enum Enum { DebugCheck, InvalidShader, UnableToInitialize, UnableToCreateTexture, DeviceLost, Count }; };

	struct RendererType
	{
		enum Enum { Noop, Agc, Direct3D11, Direct3D12, Gnm, Metal, Nvn, OpenGLES, OpenGL, Vulkan, Count };
	};

	struct RenderFrame { enum Enum { NoContext, Render, Timeout, Exiting, Count }; };

	struct Attrib
	{
		enum Enum
		{
			Position, Normal, Tangent, Bitangent, Color0, Color1, Color2, Color3, Indices, Weight,
			TexCoord0, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6, TexCoord7,
			Count
		};
	};

	struct AttribType { enum Enum { Uint8, Uint10, Int16, Half, Float, Count }; };

	struct TextureFormat
	{
		enum Enum
		{
			BC1, BC2, BC3, ETC2, ASTC4x4,	// block-compressed
			Unknown,
			A8, R8, BGRA8, RGBA8, RGBA16F, RGBA32F, B5G6R5, BGR5A1, BGRA4,
			UnknownDepth,
			D16, D24, D24S8, D32F,
			Count
		};
	};

	struct UniformType { enum Enum { Sampler, End, Vec4, Mat3, Mat4, Count }; };
	struct ViewMode { enum Enum { Default, Sequential, DepthAscending, DepthDescending, Count }; };

	struct DynamicIndexBufferHandle  { uint16_t idx; };
	struct DynamicVertexBufferHandle { uint16_t idx; };
	struct FrameBufferHandle         { uint16_t idx; };
	struct IndexBufferHandle         { uint16_t idx; };
	struct ProgramHandle             { uint16_t idx; };
	struct ShaderHandle              { uint16_t idx; };
	struct TextureHandle             { uint16_t idx; };
	struct UniformHandle             { uint16_t idx; };
	struct VertexBufferHandle        { uint16_t idx; };
	struct VertexLayoutHandle        { uint16_t idx; };

	template <typename T> inline bool isValid(T handle) { return handle.idx != UINT16_MAX; }

	typedef uint16_t ViewId;
	typedef void (*ReleaseFn)(void* ptr, void* userData);

	// A block of bytes handed to a create or update call; the layer frees it (or calls the
	// release function of a reference) once the call has been carried out.
	struct Memory
	{
		uint8_t* data;
		uint32_t size;
	};

	// The twelve slots the layer calls back. fatal with a code other than DebugCheck is not
	// survivable; misuse of the layer is reported as DebugCheck and the call is refused.
	struct CallbackI
	{
		virtual ~CallbackI() = 0;
		virtual void     fatal(const char* filePath, uint16_t line, Fatal::Enum code, const char* str) = 0;
		virtual void     traceVargs(const char* filePath, uint16_t line, const char* format, va_list argList) = 0;
		virtual void     profilerBegin(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
		virtual void     profilerBeginLiteral(const char* name, uint32_t abgr, const char* filePath, uint16_t line) = 0;
		virtual void     profilerEnd() = 0;
		virtual uint32_t cacheReadSize(uint64_t id) = 0;
		virtual bool     cacheRead(uint64_t id, void* data, uint32_t size) = 0;
		virtual void     cacheWrite(uint64_t id, const void* data, uint32_t size) = 0;
		virtual void     screenShot(const char* filePath, uint32_t width, uint32_t height, uint32_t pitch,
		                            TextureFormat::Enum format, const void* data, uint32_t size, bool yflip) = 0;
		virtual void     captureBegin(uint32_t width, uint32_t height, uint32_t pitch, TextureFormat::Enum format, bool yflip) = 0;
		virtual void     captureEnd() = 0;
		virtual void     captureFrame(const void* data, uint32_t size) = 0;
	};
	inline CallbackI::~CallbackI() {}

	// A callback that answers the ten optional slots with nothing: no trace, no profiler, no
	// shader cache, no capture. The two slots that carry a decision, what a fatal report does
	// and where a screen shot goes, stay for the user to write.
	struct CallbackStub : public CallbackI
	{
		~CallbackStub() override = default;
		void     traceVargs(const char*, uint16_t, const char*, va_list) override {}
		void     profilerBegin(const char*, uint32_t, const char*, uint16_t) override {}
		void     profilerBeginLiteral(const char*, uint32_t, const char*, uint16_t) override {}
		void     profilerEnd() override {}
		uint32_t cacheReadSize(uint64_t) override { return 0; }
		bool     cacheRead(uint64_t, void*, uint32_t) override { return false; }
		void     cacheWrite(uint64_t, const void*, uint32_t) override {}
		void     captureBegin(uint32_t, uint32_t, uint32_t, TextureFormat::Enum, bool) override {}
		void     captureEnd() override {}
		void     captureFrame(const void*, uint32_t) override {}
	};

	struct PlatformData
	{
		void* ndt          = nullptr;
		void* nwh          = nullptr;	// SDL_Window* made with SDL_WINDOW_OPENGL; null: the layer makes a hidden one
		void* context      = nullptr;
		void* backBuffer   = nullptr;
		void* backBufferDS = nullptr;
	};

	struct Resolution
	{
		TextureFormat::Enum format = TextureFormat::RGBA8;
		uint32_t width             = 1280;
		uint32_t height            = 720;
		uint32_t reset             = BGFX_RESET_NONE;
		uint8_t  numBackBuffers    = 2;
		uint8_t  maxFrameLatency   = 0;
	};

	struct Init
	{
		struct Limits
		{
			uint16_t maxEncoders     = 1;
			uint32_t minResourceCbSize = 64 << 10;
			uint32_t transientVbSize = 6 << 20;	// bytes of transient vertex and instance memory per frame
			uint32_t transientIbSize = 2 << 20;	// bytes of transient index memory per frame
		};

		// Switches of this layer (also read from the environment, see init()).
		struct Options
		{
			bool forceCpuDecode  = false;	// K4_GFX_CPU_DECODE=1: decode BC1/2/3, ETC2, ASTC on the CPU
			bool forceDepthRemap = false;	// K4_GFX_NO_CLIP_CONTROL=1: zero-to-one depth without glClipControl
			uint32_t maxTextureSamplers = 0;	// K4_GFX_MAX_SAMPLERS=n: offer at most n samplers (0: what the driver reports)
			bool noGpuTimer      = false;	// K4_GFX_NO_GPU_TIMER=1: behave as a driver without GPU timer queries
		};

		RendererType::Enum type = RendererType::Count;	// any value: the layer renders with OpenGL
		uint16_t     vendorId   = 0;
		uint16_t     deviceId   = 0;
		uint64_t     capabilities = UINT64_MAX;
		bool         debug      = false;
		bool         profile    = false;
		PlatformData platformData;
		Resolution   resolution;
		Limits       limits;
		Options      options;
		CallbackI*   callback   = nullptr;
		void*        allocator  = nullptr;
	};

	struct Caps
	{
		struct GPU { uint16_t vendorId; uint16_t deviceId; };
		struct Limits
		{
			uint32_t maxDrawCalls, maxBlits, maxTextureSize, maxTextureLayers, maxViews, maxFrameBuffers,
			         maxFBAttachments, maxPrograms, maxShaders, maxTextures, maxTextureSamplers,
			         maxComputeBindings, maxVertexLayouts, maxVertexStreams, maxIndexBuffers,
			         maxVertexBuffers, maxDynamicIndexBuffers, maxDynamicVertexBuffers, maxUniforms,
			         maxOcclusionQueries, maxEncoders, minResourceCbSize, transientVbSize, transientIbSize;
		};

		RendererType::Enum rendererType;
		uint64_t supported;
		uint16_t vendorId;
		uint16_t deviceId;
		bool     homogeneousDepth;	// false: clip-space depth runs from 0 to 1
		bool     originBottomLeft;	// true: render targets are stored bottom row first
		uint8_t  numGPUs;
		GPU      gpu[4];
		Limits   limits;
		uint16_t formats[TextureFormat::Count];
		const char* vendorName;		// GL_VENDOR
		const char* deviceName;		// GL_RENDERER
		bool     softwareRasterizer;	// the renderer draws on the CPU (llvmpipe, softpipe, ...)
	};

	struct ViewStats
	{
		char     name[256];
		ViewId   view;
		int64_t  cpuTimeBegin, cpuTimeEnd, gpuTimeBegin, gpuTimeEnd;
		uint32_t gpuFrameNum;
		uint32_t numDraw;
	};

	struct EncoderStats { int64_t cpuTimeBegin, cpuTimeEnd; };

	struct Stats
	{
		int64_t  cpuTimeFrame, cpuTimeBegin, cpuTimeEnd, cpuTimerFreq;
		// With BGFX_DEBUG_PROFILER set and a driver timer: the frame's GPU time stamps and their
		// ticks per second (nanoseconds); all three 0 otherwise.
		int64_t  gpuTimeBegin, gpuTimeEnd, gpuTimerFreq;
		int64_t  waitRender, waitSubmit;
		uint32_t numDraw, numCompute, numBlit, maxGpuLatency;
		uint16_t numDynamicIndexBuffers, numDynamicVertexBuffers, numFrameBuffers, numIndexBuffers,
		         numOcclusionQueries, numPrograms, numShaders, numTextures, numUniforms, numVertexBuffers,
		         numVertexLayouts;
		int64_t  textureMemoryUsed, rtMemoryUsed;
		int32_t  transientVbUsed, transientIbUsed;
		uint32_t numPrims[5];
		int64_t  gpuMemoryMax, gpuMemoryUsed;
		uint16_t width, height, textWidth, textHeight;
		uint16_t numViews;
		ViewStats* viewStats;
		uint8_t  numEncoders;
		EncoderStats* encoderStats;
	};

	struct UniformInfo
	{
		char              name[256];
		UniformType::Enum type;
		uint16_t          num;
	};

	class VertexLayout
	{
	public:
		VertexLayout();
		VertexLayout& begin(RendererType::Enum renderer = RendererType::Noop);
		void          end();
		// num 1..4 components; normalized maps integers to 0..1; asInt keeps them integers in the shader.
		VertexLayout& add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized = false, bool asInt = false);
		VertexLayout& skip(uint8_t num);
		void          decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const;
		bool          has(Attrib::Enum attrib) const { return m_attributes[attrib] != UINT16_MAX; }
		uint16_t      getOffset(Attrib::Enum attrib) const { return m_offset[attrib]; }
		uint16_t      getStride() const { return m_stride; }

		uint32_t m_hash;
		uint16_t m_stride;
		uint16_t m_offset[Attrib::Count];
		uint16_t m_attributes[Attrib::Count];	// packed num/type/flags, UINT16_MAX when absent
	};

	struct TransientIndexBuffer
	{
		uint8_t*          data;
		uint32_t          size;
		uint32_t          startIndex;
		IndexBufferHandle handle;
		bool              isIndex16;
	};

	struct TransientVertexBuffer
	{
		uint8_t*           data;
		uint32_t           size;
		uint32_t           startVertex;
		uint16_t           stride;
		VertexBufferHandle handle;
		VertexLayoutHandle layoutHandle;
	};

	struct InstanceDataBuffer
	{
		uint8_t*           data;
		uint32_t           size;
		uint32_t           offset;
		uint32_t           num;
		uint16_t           stride;
		VertexBufferHandle handle;
	};

	// Draw recording. One thread at a time; the recorded draws run at frame().
	struct Encoder
	{
		void setState(uint64_t state, uint32_t rgba = 0);
		void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
		void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = UINT32_MAX);
		void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
		void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
		void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
		void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
		                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
		void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
		                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
		void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
		                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
		void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start = 0, uint32_t num = UINT32_MAX);
		void setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
		void touch(ViewId id);
		void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = BGFX_DISCARD_ALL);
		void discard(uint8_t flags = BGFX_DISCARD_ALL);
	};

	// ---- life cycle ---------------------------------------------------------------------------
	RenderFrame::Enum renderFrame(int32_t msecs = -1);	// always NoContext: rendering happens in frame()
	bool              init(const Init& init = {});
	void              shutdown();
	void              reset(uint32_t width, uint32_t height, uint32_t flags = BGFX_RESET_NONE,
	                        TextureFormat::Enum format = TextureFormat::Count);
	uint32_t          frame(bool capture = false);	// runs every view, presents; returns the frame number
	void              setDebug(uint32_t debug);
	const Caps*       getCaps();
	const Stats*      getStats();
	RendererType::Enum getRendererType();
	const char*       getRendererName(RendererType::Enum type);
	uint8_t           getSupportedRenderers(uint8_t max = 0, RendererType::Enum* enums = nullptr);
	Encoder*          begin(bool forThread = false);
	void              end(Encoder* encoder);

	void dbgTextClear(uint8_t attr = 0, bool small = false);
	void dbgTextPrintf(uint16_t x, uint16_t y, uint8_t attr, const char* format, ...)
#if defined(__GNUC__)
		__attribute__((format(printf, 4, 5)))
#endif
		;
	void dbgTextPrintfVargs(uint16_t x, uint16_t y, uint8_t attr, const char* format, va_list argList);
	void requestScreenShot(FrameBufferHandle handle, const char* filePath);	// invalid handle: the back buffer
	// This layer's own read-back of a small rectangle of a view's frame buffer (bgfx reads whole
	// textures): taken when the view's draws submitted so far have run, so a read placed between
	// two views sees the frame as it was between them. x, y count from the top-left in pixels of
	// the frame buffer; what lies outside it reads as depth 1 or colour 0. The values go into data
	// at the start of the next frame(), top row first: width x height floats (depth 0 to 1) or
	// 32-bit colours (B, G, R, A bytes); data must stay valid until then. Returns the number that
	// frame() returns once data holds them; 0 (nothing read) for a view beyond 255, an empty
	// rectangle or one wider or higher than BGFX_READBACK_MAX_SIDE, or no data. The view is touched.
	struct ReadBackFormat { enum Enum { Depth, Color, Count }; };
	uint32_t readFrameBufferRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height, ReadBackFormat::Enum format,
	                             void* data);
	void setPaletteColor(uint8_t index, uint32_t rgba);
	void setPaletteColor(uint8_t index, const float rgba[4]);
	void setPaletteColor(uint8_t index, float r, float g, float b, float a);

	// ---- memory -------------------------------------------------------------------------------
	const Memory* alloc(uint32_t size);
	const Memory* copy(const void* data, uint32_t size);
	const Memory* makeRef(const void* data, uint32_t size, ReleaseFn releaseFn = nullptr, void* userData = nullptr);

	// ---- views --------------------------------------------------------------------------------
	void setViewRect(ViewId id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
	void setViewScissor(ViewId id, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0, uint16_t height = 0);
	void setViewClear(ViewId id, uint16_t flags, uint32_t rgba = 0x000000ff, float depth = 1.0f, uint8_t stencil = 0);
	void setViewMode(ViewId id, ViewMode::Enum mode = ViewMode::Default);
	void setViewFrameBuffer(ViewId id, FrameBufferHandle handle);
	void setViewTransform(ViewId id, const void* view, const void* proj);
	void touch(ViewId id);

	// ---- encoder shortcuts (the default encoder) ----------------------------------------------
	void setState(uint64_t state, uint32_t rgba = 0);
	void setUniform(UniformHandle handle, const void* value, uint16_t num = 1);
	void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags = UINT32_MAX);
	void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
	void setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
	void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex = 0, uint32_t numIndices = UINT32_MAX);
	void setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
	                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
	void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
	                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
	void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex = 0, uint32_t numVertices = UINT32_MAX,
	                     VertexLayoutHandle layoutHandle = BGFX_INVALID_HANDLE);
	void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start = 0, uint32_t num = UINT32_MAX);
	void setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
	void submit(ViewId id, ProgramHandle program, uint32_t depth = 0, uint8_t flags = BGFX_DISCARD_ALL);
	void discard(uint8_t flags = BGFX_DISCARD_ALL);

	// ---- transient memory (per-frame arenas) --------------------------------------------------
	uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout);	// min(num, room)
	uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32 = false);
	uint32_t getAvailInstanceDataBuffer(uint32_t num, uint16_t stride);
	void     allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout);
	void     allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32 = false);
	void     allocInstanceDataBuffer(InstanceDataBuffer* idb, uint32_t num, uint16_t stride);
	bool     allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
	                               TransientIndexBuffer* tib, uint32_t numIndices, bool index32 = false);

	// ---- buffers ------------------------------------------------------------------------------
	VertexLayoutHandle        createVertexLayout(const VertexLayout& layout);
	void                      destroy(VertexLayoutHandle handle);
	IndexBufferHandle         createIndexBuffer(const Memory* mem, uint16_t flags = BGFX_BUFFER_NONE);
	void                      destroy(IndexBufferHandle handle);
	VertexBufferHandle        createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags = BGFX_BUFFER_NONE);
	void                      destroy(VertexBufferHandle handle);
	DynamicIndexBufferHandle  createDynamicIndexBuffer(uint32_t num, uint16_t flags = BGFX_BUFFER_NONE);
	DynamicIndexBufferHandle  createDynamicIndexBuffer(const Memory* mem, uint16_t flags = BGFX_BUFFER_NONE);
	void                      update(DynamicIndexBufferHandle handle, uint32_t startIndex, const Memory* mem);
	void                      destroy(DynamicIndexBufferHandle handle);
	DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t flags = BGFX_BUFFER_NONE);
	DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t flags = BGFX_BUFFER_NONE);
	void                      update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem);
	void                      destroy(DynamicVertexBufferHandle handle);

	// ---- shaders, programs, uniforms ----------------------------------------------------------
	// A shader is GLSL 330 text; its stage is the argument position it takes in createProgram.
	ShaderHandle  createShader(const Memory* mem);
	void          setName(ShaderHandle handle, const char* name, int32_t len = INT32_MAX);
	void          destroy(ShaderHandle handle);
	ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders = false);
	void          destroy(ProgramHandle handle);
	// Uniforms bind to shader variables of the same name; a sampler to the texture unit of its stage.
	UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num = 1);
	void          getUniformInfo(UniformHandle handle, UniformInfo& info);
	void          destroy(UniformHandle handle);

	// ---- textures and frame buffers -----------------------------------------------------------
	bool          isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t flags);
	// mem holds level 0 (and the whole chain when hasMips) top row first; null leaves it undefined.
	TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
	                              uint64_t flags = BGFX_SAMPLER_NONE, const Memory* mem = nullptr);
	// pitch UINT16_MAX: rows are tightly packed. Compressed formats take whole 4x4 blocks.
	void          updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width,
	                              uint16_t height, const Memory* mem, uint16_t pitch = UINT16_MAX);
	void          setName(TextureHandle handle, const char* name, int32_t len = INT32_MAX);
	void          destroy(TextureHandle handle);
	FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures = false);
	TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment = 0);
	// The frame buffer is drawn anew in every frame before anything samples it (a pass's
	// intermediate target), so a frame whose pixels nobody reads may leave it undrawn.
	void          setFrameBufferRedrawnEachFrame(FrameBufferHandle handle, bool redrawn);
	void          destroy(FrameBufferHandle handle);
}
