// The GLSL 330 text of the skinned programs, the instanced effect program and the terrain pair.
// The skinned and instanced vertex programs are the fixed-function vertex program with its
// inputs replaced: a prelude supplies the position, the normal and the three matrices.
// A bone is three rows of four floats; a skinned position is (row 0 . p, row 1 . p, row 2 . p)
// with p = (x, y, z, 1), weighted over the vertex's four bone indices.
#include "render_bridge/BgfxInstancingState.h"
#include "render_bridge/BgfxPrograms.h"

#include <string>

namespace Bgfx
{
	namespace
	{
		// InputPosition leaves the blended normal in g_vSkinNormal and InputNormal only returns
		// it, so InputPosition has to run first. BoneRow is only declared here; the palette,
		// texture or batch text supplies its body. Weights are not normalised: a sum below 1 pulls
		// the vertex toward the origin. The 0.5 rounds float indices to the nearest integer.
		const char* const s_szSkinCommon = R"GLSL(
in vec4 a_weight;
in vec4 a_indices;
vec3 g_vSkinNormal;
vec4 BoneRow(int b, int r);
vec4 InputPosition()
{
	vec4 p = vec4(a_position, 1.0);
	vec4 n = vec4(a_normal, 0.0);
	vec3 vPos = vec3(0.0);
	vec3 vNormal = vec3(0.0);
	for (int k = 0; k < 4; ++k)
	{
		float w = a_weight[k];
		if (w <= 0.0)
			continue;
		int b = int(a_indices[k] + 0.5);
		vec4 r0 = BoneRow(b, 0);
		vec4 r1 = BoneRow(b, 1);
		vec4 r2 = BoneRow(b, 2);
		vPos += w * vec3(dot(r0, p), dot(r1, p), dot(r2, p));
		vNormal += w * vec3(dot(r0, n), dot(r1, n), dot(r2, n));
	}
	g_vSkinNormal = vNormal;
	return vec4(vPos, 1.0);
}
vec3 InputNormal() { return g_vSkinNormal; }
)GLSL";

		// Turns a linear texel index into column and row: 5000 gives column 904 of row 2. The 2048
		// must equal INST_TEX_WIDTH, or rows are read from the wrong place. Indices travel as
		// floats, which hold every index of the 2048 x 512 texture exactly.
		const char* const s_szTexel = R"GLSL(
uniform sampler2D s_instData;
vec4 Texel(float fIndex)
{
	int i = int(fIndex + 0.5);
	return texelFetch(s_instData, ivec2(i % 2048, i / 2048), 0);
}
)GLSL";

		// s_szBatchInstance defines the same three functions from texels, so a prelude may hold
		// one of the two texts, not both.
		const char* const s_szUniformMatrices = R"GLSL(
mat4 InputMvp() { return u_mvp; }
mat4 InputWorldView() { return u_worldView; }
mat4 InputNormalMtx() { return u_normalMtx; }
)GLSL";

		// Bones as uniforms (BONES of them).
		const char* const s_szPalette = R"GLSL(
uniform vec4 u_bones[BONES * 3];
vec4 BoneRow(int b, int r) { return u_bones[b * 3 + r]; }
)GLSL";

		// Bones of one draw in the instance texture from u_skinBase.x.
		const char* const s_szViaTexture = R"GLSL(
uniform vec4 u_skinBase;
vec4 BoneRow(int b, int r) { return Texel(u_skinBase.x + float(b * 3 + r)); }
)GLSL";

		// A batch instance: its block starts at i_data0.x; three matrices, then the bones.
		const char* const s_szBatchInstance = R"GLSL(
in vec4 i_data0;
vec4 BoneRow(int b, int r) { return Texel(i_data0.x + 12.0 + float(b * 3 + r)); }
mat4 InstanceMatrix(float fFirst) { return mat4(Texel(i_data0.x + fFirst), Texel(i_data0.x + fFirst + 1.0), Texel(i_data0.x + fFirst + 2.0), Texel(i_data0.x + fFirst + 3.0)); }
mat4 InputMvp() { return InstanceMatrix(0.0); }
mat4 InputWorldView() { return InstanceMatrix(4.0); }
mat4 InputNormalMtx() { return InstanceMatrix(8.0); }
)GLSL";

		// An effect mesh instance: the first three columns of its world transform.
		const char* const s_szEffectInstance = R"GLSL(
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
vec4 InputPosition()
{
	vec4 p = vec4(a_position, 1.0);
	return vec4(dot(i_data0, p), dot(i_data1, p), dot(i_data2, p), 1.0);
}
)GLSL";

		// Has no #version line and calls Sample without defining it; both are put in front when
		// the source is assembled. Two layers A and B with alpha 0.5 each give 0.25 A + 0.5 B and
		// fBelow 0.25. The fog colour is scaled by 1 - fBelow to stay premultiplied like the
		// layers. The first group writes alpha 0, so under ONE, SRCALPHA it replaces what the
		// target held.
		const char* const s_szTerrainFragment = R"GLSL(
