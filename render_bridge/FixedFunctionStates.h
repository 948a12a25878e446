#pragma once
// The fixed-function vocabulary the graphics core records in and the bridge translates: the
// Direct3D 9 numbers of render states, texture-stage states and sampler states, the values they
// take, the vertex format bits, primitive types, index formats and transform slots, and the one
// table of defaults. Numbers are those of Direct3D 9, so recorded state reads the same on both
// sides of the seam.
#include <cstddef>
#include <cstdint>

// A state value the cache never set.
constexpr uint32_t XLAT_STATE_UNSET = 0x7FFFFFFF;

// ---- render states (index into the 256-value render-state block) ----
enum ED3DRenderState : uint32_t
{
	D3DRS_ZENABLE                  = 7,
	D3DRS_FILLMODE                 = 8,
	D3DRS_SHADEMODE                = 9,
	D3DRS_ZWRITEENABLE             = 14,
	D3DRS_ALPHATESTENABLE          = 15,
	D3DRS_LASTPIXEL                = 16,
	D3DRS_SRCBLEND                 = 19,
	D3DRS_DESTBLEND                = 20,
	D3DRS_CULLMODE                 = 22,
	D3DRS_ZFUNC                    = 23,
	D3DRS_ALPHAREF                 = 24,
	D3DRS_ALPHAFUNC                = 25,
	D3DRS_DITHERENABLE             = 26,
	D3DRS_ALPHABLENDENABLE         = 27,
	D3DRS_FOGENABLE                = 28,
	D3DRS_SPECULARENABLE           = 29,
	D3DRS_FOGCOLOR                 = 34,
	D3DRS_FOGTABLEMODE             = 35,
	D3DRS_FOGSTART                 = 36,	// float bit pattern
	D3DRS_FOGEND                   = 37,	// float bit pattern
	D3DRS_FOGDENSITY               = 38,	// float bit pattern
	D3DRS_RANGEFOGENABLE           = 48,
	D3DRS_STENCILENABLE            = 52,
	D3DRS_STENCILWRITEMASK         = 59,
	D3DRS_TEXTUREFACTOR            = 60,
	D3DRS_WRAP0                    = 128,	// WRAP0 + n for n = 0 to 7
	D3DRS_CLIPPING                 = 136,
	D3DRS_LIGHTING                 = 137,
	D3DRS_AMBIENT                  = 139,
	D3DRS_FOGVERTEXMODE            = 140,
	D3DRS_COLORVERTEX              = 141,
	D3DRS_LOCALVIEWER              = 142,
	D3DRS_NORMALIZENORMALS         = 143,
	D3DRS_DIFFUSEMATERIALSOURCE    = 145,
	D3DRS_SPECULARMATERIALSOURCE   = 146,
	D3DRS_AMBIENTMATERIALSOURCE    = 147,
	D3DRS_EMISSIVEMATERIALSOURCE   = 148,
	D3DRS_VERTEXBLEND              = 151,
	D3DRS_CLIPPLANEENABLE          = 152,
	D3DRS_MULTISAMPLEANTIALIAS     = 161,
	D3DRS_MULTISAMPLEMASK          = 162,
	D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
	D3DRS_COLORWRITEENABLE         = 168,
	D3DRS_BLENDOP                  = 171,
	D3DRS_BLENDFACTOR              = 193,
};

// ---- texture-stage states (index into a 128-value stage block) ----
enum ED3DTextureStageState : uint32_t
{
	D3DTSS_COLOROP               = 1,
	D3DTSS_COLORARG1             = 2,
	D3DTSS_COLORARG2             = 3,
	D3DTSS_ALPHAOP               = 4,
	D3DTSS_ALPHAARG1             = 5,
	D3DTSS_ALPHAARG2             = 6,
	D3DTSS_TEXCOORDINDEX         = 11,	// coordinate set in the low 16 bits, generation mode above
	D3DTSS_TEXTURETRANSFORMFLAGS = 24,
};

