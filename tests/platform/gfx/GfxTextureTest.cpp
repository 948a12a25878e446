// Textures: every format of the layer, the CPU decoding path against the driver's own decoding,
// mip chains, rectangle updates with a pitch, sampler flags and memory references.
#include "tests/platform/gfx/GfxTestUtil.h"

#include <cstring>

using namespace gfxtest;
using TF = bgfx::TextureFormat;

namespace
{
	// Alpha is shown over grey so that the golden shows it.
	const char* const s_szTexFS =
		"#version 330 core\n"
		"in vec2 v_uv; uniform sampler2D s_tex; uniform vec4 u_mode; out vec4 o_color;\n"
		"void main() { vec4 c = texture(s_tex, v_uv); o_color = u_mode.x > 0.5 ? c : vec4(mix(vec3(0.5), c.rgb, c.a), 1.0); }\n";

	// The field order and the 20-byte size must match TexLayout, because DrawTile copies the
	// vertices as raw bytes.
	struct STexVertex { float x, y, z, u, v; };

	const bgfx::VertexLayout& TexLayout()
	{
		static bgfx::VertexLayout s_k = [] {
			bgfx::VertexLayout k;
			k.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
			return k;
		}();
		return s_k;
	}

	uint32_t g_uSeed = 1;
	uint8_t NextByte()
	{
		// A linear congruential step modulo 2^32. The byte comes from bits 16 to 23 because the
		// low bits repeat after short periods; seed 1 gives 198 first.
		g_uSeed = g_uSeed * 1103515245u + 12345u;
		return uint8_t(g_uSeed >> 16);
	}

	// Valid ASTC 4x4 headers: block mode (11 bits), partitions, colour endpoint modes.
	struct SAstcHeader { uint32_t m_uBits; int m_iHeaderBits; };
	// Builds 148 headers: 80 with one partition, 67 with two or three, and one void extent.
	// MakeBlocks stamps them over random bytes, since a random header is often not a legal block.
	std::vector<SAstcHeader> AstcHeaders()
	{
		std::vector<SAstcHeader> vec;
		auto mode = [](int r, int hi, int dual, int grid) {
			// The weight range r is split: its low bit goes to bit 4 and its upper two bits to
			// bits 0 and 1. For r = 5, hi = 1, dual = 0 and grid 0 the result is 2 + 16 + 512 + 64
			// = 594.
			int m = ((r >> 1) & 3) | ((r & 1) << 4) | (hi << 9) | (dual << 10);
			switch (grid)
			{
			case 0: m |= 2 << 5; break;	// 4 x 4
			case 1: m |= 0 << 5; break;	// 4 x 2
			case 2: m |= 1 << 5; break;	// 4 x 3
			default: m |= (3 << 2) | (1 << 8); break;	// 2 x 2
			}
			return uint32_t(m);
		};
		const int aiCem[] = {0, 1, 4, 5, 6, 8, 9, 10, 12, 13};
		int i = 0;
		for (int grid = 0; grid < 4; ++grid)
			for (int r = 3; r <= 7; ++r)
				for (int hi = 0; hi < 2; ++hi)
					for (int dual = 0; dual < 2; ++dual)
					{
						int cem = aiCem[i++ % 10];
						uint32_t m = mode(r, hi, dual, grid);
						// Bits 0 to 10 hold the mode, 11 and 12 the partition count less one, 13
						// to 16 the endpoint mode: 17 bits.
						vec.push_back({m | (uint32_t(cem) << 13), 17});	// one partition
						if (!dual || i % 3)
						{
							uint32_t seed = uint32_t(i * 37) & 0x3FF;
							int parts = 1 + (i % 2);	// two or three partitions, one shared mode
							// Bits 13 to 22 hold the partition seed; 23 and 24 stay zero, which
							// selects one endpoint mode for all partitions, stored in bits 25 to
							// 28. cem % 9 keeps that mode at 8 or below.
							vec.push_back({m | (uint32_t(parts) << 11) | (seed << 13) | (uint32_t(cem % 9) << 25), 29});
						}
					}
		vec.push_back({0x1FC | (0x3u << 10), 12});	// void extent (the rest random: coordinates and colour)
		return vec;
	}

