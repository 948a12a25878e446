// One scene, 10000 small textured draws with state changes (texture every draw, blending every
// fourth, a per-draw uniform), drawn through the layer and straight through GL in the same run
// and the same context. Reported: draws per second of each and the ratio layer / GL (per frame).
// Runs headless on the SDL offscreen driver.
#include "platform/gfx/bgfx.h"
#include "platform/gfx/GfxGL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
	// Offset() lays the draws out as 100 columns by 100 rows, so this count and the 100 used there
	// belong together.
	constexpr int kDraws = 10000;
	constexpr int kSize = 256;

	// Both paths compile this same source. The factor 0.02 shrinks the unit quad to one grid cell,
	// about 2.5 pixels wide in a 256-pixel target, which keeps the fill cost small beside the cost
	// of issuing the draws.
	const char* const s_szVS =
		"#version 330 core\n"
		"in vec3 a_position; in vec2 a_texcoord0; uniform vec4 u_offset; out vec2 v_uv;\n"
		"void main() { v_uv = a_texcoord0; gl_Position = vec4(a_position.xy * 0.02 + u_offset.xy, 0.5, 1.0); }\n";
	// u_offset does two jobs: x and y place the quad in the vertex shader, w is its opacity here.
	const char* const s_szFS =
		"#version 330 core\n"
		"in vec2 v_uv; uniform sampler2D s_tex; uniform vec4 u_offset; out vec4 o_color;\n"
		"void main() { o_color = texture(s_tex, v_uv) * vec4(1.0, 1.0, 1.0, u_offset.w); }\n";

	struct SVertex { float x, y, z, u, v; };
	const SVertex s_akQuad[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
	// Two triangles that share the diagonal between corners 1 and 2.
	const uint16_t s_awQuad[6] = {0, 1, 2, 2, 1, 3};

	// Maps a draw number to its cell's corner in clip space, from -1 to 0.98 in steps of 0.02.
	// Draw 250 is column 50, row 2, which gives x = 0 and y = -0.96.
	float Offset(int i, int k) { return k == 0 ? float(i % 100) / 50.0f - 1.0f : float(i / 100) / 50.0f - 1.0f; }

	struct SScene
	{
		bool m_bUp = false;
		bgfx::ProgramHandle m_kProgram;
		bgfx::UniformHandle m_kOffset, m_kSampler;
		bgfx::VertexBufferHandle m_kVB;
		bgfx::IndexBufferHandle m_kIB;
		bgfx::TextureHandle m_akTex[4];
		// the same scene in plain GL
		GLuint m_uProgram = 0, m_uVAO = 0, m_uVBO = 0, m_uIBO = 0, m_uFBO = 0, m_uRB = 0, m_auTex[4] = {};
		GLint m_iOffsetLoc = -1;

		bool Start()
		{
			// Set before init so that they are in place when the context is created. The last
			// argument 0 keeps a value already in the environment.
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
			setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
			bgfx::Init kInit;
			kInit.resolution.width = kSize;
			kInit.resolution.height = kSize;
			// Has to come before the plain GL calls below, which work in the context that this
			// sets up.
			if (!bgfx::init(kInit))
				return false;
			bgfx::ShaderHandle vs = bgfx::createShader(bgfx::makeRef(s_szVS, uint32_t(std::strlen(s_szVS))));
			bgfx::ShaderHandle fs = bgfx::createShader(bgfx::makeRef(s_szFS, uint32_t(std::strlen(s_szFS))));
			// The true hands the shaders over to the program, so they are not destroyed
			// separately.
			m_kProgram = bgfx::createProgram(vs, fs, true);
			m_kOffset = bgfx::createUniform("u_offset", bgfx::UniformType::Vec4);
			m_kSampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
			bgfx::VertexLayout k;
			k.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
			m_kVB = bgfx::createVertexBuffer(bgfx::copy(s_akQuad, sizeof(s_akQuad)), k);
			m_kIB = bgfx::createIndexBuffer(bgfx::copy(s_awQuad, sizeof(s_awQuad)));
			std::vector<uint8_t> vecTex(8 * 8 * 4);
			for (int t = 0; t < 4; ++t)
			{
				// A different multiplier for each texture gives four different patterns; the
				// product wraps at 256, so byte 100 of texture 1 is 400 - 256 = 144. Both paths
				// upload the same bytes.
				for (size_t i = 0; i < vecTex.size(); ++i)
					vecTex[i] = uint8_t(i * (t + 3));
				m_akTex[t] = bgfx::createTexture2D(8, 8, false, 1, bgfx::TextureFormat::BGRA8, BGFX_SAMPLER_POINT, bgfx::copy(vecTex.data(), uint32_t(vecTex.size())));
				glGenTextures(1, &m_auTex[t]);
				glBindTexture(GL_TEXTURE_2D, m_auTex[t]);
				glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, vecTex.data());
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
			}
			bgfx::setViewRect(0, 0, 0, kSize, kSize);
			// The colour is packed as RGBA; DirectFrame clears to nearly the same one, written as
			// floats.
			bgfx::setViewClear(0, BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH, 0x202838ff);

			auto compile = [](GLenum e, const char* c_sz) {
				GLuint s = glCreateShader(e);
				glShaderSource(s, 1, &c_sz, nullptr);
				glCompileShader(s);
				return s;
			};
			GLuint gvs = compile(GL_VERTEX_SHADER, s_szVS), gfs = compile(GL_FRAGMENT_SHADER, s_szFS);
			m_uProgram = glCreateProgram();
			glAttachShader(m_uProgram, gvs);
			glAttachShader(m_uProgram, gfs);
			// Attribute locations take effect at link time, so they must be bound before
			// glLinkProgram. 0 and 1 are the numbers the vertex array uses below.
			glBindAttribLocation(m_uProgram, 0, "a_position");
			glBindAttribLocation(m_uProgram, 1, "a_texcoord0");
			glLinkProgram(m_uProgram);
			glDeleteShader(gvs);
			glDeleteShader(gfs);
			m_iOffsetLoc = glGetUniformLocation(m_uProgram, "u_offset");
			glGenVertexArrays(1, &m_uVAO);
			glBindVertexArray(m_uVAO);
			glGenBuffers(1, &m_uVBO);
			glBindBuffer(GL_ARRAY_BUFFER, m_uVBO);
			glBufferData(GL_ARRAY_BUFFER, sizeof(s_akQuad), s_akQuad, GL_STATIC_DRAW);
			glGenBuffers(1, &m_uIBO);
			// The vertex array records the index buffer binding, so this must happen while m_uVAO
			// is bound; DirectFrame then binds only the vertex array.
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uIBO);
			glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(s_awQuad), s_awQuad, GL_STATIC_DRAW);
			glEnableVertexAttribArray(0);
			glEnableVertexAttribArray(1);
			glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertex), nullptr);
			// The texture coordinates start after the three position floats, 3 * 4 = 12 bytes into
			// SVertex.
			glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), reinterpret_cast<const void*>(12));
			glBindVertexArray(0);
			glGenRenderbuffers(1, &m_uRB);
			glBindRenderbuffer(GL_RENDERBUFFER, m_uRB);
			glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
			glGenFramebuffers(1, &m_uFBO);
			glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_uRB);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			m_bUp = true;
			return true;
		}

		// Sets the complete state for each draw, changed or not, and leaves it to the layer to
		// sort out what GL needs.
		void LayerFrame()
		{
			for (int i = 0; i < kDraws; ++i)
			{
				// Bit 2 of i switches blending in groups of four: draws 0 to 3 are opaque, 4 to 7
				// blend at half opacity, 8 to 11 are opaque again. The low two bits choose the
				// texture, so that changes on each draw.
				const float af[4] = {Offset(i, 0), Offset(i, 1), 0.0f, (i & 4) ? 0.5f : 1.0f};
				bgfx::setUniform(m_kOffset, af);
				bgfx::setTexture(0, m_kSampler, m_akTex[i & 3]);
				bgfx::setVertexBuffer(0, m_kVB);
				bgfx::setIndexBuffer(m_kIB);
				bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A | ((i & 4) ? BGFX_STATE_BLEND_ALPHA : 0));
				bgfx::submit(0, m_kProgram);
			}
			bgfx::frame();
		}

		// What a careful direct GL renderer does for the same draws: set only what changed.
		void DirectFrame()
		{
			// The layer has just used the same context, so the state this path depends on is set
			// afresh here, once a frame, and not assumed.
			glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
			glViewport(0, 0, kSize, kSize);
			glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
			glClearColor(0.125f, 0.16f, 0.22f, 1.0f);
			glClear(GL_COLOR_BUFFER_BIT);
			glDisable(GL_DEPTH_TEST);
			glDisable(GL_CULL_FACE);
			glDisable(GL_SCISSOR_TEST);
			glUseProgram(m_uProgram);
			glBindVertexArray(m_uVAO);
			// The sampler uniform is never set in this program; it keeps its initial value 0,
			// which is this texture unit.
			glActiveTexture(GL_TEXTURE0);
			// A bound sampler object would override the filters set on the textures themselves.
			glBindSampler(0, 0);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			// Mirrors the GL blend switch, so the two must start out equal. The loop then toggles
			// it 2499 times instead of setting it 10000 times.
			bool bBlend = false;
			glDisable(GL_BLEND);
			for (int i = 0; i < kDraws; ++i)
			{
				const float af[4] = {Offset(i, 0), Offset(i, 1), 0.0f, (i & 4) ? 0.5f : 1.0f};
				glUniform4fv(m_iOffsetLoc, 1, af);
				glBindTexture(GL_TEXTURE_2D, m_auTex[i & 3]);
				bool b = (i & 4) != 0;
				if (b != bBlend)
				{
					(b ? glEnable : glDisable)(GL_BLEND);
					bBlend = b;
				}
				glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
			}
			// Unbound so that later index buffer bindings do not change this vertex array.
			glBindVertexArray(0);
			// The same frame end as the layer: copy to the window and present.
			glBindFramebuffer(GL_READ_FRAMEBUFFER, m_uFBO);
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
			glBlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
			glBindFramebuffer(GL_FRAMEBUFFER, 0);
			// Waits for the GPU, so that the time taken after this call includes the drawing
			// itself.
			glFinish();
		}
	};

	SScene& Scene()
	{
		// Started on first use. If Start() fails, m_bUp stays false and the next call tries again.
		static SScene s_k;
		if (!s_k.m_bUp)
			s_k.Start();
		return s_k;
	}

	double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
	{
		return std::chrono::duration<double>(b - a).count();
	}

	// Alternates the two paths frame by frame, so that both see the same machine load.
	void BM_LayerVsDirectGL(benchmark::State& state)
	{
		SScene& s = Scene();
		if (!s.m_bUp)
		{
			state.SkipWithError("no GL context");
			return;
		}
		double fLayer = 0, fDirect = 0;
		for (auto _ : state)
		{
			auto t0 = std::chrono::steady_clock::now();
			s.LayerFrame();
			// Finishes the layer's work inside its own time span; otherwise it would be counted
			// against DirectFrame.
			glFinish();
			auto t1 = std::chrono::steady_clock::now();
			s.DirectFrame();
			auto t2 = std::chrono::steady_clock::now();
			fLayer += Seconds(t0, t1);
			fDirect += Seconds(t1, t2);
		}
		double n = double(state.iterations());
		// Ten frames in 0.5 s of layer time give 10000 * 10 / 0.5 = 200000 draws per second.
		state.counters["layer_draws_per_s"] = benchmark::Counter(kDraws * n / fLayer);
		state.counters["gl_draws_per_s"] = benchmark::Counter(kDraws * n / fDirect);
		// A ratio of times, not of rates: 2.0 means that the layer takes twice as long as direct
		// GL for the same frame.
		state.counters["ratio_layer_over_gl"] = benchmark::Counter(fLayer / fDirect);
	}
	// The time the library itself prints covers one frame of each path together; the counters tell
	// them apart.
	BENCHMARK(BM_LayerVsDirectGL)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