// ---- sampler states (index into a 128-value sampler block) ----
enum ED3DSamplerState : uint32_t
{
	D3DSAMP_ADDRESSU    = 1,
	D3DSAMP_ADDRESSV    = 2,
	D3DSAMP_ADDRESSW    = 3,
	D3DSAMP_BORDERCOLOR = 4,
	D3DSAMP_MAGFILTER   = 5,
	D3DSAMP_MINFILTER   = 6,
	D3DSAMP_MIPFILTER   = 7,
};

// ---- values ----
enum ED3DTextureOp : uint32_t
{
	D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4, D3DTOP_MODULATE2X = 5,
	D3DTOP_MODULATE4X = 6, D3DTOP_ADD = 7, D3DTOP_ADDSIGNED = 8, D3DTOP_ADDSIGNED2X = 9, D3DTOP_SUBTRACT = 10,
	D3DTOP_ADDSMOOTH = 11, D3DTOP_BLENDDIFFUSEALPHA = 12, D3DTOP_BLENDTEXTUREALPHA = 13, D3DTOP_BLENDFACTORALPHA = 14,
	D3DTOP_BLENDTEXTUREALPHAPM = 15, D3DTOP_BLENDCURRENTALPHA = 16, D3DTOP_PREMODULATE = 17,
	D3DTOP_MODULATEALPHA_ADDCOLOR = 18, D3DTOP_MODULATECOLOR_ADDALPHA = 19, D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
	D3DTOP_DOTPRODUCT3 = 24,
};

// An argument selects a source in its low four bits; the modifier bits lie above.
enum ED3DTextureArg : uint32_t
{
	D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3, D3DTA_SPECULAR = 4, D3DTA_TEMP = 5,
	D3DTA_SELECTMASK = 0xF, D3DTA_COMPLEMENT = 0x10, D3DTA_ALPHAREPLICATE = 0x20,
};

// Generation modes of TEXCOORDINDEX (the value's high 16 bits).
enum ED3DTexCoordGen : uint32_t
{
	D3DTSS_TCI_PASSTHRU = 0, D3DTSS_TCI_CAMERASPACENORMAL = 0x10000, D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000,
	D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000, D3DTSS_TCI_MODE_MASK = 0xFFFF0000, D3DTSS_TCI_MODE_SHIFT = 16,
};

// TEXTURETRANSFORMFLAGS: a coordinate count in the low byte, the projection flag above.
enum ED3DTextureTransformFlags : uint32_t
{
	D3DTTFF_DISABLE = 0, D3DTTFF_COUNT1 = 1, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3, D3DTTFF_COUNT4 = 4,
	D3DTTFF_COUNT_MASK = 0xFF, D3DTTFF_PROJECTED = 0x100,
};

enum ED3DBlend : uint32_t
{
	D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4, D3DBLEND_SRCALPHA = 5,
	D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8, D3DBLEND_DESTCOLOR = 9,
	D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11, D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13,
	D3DBLEND_BLENDFACTOR = 14, D3DBLEND_INVBLENDFACTOR = 15,
};

enum ED3DBlendOp : uint32_t
{
	D3DBLENDOP_ADD = 1, D3DBLENDOP_SUBTRACT = 2, D3DBLENDOP_REVSUBTRACT = 3, D3DBLENDOP_MIN = 4, D3DBLENDOP_MAX = 5,
};

enum ED3DCmpFunc : uint32_t
{
	D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6,
	D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};

enum ED3DCull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum ED3DFill : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum ED3DShade : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum ED3DFogMode : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum ED3DMaterialSource : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum ED3DColorWrite : uint32_t
{
	D3DCOLORWRITEENABLE_RED = 1, D3DCOLORWRITEENABLE_GREEN = 2, D3DCOLORWRITEENABLE_BLUE = 4, D3DCOLORWRITEENABLE_ALPHA = 8,
	D3DCOLORWRITEENABLE_ALL = 0xF,
};
enum ED3DTextureAddress : uint32_t
{
	D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3, D3DTADDRESS_BORDER = 4, D3DTADDRESS_MIRRORONCE = 5,
};
enum ED3DTextureFilter : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2, D3DTEXF_ANISOTROPIC = 3 };

