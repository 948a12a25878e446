// Fixed-function programs, their uniforms, the program cache and the vertex layouts of the
// flexible vertex format codes.
#include "render_bridge/BgfxPrograms.h"

#include "base/BgfxIni.h"
#include "base/ByteReader.h"
#include "base/Debug.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/FixedFunctionStates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace Bgfx
{
	namespace
	{
		// Builds the shader programs and vertex layouts that reproduce the fixed-function
		// pipeline, and hands a draw the ones it needs. Start-up compiles the generic shaders and
		// creates the uniforms, while programs are linked when a draw first asks for them.
		// GetStateProgram turns the translator's uploaded state into a key, looks it up, makes the
		// keyed shaders and program if the key is new, and falls back to the generic pair when
		// that fails or the cache is full. The layout half reduces a vertex declaration to a
		// format code and maps that code to a cached layout. The caches live in the translator's
		// m_kPrograms.
		SProgramSet& Set() { return Translator().m_kPrograms; }

		// Compiles one embedded GLSL text and names it for debugging. A missing text is logged and
		// gives an invalid handle, which GetProgram later takes as "this variant cannot be
		// linked".
		bgfx::ShaderHandle MakeShader(const char* c_szName, const char* c_szText)
		{
			if (!c_szText)
			{
				TraceError("[BGFX] %s: %s icin gomulu shader yok", c_szName, bgfx::getRendererName(bgfx::getRendererType()));
				return BGFX_INVALID_HANDLE;
			}
			// The text lives for the run; the layer reads it in place.
			bgfx::ShaderHandle h = bgfx::createShader(bgfx::makeRef(c_szText, uint32_t(std::strlen(c_szText))));
			if (bgfx::isValid(h))
				bgfx::setName(h, c_szName);
			return h;
		}

		// Only forgets the handles and destroys nothing, so live objects must be destroyed before
		// the call, as DestroyFixedFunctionPrograms does. The uniforms and the layout map are not
		// touched here.
		void InvalidateAll()
		{
			for (auto& h : Set().ahVertex) h = BGFX_INVALID_HANDLE;
			for (auto& h : Set().ahFragment) h = BGFX_INVALID_HANDLE;
			for (auto& row : Set().ahPrograms)
				for (auto& h : row) h = BGFX_INVALID_HANDLE;
			Set().mapStatePrograms.clear();
			Set().mapVertexShaders.clear();
			Set().mapFragmentShaders.clear();
			Set().hLastProgram = BGFX_INVALID_HANDLE;
			Set().bStateProgramsFull = false;
		}

		// Bytes of one texture coordinate set. The format code keeps two size bits per set, and
		// the value 0 means two floats, so a code that says nothing about sizes gets 8 bytes per
		// set. The default case is the one-float format.
		uint32_t TexSetSize(uint32_t dwFVF, uint32_t uSet)
		{
			switch ((dwFVF >> (D3DFVF_TEXTUREFORMAT_SHIFT + 2 * uSet)) & D3DFVF_TEXTUREFORMAT_MASK)
			{
			case D3DFVF_TEXTUREFORMAT2: return 8;
			case D3DFVF_TEXTUREFORMAT3: return 12;
			case D3DFVF_TEXTUREFORMAT4: return 16;
			default:                    return 4;
			}
		}
	}

	SProgramSet::SProgramSet()
	{
		// Walks the struct as an array of handles, so SUniforms may hold nothing but
		// bgfx::UniformHandle members. The handles need this explicit start value because index 0
		// is a valid bgfx handle.
		bgfx::UniformHandle* pkAll = reinterpret_cast<bgfx::UniformHandle*>(&kUniforms);
		for (size_t i = 0; i < sizeof(SUniforms) / sizeof(bgfx::UniformHandle); ++i)
			pkAll[i] = BGFX_INVALID_HANDLE;
		for (auto& h : ahVertex) h = BGFX_INVALID_HANDLE;
		for (auto& h : ahFragment) h = BGFX_INVALID_HANDLE;
		for (auto& row : ahPrograms)
			for (auto& h : row) h = BGFX_INVALID_HANDLE;
	}

	const SUniforms& Uniforms() { return Set().kUniforms; }

	// Relaxed order is enough because the flag publishes no other data; a draw just sees the old
	// or the new value.
	bool IsGenericProgramsOn() { return Set().bGeneric.load(std::memory_order_relaxed); }

	void SetGenericPrograms(bool bOn)
	{
		// exchange returns the former value, so the message appears only on a real change. The
		// programs made per state stay in their maps and are found again when the generic path is
		// switched off.
		if (Set().bGeneric.exchange(bOn) != bOn)
			TraceDebugError("[BGFX] genel programlar: %s", bOn ? "acik" : "kapali (her durum kendi programinda)");
	}

	// Brings states that draw alike to the same bytes, since keys are compared and hashed whole.
	// Any new key field that a variant ignores should be cleared here too, or equal pictures would
	// each get a program of their own.
	SProgramKey MakeProgramKey(const SProgramKey& c_rkUploaded, int iVertex, int iFragment)
	{
		SProgramKey k = c_rkUploaded;
		SVertexKey& v = k.kVertex;
		// Without lighting the light count, light kinds and material sources have no effect, so
		// they are zeroed. With it, bits of lights beyond the count are dropped: 3 lights give the
		// mask (1 << 3) - 1 = 7, which keeps bits 0 to 2. Eight lights give 255, the whole byte.
		if (iVertex == VS_TREE_BRANCH || iVertex == VS_TREE_LEAF)
			v = SVertexKey{};	// the tree programs read their state from the uniforms
		else if (!(v.byLighting & SVertexKey::LIT))
			v.byLighting = v.byLights = v.byDirectional = v.byMatSource = 0;
		else
			v.byDirectional = uint8_t(v.byDirectional & ((1u << std::min<uint32_t>(v.byLights, 8)) - 1u));
		v.byVariant = uint8_t(iVertex);
		k.kFragment.byTextures = uint8_t(iFragment);
		// The fragment variant's index equals its number of textures, so it also serves as the
		// mask width: FS_PD keeps no bit, FS_PDT bit 0, FS_PDTT bits 0 and 1.
		k.kFragment.byFitOne = uint8_t(k.kFragment.byFitOne & ((1u << iFragment) - 1u));
		return k;
	}

	namespace
	{
		// The shader of one half of a key, made once.
		bgfx::ShaderHandle KeyedShader(const SProgramKey& c_rkKey, bool bFragment)
		{
			// The other half stays zero, so programs that differ only in their fragment state
			// share one vertex shader, and the reverse.
			SProgramKey kHalf{};
			if (bFragment)
				kHalf.kFragment = c_rkKey.kFragment;
			else
				kHalf.kVertex = c_rkKey.kVertex;
			auto& map = bFragment ? Set().mapFragmentShaders : Set().mapVertexShaders;
			auto it = map.find(kHalf);
			if (it != map.end())
				return it->second;
			const std::string c_str = bFragment ? MakeKeyedFragmentShaderSource(kHalf.kFragment) : MakeKeyedVertexShaderSource(kHalf.kVertex);
			bgfx::ShaderHandle h = BGFX_INVALID_HANDLE;
			if (!c_str.empty())
			{
				// Copied, unlike the embedded texts, because the source string is a local that
				// ends with this call while bgfx may read the memory later.
				h = bgfx::createShader(bgfx::copy(c_str.c_str(), uint32_t(c_str.size())));
				if (bgfx::isValid(h))
				{
					// The number in the name is the map's size before insertion, so the first
					// shader of each map is number 0.
					char szName[48];
					if (bFragment)
						std::snprintf(szName, sizeof(szName), "fs_state%u", unsigned(map.size()));
					else
						std::snprintf(szName, sizeof(szName), "%s_state%u", GetVertexProgramName(kHalf.kVertex.byVariant), unsigned(map.size()));
					bgfx::setName(h, szName);
				}
			}
			// An invalid handle is stored as well, so a key whose source is empty or whose shader
			// cannot be created is not attempted again for every draw.
			map.emplace(kHalf, h);
			return h;
		}
	}

	// Picks the program in order of cost: the generic one if that mode is on, the previous draw's
	// if the key is unchanged, then the map, and last a new program. The key comes from the
	// translator's m_kStateKey, so the state of this draw must be uploaded before the call.
	bgfx::ProgramHandle GetStateProgram(int iVertex, int iFragment)
	{
		if (iVertex < 0 || iVertex >= VS_COUNT || iFragment < 0 || iFragment >= FS_COUNT)
			return BGFX_INVALID_HANDLE;
		SProgramSet& s = Set();
		// Tested before the last-program shortcut, so switching modes takes effect at the next
		// draw even if the state has not changed.
		if (s.bGeneric.load(std::memory_order_relaxed))
			return GetProgram(iVertex, iFragment);
		const SProgramKey c_kKey = MakeProgramKey(Translator().m_kStateKey, iVertex, iFragment);
		// Consecutive draws often share a state; this comparison of 32 bytes spares them the hash
		// and the lookup. An invalid last program does not count as a hit.
		if (bgfx::isValid(s.hLastProgram) && c_kKey == s.kLastKey)
			return s.hLastProgram;
		auto it = s.mapStatePrograms.find(c_kKey);
		if (it == s.mapStatePrograms.end())
		{
			// Nothing is evicted. Keys already in the map keep their programs, and only new ones
			// go to the generic path. The flag limits the message to one.
			if (s.mapStatePrograms.size() >= kMaxStatePrograms)
			{
				if (!s.bStateProgramsFull)
					TraceError("[BGFX] durum programlari doldu (%u): kalan durumlar genel programlarla ciziliyor", unsigned(kMaxStatePrograms));
				s.bStateProgramsFull = true;
				return GetProgram(iVertex, iFragment);
			}
			bgfx::ProgramHandle h = BGFX_INVALID_HANDLE;
			// The final false leaves the shaders alive when the program is destroyed. They belong
			// to the shader maps and may serve other programs.
			const bgfx::ShaderHandle c_hVertex = KeyedShader(c_kKey, false), c_hFragment = KeyedShader(c_kKey, true);
			if (bgfx::isValid(c_hVertex) && bgfx::isValid(c_hFragment))
				h = bgfx::createProgram(c_hVertex, c_hFragment, false);
			if (!bgfx::isValid(h))
				TraceError("[BGFX] durum programi olusturulamadi: vs=%d fs=%d, genel program kullaniliyor", iVertex, iFragment);
			else
				MutableCounters().uStatePrograms++;
			// Stored even when invalid, so a failing key is built and reported once. The map keeps
			// the invalid handle, not the generic substitute, which matters when the map's
			// programs are destroyed.
			it = s.mapStatePrograms.emplace(c_kKey, h).first;
		}
		// A key whose program failed draws with the generic program of its variants.
		const bgfx::ProgramHandle h = bgfx::isValid(it->second) ? it->second : GetProgram(iVertex, iFragment);
		s.kLastKey = c_kKey;
		s.hLastProgram = h;
		return h;
	}

	// Must run before the first program lookup, and again after DestroyFixedFunctionPrograms if
	// drawing is to resume. No program is linked here; GetProgram and GetStateProgram do that on
	// demand.
	bool CreateFixedFunctionPrograms()
	{
		InvalidateAll();
		Set().bGeneric = ReadFlagSetting("K4_GENERIC_PROGRAMS");
		if (Set().bGeneric)
			TraceDebugError("[BGFX] genel programlar: her durum tek programda (K4_GENERIC_PROGRAMS=1)");
		const int aiOrder[] = {VS_PD, VS_PT, VS_PT_INST, VS_PDT, VS_PDT2, VS_PN, VS_PNT, VS_PNT2, VS_PNT_SKIN, VS_PNT2_SKIN, VS_PNT_SKIN48,
		                       VS_PNT2_SKIN48, VS_PNT_SKIN_TEX, VS_PNT2_SKIN_TEX};
		for (int v : aiOrder)
		{
			Set().ahVertex[v] = MakeShader(GetVertexProgramName(v), GetVertexShaderSource(v));
			if (v == VS_PT_INST)
				TraceDebugError("[BGFX] efekt mesh instancing: %s", bgfx::isValid(Set().ahVertex[v]) ? "acik" : "KAPALI (destek / shader yok)");
		}
		// Read here only to report the setting in the log; the value does not affect which shaders
		// are compiled.
		const int iSkinDirect = ReadIniInt("bgfx.ini", "bgfx", "K4_SKIN_DIRECT", 1);
		TraceDebugError("[BGFX] tek elemanli skin grubu dogrudan cizim: %s (K4_SKIN_DIRECT)", iSkinDirect == 1 ? "acik" : "kapali");
		for (int v : {VS_PNT_SKIN_INST, VS_PNT2_SKIN_INST, VS_TREE_BRANCH, VS_TREE_LEAF})
			Set().ahVertex[v] = MakeShader(GetVertexProgramName(v), GetVertexShaderSource(v));
		// Indexed by EFragmentProgram, so the order of the names must follow the enum.
		static const char* const s_aszFS[FS_COUNT] = {"fs_pd", "fs_pdt", "fs_pdtt"};
		for (int f = 0; f < FS_COUNT; ++f)
			Set().ahFragment[f] = MakeShader(s_aszFS[f], GetFragmentShaderSource(f));

		using UT = bgfx::UniformType;
		SUniforms& u = Set().kUniforms;
		u.stage0Color = bgfx::createUniform("u_stage0Color", UT::Vec4);
		u.stage0Alpha = bgfx::createUniform("u_stage0Alpha", UT::Vec4);
		u.stage1Color = bgfx::createUniform("u_stage1Color", UT::Vec4);
		u.stage1Alpha = bgfx::createUniform("u_stage1Alpha", UT::Vec4);
		u.textureFactor = bgfx::createUniform("u_textureFactor", UT::Vec4);
		u.alphaTest = bgfx::createUniform("u_alphaTest", UT::Vec4);
		u.fogColor = bgfx::createUniform("u_fogColor", UT::Vec4);
		u.fsFlags = bgfx::createUniform("u_fsFlags", UT::Vec4);
		u.texFit = bgfx::createUniform("u_texFit", UT::Vec4);
		u.mvp = bgfx::createUniform("u_mvp", UT::Mat4);
		u.worldView = bgfx::createUniform("u_worldView", UT::Mat4);
		u.normalMtx = bgfx::createUniform("u_normalMtx", UT::Mat4);
		u.texMtx0 = bgfx::createUniform("u_texMtx0", UT::Mat4);
		u.texMtx1 = bgfx::createUniform("u_texMtx1", UT::Mat4);
		u.texGen = bgfx::createUniform("u_texGen", UT::Vec4);
		u.texXform = bgfx::createUniform("u_texXform", UT::Vec4);
		u.lightParams = bgfx::createUniform("u_lightParams", UT::Vec4);
		// Eight elements in each light array, matching the limit of 8 lights in the vertex key.
		u.lightPos = bgfx::createUniform("u_lightPos", UT::Vec4, 8);
		u.lightDir = bgfx::createUniform("u_lightDir", UT::Vec4, 8);
		u.lightDiffuse = bgfx::createUniform("u_lightDiffuse", UT::Vec4, 8);
		u.lightSpecular = bgfx::createUniform("u_lightSpecular", UT::Vec4, 8);
		u.lightAmbient = bgfx::createUniform("u_lightAmbient", UT::Vec4, 8);
		u.lightAtt = bgfx::createUniform("u_lightAtt", UT::Vec4, 8);
		u.matDiffuse = bgfx::createUniform("u_matDiffuse", UT::Vec4);
		u.matAmbient = bgfx::createUniform("u_matAmbient", UT::Vec4);
		u.matSpecular = bgfx::createUniform("u_matSpecular", UT::Vec4);
		u.matEmissive = bgfx::createUniform("u_matEmissive", UT::Vec4);
		u.matPower = bgfx::createUniform("u_matPower", UT::Vec4);
		u.matSource = bgfx::createUniform("u_matSource", UT::Vec4);
		u.globalAmbient = bgfx::createUniform("u_globalAmbient", UT::Vec4);
		u.fogParams = bgfx::createUniform("u_fogParams", UT::Vec4);
		u.fogFlags = bgfx::createUniform("u_fogFlags", UT::Vec4);
		u.tex0 = bgfx::createUniform("s_tex0", UT::Sampler);
		u.tex1 = bgfx::createUniform("s_tex1", UT::Sampler);
		u.instData = bgfx::createUniform("s_instData", UT::Sampler);
		u.bones = bgfx::createUniform("u_bones", UT::Vec4, 384);
		u.skinBase = bgfx::createUniform("u_skinBase", UT::Vec4);
		u.vsConstants = bgfx::createUniform("u_vsConstants", UT::Vec4, uint16_t(XLAT_VP_REGISTERS));
		InitSkinInstancing();
		InitTerrainBatch();
		// Success needs just the plainest pair, position and colour. Another shader that failed
		// does not stop start-up: its slot stays invalid and GetProgram returns an invalid handle
		// for that variant.
		return bgfx::isValid(Set().ahFragment[FS_PD]) && bgfx::isValid(Set().ahVertex[VS_PD]);
	}

	// Releases programs before the shaders they were linked from, then uniforms and layouts, and
	// resets each cache so that a later creation starts empty.
	void DestroyFixedFunctionPrograms()
	{
		ShutdownSkinInstancing();
		ShutdownTerrainBatch();
		for (auto& row : Set().ahPrograms)
			for (auto& h : row)
				if (bgfx::isValid(h))
					bgfx::destroy(h);
		for (auto& h : Set().ahVertex)
			if (bgfx::isValid(h))
				bgfx::destroy(h);
		for (auto& h : Set().ahFragment)
			if (bgfx::isValid(h))
				bgfx::destroy(h);
		if (!Set().mapStatePrograms.empty())
			TraceDebugError("[BGFX] durum programlari: %u (vertex %u, fragment %u shader)", unsigned(Set().mapStatePrograms.size()),
			                unsigned(Set().mapVertexShaders.size()), unsigned(Set().mapFragmentShaders.size()));
		// Entries that failed are invalid and skipped. The generic programs that stood in for them
		// were destroyed with ahPrograms above, and as they were not stored here none is destroyed
		// twice.
		for (auto& kv : Set().mapStatePrograms)
			if (bgfx::isValid(kv.second))
				bgfx::destroy(kv.second);
		for (auto* pMap : {&Set().mapVertexShaders, &Set().mapFragmentShaders})
		{
			for (auto& kv : *pMap)
				if (bgfx::isValid(kv.second))
					bgfx::destroy(kv.second);
			pMap->clear();
		}
		Set().mapStatePrograms.clear();
		Set().hLastProgram = BGFX_INVALID_HANDLE;
		Set().bStateProgramsFull = false;
		InvalidateAll();
		bgfx::UniformHandle* pkAll = reinterpret_cast<bgfx::UniformHandle*>(&Set().kUniforms);
		for (size_t i = 0; i < sizeof(SUniforms) / sizeof(bgfx::UniformHandle); ++i)
		{
			if (bgfx::isValid(pkAll[i]))
				bgfx::destroy(pkAll[i]);
			pkAll[i] = BGFX_INVALID_HANDLE;
		}
		for (auto& kv : Set().mapLayouts)
			if (bgfx::isValid(kv.second.hHandle))
				bgfx::destroy(kv.second.hHandle);
		Set().mapLayouts.clear();
		// This pointer leads into the map just cleared. Left in place, GetFVFLayout would return a
		// destroyed entry for a repeated format code.
		Translator().m_pkLastLayout = nullptr;
		Translator().m_kDecode = SDecodeEntry{};	// its programs and layout are gone
	}

	bgfx::ProgramHandle GetProgram(int iVertex, int iFragment)
	{
		if (iVertex < 0 || iVertex >= VS_COUNT || iFragment < 0 || iFragment >= FS_COUNT)
			return BGFX_INVALID_HANDLE;
		// A reference into the table, so assigning to h below also fills the cache. Unlike the map
		// of state programs, an invalid slot does not record a failure: the next call links again.
		bgfx::ProgramHandle& h = Set().ahPrograms[iVertex][iFragment];
		if (!bgfx::isValid(h) && bgfx::isValid(Set().ahVertex[iVertex]) && bgfx::isValid(Set().ahFragment[iFragment]))
		{
			h = bgfx::createProgram(Set().ahVertex[iVertex], Set().ahFragment[iFragment], false);
			if (!bgfx::isValid(h))
				TraceError("[BGFX] FFP programi olusturulamadi: vs=%d fs=%d", iVertex, iFragment);
		}
		return h;
	}

	// Size in bytes of one vertex, or 0 if the code has no known position type. Position, normal
	// and one two-float texture set give 12 + 12 + 8 = 32.
	uint32_t GetFVFVertexSize(uint32_t dwFVF)
	{
		uint32_t u = 0;
		switch (dwFVF & D3DFVF_POSITION_MASK)
		{
		case D3DFVF_XYZ:    u = 12; break;
		case D3DFVF_XYZRHW: u = 16; break;
		// Each blend weight adds one float to the three of the position, so XYZB1 is 12 + 4 and
		// XYZB5 is 12 + 20.
		case D3DFVF_XYZB1:  u = 16; break;
		case D3DFVF_XYZB2:  u = 20; break;
		case D3DFVF_XYZB3:  u = 24; break;
		case D3DFVF_XYZB4:  u = 28; break;
		case D3DFVF_XYZB5:  u = 32; break;
		case D3DFVF_XYZW:   u = 16; break;
		default: return 0;
		}
		if (dwFVF & D3DFVF_NORMAL) u += 12;
		if (dwFVF & D3DFVF_PSIZE) u += 4;
		if (dwFVF & D3DFVF_DIFFUSE) u += 4;
		if (dwFVF & D3DFVF_SPECULAR) u += 4;
		const uint32_t uSets = (dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
		for (uint32_t i = 0; i < uSets && i < 8; ++i)
			u += TexSetSize(dwFVF, i);
		return u;
	}

	// Attributes are added in the order the format code lays them out in memory, because bgfx
	// gives each one the next free offset. Reordering the calls would shift the offsets without
	// changing the stride, and the check at the end would not notice.
	bool BuildFVFLayout(uint32_t dwFVF, bgfx::VertexLayout* pkOut)
	{
		using A = bgfx::Attrib;
		using T = bgfx::AttribType;
		bgfx::VertexLayout& l = *pkOut;
		l.begin();
		switch (dwFVF & D3DFVF_POSITION_MASK)
		{
		case D3DFVF_XYZ: l.add(A::Position, 3, T::Float); break;
		case D3DFVF_XYZRHW: case D3DFVF_XYZW: l.add(A::Position, 4, T::Float); break;
		case D3DFVF_XYZB1: l.add(A::Position, 3, T::Float).add(A::Weight, 1, T::Float); break;
		case D3DFVF_XYZB2: l.add(A::Position, 3, T::Float).add(A::Weight, 2, T::Float); break;
		case D3DFVF_XYZB3: l.add(A::Position, 3, T::Float).add(A::Weight, 3, T::Float); break;
		case D3DFVF_XYZB4: l.add(A::Position, 3, T::Float).add(A::Weight, 4, T::Float); break;
		// XYZB5 ends here too: it carries five weights, and a bgfx attribute holds at most four
		// components.
		default: l.end(); return false;
		}
		// With these flags the last weight is four packed bytes of indices or a colour, not a
		// float, so the float weights added above would misread it.
		if (dwFVF & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR))
		{
			l.end();
			return false;
		}
		if (dwFVF & D3DFVF_NORMAL) l.add(A::Normal, 3, T::Float);
		// The point size borrows TexCoord7, which is why the loop below stops at seven sets.
		if (dwFVF & D3DFVF_PSIZE) l.add(A::TexCoord7, 1, T::Float);
		if (dwFVF & D3DFVF_DIFFUSE) l.add(A::Color0, 4, T::Uint8, true);
		if (dwFVF & D3DFVF_SPECULAR) l.add(A::Color1, 4, T::Uint8, true);
		const uint32_t uSets = (dwFVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
		for (uint32_t i = 0; i < uSets && i < 7; ++i)
		{
			const uint8_t n = uint8_t(TexSetSize(dwFVF, i) / 4);
			l.add(bgfx::Attrib::Enum(A::TexCoord0 + i), n, T::Float);
		}
		l.end();
		// Catches what could not be expressed. A code with eight texture sets gets only seven
		// attributes, its stride falls short of the computed size, and the layout is refused.
		return l.getStride() == GetFVFVertexSize(dwFVF);
	}

	const SLayoutEntry& GetFVFLayout(uint32_t dwFVF)
	{
		// Entries of the map never move: the last one found is kept for the next draw.
		CXlatTranslator& t = Translator();
		if (t.m_pkLastLayout && t.m_dwLastLayoutFVF == dwFVF)
			return *t.m_pkLastLayout;
		auto it = Set().mapLayouts.find(dwFVF);
		if (it == Set().mapLayouts.end())
		{
			// The entry is inserted before it is built, so a code without a valid layout is
			// remembered with bValid false and not rebuilt. Callers must look at bValid, and at
			// hHandle, which exists only if the bridge was initialised when the entry was made.
			SLayoutEntry& e = Set().mapLayouts[dwFVF];
			e.bValid = BuildFVFLayout(dwFVF, &e.kLayout);
			if (e.bValid && State().bInitialised)
				e.hHandle = bgfx::createVertexLayout(e.kLayout);
			it = Set().mapLayouts.find(dwFVF);
		}
		t.m_dwLastLayoutFVF = dwFVF;
		t.m_pkLastLayout = &it->second;
		return it->second;
	}

	// Accepts a declaration only if a format code describes exactly the same bytes: one stream, no
	// gaps, and elements in the fixed order position, normal, diffuse, specular, texture sets.
	// Position at 0, normal at 12 and a two-float set at 24 give XYZ, NORMAL and one texture set.
	// Anything else returns 0.
	uint32_t DeclarationToFVFCode(const void* c_pvElements)
	{
		if (!c_pvElements)
			return 0;
		const uint8_t* p = static_cast<const uint8_t*>(c_pvElements);
		uint32_t dwFVF = 0, uOffset = 0, uSets = 0;
		enum { NONE, POS, NORMAL, DIFFUSE, SPECULAR, TEX } eLast = NONE;
		// The limit bounds the reading of a list that has no end marker; each element takes 8
		// bytes.
		for (int i = 0; i < 64; ++i, p += 8)
		{
			// One element: stream, offset (16-bit each), type, method, usage, usage index.
			CByteReader kElement(p, 8);
			uint16_t    wStream = 0, wOffset = 0;
			uint8_t     byType = 0, byMethod = 0, byUsage = 0, byIndex = 0;
			kElement.ReadU16(&wStream);
			kElement.ReadU16(&wOffset);
			kElement.ReadU8(&byType);
			kElement.ReadU8(&byMethod);
			kElement.ReadU8(&byUsage);
			kElement.ReadU8(&byIndex);
			// Stream 0xFF marks the end of a Direct3D 9 declaration. It must be tested before the
			// stream check below, which would reject it.
			if (wStream == 0xFF)
				break;
			// uOffset is the sum of the sizes so far, so a gap or overlap fails here. After a
			// position of 12 bytes, an element at offset 16 is refused.
			if (wStream != 0 || wOffset != uOffset || byMethod != 0)
				return 0;
			if (byUsage == 0)	// position
			{
				if (eLast != NONE || byType != 2)
					return 0;
				dwFVF |= D3DFVF_XYZ;
				uOffset += 12;
				eLast = POS;
			}
			else if (byUsage == 3)	// normal
			{
				if (eLast != POS || byType != 2)
					return 0;
				dwFVF |= D3DFVF_NORMAL;
				uOffset += 12;
				eLast = NORMAL;
			}
			else if (byUsage == 10)	// colour
			{
				if (byType != 4)
					return 0;
				// Diffuse may follow the position or the normal; specular may also follow diffuse,
				// or appear without it. Once a texture set has been seen, no colour is accepted.
				if (byIndex == 0 && (eLast == POS || eLast == NORMAL))
				{
					dwFVF |= D3DFVF_DIFFUSE;
					eLast = DIFFUSE;
				}
				else if (byIndex == 1 && (eLast == POS || eLast == NORMAL || eLast == DIFFUSE))
				{
					dwFVF |= D3DFVF_SPECULAR;
					eLast = SPECULAR;
				}
				else
					return 0;
				uOffset += 4;
			}
			else if (byUsage == 5)	// texture coordinate
			{
				if (eLast == NONE || byType > 3 || uSets >= 8)
					return 0;
				static const uint32_t s_auSizeBits[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
				                                         D3DFVF_TEXTUREFORMAT4};	// by declaration type FLOAT1..FLOAT4
				// Types 0 to 3 are one to four floats, so type 1 adds 4 * (1 + 1) = 8 bytes. Its
				// size bits are zero, the format code's default of two floats.
				dwFVF |= D3DFVF_TEXCOORDSIZE(s_auSizeBits[byType], uSets);
				++uSets;
				uOffset += 4 * (byType + 1u);
				eLast = TEX;
			}
			else
				return 0;
		}
		// Reached without a position only by an empty list, since the other elements are refused
		// until a position has come first.
		if (!(dwFVF & D3DFVF_XYZ))
			return 0;
		// The set count is a number in a bit field, not a flag, so it is put in once when the
		// total is known.
		return dwFVF | (uSets << D3DFVF_TEXCOUNT_SHIFT);
	}

	uint32_t* GetDeclarationFVF(const void* c_pvElements)
	{
		if (!c_pvElements)
			return nullptr;
		// The caller owns this allocation. A declaration that cannot be expressed still gives a
		// pointer, to the value 0; null means there was no declaration.
		uint32_t* p = new uint32_t(DeclarationToFVFCode(c_pvElements));
		TraceDebugError("[BGFX] vertex declaration -> FVF 0x%x", *p);
		return p;
	}
}