in vec4 v_color;
in vec4 v_specular;
in vec2 v_tex0;
in vec2 v_tex1;
in float v_fog;
in vec3 v_viewPos;
out vec4 o_color;

uniform sampler2D s_tl0;
uniform sampler2D s_ta0;
uniform sampler2D s_tl1;
uniform sampler2D s_ta1;
uniform sampler2D s_tl2;
uniform sampler2D s_ta2;
uniform sampler2D s_tl3;
uniform sampler2D s_ta3;
uniform sampler2D s_tl4;
uniform sampler2D s_ta4;
uniform sampler2D s_tl5;
uniform sampler2D s_ta5;
uniform sampler2D s_tshadow;
uniform sampler2D s_tchr;
uniform vec4 u_fogColor;
uniform vec4 u_terrainParams;	// layers, shadow, character shadow, first group
uniform vec4 u_terrainMtx[18];	// the first two columns of each matrix
uniform vec4 u_terrainFit[3];	// the fit of each layer's tile texture (Sample), two layers a vector

vec2 Fit(int i) { vec4 v = u_terrainFit[i / 2]; return (i % 2) == 0 ? v.xy : v.zw; }

// A program made for one kind of draw has its layer count, shadows, group and the layers whose
// tile fits whole (TERRAIN_PLAIN, a bit a layer) as constants: the compiler drops the layers that
// are not there and the fitting of a tile that needs none. Otherwise they come from the uniforms.
#ifdef TERRAIN_KEY
#define LAYER_COUNT TERRAIN_LAYERS
#define SHADOW_ON (TERRAIN_SHADOW != 0)
#define CHARACTER_ON (TERRAIN_CHARACTER != 0)
#define FIRST_GROUP (TERRAIN_FIRST != 0)
#define TILE(i, tl) (((TERRAIN_PLAIN >> i) & 1) != 0 ? texture(tl, Uv(i)) : Sample(tl, Uv(i), Fit(i)))
#else
#define LAYER_COUNT int(u_terrainParams.x + 0.5)
#define SHADOW_ON (u_terrainParams.y > 0.5)
#define CHARACTER_ON (u_terrainParams.z > 0.5)
#define FIRST_GROUP (u_terrainParams.w > 0.5)
#define TILE(i, tl) Sample(tl, Uv(i), Fit(i))
#endif

// Texture coordinates from the view-space position by matrix k (layers 0-5, base 6, shadow 7,
// character shadow 8).
vec2 Uv(int k)
{
	vec4 p = vec4(v_viewPos, 1.0);
	return vec2(dot(p, u_terrainMtx[2 * k]), dot(p, u_terrainMtx[2 * k + 1]));
}