// ---- vertex formats ----
enum ED3DFVF : uint32_t
{
	D3DFVF_XYZ                = 0x002,
	D3DFVF_XYZRHW             = 0x004,
	D3DFVF_XYZB1              = 0x006,
	D3DFVF_XYZB2              = 0x008,
	D3DFVF_XYZB3              = 0x00A,
	D3DFVF_XYZB4              = 0x00C,
	D3DFVF_XYZB5              = 0x00E,
	D3DFVF_XYZW               = 0x4002,
	D3DFVF_POSITION_MASK      = 0x400E,
	D3DFVF_NORMAL             = 0x010,
	D3DFVF_PSIZE              = 0x020,
	D3DFVF_DIFFUSE            = 0x040,
	D3DFVF_SPECULAR           = 0x080,
	D3DFVF_TEXCOUNT_MASK      = 0xF00,
	D3DFVF_TEXCOUNT_SHIFT     = 8,
	D3DFVF_TEX0               = 0x000,
	D3DFVF_TEX1               = 0x100,
	D3DFVF_TEX2               = 0x200,
	D3DFVF_LASTBETA_UBYTE4    = 0x1000,
	D3DFVF_LASTBETA_D3DCOLOR  = 0x8000,
};

// The size code of texture coordinate set n sits in two bits at 16 + 2n.
enum ED3DFVFTextureFormat : uint32_t
{
	D3DFVF_TEXTUREFORMAT2 = 0, D3DFVF_TEXTUREFORMAT3 = 1, D3DFVF_TEXTUREFORMAT4 = 2, D3DFVF_TEXTUREFORMAT1 = 3,
	D3DFVF_TEXTUREFORMAT_SHIFT = 16, D3DFVF_TEXTUREFORMAT_MASK = 3,
};
constexpr uint32_t D3DFVF_TEXCOORDSIZE(uint32_t dwFormat, uint32_t uSet) { return dwFormat << (D3DFVF_TEXTUREFORMAT_SHIFT + 2 * uSet); }

// ---- primitives, indices, transforms, buffers ----
enum ED3DPrimitiveType : int32_t
{
	D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5,
	D3DPT_TRIANGLEFAN = 6,
};

enum ED3DIndexFormat : uint32_t { D3DFMT_INDEX16 = 101, D3DFMT_INDEX32 = 102 };

// The transform slots the engine uses (the state cache holds 300).
enum ED3DTransformSlot : uint32_t
{
	D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_TEXTURE0 = 16, D3DTS_TEXTURE1 = 17, D3DTS_WORLD = 256,
};

enum ED3DUsage : uint32_t { D3DUSAGE_WRITEONLY = 0x8, D3DUSAGE_DYNAMIC = 0x200 };
enum ED3DLock : uint32_t { D3DLOCK_READONLY = 0x10, D3DLOCK_NOOVERWRITE = 0x1000, D3DLOCK_DISCARD = 0x2000 };

// ---- the one table of defaults ----
// Each state has two defaults. The device default is what an unset value (XLAT_STATE_UNSET)
// means to every reader: the value a fresh Direct3D 9 device starts with. The engine default is
// what the state cache's reset writes at start-up; XLAT_STATE_UNSET there leaves the state
// unset, so the device default answers for it.
namespace FixedFunction
{
	constexpr uint32_t FLOAT_ONE    = 0x3F800000;	// 1.0f as stored in a state block
	constexpr uint32_t STAGE_NUMBER = 0xFFFFFFFE;	// in the stage table: the stage's own number

	struct SStateDefault
	{
		uint32_t dwState;
		uint32_t dwDevice;
		uint32_t dwEngine;
	};

