// The GLSL 330 text of the fixed-function programs. One vertex body and one fragment body,
// specialised per program by a few defines: which vertex inputs exist, how many texture
// coordinate sets, how many textures are sampled.
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/BgfxInstancingState.h"

#include <algorithm>
#include <string>

namespace Bgfx
{
	namespace
	{
		// Holds no #version line and no values for HAS_NORMAL, HAS_COLOR or TEXSETS, so a header
		// defining them has to come first. Without normals vN is zero, and a lit vertex receives
		// emissive and ambient light but no diffuse or specular. Light type 3 is directional and
		// has no falloff; other types use distance, range and attenuation. Linear fog from 100 to
		// 300 at depth 200 gives (300 - 200) / 200 = 0.5, and equal start and end give 1 rather
		// than a division by zero.
		const char* const s_szVertexBody = R"GLSL(
in vec3 a_position;
#if HAS_NORMAL
in vec3 a_normal;
#endif
#if HAS_COLOR
in vec4 a_color0;
in vec4 a_color1;
#endif
#if TEXSETS >= 1
in vec2 a_texcoord0;
#endif
#if TEXSETS >= 2
in vec2 a_texcoord1;
#endif

uniform mat4 u_mvp;
uniform mat4 u_worldView;
uniform mat4 u_normalMtx;
uniform mat4 u_texMtx0;
uniform mat4 u_texMtx1;
uniform vec4 u_texGen;
uniform vec4 u_texXform;
uniform vec4 u_lightParams;
uniform vec4 u_lightPos[8];
uniform vec4 u_lightDir[8];
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_lightAtt[8];
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matSpecular;
uniform vec4 u_matEmissive;
uniform vec4 u_matPower;
uniform vec4 u_matSource;
uniform vec4 u_globalAmbient;
uniform vec4 u_fogParams;
uniform vec4 u_fogFlags;

// The state the program follows: read from the uniforms, or constants where the program was
// made for one state (FF_KEYED), so that the compiler drops the branches that state never takes.
#ifndef FF_KEYED
#define FF_LIGHTING (u_lightParams.x > 0.5)
#define FF_LIGHTS int(u_lightParams.y + 0.5)
#define FF_LIGHT_LOOP 8
#define FF_SPECULAR (u_lightParams.z > 0.5)
#define FF_LOCAL_VIEWER (u_lightParams.w > 0.5)
#define FF_LIGHT_TYPE(i) int(u_lightPos[i].w + 0.5)
#define FF_NORMALIZE (u_matPower.y > 0.5)
#define FF_MAT_SOURCE u_matSource
#define FF_TEXGEN u_texGen
#define FF_TEXXFORM u_texXform
#define FF_FOG_MODE u_fogParams.x
#define FF_RANGE_FOG (u_fogFlags.x > 0.5)
#endif

out vec4 v_color;
out vec4 v_specular;
out vec2 v_tex0;
out vec2 v_tex1;
out float v_fog;

// Matrices arrive in the engine's row-vector layout: M * v here is v x M there.
vec2 TexCoord(float fMode, float fSet, float fCount, float fProjected, mat4 mTex, vec3 vViewPos, vec3 vViewNormal)
{
	vec4 t = vec4(0.0, 0.0, 1.0, 0.0);
	int iMode = int(fMode + 0.5);
	if (iMode == 0)
	{
#if TEXSETS >= 2
		t.xy = fSet > 0.5 ? a_texcoord1 : a_texcoord0;
#elif TEXSETS >= 1
		t.xy = a_texcoord0;
#endif
	}
	else if (iMode == 1)
		t = vec4(vViewNormal, 1.0);
	else if (iMode == 2)
		t = vec4(vViewPos, 1.0);
	else
		t = vec4(reflect(normalize(vViewPos), vViewNormal), 1.0);
	int iCount = int(fCount + 0.5);
	if (iCount == 0)
		return t.xy;
	vec4 r = mTex * t;
	if (fProjected > 0.5)
	{
		float w = iCount == 2 ? r.y : (iCount == 3 ? r.z : r.w);
		if (abs(w) > 1e-8)
			r.xy /= w;
	}
	return r.xy;
}

void main()
{
#ifdef CUSTOM_INPUT
	vec4 vPos = InputPosition();
	gl_Position = InputMvp() * vPos;
	vec3 vViewPos = (InputWorldView() * vPos).xyz;
#else
	vec4 vPos = vec4(a_position, 1.0);
	gl_Position = u_mvp * vPos;
	vec3 vViewPos = (u_worldView * vPos).xyz;
#endif
#ifdef TERRAIN_OUT
	v_viewPos = vViewPos;
#endif
#if HAS_NORMAL
#ifdef CUSTOM_INPUT
	vec3 vN = (InputNormalMtx() * vec4(InputNormal(), 0.0)).xyz;
#else
	vec3 vN = (u_normalMtx * vec4(a_normal, 0.0)).xyz;
#endif
	if (FF_NORMALIZE)
		vN = normalize(vN);
#else
	vec3 vN = vec3(0.0, 0.0, 0.0);
#endif
#if HAS_COLOR
	vec4 vDiffuseIn = a_color0.zyxw;	// ARGB in memory: blue, green, red, alpha
	vec4 vSpecularIn = a_color1.zyxw;
#else
	vec4 vDiffuseIn = vec4(1.0);
	vec4 vSpecularIn = vec4(0.0);
#endif
	if (FF_LIGHTING)
	{
		vec4 vMatDiffuse  = FF_MAT_SOURCE.x > 0.5 ? vDiffuseIn : u_matDiffuse;
		vec4 vMatAmbient  = FF_MAT_SOURCE.y > 0.5 ? vDiffuseIn : u_matAmbient;
		vec4 vMatSpecular = FF_MAT_SOURCE.z > 0.5 ? vDiffuseIn : u_matSpecular;
		vec4 vMatEmissive = FF_MAT_SOURCE.w > 0.5 ? vDiffuseIn : u_matEmissive;
		vec3 vAmbient = u_globalAmbient.rgb;
		vec3 vDiffuse = vec3(0.0);
		vec3 vSpecular = vec3(0.0);
		vec3 vEye = FF_LOCAL_VIEWER ? normalize(-vViewPos) : vec3(0.0, 0.0, 1.0);
		int iLights = FF_LIGHTS;
		for (int i = 0; i < FF_LIGHT_LOOP; ++i)
		{
			if (i >= iLights)
				break;
			int iType = FF_LIGHT_TYPE(i);
			vec3 vL;
			float fAtt = 1.0;
			if (iType == 3)
				vL = -u_lightDir[i].xyz;
			else
			{
				vec3 vD = u_lightPos[i].xyz - vViewPos;
				float d = length(vD);
				vL = d > 0.0 ? vD / d : vec3(0.0, 0.0, 1.0);
				vec4 a = u_lightAtt[i];
				if (a.x > 0.0 && d > a.x)
					fAtt = 0.0;
				else
				{
					float fDen = a.y + a.z * d + a.w * d * d;
					fAtt = fDen > 0.0 ? 1.0 / fDen : 1.0;
				}
			}
			vAmbient += fAtt * u_lightAmbient[i].rgb;
#if HAS_NORMAL
			float fNL = max(dot(vN, vL), 0.0);
			vDiffuse += fAtt * fNL * u_lightDiffuse[i].rgb;
			if (FF_SPECULAR && fNL > 0.0)
			{
				float fNH = max(dot(vN, normalize(vL + vEye)), 0.0);
				vSpecular += fAtt * pow(fNH, max(u_matPower.x, 0.0001)) * u_lightSpecular[i].rgb;
			}
#endif
		}
		v_color = vec4(clamp(vMatEmissive.rgb + vAmbient * vMatAmbient.rgb + vDiffuse * vMatDiffuse.rgb, 0.0, 1.0), clamp(vMatDiffuse.a, 0.0, 1.0));
		v_specular = vec4(clamp(vSpecular * vMatSpecular.rgb, 0.0, 1.0), 0.0);
	}
	else
	{
		v_color = vDiffuseIn;
		v_specular = vSpecularIn;
	}
	v_tex0 = TexCoord(FF_TEXGEN.x, FF_TEXGEN.y, FF_TEXXFORM.x, FF_TEXXFORM.y, u_texMtx0, vViewPos, vN);
	v_tex1 = TexCoord(FF_TEXGEN.z, FF_TEXGEN.w, FF_TEXXFORM.z, FF_TEXXFORM.w, u_texMtx1, vViewPos, vN);

	// Fog factor: 1 keeps the colour, 0 is all fog colour.
	int iFog = int(FF_FOG_MODE + 0.5);
	float fDepth = FF_RANGE_FOG ? length(vViewPos) : abs(vViewPos.z);
	if (iFog == 1)
		v_fog = exp(-u_fogParams.w * fDepth);
	else if (iFog == 2)
		v_fog = exp(-(u_fogParams.w * fDepth) * (u_fogParams.w * fDepth));
	else if (iFog == 3)
		v_fog = u_fogParams.z != u_fogParams.y ? (u_fogParams.z - fDepth) / (u_fogParams.z - u_fogParams.y) : 1.0;
	else
		v_fog = 1.0;
	v_fog = clamp(v_fog, 0.0, 1.0);
}
)GLSL";