void main()
{
	int iLayers = LAYER_COUNT;
	// Each layer goes over the ones before it by its alpha map: premultiplied colour and the
	// share of what lies below that still shows (the blend is ONE, SRCALPHA).
	vec3 vAcc = vec3(0.0);
	float fBelow = 1.0;
	vec2 vAlphaUv = Uv(6);
#define LAYER(i, tl, ta) if (iLayers > i) { float a = texture(ta, vAlphaUv).a; vAcc = mix(vAcc, TILE(i, tl).rgb, a); fBelow *= 1.0 - a; }
	LAYER(0, s_tl0, s_ta0)
	LAYER(1, s_tl1, s_ta1)
	LAYER(2, s_tl2, s_ta2)
	LAYER(3, s_tl3, s_ta3)
	LAYER(4, s_tl4, s_ta4)
	LAYER(5, s_tl5, s_ta5)
	vec3 c = vAcc * v_color.rgb;
	if (SHADOW_ON)
		c *= texture(s_tshadow, Uv(7)).rgb;
	if (CHARACTER_ON)
		c *= texture(s_tchr, Uv(8)).rgb;
	c = mix(u_fogColor.rgb * (1.0 - fBelow), c, v_fog);
	o_color = vec4(c, FIRST_GROUP ? 0.0 : fBelow);
}
)GLSL";

		// Filled on first request and not changed afterwards, which keeps the c_str() pointers
		// handed out below valid.
		std::string s_astrText[VS_COUNT];
		std::string s_strTerrainVertex;
		std::string s_strTerrainFragment;
	}

	// Picks the prelude for the program and hands it to ComposeVertexShader. Each skinned prelude
	// must end up with one BoneRow body and one set of matrix functions.
	std::string ComposeInstancedVertexShader(int iVertex, const char* c_szDefines)
	{
		// Relies on the enum order: the programs composed here lie strictly between VS_PNT2 and
		// VS_COUNT.
		if (iVertex <= VS_PNT2 || iVertex >= VS_COUNT)
			return std::string();
		const bool bTwoSets = iVertex == VS_PNT2_SKIN || iVertex == VS_PNT2_SKIN48 || iVertex == VS_PNT2_SKIN_INST || iVertex == VS_PNT2_SKIN_TEX;
		const int iSets = bTwoSets ? 2 : 1;
		const std::string strDefines = std::string("#define CUSTOM_INPUT 1\n") + c_szDefines;
		std::string strPrelude;
		switch (iVertex)
		{
		case VS_PNT_SKIN: case VS_PNT2_SKIN: case VS_PNT_SKIN48: case VS_PNT2_SKIN48:
		{
			const bool bSmall = iVertex == VS_PNT_SKIN48 || iVertex == VS_PNT2_SKIN48;
			// BONES has to be defined before s_szPalette, which sizes its array by it: 48 bones
			// take 144 vectors, 128 take 384. The larger count matches SKIN_PALETTE_BONES.
			strPrelude = std::string("#define BONES ") + (bSmall ? "48" : "128") + "\n" + s_szPalette + s_szSkinCommon + s_szUniformMatrices;
			break;
		}
		case VS_PNT_SKIN_TEX: case VS_PNT2_SKIN_TEX:
			// Texel comes first because BoneRow calls it, and GLSL needs a function declared
			// before its use. With u_skinBase.x at 100, row 1 of bone 2 is texel 107.
			strPrelude = std::string(s_szTexel) + s_szViaTexture + s_szSkinCommon + s_szUniformMatrices;
			break;
		case VS_PNT_SKIN_INST: case VS_PNT2_SKIN_INST:
			// The matrices come from the instance's own block, so s_szUniformMatrices is left out.
			// They fill texels 0 to 11; row 1 of bone 2 is at 12 + 7 = 19 from the block's start.
			strPrelude = std::string(s_szTexel) + s_szBatchInstance + s_szSkinCommon;
			break;
		case VS_PT_INST:
			// Effect instances bring only a position, with no InputNormal, and keep the uniform
			// matrices, shared by all instances of the draw.
			return ComposeVertexShader(0, 0, 1, strDefines.c_str(), (std::string(s_szEffectInstance) + s_szUniformMatrices).c_str());
		default: return std::string();
		}
		return ComposeVertexShader(1, 0, iSets, strDefines.c_str(), strPrelude.c_str());
	}

	const char* GetInstancedVertexShaderSource(int iVertex)
	{
		if (iVertex <= VS_PNT2 || iVertex >= VS_COUNT)
			return nullptr;
		std::string& str = s_astrText[iVertex];
		// An empty result is not remembered as a failure: the next call composes again and still
		// returns null.
		if (str.empty())
			str = ComposeInstancedVertexShader(iVertex, "");
		return str.empty() ? nullptr : str.c_str();
	}

	// Key 331 (3 + 8 + 5 * 64) gives three layers, the terrain shadow and plain mask 5: layers 0
	// and 2 are sampled directly, layer 1 through Sample. The text is returned by value and not
	// cached here, so the caller must keep it alive while using its characters.
	std::string GetTerrainFragmentSource(uint32_t uKey)
	{
		const auto Bit = [uKey](uint32_t uBit) { return (uKey & uBit) != 0 ? "1" : "0"; };
		// #version must precede the defines, and TERRAIN_KEY must precede the shared text, whose
		// #ifdef then takes the constants instead of the uniforms.
		return std::string("#version 330 core\n#define TERRAIN_KEY 1\n#define TERRAIN_LAYERS ") + std::to_string(uKey & TERRAIN_KEY_LAYERS) +
		       "\n#define TERRAIN_SHADOW " + Bit(TERRAIN_KEY_SHADOW) + "\n#define TERRAIN_CHARACTER " + Bit(TERRAIN_KEY_CHARACTER) +
		       "\n#define TERRAIN_FIRST " + Bit(TERRAIN_KEY_FIRST) + "\n#define TERRAIN_PLAIN " + std::to_string(uKey >> TERRAIN_KEY_PLAIN_SHIFT) +
		       "\n" + GetSampleFitSource() + s_szTerrainFragment;
	}

	const char* GetTerrainShaderSource(bool bFragment)
	{
		if (bFragment)
		{
			// Without TERRAIN_KEY the same text reads layer count, shadows and group from
			// u_terrainParams, so one program serves every key.
			if (s_strTerrainFragment.empty())
				s_strTerrainFragment = std::string("#version 330 core\n") + GetSampleFitSource() + s_szTerrainFragment;
			return s_strTerrainFragment.c_str();
		}
		// Asks for no texture sets: the fragment program derives its coordinates from v_viewPos,
		// which the prelude declares as an output.
		if (s_strTerrainVertex.empty())
			s_strTerrainVertex = ComposeVertexShader(1, 0, 0, "#define TERRAIN_OUT 1\n", "out vec3 v_viewPos;\n");
		return s_strTerrainVertex.c_str();
	}
}
