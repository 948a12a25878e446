#pragma once
// The OpenGL 3.3 core renderer behind IGfxRenderer: the SDL window and context, the GL object of
// every handle (arrays by slot beside the front end's handle tables), the GL state cache, the back
// buffer, the debug text, read-backs and screen shots. Only the owning thread enters it.
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxGL.h"

#include <functional>
#include <unordered_map>

namespace gfx
{
	struct SBufferGL      { GLuint m_uGL = 0; };
	struct SShaderGL      { GLuint m_uVS = 0, m_uFS = 0; };	// a shader handle may serve either stage
	struct SProgramUniform { uint16_t m_wUniform; GLint m_iLoc; GLint m_iSize; uint32_t m_uVersion; };
	struct SProgramGL
	{
		GLuint   m_uGL = 0;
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
	struct STextureGL
	{
		GLuint   m_uGL = 0;		// sampled texture (resolve target of an MSAA target)
		GLuint   m_uRB = 0;		// multisampled or write-only render buffer
		uint8_t  m_bySamples = 0;
	};
	struct SFrameBufferGL
	{
		GLuint   m_uFBO = 0, m_uResolveFBO = 0;
		bool     m_bMSAA = false;
	};

	// The GL objects of one handle kind by slot, made a chunk at a time at the first use of a slot
	// in it (the owning thread only): a run pays for the slots its handles reach.
	template <typename T>
	class TSlotArray
	{
	public:
		T& operator[](uint32_t uSlot)
		{
			std::unique_ptr<T[]>& rpkChunk = m_apkChunks[uSlot / kChunkSlots];
			if (!rpkChunk)
				rpkChunk.reset(new T[kChunkSlots]);
			return rpkChunk[uSlot % kChunkSlots];
		}
		T* Find(uint32_t uSlot) { T* pk = m_apkChunks[uSlot / kChunkSlots].get(); return pk ? pk + uSlot % kChunkSlots : nullptr; }	// null: never used

	private:
		static constexpr uint32_t kChunkSlots = 64;
		std::unique_ptr<T[]> m_apkChunks[(0xFFF + kChunkSlots) / kChunkSlots];	// every 12-bit slot
	};

	// A read-back on its way: copied into a pixel pack buffer, mapped at the next frame.
	struct SReadInFlight { SRectRead m_kRead; GLuint m_uPBO = 0; };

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

	class CGfxRendererGL final : public IGfxRenderer
	{
	public:
		explicit CGfxRendererGL(CGfxDevice& rkDevice);
		~CGfxRendererGL() override = default;

		// IGfxRenderer
		bool Init(const bgfx::Init& c_rkInit, bgfx::Caps& rkCaps) override;	// GfxRendererGL.cpp
		void Shutdown() override;
		void Reset() override;
		bool CreateTexture(uint16_t h, const bgfx::Memory* c_pkMem) override;	// GfxRendererGLResources.cpp
		void UpdateTexture(uint16_t h, uint8_t mip, uint16_t x, uint16_t y, uint16_t w, uint16_t hgt,
		                   const bgfx::Memory* c_pkMem, uint16_t pitch) override;
		void DestroyTexture(uint16_t h) override;
		void CreateBuffer(EBufferKind eKind, uint16_t h, uint32_t uSize, const bgfx::Memory* c_pkMem) override;
		void UpdateBuffer(EBufferKind eKind, uint16_t h, uint32_t uOffset, const bgfx::Memory* c_pkMem) override;
		void DestroyBuffer(EBufferKind eKind, uint16_t h) override;
		bool CreateProgram(uint16_t h) override;
		void DestroyProgram(uint16_t h) override;
		void DestroyShader(uint16_t h) override;
		bool CreateFrameBuffer(uint16_t h) override;
		void DestroyFrameBuffer(uint16_t h) override;
		void Submit(const SRenderFrame& c_rkFrame) override;	// GfxRendererGLFrame.cpp