		// The tree programs: the vertex bent by the wind matrix it names, lit by the forest's
		// one directional light (diffuse plus ambient, as the device lights the terrain) and fogged
		// linearly by the forest's fog; the outputs are those the fixed-function fragment programs read.
		const char* const s_szTreeVertexBody = R"GLSL(
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
#if TREE_LEAF
in vec4 a_texcoord1;	// normal x, y, z; wind matrix index + weight
#else
in vec2 a_texcoord1;	// octahedral normal packed in one value; wind matrix index + weight
#endif

uniform mat4 u_mvp;
uniform mat4 u_worldView;
uniform vec4 u_fogParams;
uniform vec4 u_fogFlags;
uniform vec4 u_vsConstants[34];	// constant registers 52 .. 85

out vec4 v_color;
out vec4 v_specular;
out vec2 v_tex0;
out vec2 v_tex1;
out float v_fog;

vec4 Register(int i) { return u_vsConstants[i - 52]; }

vec3 UnpackNormal(float f)
{
	float a = floor(f / 2048.0);
	vec2 e = vec2(a, f - a * 2048.0) / 2047.0 * 2.0 - 1.0;
	vec3 n = vec3(e, 1.0 - abs(e.x) - abs(e.y));
	float t = max(-n.z, 0.0);
	n.x += n.x >= 0.0 ? -t : t;
	n.y += n.y >= 0.0 ? -t : t;
	return normalize(n);
}

void main()
{
#if TREE_LEAF
	vec3 vNormal = normalize(a_texcoord1.xyz);
	float fWind = a_texcoord1.w;
#else
	vec3 vNormal = UnpackNormal(a_texcoord1.x);
	float fWind = a_texcoord1.y;
#endif
	// The tree's place staggers which matrix its vertices take, so neighbours do not sway as one.
	vec4 vTree = Register(52);
	float fIndex = floor(fWind);
	float fWeight = clamp(fWind - fIndex, 0.0, 1.0);
	int iMatrix = int(mod(fIndex + floor(vTree.x / 256.0) + floor(vTree.y / 256.0), 4.0));
	int r = 54 + 4 * iMatrix;
	vec4 p = vec4(a_position, 1.0);
	vec3 vBent = vec3(dot(p, Register(r)), dot(p, Register(r + 1)), dot(p, Register(r + 2)));
	vec4 vLocal = vec4(mix(a_position, vBent, fWeight), 1.0);
	gl_Position = u_mvp * vLocal;

	vec3 vToLight = -Register(71).xyz;
	float fLength = length(vToLight);
	float fNL = fLength > 0.0 ? max(dot(vNormal, vToLight / fLength), 0.0) : 0.0;
	vec4 vBase = a_color0.zyxw;	// ARGB in memory: blue, green, red, alpha
	v_color = vec4(clamp(vBase.rgb * (Register(72).rgb + Register(73).rgb * fNL), 0.0, 1.0), vBase.a);
	v_specular = vec4(0.0);

	v_tex0 = a_texcoord0;
#if TREE_LEAF
	v_tex1 = a_texcoord0;
#else
	vec4 vShadow = Register(53);	// the self-shadow image lies over the tree from above
	v_tex1 = (a_position.xy - vShadow.xy) * vShadow.zw;
#endif

	// Linear fog over the forest's range, wherever the device's fog is on.
	vec3 vViewPos = (u_worldView * vLocal).xyz;
	float fDepth = u_fogFlags.x > 0.5 ? length(vViewPos) : abs(vViewPos.z);
	vec4 vFog = Register(85);
	v_fog = u_fogParams.x > 0.5 && vFog.z > 0.0 ? clamp((vFog.y - fDepth) * vFog.z, 0.0, 1.0) : 1.0;
}
)GLSL";

		// Worked case: a picture 6 texels wide stored in 8 has fit 0.75. On a clamped axis u = 1
		// becomes 6 texels, is held at 5.5, and ends as 5.5 / 8 = 0.6875, so filtering stays off
		// the padding. Gradients come from the unwrapped uv, because fract jumps at each repeat
		// and would pick a far too small mip level along the seam. A fit of -1 takes the plain
		// path, leaving the repeat to the sampler.
		const char* const s_szSampleFit = R"GLSL(
