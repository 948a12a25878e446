// Resources: vertex layouts, buffers, shaders and programs, uniforms, textures and frame buffers.
// Handles are handed out at once under the device lock; the GL work runs on the owning thread,
// at once when called there, else from the queue at the next frame() or owning-thread call.
// Destruction is carried out after the frame that may still use the object has run.
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTextureDecode.h"

#include <cstdio>
#include <cstring>
#include <map>

using gfx::g_pkDevice;
using gfx::kInvalid;

namespace gfx
{
	namespace
	{
		struct SFormatGL { GLenum m_eInternal, m_eFormat, m_eType; };

		SFormatGL FormatGL(bgfx::TextureFormat::Enum e)
		{
			using TF = bgfx::TextureFormat;
			switch (e)
			{
			case TF::BC1:     return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
			case TF::BC2:     return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
			case TF::BC3:     return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
			case TF::ETC2:    return {GL_COMPRESSED_RGB8_ETC2, 0, 0};
			case TF::ASTC4x4: return {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0};
			case TF::A8:      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
			case TF::R8:      return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
			case TF::BGRA8:   return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
			case TF::RGBA8:   return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
			case TF::RGBA16F: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
			case TF::RGBA32F: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
			case TF::B5G6R5:  return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
			case TF::BGR5A1:  return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
			case TF::BGRA4:   return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
			case TF::D16:     return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
			case TF::D24:     return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
			case TF::D24S8:   return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
			case TF::D32F:    return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
			default:          return {0, 0, 0};
			}
		}

		uint32_t BlockBytes(bgfx::TextureFormat::Enum e)
		{
			using TF = bgfx::TextureFormat;
			return (e == TF::BC1 || e == TF::ETC2) ? 8 : 16;
		}

		// Copies rows of pitch bytes into tightly packed rows of uRowBytes.
		std::vector<uint8_t> Repack(const uint8_t* pSrc, uint32_t uRows, uint32_t uRowBytes, uint32_t uPitch)
		{
			std::vector<uint8_t> vec(size_t(uRows) * uRowBytes);
			for (uint32_t r = 0; r < uRows; ++r)
				std::memcpy(&vec[size_t(r) * uRowBytes], pSrc + size_t(r) * uPitch, uRowBytes);
			return vec;
		}
	}

	bool IsCompressed(bgfx::TextureFormat::Enum e) { return e < bgfx::TextureFormat::Unknown; }
	bool IsDepth(bgfx::TextureFormat::Enum e) { return e > bgfx::TextureFormat::UnknownDepth && e < bgfx::TextureFormat::Count; }

	uint32_t BitsPerPixel(bgfx::TextureFormat::Enum e)
	{
		using TF = bgfx::TextureFormat;
		switch (e)
		{
		case TF::A8: case TF::R8: return 8;
		case TF::B5G6R5: case TF::BGR5A1: case TF::BGRA4: case TF::D16: return 16;
		case TF::BGRA8: case TF::RGBA8: case TF::D24: case TF::D24S8: case TF::D32F: return 32;
		case TF::RGBA16F: return 64;
		case TF::RGBA32F: return 128;
		default: return 0;
		}
	}