	// The result depends only on the arguments, because the generator is reseeded on entry. The
	// tests rely on this to make identical textures before and after a restart.
	std::vector<uint8_t> MakeBlocks(TF::Enum e, uint32_t w, uint32_t h, uint32_t seed)
	{
		g_uSeed = seed;
		uint32_t uBlock = (e == TF::BC1 || e == TF::ETC2) ? 8 : 16;
		uint32_t n = ((w + 3) / 4) * ((h + 3) / 4);
		std::vector<uint8_t> vec(size_t(n) * uBlock);
		for (uint8_t& b : vec)
			b = NextByte();
		if (e == TF::ASTC4x4)
		{
			static const std::vector<SAstcHeader> s_vec = AstcHeaders();
			for (uint32_t i = 0; i < n; ++i)
			{
				// Consecutive blocks take consecutive headers, starting at the seed. The 768
				// blocks of a 128 x 96 picture go through all 148 headers; a 16 x 16 one shows
				// only 16 of them.
				const SAstcHeader& hh = s_vec[(i + seed) % s_vec.size()];
				uint8_t* p = &vec[i * 16];
				for (int bit = 0; bit < hh.m_iHeaderBits; ++bit)
				{
					uint8_t m = uint8_t(1u << (bit & 7));
					// Bits are numbered from the lowest bit of byte 0, so bit 13 is mask 0x20 of
					// byte 1. Zeros are written as well as ones, because the byte already holds
					// random bits.
					p[bit >> 3] = uint8_t(((hh.m_uBits >> bit) & 1) ? (p[bit >> 3] | m) : (p[bit >> 3] & ~m));
				}
				// Only the void-extent entry is 12 bits long, so the length identifies it. Its
				// colour in bytes 8 to 15 stays random.
				if (hh.m_iHeaderBits == 12)	// void extent: all-ones coordinates
					for (int bit = 12; bit < 64; ++bit)
						p[bit >> 3] = uint8_t(p[bit >> 3] | (1u << (bit & 7)));
			}
		}
		return vec;
	}

