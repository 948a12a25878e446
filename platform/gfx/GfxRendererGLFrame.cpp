// The GL renderer's frame: runs every touched or drawn view of the recorded frame in id order with
// its draws in submission order, copies the read-backs, draws the debug text, delivers screen
// shots and presents.
#include "platform/gfx/GfxRendererGL.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace gfx
{
	namespace
	{
		// Indexed by one four-bit factor of the blend field, so every possible index needs an
		// entry. Slots 0, 14 and 15 are fillers that behave as GL_ONE.
		const GLenum s_aeBlendFactor[16] = {
			GL_ONE, GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
			GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE, GL_CONSTANT_COLOR,
			GL_ONE_MINUS_CONSTANT_COLOR, GL_ONE, GL_ONE};
		// Indexed by three bits of the equation field. Values 5 to 7 fall back to GL_FUNC_ADD,
		// which keeps the masked index inside the table.
		const GLenum s_aeBlendEq[8] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_ADD};
		// Indexed by the four-bit depth test field. Slot 0 stands for no test, which ApplyState
		// handles before it looks here, and the slots from 9 up are fillers.
		const GLenum s_aeDepth[16] = {GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL, GL_NEVER, GL_ALWAYS,
		                              GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS, GL_ALWAYS};

		// Debug text colours as red, green and blue bytes, picked by the two halves of a cell's
		// attribute byte. Attribute 0x1F takes entry 15 (white) for the glyph and entry 1 (dark
		// blue) for the background.
		const uint8_t s_aabyVga[16][3] = {
			{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
			{85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

		// Compiles one stage and returns its shader name, which the caller then owns. On failure
		// the shader is already deleted and 0 comes back, so there is nothing left to release.
		GLuint CompileInternal(GLenum eStage, const char* c_szText)
		{
			GLuint s = glCreateShader(eStage);
			glShaderSource(s, 1, &c_szText, nullptr);
			glCompileShader(s);
			GLint iOk = 0;
			glGetShaderiv(s, GL_COMPILE_STATUS, &iOk);
			if (!iOk)
			{
				glDeleteShader(s);
				return 0;
			}
			return s;
		}
	}

	// Builds what DrawDebugText needs: the text program, the font texture and the vertex buffer.
	// It runs on the first frame that has visible text. On failure m_uTextProgram is 0, which
	// DrawDebugText tests, and neither the font nor the buffer has been created.
	bool CGfxRendererGL::CreateInternalPrograms()
	{
		// Positions arrive in pixels with y running down, and u_scale holds one over the back
		// buffer's size. With a width of 1280, x = 640 gives 640 / 1280 * 2 - 1 = 0, the middle; y
		// = 0 gives 1, the top edge.
		static const char* const s_szVS =
			"#version 330 core\n"
			"in vec2 a_pos; in vec2 a_uv; in vec4 a_fg; in vec4 a_bg;\n"
			"uniform vec2 u_scale;\n"
			"out vec2 v_uv; out vec4 v_fg; out vec4 v_bg;\n"
			"void main() { v_uv = a_uv; v_fg = a_fg; v_bg = a_bg;\n"
			"  gl_Position = vec4(a_pos.x * u_scale.x * 2.0 - 1.0, 1.0 - a_pos.y * u_scale.y * 2.0, 0.5, 1.0); }\n";
		// The font's red channel blends from background to glyph colour, alpha included, so a
		// background with zero alpha disappears once the result is blended onto the picture.
		static const char* const s_szFS =
			"#version 330 core\n"
			"in vec2 v_uv; in vec4 v_fg; in vec4 v_bg; uniform sampler2D s_font; out vec4 o_color;\n"
			"void main() { float g = texture(s_font, v_uv).r; o_color = mix(v_bg, v_fg, g); }\n";
		GLuint vs = CompileInternal(GL_VERTEX_SHADER, s_szVS), fs = CompileInternal(GL_FRAGMENT_SHADER, s_szFS);
		if (!vs || !fs)
		{
			// One stage may have compiled although the other failed, and that one still has to be
			// released.
			if (vs)
				glDeleteShader(vs);
			if (fs)
				glDeleteShader(fs);
			return false;
		}
		m_uTextProgram = glCreateProgram();
		glAttachShader(m_uTextProgram, vs);
		glAttachShader(m_uTextProgram, fs);
		// Locations take effect at link time, so they are set before it. DrawDebugText relies on
		// these numbers when it enables slots 0 to 3 and points them at its vertex fields.
		glBindAttribLocation(m_uTextProgram, 0, "a_pos");
		glBindAttribLocation(m_uTextProgram, 1, "a_uv");
		glBindAttribLocation(m_uTextProgram, 2, "a_fg");
		glBindAttribLocation(m_uTextProgram, 3, "a_bg");
		glLinkProgram(m_uTextProgram);
		// GL keeps attached shaders alive until their program goes, so the names can be given up
		// here whether or not the link succeeded.
		glDeleteShader(vs);
		glDeleteShader(fs);
		GLint iOk = 0;
		glGetProgramiv(m_uTextProgram, GL_LINK_STATUS, &iOk);
		if (!iOk)
		{
			glDeleteProgram(m_uTextProgram);
			m_uTextProgram = 0;
			return false;
		}
		m_iTextScaleLoc = glGetUniformLocation(m_uTextProgram, "u_scale");
		// glUniform1i writes to the program in use, hence the bind around it. The cached program
		// in m_kGL is not updated here; DrawDebugText binds the text program and records it right
		// after this returns.
		glUseProgram(m_uTextProgram);
		glUniform1i(glGetUniformLocation(m_uTextProgram, "s_font"), 0);
		glUseProgram(0);
		std::vector<uint8_t> vecAtlas;
		BuildDebugFont(vecAtlas);
		glActiveTexture(GL_TEXTURE0);	// the unit the text binds its font to next
		glGenTextures(1, &m_uFontTex);
		glBindTexture(GL_TEXTURE_2D, m_uFontTex);
		// The atlas is 16 by 16 glyphs of 8 by 16 pixels, one byte per pixel: 16 * 8 = 128 wide
		// and 16 * 16 = 256 high. The texture coordinates in DrawDebugText are built on the same
		// grid.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 128, 256, 0, GL_RED, GL_UNSIGNED_BYTE, vecAtlas.data());
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		glGenBuffers(1, &m_uTextVBO);
		return true;
	}

	// Brings GL to the wanted state by comparing it with the state recorded in m_kGL and touching
	// just the groups whose bits differ. Code that changes masks, depth, culling or blending
	// behind its back must set m_kGL.m_ulState to ~0, or a needed call may be left out.
	void CGfxRendererGL::ApplyState(uint64_t ulState, uint32_t dwRGBA)
	{
		uint64_t ulOld = m_kGL.m_ulState;
		// The primitive type is read from the draw by IssueDraw and the MSAA bit has no call here,
		// so a difference in these bits alone is no reason to go on.
		const uint64_t ulMaskBits = ~(BGFX_STATE_PT_MASK | BGFX_STATE_MSAA);
		if (((ulOld ^ ulState) & ulMaskBits) == 0 && m_kGL.m_dwBlendRGBA == dwRGBA)
			return;
		// ~0 marks the recorded state as unknown, as ClearView and ExecuteReads leave it. The
		// difference then becomes all ones, which sends every group again.
		bool bFirst = ulOld == ~0ull;
		uint64_t ulDiff = bFirst ? ~0ull : (ulOld ^ ulState);
		// The depth write bit belongs to the same mask field but is left out here, since it goes
		// to glDepthMask together with the depth test.
		if (ulDiff & BGFX_STATE_WRITE_MASK & ~BGFX_STATE_WRITE_Z)
			glColorMask((ulState & BGFX_STATE_WRITE_R) != 0, (ulState & BGFX_STATE_WRITE_G) != 0, (ulState & BGFX_STATE_WRITE_B) != 0,
			            (ulState & BGFX_STATE_WRITE_A) != 0);
		if (ulDiff & (BGFX_STATE_DEPTH_TEST_MASK | BGFX_STATE_WRITE_Z))
		{
			uint32_t uTest = uint32_t((ulState & BGFX_STATE_DEPTH_TEST_MASK) >> BGFX_STATE_DEPTH_TEST_SHIFT);
			bool bWrite = (ulState & BGFX_STATE_WRITE_Z) != 0;
			// GL writes no depth while the depth test is disabled. A draw that writes depth
			// without asking for a test therefore gets the test enabled with GL_ALWAYS.
			if (uTest || bWrite)
			{
				glEnable(GL_DEPTH_TEST);
				glDepthFunc(uTest ? s_aeDepth[uTest] : GL_ALWAYS);
			}
			else
				glDisable(GL_DEPTH_TEST);
			glDepthMask(bWrite ? GL_TRUE : GL_FALSE);
		}
		if (ulDiff & BGFX_STATE_CULL_MASK)
		{
			uint64_t ulCull = ulState & BGFX_STATE_CULL_MASK;
			if (ulCull == 0)
				glDisable(GL_CULL_FACE);
			else
			{
				// Winding as seen on screen: clockwise triangles are GL's back faces.
				glEnable(GL_CULL_FACE);
				glFrontFace(GL_CCW);
				glCullFace(ulCull == BGFX_STATE_CULL_CW ? GL_BACK : GL_FRONT);
			}
		}
		// The blend constant is not part of the state bits and is compared by itself. With
		// blending off a new constant is recorded but not sent; turning blending on later changes
		// the blend bits, which brings the code back here to send it.
		if ((ulDiff & (BGFX_STATE_BLEND_MASK | BGFX_STATE_BLEND_EQUATION_MASK)) || m_kGL.m_dwBlendRGBA != dwRGBA)
		{
			// Four factors of four bits, from the lowest: source colour, destination colour,
			// source alpha, destination alpha. 0x6565 gives 5 and 6 for both pairs, so
			// GL_SRC_ALPHA with GL_ONE_MINUS_SRC_ALPHA. A field of 0 means no blending.
			uint32_t uFunc = uint32_t((ulState & BGFX_STATE_BLEND_MASK) >> BGFX_STATE_BLEND_SHIFT);
			if (uFunc == 0)
				glDisable(GL_BLEND);
			else
			{
				glEnable(GL_BLEND);
				// Two equations of three bits, colour in the lower and alpha in the upper. Zero in
				// both is plain addition.
				uint32_t uEq = uint32_t((ulState & BGFX_STATE_BLEND_EQUATION_MASK) >> BGFX_STATE_BLEND_EQUATION_SHIFT);
				glBlendFuncSeparate(s_aeBlendFactor[uFunc & 15], s_aeBlendFactor[(uFunc >> 4) & 15], s_aeBlendFactor[(uFunc >> 8) & 15],
				                    s_aeBlendFactor[(uFunc >> 12) & 15]);
				glBlendEquationSeparate(s_aeBlendEq[uEq & 7], s_aeBlendEq[(uEq >> 3) & 7]);
				// The constant is packed with red in the top byte and alpha in the lowest, so
				// 0xFF000080 becomes red 1.0 and alpha 128 / 255, about 0.5.
				glBlendColor(float((dwRGBA >> 24) & 0xFF) / 255.0f, float((dwRGBA >> 16) & 0xFF) / 255.0f,
				             float((dwRGBA >> 8) & 0xFF) / 255.0f, float(dwRGBA & 0xFF) / 255.0f);
			}
		}
		m_kGL.m_ulState = ulState;
		m_kGL.m_dwBlendRGBA = dwRGBA;
	}

	// Tells the size BindFrameBuffer would report, without binding anything. Both must fall back
	// to the back buffer under the same conditions, because ExecuteFrame compares the sizes that
	// ReadArea got here with those of the targets it binds.
	void CGfxRendererGL::FrameBufferSize(uint16_t wFB, uint16_t& rwW, uint16_t& rwH)
	{
		const CGfxDevice& c_rkDev = m_rkDevice;
		if (wFB != kInvalid && c_rkDev.m_kFrameBuffers.IsLive(wFB) && FrameBuffer(wFB).m_uFBO)
		{
			rwW = c_rkDev.m_kFrameBuffers[wFB].m_wWidth;
			rwH = c_rkDev.m_kFrameBuffers[wFB].m_wHeight;
			return;
		}
		rwW = uint16_t(c_rkDev.m_uWidth);
		rwH = uint16_t(c_rkDev.m_uHeight);
	}

	// Binds a view's target and returns its size. An invalid handle, a destroyed frame buffer or
	// one without a GL object sends the view to the back buffer instead, with the device's size.
	void CGfxRendererGL::BindFrameBuffer(uint16_t wFB, uint16_t& rwW, uint16_t& rwH)
	{
		const CGfxDevice& c_rkDev = m_rkDevice;
		if (wFB != kInvalid && c_rkDev.m_kFrameBuffers.IsLive(wFB) && FrameBuffer(wFB).m_uFBO)
		{
			const SFrameBufferSlot& fb = c_rkDev.m_kFrameBuffers[wFB];
			glBindFramebuffer(GL_FRAMEBUFFER, FrameBuffer(wFB).m_uFBO);
			rwW = fb.m_wWidth;
			rwH = fb.m_wHeight;
			return;
		}
		glBindFramebuffer(GL_FRAMEBUFFER, m_uBackFBO);
		rwW = uint16_t(c_rkDev.m_uWidth);
		rwH = uint16_t(c_rkDev.m_uHeight);
	}

	// Checks the draw's vertex and index ranges against its buffers; false (with an error) when
	// they do not fit, before any state changes.
	bool CGfxRendererGL::ResolveDrawGeometry(const SDraw& d, const SRenderFrame& c_rkFrame, SDrawGeometry& rkGeo)
	{
		CGfxDevice& rkDev = m_rkDevice;
		// These references write straight into rkGeo, so it may be partly filled when the method
		// returns false; the caller then drops it.
		const bgfx::VertexLayout*& pkLayout = rkGeo.m_pkLayout;
		GLuint& uVBO = rkGeo.m_uVBO;
		uint32_t uTotalVerts = 0;
		if (d.m_byVBKind == STREAM_TRANSIENT)
		{
			uVBO = m_uTvbGL;
			pkLayout = &rkDev.m_kLayouts[d.m_wLayout].m_kLayout;
			// The limit is what this frame wrote to the transient buffer, not the buffer's
			// capacity. A layout with no stride counts as zero vertices, which avoids the
			// division.
			uTotalVerts = pkLayout->getStride() ? c_rkFrame.m_uTvbUsed / pkLayout->getStride() : 0;
		}
		else
		{
			EBufferKind eKind = d.m_byVBKind == STREAM_STATIC ? BUFFER_VERTEX : BUFFER_DYNAMIC_VERTEX;
			const SBufferSlot& b = rkDev.Buffers(eKind)[d.m_wVB];
			uVBO = Buffer(eKind, d.m_wVB).m_uGL;
			// A layout given with the draw takes precedence over the one stored with the buffer,
			// and it also changes how many vertices the buffer counts as holding.
			pkLayout = d.m_wLayout != kInvalid ? &rkDev.m_kLayouts[d.m_wLayout].m_kLayout : &b.m_kLayout;
			uTotalVerts = pkLayout->getStride() ? b.m_uSize / pkLayout->getStride() : 0;
		}
		// A start equal to the total passes and yields a count of zero. A start beyond it must be
		// refused here, since the unsigned subtraction below would wrap to a huge count.
		if (!uVBO || d.m_uStartVertex > uTotalVerts)
		{
			rkDev.Error("draw skipped: vertex range from %u beyond the %u vertices of its buffer", d.m_uStartVertex, uTotalVerts);
			return false;
		}
		// A count that reaches past the end is cut, not refused: from vertex 90 of 100, a request
		// for 50 draws 10.
		rkGeo.m_uVerts = std::min(d.m_uNumVertices, uTotalVerts - d.m_uStartVertex);
		GLuint& uIBO = rkGeo.m_uIBO;
		const uint32_t uIndexSize = d.m_bIndex32 ? 4 : 2;
		rkGeo.m_uIndexSize = uIndexSize;
		if (d.m_byIBKind != STREAM_NONE)
		{
			uint32_t uTotal;
			if (d.m_byIBKind == STREAM_TRANSIENT)
			{
				uIBO = m_uTibGL;
				uTotal = c_rkFrame.m_uTibUsed / uIndexSize;
			}
			else
			{
				EBufferKind eKind = d.m_byIBKind == STREAM_STATIC ? BUFFER_INDEX : BUFFER_DYNAMIC_INDEX;
				uIBO = Buffer(eKind, d.m_wIB).m_uGL;
				uTotal = rkDev.Buffers(eKind)[d.m_wIB].m_uSize / uIndexSize;
			}
			// The same rule as for vertices: a start past the end is an error, a count past the
			// end is cut. The size in bytes was divided by the width of this draw's indices, so
			// 600 bytes hold 300 short or 150 long ones.
			if (!uIBO || d.m_uFirstIndex > uTotal)
			{
				rkDev.Error("draw skipped: index range from %u beyond the %u indices of its buffer", d.m_uFirstIndex, uTotal);
				return false;
			}
			rkGeo.m_uIndices = std::min(d.m_uNumIndices, uTotal - d.m_uFirstIndex);
		}

		return true;
	}

	// The program, the view's transform and the uniforms changed since the program last ran.
	void CGfxRendererGL::BindProgram(SProgramGL& p, const SView& kView)
	{
		CGfxDevice& rkDev = m_rkDevice;
		if (m_kGL.m_uProgram != p.m_uGL)
		{
			glUseProgram(p.m_uGL);
			m_kGL.m_uProgram = p.m_uGL;
		}
		// The view's transform feeds u_view, u_proj and u_viewProj (row-vector products, as stored).
		if ((p.m_aiViewLoc[0] >= 0 || p.m_aiViewLoc[1] >= 0 || p.m_aiViewLoc[2] >= 0)
		    && (p.m_pvLastView != &kView || p.m_uLastViewVersion != kView.m_uTransformVersion))
		{
			// Uniform values live in the program object, so the view last sent is remembered per
			// program. Coming back to a program costs no upload unless the view or its transform
			// version is a different one.
			p.m_pvLastView = &kView;
			p.m_uLastViewVersion = kView.m_uTransformVersion;
			static const float s_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
			const float* v = kView.m_bHasTransform ? kView.m_afView : s_afIdentity;
			const float* pr = kView.m_bHasTransform ? kView.m_afProj : s_afIdentity;
			// View times projection, with vectors as rows on the left. GL reads the untransposed
			// floats column by column, which turns the product round for shaders that multiply the
			// matrix by a column vector.
			float afVP[16];
			for (int i = 0; i < 4; ++i)
				for (int j = 0; j < 4; ++j)
					afVP[i * 4 + j] = v[i * 4 + 0] * pr[0 * 4 + j] + v[i * 4 + 1] * pr[1 * 4 + j] + v[i * 4 + 2] * pr[2 * 4 + j] + v[i * 4 + 3] * pr[3 * 4 + j];
			if (p.m_aiViewLoc[0] >= 0)
				glUniformMatrix4fv(p.m_aiViewLoc[0], 1, GL_FALSE, v);
			if (p.m_aiViewLoc[1] >= 0)
				glUniformMatrix4fv(p.m_aiViewLoc[1], 1, GL_FALSE, pr);
			if (p.m_aiViewLoc[2] >= 0)
				glUniformMatrix4fv(p.m_aiViewLoc[2], 1, GL_FALSE, afVP);
		}
		// The epoch check comes before the loop because the loop walks the program's uniform list
		// with the locations and versions kept in it.
		if (p.m_uUniformEpoch != rkDev.m_uUniformEpoch.load(std::memory_order_relaxed))
			ResolveProgramUniforms(p);
		for (size_t i = 0; i < p.m_vecUniforms.size(); ++i)
		{
			SProgramUniform& e = p.m_vecUniforms[i];
			const SUniformSlot& u = rkDev.m_kUniforms[e.m_wUniform];
			// Each program remembers the version it last received, so a value set for a draw with
			// another program still arrives when this one is next bound. Samplers are left out:
			// their value is a texture stage, which BindDrawTextures sends.
			if (u.m_eType == bgfx::UniformType::Sampler || e.m_uVersion == u.m_uVersion)
				continue;
			e.m_uVersion = u.m_uVersion;
			// The shader's array and the uniform slot may differ in length; the shorter one
			// decides. A slot of 4 elements against an array of 2 sends 2.
			GLsizei n = GLsizei(std::min<GLint>(u.m_wNum, e.m_iSize));
			switch (u.m_eType)
			{
			case bgfx::UniformType::Mat4: glUniformMatrix4fv(e.m_iLoc, n, GL_FALSE, u.m_vecValue.data()); break;
			case bgfx::UniformType::Mat3: glUniformMatrix3fv(e.m_iLoc, n, GL_FALSE, u.m_vecValue.data()); break;
			default: glUniform4fv(e.m_iLoc, n, u.m_vecValue.data()); break;
			}
		}
	}

	// The draw's textures and samplers, stage by stage, and the stage each sampler uniform reads.
	void CGfxRendererGL::BindDrawTextures(const SDraw& d, SProgramGL& p)
	{
		CGfxDevice& rkDev = m_rkDevice;
		for (uint32_t s = 0; s < kMaxStages; ++s)
		{
			// A stage the draw does not use keeps whatever was bound there before, which saves
			// rebinding it for a later draw.
			if (!(d.m_wTexMask & (1u << s)))
				continue;
			const STextureSlot& t = rkDev.m_kTextures[d.m_awTex[s]];
			const GLuint uTex = Texture(d.m_awTex[s]).m_uGL;
			// UINT32_MAX means the draw gave no flags of its own, so those stored with the texture
			// choose the sampler.
			uint32_t dwFlags = d.m_adwTexFlags[s] == UINT32_MAX ? uint32_t(t.m_ulFlags) : d.m_adwTexFlags[s];
			GLuint uSampler = SamplerFor(dwFlags);
			// glBindTexture acts on the active unit and therefore needs glActiveTexture first,
			// whereas glBindSampler names its unit. Texture and sampler are cached separately, so
			// a change in one does not rebind the other.
			if (m_kGL.m_auTex[s] != uTex)
			{
				glActiveTexture(GL_TEXTURE0 + s);
				glBindTexture(GL_TEXTURE_2D, uTex);
				m_kGL.m_auTex[s] = uTex;
			}
			if (m_kGL.m_auSampler[s] != uSampler)
			{
				glBindSampler(s, uSampler);
				m_kGL.m_auSampler[s] = uSampler;
			}
			// Finds the draw's sampler uniform in the program and points it at this stage.
			// m_vecSamplerStage runs parallel to m_vecUniforms and holds the stage last sent.
			// glUniform1i writes to the program in use, so BindProgram has to come first. A
			// sampler the program does not have is passed over.
			for (size_t i = 0; i < p.m_vecUniforms.size(); ++i)
				if (p.m_vecUniforms[i].m_wUniform == d.m_awSampler[s])
				{
					if (p.m_vecSamplerStage[i] != s)
					{
						glUniform1i(p.m_vecUniforms[i].m_iLoc, GLint(s));
						p.m_vecSamplerStage[i] = uint8_t(s);
					}
					break;
				}
		}

	}

	// The vertex attributes (and instance attributes) when the program, buffer, layout or
	// instance range changed, then the index buffer.
	void CGfxRendererGL::BindVertexInputs(const SDraw& d, const SProgramGL& p, const SDrawGeometry& g)
	{
		// Three words describe the vertex inputs: program with vertex buffer, layout hash, and
		// instance offset with stride. The fourth is the index buffer. A draw without instances
		// stores ~0 as its offset, which tells it apart from an instanced draw at offset 0.
		uint64_t aulKey[4] = {uint64_t(p.m_uGL) | (uint64_t(g.m_uVBO) << 32), g.m_pkLayout->m_hash, uint64_t(d.m_uInstNum ? d.m_uInstOffset : ~0u) | (uint64_t(d.m_wInstStride) << 32),
		                      g.m_uIBO};
		if (std::memcmp(aulKey, m_kGL.m_ulBindKey, sizeof(aulKey[0]) * 3) != 0)
		{
			std::memcpy(m_kGL.m_ulBindKey, aulKey, sizeof(aulKey[0]) * 3);
			uint32_t uWanted = 0, uDivisor = 0;
			// glVertexAttribPointer remembers the buffer bound to GL_ARRAY_BUFFER at the time of
			// the call, so this bind has to come before the pointers.
			glBindBuffer(GL_ARRAY_BUFFER, g.m_uVBO);
			for (int a = 0; a < bgfx::Attrib::Count; ++a)
			{
				GLint loc = p.m_aiAttrib[a];
				// A negative location means the program does not read the attribute. The limit of
				// 32 comes from the masks, which keep one bit per location.
				if (loc < 0 || loc >= 32)
					continue;
				if (!g.m_pkLayout->has(bgfx::Attrib::Enum(a)))
				{
					// The program reads an attribute the layout lacks. Its bit stays out of
					// uWanted, so its array is off below and the shader gets this constant.
					glVertexAttrib4f(GLuint(loc), 0.0f, 0.0f, 0.0f, 1.0f);
					continue;
				}
				uint8_t num;
				bgfx::AttribType::Enum type;
				bool bNorm, bInt;
				g.m_pkLayout->decode(bgfx::Attrib::Enum(a), num, type, bNorm, bInt);
				// In the order of bgfx's attribute types: Uint8, Uint10, Int16, Half, Float. The
				// packed 10-10-10-2 type is accepted by GL only with four components, so the
				// layout's count is overridden for it.
				static const GLenum s_aeType[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_INT_2_10_10_10_REV, GL_SHORT, GL_HALF_FLOAT, GL_FLOAT};
				glVertexAttribPointer(GLuint(loc), type == bgfx::AttribType::Uint10 ? 4 : num, s_aeType[type], bNorm ? GL_TRUE : GL_FALSE,
				                      g.m_pkLayout->getStride(), reinterpret_cast<const void*>(uintptr_t(g.m_pkLayout->getOffset(bgfx::Attrib::Enum(a)))));
				uWanted |= 1u << loc;
			}
			if (d.m_uInstNum)
			{
				// Instance data sits in the transient vertex buffer, so that one is bound before
				// these pointers. Each attribute is four floats, or 16 bytes: a stride of 64 fills
				// attributes 0 to 3 and the loop passes over the rest.
				glBindBuffer(GL_ARRAY_BUFFER, m_uTvbGL);
				for (uint32_t i = 0; i < kMaxInstAttrs; ++i)
				{
					GLint loc = p.m_aiInstance[i];
					if (loc < 0 || loc >= 32 || i * 16u >= d.m_wInstStride)
						continue;
					glVertexAttribPointer(GLuint(loc), 4, GL_FLOAT, GL_FALSE, d.m_wInstStride,
					                      reinterpret_cast<const void*>(uintptr_t(d.m_uInstOffset + i * 16u)));
					uWanted |= 1u << loc;
					uDivisor |= 1u << loc;
				}
			}
			// Just the differences from the previous draw reach GL. With locations 0 to 2 enabled
			// and 0, 1 and 3 wanted, location 2 goes off and 3 comes on. This holds as long as
			// both member masks match GL, which is why StartFrameStreams and DrawDebugText set
			// them too.
			for (uint32_t loc = 0; loc < 32; ++loc)
			{
				uint32_t bit = 1u << loc;
				if ((uWanted & bit) && !(m_uEnabledAttribs & bit))
					glEnableVertexAttribArray(loc);
				else if (!(uWanted & bit) && (m_uEnabledAttribs & bit))
					glDisableVertexAttribArray(loc);
				if ((uDivisor & bit) != (m_uDivisorAttribs & bit))
					glVertexAttribDivisor(loc, (uDivisor & bit) ? 1 : 0);
			}
			m_uEnabledAttribs = uWanted;
			m_uDivisorAttribs = uDivisor;
		}
		// Compared by itself, so draws that share vertices but not indices leave the attributes
		// alone. A draw without indices binds 0 here.
		if (m_kGL.m_ulBindKey[3] != g.m_uIBO)
		{
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.m_uIBO);
			m_kGL.m_ulBindKey[3] = g.m_uIBO;
		}

	}

	// The draw call itself (none in a view nobody reads) and its statistics.
	void CGfxRendererGL::IssueDraw(const SDraw& d, const SDrawGeometry& g, const SRenderFrame& c_rkFrame)
	{
		GLenum eMode = GL_TRIANGLES;
		switch (d.m_ulState & BGFX_STATE_PT_MASK)
		{
		case BGFX_STATE_PT_TRISTRIP: eMode = GL_TRIANGLE_STRIP; break;
		case BGFX_STATE_PT_LINES: eMode = GL_LINES; break;
		case BGFX_STATE_PT_LINESTRIP: eMode = GL_LINE_STRIP; break;
		case BGFX_STATE_PT_POINTS: eMode = GL_POINTS; break;
		default: break;
		}
		if (m_bViewUnread)
		{
			// bound and counted as drawn: nobody reads the back buffer of this frame
		}
		else if (g.m_uIBO)
		{
			// With an index buffer bound, GL takes this pointer as a byte offset: first index 6
			// with 16-bit indices gives 12. The start vertex is added to every index instead of
			// moving the attribute pointers, so the cached bindings survive.
			const void* pvOffset = reinterpret_cast<const void*>(uintptr_t(d.m_uFirstIndex) * g.m_uIndexSize);
			GLenum eType = d.m_bIndex32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
			if (d.m_uInstNum)
				glDrawElementsInstancedBaseVertex(eMode, GLsizei(g.m_uIndices), eType, pvOffset, GLsizei(d.m_uInstNum), GLint(d.m_uStartVertex));
			else
				glDrawElementsBaseVertex(eMode, GLsizei(g.m_uIndices), eType, pvOffset, GLint(d.m_uStartVertex));
		}
		else if (d.m_uInstNum)
			glDrawArraysInstanced(eMode, GLint(d.m_uStartVertex), GLsizei(g.m_uVerts), GLsizei(d.m_uInstNum));
		else
			glDrawArrays(eMode, GLint(d.m_uStartVertex), GLsizei(g.m_uVerts));
		bgfx::Stats& rkStats = *c_rkFrame.m_pkStats;
		++rkStats.numDraw;
		uint32_t uPrimKind = eMode == GL_TRIANGLES ? 0 : eMode == GL_TRIANGLE_STRIP ? 1 : eMode == GL_LINES ? 2 : eMode == GL_LINE_STRIP ? 3 : 4;
		rkStats.numPrims[uPrimKind] += (g.m_uIBO ? g.m_uIndices : g.m_uVerts) * (d.m_uInstNum ? d.m_uInstNum : 1);
	}

	// Runs one draw in a fixed order. Ranges are checked first so that a refused draw changes no
	// GL state, and the program is bound before the textures because the sampler stages are
	// written to it. The vertex inputs depend on the program's attribute locations.
	void CGfxRendererGL::ExecuteDraw(const SDraw& d, const SView& kView, const SRenderFrame& c_rkFrame)
	{
		CGfxDevice& rkDev = m_rkDevice;
		SProgramGL& p = Program(d.m_wProgram);
		if (!p.m_uGL)
		{
			// Reported once per program; later draws with it are dropped in silence, which keeps a
			// broken shader from filling the log every frame.
			if (!p.m_bFailed)
			{
				p.m_bFailed = true;
				rkDev.Error("draw skipped: program 0x%04x did not build", d.m_wProgram);
			}
			return;
		}
		SDrawGeometry kGeo;
		if (!ResolveDrawGeometry(d, c_rkFrame, kGeo))
			return;
		BindProgram(p, kView);
		BindDrawTextures(d, p);
		ApplyState(d.m_ulState, d.m_dwRGBA);
		BindVertexInputs(d, p, kGeo);
		IssueDraw(d, kGeo, c_rkFrame);
	}

	// The frame's transient buffers uploaded, the cached GL state forgotten, every attribute
	// array off with no divisor.
	void CGfxRendererGL::StartFrameStreams(const SRenderFrame& f)
	{
		// Attribute pointers, enables, divisors and the index buffer binding are all kept in this
		// vertex array object, so it is bound before anything below touches them.
		glBindVertexArray(m_uVAO);
		if (f.m_uTvbUsed)
		{
			glBindBuffer(GL_ARRAY_BUFFER, m_uTvbGL);
			// A fresh glBufferData gives the buffer new storage, so draws of earlier frames still
			// queued keep reading the old contents.
			glBufferData(GL_ARRAY_BUFFER, f.m_uTvbUsed, f.m_pbyTvb, GL_STREAM_DRAW);
		}
		if (f.m_uTibUsed)
		{
			// Index data goes up through GL_ARRAY_BUFFER on purpose: binding
			// GL_ELEMENT_ARRAY_BUFFER would change the vertex array object's index binding. GL
			// buffers are not tied to one target.
			glBindBuffer(GL_ARRAY_BUFFER, m_uTibGL);
			glBufferData(GL_ARRAY_BUFFER, f.m_uTibUsed, f.m_pbyTib, GL_STREAM_DRAW);
		}
		m_kGL.Invalidate();
		// Attribute arrays in a known state: none enabled, no divisors.
		GLint iMaxAttribs = 16;
		glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &iMaxAttribs);
		for (GLint loc = 0; loc < iMaxAttribs && loc < 32; ++loc)
		{
			glDisableVertexAttribArray(GLuint(loc));
			glVertexAttribDivisor(GLuint(loc), 0);
		}
		m_uEnabledAttribs = 0;
		m_uDivisorAttribs = 0;

	}

	// The union of the frame's read-back rectangles, a pixel wider on each side.
	CGfxRendererGL::SReadArea CGfxRendererGL::ReadArea(const SRenderFrame& f)
	{
		// Works in rows from the top, as the reads are given. The edges may go past the target,
		// down to -1 for a rectangle at the corner; ExecuteFrame cuts them.
		SReadArea k;
		for (const SRectRead& r : *f.m_pvecReads)
		{
			uint16_t wRW, wRH;
			FrameBufferSize(f.m_pkViews[r.m_wView].m_wFrameBuffer, wRW, wRH);
			// The first read fixes the size that all others are compared with. A single read from
			// a target of another size clears m_bOneSize, after which the views run whole.
			if (k.m_wW == 0 && k.m_wH == 0)
			{
				k.m_wW = wRW;
				k.m_wH = wRH;
			}
			else if (wRW != k.m_wW || wRH != k.m_wH)
				k.m_bOneSize = false;
			// Left, top, right and bottom, with right and bottom exclusive. A read at 100, 50 of
			// 20 by 10 pixels gives 99, 49, 121 and 61.
			k.m_aiArea[0] = std::min(k.m_aiArea[0], int(r.m_awRect[0]) - 1);
			k.m_aiArea[1] = std::min(k.m_aiArea[1], int(r.m_awRect[1]) - 1);
			k.m_aiArea[2] = std::max(k.m_aiArea[2], int(r.m_awRect[0]) + int(r.m_awRect[2]) + 1);
			k.m_aiArea[3] = std::max(k.m_aiArea[3], int(r.m_awRect[1]) + int(r.m_awRect[3]) + 1);
		}
		return k;
	}

	// Copies the uniform values a draw sets (its sets from uBegin to uEnd) into the uniform slots.
	void CGfxRendererGL::ApplyUniformSets(const SRenderFrame& f, uint32_t uBegin, uint32_t uEnd)
	{
		CGfxDevice& rkDev = m_rkDevice;
		const std::vector<SUniformSet>& c_rvecSets = *f.m_pvecUniformSets;
		const std::vector<uint8_t>& c_rvecBytes = *f.m_pvecUniformBytes;
		for (uint32_t k = uBegin; k < uEnd; ++k)
		{
			const SUniformSet& s = c_rvecSets[k];
			SUniformSlot& u = rkDev.m_kUniforms[s.m_wHandle];
			// Floats per element come from the slot itself: a slot of 4 elements with 16 floats
			// and a set of 2 copies 16 / 4 * 2 = 8. The set must not hold more elements than the
			// slot.
			size_t uFloats = u.m_vecValue.size() / u.m_wNum * s.m_wNum;
			std::memcpy(u.m_vecValue.data(), &c_rvecBytes[s.m_uOffset], uFloats * sizeof(float));
			// The new version is what makes BindProgram send the value again, in whichever
			// programs use it.
			++u.m_uVersion;
		}
	}

	// Clears what the view asks for inside its rectangle (cut to the read area by fnScissor).
	void CGfxRendererGL::ClearView(const SView& kView, const std::function<void(GLint, GLint, GLint, GLint)>& fnScissor, GLint iX, GLint iY,
		GLint iW, GLint iH)
	{
		{
			// glClear ignores the viewport but obeys the scissor, which is what confines the clear
			// to the view's rectangle.
			glEnable(GL_SCISSOR_TEST);
			fnScissor(iX, iY, iW, iH);
			GLbitfield uMask = 0;
			if (kView.m_wClearFlags & BGFX_CLEAR_COLOR)
			{
				uint32_t c = kView.m_dwClearRGBA;
				// A clear also obeys the write masks. They are opened here because the previous
				// draw may have left colour or depth writes off.
				glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
				glClearColor(float((c >> 24) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
				             float(c & 0xFF) / 255.0f);
				uMask |= GL_COLOR_BUFFER_BIT;
			}
			if (kView.m_wClearFlags & BGFX_CLEAR_DEPTH)
			{
				glDepthMask(GL_TRUE);
				glClearDepth(kView.m_fClearDepth);
				uMask |= GL_DEPTH_BUFFER_BIT;
			}
			if (kView.m_wClearFlags & BGFX_CLEAR_STENCIL)
			{
				glStencilMask(0xFF);
				glClearStencil(kView.m_byClearStencil);
				uMask |= GL_STENCIL_BUFFER_BIT;
			}
			glClear(uMask);
			glDisable(GL_SCISSOR_TEST);
			m_kGL.m_ulState = ~0ull;	// masks changed
		}
	}

	// A multisampled frame buffer resolved into its sampled copy.
	void CGfxRendererGL::ResolveMultisample(uint16_t wFB)
	{
		CGfxDevice& rkDev = m_rkDevice;
		if (wFB != kInvalid && rkDev.m_kFrameBuffers.IsLive(wFB))
		{
			const SFrameBufferSlot& fb = rkDev.m_kFrameBuffers[wFB];
			const SFrameBufferGL& g = FrameBuffer(wFB);
			// Frame buffers without a separate resolve target are sampled directly and need no
			// copy.
			if (g.m_uResolveFBO)
			{
				glBindFramebuffer(GL_READ_FRAMEBUFFER, g.m_uFBO);
				glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.m_uResolveFBO);
				// Source and destination rectangles are the same, as GL demands when it resolves
				// samples. Just colour is copied, so the depth of a multisampled target does not
				// reach the copy.
				glBlitFramebuffer(0, 0, fb.m_wWidth, fb.m_wHeight, 0, 0, fb.m_wWidth, fb.m_wHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
				glBindFramebuffer(GL_FRAMEBUFFER, 0);
			}
		}
	}

	// Walks the view ids upwards while uNext moves once through the draw order. This needs
	// m_pvecOrder grouped by ascending view id; a draw out of place would stop the walk, since its
	// view never comes round again. Uniform values, caches and statistics carry over from view to
	// view.
	void CGfxRendererGL::ExecuteFrame(const SRenderFrame& f)
	{
		CGfxDevice& rkDev = m_rkDevice;
		const std::vector<SDraw>& c_rvecDraws = *f.m_pvecDraws;
		const std::vector<uint32_t>& vecOrder = *f.m_pvecOrder;
		StartFrameStreams(f);
		f.m_pkStats->numDraw = 0;
		std::memset(f.m_pkStats->numPrims, 0, sizeof(f.m_pkStats->numPrims));
		f.m_pvecViewStats->clear();
		// Time stamps: 0 and 1 around the frame's views, then two per view run.
		const bool c_bTimed = f.m_bGpuTimers && m_bTimerQueries;
		size_t uQueries = 0;
		if (c_bTimed)
			glQueryCounter(TimerQuery(0), GL_TIMESTAMP);
		// No screen shot takes this frame: the views into the back buffer and into frame buffers
		// redrawn each frame draw only the area the frame's read-backs take (their rectangles and a
		// pixel around them, for the sharpening pass's neighbours), nothing without read-backs;
		// every command still binds and counts. Other frame buffers' views run whole: later frames
		// may sample them. The area is in one size of target: with reads of targets of two sizes
		// (an upscaled frame) every view runs whole.
		const bool c_bUnread = m_bUnreadNotDrawn && f.m_pvecShots->empty();
		SReadArea kArea;
		if (c_bUnread)
			kArea = ReadArea(f);
		size_t uNext = 0;
		for (uint32_t v = 0; v < kViewCount; ++v)
		{
			bool bHasDraws = uNext < vecOrder.size() && c_rvecDraws[vecOrder[uNext]].m_wView == v;
			// A touched view without draws still runs, so its clear, its read-backs and its
			// multisample resolve take place.
			if (!bHasDraws && !f.m_pkTouched->test(v))
				continue;
			auto tBegin = std::chrono::steady_clock::now();
			// The number of views finished so far gives the query index: the third view run finds
			// two entries and uses queries 6 and 7. The entry must be added after the closing
			// stamp, or the pair would not match.
			if (c_bTimed)
				glQueryCounter(TimerQuery(2 + 2 * f.m_pvecViewStats->size()), GL_TIMESTAMP);
			const SView& kView = f.m_pkViews[v];
			uint16_t wW, wH;
			BindFrameBuffer(kView.m_wFrameBuffer, wW, wH);
			uint16_t x = kView.m_awRect[0], y = kView.m_awRect[1], w = kView.m_awRect[2], h = kView.m_awRect[3];
			// A rectangle without width or height stands for the whole target.
			if (w == 0 || h == 0)
			{
				x = y = 0;
				w = wW;
				h = wH;
			}
			// On a target 720 rows high, a view at y = 20 with height 100 starts at 720 - 20 - 100
			// = 600 from the bottom.
			GLint iGLY = GLint(wH) - GLint(y) - GLint(h);	// view rectangles run from the top
			glViewport(x, iGLY, w, h);
			// The area in GL's terms (rows from the bottom), when this view draws only that.
			bool bInArea = false;
			GLint aiGLArea[4] = {0, 0, 0, 0};	// left, bottom, right, top
			m_bViewUnread = false;
			if (c_bUnread && (kView.m_wFrameBuffer == kInvalid || (rkDev.m_kFrameBuffers.IsLive(kView.m_wFrameBuffer) &&
			                                                       rkDev.m_kFrameBuffers[kView.m_wFrameBuffer].m_bRedrawnEachFrame)))
			{
				// With nothing to read, the clear is left out and IssueDraw makes no GL draw call,
				// while state, bindings and counts go on as usual.
				if (f.m_pvecReads->empty())
					m_bViewUnread = true;
				else if (kArea.m_bOneSize && wW == kArea.m_wW && wH == kArea.m_wH)
				{
					bInArea = true;
					// Cut to the target and turned round for GL: rows 49 to 61 from the top of a
					// 720-row target become 659 to 671 from the bottom.
					aiGLArea[0] = std::max(kArea.m_aiArea[0], 0);
					aiGLArea[2] = std::min(kArea.m_aiArea[2], int(wW));
					aiGLArea[1] = std::max(int(wH) - kArea.m_aiArea[3], 0);
					aiGLArea[3] = std::min(int(wH) - kArea.m_aiArea[1], int(wH));
				}
			}
			// A scissor rectangle (GL's terms: x, y from the bottom, width, height) cut to the area.
			auto fnScissor = [&](GLint iX, GLint iY, GLint iW, GLint iH) {
				if (bInArea)
				{
					// Where the rectangle misses the area the width or height would come out
					// negative, which glScissor rejects. Zero instead makes the draw touch no
					// pixels.
					const GLint c_iX0 = std::max(iX, aiGLArea[0]), c_iY0 = std::max(iY, aiGLArea[1]);
					const GLint c_iX1 = std::min(iX + iW, aiGLArea[2]), c_iY1 = std::min(iY + iH, aiGLArea[3]);
					glScissor(c_iX0, c_iY0, std::max(c_iX1 - c_iX0, 0), std::max(c_iY1 - c_iY0, 0));
				}
				else
					glScissor(iX, iY, iW, iH);
			};
			if (kView.m_wClearFlags && !m_bViewUnread)
				ClearView(kView, fnScissor, x, iGLY, w, h);
			bool bScissor = false;
			uint32_t uViewDraws = 0;
			uint32_t uSetBegin = 0;
			while (uNext < vecOrder.size() && c_rvecDraws[vecOrder[uNext]].m_wView == v)
			{
				uint32_t i = vecOrder[uNext++];
				const SDraw& d = c_rvecDraws[i];
				// Uniform sets are recorded in submission order, so a draw's own sets start where
				// the draw submitted before it ended, not where the one run before it did. If draw
				// 0 ends at 3 and draw 1 at 7, draw 1 owns sets 3 to 6.
				uSetBegin = i ? c_rvecDraws[i - 1].m_uUniformEnd : 0;
				ApplyUniformSets(f, uSetBegin, d.m_uUniformEnd);
				// The draw's own scissor counts if it has a width, otherwise the view's. If the
				// chosen one has no width or height, there is no scissor.
				const uint16_t* sc = d.m_awScissor[2] ? d.m_awScissor : kView.m_awScissor;
				bool bWant = sc[2] != 0 && sc[3] != 0;
				if (bWant)
				{
					glEnable(GL_SCISSOR_TEST);
					fnScissor(sc[0], GLint(wH) - sc[1] - sc[3], sc[2], sc[3]);
				}
				else if (bInArea)
				{
					// Without a scissor of its own, the draw still has to stay inside the read
					// area, so the whole target is passed and cut down to it.
					glEnable(GL_SCISSOR_TEST);
					fnScissor(0, 0, wW, wH);
					bWant = true;
				}
				else if (bScissor)
					glDisable(GL_SCISSOR_TEST);
				bScissor = bWant;
				ExecuteDraw(d, kView, f);
				++uViewDraws;
			}
			if (bScissor)
				glDisable(GL_SCISSOR_TEST);
			// Reads run as soon as their view is done, before a later view can draw over the
			// target. They copy from the frame buffer itself, so they do not depend on the resolve
			// that follows.
			if (!f.m_pvecReads->empty())
				ExecuteReads(f, uint16_t(v), kView.m_wFrameBuffer, wW, wH);
			// Multisampled targets are resolved at the end of their view, before later views sample them.
			ResolveMultisample(kView.m_wFrameBuffer);
			if (c_bTimed)
				glQueryCounter(TimerQuery(2 + 2 * f.m_pvecViewStats->size() + 1), GL_TIMESTAMP);
			bgfx::ViewStats kStats = {};
			std::snprintf(kStats.name, sizeof(kStats.name), "%s", kView.m_szName);
			kStats.view = bgfx::ViewId(v);
			kStats.cpuTimeBegin = std::chrono::duration_cast<std::chrono::nanoseconds>(tBegin.time_since_epoch()).count();
			kStats.cpuTimeEnd = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
			kStats.gpuFrameNum = f.m_uFrame;
			kStats.numDraw = uViewDraws;
			f.m_pvecViewStats->push_back(kStats);
		}
		m_bViewUnread = false;
		if (c_bTimed)
		{
			// Query 1 closes the frame, although its index comes before those of the views. Three
			// views use 2 + 2 * 3 = 8 queries.
			glQueryCounter(TimerQuery(1), GL_TIMESTAMP);
			uQueries = 2 + 2 * f.m_pvecViewStats->size();
		}
		// Called for untimed frames as well: a count of 0 makes it clear the frame's GPU times.
		ReadViewTimes(f, c_bTimed ? uQueries : 0);
	}

	// Hands out the query with this index, creating those up to it on first use. They are kept and
	// reused, so the number grows to that of the busiest timed frame.
	GLuint CGfxRendererGL::TimerQuery(size_t uIndex)
	{
		while (m_vecTimerQueries.size() <= uIndex)
		{
			GLuint u = 0;
			glGenQueries(1, &u);
			m_vecTimerQueries.push_back(u);
		}
		return m_vecTimerQueries[uIndex];
	}

	// Turns the stamps ExecuteFrame placed into times for the frame and its views. Without a
	// usable count, the frame's times and frequency stay at zero, which tells the reader that
	// nothing was measured.
	void CGfxRendererGL::ReadViewTimes(const SRenderFrame& f, size_t uQueries)
	{
		bgfx::Stats& rkStats = *f.m_pkStats;
		rkStats.gpuTimeBegin = rkStats.gpuTimeEnd = rkStats.gpuTimerFreq = 0;
		if (uQueries < 2 || uQueries > m_vecTimerQueries.size())
			return;
		// The results wait for the GPU to pass each stamp: the cost of measuring, paid only while
		// the profiler asks for it.
		auto Stamp = [this](size_t uIndex) {
			GLuint64 qw = 0;
			glGetQueryObjectui64v(m_vecTimerQueries[uIndex], GL_QUERY_RESULT, &qw);
			return int64_t(qw);
		};
		rkStats.gpuTimeBegin = Stamp(0);
		// An end before its begin is raised to it, so a duration cannot come out negative.
		rkStats.gpuTimeEnd = std::max(Stamp(1), rkStats.gpuTimeBegin);
		// GL time stamps count nanoseconds, hence a thousand million ticks a second.
		rkStats.gpuTimerFreq = 1000000000;
		std::vector<bgfx::ViewStats>& rvecViews = *f.m_pvecViewStats;
		for (size_t i = 0; i < rvecViews.size() && 3 + 2 * i < uQueries; ++i)
		{
			rvecViews[i].gpuTimeBegin = Stamp(2 + 2 * i);
			rvecViews[i].gpuTimeEnd = std::max(Stamp(3 + 2 * i), rvecViews[i].gpuTimeBegin);
		}
	}

	// Turns the text cells into one list of quads and draws it over the back buffer with a single
	// call. It goes around the draw path of the views, so it has to correct by hand the caches
	// that path relies on.
	void CGfxRendererGL::DrawDebugText(const SRenderFrame& f)
	{
		if (!f.m_bDebugText)
			return;
		const uint32_t c_uWidth = m_rkDevice.m_uWidth, c_uHeight = m_rkDevice.m_uHeight;
		struct SVertex { float x, y, u, v; uint8_t fg[4], bg[4]; };
		std::vector<SVertex> vecVerts;
		for (uint32_t cy = 0; cy < f.m_wTextH; ++cy)
			for (uint32_t cx = 0; cx < f.m_wTextW; ++cx)
			{
				uint16_t wCell = f.m_pwText[cy * f.m_wTextW + cx];
				uint8_t ch = uint8_t(wCell & 0xFF), attr = uint8_t(wCell >> 8);
				uint8_t fgi = attr & 15, bgi = attr >> 4;
				// A blank on background colour 0 would show nothing. If all cells are like this,
				// no GL work happens and the text program is not even built.
				if ((ch == ' ' || ch == 0) && bgi == 0)
					continue;
				SVertex q[4];
				// Cells are 8 by 16 pixels on screen and in the atlas. The character's low four
				// bits give the atlas column and the high four the row: 0x41 is column 1, row 4,
				// so u0 = 8 / 128 and v0 = 64 / 256.
				float x0 = float(cx * 8), y0 = float(cy * 16), u0 = float((ch & 15) * 8) / 128.0f, v0 = float((ch >> 4) * 16) / 256.0f;
				const float du = 8.0f / 128.0f, dv = 16.0f / 256.0f;
				const float aCorner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
				for (int k = 0; k < 4; ++k)
				{
					q[k].x = x0 + aCorner[k][0] * 8.0f;
					q[k].y = y0 + aCorner[k][1] * 16.0f;
					q[k].u = u0 + aCorner[k][0] * du;
					q[k].v = v0 + aCorner[k][1] * dv;
					for (int c = 0; c < 3; ++c)
					{
						q[k].fg[c] = s_aabyVga[fgi][c];
						q[k].bg[c] = s_aabyVga[bgi][c];
					}
					q[k].fg[3] = 255;
					q[k].bg[3] = bgi ? 255 : 0;	// background colour 0 lets the picture show through
				}
				// Corners run top left, top right, bottom left, bottom right; the two triangles
				// share the edge between 1 and 2.
				const int aiOrder[6] = {0, 1, 2, 2, 1, 3};
				for (int k : aiOrder)
					vecVerts.push_back(q[k]);
			}
		if (vecVerts.empty())
			return;
		// The build is tried once. If it failed, text is left out from then on without another
		// attempt or another message.
		if (!m_uTextProgram && !m_bTextProgramTried)
		{
			m_bTextProgramTried = true;
			if (!CreateInternalPrograms())
				m_rkDevice.Error("internal programs failed to build");
		}
		if (!m_uTextProgram)
			return;
		glBindFramebuffer(GL_FRAMEBUFFER, m_uBackFBO);
		glViewport(0, 0, GLsizei(c_uWidth), GLsizei(c_uHeight));
		// No depth or cull bits are given, so both tests go off and the text lies on top of the
		// picture.
		ApplyState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | BGFX_STATE_BLEND_ALPHA, 0);
		glUseProgram(m_uTextProgram);
		m_kGL.m_uProgram = m_uTextProgram;
		glUniform2f(m_iTextScaleLoc, 1.0f / float(c_uWidth), 1.0f / float(c_uHeight));
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, m_uFontTex);
		// A sampler object overrides the texture's own filters. Unbinding it lets the font's
		// nearest filtering apply, which keeps the glyphs sharp.
		glBindSampler(0, 0);
		m_kGL.m_auTex[0] = m_uFontTex;
		m_kGL.m_auSampler[0] = 0;
		glBindBuffer(GL_ARRAY_BUFFER, m_uTextVBO);
		glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vecVerts.size() * sizeof(SVertex)), vecVerts.data(), GL_STREAM_DRAW);
		// Arrays and divisors left by the last draw are switched off first: a leftover divisor
		// would make a text attribute advance per instance instead of per vertex.
		for (uint32_t loc = 0; loc < 32; ++loc)
			if (m_uEnabledAttribs & (1u << loc))
				glDisableVertexAttribArray(loc);
		for (uint32_t loc = 0; loc < 32; ++loc)
			if (m_uDivisorAttribs & (1u << loc))
				glVertexAttribDivisor(loc, 0);
		m_uEnabledAttribs = 0xF;
		m_uDivisorAttribs = 0;
		for (GLuint loc = 0; loc < 4; ++loc)
			glEnableVertexAttribArray(loc);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), reinterpret_cast<const void*>(offsetof(SVertex, x)));
		glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), reinterpret_cast<const void*>(offsetof(SVertex, u)));
		glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex), reinterpret_cast<const void*>(offsetof(SVertex, fg)));
		glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex), reinterpret_cast<const void*>(offsetof(SVertex, bg)));
		glDrawArrays(GL_TRIANGLES, 0, GLsizei(vecVerts.size()));
		// The attribute pointers now belong to the text. Spoiling the first word is enough to make
		// BindVertexInputs set them again, as it compares the first three words together.
		m_kGL.m_ulBindKey[0] = ~0ull;
	}

	// Copies the rectangles asked of this view into pack buffers. The pixels arrive in the
	// caller's memory when DeliverReads runs at the start of the next Submit, so that memory must
	// stay valid until then.
	void CGfxRendererGL::ExecuteReads(const SRenderFrame& f, uint16_t wView, uint16_t wFB, uint16_t wW, uint16_t wH)
	{
		GLuint uSource = m_uBackFBO;
		if (wFB != kInvalid && m_rkDevice.m_kFrameBuffers.IsLive(wFB) && FrameBuffer(wFB).m_uFBO)
			uSource = FrameBuffer(wFB).m_uFBO;
		for (const SRectRead& k : *f.m_pvecReads)
		{
			if (k.m_wView != wView)
				continue;
			// Created at the first read and kept until DestroyReads. A rectangle's sides must not
			// exceed BGFX_READBACK_MAX_SIDE, which sizes this target and the pack buffers.
			if (!m_uReadFBO)
			{
				// One single-sampled target of the largest size: a multisampled source is resolved
				// by the copy into it, and depth can only be copied between equal formats.
				const GLsizei c_iSide = BGFX_READBACK_MAX_SIDE;
				glGenRenderbuffers(1, &m_uReadColor);
				glBindRenderbuffer(GL_RENDERBUFFER, m_uReadColor);
				glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, c_iSide, c_iSide);
				glGenRenderbuffers(1, &m_uReadDepth);
				glBindRenderbuffer(GL_RENDERBUFFER, m_uReadDepth);
				glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, c_iSide, c_iSide);
				glGenFramebuffers(1, &m_uReadFBO);
				glBindFramebuffer(GL_FRAMEBUFFER, m_uReadFBO);
				glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uReadColor);
				glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uReadDepth);
				if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
					m_rkDevice.Error("read-back target is incomplete");
			}
			const uint16_t w = k.m_awRect[2], h = k.m_awRect[3];
			// What lies outside the frame buffer keeps the cleared values.
			glBindFramebuffer(GL_FRAMEBUFFER, m_uReadFBO);
			// The clear obeys scissor and write masks, so both are opened first. Depth clears to
			// 1.0, the far end of the default range.
			glDisable(GL_SCISSOR_TEST);
			glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
			glDepthMask(GL_TRUE);
			glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
			glClearDepth(1.0);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			m_kGL.m_ulState = ~0ull;	// masks changed
			// The part inside, rows from the top in the caller's terms and from the bottom in GL's.
			const int x0 = std::min<int>(k.m_awRect[0], wW), x1 = std::min<int>(k.m_awRect[0] + w, wW);
			const int y0 = std::min<int>(k.m_awRect[1], wH), y1 = std::min<int>(k.m_awRect[1] + h, wH);
			if (x1 > x0 && y1 > y0)
			{
				const int c_iDX = x0 - k.m_awRect[0], c_iDY = y0 - k.m_awRect[1];
				glBindFramebuffer(GL_READ_FRAMEBUFFER, uSource);
				glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uReadFBO);
				// Both rectangles count rows from the bottom. A read of 40 rows from y = 700 on a
				// 720-row target has 20 rows inside: source rows 0 to 20 go to destination rows 20
				// to 40, the upper half once the rows are turned round.
				glBlitFramebuffer(x0, wH - y1, x1, wH - y0, c_iDX, h - c_iDY - (y1 - y0), c_iDX + (x1 - x0), h - c_iDY,
				                  k.m_bDepth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
			}
			// Pack buffers have room for the largest read at four bytes a pixel, which covers both
			// BGRA bytes and one depth float. Any free one therefore fits any read.
			if (m_vecFreePBOs.empty())
			{
				GLuint uPBO = 0;
				glGenBuffers(1, &uPBO);
				glBindBuffer(GL_PIXEL_PACK_BUFFER, uPBO);
				glBufferData(GL_PIXEL_PACK_BUFFER, BGFX_READBACK_MAX_SIDE * BGFX_READBACK_MAX_SIDE * 4, nullptr, GL_STREAM_READ);
				m_vecFreePBOs.push_back(uPBO);
			}
			SReadInFlight kFlight{k, m_vecFreePBOs.back()};
			m_vecFreePBOs.pop_back();
			glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uReadFBO);
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glBindBuffer(GL_PIXEL_PACK_BUFFER, kFlight.m_uPBO);
			glPixelStorei(GL_PACK_ALIGNMENT, 4);
			// With a pack buffer bound, the null pointer is offset 0 in it. The copy is queued on
			// the GPU, so the frame need not wait for its pixels here.
			glReadPixels(0, 0, w, h, k.m_bDepth ? GL_DEPTH_COMPONENT : GL_BGRA, k.m_bDepth ? GL_FLOAT : GL_UNSIGNED_BYTE, nullptr);
			// Must be unbound: CaptureScreenShots passes glReadPixels a real address, which GL
			// would otherwise take as an offset into this buffer.
			glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
			m_vecReadsInFlight.push_back(kFlight);
		}
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	// Hands the reads of the previous Submit to their callers. Mapping waits if the GPU has not
	// finished a copy. A failed map leaves the caller's memory as it was, but the buffer still
	// goes back to the free list.
	void CGfxRendererGL::DeliverReads()
	{
		for (const SReadInFlight& c_rkFlight : m_vecReadsInFlight)
		{
			const SRectRead& k = c_rkFlight.m_kRead;
			const uint32_t w = k.m_awRect[2], h = k.m_awRect[3];
			glBindBuffer(GL_PIXEL_PACK_BUFFER, c_rkFlight.m_uPBO);
			const void* c_pvMapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(w * h * 4), GL_MAP_READ_BIT);
			if (c_pvMapped)
			{
				// GL's rows come bottom first: the caller's top first.
				for (uint32_t y = 0; y < h; ++y)
					std::memcpy(static_cast<uint8_t*>(k.m_pvData) + size_t(y) * w * 4, static_cast<const uint8_t*>(c_pvMapped) + size_t(h - 1 - y) * w * 4,
					            size_t(w) * 4);
				glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
			}
			else
				m_rkDevice.Error("read-back of view %u lost: its pack buffer did not map", k.m_wView);
			m_vecFreePBOs.push_back(c_rkFlight.m_uPBO);
		}
		glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
		m_vecReadsInFlight.clear();
	}

	// Releases all read-back objects. Reads still in flight are dropped without being delivered;
	// their buffers join the free list first so that one call deletes them all.
	void CGfxRendererGL::DestroyReads()
	{
		for (const SReadInFlight& c_rkFlight : m_vecReadsInFlight)
			m_vecFreePBOs.push_back(c_rkFlight.m_uPBO);
		m_vecReadsInFlight.clear();
		if (!m_vecFreePBOs.empty())
			glDeleteBuffers(GLsizei(m_vecFreePBOs.size()), m_vecFreePBOs.data());
		m_vecFreePBOs.clear();
		if (m_uReadFBO)
			glDeleteFramebuffers(1, &m_uReadFBO);
		// Both render buffers are created together, so testing the first is enough. Setting the
		// names to 0 afterwards lets ExecuteReads build the target anew.
		GLuint auRB[] = {m_uReadColor, m_uReadDepth};
		if (m_uReadColor)
			glDeleteRenderbuffers(2, auRB);
		m_uReadFBO = m_uReadColor = m_uReadDepth = 0;
	}

	// Reads each requested picture at once and waits for it, unlike the read-backs. It needs the
	// back buffer already resolved, which Submit does just before.
	void CGfxRendererGL::CaptureScreenShots(const SRenderFrame& f)
	{
		const CGfxDevice& c_rkDev = m_rkDevice;
		for (const SScreenShot& s : *f.m_pvecShots)
		{
			uint32_t w = c_rkDev.m_uWidth, h = c_rkDev.m_uHeight;
			GLuint uRead = m_uResolveFBO;
			if (s.m_wFB != kInvalid)
			{
				if (!c_rkDev.m_kFrameBuffers.IsLive(s.m_wFB))
				{
					m_rkDevice.Error("screen shot skipped: frame buffer 0x%04x was destroyed", s.m_wFB);
					continue;
				}
				const SFrameBufferSlot& fb = c_rkDev.m_kFrameBuffers[s.m_wFB];
				const SFrameBufferGL& g = FrameBuffer(s.m_wFB);
				// glReadPixels cannot read a multisampled frame buffer, so the resolved copy is
				// used where there is one.
				uRead = g.m_uResolveFBO ? g.m_uResolveFBO : g.m_uFBO;
				w = fb.m_wWidth;
				h = fb.m_wHeight;
			}
			// Four bytes a pixel with no padding between rows. The buffer lives for this pass of
			// the loop, so the callback has to use or copy the pixels before it returns.
			std::vector<uint8_t> vecPixels(size_t(w) * h * 4);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, uRead);
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, vecPixels.data());
			glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
			// GL rows come bottom first: the receiver flips them.
			if (c_rkDev.m_pkCallback)
				c_rkDev.m_pkCallback->screenShot(s.m_strPath.c_str(), w, h, w * 4, bgfx::TextureFormat::BGRA8, vecPixels.data(),
				                                 uint32_t(vecPixels.size()), true);
		}
	}

	// Runs one whole frame. Old reads are delivered first, which frees their pack buffers for this
	// frame. The text is drawn before the resolve so that it appears in back buffer screen shots
	// and on screen, and the shots are taken before the swap.
	void CGfxRendererGL::Submit(const SRenderFrame& f)
	{
		const GLint c_iW = GLint(m_rkDevice.m_uWidth), c_iH = GLint(m_rkDevice.m_uHeight);
		DeliverReads();
		EnsureBackBuffer();
		ExecuteFrame(f);
		DrawDebugText(f);
		// The two differ when the back buffer is multisampled apart from its resolved copy; if
		// they are the same object there is nothing to copy.
		if (m_uResolveFBO != m_uBackFBO)
		{
			glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uBackFBO);
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_uResolveFBO);
			glBlitFramebuffer(0, 0, c_iW, c_iH, 0, 0, c_iW, c_iH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		}
		CaptureScreenShots(f);
		int iDW = 0, iDH = 0;
		// The window's drawable may differ in pixels from the rendered size, for example on
		// high-density displays. The picture is then stretched with linear filtering; at equal
		// sizes nearest copies it exactly.
		SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_pvWindow), &iDW, &iDH);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uResolveFBO);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		glBlitFramebuffer(0, 0, c_iW, c_iH, 0, 0, iDW, iDH, GL_COLOR_BUFFER_BIT,
		                  (iDW == c_iW && iDH == c_iH) ? GL_NEAREST : GL_LINEAR);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_pvWindow));
	}
}