	uint32_t LevelBytes(bgfx::TextureFormat::Enum e, uint32_t w, uint32_t h)
	{
		if (IsCompressed(e))
			return ((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(e);
		return w * h * BitsPerPixel(e) / 8;
	}

	uint16_t CGfxDevice::LayoutFor(const bgfx::VertexLayout& kLayout)
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		auto it = m_mapLayoutByHash.find(kLayout.m_hash);
		if (it != m_mapLayoutByHash.end())
			return it->second;
		uint16_t h = m_kLayouts.Alloc();
		if (h == kInvalid)
			return h;
		m_kLayouts[h].m_kLayout = kLayout;
		m_kLayouts.Publish(h);
		m_mapLayoutByHash[kLayout.m_hash] = h;
		return h;
	}

	GLuint CGfxDevice::SamplerFor(uint32_t dwFlags)
	{
		if (m_uSamplerPaletteVersion != m_uPaletteVersion)
		{
			// Border colours come from the palette: rebuild the samplers that use them.
			for (auto it = m_mapSamplers.begin(); it != m_mapSamplers.end();)
			{
				if ((it->first & BGFX_SAMPLER_U_MASK) == BGFX_SAMPLER_U_BORDER || (it->first & BGFX_SAMPLER_V_MASK) == BGFX_SAMPLER_V_BORDER
				    || (it->first & BGFX_SAMPLER_W_MASK) == BGFX_SAMPLER_W_BORDER)
				{
					glDeleteSamplers(1, &it->second);
					it = m_mapSamplers.erase(it);
				}
				else
					++it;
			}
			m_uSamplerPaletteVersion = m_uPaletteVersion;
			m_kGL.Invalidate();
		}
		dwFlags &= BGFX_SAMPLER_BITS_MASK;
		auto it = m_mapSamplers.find(dwFlags);
		if (it != m_mapSamplers.end())
			return it->second;
		GLuint s = 0;
		glGenSamplers(1, &s);
		auto wrap = [](uint32_t m) -> GLint {
			switch (m)
			{
			case 1: return GL_MIRRORED_REPEAT;
			case 2: return GL_CLAMP_TO_EDGE;
			case 3: return GL_CLAMP_TO_BORDER;
			default: return GL_REPEAT;
			}
		};
		glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(dwFlags & 3));
		glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap((dwFlags >> 2) & 3));
		glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap((dwFlags >> 4) & 3));
		bool bMinPoint = (dwFlags & BGFX_SAMPLER_MIN_MASK) == BGFX_SAMPLER_MIN_POINT;
		bool bMagPoint = (dwFlags & BGFX_SAMPLER_MAG_MASK) == BGFX_SAMPLER_MAG_POINT;
		bool bMipPoint = (dwFlags & BGFX_SAMPLER_MIP_POINT) != 0;
		bool bAniso = (dwFlags & (BGFX_SAMPLER_MIN_ANISOTROPIC | BGFX_SAMPLER_MAG_ANISOTROPIC)) != 0;
		GLint iMin = bMinPoint ? (bMipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
		                       : (bMipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
		glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, iMin);
		glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, bMagPoint ? GL_NEAREST : GL_LINEAR);
		if (m_bAniso)
		{
			float fAniso = bAniso ? ((m_dwReset & BGFX_RESET_MAXANISOTROPY) ? m_fMaxAniso : (m_fMaxAniso < 4.0f ? m_fMaxAniso : 4.0f)) : 1.0f;
			glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, fAniso);
		}
		uint32_t uBorder = (dwFlags & BGFX_SAMPLER_BORDER_COLOR_MASK) >> BGFX_SAMPLER_BORDER_COLOR_SHIFT;
		glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, m_aafPalette[uBorder]);
		m_mapSamplers[dwFlags] = s;
		return s;
	}

	// ---- textures ---------------------------------------------------------------------------------
	bool CGfxDevice::CreateTextureGL(uint16_t h, const bgfx::Memory* pkMem)
	{
		STextureSlot& t = m_kTextures[h];
		SFormatGL f = FormatGL(t.m_eFormat);
		uint32_t uRT = uint32_t((t.m_ulFlags & BGFX_TEXTURE_RT_MASK) >> BGFX_TEXTURE_RT_MSAA_SHIFT);
		bool bWriteOnly = (t.m_ulFlags & BGFX_TEXTURE_RT_WRITE_ONLY) != 0;
		t.m_bySamples = uint8_t(uRT > 1 ? (1u << (uRT - 1)) : 0);
		GLint iMaxSamples = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &iMaxSamples);
		if (t.m_bySamples > iMaxSamples)
			t.m_bySamples = uint8_t(iMaxSamples);
		while (glGetError() != GL_NO_ERROR) {}
		if (t.m_bRT && (t.m_bySamples > 1 || bWriteOnly))
		{
			glGenRenderbuffers(1, &t.m_uRB);
			glBindRenderbuffer(GL_RENDERBUFFER, t.m_uRB);
			glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.m_bySamples > 1 ? t.m_bySamples : 0, f.m_eInternal, t.m_wWidth, t.m_wHeight);
		}
		if (!bWriteOnly)
		{
			glGenTextures(1, &t.m_uGL);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, t.m_uGL);
			m_kGL.m_auTex[0] = t.m_uGL;
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.m_byMips - 1);
			if (t.m_eFormat == bgfx::TextureFormat::A8)
			{
				const GLint aiSwizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
				glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, aiSwizzle);
			}
			const uint8_t* pData = pkMem ? pkMem->data : nullptr;
			for (uint32_t m = 0; m < t.m_byMips; ++m)
			{
				uint32_t w = t.m_wWidth >> m ? t.m_wWidth >> m : 1;
				uint32_t hh = t.m_wHeight >> m ? t.m_wHeight >> m : 1;
				uint32_t uBytes = LevelBytes(t.m_eFormat, w, hh);
				if (IsCompressed(t.m_eFormat) && t.m_bEmulated)
				{
					std::vector<uint8_t> vecRGBA(size_t(w) * hh * 4, 0);
					if (pData)
						DecodeBlocksToBGRA8(t.m_eFormat, pData, w, hh, vecRGBA.data());
					glTexImage2D(GL_TEXTURE_2D, GLint(m), GL_RGBA8, GLsizei(w), GLsizei(hh), 0, GL_BGRA, GL_UNSIGNED_BYTE, vecRGBA.data());
				}
				else if (IsCompressed(t.m_eFormat))
				{
					std::vector<uint8_t> vecZero;
					if (!pData)
						vecZero.assign(uBytes, 0);
					glCompressedTexImage2D(GL_TEXTURE_2D, GLint(m), f.m_eInternal, GLsizei(w), GLsizei(hh), 0, GLsizei(uBytes),
					                       pData ? pData : vecZero.data());
				}
				else
					glTexImage2D(GL_TEXTURE_2D, GLint(m), GLint(f.m_eInternal), GLsizei(w), GLsizei(hh), 0, f.m_eFormat, f.m_eType, pData);
				if (pData)
					pData += uBytes;
			}
		}
		GLenum eErr = glGetError();
		if (eErr != GL_NO_ERROR)
		{
			Error("texture %ux%u format %d could not be created (GL error 0x%x)", t.m_wWidth, t.m_wHeight, int(t.m_eFormat), eErr);
			return false;
		}
		return true;
	}

	void CGfxDevice::UpdateTextureGL(uint16_t h, uint8_t mip, uint16_t x, uint16_t y, uint16_t w, uint16_t hgt,
	                                 const bgfx::Memory* pkMem, uint16_t pitch)
	{
		STextureSlot& t = m_kTextures[h];
		if (!t.m_uGL)
			return;
		SFormatGL f = FormatGL(t.m_eFormat);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, t.m_uGL);
		m_kGL.m_auTex[0] = t.m_uGL;
		uint32_t uLevelW = t.m_wWidth >> mip ? t.m_wWidth >> mip : 1;
		uint32_t uLevelH = t.m_wHeight >> mip ? t.m_wHeight >> mip : 1;
		if (IsCompressed(t.m_eFormat))
		{
			uint32_t uCols = (w + 3u) / 4u, uRows = (hgt + 3u) / 4u, uRowBytes = uCols * BlockBytes(t.m_eFormat);
			std::vector<uint8_t> vecBlocks = Repack(pkMem->data, uRows, uRowBytes, pitch == UINT16_MAX ? uRowBytes : pitch);
			uint32_t uW = x + uCols * 4 > uLevelW ? uLevelW - x : uCols * 4;
			uint32_t uH = y + uRows * 4 > uLevelH ? uLevelH - y : uRows * 4;
			if (t.m_bEmulated)
			{
				std::vector<uint8_t> vecRGBA(size_t(uCols) * 4 * uRows * 4 * 4);
				DecodeBlocksToBGRA8(t.m_eFormat, vecBlocks.data(), uCols * 4, uRows * 4, vecRGBA.data());
				glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(uCols * 4));
				glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, GLsizei(uW), GLsizei(uH), GL_BGRA, GL_UNSIGNED_BYTE, vecRGBA.data());
				glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
			}
			else
				glCompressedTexSubImage2D(GL_TEXTURE_2D, mip, x, y, GLsizei(uW), GLsizei(uH), f.m_eInternal, GLsizei(vecBlocks.size()), vecBlocks.data());
			return;
		}
		uint32_t uRowBytes = uint32_t(w) * BitsPerPixel(t.m_eFormat) / 8;
		if (pitch == UINT16_MAX || pitch == uRowBytes)
			glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, w, hgt, f.m_eFormat, f.m_eType, pkMem->data);
		else
		{
			std::vector<uint8_t> vec = Repack(pkMem->data, hgt, uRowBytes, pitch);
			glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, w, hgt, f.m_eFormat, f.m_eType, vec.data());
		}
	}

	// ---- programs ---------------------------------------------------------------------------------
	namespace
	{
		const char* const s_aszAttribNames[bgfx::Attrib::Count] = {
			"a_position", "a_normal", "a_tangent", "a_bitangent", "a_color0", "a_color1", "a_color2", "a_color3",
			"a_indices", "a_weight", "a_texcoord0", "a_texcoord1", "a_texcoord2", "a_texcoord3", "a_texcoord4",
			"a_texcoord5", "a_texcoord6", "a_texcoord7"};

		GLuint Compile(CGfxDevice& d, GLenum eStage, const std::string& strSource, const std::string& strName, bool bDepthRemap)
		{
			std::string strText = strSource;
			if (eStage == GL_VERTEX_SHADER && bDepthRemap)
			{
				// Without clip control: the shader's main keeps Direct3D-style depth; a wrapper
				// moves 0..w to -w..w after it.
				size_t uAt = 0;
				if (strText.compare(0, 8, "#version") == 0)
				{
					uAt = strText.find('\n');
					uAt = uAt == std::string::npos ? strText.size() : uAt + 1;
				}
				strText.insert(uAt, "#define main k4_user_main\n");
				strText += "\n#undef main\nvoid main() { k4_user_main(); gl_Position.z = gl_Position.z * 2.0 - gl_Position.w; }\n";
			}
			GLuint s = glCreateShader(eStage);
			const char* c_sz = strText.c_str();
			glShaderSource(s, 1, &c_sz, nullptr);
			glCompileShader(s);
			GLint iOk = 0;
			glGetShaderiv(s, GL_COMPILE_STATUS, &iOk);
			if (!iOk)
			{
				char szLog[1024] = {};
				glGetShaderInfoLog(s, sizeof(szLog), nullptr, szLog);
				d.Error("%s shader \"%s\" does not compile: %s", eStage == GL_VERTEX_SHADER ? "vertex" : "fragment", strName.c_str(), szLog);
				glDeleteShader(s);
				return 0;
			}
			return s;
		}
	}

	bool CGfxDevice::LinkProgramGL(uint16_t h)
	{
		SProgramSlot& p = m_kPrograms[h];
		SShaderSlot& vs = m_kShaders[p.m_wVS];
		SShaderSlot& fs = m_kShaders[p.m_wFS];
		if (!vs.m_uVS)
			vs.m_uVS = Compile(*this, GL_VERTEX_SHADER, vs.m_strSource, vs.m_strName, m_bDepthRemap);
		if (!fs.m_uFS)
			fs.m_uFS = Compile(*this, GL_FRAGMENT_SHADER, fs.m_strSource, fs.m_strName, false);
		if (!vs.m_uVS || !fs.m_uFS)
		{
			p.m_bFailed = true;
			return false;
		}
		p.m_uGL = glCreateProgram();
		glAttachShader(p.m_uGL, vs.m_uVS);
		glAttachShader(p.m_uGL, fs.m_uFS);
		glLinkProgram(p.m_uGL);
		GLint iOk = 0;
		glGetProgramiv(p.m_uGL, GL_LINK_STATUS, &iOk);
		if (!iOk)
		{
			char szLog[1024] = {};
			glGetProgramInfoLog(p.m_uGL, sizeof(szLog), nullptr, szLog);
			Error("program of \"%s\" and \"%s\" does not link: %s", vs.m_strName.c_str(), fs.m_strName.c_str(), szLog);
			glDeleteProgram(p.m_uGL);
			p.m_uGL = 0;
			p.m_bFailed = true;
			return false;
		}
		for (int a = 0; a < bgfx::Attrib::Count; ++a)
			p.m_aiAttrib[a] = glGetAttribLocation(p.m_uGL, s_aszAttribNames[a]);
		for (uint32_t i = 0; i < kMaxInstAttrs; ++i)
		{
			char szName[16];
			std::snprintf(szName, sizeof(szName), "i_data%u", i);
			p.m_aiInstance[i] = glGetAttribLocation(p.m_uGL, szName);
		}
		static const char* const s_aszView[3] = {"u_view", "u_proj", "u_viewProj"};
		for (int i = 0; i < 3; ++i)
			p.m_aiViewLoc[i] = glGetUniformLocation(p.m_uGL, s_aszView[i]);
		ResolveProgramUniforms(p);
		return true;
	}

	void CGfxDevice::ResolveProgramUniforms(SProgramSlot& p)
	{
		p.m_uUniformEpoch = m_uUniformEpoch.load();
		p.m_vecUniforms.clear();
		p.m_vecSamplerStage.clear();
		std::map<std::string, std::pair<GLint, GLint>> mapActive;
		GLint iCount = 0;
		glGetProgramiv(p.m_uGL, GL_ACTIVE_UNIFORMS, &iCount);
		for (GLint i = 0; i < iCount; ++i)
		{
			char szName[256];
			GLint iSize = 0;
			GLenum eType = 0;
			glGetActiveUniform(p.m_uGL, GLuint(i), sizeof(szName), nullptr, &iSize, &eType, szName);
			std::string str = szName;
			if (str.size() > 3 && str.compare(str.size() - 3, 3, "[0]") == 0)
				str.resize(str.size() - 3);
			mapActive[str] = {glGetUniformLocation(p.m_uGL, szName), iSize};
		}
		std::lock_guard<std::mutex> kLock(m_kMutex);
		for (uint32_t s = 0; s < kMaxSlots; ++s)
		{
			uint16_t h = uint16_t(s);
			// find the live handle of this slot (any generation)
			for (uint16_t g = 0; g < 16; ++g)
			{
				uint16_t hh = uint16_t(s | (g << 12));
				if (m_kUniforms.IsLive(hh))
				{
					h = hh;
					auto it = mapActive.find(m_kUniforms[h].m_szName);
					if (it != mapActive.end() && it->second.first >= 0)
					{
						p.m_vecUniforms.push_back({h, it->second.first, it->second.second, 0});
						p.m_vecSamplerStage.push_back(0xFF);
					}
					break;
				}
			}
		}
	}
}