	// A gradient in the format's own bytes.
	std::vector<uint8_t> MakePixels(TF::Enum e, uint32_t w, uint32_t h)
	{
		std::vector<uint8_t> vec;
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
			{
				// Both sides must be larger than 1, or a divisor becomes zero. Alpha falls from
				// 255 at the top left to 0 at the bottom right: at 16 x 16 the last pixel gives
				// 255 - 30 * 255 / 30.
				uint32_t r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = ((x ^ y) & 7) * 36, a = 255 - (x + y) * 255 / (w + h - 2);
				switch (e)
				{
				case TF::BGRA8: vec.insert(vec.end(), {uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)}); break;
				case TF::RGBA8: vec.insert(vec.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}); break;
				case TF::B5G6R5: { uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); vec.insert(vec.end(), {uint8_t(v), uint8_t(v >> 8)}); break; }
				case TF::BGR5A1: { uint16_t v = uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); vec.insert(vec.end(), {uint8_t(v), uint8_t(v >> 8)}); break; }
				case TF::BGRA4: { uint16_t v = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); vec.insert(vec.end(), {uint8_t(v), uint8_t(v >> 8)}); break; }
				case TF::A8: vec.push_back(uint8_t(a)); break;
				case TF::RGBA32F:
				{
					float af[4] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
					const uint8_t* p = reinterpret_cast<const uint8_t*>(af);
					vec.insert(vec.end(), p, p + 16);
					break;
				}
				default: break;
				}
			}
		return vec;
	}

	class GfxTexture : public CGfxTest
	{
	protected:
		void SetUp() override
		{
			// The size is set before the base SetUp, which starts the layer with it.
			m_uWidth = 128;
			m_uHeight = 96;
			CGfxTest::SetUp();
			Prepare();
		}
		// Makes what a restart destroys, so it runs after each start of the layer, from SetUp and
		// from Restart.
		void Prepare()
		{
			m_kProgram = MakeProgram(c_szTexturedVS, s_szTexFS);
			m_kSampler = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
			m_kMode = bgfx::createUniform("u_mode", bgfx::UniformType::Vec4);
			ASSERT_TRUE(bgfx::isValid(m_kProgram));
			bgfx::setViewRect(0, 0, 0, uint16_t(m_uWidth), uint16_t(m_uHeight));
			bgfx::setViewClear(0, BGFX_CLEAR_COLOR, 0x202838ff);
		}
		void Restart(const bgfx::Init::Options& k)
		{
			CGfxTest::Restart(k);
			Prepare();
		}
		// Draws the texture over the pixel rectangle (top-left origin).
		void DrawTile(bgfx::TextureHandle t, float px, float py, float pw, float ph, bool bRaw = false, uint32_t dwFlags = UINT32_MAX, float a = 0.0f, float b = 1.0f)
		{
			// Pixels become clip coordinates from -1 to 1: px = 64, pw = 32 at width 128 gives x0
			// = 0, x1 = 0.5. The y axis is turned over, so y1 is the tile's upper edge.
			float x0 = px / float(m_uWidth) * 2 - 1, x1 = (px + pw) / float(m_uWidth) * 2 - 1;
			float y0 = 1 - (py + ph) / float(m_uHeight) * 2, y1 = 1 - py / float(m_uHeight) * 2;
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 6, TexLayout());
			STexVertex q[6] = {{x0, y0, 0, a, b}, {x1, y0, 0, b, b}, {x0, y1, 0, a, a}, {x0, y1, 0, a, a}, {x1, y0, 0, b, b}, {x1, y1, 0, b, a}};
			std::memcpy(tvb.data, q, sizeof(q));
			float afMode[4] = {bRaw ? 1.0f : 0.0f, 0, 0, 0};
			bgfx::setUniform(m_kMode, afMode);
			bgfx::setVertexBuffer(0, &tvb);
			// UINT32_MAX keeps the flags the texture was created with; another value replaces them
			// for this draw.
			bgfx::setTexture(0, m_kSampler, t, dwFlags);
			bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
			bgfx::submit(0, m_kProgram);
		}
		bgfx::TextureHandle MakeFormatTexture(TF::Enum e, uint32_t uSeed)
		{
			// Compressed formats sort before Unknown in the enum, so the comparison chooses
			// between blocks and plain pixels.
			std::vector<uint8_t> vec = e < TF::Unknown ? MakeBlocks(e, 16, 16, uSeed) : MakePixels(e, 16, 16);
			return bgfx::createTexture2D(16, 16, false, 1, e, BGFX_SAMPLER_POINT, bgfx::copy(vec.data(), uint32_t(vec.size())));
		}
		SImage DrawAllFormats()
		{
			const TF::Enum ae[] = {TF::BGRA8, TF::RGBA8, TF::B5G6R5, TF::BGR5A1, TF::BGRA4, TF::A8, TF::RGBA32F, TF::BC1, TF::BC2, TF::BC3, TF::ETC2, TF::ASTC4x4};
			std::vector<bgfx::TextureHandle> vec;
			for (size_t i = 0; i < std::size(ae); ++i)
			{
				bgfx::TextureHandle t = MakeFormatTexture(ae[i], uint32_t(i + 1));
				EXPECT_TRUE(bgfx::isValid(t)) << "format " << int(ae[i]);
				DrawTile(t, float(i % 4) * 32 + 4, float(i / 4) * 32 + 4, 24, 24);
				vec.push_back(t);
			}
			SImage k = Capture();
			for (bgfx::TextureHandle t : vec)
				bgfx::destroy(t);
			return k;
		}
		SImage DrawBlocks(TF::Enum e, uint32_t uSeed)
		{
			std::vector<uint8_t> vec = MakeBlocks(e, 128, 96, uSeed);
			bgfx::TextureHandle t = bgfx::createTexture2D(128, 96, false, 1, e, BGFX_SAMPLER_POINT | BGFX_SAMPLER_UVW_CLAMP,
			                                              bgfx::copy(vec.data(), uint32_t(vec.size())));
			EXPECT_TRUE(bgfx::isValid(t));
			// One texel per pixel, written raw, so the captured bytes are the decoded values,
			// alpha included.
			DrawTile(t, 0, 0, 128, 96, true);
			SImage k = Capture();
			bgfx::destroy(t);
			return k;
		}
		// A 16 x 16 BGRA8 chain, each level one colour: red, green, blue, yellow, white.
		static bgfx::TextureHandle MakeLevelChain(uint32_t dwFlags)
		{
			std::vector<uint8_t> vecChain;
			const uint8_t aaLevel[5][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
			// Levels are appended largest first, with sides 16, 8, 4, 2 and 1: 341 texels or 1364
			// bytes.
			for (uint32_t m = 0, s = 16; m < 5; ++m, s /= 2)
				for (uint32_t i = 0; i < s * s; ++i)
					vecChain.insert(vecChain.end(), aaLevel[m], aaLevel[m] + 4);
			return bgfx::createTexture2D(16, 16, true, 1, TF::BGRA8, dwFlags, bgfx::copy(vecChain.data(), uint32_t(vecChain.size())));
		}
		void DrawUpdates(int iTolerance);
		void TearDown() override
		{
			// The handles must go while the layer is still up; the base TearDown then shuts it
			// down.
			if (m_bUp)
			{
				bgfx::destroy(m_kProgram);
				bgfx::destroy(m_kSampler);
				bgfx::destroy(m_kMode);
			}
			CGfxTest::TearDown();
		}
		bgfx::ProgramHandle m_kProgram = BGFX_INVALID_HANDLE;
		bgfx::UniformHandle m_kSampler = BGFX_INVALID_HANDLE, m_kMode = BGFX_INVALID_HANDLE;
	};

	TEST_F(GfxTexture, OneTexturePerFormatNativeAndCpuDecoded)
	{
		const bgfx::Caps* c = bgfx::getCaps();
		SImage kNative = DrawAllFormats();
		EXPECT_TRUE(MatchesGolden(kNative, "texture_formats"));
		bgfx::Init::Options k;
		k.forceCpuDecode = true;
		Restart(k);
		c = bgfx::getCaps();
		for (TF::Enum e : {TF::BC1, TF::BC2, TF::BC3, TF::ETC2, TF::ASTC4x4})
		{
			EXPECT_TRUE(c->formats[e] & BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED) << int(e);
			EXPECT_FALSE(c->formats[e] & BGFX_CAPS_FORMAT_TEXTURE_2D) << int(e);
		}
		// The CPU path shows the same picture (small rounding differences of the decoders allowed).
		EXPECT_TRUE(MatchesGolden(DrawAllFormats(), "texture_formats", 4));
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
	}

	// The CPU decoders against the driver's decoders, block by block over many random blocks.
	class GfxTextureDecode : public GfxTexture, public ::testing::WithParamInterface<TF::Enum> {};

	TEST_P(GfxTextureDecode, CpuDecodingMatchesTheDriver)
	{
		TF::Enum e = GetParam();
		// An emulated format is decoded on the CPU from the start, so there would be no driver
		// result to compare with.
		if (bgfx::getCaps()->formats[e] & BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED)
			GTEST_SKIP() << "the driver cannot sample this format";
		// The driver's pictures are kept as plain images because no texture survives the restart.
		std::vector<SImage> vecNative;
		for (uint32_t s = 0; s < 3; ++s)
			vecNative.push_back(DrawBlocks(e, 100 + s));
		bgfx::Init::Options k;
		k.forceCpuDecode = true;
		Restart(k);
		for (uint32_t s = 0; s < 3; ++s)
			EXPECT_TRUE(ImagesMatch(DrawBlocks(e, 100 + s), vecNative[s], 2)) << "seed " << 100 + s;
	}

	std::string FormatName(const ::testing::TestParamInfo<TF::Enum>& i)
	{
		static const char* const s_asz[] = {"BC1", "BC2", "BC3", "ETC2", "ASTC4x4"};
		// The enum value is the index, so the table must keep the enum's order.
		return s_asz[i.param];
	}

	INSTANTIATE_TEST_SUITE_P(Formats, GfxTextureDecode, ::testing::Values(TF::BC1, TF::BC2, TF::BC3, TF::ETC2, TF::ASTC4x4), FormatName);

	void GfxTexture::DrawUpdates(int iTolerance)
	{
		// A minified draw of the level chain shows level 2.
		bgfx::TextureHandle tChain = MakeLevelChain(BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT | BGFX_SAMPLER_MIP_POINT);
		ASSERT_TRUE(bgfx::isValid(tChain));
		DrawTile(tChain, 0, 0, 4, 4);	// 16 -> 4: level 2, blue
		DrawTile(tChain, 8, 0, 16, 16);	// level 0, red
		// Rectangle update with a pitch wider than the rectangle.
		bgfx::TextureHandle t = bgfx::createTexture2D(8, 8, false, 1, TF::RGBA8, BGFX_SAMPLER_POINT);
		std::vector<uint8_t> vecWhite(8 * 8 * 4, 255);
		bgfx::updateTexture2D(t, 0, 0, 0, 0, 8, 8, bgfx::copy(vecWhite.data(), uint32_t(vecWhite.size())));
		std::vector<uint8_t> vecRect(4 * 40, 0);	// 4 rows of 40 bytes, 3 pixels used per row
		// The 28 unused bytes of each row stay zero, so a wrong pitch would shift black,
		// transparent texels into the tile.
		for (uint32_t y = 0; y < 4; ++y)
			for (uint32_t x = 0; x < 3; ++x)
			{
				uint8_t* p = &vecRect[y * 40 + x * 4];
				p[1] = 200;
				p[3] = 255;
			}
		bgfx::updateTexture2D(t, 0, 0, 2, 1, 3, 4, bgfx::copy(vecRect.data(), uint32_t(vecRect.size())), 40);
		DrawTile(t, 32, 0, 32, 32);
		// A compressed rectangle update (one BC1 block of solid colour) on a native and an emulated texture.
		std::vector<uint8_t> vecBlack(32, 0);
		// Four BC1 blocks of zeros decode to black. The update below replaces the lower right
		// block; its offset and size are multiples of 4, as whole blocks require.
		bgfx::TextureHandle tBC = bgfx::createTexture2D(8, 8, false, 1, TF::BC1, BGFX_SAMPLER_POINT, bgfx::copy(vecBlack.data(), 32));
		const uint8_t abyBlock[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};	// both endpoints pure blue, index 0 everywhere
		bgfx::updateTexture2D(tBC, 0, 0, 4, 4, 4, 4, bgfx::copy(abyBlock, 8));
		DrawTile(tBC, 64, 0, 32, 32);
		// Border addressing takes its colour from palette entry 3.
		bgfx::setPaletteColor(3, 0xff00ffff);
		// From -0.5 to 1.5 over 32 pixels, the texture fills the middle 16 each way and the border
		// colour surrounds it.
		DrawTile(t, 96, 0, 32, 32, false, BGFX_SAMPLER_POINT | BGFX_SAMPLER_U_BORDER | BGFX_SAMPLER_V_BORDER | BGFX_SAMPLER_BORDER_COLOR(3), -0.5f, 1.5f);
		SImage k = Capture();
		EXPECT_TRUE(MatchesGolden(k, "texture_updates", iTolerance));
		EXPECT_EQ(k.At(1, 1)[2], 255);	// blue: level 2
		EXPECT_EQ(k.At(1, 1)[0], 0);
		EXPECT_EQ(k.At(12, 4)[0], 255);	// red: level 0
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
		bgfx::destroy(tChain);
		bgfx::destroy(t);
		bgfx::destroy(tBC);
		}

	TEST_F(GfxTexture, MipChainsRectangleUpdatesWithPitchAndSamplerFlags)
	{
		DrawUpdates(0);
		bgfx::Init::Options k;
		k.forceCpuDecode = true;	// the compressed rectangle update then goes through the CPU decoder
		Restart(k);
		DrawUpdates(4);
	}

	// A software rasteriser filters an anisotropic sampler as a trilinear one (llvmpipe's
	// anisotropic path could spend minutes on ground seen at a grazing angle). A tile squashed
	// 8 : 1 in height picks level 3 by its long axis; an anisotropic filter would reach finer levels.
	TEST_F(GfxTexture, ASoftwareRasteriserFiltersAnisotropicSamplersAsTrilinear)
	{
		if (bgfx::getCaps()->vendorId != 0)
			GTEST_SKIP() << "a hardware renderer";
		bgfx::TextureHandle t = MakeLevelChain(0);
		ASSERT_TRUE(bgfx::isValid(t));
		// 16 texels across 2 pixels are 8 per pixel, and log2(8) = 3, although the tile is
		// magnified in width.
		DrawTile(t, 0, 0, 128, 2, true);
		DrawTile(t, 0, 8, 128, 2, true, BGFX_SAMPLER_MIN_ANISOTROPIC | BGFX_SAMPLER_MAG_ANISOTROPIC);
		const SImage k = Capture();
		for (uint32_t x = 0; x < 128; x += 7)
			for (uint32_t y : {0u, 1u})
			{
				const uint8_t* c_pbyTrilinear   = k.At(x, y);
				const uint8_t* c_pbyAnisotropic = k.At(x, y + 8);
				EXPECT_EQ(std::memcmp(c_pbyTrilinear, c_pbyAnisotropic, 4), 0) << x << ", " << y;
				// Level 2 is blue without red or green and level 4 is white with full blue, so
				// either one would break these bounds.
				EXPECT_TRUE(c_pbyTrilinear[0] > 200 && c_pbyTrilinear[1] > 200 && c_pbyTrilinear[2] < 50) << "level 3 is yellow: " << x << ", " << y;
			}
		bgfx::destroy(t);
	}

	TEST_F(GfxTexture, MakeRefReleasesItsMemoryOnceTheCallIsCarriedOut)
	{
		static int s_iReleased = 0;
		s_iReleased = 0;
		std::vector<uint8_t> vec(4 * 4 * 4, 128);
		bgfx::TextureHandle t = bgfx::createTexture2D(4, 4, false, 1, TF::BGRA8, 0,
		                                              bgfx::makeRef(vec.data(), uint32_t(vec.size()), [](void*, void* pv) { ++*static_cast<int*>(pv); }, &s_iReleased));
		EXPECT_TRUE(bgfx::isValid(t));
		// No frame has run yet: on the owning thread the creation is carried out at once and the
		// memory released with it.
		EXPECT_EQ(s_iReleased, 1);
		const bgfx::Stats* s = bgfx::getStats();
		bgfx::frame();
		EXPECT_EQ(s->numTextures, 1);
		// 4 x 4 texels of 4 bytes are 64 bytes. The frame before each pair of checks brings the
		// statistics up to date, and s is read again without a new getStats call.
		EXPECT_EQ(s->textureMemoryUsed, 64);
		bgfx::destroy(t);
		bgfx::frame();
		EXPECT_EQ(s->numTextures, 0);
		EXPECT_EQ(s->textureMemoryUsed, 0);
	}

	TEST_F(GfxTexture, TextureDestroyedAfterItsDrawIsStillDrawnInThatFrame)
	{
		std::vector<uint8_t> vec;
		for (int i = 0; i < 16; ++i)
			vec.insert(vec.end(), {0, 0, 255, 255});
		bgfx::TextureHandle t = bgfx::createTexture2D(4, 4, false, 1, TF::BGRA8, BGFX_SAMPLER_POINT, bgfx::copy(vec.data(), 64));
		DrawTile(t, 0, 0, 128, 96);
		bgfx::destroy(t);	// the GL texture goes after the frame that draws with it
		SImage k = Capture();
		EXPECT_EQ(k.At(64, 48)[0], 255);
		EXPECT_EQ(k.At(64, 48)[1], 0);
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
		// Capture has run the frame, so the delayed destruction is done and the count is back to
		// zero.
		EXPECT_EQ(bgfx::getStats()->numTextures, 0);
	}
}