	private:
		// GfxRendererGL.cpp
		void   CreateBackBuffer();
		void   DestroyBackBuffer();
		void   EnsureBackBuffer();	// made when a reset (or the start) left none
		// GfxRendererGLResources.cpp
		void   ResolveProgramUniforms(SProgramGL& rkProg);
		GLuint SamplerFor(uint32_t dwFlags);
		// GfxRendererGLFrame.cpp
		bool   CreateInternalPrograms();
		void   ExecuteFrame(const SRenderFrame& c_rkFrame);
		void   ExecuteDraw(const SDraw& kDraw, const SView& kView, const SRenderFrame& c_rkFrame);
		// What a draw reads, once its ranges are checked.
		struct SDrawGeometry
		{
			const bgfx::VertexLayout* m_pkLayout   = nullptr;
			GLuint                    m_uVBO       = 0;
			uint32_t                  m_uVerts     = 0;
			GLuint                    m_uIBO       = 0;
			uint32_t                  m_uIndexSize = 2;
			uint32_t                  m_uIndices   = 0;
		};
		// The area a frame's read-backs take: left, top, right, bottom in one size of target.
		struct SReadArea
		{
			int      m_aiArea[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
			uint16_t m_wW        = 0;
			uint16_t m_wH        = 0;
			bool     m_bOneSize  = true;	// false: reads of targets of two sizes
		};
		bool      ResolveDrawGeometry(const SDraw& kDraw, const SRenderFrame& c_rkFrame, SDrawGeometry& rkGeo);
		void      BindProgram(SProgramGL& rkProg, const SView& kView);
		void      BindDrawTextures(const SDraw& kDraw, SProgramGL& rkProg);
		void      BindVertexInputs(const SDraw& kDraw, const SProgramGL& c_rkProg, const SDrawGeometry& c_rkGeo);
		void      IssueDraw(const SDraw& kDraw, const SDrawGeometry& c_rkGeo, const SRenderFrame& c_rkFrame);
		void      StartFrameStreams(const SRenderFrame& c_rkFrame);
		SReadArea ReadArea(const SRenderFrame& c_rkFrame);
		void      ApplyUniformSets(const SRenderFrame& c_rkFrame, uint32_t uBegin, uint32_t uEnd);
		void      ClearView(const SView& kView, const std::function<void(GLint, GLint, GLint, GLint)>& fnScissor, GLint iX, GLint iY, GLint iW,
		                    GLint iH);
		void      ResolveMultisample(uint16_t wFB);
		void   ApplyState(uint64_t ulState, uint32_t dwRGBA);
		void   BindFrameBuffer(uint16_t wFB, uint16_t& rwW, uint16_t& rwH);
		void   FrameBufferSize(uint16_t wFB, uint16_t& rwW, uint16_t& rwH);	// what BindFrameBuffer binds
		void   DrawDebugText(const SRenderFrame& c_rkFrame);
		void   CaptureScreenShots(const SRenderFrame& c_rkFrame);
		void   ExecuteReads(const SRenderFrame& c_rkFrame, uint16_t wView, uint16_t wFB, uint16_t wW, uint16_t wH);	// the reads of a view, after its draws
		void   DeliverReads();	// the previous frame's reads into their callers' memory
		void   DestroyReads();
		GLuint TimerQuery(size_t uIndex);	// the index-th query object of the frame, made on first use
		void   ReadViewTimes(const SRenderFrame& c_rkFrame, size_t uQueries);	// waits for the frame's GPU time stamps

		CGfxDevice&            m_rkDevice;	// the front end: handle tables, size, palette, errors

		void*                  m_pvWindow = nullptr;	// SDL_Window*
		void*                  m_pvContext = nullptr;	// SDL_GLContext
		bool                   m_bOwnWindow = false;
		bool                   m_bVsync = false;	// the swap interval set
		bool                   m_bClipControl = false;
		bool                   m_bDepthRemap = false;
		bool                   m_bAniso = false;
		float                  m_fMaxAniso = 1.0f;
		std::string            m_strVendor, m_strRenderer;

		TSlotArray<SBufferGL>      m_akBuffers[BUFFER_KIND_COUNT];
		TSlotArray<SShaderGL>      m_kShaders;
		TSlotArray<SProgramGL>     m_kPrograms;
		TSlotArray<STextureGL>     m_kTextures;
		TSlotArray<SFrameBufferGL> m_kFrameBuffers;
		SBufferGL&      Buffer(EBufferKind eKind, uint16_t h) { return m_akBuffers[eKind][h & 0xFFF]; }
		SProgramGL&     Program(uint16_t h) { return m_kPrograms[h & 0xFFF]; }
		STextureGL&     Texture(uint16_t h) { return m_kTextures[h & 0xFFF]; }
		SFrameBufferGL& FrameBuffer(uint16_t h) { return m_kFrameBuffers[h & 0xFFF]; }
		SShaderGL&      Shader(uint16_t h) { return m_kShaders[h & 0xFFF]; }

		GLuint                 m_uTvbGL = 0, m_uTibGL = 0, m_uVAO = 0;
		SGLCache               m_kGL;
		uint32_t               m_uEnabledAttribs = 0, m_uDivisorAttribs = 0;
		std::unordered_map<uint32_t, GLuint> m_mapSamplers;
		uint32_t               m_uSamplerPaletteVersion = 0;

		// back buffer: our frame buffer object, resolved and blitted to the window at present
		GLuint                 m_uBackFBO = 0, m_uBackColor = 0, m_uBackDepth = 0;
		GLuint                 m_uResolveFBO = 0, m_uResolveColor = 0;
		uint32_t               m_uBackSamples = 0;
		bool                   m_bBackBufferStale = false;	// to be made before the next frame draws

		// debug text
		GLuint                 m_uFontTex = 0, m_uTextProgram = 0, m_uTextVBO = 0;
		GLint                  m_iTextScaleLoc = -1;
		bool                   m_bTextProgramTried = false;	// made at the first text, once

		// rectangle read-backs: a single-sampled copy target, the reads of the last frame on
		// their way, the pack buffers free for the next ones
		GLuint                 m_uReadFBO = 0, m_uReadColor = 0, m_uReadDepth = 0;
		std::vector<SReadInFlight> m_vecReadsInFlight;
		std::vector<GLuint>    m_vecFreePBOs;

		// GPU time stamps around each view run while the profiler asks for them: two queries per
		// view, kept from frame to frame; none when the driver's timestamp counter has no bits.
		bool                   m_bTimerQueries = false;
		std::vector<GLuint>    m_vecTimerQueries;

		// K4_GFX_DRAW_READ_FRAMES_ONLY=1: a frame that takes no screen shot and reads nothing back
		// runs every command as usual, but its back buffer is neither cleared nor drawn into, so
		// that a software rasteriser spends nothing on pictures nobody looks at (the test runs);
		// m_bViewUnread: the view being run is such a back buffer view.
		bool                   m_bUnreadNotDrawn = false;
		bool                   m_bViewUnread = false;
	};
}