// A block-compressed texture whose sides are not whole 4 x 4 blocks is stored rounded up; fit is
// the share of the stored texture the picture fills on each axis (1: all of it), negative where
// the stage repeats. Coordinates 0..1 then reach the picture's edge, not the padding's: a
// repeating axis wraps inside the picture, a clamped one stops half a texel inside it.
vec4 Sample(sampler2D s, vec2 uv, vec2 fit)
{
	vec2 a = abs(fit);
	if (a.x == 1.0 && a.y == 1.0)
		return texture(s, uv);
	vec2 vContent = vec2(textureSize(s, 0)) * a;
	vec2 vClamped = clamp(uv * vContent, vec2(0.5), max(vContent - 0.5, vec2(0.5))) / vContent;
	vec2 vInside = vec2(fit.x < 0.0 ? fract(uv.x) : vClamped.x, fit.y < 0.0 ? fract(uv.y) : vClamped.y);
	return textureGrad(s, vInside * a, dFdx(uv) * a, dFdy(uv) * a);
}

)GLSL";

		// The bare SAMPLE_FIT line is a placeholder that has to be replaced before compiling.
		// Colour operation 1 in stage 0 ends the chain, so stage 1 is skipped as well; alpha
		// operation 1 keeps the incoming alpha. Each stage clamps its result, so a subtraction
		// cannot pass a negative value on. Argument 0x12 reads the texture (2) complemented
		// (0x10), and 0x32 then spreads that complemented alpha over all channels. The alpha test
		// rounds to 0..255 units, so 0.5 compares as 128, and it runs before fog, which leaves
		// alpha alone.
		const char* const s_szFragmentBody = R"GLSL(