	// Stage 0 differs from the other stages in both columns.
	struct SStageStateDefault
	{
		uint32_t dwType;
		uint32_t dwDeviceStage0, dwDeviceOther;
		uint32_t dwEngineStage0, dwEngineOther;
	};

	inline constexpr SStateDefault kRenderStateDefaults[] = {
		{D3DRS_ZENABLE,                  1,                       1},
		{D3DRS_FILLMODE,                 D3DFILL_SOLID,           D3DFILL_SOLID},
		{D3DRS_SHADEMODE,                D3DSHADE_GOURAUD,        D3DSHADE_GOURAUD},
		{D3DRS_ZWRITEENABLE,             1,                       1},
		{D3DRS_ALPHATESTENABLE,          0,                       0},
		{D3DRS_LASTPIXEL,                1,                       0},
		{D3DRS_SRCBLEND,                 D3DBLEND_ONE,            D3DBLEND_SRCALPHA},
		{D3DRS_DESTBLEND,                D3DBLEND_ZERO,           D3DBLEND_INVSRCALPHA},
		{D3DRS_CULLMODE,                 D3DCULL_CCW,             D3DCULL_CW},
		{D3DRS_ZFUNC,                    D3DCMP_LESSEQUAL,        D3DCMP_LESSEQUAL},
		{D3DRS_ALPHAREF,                 0,                       1},
		{D3DRS_ALPHAFUNC,                D3DCMP_ALWAYS,           D3DCMP_GREATEREQUAL},
		{D3DRS_DITHERENABLE,             0,                       1},
		{D3DRS_ALPHABLENDENABLE,         0,                       0},
		{D3DRS_FOGENABLE,                0,                       0},
		{D3DRS_SPECULARENABLE,           0,                       0},
		{D3DRS_FOGCOLOR,                 0,                       0xFF000000},
		{D3DRS_FOGTABLEMODE,             D3DFOG_NONE,             D3DFOG_NONE},
		{D3DRS_FOGSTART,                 0,                       0},
		{D3DRS_FOGEND,                   FLOAT_ONE,               0},
		{D3DRS_FOGDENSITY,               FLOAT_ONE,               0},
		{D3DRS_RANGEFOGENABLE,           0,                       0},
		{D3DRS_STENCILENABLE,            0,                       0},
		{D3DRS_STENCILWRITEMASK,         0xFFFFFFFF,              0xFFFFFFFF},
		{D3DRS_TEXTUREFACTOR,            0xFFFFFFFF,              XLAT_STATE_UNSET},
		{D3DRS_WRAP0 + 0,                0,                       0},
		{D3DRS_WRAP0 + 1,                0,                       0},
		{D3DRS_WRAP0 + 2,                0,                       0},
		{D3DRS_WRAP0 + 3,                0,                       0},
		{D3DRS_WRAP0 + 4,                0,                       0},
		{D3DRS_WRAP0 + 5,                0,                       0},
		{D3DRS_WRAP0 + 6,                0,                       0},
		{D3DRS_WRAP0 + 7,                0,                       0},
		{D3DRS_CLIPPING,                 1,                       1},
		{D3DRS_LIGHTING,                 1,                       0},
		{D3DRS_AMBIENT,                  0,                       0},
		{D3DRS_FOGVERTEXMODE,            D3DFOG_NONE,             D3DFOG_LINEAR},
		{D3DRS_COLORVERTEX,              1,                       0},
		{D3DRS_LOCALVIEWER,              1,                       0},
		{D3DRS_NORMALIZENORMALS,         0,                       0},
		{D3DRS_DIFFUSEMATERIALSOURCE,    D3DMCS_COLOR1,           D3DMCS_MATERIAL},
		{D3DRS_SPECULARMATERIALSOURCE,   D3DMCS_COLOR2,           D3DMCS_MATERIAL},
		{D3DRS_AMBIENTMATERIALSOURCE,    D3DMCS_MATERIAL,         D3DMCS_MATERIAL},
		{D3DRS_EMISSIVEMATERIALSOURCE,   D3DMCS_MATERIAL,         D3DMCS_MATERIAL},
		{D3DRS_VERTEXBLEND,              0,                       0},
		{D3DRS_CLIPPLANEENABLE,          0,                       0},
		{D3DRS_MULTISAMPLEANTIALIAS,     1,                       1},
		{D3DRS_MULTISAMPLEMASK,          0xFFFFFFFF,              0xFFFFFFFF},
		{D3DRS_INDEXEDVERTEXBLENDENABLE, 0,                       0},
		{D3DRS_COLORWRITEENABLE,         D3DCOLORWRITEENABLE_ALL, 0xFFFFFFFF},
		{D3DRS_BLENDOP,                  D3DBLENDOP_ADD,          D3DBLENDOP_ADD},
		{D3DRS_BLENDFACTOR,              0xFFFFFFFF,              XLAT_STATE_UNSET},
	};

