// The GL renderer's objects: samplers, textures, buffers, shaders and programs with their
// uniform lists, and frame buffers. Each is kept in the back end's array at its handle's slot.
#include "platform/gfx/GfxRendererGL.h"
#include "platform/gfx/GfxTextureDecode.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace gfx
{
	namespace
	{
		// Holds what glTexImage2D needs for one pixel format. The block-compressed entries leave
		// m_eFormat and m_eType at 0, because glCompressedTexImage2D takes the internal format
		// alone.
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

		// Copies rows of pitch bytes into tightly packed rows of uRowBytes.
		std::vector<uint8_t> Repack(const uint8_t* pSrc, uint32_t uRows, uint32_t uRowBytes, uint32_t uPitch)
		{
			std::vector<uint8_t> vec(size_t(uRows) * uRowBytes);
			// The last row reads uRowBytes and not a whole pitch, so the source must hold (uRows -
			// 1) * uPitch + uRowBytes bytes. Three rows of 40 bytes at a pitch of 64 read up to
			// byte 168, and the result is 120 bytes long.
			for (uint32_t r = 0; r < uRows; ++r)
				std::memcpy(&vec[size_t(r) * uRowBytes], pSrc + size_t(r) * uPitch, uRowBytes);
			return vec;
		}
	}

	// Returns the sampler object for a set of sampler flags, creating it on first use and keeping
	// it in m_mapSamplers, so equal flags share one object. The palette check comes before the
	// lookup, since a cached border sampler may still carry a colour of the older palette.
	GLuint CGfxRendererGL::SamplerFor(uint32_t dwFlags)
	{
		const CGfxDevice& d = m_rkDevice;
		if (m_uSamplerPaletteVersion != d.m_uPaletteVersion)
		{
			// Border colours come from the palette: rebuild the samplers that use them.
			for (auto it = m_mapSamplers.begin(); it != m_mapSamplers.end();)
			{
				// Only samplers with a border mode on some axis are dropped. The others carry a
				// border colour too, but their wrap modes do not read it, so an outdated colour in
				// them makes no difference.
				if ((it->first & BGFX_SAMPLER_U_MASK) == BGFX_SAMPLER_U_BORDER || (it->first & BGFX_SAMPLER_V_MASK) == BGFX_SAMPLER_V_BORDER
				    || (it->first & BGFX_SAMPLER_W_MASK) == BGFX_SAMPLER_W_BORDER)
				{
					glDeleteSamplers(1, &it->second);
					it = m_mapSamplers.erase(it);
				}
				else
					++it;
			}
			m_uSamplerPaletteVersion = d.m_uPaletteVersion;
			m_kGL.Invalidate();
		}
		dwFlags &= BGFX_SAMPLER_BITS_MASK;
		auto it = m_mapSamplers.find(dwFlags);
		if (it != m_mapSamplers.end())
			return it->second;
		GLuint s = 0;
		glGenSamplers(1, &s);
		// Each axis has a two-bit mode: U in bits 0-1, V in 2-3, W in 4-5. Flags 0x0D give 1, 3
		// and 0, so mirrored on S, border on T and plain repeat on R.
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
		// Each choice here is a mipmap filter, even for textures of one level. That works because
		// CreateTexture sets GL_TEXTURE_MAX_LEVEL to the last level it uploads; otherwise GL would
		// treat such a texture as incomplete.
		GLint iMin = bMinPoint ? (bMipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
		                       : (bMipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
		glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, iMin);
		glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, bMagPoint ? GL_NEAREST : GL_LINEAR);
		if (m_bAniso)
		{
			// Without anisotropic filtering the factor is 1. With it, the device-wide reset flag
			// allows the full maximum, else the factor stops at 4: a maximum of 16 gives 4, a
			// maximum of 2 stays 2.
			float fAniso = bAniso ? ((d.m_dwReset & BGFX_RESET_MAXANISOTROPY) ? m_fMaxAniso : (m_fMaxAniso < 4.0f ? m_fMaxAniso : 4.0f)) : 1.0f;
			glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, fAniso);
		}
		uint32_t uBorder = (dwFlags & BGFX_SAMPLER_BORDER_COLOR_MASK) >> BGFX_SAMPLER_BORDER_COLOR_SHIFT;
		glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.m_aafPalette[uBorder]);
		m_mapSamplers[dwFlags] = s;
		return s;
	}

	// ---- textures ---------------------------------------------------------------------------------
	bool CGfxRendererGL::CreateTexture(uint16_t h, const bgfx::Memory* pkMem)
	{
		const STextureSlot& t = m_rkDevice.m_kTextures[h];
		STextureGL& g = Texture(h);
		g = STextureGL();
		SFormatGL f = FormatGL(t.m_eFormat);
		uint32_t uRT = uint32_t((t.m_ulFlags & BGFX_TEXTURE_RT_MASK) >> BGFX_TEXTURE_RT_MSAA_SHIFT);
		bool bWriteOnly = (t.m_ulFlags & BGFX_TEXTURE_RT_WRITE_ONLY) != 0;
		// The render-target field is 1 for a plain target and n for 2^(n-1) samples: 3 gives 1 <<
		// 2 = 4 samples, while 0 and 1 leave m_bySamples at 0. The result is then capped at what
		// the driver supports.
		g.m_bySamples = uint8_t(uRT > 1 ? (1u << (uRT - 1)) : 0);
		GLint iMaxSamples = 0;
		glGetIntegerv(GL_MAX_SAMPLES, &iMaxSamples);
		if (g.m_bySamples > iMaxSamples)
			g.m_bySamples = uint8_t(iMaxSamples);
		// Errors left by earlier GL calls are drained first, so the single check after the uploads
		// speaks only for this texture.
		while (glGetError() != GL_NO_ERROR) {}
		// A multisampled target gets a renderbuffer to draw into and, unless it is write-only, a
		// texture to be resolved into and sampled. A write-only target gets the renderbuffer
		// alone, with 0 samples when it is not multisampled.
		if (t.m_bRT && (g.m_bySamples > 1 || bWriteOnly))
		{
			glGenRenderbuffers(1, &g.m_uRB);
			glBindRenderbuffer(GL_RENDERBUFFER, g.m_uRB);
			glRenderbufferStorageMultisample(GL_RENDERBUFFER, g.m_bySamples > 1 ? g.m_bySamples : 0, f.m_eInternal, t.m_wWidth, t.m_wHeight);
		}
		if (!bWriteOnly)
		{
			glGenTextures(1, &g.m_uGL);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, g.m_uGL);
			m_kGL.m_auTex[0] = g.m_uGL;
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.m_byMips - 1);
			if (t.m_eFormat == bgfx::TextureFormat::A8)
			{
				const GLint aiSwizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
				glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, aiSwizzle);
			}
			const uint8_t* pData = pkMem ? pkMem->data : nullptr;
			// pkMem holds the levels one after the other, largest first, without gaps. An 8x8 BC1
			// texture takes 32, 8, 8 and 8 bytes, so its levels start at 0, 32, 40 and 48. A side
			// that shifts down to 0 counts as 1.
			for (uint32_t m = 0; m < t.m_byMips; ++m)
			{
				uint32_t w = t.m_wWidth >> m ? t.m_wWidth >> m : 1;
				uint32_t hh = t.m_wHeight >> m ? t.m_wHeight >> m : 1;
				uint32_t uBytes = LevelBytes(t.m_eFormat, w, hh);
				if (IsCompressed(t.m_eFormat) && t.m_bEmulated)
				{
					// For an emulated format the blocks are decoded on the CPU and uploaded as
					// BGRA8; without data the level is filled with zeros. pData still advances by
					// the compressed size, uBytes, not by the decoded size.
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
			m_rkDevice.Error("texture %ux%u format %d could not be created (GL error 0x%x)", t.m_wWidth, t.m_wHeight, int(t.m_eFormat), eErr);
			return false;
		}
		return true;
	}

	void CGfxRendererGL::UpdateTexture(uint16_t h, uint8_t mip, uint16_t x, uint16_t y, uint16_t w, uint16_t hgt,
	                                   const bgfx::Memory* pkMem, uint16_t pitch)
	{
		const STextureSlot& t = m_rkDevice.m_kTextures[h];
		const STextureGL& g = Texture(h);
		if (!g.m_uGL)
			return;
		SFormatGL f = FormatGL(t.m_eFormat);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, g.m_uGL);
		m_kGL.m_auTex[0] = g.m_uGL;
		uint32_t uLevelW = t.m_wWidth >> mip ? t.m_wWidth >> mip : 1;
		uint32_t uLevelH = t.m_wHeight >> mip ? t.m_wHeight >> mip : 1;
		if (IsCompressed(t.m_eFormat))
		{
			// The rectangle is rounded up to whole 4x4 blocks, as the data comes in rows of
			// blocks. A BC1 rectangle of 10x6 has 3 columns and 2 rows, with 24 bytes to a row.
			uint32_t uCols = (w + 3u) / 4u, uRows = (hgt + 3u) / 4u, uRowBytes = uCols * BlockBytes(t.m_eFormat);
			std::vector<uint8_t> vecBlocks = Repack(pkMem->data, uRows, uRowBytes, pitch == UINT16_MAX ? uRowBytes : pitch);
			// GL takes a compressed size that is not a multiple of 4 only where it ends at the
			// level's edge. In a level 10 wide, one block at x = 8 would reach 12, so uW becomes
			// 2; at x = 4 it stays 4.
			uint32_t uW = x + uCols * 4 > uLevelW ? uLevelW - x : uCols * 4;
			uint32_t uH = y + uRows * 4 > uLevelH ? uLevelH - y : uRows * 4;
			if (t.m_bEmulated)
			{
				std::vector<uint8_t> vecRGBA(size_t(uCols) * 4 * uRows * 4 * 4);
				DecodeBlocksToBGRA8(t.m_eFormat, vecBlocks.data(), uCols * 4, uRows * 4, vecRGBA.data());
				// Whole blocks were decoded, but only uW by uH pixels are uploaded. The row length
				// tells GL that each source row is still uCols * 4 pixels wide. It must go back to
				// 0, or later uploads would be read with this stride.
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

	// Deletes whichever of the two objects exist and clears the slot. GL unbinds a deleted texture
	// and may give its name out again, so m_kGL must forget what it recorded, else a new texture
	// with the same name could be taken for one already bound.
	void CGfxRendererGL::DestroyTexture(uint16_t h)
	{
		STextureGL& g = Texture(h);
		if (g.m_uGL)
			glDeleteTextures(1, &g.m_uGL);
		if (g.m_uRB)
			glDeleteRenderbuffers(1, &g.m_uRB);
		g = STextureGL();
		m_kGL.Invalidate();
	}

	// ---- buffers ----------------------------------------------------------------------------------
	void CGfxRendererGL::CreateBuffer(EBufferKind eKind, uint16_t h, uint32_t uSize, const bgfx::Memory* pkMem)
	{
		SBufferGL& b = Buffer(eKind, h);
		b = SBufferGL();
		glGenBuffers(1, &b.m_uGL);
		// Index buffers go through GL_ARRAY_BUFFER too, since a GL buffer object is not tied to
		// the target it was filled through. Binding GL_ELEMENT_ARRAY_BUFFER instead would change
		// the bound vertex array object.
		glBindBuffer(GL_ARRAY_BUFFER, b.m_uGL);
		std::vector<uint8_t> vecZero;
		const void* pv = nullptr;
		if (pkMem)
		{
			if (pkMem->size < uSize)
			{
				// glBufferData reads uSize bytes from the pointer, so shorter data is first copied
				// into a zero-padded block. With no data at all, GL gets a null pointer and the
				// contents start undefined.
				vecZero.assign(uSize, 0);
				std::memcpy(vecZero.data(), pkMem->data, pkMem->size);
				pv = vecZero.data();
			}
			else
				pv = pkMem->data;
		}
		bool bDynamic = eKind == BUFFER_DYNAMIC_VERTEX || eKind == BUFFER_DYNAMIC_INDEX;
		glBufferData(GL_ARRAY_BUFFER, uSize, pv, bDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
		m_kGL.Invalidate();
	}

	void CGfxRendererGL::UpdateBuffer(EBufferKind eKind, uint16_t h, uint32_t uOffset, const bgfx::Memory* pkMem)
	{
		glBindBuffer(GL_ARRAY_BUFFER, Buffer(eKind, h).m_uGL);
		glBufferSubData(GL_ARRAY_BUFFER, uOffset, pkMem->size, pkMem->data);
		m_kGL.Invalidate();
	}

	void CGfxRendererGL::DestroyBuffer(EBufferKind eKind, uint16_t h)
	{
		SBufferGL& b = Buffer(eKind, h);
		if (b.m_uGL)
			glDeleteBuffers(1, &b.m_uGL);
		b.m_uGL = 0;
	}

	// ---- programs ---------------------------------------------------------------------------------
	namespace
	{
		const char* const s_aszAttribNames[bgfx::Attrib::Count] = {
			"a_position", "a_normal", "a_tangent", "a_bitangent", "a_color0", "a_color1", "a_color2", "a_color3",
			"a_indices", "a_weight", "a_texcoord0", "a_texcoord1", "a_texcoord2", "a_texcoord3", "a_texcoord4",
			"a_texcoord5", "a_texcoord6", "a_texcoord7"};

		GLuint Compile(const CGfxDevice& d, GLenum eStage, const std::string& strSource, const std::string& strName, bool bDepthRemap)
		{
			std::string strText = strSource;
			if (eStage == GL_VERTEX_SHADER && bDepthRemap)
			{
				// Without clip control: the shader's main keeps Direct3D-style depth; a wrapper
				// moves 0..w to -w..w after it.
				size_t uAt = 0;
				// A #version directive must come before other code, so the define goes on the line
				// below it, or at the very start when there is none.
				if (strText.compare(0, 8, "#version") == 0)
				{
					uAt = strText.find('\n');
					uAt = uAt == std::string::npos ? strText.size() : uAt + 1;
				}
				strText.insert(uAt, "#define main k4_user_main\n");
				// The undef lets the real main keep its name, while the shader's own body has
				// become k4_user_main. With w = 1, depth 0 becomes -1, 0.5 becomes 0 and 1 stays
				// 1.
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

	bool CGfxRendererGL::CreateProgram(uint16_t h)
	{
		const CGfxDevice& d = m_rkDevice;
		const SProgramSlot& c_rkSlot = d.m_kPrograms[h];
		const SShaderSlot& vs = d.m_kShaders[c_rkSlot.m_wVS];
		const SShaderSlot& fs = d.m_kShaders[c_rkSlot.m_wFS];
		SShaderGL& vsGL = Shader(c_rkSlot.m_wVS);
		SShaderGL& fsGL = Shader(c_rkSlot.m_wFS);
		SProgramGL& p = Program(h);
		p = SProgramGL();
		// createShader is not told the stage, so a shader is compiled here by the first program
		// that uses it as that stage, and kept for later programs. A failed compile leaves 0 and
		// is tried again by the next program.
		if (!vsGL.m_uVS)
			vsGL.m_uVS = Compile(d, GL_VERTEX_SHADER, vs.m_strSource, vs.m_strName, m_bDepthRemap);
		if (!fsGL.m_uFS)
			fsGL.m_uFS = Compile(d, GL_FRAGMENT_SHADER, fs.m_strSource, fs.m_strName, false);
		if (!vsGL.m_uVS || !fsGL.m_uFS)
		{
			p.m_bFailed = true;
			return false;
		}
		p.m_uGL = glCreateProgram();
		glAttachShader(p.m_uGL, vsGL.m_uVS);
		glAttachShader(p.m_uGL, fsGL.m_uFS);
		glLinkProgram(p.m_uGL);
		GLint iOk = 0;
		glGetProgramiv(p.m_uGL, GL_LINK_STATUS, &iOk);
		if (!iOk)
		{
			char szLog[1024] = {};
			glGetProgramInfoLog(p.m_uGL, sizeof(szLog), nullptr, szLog);
			m_rkDevice.Error("program of \"%s\" and \"%s\" does not link: %s", vs.m_strName.c_str(), fs.m_strName.c_str(), szLog);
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

	void CGfxRendererGL::DestroyProgram(uint16_t h)
	{
		SProgramGL& p = Program(h);
		if (p.m_uGL)
			glDeleteProgram(p.m_uGL);
		p.m_uGL = 0;
	}

	void CGfxRendererGL::DestroyShader(uint16_t h)
	{
		SShaderGL& s = Shader(h);
		if (s.m_uVS)
			glDeleteShader(s.m_uVS);
		if (s.m_uFS)
			glDeleteShader(s.m_uFS);
		s = SShaderGL();
	}

	// Rebuilds the list that pairs the device's live uniforms with the program's active ones,
	// matched by name. A uniform that exists on only one side is left out, so the list goes out of
	// date when uniforms are created or destroyed.
	void CGfxRendererGL::ResolveProgramUniforms(SProgramGL& p)
	{
		CGfxDevice& d = m_rkDevice;
		// Read before the table is walked: a uniform created in between raises the device's count
		// above this value, so the list looks outdated rather than wrongly current.
		p.m_uUniformEpoch = d.m_uUniformEpoch.load();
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
			// GL reports an array by its first element. An array "u_list[0]" of size 32 is stored
			// as "u_list", the form in which a uniform's plain name can match, while the location
			// is asked for with GL's own name.
			if (str.size() > 3 && str.compare(str.size() - 3, 3, "[0]") == 0)
				str.resize(str.size() - 3);
			mapActive[str] = {glGetUniformLocation(p.m_uGL, szName), iSize};
		}
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		for (uint32_t s = 0; s < d.m_kUniforms.SlotsReached(); ++s)
		{
			const uint16_t h = d.m_kUniforms.LiveHandle(s);	// the slot's live handle, of whatever generation
			if (h == kInvalid)
				continue;
			auto it = mapActive.find(d.m_kUniforms[h].m_szName);
			if (it != mapActive.end() && it->second.first >= 0)
			{
				p.m_vecUniforms.push_back({h, it->second.first, it->second.second, 0});
				p.m_vecSamplerStage.push_back(0xFF);
			}
		}
	}

	// ---- frame buffers ----------------------------------------------------------------------------
	bool CGfxRendererGL::CreateFrameBuffer(uint16_t h)
	{
		const SFrameBufferSlot& fb = m_rkDevice.m_kFrameBuffers[h];
		SFrameBufferGL& g = FrameBuffer(h);
		g = SFrameBufferGL();
		glGenFramebuffers(1, &g.m_uFBO);
		glBindFramebuffer(GL_FRAMEBUFFER, g.m_uFBO);
		GLenum aeDraw[kMaxAttach];
		GLsizei nColor = 0;
		bool bResolve = false;
		for (uint8_t i = 0; i < fb.m_byNum; ++i)
		{
			const STextureSlot& t = m_rkDevice.m_kTextures[fb.m_awTex[i]];
			const STextureGL& tg = Texture(fb.m_awTex[i]);
			bool bDepth = IsDepth(t.m_eFormat);
			// nColor counts colour attachments alone, so a depth texture in between leaves no gap:
			// colour, depth, colour become colour 0, depth and colour 1. D24S8 uses the combined
			// attachment point so that its stencil part is attached too.
			GLenum eAttach = bDepth ? (t.m_eFormat == bgfx::TextureFormat::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
			                        : GLenum(GL_COLOR_ATTACHMENT0 + nColor);
			// The renderbuffer goes first: a multisampled texture can have both objects, and
			// drawing must go to the multisampled one. A colour attachment that has both is what
			// calls for the resolve buffer below.
			if (tg.m_uRB)
				glFramebufferRenderbuffer(GL_FRAMEBUFFER, eAttach, GL_RENDERBUFFER, tg.m_uRB);
			else
				glFramebufferTexture2D(GL_FRAMEBUFFER, eAttach, GL_TEXTURE_2D, tg.m_uGL, 0);
			if (!bDepth)
			{
				aeDraw[nColor] = eAttach;
				++nColor;
				if (tg.m_uRB && tg.m_uGL)
					bResolve = true;
			}
			if (tg.m_bySamples > 1)
				g.m_bMSAA = true;
		}
		// With depth alone nColor is 0, which turns colour output off; GL's default would name a
		// colour attachment that does not exist.
		glDrawBuffers(nColor, aeDraw);
		bool bOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
		if (bOk && bResolve)
		{
			// Multisampled colour is resolved into the textures before they are sampled.
			glGenFramebuffers(1, &g.m_uResolveFBO);
			glBindFramebuffer(GL_FRAMEBUFFER, g.m_uResolveFBO);
			GLsizei n = 0;
			for (uint8_t i = 0; i < fb.m_byNum; ++i)
			{
				const STextureSlot& t = m_rkDevice.m_kTextures[fb.m_awTex[i]];
				if (!IsDepth(t.m_eFormat))
					glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + n++), GL_TEXTURE_2D, Texture(fb.m_awTex[i]).m_uGL, 0);
			}
			bOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
		}
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		if (!bOk)
			m_rkDevice.Error("frame buffer 0x%04x (%ux%u) is incomplete", h, fb.m_wWidth, fb.m_wHeight);
		return bOk;
	}

	void CGfxRendererGL::DestroyFrameBuffer(uint16_t h)
	{
		SFrameBufferGL& g = FrameBuffer(h);
		if (g.m_uFBO)
			glDeleteFramebuffers(1, &g.m_uFBO);
		if (g.m_uResolveFBO)
			glDeleteFramebuffers(1, &g.m_uResolveFBO);
		g.m_uFBO = g.m_uResolveFBO = 0;
	}
}
