#pragma once
// One recorded fixed-function draw, in the Direct3D 9 vocabulary, and the records it points at.
// The graphics core's state cache fills it (pointers into its live state) and hands it to
// Bgfx::SubmitDraw; the bridge never includes the graphics core.
#include "render_bridge/FixedFunctionStates.h"

#include <cstdint>

struct SBgfxBuffer;
struct SBgfxTexture;

// Viewport: x, y, width, height in pixels, depth range.
struct SBgfxViewport
{
	uint32_t dwX      = 0;
	uint32_t dwY      = 0;
	uint32_t dwWidth  = 0;
	uint32_t dwHeight = 0;
	float    fMinZ    = 0.0f;
	float    fMaxZ    = 1.0f;
};

struct SD3DColorValue { float r, g, b, a; };
struct SD3DVector     { float x, y, z; };

// The Direct3D 9 material layout (68 bytes).
struct SD3DMaterial
{
	SD3DColorValue Diffuse, Ambient, Specular, Emissive;
	float          Power;
};
static_assert(sizeof(SD3DMaterial) == 68, "material layout");

// The Direct3D 9 light layout (104 bytes): type 1 point, 2 spot, 3 directional.
struct SD3DLight
{
	int32_t        Type;
	SD3DColorValue Diffuse, Specular, Ambient;
	SD3DVector     Position, Direction;
	float          Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
static_assert(sizeof(SD3DLight) == 104, "light layout");

enum EXlatDrawKind : int32_t
{
	XLAT_DRAW_STREAM          = 0,	// DrawPrimitive
	XLAT_DRAW_USER            = 1,	// DrawPrimitiveUP
	XLAT_DRAW_INDEXED_STREAM  = 2,	// DrawIndexedPrimitive
	XLAT_DRAW_INDEXED_USER    = 3,	// DrawIndexedPrimitiveUP
};

// The blocks a draw's versions name, one per snapshot channel. A version moves with every real
// change of its block (setting the value it already has does not move it): equal versions are
// equal contents.
enum EXlatVersion : int32_t
{
	XLAT_VERSION_RENDER_STATES   = 0,
	XLAT_VERSION_STAGE0          = 1,	// stages 0..2: 1..3
	XLAT_VERSION_SAMPLER0        = 4,	// samplers 0..1: 4..5
	XLAT_VERSION_WORLD           = 6,
	XLAT_VERSION_VIEW            = 7,
	XLAT_VERSION_PROJECTION      = 8,
	XLAT_VERSION_TEXTURE_MATRIX0 = 9,	// texture matrices 0..1: 9..10
	XLAT_VERSION_MATERIAL        = 11,
	XLAT_VERSION_LIGHTS          = 12,	// the light table and its count
	XLAT_VERSION_LIGHT_ENABLES   = 13,
	XLAT_VERSION_COUNT           = 14,
};

struct SXlatDrawCommand
{
	int32_t               iKind;
	int32_t               ePrimType;		// ED3DPrimitiveType
	uint32_t              uPrimCount;
	uint32_t              uStartVertex;		// kind 0
	uint32_t              uBaseVertex;		// kind 2: index values count from it
	uint32_t              uNumVertices;		// kinds 2, 3
	uint32_t              uStartIndex;		// kind 2
	uint32_t              uMinVertexIndex;	// kind 3
	const void*           pVertexData;		// kinds 1, 3
	uint32_t              uVertexStride;
	const void*           pIndexData;		// kind 3
	uint32_t              eIndexFormat;		// D3DFMT_INDEX16 or D3DFMT_INDEX32
	const uint32_t*       pRenderStates;	// 256 values
	const uint32_t*       apStageStates[3];	// 128 values each
	const uint32_t*       apSamplerStates[2];	// 128 values each
	SBgfxTexture*         apTextures[2];
	const float*          pWorld;			// 4x4 row-major, row vectors
	const float*          pView;
	const float*          pProjection;
	const float*          apTexMatrices[2];
	const SD3DMaterial*   pMaterial;
	const SD3DLight*      pLights;
	const uint32_t*       pLightEnables;
	uint32_t              uLightCount;
	uint32_t              dwFVF;
	SBgfxBuffer*          pStreamBuffer;
	uint32_t              uStreamStride;
	SBgfxBuffer*          pIndexBuffer;
	SBgfxViewport         viewport;
	const float*          pSkinData;		// 3 rows of 4 floats per bone
	uint32_t              uBoneCount;
	const void*           pInstanceData;
	uint32_t              uInstanceCount;
	uint32_t              auVersions[14];	// by block, XLAT_VERSION_*; 0: unversioned (its bytes are compared)
	// Of the six state blocks (render states, stages 0..2, samplers 0..1): the version the
	// block's version was made from by the change of one value, and that value's index; 0: not
	// known (the version came from anything else).
	uint32_t              auChangedFrom[6];
	uint32_t              adwChangedIndex[6];
};
static_assert(sizeof(void*) != 8 || sizeof(SXlatDrawCommand) == 384, "the recorded draw keeps its 384-byte shape");

constexpr int32_t  D3DERR_INVALIDCALL_CODE = int32_t(0x8876086C);

// The layers of one terrain draw (712 bytes, copied per ring slot; the textures it names wait
// for the worker before they go). Matrices are texture-coordinate matrices in the engine's
// row-vector layout.
struct STerrainPassRecord
{
	uint32_t      uLayerCount;			// 0 to 6
	uint8_t       byFirstGroup;			// 1 for the first group of layers of a patch
	SBgfxTexture* apTiles[6];
	SBgfxTexture* apAlphaMaps[6];
	float         aafLayerMatrices[6][16];
	float         afBaseMatrix[16];
	uint8_t       byShadow;				// the terrain shadow map is used
	SBgfxTexture* pShadow;
	float         afShadowMatrix[16];
	uint8_t       byCharacterShadow;	// the character shadow map is used (only with the terrain shadow)
	SBgfxTexture* pCharacterShadow;
	float         afCharacterShadowMatrix[16];
};
static_assert(sizeof(void*) != 8 || sizeof(STerrainPassRecord) == 712, "the terrain pass record keeps its 712-byte shape");

// One instance of an instanced effect mesh draw: the first three columns of its world matrix,
// each as a row of four (48 bytes, the instance data the effect program reads).
struct SXlatEffectInstance
{
	float afRows[3][4];
};
static_assert(sizeof(SXlatEffectInstance) == 48, "an effect instance is 48 bytes of instance data");

// The vertex programs a draw may name instead of the fixed-function vertex stage. They read the
// constant registers from XLAT_VP_FIRST_REGISTER on (a copy of those registers travels with the
// draw); everything after the vertex stage (texture stages, alpha test, fog colour, blending)
// stays the fixed-function device's.
//   tree branch: position, colour, texture 0 (float2), texture 1 (float2: the octahedral normal
//     packed in one value, then wind matrix index + weight); the self-shadow coordinates come
//     from register 53 (box minimum x, y and 1 / span x, y).
//   tree leaf:   position, colour, texture 0 (float2), texture 1 (float4: normal x, y, z, then wind
//     matrix index + weight).
// Both: 52 the tree position, 54 + 4i wind matrix i (four transposed rows), 71..73 light direction,
// ambient and diffuse, 85 fog start, end, 1 / (end - start).
enum EXlatVertexProgram : uint32_t
{
	XLAT_VP_NONE        = 0,
	XLAT_VP_TREE_BRANCH = 1,
	XLAT_VP_TREE_LEAF   = 2,
	XLAT_VP_COUNT       = 3,
};
inline constexpr uint32_t XLAT_VP_FIRST_REGISTER = 52;
inline constexpr uint32_t XLAT_VP_REGISTERS      = 34;	// registers 52 .. 85
inline constexpr uint32_t XLAT_VP_MAX_REGISTERS  = 96;	// the state cache's table

// What one draw carries besides its command. It is submitted with that draw and belongs to it
// alone: no later draw can pick it up, whatever vertices it shares.
struct SXlatDrawRequest
{
	bool                       bKeepVertices  = false;		// the user vertices live until the frame is translated: not copied
	const SXlatEffectInstance* pInstances     = nullptr;	// an instanced effect mesh: the mesh drawn once per record,
	uint32_t                   uInstanceCount = 0;			// the records alive until the frame is translated; 0: not instanced
	const STerrainPassRecord*  pTerrainPass   = nullptr;	// the layers of a terrain patch draw; copied at submission
	uint32_t                   uVertexProgram = XLAT_VP_NONE;	// EXlatVertexProgram
	const float*               pVertexConstants = nullptr;	// XLAT_VP_MAX_REGISTERS x 4 floats; its program's range copied at submission
};

namespace Bgfx
{
	// Translates at once inside a frame; drops (and counts) outside. This form takes the requests
	// left by SetEffectInstancingDraw, SetEffectInstanceData and SetCurrentPass (BgfxBridge.h).
	void SubmitDraw(const SXlatDrawCommand& c_rkCommand);
	// The same with the draw's own requests: the pending effect marks are cleared unused and the
	// current pass record is not read.
	void SubmitDraw(const SXlatDrawCommand& c_rkCommand, const SXlatDrawRequest& c_rkRequest);
	// The first form's pending marks with a vertex program and its constant table added.
	void SubmitProgramDraw(const SXlatDrawCommand& c_rkCommand, uint32_t uVertexProgram, const float* c_pfConstants);
	bool IsVertexProgramReady(uint32_t uVertexProgram);		// its program exists (the bridge runs and made it)
	uint32_t GetFVFVertexSize(uint32_t dwFVF);				// bytes of one vertex of the code, 0 for an unknown position type
}

bool IsBgfxTranslationActive();	// the bridge is started and its programs exist
void CountStateManagerDraw();		// one draw entry call of the state cache
