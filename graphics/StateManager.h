#pragma once
// The render-state cache: the fixed-function state of a Direct3D 9 style device (render, texture
// stage and sampler states, textures, transforms, material, lights, vertex format, streams,
// indices) with one-level save/restore per slot. Draws are recorded as commands that point at
// this state; the render bridge copies what it needs when the draw is submitted. The state,
// blend, format and primitive names are those of Direct3D 9 (render_bridge/FixedFunctionStates.h,
// the vocabulary this cache and the bridge share); callers above the graphics core take them
// from here.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"
#include "render_bridge/FixedFunctionStates.h"
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>
#include <vector>

// One instance of an instanced effect mesh draw: the first three columns of its world matrix,
// each as a row of four.
using SEffectInstanceRecord = SXlatEffectInstance;

enum
{
	STATEMANAGER_MAX_RENDERSTATES    = 256,
	STATEMANAGER_MAX_STAGES          = 8,
	STATEMANAGER_MAX_STAGESTATES     = 128,
	STATEMANAGER_MAX_TRANSFORMSTATES = 300,
	STATEMANAGER_MAX_VCONSTANTS      = 96,
	STATEMANAGER_MAX_PCONSTANTS      = 8,
	STATEMANAGER_MAX_STREAMS         = 16,
};

// A vertex program of the device: the layout of its vertices as an FVF code (first, so that the
// cache reads it as a declaration) and the renderer's program over them (EXlatVertexProgram,
// render_bridge/XlatDrawCommand.h). A draw made while it is set carries the program and the
// constant registers it reads; where the renderer has no such program the draw is fixed-function.
struct SVertexProgram
{
	uint32_t dwFVF;
	uint32_t uProgram;
};

class CStateManager : public CSingleton<CStateManager>
{
public:
	struct SStreamEntry { SBgfxBuffer* pkBuffer = nullptr; uint32_t uStride = 0; };
	struct SIndexEntry  { SBgfxBuffer* pkBuffer = nullptr; uint32_t uBaseVertex = 0; };

	// One record of the whole state, in the order the engine keeps it.
	struct SState
	{
		uint32_t        m_adwRenderStates[STATEMANAGER_MAX_RENDERSTATES];
		uint32_t        m_adwTextureStageStates[STATEMANAGER_MAX_STAGES][STATEMANAGER_MAX_STAGESTATES];
		uint32_t        m_adwSamplerStates[STATEMANAGER_MAX_STAGES][STATEMANAGER_MAX_STAGESTATES];
		float           m_afVertexShaderConstants[STATEMANAGER_MAX_VCONSTANTS][4];
		float           m_afPixelShaderConstants[STATEMANAGER_MAX_PCONSTANTS][4];
		SBgfxTexture*   m_apTextures[STATEMANAGER_MAX_STAGES];
		const uint32_t* m_pdwVertexDeclaration;	// a declaration object begins with its FVF code
		uint32_t        m_dwFVF;
		SMatrix         m_akTransforms[STATEMANAGER_MAX_TRANSFORMSTATES];
		SD3DMaterial    m_kMaterial;
		SStreamEntry    m_akStreams[STATEMANAGER_MAX_STREAMS];
		SIndexEntry     m_kIndices;
	};

	CStateManager();
	~CStateManager() override;	// releases every reference it holds

	void     SetDefaultState();

	bool     BeginScene();
	void     EndScene();