	inline constexpr SStageStateDefault kStageStateDefaults[] = {
		{D3DTSS_COLOROP,               D3DTOP_MODULATE,   D3DTOP_DISABLE, D3DTOP_MODULATE,   D3DTOP_DISABLE},
		{D3DTSS_COLORARG1,             D3DTA_TEXTURE,     D3DTA_TEXTURE,  D3DTA_TEXTURE,     D3DTA_TEXTURE},
		{D3DTSS_COLORARG2,             D3DTA_CURRENT,     D3DTA_CURRENT,  D3DTA_CURRENT,     D3DTA_DIFFUSE},
		{D3DTSS_ALPHAOP,               D3DTOP_SELECTARG1, D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_DISABLE},
		{D3DTSS_ALPHAARG1,             D3DTA_TEXTURE,     D3DTA_TEXTURE,  D3DTA_TEXTURE,     D3DTA_TEXTURE},
		{D3DTSS_ALPHAARG2,             D3DTA_CURRENT,     D3DTA_CURRENT,  D3DTA_CURRENT,     D3DTA_DIFFUSE},
		{D3DTSS_TEXCOORDINDEX,         STAGE_NUMBER,      STAGE_NUMBER,   STAGE_NUMBER,      STAGE_NUMBER},
		{D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE,   D3DTTFF_DISABLE, D3DTTFF_DISABLE,  D3DTTFF_DISABLE},
	};