namespace bgfx
{
	// ---- vertex layouts ---------------------------------------------------------------------------
	VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
	{
		K4_GFX_CHECK_INIT(VertexLayoutHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (layout.getStride() == 0)
		{
			d.Error("createVertexLayout: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		uint16_t h = d.m_kLayouts.Alloc();
		if (h == kInvalid)
		{
			d.Error("createVertexLayout: no layout handles left");
			return BGFX_INVALID_HANDLE;
		}
		d.m_kLayouts[h].m_kLayout = layout;
		d.m_kLayouts.Publish(h);
		return {h};
	}

	void destroy(VertexLayoutHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		if (!d.m_kLayouts.IsLive(handle.idx))
			return d.Error("destroy: invalid or stale vertex layout handle 0x%04x", handle.idx);
		d.m_kLayouts.Kill(handle.idx);
		// Layouts hold no GL object; the slot is reused after the frames that may name it.
		uint16_t h = handle.idx;
		d.m_vecQueue.push_back([h] {
			g_pkDevice->DeferDelete([h] { std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex); g_pkDevice->m_kLayouts.Free(h); });
		});
	}

	// ---- buffers ----------------------------------------------------------------------------------
	namespace
	{
		enum EBufferKind { VB, IB, DVB, DIB };

		gfx::THandleTable<gfx::SBufferSlot>& Table(EBufferKind e)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			switch (e)
			{
			case VB: return d.m_kVBs;
			case IB: return d.m_kIBs;
			case DVB: return d.m_kDVBs;
			default: return d.m_kDIBs;
			}
		}

		const char* KindName(EBufferKind e)
		{
			static const char* const s_asz[] = {"vertex buffer", "index buffer", "dynamic vertex buffer", "dynamic index buffer"};
			return s_asz[e];
		}

		// Creates a buffer of uSize bytes, filled from pkMem when given. kInvalid on refusal.
		uint16_t CreateBuffer(EBufferKind e, uint32_t uSize, const Memory* pkMem, const VertexLayout* pkLayout, bool bIndex32)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			if (uSize == 0)
			{
				gfx::ReleaseMemory(pkMem);
				d.Error("create %s: no data", KindName(e));
				return kInvalid;
			}
			uint16_t h;
			{
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				h = Table(e).Alloc();
				if (h == kInvalid)
				{
					gfx::ReleaseMemory(pkMem);
					d.Error("create %s: no handles left", KindName(e));
					return kInvalid;
				}
				gfx::SBufferSlot& b = Table(e)[h];
				b.m_uSize = uSize;
				b.m_bIndex32 = bIndex32;
				if (pkLayout)
					b.m_kLayout = *pkLayout;
				Table(e).Publish(h);
			}
			bool bDynamic = e == DVB || e == DIB;
			d.Run([e, h, uSize, pkMem, bDynamic] {
				gfx::SBufferSlot& b = Table(e)[h];
				glGenBuffers(1, &b.m_uGL);
				glBindBuffer(GL_ARRAY_BUFFER, b.m_uGL);
				std::vector<uint8_t> vecZero;
				const void* pv = nullptr;
				if (pkMem)
				{
					if (pkMem->size < uSize)
					{
						vecZero.assign(uSize, 0);
						std::memcpy(vecZero.data(), pkMem->data, pkMem->size);
						pv = vecZero.data();
					}
					else
						pv = pkMem->data;
				}
				glBufferData(GL_ARRAY_BUFFER, uSize, pv, bDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
				g_pkDevice->m_kGL.Invalidate();
				gfx::ReleaseMemory(pkMem);
			});
			return h;
		}

		void UpdateBuffer(EBufferKind e, uint16_t h, uint32_t uOffset, const Memory* pkMem)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			if (!pkMem)
				return d.Error("update %s: no data", KindName(e));
			if (!Table(e).IsLive(h))
			{
				gfx::ReleaseMemory(pkMem);
				return d.Error("update %s: invalid or stale handle 0x%04x", KindName(e), h);
			}
			uint32_t uSize = Table(e)[h].m_uSize;
			if (uint64_t(uOffset) + pkMem->size > uSize)
			{
				d.Error("update %s: %u bytes at %u overrun its %u bytes; refused", KindName(e), pkMem->size, uOffset, uSize);
				gfx::ReleaseMemory(pkMem);
				return;
			}
			d.Run([e, h, uOffset, pkMem] {
				glBindBuffer(GL_ARRAY_BUFFER, Table(e)[h].m_uGL);
				glBufferSubData(GL_ARRAY_BUFFER, uOffset, pkMem->size, pkMem->data);
				g_pkDevice->m_kGL.Invalidate();
				gfx::ReleaseMemory(pkMem);
			});
		}

		void DestroyBuffer(EBufferKind e, uint16_t h)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			{
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				if (!Table(e).IsLive(h))
					return d.Error("destroy %s: invalid or stale handle 0x%04x", KindName(e), h);
				Table(e).Kill(h);
			}
			d.Run([e, h] {
				g_pkDevice->DeferDelete([e, h] {
					gfx::SBufferSlot& b = Table(e)[h];
					if (b.m_uGL)
						glDeleteBuffers(1, &b.m_uGL);
					b.m_uGL = 0;
					std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
					Table(e).Free(h);
				});
			});
		}
	}

	IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(IndexBufferHandle BGFX_INVALID_HANDLE);
		return {CreateBuffer(IB, mem ? mem->size : 0, mem, nullptr, (flags & BGFX_BUFFER_INDEX32) != 0)};
	}

	VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(VertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			gfx::ReleaseMemory(mem);
			g_pkDevice->Error("createVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(VB, mem ? mem->size : 0, mem, &layout, false)};
	}

	DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(DynamicIndexBufferHandle BGFX_INVALID_HANDLE);
		bool b32 = (flags & BGFX_BUFFER_INDEX32) != 0;
		return {CreateBuffer(DIB, num * (b32 ? 4u : 2u), nullptr, nullptr, b32)};
	}

	DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(DynamicIndexBufferHandle BGFX_INVALID_HANDLE);
		return {CreateBuffer(DIB, mem ? mem->size : 0, mem, nullptr, (flags & BGFX_BUFFER_INDEX32) != 0)};
	}

	void update(DynamicIndexBufferHandle handle, uint32_t startIndex, const Memory* mem)
	{
		K4_GFX_CHECK_INIT();
		uint32_t uIndexSize = g_pkDevice->m_kDIBs.IsLive(handle.idx) && g_pkDevice->m_kDIBs[handle.idx].m_bIndex32 ? 4 : 2;
		UpdateBuffer(DIB, handle.idx, startIndex * uIndexSize, mem);
	}

	DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(DynamicVertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			g_pkDevice->Error("createDynamicVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(DVB, num * layout.getStride(), nullptr, &layout, false)};
	}

	DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(DynamicVertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			gfx::ReleaseMemory(mem);
			g_pkDevice->Error("createDynamicVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(DVB, mem ? mem->size : 0, mem, &layout, false)};
	}

	void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem)
	{
		K4_GFX_CHECK_INIT();
		uint32_t uStride = g_pkDevice->m_kDVBs.IsLive(handle.idx) ? g_pkDevice->m_kDVBs[handle.idx].m_kLayout.getStride() : 0;
		UpdateBuffer(DVB, handle.idx, startVertex * uStride, mem);
	}

	void destroy(IndexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(IB, handle.idx); }
	void destroy(VertexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(VB, handle.idx); }
	void destroy(DynamicIndexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(DIB, handle.idx); }
	void destroy(DynamicVertexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(DVB, handle.idx); }

	// ---- shaders and programs -----------------------------------------------------------------
	ShaderHandle createShader(const Memory* mem)
	{
		K4_GFX_CHECK_INIT(ShaderHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!mem || mem->size == 0)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createShader: no shader text");
			return BGFX_INVALID_HANDLE;
		}
		std::string strText(reinterpret_cast<const char*>(mem->data), mem->size);
		gfx::ReleaseMemory(mem);
		if (strText.find('\0') != std::string::npos)
			strText.resize(strText.find('\0'));
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		uint16_t h = d.m_kShaders.Alloc();
		if (h == kInvalid)
		{
			d.Error("createShader: no shader handles left");
			return BGFX_INVALID_HANDLE;
		}
		d.m_kShaders[h].m_strSource = std::move(strText);
		d.m_kShaders[h].m_strName = "?";
		d.m_kShaders.Publish(h);
		return {h};
	}

	void setName(ShaderHandle handle, const char* name, int32_t len)
	{
		K4_GFX_CHECK_INIT();
		std::lock_guard<std::mutex> kLock(g_pkDevice->m_kMutex);
		if (g_pkDevice->m_kShaders.IsLive(handle.idx) && name)
			g_pkDevice->m_kShaders[handle.idx].m_strName.assign(name, len == INT32_MAX ? std::strlen(name) : size_t(len));
	}

	namespace
	{
		// Caller holds the lock. Frees the shader once it is destroyed and no program uses it.
		void ReleaseShaderLocked(uint16_t h)
		{
			gfx::SShaderSlot& s = g_pkDevice->m_kShaders[h];
			if (--s.m_iRefs > 0 || !s.m_bDestroyed)
				return;
			GLuint uVS = s.m_uVS, uFS = s.m_uFS;
			s.m_uVS = s.m_uFS = 0;
			g_pkDevice->m_vecQueue.push_back([h, uVS, uFS] {
				g_pkDevice->DeferDelete([h, uVS, uFS] {
					if (uVS)
						glDeleteShader(uVS);
					if (uFS)
						glDeleteShader(uFS);
					std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
					g_pkDevice->m_kShaders.Free(h);
				});
			});
		}
	}

	void destroy(ShaderHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kShaders.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale shader handle 0x%04x", handle.idx);
			d.m_kShaders.Kill(handle.idx);
			d.m_kShaders[handle.idx].m_bDestroyed = true;
			++d.m_kShaders[handle.idx].m_iRefs;
			ReleaseShaderLocked(handle.idx);
		}
		if (d.IsOwnerThread())
			d.DrainQueue();
	}

	ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
	{
		K4_GFX_CHECK_INIT(ProgramHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kShaders.IsLive(vsh.idx) || !d.m_kShaders.IsLive(fsh.idx))
			{
				d.Error("createProgram: invalid or stale shader handle (0x%04x, 0x%04x)", vsh.idx, fsh.idx);
				return BGFX_INVALID_HANDLE;
			}
			h = d.m_kPrograms.Alloc();
			if (h == kInvalid)
			{
				d.Error("createProgram: no program handles left");
				return BGFX_INVALID_HANDLE;
			}
			gfx::SProgramSlot& p = d.m_kPrograms[h];
			p.m_wVS = vsh.idx;
			p.m_wFS = fsh.idx;
			p.m_bDestroyShaders = destroyShaders;
			++d.m_kShaders[vsh.idx].m_iRefs;
			++d.m_kShaders[fsh.idx].m_iRefs;
			d.m_kPrograms.Publish(h);
		}
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			if (!d.LinkProgramGL(h))
			{
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				d.m_kPrograms.Kill(h);
				ReleaseShaderLocked(vsh.idx);
				ReleaseShaderLocked(fsh.idx);
				d.m_kPrograms.Free(h);
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([h] { g_pkDevice->LinkProgramGL(h); });
		if (destroyShaders)
		{
			destroy(vsh);
			if (fsh.idx != vsh.idx)
				destroy(fsh);
		}
		return {h};
	}

	void destroy(ProgramHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kPrograms.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale program handle 0x%04x", handle.idx);
			d.m_kPrograms.Kill(handle.idx);
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			g_pkDevice->DeferDelete([h] {
				gfx::SProgramSlot& p = g_pkDevice->m_kPrograms[h];
				if (p.m_uGL)
					glDeleteProgram(p.m_uGL);
				p.m_uGL = 0;
				std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
				ReleaseShaderLocked(p.m_wVS);
				ReleaseShaderLocked(p.m_wFS);
				g_pkDevice->m_kPrograms.Free(h);
			});
		});
	}

	// ---- uniforms -----------------------------------------------------------------------------
	UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num)
	{
		K4_GFX_CHECK_INIT(UniformHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!name || !*name || std::strlen(name) >= 256 || type == UniformType::End || type >= UniformType::Count || num == 0)
		{
			d.Error("createUniform: bad name, type or count (\"%s\", %d, %u)", name ? name : "", int(type), num);
			return BGFX_INVALID_HANDLE;
		}
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		for (uint32_t s = 0; s < gfx::kMaxSlots; ++s)
			for (uint16_t g = 0; g < 16; ++g)
			{
				uint16_t hh = uint16_t(s | (g << 12));
				if (d.m_kUniforms.IsLive(hh) && std::strcmp(d.m_kUniforms[hh].m_szName, name) == 0)
				{
					gfx::SUniformSlot& u = d.m_kUniforms[hh];
					if (u.m_eType != type)
					{
						d.Error("createUniform: \"%s\" exists with another type", name);
						return BGFX_INVALID_HANDLE;
					}
					if (num > u.m_wNum)
						d.Error("createUniform: \"%s\" exists with %u values; %u asked", name, u.m_wNum, num);
					++u.m_iRefs;
					return {hh};
				}
			}
		uint16_t h = d.m_kUniforms.Alloc();
		if (h == kInvalid)
		{
			d.Error("createUniform: no uniform handles left");
			return BGFX_INVALID_HANDLE;
		}
		gfx::SUniformSlot& u = d.m_kUniforms[h];
		std::snprintf(u.m_szName, sizeof(u.m_szName), "%s", name);
		u.m_eType = type;
		u.m_wNum = num;
		uint32_t uFloats = type == UniformType::Mat4 ? 16 : type == UniformType::Mat3 ? 9 : type == UniformType::Sampler ? 1 : 4;
		u.m_vecValue.assign(size_t(uFloats) * num, 0.0f);
		d.m_kUniforms.Publish(h);
		++d.m_uUniformEpoch;
		return {h};
	}

	void getUniformInfo(UniformHandle handle, UniformInfo& info)
	{
		info = UniformInfo{};
		K4_GFX_CHECK_INIT();
		if (!g_pkDevice->m_kUniforms.IsLive(handle.idx))
			return g_pkDevice->Error("getUniformInfo: invalid or stale uniform handle 0x%04x", handle.idx);
		const gfx::SUniformSlot& u = g_pkDevice->m_kUniforms[handle.idx];
		std::memcpy(info.name, u.m_szName, sizeof(info.name));
		info.type = u.m_eType;
		info.num = u.m_wNum;
	}

	void destroy(UniformHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kUniforms.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale uniform handle 0x%04x", handle.idx);
			if (--d.m_kUniforms[handle.idx].m_iRefs > 0)
				return;
			d.m_kUniforms.Kill(handle.idx);
			++d.m_uUniformEpoch;
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			g_pkDevice->DeferDelete([h] { std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex); g_pkDevice->m_kUniforms.Free(h); });
		});
	}

	// ---- textures -----------------------------------------------------------------------------
	bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t)
	{
		return depth <= 1 && !cubeMap && numLayers <= 1 && format < TextureFormat::Count && format != TextureFormat::Unknown
		    && format != TextureFormat::UnknownDepth;
	}

	TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
	                              uint64_t flags, const Memory* mem)
	{
		K4_GFX_CHECK_INIT(TextureHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!isTextureValid(1, false, numLayers, format, flags))
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: unsupported format %d or layer count %u", int(format), numLayers);
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uMax = d.m_kCaps.limits.maxTextureSize;
		if (width == 0 || height == 0 || width > uMax || height > uMax)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: size %ux%u outside 1..%u", width, height, uMax);
			return BGFX_INVALID_HANDLE;
		}
		if (d.m_bRefuseMSAATargets && ((flags & BGFX_TEXTURE_RT_MASK) >> BGFX_TEXTURE_RT_MSAA_SHIFT) > 1)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: multisampled render targets are refused (K4_GFX_REFUSE_MSAA)");
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uMips = 1;
		if (hasMips)
			for (uint32_t s = width > height ? width : height; s > 1; s >>= 1)
				++uMips;
		bool bRT = (flags & (BGFX_TEXTURE_RT_MASK | BGFX_TEXTURE_RT_WRITE_ONLY)) != 0;
		if (bRT && gfx::IsCompressed(format))
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: a compressed format cannot be a render target");
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uBytes = 0;
		for (uint32_t m = 0; m < uMips; ++m)
			uBytes += gfx::LevelBytes(format, width >> m ? width >> m : 1, height >> m ? height >> m : 1);
		if (mem && mem->size < uBytes)
		{
			d.Error("createTexture2D: %u bytes of data for a %ux%u texture of %u levels that needs %u", mem->size, width, height, uMips, uBytes);
			gfx::ReleaseMemory(mem);
			return BGFX_INVALID_HANDLE;
		}
		bool bEmulated = (d.m_kCaps.formats[format] & BGFX_CAPS_FORMAT_TEXTURE_2D) == 0;
		uint32_t uGpuBytes = uBytes;	// an emulated format lives on the GPU as BGRA8
		if (bEmulated)
		{
			uGpuBytes = 0;
			for (uint32_t m = 0; m < uMips; ++m)
				uGpuBytes += gfx::LevelBytes(TextureFormat::BGRA8, width >> m ? width >> m : 1, height >> m ? height >> m : 1);
		}
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			h = d.m_kTextures.Alloc();
			if (h == kInvalid)
			{
				gfx::ReleaseMemory(mem);
				d.Error("createTexture2D: no texture handles left (limit %u)", gfx::kMaxSlots);
				return BGFX_INVALID_HANDLE;
			}
			gfx::STextureSlot& t = d.m_kTextures[h];
			t.m_eFormat = format;
			t.m_wWidth = width;
			t.m_wHeight = height;
			t.m_byMips = uint8_t(uMips);
			t.m_ulFlags = flags;
			t.m_bEmulated = bEmulated;
			t.m_bRT = bRT;
			t.m_uBytes = uGpuBytes;
			(bRT ? d.m_lRTBytes : d.m_lTextureBytes) += t.m_uBytes;
			d.m_kTextures.Publish(h);
		}
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			bool bOk = d.CreateTextureGL(h, mem);
			gfx::ReleaseMemory(mem);
			if (!bOk)
			{
				gfx::STextureSlot& t = d.m_kTextures[h];
				if (t.m_uGL)
					glDeleteTextures(1, &t.m_uGL);
				if (t.m_uRB)
					glDeleteRenderbuffers(1, &t.m_uRB);
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				(bRT ? d.m_lRTBytes : d.m_lTextureBytes) -= t.m_uBytes;
				d.m_kTextures.Kill(h);
				d.m_kTextures.Free(h);
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([h, mem] { g_pkDevice->CreateTextureGL(h, mem); gfx::ReleaseMemory(mem); });
		return {h};
	}

	void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
	                     const Memory* mem, uint16_t pitch)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!mem)
			return d.Error("updateTexture2D: no data");
		if (!d.m_kTextures.IsLive(handle.idx))
		{
			gfx::ReleaseMemory(mem);
			return d.Error("updateTexture2D: invalid or stale texture handle 0x%04x", handle.idx);
		}
		const gfx::STextureSlot& t = d.m_kTextures[handle.idx];
		uint32_t uLW = t.m_wWidth >> mip ? t.m_wWidth >> mip : 1, uLH = t.m_wHeight >> mip ? t.m_wHeight >> mip : 1;
		bool bBlocks = gfx::IsCompressed(t.m_eFormat);
		uint32_t uRows = bBlocks ? (height + 3u) / 4u : height;
		uint32_t uRowBytes = bBlocks ? (width + 3u) / 4u * (t.m_eFormat == TextureFormat::BC1 || t.m_eFormat == TextureFormat::ETC2 ? 8u : 16u)
		                             : width * gfx::BitsPerPixel(t.m_eFormat) / 8u;
		uint32_t uPitch = pitch == UINT16_MAX ? uRowBytes : pitch;
		const char* c_szWhy = nullptr;
		if (layer != 0 || mip >= t.m_byMips)
			c_szWhy = "layer or level beyond the texture";
		else if (width == 0 || height == 0 || uint32_t(x) + width > uLW || uint32_t(y) + height > uLH)
			c_szWhy = "rectangle outside the level";
		else if (bBlocks && ((x | y) & 3))
			c_szWhy = "compressed rectangle not on 4x4 blocks";
		else if (uPitch < uRowBytes || uint64_t(uPitch) * (uRows - 1) + uRowBytes > mem->size)
			c_szWhy = "too little data for the rectangle";
		else if (t.m_bRT)
			c_szWhy = "render targets are not updated from memory";
		if (c_szWhy)
		{
			d.Error("updateTexture2D: %s (texture 0x%04x, level %u, %u,%u %ux%u, %u bytes)", c_szWhy, handle.idx, mip, x, y, width, height, mem->size);
			gfx::ReleaseMemory(mem);
			return;
		}
		uint16_t h = handle.idx;
		d.Run([h, mip, x, y, width, height, mem, uPitch] {
			g_pkDevice->UpdateTextureGL(h, mip, x, y, width, height, mem, uint16_t(uPitch));
			gfx::ReleaseMemory(mem);
		});
	}

	void setName(TextureHandle handle, const char* name, int32_t len)
	{
		K4_GFX_CHECK_INIT();
		std::lock_guard<std::mutex> kLock(g_pkDevice->m_kMutex);
		if (g_pkDevice->m_kTextures.IsLive(handle.idx) && name)
			g_pkDevice->m_kTextures[handle.idx].m_strName.assign(name, len == INT32_MAX ? std::strlen(name) : size_t(len));
	}

	namespace
	{
		void DestroyTextureNow(uint16_t h)	// owning thread, deferred
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			gfx::STextureSlot& t = d.m_kTextures[h];
			if (t.m_uGL)
				glDeleteTextures(1, &t.m_uGL);
			if (t.m_uRB)
				glDeleteRenderbuffers(1, &t.m_uRB);
			t.m_uGL = t.m_uRB = 0;
			d.m_kGL.Invalidate();
			std::lock_guard<std::mutex> k(d.m_kMutex);
			(t.m_bRT ? d.m_lRTBytes : d.m_lTextureBytes) -= t.m_uBytes;
			d.m_kTextures.Free(h);
		}
	}

	void destroy(TextureHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kTextures.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale texture handle 0x%04x", handle.idx);
			if (d.m_kTextures[handle.idx].m_bOwnedByFB)
				return d.Error("destroy: texture 0x%04x belongs to a frame buffer that destroys it", handle.idx);
			d.m_kTextures.Kill(handle.idx);
		}
		uint16_t h = handle.idx;
		d.Run([h] { g_pkDevice->DeferDelete([h] { DestroyTextureNow(h); }); });
	}

	// ---- frame buffers ------------------------------------------------------------------------
	FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures)
	{
		K4_GFX_CHECK_INIT(FrameBufferHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (num == 0 || num > gfx::kMaxAttach || !handles)
		{
			d.Error("createFrameBuffer: 1 to %u attachments", gfx::kMaxAttach);
			return BGFX_INVALID_HANDLE;
		}
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			uint16_t w = 0, hh = 0;
			for (uint8_t i = 0; i < num; ++i)
			{
				if (!d.m_kTextures.IsLive(handles[i].idx) || !d.m_kTextures[handles[i].idx].m_bRT)
				{
					d.Error("createFrameBuffer: attachment %u (0x%04x) is not a live render-target texture", i, handles[i].idx);
					return BGFX_INVALID_HANDLE;
				}
				const gfx::STextureSlot& t = d.m_kTextures[handles[i].idx];
				if (i == 0)
				{
					w = t.m_wWidth;
					hh = t.m_wHeight;
				}
				else if (t.m_wWidth != w || t.m_wHeight != hh)
				{
					d.Error("createFrameBuffer: attachments of different sizes");
					return BGFX_INVALID_HANDLE;
				}
			}
			h = d.m_kFrameBuffers.Alloc();
			if (h == kInvalid)
			{
				d.Error("createFrameBuffer: no frame buffer handles left");
				return BGFX_INVALID_HANDLE;
			}
			gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[h];
			fb.m_byNum = num;
			fb.m_bDestroyTextures = destroyTextures;
			fb.m_wWidth = w;
			fb.m_wHeight = hh;
			for (uint8_t i = 0; i < num; ++i)
			{
				fb.m_awTex[i] = handles[i].idx;
				if (destroyTextures)
					d.m_kTextures[handles[i].idx].m_bOwnedByFB = true;
			}
			d.m_kFrameBuffers.Publish(h);
		}
		auto fnBuild = [h]() -> bool {
			gfx::CGfxDevice& dd = *g_pkDevice;
			gfx::SFrameBufferSlot& fb = dd.m_kFrameBuffers[h];
			glGenFramebuffers(1, &fb.m_uFBO);
			glBindFramebuffer(GL_FRAMEBUFFER, fb.m_uFBO);
			GLenum aeDraw[gfx::kMaxAttach];
			GLsizei nColor = 0;
			bool bResolve = false;
			for (uint8_t i = 0; i < fb.m_byNum; ++i)
			{
				gfx::STextureSlot& t = dd.m_kTextures[fb.m_awTex[i]];
				bool bDepth = gfx::IsDepth(t.m_eFormat);
				GLenum eAttach = bDepth ? (t.m_eFormat == TextureFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
				                        : GLenum(GL_COLOR_ATTACHMENT0 + nColor);
				if (t.m_uRB)
					glFramebufferRenderbuffer(GL_FRAMEBUFFER, eAttach, GL_RENDERBUFFER, t.m_uRB);
				else
					glFramebufferTexture2D(GL_FRAMEBUFFER, eAttach, GL_TEXTURE_2D, t.m_uGL, 0);
				if (!bDepth)
				{
					aeDraw[nColor] = eAttach;
					++nColor;
					if (t.m_uRB && t.m_uGL)
						bResolve = true;
				}
				if (t.m_bySamples > 1)
					fb.m_bMSAA = true;
			}
			glDrawBuffers(nColor, aeDraw);
			bool bOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
			if (bOk && bResolve)
			{
				// Multisampled colour is resolved into the textures before they are sampled.
				glGenFramebuffers(1, &fb.m_uResolveFBO);
				glBindFramebuffer(GL_FRAMEBUFFER, fb.m_uResolveFBO);
				GLsizei n = 0;
				for (uint8_t i = 0; i < fb.m_byNum; ++i)
				{
					gfx::STextureSlot& t = dd.m_kTextures[fb.m_awTex[i]];
					if (!gfx::IsDepth(t.m_eFormat))
						glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + n++), GL_TEXTURE_2D, t.m_uGL, 0);
				}
				bOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
			}
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			if (!bOk)
				dd.Error("frame buffer 0x%04x (%ux%u) is incomplete", h, fb.m_wWidth, fb.m_wHeight);
			return bOk;
		};
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			if (!fnBuild())
			{
				destroy(FrameBufferHandle{h});
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([fnBuild] { fnBuild(); });
		return {h};
	}

	TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
	{
		K4_GFX_CHECK_INIT(TextureHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!d.m_kFrameBuffers.IsLive(handle.idx))
		{
			d.Error("getTexture: invalid or stale frame buffer handle 0x%04x", handle.idx);
			return BGFX_INVALID_HANDLE;
		}
		const gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[handle.idx];
		return {attachment < fb.m_byNum ? fb.m_awTex[attachment] : kInvalid};
	}

	void destroy(FrameBufferHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kFrameBuffers.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale frame buffer handle 0x%04x", handle.idx);
			d.m_kFrameBuffers.Kill(handle.idx);
			gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[handle.idx];
			if (fb.m_bDestroyTextures)
				for (uint8_t i = 0; i < fb.m_byNum; ++i)
					d.m_kTextures.Kill(fb.m_awTex[i]);
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			g_pkDevice->DeferDelete([h] {
				gfx::CGfxDevice& dd = *g_pkDevice;
				gfx::SFrameBufferSlot& fb = dd.m_kFrameBuffers[h];
				if (fb.m_uFBO)
					glDeleteFramebuffers(1, &fb.m_uFBO);
				if (fb.m_uResolveFBO)
					glDeleteFramebuffers(1, &fb.m_uResolveFBO);
				fb.m_uFBO = fb.m_uResolveFBO = 0;
				if (fb.m_bDestroyTextures)
					for (uint8_t i = 0; i < fb.m_byNum; ++i)
						DestroyTextureNow(fb.m_awTex[i]);
				std::lock_guard<std::mutex> k(dd.m_kMutex);
				dd.m_kFrameBuffers.Free(h);
			});
		});
	}
}