in vec4 v_color;
in vec4 v_specular;
in vec2 v_tex0;
in vec2 v_tex1;
in float v_fog;
out vec4 o_color;

#if TEXTURES >= 1
uniform sampler2D s_tex0;
#endif
#if TEXTURES >= 2
uniform sampler2D s_tex1;
#endif
uniform vec4 u_stage0Color;
uniform vec4 u_stage0Alpha;
uniform vec4 u_stage1Color;
uniform vec4 u_stage1Alpha;
uniform vec4 u_textureFactor;
uniform vec4 u_alphaTest;
uniform vec4 u_fogColor;
uniform vec4 u_fsFlags;
uniform vec4 u_texFit;	// stage 0 (x, y) and stage 1 (z, w): see Sample
SAMPLE_FIT
// The state the program follows: read from the uniforms, or constants where the program was
// made for one state (FF_KEYED). A keyed program without the alpha test has no discard, and a
// stage whose texture fills its storage (FIT0_ONE, FIT1_ONE) samples it plainly.
#ifndef FF_KEYED
#define FF_STAGE0_COLOR u_stage0Color
#define FF_STAGE0_ALPHA u_stage0Alpha
#define FF_STAGE1_COLOR u_stage1Color
#define FF_STAGE1_ALPHA u_stage1Alpha
#define FF_ALPHA_FUNC u_alphaTest.z
#define FF_SPECULAR_ADD (u_fsFlags.x > 0.5)
#endif

// One texture-stage argument: source in the low four bits, complement 0x10, alpha replicate 0x20.
vec4 Arg(float fArg, vec4 vCurrent, vec4 vTex)
{
	int a = int(fArg + 0.5);
	int iSource = a & 15;
	vec4 v;
	if (iSource == 0)      v = v_color;
	else if (iSource == 1) v = vCurrent;
	else if (iSource == 2) v = vTex;
	else if (iSource == 3) v = u_textureFactor;
	else if (iSource == 4) v = v_specular;
	else                   v = vCurrent;
	if ((a & 16) != 0) v = vec4(1.0) - v;
	if ((a & 32) != 0) v = vec4(v.a);
	return v;
}

