#pragma once
// The fixed-function programs (GLSL 330 text of ours), their uniforms, and the layer vertex
// layouts of the flexible vertex format codes.
#include "platform/gfx/bgfx.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace Bgfx
{
	enum EVertexProgram
	{
		VS_PD, VS_PT, VS_PDT, VS_PDT2, VS_PN, VS_PNT, VS_PNT2, VS_PNT_SKIN, VS_PNT2_SKIN, VS_PNT_SKIN48, VS_PNT2_SKIN48,
		VS_PNT_SKIN_INST, VS_PNT2_SKIN_INST, VS_PNT_SKIN_TEX, VS_PNT2_SKIN_TEX, VS_PT_INST, VS_TREE_BRANCH, VS_TREE_LEAF, VS_COUNT
	};
	enum EFragmentProgram { FS_PD, FS_PDT, FS_PDTT, FS_COUNT };

	struct SLayoutEntry
	{
		bgfx::VertexLayout       kLayout;
		bool                     bValid = false;
		bgfx::VertexLayoutHandle hHandle = BGFX_INVALID_HANDLE;
	};

	// The uniforms of the programs, created at start-up.
	struct SUniforms
	{
		bgfx::UniformHandle stage0Color, stage0Alpha, stage1Color, stage1Alpha, textureFactor, alphaTest, fogColor, fsFlags, texFit;
		bgfx::UniformHandle mvp, worldView, normalMtx, texMtx0, texMtx1, texGen, texXform, lightParams;
		bgfx::UniformHandle lightPos, lightDir, lightDiffuse, lightSpecular, lightAmbient, lightAtt;
		bgfx::UniformHandle matDiffuse, matAmbient, matSpecular, matEmissive, matPower, matSource, globalAmbient, fogParams, fogFlags;
		bgfx::UniformHandle tex0, tex1, instData, bones, skinBase, vsConstants;
	};
	const SUniforms& Uniforms();

	// What a program made for one fixed-function state is made for: the values its text takes as
	// constants instead of reading them from uniforms. Plain bytes, compared and hashed whole;
	// values a state leaves unused are zero, so states that draw alike share one program.
	struct SFragmentKey
	{
		uint8_t abyStage[2][6];	// stage 0 and 1: colour op, arg 1, arg 2, alpha op, arg 1, arg 2
		uint8_t byTextures;		// textures sampled (EFragmentProgram)
		uint8_t byAlphaFunc;	// 0: no alpha test (no discard); else the comparison, 1 .. 7
		uint8_t bySpecularAdd;
		uint8_t byFitOne;		// bit per sampled stage whose texture fills its storage (fit (1, 1))
	};
	struct SVertexKey
	{
		enum { LIT = 1, SPECULAR = 2, LOCAL_VIEWER = 4 };
		uint8_t byVariant;		// EVertexProgram
		uint8_t byLighting;		// LIT, SPECULAR, LOCAL_VIEWER
		uint8_t byLights;		// 0 .. 8
		uint8_t byDirectional;	// bit per light: a directional one (else point or spot, lit alike)
		uint8_t byNormalize;
		uint8_t byMatSource;	// diffuse, ambient, specular, emissive taken from the vertex colour: bits 0 .. 3
		uint8_t abyTexGen[2];	// per stage: mode (bits 0-1), coordinate set (bit 2), transform count (bits 3-5), projected (bit 6)
		uint8_t byFog;			// mode 0 .. 3 (none, exp, exp2, linear); range fog (bit 2)
		uint8_t abyPad[7];
	};
	struct SProgramKey { SVertexKey kVertex; SFragmentKey kFragment; };
	static_assert(sizeof(SProgramKey) == 32, "the key is four words, without padding");
	struct SProgramKeyHash
	{
		size_t operator()(const SProgramKey& k) const
		{
			uint64_t aqw[4];
			std::memcpy(aqw, &k, sizeof(aqw));
			uint64_t h = 0x9E3779B97F4A7C15ull;
			for (uint64_t q : aqw)
				h = (h ^ q) * 0xFF51AFD7ED558CCDull, h ^= h >> 29;
			return size_t(h);
		}
	};
	inline bool operator==(const SProgramKey& a, const SProgramKey& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

	// At most this many programs are made per state; past it draws take the generic programs
	// (a real frame makes a few dozen; the layer holds 4095 programs and as many shaders).
	inline constexpr uint32_t kMaxStatePrograms = 1024;

	// Shaders, uniforms, the program cache and the layout cache: made at start-up (uniforms,
	// shaders) or on first use by the translating side (programs, layouts).
	struct SProgramSet
	{
		SProgramSet();
		SUniforms           kUniforms;
		bgfx::ShaderHandle  ahVertex[VS_COUNT];
		bgfx::ShaderHandle  ahFragment[FS_COUNT];
		bgfx::ProgramHandle ahPrograms[VS_COUNT][FS_COUNT];
		std::unordered_map<uint32_t, SLayoutEntry> mapLayouts;
		std::atomic<bool>   bGeneric{false};	// K4_GENERIC_PROGRAMS, or SetGenericPrograms
		// The programs made per state, and their shaders (a shader serves every program of its key).
		std::unordered_map<SProgramKey, bgfx::ProgramHandle, SProgramKeyHash> mapStatePrograms;
		std::unordered_map<SProgramKey, bgfx::ShaderHandle, SProgramKeyHash>  mapVertexShaders;	// fragment half zero
		std::unordered_map<SProgramKey, bgfx::ShaderHandle, SProgramKeyHash>  mapFragmentShaders;	// vertex half zero
		SProgramKey         kLastKey{};			// the last draw's key and program
		bgfx::ProgramHandle hLastProgram = BGFX_INVALID_HANDLE;
		bool                bStateProgramsFull = false;	// said once
	};

	bgfx::ProgramHandle GetProgram(int iVertex, int iFragment);	// made on first use; invalid on failure

	// "K4_GENERIC_PROGRAMS" (environment or "bgfx.ini", read when the programs are made): 1 draws
	// with the generic programs, one per vertex format and texture count, that read every stage
	// operation, the alpha test, the lighting and the fog from uniforms (the path before programs
	// were made per state; the baseline of the drawing benchmarks). The picture is the same.
	bool                IsGenericProgramsOn();
	// The program of a draw of this vertex and fragment variant under the fixed-function state the
	// translator uploaded last (its keyed values in CXlatTranslator::m_kStateKey): made per state
	// on first use, the generic one with K4_GENERIC_PROGRAMS; invalid when neither can be made.
	bgfx::ProgramHandle GetStateProgram(int iVertex, int iFragment);
	// The key of that draw: the uploaded values with what the variants leave unused cleared.
	SProgramKey         MakeProgramKey(const SProgramKey& c_rkUploaded, int iVertex, int iFragment);
	std::string         MakeKeyedVertexShaderSource(const SVertexKey& c_rkKey);
	std::string         MakeKeyedFragmentShaderSource(const SFragmentKey& c_rkKey);
	const char*         GetVertexProgramName(int iVertex);

	bool                BuildFVFLayout(uint32_t dwFVF, bgfx::VertexLayout* pkOut);	// false: no valid layout
	const SLayoutEntry& GetFVFLayout(uint32_t dwFVF);				// cached; a handle only while the bridge runs
	uint32_t            DeclarationToFVFCode(const void* c_pvElements);	// Direct3D 9 vertex elements, 0 when not expressible
	uint32_t*           GetDeclarationFVF(const void* c_pvElements);	// new code (delete it), null for a null list

	// The GLSL text of a program, as the layer compiles it (exposed for the tests).
	const char*         GetVertexShaderSource(int iVertex);
	const char*         GetTreeVertexShaderSource(bool bLeaf);	// the vertex programs of XLAT_VP_TREE_BRANCH and _LEAF
	const char*         GetFragmentShaderSource(int iFragment);
	// The GLSL function Sample (sampler, coordinates, fit) the fragment programs read padded
	// block-compressed textures with (GetTextureFit gives the fit).
	const char*         GetSampleFitSource();
	// The fixed-function vertex text with extra defines and a prelude after its uniforms (the
	// prelude of a CUSTOM_INPUT program supplies its position, normal and matrices).
	std::string         ComposeVertexShader(int iNormal, int iColor, int iSets, const char* c_szDefines, const char* c_szPrelude);
}
