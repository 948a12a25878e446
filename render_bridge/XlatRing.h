#pragma once
// The translation ring: a single-producer, single-consumer ring of slots between the main thread
// (the front end records) and the translation worker (the translator executes, in order). A draw
// slot holds the recorded draw with its state frozen into the frame arena: arena references, the
// buffers and textures it uses (stamped, so that their release waits for the worker), and only
// memory that its owner keeps to the frame end (marked effect vertices and instance records).
#include "render_bridge/BgfxFrameArena.h"
#include "render_bridge/XlatDrawCommand.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Bgfx
{
	struct SXlatSlotDraw
	{
		int32_t       iKind;
		int32_t       ePrimType;
		uint32_t      uPrimCount;
		uint32_t      uStartVertex;
		uint32_t      uBaseVertex;
		uint32_t      uNumVertices;
		uint32_t      uStartIndex;
		uint32_t      uMinVertexIndex;
		TArenaRef     uVertexData;			// copied user vertices
		const void*   c_pvFrameVertices;	// marked effect vertices, alive to the frame end (not copied)
		uint32_t      uVertexStride;
		TArenaRef     uIndexData;			// copied user indices
		bool          bSharedQuadIndices;	// the indices are the bridge's own constant quad list
		uint32_t      eIndexFormat;
		TArenaRef     uRenderStates;
		TArenaRef     auStageStates[3];
		TArenaRef     auSamplerStates[2];
		SBgfxTexture* apTextures[2];
		TArenaRef     uWorld, uView, uProjection;
		TArenaRef     auTexMatrices[2];
		TArenaRef     uMaterial;
		TArenaRef     uLights;
		TArenaRef     uLightEnables;
		uint32_t      uLightCount;
		uint32_t      dwFVF;
		SBgfxBuffer*  pStreamBuffer;
		uint32_t      uStreamStride;
		SBgfxBuffer*  pIndexBuffer;
		SBgfxViewport viewport;
		TArenaRef     uSkinData;
		uint32_t      uBoneCount;
		const void*   c_pvFrameInstances;	// effect instance records, alive to the frame end
		uint32_t      uInstanceCount;
		uint32_t      auVersions[6];
		uint32_t      uVersionEpoch;		// the epoch of auVersions (moves on when the versions wrap)
		bool          bCopyMisfit;			// user data or a copy-on-record range did not fit: a "buffer" skip
		bool          bConverted;			// a copy-on-record buffer draw became a user-pointer draw
	};

	enum EXlatSlotKind : uint8_t
	{
		XLAT_SLOT_DRAW, XLAT_SLOT_PUSH_TARGET, XLAT_SLOT_POP_TARGET, XLAT_SLOT_CLEAR, XLAT_SLOT_PUSH_REGION, XLAT_SLOT_POP_REGION,
		XLAT_SLOT_RECT_READ, XLAT_SLOT_WORLD_SCREEN_BEGIN, XLAT_SLOT_WORLD_SCREEN_END
	};

	struct SXlatRingSlot
	{
		uint8_t       bKind;
		SXlatSlotDraw kDraw;
		TArenaRef     uPassRecord;		// the terrain pass record copy, or 0
		uint16_t      wTarget;			// 0xFFFF: the pushed target has no frame buffer
		uint8_t       bTargetNoAlpha;
		uint16_t      wClearFlags;		// 1 colour, 2 depth, 4 stencil
		uint32_t      dwClearRGBA;
		float         fClearDepth;
		SBgfxViewport kClearViewport;	// also the target's whole viewport for a read that opens a view
		int32_t       iRegion;
		int32_t       iReadRecord;		// the read record of a rectangle read
	};

	// The ring's counts and the worker. The produced count is the main thread's; the published
	// count is written by the main thread and read by the worker; the consumed count is written by
	// whichever thread holds the consumer word. The worker executes slots in runs of at most
	// CONSUMER_RUN under that word; a main thread that waits for the worker takes the word when the
	// worker is between runs (or not running at all) and executes the slots it waits for itself, in
	// the same order: a wait never costs more than the translation it waits for.
	class CXlatRing
	{
	public:
		enum { SLOTS = 32768, PUBLISH_BATCH = 64, CONSUMER_RUN = 64, SPIN_ROUNDS = 256 };
		SXlatRingSlot*        m_pkSlots = nullptr;	// allocated when the worker starts
		uint64_t              m_qwProduced = 0;
		std::atomic<uint64_t> m_qwPublished{0};
		std::atomic<uint64_t> m_qwConsumed{0};
		std::atomic<uint32_t> m_uConsumer{0};		// 1 while a thread executes slots
		std::atomic<uint32_t> m_uConsumerWaiters{0};	// threads asleep on the consumer word
		std::atomic<bool>     m_bWorkerWaiting{false};
		std::atomic<bool>     m_bStop{false};
		std::mutex            m_kMutex;
		std::condition_variable m_kWake;
		std::thread           m_kThread;
		bool                  m_bOn = false;
		// Waits of the main thread (statistics).
		uint32_t              m_uSlotWaits = 0;
		double                m_dSlotWaitMs = 0.0;
		uint32_t              m_uSpaceWaits = 0;
		uint64_t              m_qwMainExecuted = 0;	// slots the main thread executed while it waited (statistics, tests)
	};

	// The part of Bgfx::EnqueueDraw on the main thread: the command's state frozen into the arena
	// through the channels, user data copied (unless kept), copy-on-record buffer draws converted.
	void FreezeDraw(const SXlatDrawCommand& c_rkCommand, bool bKeepVertexPointer, uint32_t uEpoch, SXlatSlotDraw* pkOut);
	// The draw of a slot with its references turned back into pointers (the translating side).
	void ResolveSlotDraw(const SXlatSlotDraw& c_rkDraw, const CFrameArena& c_rkArena, SXlatDrawCommand* pkOut);
	uint32_t VertexCountOf(int32_t ePrimType, uint32_t uPrimCount);	// point list n, line list 2n, strip n+1, ...
}