	// Render, texture stage and sampler states. Stage and state numbers are not checked.
	void     SetRenderState(uint32_t dwState, uint32_t dwValue);
	uint32_t GetRenderState(uint32_t dwState) const { return m_kCurrent.m_adwRenderStates[dwState]; }
	void     SaveRenderState(uint32_t dwState, uint32_t dwValue);
	void     RestoreRenderState(uint32_t dwState);
	void     SetTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	void     GetTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t* pdwValue) const;
	void     SaveTextureStageState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	void     RestoreTextureStageState(uint32_t dwStage, uint32_t dwType);
	void     SetTextureStageModulate(uint32_t dwStage, uint32_t dwArg2);	// colour and alpha: the texture times dwArg2
	void     SetSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	uint32_t GetSamplerState(uint32_t dwStage, uint32_t dwType) const { return m_kCurrent.m_adwSamplerStates[dwStage][dwType]; }
	void     SaveSamplerState(uint32_t dwStage, uint32_t dwType, uint32_t dwValue);
	void     RestoreSamplerState(uint32_t dwStage, uint32_t dwType);

	// Counted references: the cache holds one on what it stores.
	void     SetTexture(uint32_t dwStage, SBgfxTexture* pkTexture);
	SBgfxTexture* GetTexture(uint32_t dwStage) const { return m_kCurrent.m_apTextures[dwStage]; }
	void     SetStreamSource(uint32_t dwStream, SBgfxBuffer* pkBuffer, uint32_t uStride);
	void     SetIndices(SBgfxBuffer* pkBuffer, uint32_t uBaseVertex);
	const SStreamEntry& GetStream(uint32_t dwStream) const { return m_kCurrent.m_akStreams[dwStream]; }
	const SIndexEntry&  GetIndices() const { return m_kCurrent.m_kIndices; }

	void     SetFVF(uint32_t dwFVF);
	void     GetFVF(uint32_t* pdwFVF) const { *pdwFVF = m_kCurrent.m_dwFVF; }
	void     RestoreFVF();
	void     SetVertexDeclaration(const uint32_t* c_pdwDeclaration);	// not counted; sets declaration mode, no program
	// The program and its layout (the format as SetVertexDeclaration); null: back to the
	// fixed-function vertex stage, the format kept. SetFVF and SetVertexDeclaration end it too.
	void     SetVertexProgram(const SVertexProgram* c_pkProgram);
	const SVertexProgram* GetVertexProgram() const { return m_c_pkVertexProgram; }
	bool     IsDeclarationMode() const { return m_bDeclarationMode; }

	void     SetTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix);
	void     GetTransform(uint32_t dwSlot, SMatrix* pkOut) const { *pkOut = m_kCurrent.m_akTransforms[dwSlot]; }
	void     SaveTransform(uint32_t dwSlot, const SMatrix* c_pkMatrix);
	void     RestoreTransform(uint32_t dwSlot);
	void     SetMaterial(const SD3DMaterial* c_pkMaterial);
	void     GetMaterial(SD3DMaterial* pkOut) const { *pkOut = m_kCurrent.m_kMaterial; }
	void     SetLight(uint32_t dwIndex, const SD3DLight* c_pkLight);	// grows the tables to index + 1
	void     LightEnable(uint32_t dwIndex, bool bEnable);
	const std::vector<SD3DLight>& GetLights() const { return m_vecLights; }
	const std::vector<uint32_t>&  GetLightEnables() const { return m_vecLightEnables; }
	void     SetVertexShaderConstant(uint32_t dwStart, const float* c_pfData, uint32_t dwCount);	// registers past the table are dropped
	const float* GetVertexShaderConstant(uint32_t dwRegister) const { return m_kCurrent.m_afVertexShaderConstants[dwRegister % STATEMANAGER_MAX_VCONSTANTS]; }
	void     SetPixelShaderConstant(uint32_t dwStart, const float* c_pfData, uint32_t dwCount);
	void     SetSkinningData(const float* c_pfBones, uint32_t uBoneCount);	// 3 rows of 4 floats per bone
	int32_t  SetViewport(const SBgfxViewport* c_pkViewport);			// null is ignored

	uint32_t GetBestMinFilter() const { return m_dwBestMinFilter; }
	void     SetTerrainSamplerFilter(uint32_t dwStage);	// the best minify and magnify filters, linear mips
	uint32_t GetVersion(int iBlock) const { return m_auVersions[iBlock]; }	// by block, XLAT_VERSION_* (render_bridge/XlatDrawCommand.h)
	uint32_t GetVersionCounter() const { return m_uVersionCounter; }
	uint32_t GetFaceCount() const;

	// Draw entries: each returns 0, counts the call and records it while the bridge translates.
	int32_t  DrawPrimitive(int32_t ePrimType, uint32_t uStartVertex, uint32_t uPrimCount);
	int32_t  DrawPrimitiveUP(int32_t ePrimType, uint32_t uPrimCount, const void* c_pvVertices, uint32_t uStride);
	int32_t  DrawIndexedPrimitive(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount);
	int32_t  DrawIndexedPrimitiveUP(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount,
	                                const void* c_pvIndices, uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride);
	// Adds the references to the current state and submits the command.
	void     RecordDraw(SXlatDrawCommand* pkCommand);

	// Typed draws: each hands its own request to the renderer together with the draw, so no
	// other draw can take it. "Frame-lived" memory stays alive and unchanged until the frame has
	// been translated: the renderer keeps the pointer instead of copying the vertices.
	int32_t  DrawIndexedPrimitiveUPFrameLived(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount,
	                                          const void* c_pvIndices, uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride);
	// An instanced effect mesh: frame-lived mesh vertices drawn once per frame-lived record
	// (position and one texture coordinate only); no records draw nothing of the mesh.
	int32_t  DrawEffectMeshInstances(int32_t ePrimType, uint32_t uNumVertices, uint32_t uPrimCount, const void* c_pvIndices, uint32_t dwIndexFormat,
	                                 const void* c_pvVertices, uint32_t uStride, const SEffectInstanceRecord* c_pkInstances, uint32_t uInstanceCount);
	// A terrain patch from stream 0 and the index buffer with the layers of its pass record
	// (copied with the draw: the record may be a temporary).
	int32_t  DrawTerrainPatch(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount,
	                          const STerrainPassRecord& c_rkPass);

	static bool IsRecordingDraws();	// the renderer has started and takes draws

