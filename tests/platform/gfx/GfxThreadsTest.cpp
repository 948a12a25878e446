// Resource work from a second thread while the owning thread runs frames. GL calls stay on the
// owning thread: the worker's calls are queued and carried out at the next frame. This program
// is labelled "tsan" and runs clean under ThreadSanitizer (LP_NUM_THREADS=0 for llvmpipe).
#include "tests/platform/gfx/GfxTestUtil.h"

#include <atomic>
#include <cstring>
#include <thread>

using namespace gfxtest;
using TF = bgfx::TextureFormat;

namespace
{

	class GfxThreads : public CGfxTest
	{
	protected:
		void DrawTexture(bgfx::TextureHandle t, bgfx::ProgramHandle p, bgfx::UniformHandle s)
		{
			bgfx::VertexLayout k;
			k.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).add(bgfx::Attrib::TexCoord0, 2, bgfx::AttribType::Float).end();
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, 3, k);
			const float af[15] = {-1, -1, 0, 0, 0, 3, -1, 0, 2, 0, -1, 3, 0, 0, 2};
			std::memcpy(tvb.data, af, sizeof(af));
			bgfx::setVertexBuffer(0, &tvb);
			bgfx::setTexture(0, s, t);
			bgfx::setState(BGFX_STATE_WRITE_RGB | BGFX_STATE_WRITE_A);
			bgfx::submit(0, p);
		}
	};

	std::vector<uint8_t> Solid(uint32_t n, uint8_t b, uint8_t g, uint8_t r)
	{
		std::vector<uint8_t> vec;
		for (uint32_t i = 0; i < n; ++i)
			vec.insert(vec.end(), {b, g, r, 255});
		return vec;
	}

	TEST_F(GfxThreads, WorkerCreatesUpdatesAndDestroysWhileFramesRun)
	{
		bgfx::ProgramHandle p = MakeProgram(c_szTexturedVS, c_szTexturedFS);
		bgfx::UniformHandle s = bgfx::createUniform("s_tex", bgfx::UniformType::Sampler);
		ASSERT_TRUE(bgfx::isValid(p));
		std::atomic<bool> bDone{false};
		std::atomic<int> iReleased{0};
		std::vector<bgfx::TextureHandle> vecKept;
		bool bWorkerOk = true;

		std::thread kWorker([&] {
			std::vector<uint8_t> vecRed = Solid(64, 0, 0, 255);
			bgfx::VertexLayout kLayout;
			kLayout.begin().add(bgfx::Attrib::Position, 3, bgfx::AttribType::Float).end();
			for (int i = 0; i < 60; ++i)
			{
				bgfx::TextureHandle t = bgfx::createTexture2D(8, 8, false, 1, TF::BGRA8, BGFX_SAMPLER_POINT,
				                                              bgfx::makeRef(vecRed.data(), uint32_t(vecRed.size()), [](void*, void* pv) { ++*static_cast<std::atomic<int>*>(pv); }, &iReleased));
				bgfx::updateTexture2D(t, 0, 0, 0, 0, 4, 4, bgfx::copy(vecRed.data(), 64));
				bgfx::DynamicVertexBufferHandle dvb = bgfx::createDynamicVertexBuffer(16, kLayout);
				float af[12] = {};
				bgfx::update(dvb, 4, bgfx::copy(af, sizeof(af)));
				bgfx::IndexBufferHandle ib = bgfx::createIndexBuffer(bgfx::copy(af, 12));
				bWorkerOk = bWorkerOk && bgfx::isValid(t) && bgfx::isValid(dvb) && bgfx::isValid(ib);
				bgfx::destroy(dvb);
				bgfx::destroy(ib);
				if (i % 2)
					bgfx::destroy(t);
				else
					vecKept.push_back(t);
				std::this_thread::yield();
			}
			bDone = true;
		});

		// The owning thread creates and updates textures of its own and draws every frame.
		std::vector<uint8_t> vecGreen = Solid(64, 0, 255, 0);
		bgfx::TextureHandle tMain = bgfx::createTexture2D(8, 8, false, 1, TF::BGRA8, BGFX_SAMPLER_POINT, bgfx::copy(vecGreen.data(), 256));
		int iFrames = 0;
		while (!bDone || iFrames < 3)
		{
			bgfx::TextureHandle tTemp = bgfx::createTexture2D(4, 4, false, 1, TF::BGRA8, 0, bgfx::copy(vecGreen.data(), 64));
			bgfx::updateTexture2D(tMain, 0, 0, 0, 0, 8, 8, bgfx::copy(vecGreen.data(), 256));
			DrawTexture(tMain, p, s);
			bgfx::frame();
			bgfx::destroy(tTemp);
			++iFrames;
		}
		kWorker.join();
		EXPECT_TRUE(bWorkerOk);
		// A texture made on the worker is usable on the owning thread.
		ASSERT_FALSE(vecKept.empty());
		DrawTexture(vecKept.back(), p, s);
		SImage k = Capture();
		EXPECT_EQ(k.At(10, 10)[0], 255);
		EXPECT_EQ(k.At(10, 10)[1], 0);
		EXPECT_EQ(iReleased.load(), 60);	// every referenced block released once its creation ran
		EXPECT_EQ(bgfx::getStats()->numTextures, 1 + vecKept.size());
		EXPECT_EQ(bgfx::getStats()->numDynamicVertexBuffers, 0);
		EXPECT_TRUE(m_kCallback.TakeErrors().empty());
		for (bgfx::TextureHandle t : vecKept)
			bgfx::destroy(t);
		bgfx::destroy(tMain);
		bgfx::destroy(p);
		bgfx::destroy(s);
		bgfx::frame();
		EXPECT_EQ(bgfx::getStats()->numTextures, 0);
	}

	TEST_F(GfxThreads, StaleHandleFromAnotherThreadIsCaught)
	{
		bgfx::TextureHandle t = bgfx::createTexture2D(4, 4, false, 1, TF::BGRA8);
		std::thread kWorker([t] {
			bgfx::destroy(t);
			uint32_t px = 0;
			bgfx::updateTexture2D(t, 0, 0, 0, 0, 1, 1, bgfx::copy(&px, 4));	// stale at once
			bgfx::destroy(t);
		});
		kWorker.join();
		EXPECT_TRUE(m_kCallback.HasErrorContaining("stale texture handle"));
		bgfx::frame();
		bgfx::frame();
		EXPECT_EQ(bgfx::getStats()->numTextures, 0);
		// The freed slot comes back with another generation: the old handle stays refused.
		bgfx::TextureHandle t2 = bgfx::createTexture2D(4, 4, false, 1, TF::BGRA8);
		EXPECT_NE(t2.idx, t.idx);
		m_kCallback.TakeErrors();
		bgfx::setTexture(0, BGFX_INVALID_HANDLE, t);
		EXPECT_TRUE(m_kCallback.HasErrorContaining("stale texture handle"));
		bgfx::destroy(t2);
	}

	TEST_F(GfxThreads, FrameFromAThreadThatDoesNotOwnTheContextIsRefused)
	{
		std::thread kWorker([] { bgfx::frame(); });
		kWorker.join();
		EXPECT_TRUE(m_kCallback.HasErrorContaining("does not own the context"));
	}
}