vec4 Op(float fOp, vec4 a1, vec4 a2, vec4 vCurrent, vec4 vTex)
{
	int o = int(fOp + 0.5);
	if (o == 2)  return a1;
	if (o == 3)  return a2;
	if (o == 4)  return a1 * a2;
	if (o == 5)  return a1 * a2 * 2.0;
	if (o == 6)  return a1 * a2 * 4.0;
	if (o == 7)  return a1 + a2;
	if (o == 8)  return a1 + a2 - vec4(0.5);
	if (o == 9)  return (a1 + a2 - vec4(0.5)) * 2.0;
	if (o == 10) return a1 - a2;
	if (o == 11) return a1 + a2 - a1 * a2;
	if (o == 12) return mix(a2, a1, v_color.a);
	if (o == 13) return mix(a2, a1, vTex.a);
	if (o == 14) return mix(a2, a1, u_textureFactor.a);
	if (o == 15) return a1 + a2 * (1.0 - vTex.a);
	if (o == 16) return mix(a2, a1, vCurrent.a);
	if (o == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
	if (o == 19) return vec4(a1.rgb * a2.rgb + a1.a, a1.a);
	if (o == 20) return vec4(a1.rgb + (1.0 - a1.a) * a2.rgb, a1.a);
	if (o == 24) { float d = clamp(dot(a1.rgb - 0.5, a2.rgb - 0.5) * 4.0, 0.0, 1.0); return vec4(d); }
	return vCurrent;
}

vec4 Stage(vec4 vColorOps, vec4 vAlphaOps, vec4 vCurrent, vec4 vTex)
{
	vec4 c = Op(vColorOps.x, Arg(vColorOps.y, vCurrent, vTex), Arg(vColorOps.z, vCurrent, vTex), vCurrent, vTex);
	float fAlpha = vCurrent.a;
	if (int(vAlphaOps.x + 0.5) != 1)
		fAlpha = Op(vAlphaOps.x, Arg(vAlphaOps.y, vCurrent, vTex), Arg(vAlphaOps.z, vCurrent, vTex), vCurrent, vTex).a;
	return clamp(vec4(c.rgb, fAlpha), 0.0, 1.0);
}

bool AlphaPasses(float fAlpha)
{
	float a = floor(fAlpha * 255.0 + 0.5);
	float r = u_alphaTest.x;
	int f = int(FF_ALPHA_FUNC + 0.5);
	if (f == 1) return false;
	if (f == 2) return a < r;
	if (f == 3) return a == r;
	if (f == 4) return a <= r;
	if (f == 5) return a > r;
	if (f == 6) return a != r;
	if (f == 7) return a >= r;
	return true;
}

void main()
{
#if TEXTURES >= 1 && defined(FIT0_ONE)
	vec4 vTex0 = texture(s_tex0, v_tex0);
#elif TEXTURES >= 1
	vec4 vTex0 = Sample(s_tex0, v_tex0, u_texFit.xy);
#else
	vec4 vTex0 = vec4(1.0);
#endif
#if TEXTURES >= 2 && defined(FIT1_ONE)
	vec4 vTex1 = texture(s_tex1, v_tex1);
#elif TEXTURES >= 2
	vec4 vTex1 = Sample(s_tex1, v_tex1, u_texFit.zw);
#else
	vec4 vTex1 = vec4(1.0);
#endif
	vec4 c = v_color;
	if (int(FF_STAGE0_COLOR.x + 0.5) != 1)
	{
		c = Stage(FF_STAGE0_COLOR, FF_STAGE0_ALPHA, c, vTex0);
		if (int(FF_STAGE1_COLOR.x + 0.5) != 1)
			c = Stage(FF_STAGE1_COLOR, FF_STAGE1_ALPHA, c, vTex1);
	}
	if (FF_SPECULAR_ADD)
		c.rgb = clamp(c.rgb + v_specular.rgb, 0.0, 1.0);
#if !defined(FF_KEYED)
	if (u_alphaTest.y > 0.5 && !AlphaPasses(c.a))
		discard;
#elif defined(FF_ALPHA_TEST)
	if (!AlphaPasses(c.a))
		discard;
#endif
	c.rgb = mix(u_fogColor.rgb, c.rgb, v_fog);
	o_color = c;
}
)GLSL";

		// A variant's diagnostic name and the numbers written into HAS_NORMAL, HAS_COLOR and
		// TEXSETS.
		struct SVertexVariant { const char* c_szName; int iNormal, iColor, iSets; };
		// Indexed directly by the VS_ value, so rows must stay in the order of that enumeration.
		// Rows after vs_pnt2 supply just their name: those programs are built along other paths
		// before their three numbers would be read, which is why the skinned ones can hold zeros.
		const SVertexVariant s_akVariants[VS_COUNT] = {
			{"vs_pd", 0, 1, 0}, {"vs_pt", 0, 0, 1}, {"vs_pdt", 0, 1, 1}, {"vs_pdt2", 0, 1, 2}, {"vs_pn", 1, 0, 0}, {"vs_pnt", 1, 0, 1},
			{"vs_pnt2", 1, 0, 2}, {"vs_pnt_skin", 0, 0, 0}, {"vs_pnt2_skin", 0, 0, 0}, {"vs_pnt_skin48", 0, 0, 0}, {"vs_pnt2_skin48", 0, 0, 0},
			{"vs_pnt_skin_inst", 0, 0, 0}, {"vs_pnt2_skin_inst", 0, 0, 0}, {"vs_pnt_skin_tex", 0, 0, 0}, {"vs_pnt2_skin_tex", 0, 0, 0},
			{"vs_pt_inst", 0, 0, 0}, {"vs_tree_branch", 0, 1, 2}, {"vs_tree_leaf", 0, 1, 2}};

		// Text built on first request and kept for the life of the program. An empty string means
		// "not built yet". Once filled, an entry is not changed again, which keeps the c_str()
		// pointers handed out from it valid. Entries for instanced and tree variants stay empty
		// here.
		std::string s_astrVertex[VS_COUNT];
		// Index 0 is the branch program, 1 the leaf program; the plain and the keyed getters share
		// these entries.
		std::string s_astrTree[2];
		// The index is also the number of textures the program samples.
		std::string s_astrFragment[FS_COUNT];
	}

	// The text is a lone function without a #version line, so it has to be pasted into a shader
	// below that line. The pointer is to a literal and needs no release.
	const char* GetSampleFitSource() { return s_szSampleFit; }

	// An index out of range yields "?" rather than null, so the result can be printed without a
	// check.
	const char* GetVertexProgramName(int iVertex) { return iVertex >= 0 && iVertex < VS_COUNT ? s_akVariants[iVertex].c_szName : "?"; }

	// Builds the fixed-function vertex program around a caller's own inputs. When c_szDefines sets
	// CUSTOM_INPUT, the prelude must supply InputPosition, InputMvp and InputWorldView, plus
	// InputNormal and InputNormalMtx if iNormal is 1. With TERRAIN_OUT it must also declare
	// v_viewPos, which the body assigns but does not declare. Neither pointer may be null; an
	// empty string stands for nothing to add. The result is a fresh string, not cached here.
	std::string ComposeVertexShader(int iNormal, int iColor, int iSets, const char* c_szDefines, const char* c_szPrelude)
	{
		// The caller's defines go ahead of the body because its #ifndef FF_KEYED and #ifdef
		// CUSTOM_INPUT tests are settled by what was defined above them.
		std::string str = "#version 330 core\n#define HAS_NORMAL " + std::to_string(iNormal) + "\n#define HAS_COLOR " + std::to_string(iColor) +
		                  "\n#define TEXSETS " + std::to_string(iSets) + "\n" + c_szDefines + s_szVertexBody;
		// The prelude sees the uniforms and comes before the functions that use its inputs.
		const std::string strAfter = "uniform vec4 u_fogFlags;\n";
		// The anchor must match the last uniform line of the vertex body to the letter. If that
		// line is renamed or respaced, find returns npos, the sum wraps to a small offset, and the
		// prelude lands inside the header lines without any error on the C++ side.
		str.insert(str.find(strAfter) + strAfter.size(), c_szPrelude);
		return str;
	}

	// Wind example for the shader built here: a vertex value of 2.25 means matrix 2 with weight
	// 0.25. For a tree at x = 600, y = 0 the offset is floor(600 / 256) = 2, so (2 + 2) mod 4
	// selects matrix 0, whose rows are registers 54 to 56. The vertex then moves a quarter of the
	// way to its bent position. Weight 0 leaves it still.
	const char* GetTreeVertexShaderSource(bool bLeaf)
	{
		std::string& str = s_astrTree[bLeaf ? 1 : 0];
		// TREE_LEAF is written as 0 or 1, not left out for branches, and selects both the layout
		// of a_texcoord1 and the source of the second texture coordinate.
		if (str.empty())
			str = std::string("#version 330 core\n#define TREE_LEAF ") + (bLeaf ? "1" : "0") + "\n" + s_szTreeVertexBody;
		return str.c_str();
	}

	// Returns the text that reads its state from uniforms, or null for an index outside the table.
	// The plain variants are composed here; the others are passed on to their own builders.
	const char* GetVertexShaderSource(int iVertex)
	{
		// Tested first because the tree variants also lie above VS_PNT2 and would otherwise be
		// taken for instanced ones by the next test.
		if (iVertex == VS_TREE_BRANCH || iVertex == VS_TREE_LEAF)
			return GetTreeVertexShaderSource(iVertex == VS_TREE_LEAF);
		if (iVertex > VS_PNT2 && iVertex < VS_COUNT)
			return GetInstancedVertexShaderSource(iVertex);
		// After the two returns above, what remains to reject is a negative index or one at or
		// past VS_COUNT.
		if (iVertex < 0 || iVertex > VS_PNT2)
			return nullptr;
		std::string& str = s_astrVertex[iVertex];
		// Later calls for the same variant skip the composing and return the same pointer.
		if (str.empty())
		{
			const SVertexVariant& v = s_akVariants[iVertex];
			str = "#version 330 core\n#define HAS_NORMAL " + std::to_string(v.iNormal) + "\n#define HAS_COLOR " + std::to_string(v.iColor) +
			      "\n#define TEXSETS " + std::to_string(v.iSets) + "\n" + s_szVertexBody;
		}
		return str.c_str();
	}

	namespace
	{
		// Writes a whole number as a GLSL float literal, 3 as "3.0". The shader turns such values
		// back with int(x + 0.5), so 3.0 becomes 3.5 and then 3, the same path a uniform value
		// takes.
		std::string Number(int i) { return std::to_string(i) + ".0"; }
		// A constructor expression can be followed by a swizzle, so a macro holding this text
		// works in places such as FF_TEXGEN.x just as a uniform's name does.
		std::string Vec4(int x, int y, int z, int w) { return "vec4(" + Number(x) + ", " + Number(y) + ", " + Number(z) + ", " + Number(w) + ")"; }
		// Callers pass masked bits directly: any non-zero result converts to true, so a mask
		// result of 4 gives "true". GLSL conditions need a bool and would not accept the number.
		const char* Bool(bool b) { return b ? "true" : "false"; }
	}

	// Composes a vertex program with the state in the key written in as constants. The caller
	// receives its own string, and composing is repeated on each call. A variant past the table
	// gives an empty string, not null. Matrices, colours, light positions and fog distances are
	// still read from uniforms, so those must be set as for the unkeyed program.
	std::string MakeKeyedVertexShaderSource(const SVertexKey& c_rkKey)
	{
		const int iVertex = c_rkKey.byVariant;
		// The tree body uses none of the FF_ macros, so the rest of the key makes no difference
		// and the shared text is copied out.
		if (iVertex == VS_TREE_BRANCH || iVertex == VS_TREE_LEAF)
			return GetTreeVertexShaderSource(iVertex == VS_TREE_LEAF);
		if (iVertex >= VS_COUNT)
			return std::string();
		const SVertexKey& k = c_rkKey;
		// The light uniform arrays in the body have 8 elements; a larger count would index past
		// them.
		const int iLights = std::min<int>(k.byLights, 8);
		// This define switches off the body's block of uniform-reading macros. Each macro in that
		// block therefore needs a counterpart below, and one added there must be added here too or
		// keyed programs will not compile.
		std::string str = "#define FF_KEYED 1\n";
		str += std::string("#define FF_LIGHTING ") + Bool(k.byLighting & SVertexKey::LIT) + "\n";
		// With the loop bound equal to the light count, 3 lights give a loop of exactly three
		// passes and the break inside is never taken. With 0 lights the loop body does not run and
		// only global ambient and emissive light remain.
		str += "#define FF_LIGHTS " + std::to_string(iLights) + "\n#define FF_LIGHT_LOOP " + std::to_string(iLights) + "\n";
		str += std::string("#define FF_SPECULAR ") + Bool(k.byLighting & SVertexKey::SPECULAR) + "\n";
		str += std::string("#define FF_LOCAL_VIEWER ") + Bool(k.byLighting & SVertexKey::LOCAL_VIEWER) + "\n";
		// Bit i of byDirectional marks light i as directional: a set bit gives 1 * 2 + 1 = 3, a
		// clear one gives 1. With the value 5, lights 0 and 2 are type 3 and light 1 is type 1,
		// which the body treats as a light with a position.
		str += "#define FF_LIGHT_TYPE(i) (((" + std::to_string(k.byDirectional) + " >> (i)) & 1) * 2 + 1)\n";
		str += std::string("#define FF_NORMALIZE ") + Bool(k.byNormalize != 0) + "\n";
		// Bits 0 to 3 stand for diffuse, ambient, specular and emissive, and a set bit takes that
		// colour from the vertex. The value 5 gives vec4(1.0, 0.0, 1.0, 0.0): diffuse and specular
		// come from the vertex, the other two from the material.
		str += "#define FF_MAT_SOURCE " + Vec4(k.byMatSource & 1, (k.byMatSource >> 1) & 1, (k.byMatSource >> 2) & 1, (k.byMatSource >> 3) & 1) + "\n";
		// Each texture-coordinate byte packs mode in bits 0-1, coordinate set in bit 2, transform
		// count in bits 3-5 and the projected flag in bit 6. For example 0x58 unpacks to mode 0,
		// set 0, count 3, projected 1, so TexCoord applies the matrix and divides x and y by z. A
		// count of 0 skips the matrix and the division.
		auto Mode = [](uint8_t b) { return b & 3; };
		auto Set = [](uint8_t b) { return (b >> 2) & 1; };
		auto Count = [](uint8_t b) { return (b >> 3) & 7; };
		auto Projected = [](uint8_t b) { return (b >> 6) & 1; };
		// The order is mode and set for coordinate 0, then for coordinate 1, as main() reads them
		// from x, y, z and w.
		str += "#define FF_TEXGEN " + Vec4(Mode(k.abyTexGen[0]), Set(k.abyTexGen[0]), Mode(k.abyTexGen[1]), Set(k.abyTexGen[1])) + "\n";
		str += "#define FF_TEXXFORM " + Vec4(Count(k.abyTexGen[0]), Projected(k.abyTexGen[0]), Count(k.abyTexGen[1]), Projected(k.abyTexGen[1])) + "\n";
		// Bits 0-1 hold the mode: 0 none, 1 exponential, 2 exponential squared, 3 linear. Bit 2
		// measures depth as the distance from the eye instead of along z. So 7 means linear fog by
		// distance.
		str += "#define FF_FOG_MODE " + Number(k.byFog & 3) + "\n";
		str += std::string("#define FF_RANGE_FOG ") + Bool(k.byFog & 4) + "\n";
		// The defines go over without a #version line or the three input defines, unlike the plain
		// case below, so the instanced composer has to provide those itself.
		if (iVertex > VS_PNT2)
			return ComposeInstancedVertexShader(iVertex, str.c_str());
		const SVertexVariant& v = s_akVariants[iVertex];
		return "#version 330 core\n#define HAS_NORMAL " + std::to_string(v.iNormal) + "\n#define HAS_COLOR " + std::to_string(v.iColor) +
		       "\n#define TEXSETS " + std::to_string(v.iSets) + "\n" + str + s_szVertexBody;
	}

	// Composes a fragment program whose stage operations, alpha comparison and specular add are
	// constants. Texture factor, fog colour, alpha reference and any fit that is not 1 remain
	// uniforms. The string belongs to the caller and is not cached here.
	std::string MakeKeyedFragmentShaderSource(const SFragmentKey& c_rkKey)
	{
		const SFragmentKey& k = c_rkKey;
		// The body declares two samplers at most, so a higher count is cut to 2.
		const int iTextures = std::min<int>(k.byTextures, 2);
		std::string str = "#version 330 core\n#define TEXTURES " + std::to_string(iTextures) + "\n#define FF_KEYED 1\n";
		// The order matters: the loop derives the stage from i / 2 and colour or alpha from i % 2.
		static const char* const s_aszStages[4] = {"FF_STAGE0_COLOR", "FF_STAGE0_ALPHA", "FF_STAGE1_COLOR", "FF_STAGE1_ALPHA"};
		for (int i = 0; i < 4; ++i)
		{
			// A stage holds six bytes: operation, first and second argument for colour, then the
			// same three for alpha. For i = 3 this is stage 1 at offset 3, bytes 3 to 5, written
			// as FF_STAGE1_ALPHA. The fourth vector component is filler that the shader does not
			// read.
			const uint8_t* c_p = k.abyStage[i / 2] + 3 * (i % 2);
			str += std::string("#define ") + s_aszStages[i] + " " + Vec4(c_p[0], c_p[1], c_p[2], 0) + "\n";
		}
		// A zero function leaves the define out, and with it the discard, which on many GPUs would
		// hinder early depth rejection.
		if (k.byAlphaFunc)
			str += "#define FF_ALPHA_TEST 1\n";
		// Needed even without an alpha test, since AlphaPasses stays in the text and must still
		// compile.
		str += "#define FF_ALPHA_FUNC " + Number(k.byAlphaFunc) + "\n";
		str += std::string("#define FF_SPECULAR_ADD ") + Bool(k.bySpecularAdd != 0) + "\n";
		// Becomes true once a sampled texture needs the fitting code. With two textures and
		// byFitOne = 1, texture 0 gets FIT0_ONE and a plain lookup, while texture 1 still calls
		// Sample, so the function is included. With no textures it stays false.
		bool bFit = false;
		for (int i = 0; i < iTextures; ++i)
		{
			if (k.byFitOne & (1 << i))
				str += "#define FIT" + std::to_string(i) + "_ONE 1\n";
			else
				bFit = true;
		}
		str += s_szFragmentBody;
		// 11 is the length of the placeholder with its newline. The replacement happens even when
		// no fitting is needed, because the bare word left in the text would be a GLSL syntax
		// error.
		str.replace(str.find("SAMPLE_FIT\n"), 11, bFit ? s_szSampleFit : "");
		return str;
	}

	// Returns the uniform-driven program for 0 to FS_COUNT - 1 textures, or null outside that
	// range. The pointer stays owned by the cache.
	const char* GetFragmentShaderSource(int iFragment)
	{
		if (iFragment < 0 || iFragment >= FS_COUNT)
			return nullptr;
		std::string& str = s_astrFragment[iFragment];
		if (str.empty())
		{
			str = "#version 330 core\n#define TEXTURES " + std::to_string(iFragment) + "\n" + s_szFragmentBody;
			// No FIT0_ONE or FIT1_ONE is defined here, so each texture lookup goes through Sample
			// and u_texFit has to be set. A fit left at zero would make Sample divide by zero; 1
			// selects the plain lookup.
			str.replace(str.find("SAMPLE_FIT\n"), 11, s_szSampleFit);
		}
		return str.c_str();
	}
}
