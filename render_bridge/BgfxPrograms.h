#pragma once
// The fixed-function programs (GLSL 330 text of ours), their uniforms, and the layer vertex
// layouts of the flexible vertex format codes.
#include "platform/gfx/bgfx.h"

#include <cstdint>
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
		bool                bGeneric = false;	// K4_GENERIC_PROGRAMS
	};

	bgfx::ProgramHandle GetProgram(int iVertex, int iFragment);	// made on first use; invalid on failure

	// "K4_GENERIC_PROGRAMS" (environment or "bgfx.ini", read when the programs are made): 1 draws
	// with the generic programs, one per vertex format and texture count, that read every stage
	// operation, the alpha test, the lighting and the fog from uniforms (the path before programs
	// were made per state; the baseline of the drawing benchmarks). The picture is the same.
	bool                IsGenericProgramsOn();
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
