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
	// What a draw reads of the state cache's blocks, transforms, material, lights, vertex format
	// and viewport, as frame-arena references, and the epoch of the draw's versions. The front end
	// interns it once in the frame arena and a slot names it by one reference: the draws that
	// follow with the same state share it. The six state blocks' versions stay in the slot: they
	// move with every change of a block, where the copies alternate between a few. The front end
	// keeps the last record by the versions it was made of: a draw with the last draw's versions
	// names it again without a comparison.
	struct SXlatSlotState
	{
		TArenaRef     uRenderStates;
		TArenaRef     auStageStates[3];
		TArenaRef     auSamplerStates[2];
		TArenaRef     uWorld, uView, uProjection;
		TArenaRef     auTexMatrices[2];
		TArenaRef     uMaterial;
		TArenaRef     uLights;
		TArenaRef     uLightEnables;
		uint32_t      uLightCount;
		uint32_t      dwFVF;
		SBgfxViewport viewport;
		uint32_t      uVersionEpoch;		// the epoch of the versions (moves on when they wrap)
	};
	static_assert(sizeof(SXlatSlotState) == 92, "the interned state is compared whole, without padding");

	// What only some draws carry, in the frame arena beside the slot: memory that its owner keeps
	// to the frame end (marked effect vertices, effect instance records) and the terrain pass.
	struct SXlatSlotExtra
	{
		const void*   c_pvFrameVertices;	// marked effect vertices (not copied), or null
		const void*   c_pvFrameInstances;	// effect instance records, or null
		uint32_t      uInstanceCount;
		TArenaRef     uPassRecord;			// the terrain pass record copy, or 0
		uint32_t      uVertexProgram;		// EXlatVertexProgram
		TArenaRef     uVertexConstants;		// the copy of its registers, or 0
	};

	// The draw of a slot: with the slot's kind two cache lines (the versions of the six state
	// blocks; the other blocks are named by the interned record alone).
	struct SXlatSlotDraw
	{
		SBgfxTexture* apTextures[2];
		SBgfxBuffer*  pStreamBuffer;
		SBgfxBuffer*  pIndexBuffer;
		uint32_t      uPrimCount;
		uint32_t      uStartVertex;
		uint32_t      uBaseVertex;
		uint32_t      uNumVertices;
		uint32_t      uStartIndex;
		uint32_t      uMinVertexIndex;
		TArenaRef     uState;				// the interned SXlatSlotState
		TArenaRef     uVertexData;			// copied user vertices
		TArenaRef     uIndexData;			// copied user indices
		TArenaRef     uSkinData;
		TArenaRef     uExtra;				// SXlatSlotExtra, or 0: none of it
		uint32_t      uVertexStride;
		uint32_t      uStreamStride;
		uint32_t      uBoneCount;
		int32_t       ePrimType;
		uint32_t      auVersions[6];		// of the six state blocks (XLAT_VERSION_RENDER_STATES to the second sampler)
		int8_t        iKind;
		bool          bIndex32 : 1;			// D3DFMT_INDEX32 (else the indices are 16-bit)
		bool          bSharedQuadIndices : 1;	// the indices are the bridge's own constant quad list
		bool          bCopyMisfit : 1;		// user data or a copy-on-record range did not fit: a "buffer" skip
		bool          bConverted : 1;		// a copy-on-record buffer draw became a user-pointer draw
	};

	enum EXlatSlotKind : uint8_t
	{
		XLAT_SLOT_DRAW, XLAT_SLOT_PUSH_TARGET, XLAT_SLOT_POP_TARGET, XLAT_SLOT_CLEAR, XLAT_SLOT_PUSH_REGION, XLAT_SLOT_POP_REGION,
		XLAT_SLOT_RECT_READ, XLAT_SLOT_WORLD_SCREEN_BEGIN, XLAT_SLOT_WORLD_SCREEN_END
	};

	// What the slots other than draws carry.
	struct SXlatSlotOperation
	{
		uint16_t      wTarget;			// 0xFFFF: the pushed target has no frame buffer
		uint8_t       bTargetNoAlpha;
		uint16_t      wClearFlags;		// 1 colour, 2 depth, 4 stencil
		uint32_t      dwClearRGBA;
		float         fClearDepth;
		SBgfxViewport kClearViewport;	// also the target's whole viewport for a read that opens a view
		int32_t       iRegion;
		int32_t       iReadRecord;		// the read record of a rectangle read
	};

	// Whole cache lines: a draw writes one slot of its own, never a line the worker is reading.
	struct alignas(64) SXlatRingSlot
	{
		union
		{
			SXlatSlotDraw      kDraw;
			SXlatSlotOperation kOp;
		};
		uint8_t       bKind;
	};
	static_assert(sizeof(void*) != 8 || sizeof(SXlatRingSlot) == 128, "a ring slot is two cache lines");

	// The ring's counts and the worker. The produced count is the main thread's; the published
	// count is written by the main thread and read by the worker; the consumed count is written by
	// whichever thread holds the consumer word. Each side's words sit on cache lines of their own,
	// so that the worker's count of every executed slot never takes a line the main thread writes.
	// The worker executes slots in runs of at most CONSUMER_RUN under that word; a main thread that
	// waits for the worker takes the word when the worker is between runs (or not running at all)
	// and executes the slots it waits for itself, in the same order: a wait never costs more than
	// the translation it waits for.
	class CXlatRing
	{
	public:
		enum { SLOTS = 32768, PUBLISH_BATCH = 64, CONSUMER_RUN = 64, SPIN_ROUNDS = 256 };
		// Read by both, written only when the worker starts or stops.
		alignas(64) SXlatRingSlot* m_pkSlots = nullptr;	// allocated when the worker starts
		bool                  m_bOn = false;
		// The main thread's line.
		alignas(64) uint64_t  m_qwProduced = 0;
		uint64_t              m_qwPublishedOwn = 0;	// the main thread's copy of the published count
		uint64_t              m_qwConsumedSeen = 0;	// the consumed count as the main thread last read it
		// Waits of the main thread (statistics).
		uint32_t              m_uSlotWaits = 0;
		double                m_dSlotWaitMs = 0.0;
		uint32_t              m_uSpaceWaits = 0;
		uint64_t              m_qwMainExecuted = 0;	// slots the main thread executed while it waited (statistics, tests)
		// Written by the main thread, read by the worker.
		alignas(64) std::atomic<uint64_t> m_qwPublished{0};
		std::atomic<bool>     m_bStop{false};
		// Written by the worker (and by the main thread only while it holds the consumer word or waits).
		alignas(64) std::atomic<uint64_t> m_qwConsumed{0};
		std::atomic<uint32_t> m_uConsumer{0};		// 1 while a thread executes slots
		std::atomic<uint32_t> m_uConsumerWaiters{0};	// threads asleep on the consumer word
		std::atomic<bool>     m_bWorkerWaiting{false};
		alignas(64) std::mutex m_kMutex;
		std::condition_variable m_kWake;
		std::thread           m_kThread;
	};

	// The part of Bgfx::EnqueueDraw on the main thread: the command's state frozen into the arena
	// through the channels and interned (the state record of the draw before is reused while it
	// holds), user data copied (unless kept), copy-on-record buffer draws converted. The versions
	// are the command's as the version watch observed them.
	void FreezeDraw(const SXlatDrawCommand& c_rkCommand, bool bKeepVertexPointer, const SObservedVersions& c_rkVersions, SXlatSlotDraw* pkOut);
	// The slot's extra, allocated (cleared) in the arena at the first call; null when the arena is exhausted.
	SXlatSlotExtra* SlotExtra(CFrameArena& rkArena, SXlatSlotDraw* pkDraw);
	// The draw of a slot with its references turned back into pointers (the translating side).
	void ResolveSlotDraw(const SXlatSlotDraw& c_rkDraw, const CFrameArena& c_rkArena, SXlatDrawCommand* pkOut);
	uint32_t VertexCountOf(int32_t ePrimType, uint32_t uPrimCount);	// point list n, line list 2n, strip n+1, ...
}