private:
	void     __RecordDraw(SXlatDrawCommand* pkCommand, const SXlatDrawRequest* c_pkRequest);	// null: the bridge's pending marks
	int32_t  __DrawIndexedUser(int32_t ePrimType, uint32_t uMinVertexIndex, uint32_t uNumVertices, uint32_t uPrimCount, const void* c_pvIndices,
	                           uint32_t dwIndexFormat, const void* c_pvVertices, uint32_t uStride, const SXlatDrawRequest* c_pkRequest);
	int32_t  __DrawIndexedStream(int32_t ePrimType, uint32_t uMinIndex, uint32_t uNumVertices, uint32_t uStartIndex, uint32_t uPrimCount,
	                             const SXlatDrawRequest* c_pkRequest);
	void     __Initialize();
	void     __ResetRecord(SState* pkState);
	void     __Bump(int iBlock);
	void     __BumpOne(int iBlock, uint32_t dwIndex);	// a state block's version moves by the change of the value at the index
	void     __GrowLights(uint32_t dwIndex);	// the tables reach the index; a growth moves both light versions
	void     __ReleaseAll();

	SState   m_kCurrent;
	SState   m_kSaved;
	// Every versioned block moves to a new number of the one counter on a real change: the
	// render-state block, stages 0..2, samplers 0..1, the five matrices draws read, the material,
	// the lights and their enables (XLAT_VERSION_*).
	uint32_t m_auVersions[XLAT_VERSION_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
	uint32_t m_uVersionCounter    = XLAT_VERSION_COUNT;
	// Of the six state blocks: the version each one's was made from by the change of one value,
	// and that value's index (0: made otherwise), handed to the renderer with the versions.
	uint32_t m_auChangedFrom[6]   = {};
	uint32_t m_adwChangedIndex[6] = {};
	const float* m_c_pfSkinData   = nullptr;
	uint32_t m_uBoneCount         = 0;
	uint32_t m_dwBestMinFilter    = D3DTEXF_LINEAR;
	uint32_t m_dwBestMagFilter    = D3DTEXF_LINEAR;
	bool     m_bDeclarationMode   = false;
	const SVertexProgram* m_c_pkVertexProgram = nullptr;
	bool     m_bScene             = false;
	std::vector<SD3DLight> m_vecLights;
	std::vector<uint32_t>  m_vecLightEnables;
};

// Immediate position-colour-texture geometry (24-byte vertices, PDT_FVF) through the device's
// ring of 100 small buffers; at most 15 vertices per call. False: nothing to draw.
struct SPDTVertex
{
	float    x, y, z;
	uint32_t dwColor;
	float    u, v;
};
constexpr uint32_t PDT_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
bool SetPDTStream(const SPDTVertex* c_pkVertices, uint32_t uCount);
bool SetPDTStreamVertices(const SPDTVertex* c_pkVertices, uint32_t uCount);
void SetSharedIndexBuffer(uint32_t uIndex);	// 0..6; other numbers are ignored
const uint16_t* GetSharedQuadIndices();		// 4096 quads x 6 indices: 4q + 0, 1, 2, 2, 1, 3; never changes

#define STATEMANAGER (CStateManager::Instance())
