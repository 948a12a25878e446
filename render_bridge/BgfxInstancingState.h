#pragma once
// The translating side's instancing state: the skin instance texture and its staging array, the
// open skin batch, the uniform recorder, the fast path's saved draw, the terrain batch's
// resources; and the steps the translator calls. Bridge files only.
#include "platform/gfx/bgfx.h"
#include "render_bridge/BgfxInstancing.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/XlatDrawCommand.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Bgfx
{
	class CPartTimer;

	enum
	{
		INST_TEX_WIDTH = 2048, INST_TEX_HEIGHT = 512, INST_TEX_TEXELS = INST_TEX_WIDTH * INST_TEX_HEIGHT,
		INST_SAMPLER_FLAGS = 0x56A,	// point sampling, clamped on every axis
		SKIN_PALETTE_BONES = 128,	// the most bones the palette programs carry
		SKIN_TEXTURE_BONES = 256,	// the most a draw may carry through the instance texture
	};

	// The geometry a batch draws, as the kind 2 binding made it.
	struct SSkinBinding
	{
		uint16_t wVB = 0xFFFF, wLayout = 0xFFFF, wIB = 0xFFFF;
		uint32_t uFirstVertex = 0, uNumVertices = 0, uFirstIndex = 0, uNumIndices = 0;
	};

	// Compared byte for byte: made zero-filled, padding included.
	struct SSkinBatchKey
	{
		const void* c_pvVB;
		const void* c_pvIB;
		uint32_t    uBaseVertex, uStartIndex, uPrimCount, uNumVertices;
		int32_t     iVertex, iFragment;
		uint16_t    awTex[2];
		uint32_t    adwSamplerFlags[2];
		uint64_t    qwState;
		uint32_t    dwRGBA;
	};

	struct SRecordedUniform
	{
		bool     bSet = false;
		bool     bEqualToBatch = false;
		uint16_t wCount = 0;
		std::vector<uint8_t> vecBytes;
	};
	struct SBatchUniform { uint16_t wHandle; uint16_t wCount; std::vector<uint8_t> vecBytes; };

	// Everything a fast-path draw must share with the last draw added to the batch (the world
	// matrix aside).
	struct SSkinFastPath
	{
		bool        bValid = false;
		SXlatDrawCommand kCommand{};	// pointers only compared, never followed
		bool        abSamples[2] = {};
		uint16_t    awTexHandles[2] = {};
		uint32_t    uVertexSize = 0;
		int         iVertex = 0;
		uint32_t    adwRS[256], adwStage[2][128], dwStage2ColorOp = 0, adwSampler[2][128];
		float       afView[16], afProj[16], aafTex[2][16];
		bool        bView = false, bProj = false, abTex[2] = {};
		uint8_t     abyMaterial[68];
		bool        bMaterial = false;
		std::vector<uint8_t> vecLights, vecEnables;
	};

	struct SSkinInstancing
	{
		bool        bPossible = false;		// the layer samples RGBA32F textures in vertex programs
		bool        bEnabled = false;		// possible and not switched off
		int         iDebug = 0;				// K4_BGFX_INSTDEBUG
		bool        bSkinDirect = true;		// K4_SKIN_DIRECT (never makes a draw direct here)
		bgfx::TextureHandle hTexture = BGFX_INVALID_HANDLE;	// made with the first skinned draw
		bool        bTextureTried = false;
		std::atomic<bool> bTextureFailed{false};	// read by the main thread's question
		std::unique_ptr<float[]> pfStaging;	// one texture of texels; the layer reads it at frame end
		uint32_t    uCursor = 0;			// texels written this frame
		// The open batch.
		bool        bOpen = false;
		bgfx::ViewId uView = 0;
		bgfx::ProgramHandle hProgram = BGFX_INVALID_HANDLE;
		SSkinBatchKey kKey{};
		SSkinBinding kBinding;
		std::vector<float> vecOffsets;		// base texel of each instance
		std::vector<SBatchUniform> vecBatchUniforms;
		bool        bSnapshot = false;
		// The recorder.
		bool        bRecording = false;
		bool        bRecordDiffers = false;
		std::vector<SRecordedUniform> vecRecorded;	// by uniform handle
		std::vector<uint16_t> vecRecordedHandles;	// set in this draw, in order
		float       aafSlots[3][16];		// u_mvp, u_worldView, u_normalMtx of this draw
		bool        abSlotSet[3] = {};
		// The previous skinned draw's geometry (for direct drawing).
		SSkinBatchKey kLastGeometry{};
		SSkinFastPath kFast;
		SInstancingCounters kFrame{}, kLast{};
		SLayoutEntry akLayouts[2];			// the skinned layouts, one and two texture sets
	};

	struct STerrainBatch
	{
		bool        bEnabled = false;
		bgfx::UniformHandle hParams = BGFX_INVALID_HANDLE, hMatrices = BGFX_INVALID_HANDLE, hFit = BGFX_INVALID_HANDLE;
		bgfx::UniformHandle ahSamplers[14];
		bgfx::TextureHandle hBlack = BGFX_INVALID_HANDLE, hWhite = BGFX_INVALID_HANDLE;
		bgfx::ShaderHandle  hVertex = BGFX_INVALID_HANDLE, hFragment = BGFX_INVALID_HANDLE;
		bgfx::ProgramHandle hProgram = BGFX_INVALID_HANDLE;	// the generic program, made with the first draw that takes it
		bool                bVertexTried = false, bProgramTried = false;
		// The programs by key, each made with the first draw of its key (an invalid program:
		// its making failed, the draw takes the generic one).
		struct SKeyed
		{
			uint32_t            uKey;
			bgfx::ShaderHandle  hFragment;
			bgfx::ProgramHandle hProgram;
		};
		std::vector<SKeyed> vecKeyed;
		bool                bKeyedDraw = false;	// the last program asked for was made for its key
		STerrainBatch() { for (auto& h : ahSamplers) h = BGFX_INVALID_HANDLE; }
	};

	struct SInstancingState
	{
		SSkinInstancing kSkin;
		STerrainBatch   kTerrain;
	};

	// ---- skin instancing (BgfxSkinInstancing.cpp) ----
	void InitSkinInstancing();
	void ShutdownSkinInstancing();
	void CancelSkinRecording();		// a failed draw leaves recording off
	const SLayoutEntry& GetSkinLayout(bool bTwoSets);	// made on first use
	void RecordUniform(bgfx::UniformHandle h, const void* c_pvValues, uint16_t wCount, uint32_t uElementSize, uint16_t wDeclared);
	bool TryAppendSkinBatch(const SXlatDrawCommand& c_rkCommand);	// the fast path, before any other work
	void FlushSkinBatch();
	void UploadInstanceTexels();
	void EndFrameInstancing();		// frame end: flush, upload the texels, move the counters
	SInstancingCounters& InstancingFrameCounters();

	// The translator's decisions for a skinned draw, in the order of its steps.
	struct SSkinDraw
	{
		bool     bSkinned = false;
		bool     bRecording = false;		// recorded for batching
		bool     bViaTexture = false;		// bones through the instance texture (else the palette)
		int      iVertex = 0;
	};
	// Whether the draw is skinned and which program it takes; iVertex in and out.
	void DecideSkinning(const SXlatDrawCommand& c, int iFragment, int* piVertex, SSkinDraw* pkOut);
	// Bones and batching of a skinned draw. Returns -1 to submit normally, 1 when taken into a batch,
	// or a skip reason.
	int  FinishSkinnedDraw(const SXlatDrawCommand& c, const SSkinDraw& s, int iFragment, const bgfx::TextureHandle* c_pahTex,
	                       uint64_t qwState, uint32_t dwRGBA, uint32_t uIndexCount, uint32_t uVertexSize, const bool* c_pabSamples,
	                       CPartTimer* pkTimer);
	bool TwoTextureSets(const SXlatDrawCommand& c);	// the skinned stream carries two texture sets
	bool DidRecordedUniformsDiffer();	// the last recorded draw set a uniform unlike its batch's
	void ForgetUniformUploadKeys();	// uniforms recorded, not sent: the version-keyed upload caches no longer hold

	// The layer's instance-data room for uNum records of wStride bytes; tests may give a source of
	// their own (a layer that answers more than was asked, say).
	using TInstanceSpace = uint32_t (*)(uint32_t uNum, uint16_t wStride);
	void     SetInstanceSpaceSource(TInstanceSpace pfnSpace);
	uint32_t AvailableInstanceSpace(uint32_t uNum, uint16_t wStride);

	// ---- effect mesh instancing (BgfxEffectInstancing.cpp) ----
	inline constexpr uint16_t kEffectInstanceBytes = 48;
	// The most records one draw may carry: a count beyond it is a corrupt count ("buffer" skip).
	inline constexpr uint64_t kMaxEffectInstanceBytes = uint64_t(64) << 20;
	bool IsEffectProgramReady();
	bool SubmitEffectInstances(const SXlatDrawCommand& c, bgfx::ProgramHandle hProgram);	// false: nothing drawn

	// ---- terrain batch (BgfxTerrain.cpp) ----
	void InitTerrainBatch();
	void ShutdownTerrainBatch();
	bool IsTerrainBatchOn();
	bgfx::ProgramHandle GetTerrainProgram();
	void BindTerrainPass(const STerrainPassRecord& c_rkRecord, const SXlatDrawCommand& c);
	void StampPassTextures(const void* c_pvRecord, uint64_t qwStamp);	// the textures the copied record names

	// The key of a terrain batch program made for one kind of draw: the layer count (0 to 6), the
	// terrain shadow, the character shadow, the first group, and from bit 6 one bit a layer whose
	// tile texture fits whole (its fit is (1, 1): sampled as it is).
	enum : uint32_t
	{
		TERRAIN_KEY_LAYERS = 7u, TERRAIN_KEY_SHADOW = 1u << 3, TERRAIN_KEY_CHARACTER = 1u << 4, TERRAIN_KEY_FIRST = 1u << 5,
		TERRAIN_KEY_PLAIN_SHIFT = 6
	};
	uint32_t GetTerrainProgramKey(const STerrainPassRecord& c_rkRecord);

	// ---- the programs' text (BgfxInstancedShaderSource.cpp) ----
	const char* GetInstancedVertexShaderSource(int iVertex);	// the skinned and instanced programs
	std::string ComposeInstancedVertexShader(int iVertex, const char* c_szDefines);	// with defines before the body; empty for others
	const char* GetTerrainShaderSource(bool bFragment);	// the vertex program, or the fragment program of every key
	std::string GetTerrainFragmentSource(uint32_t uKey);	// the fragment program of one key
}