	inline constexpr SStateDefault kSamplerStateDefaults[] = {
		{D3DSAMP_ADDRESSU,    D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
		{D3DSAMP_ADDRESSV,    D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
		{D3DSAMP_ADDRESSW,    D3DTADDRESS_WRAP, XLAT_STATE_UNSET},
		{D3DSAMP_BORDERCOLOR, 0,                XLAT_STATE_UNSET},
		{D3DSAMP_MAGFILTER,   D3DTEXF_POINT,    D3DTEXF_LINEAR},
		{D3DSAMP_MINFILTER,   D3DTEXF_POINT,    D3DTEXF_LINEAR},
		{D3DSAMP_MIPFILTER,   D3DTEXF_NONE,     D3DTEXF_LINEAR},
	};

	constexpr uint32_t RENDER_STATE_COUNT = 256;	// values in a render-state block
	constexpr uint32_t STAGE_STATE_COUNT  = 128;	// values in a stage or sampler block

	// The device default of a state the table does not list is 0.
	template <size_t N>
	constexpr uint32_t DeviceDefault(const SStateDefault (&c_rakTable)[N], uint32_t dwState)
	{
		for (const SStateDefault& r : c_rakTable)
			if (r.dwState == dwState)
				return r.dwDevice;
		return 0;
	}

	constexpr uint32_t StageValue(uint32_t dwValue, uint32_t uStage) { return dwValue == STAGE_NUMBER ? uStage : dwValue; }

	constexpr uint32_t StageDeviceDefault(uint32_t uStage, uint32_t dwType)
	{
		for (const SStageStateDefault& r : kStageStateDefaults)
			if (r.dwType == dwType)
				return StageValue(uStage == 0 ? r.dwDeviceStage0 : r.dwDeviceOther, uStage);
		return 0;
	}

	// Dense copies of the device column, indexed by state number, for the readers below.
	struct SDeviceDefaults
	{
		uint32_t adwRender[RENDER_STATE_COUNT];
		uint32_t adwSampler[STAGE_STATE_COUNT];
	};
	constexpr SDeviceDefaults MakeDeviceDefaults()
	{
		SDeviceDefaults k{};
		for (uint32_t i = 0; i < RENDER_STATE_COUNT; ++i)
			k.adwRender[i] = DeviceDefault(kRenderStateDefaults, i);
		for (uint32_t i = 0; i < STAGE_STATE_COUNT; ++i)
			k.adwSampler[i] = DeviceDefault(kSamplerStateDefaults, i);
		return k;
	}
	inline constexpr SDeviceDefaults kDeviceDefaults = MakeDeviceDefaults();

	// Every state listed once and inside its block.
	template <size_t N>
	constexpr bool IsWellFormed(const SStateDefault (&c_rakTable)[N], uint32_t uBlockSize)
	{
		for (size_t i = 0; i < N; ++i)
		{
			if (c_rakTable[i].dwState >= uBlockSize)
				return false;
			for (size_t j = i + 1; j < N; ++j)
				if (c_rakTable[i].dwState == c_rakTable[j].dwState)
					return false;
		}
		return true;
	}
	static_assert(IsWellFormed(kRenderStateDefaults, RENDER_STATE_COUNT), "render-state defaults: one row per state");
	static_assert(IsWellFormed(kSamplerStateDefaults, STAGE_STATE_COUNT), "sampler-state defaults: one row per state");
}

namespace Bgfx
{
	// Reads a state value with the given default for the unset sentinel; a null block reads as unset.
	inline uint32_t StateOr(const uint32_t* c_pBlock, uint32_t uIndex, uint32_t uDefault)
	{
		if (!c_pBlock)
			return uDefault;
		const uint32_t v = c_pBlock[uIndex];
		return v == XLAT_STATE_UNSET ? uDefault : v;
	}

	// A set of render states (of the 256 a block holds), built by the compiler: whether a block
	// changed in one state reaches what reads the set's states.
	struct SStateSet
	{
		template <size_t N>
		constexpr explicit SStateSet(const ED3DRenderState (&c_raeStates)[N])
		{
			for (ED3DRenderState e : c_raeStates)
				m_aqwBits[uint32_t(e) / 64 % 4] |= uint64_t(1) << (uint32_t(e) % 64);
		}
		template <size_t N>
		constexpr SStateSet With(const ED3DRenderState (&c_raeStates)[N]) const
		{
			SStateSet k = *this;
			for (ED3DRenderState e : c_raeStates)
				k.m_aqwBits[uint32_t(e) / 64 % 4] |= uint64_t(1) << (uint32_t(e) % 64);
			return k;
		}
		constexpr bool Holds(uint32_t dwState) const { return dwState >= 256 || (m_aqwBits[dwState / 64] >> (dwState % 64) & 1) != 0; }	// past the block: held
		uint64_t m_aqwBits[4] = {};
	};

	// The readers of recorded blocks: an unset value reads as its device default.
	inline uint32_t ReadRenderState(const uint32_t* c_pBlock, ED3DRenderState eState)
	{
		return StateOr(c_pBlock, eState, FixedFunction::kDeviceDefaults.adwRender[eState]);
	}
	inline uint32_t ReadStageState(const uint32_t* c_pBlock, uint32_t uStage, ED3DTextureStageState eType)
	{
		return StateOr(c_pBlock, eType, FixedFunction::StageDeviceDefault(uStage, eType));
	}
	inline uint32_t ReadSamplerState(const uint32_t* c_pBlock, ED3DSamplerState eType)
	{
		return StateOr(c_pBlock, eType, FixedFunction::kDeviceDefaults.adwSampler[eType]);
	}
}
