// frame(): carries out the queued resource work, orders the recorded draws by view, hands the
// frame to the renderer, then frees what was destroyed during it and fills the statistics.
#include "platform/gfx/GfxDevice.h"

#include <algorithm>
#include <cstring>

namespace gfx
{
	uint32_t CGfxDevice::Frame()
	{
		auto tBegin = std::chrono::steady_clock::now();
		DrainQueue();

		// Draws in view order, submission order within a view.
		SRecorder& r = m_kRec;
		m_vecOrder.resize(r.m_vecDraws.size());
		for (uint32_t i = 0; i < m_vecOrder.size(); ++i)
			m_vecOrder[i] = i;
		std::stable_sort(m_vecOrder.begin(), m_vecOrder.end(), [&r](uint32_t a, uint32_t b) { return r.m_vecDraws[a].m_wView < r.m_vecDraws[b].m_wView; });

		SRenderFrame kFrame;
		kFrame.m_pvecDraws = &r.m_vecDraws;
		kFrame.m_pvecOrder = &m_vecOrder;
		kFrame.m_pvecUniformSets = &r.m_vecUniformSets;
		kFrame.m_pvecUniformBytes = &r.m_vecUniformBytes;
		kFrame.m_pkTouched = &r.m_kTouched;
		kFrame.m_pkViews = m_akViews;
		kFrame.m_pvecReads = &r.m_vecReads;
		kFrame.m_pvecShots = &m_vecShots;
		kFrame.m_pbyTvb = m_vecTvb.data();
		kFrame.m_uTvbUsed = r.m_uTvbUsed;
		kFrame.m_pbyTib = m_vecTib.data();
		kFrame.m_uTibUsed = r.m_uTibUsed;
		kFrame.m_pwText = m_vecText.data();
		kFrame.m_wTextW = m_wTextW;
		kFrame.m_wTextH = m_wTextH;
		kFrame.m_bDebugText = (m_dwDebug & BGFX_DEBUG_TEXT) != 0;
		kFrame.m_bGpuTimers = (m_dwDebug & BGFX_DEBUG_PROFILER) != 0;
		kFrame.m_uFrame = m_uFrame;
		kFrame.m_pkStats = &m_kStats;
		kFrame.m_pvecViewStats = &m_vecViewStats;
		m_pkRenderer->Submit(kFrame);
		m_vecShots.clear();

		// Uniform values set after the last draw still hold for the next frame.
		for (uint32_t k = r.m_vecDraws.empty() ? 0 : r.m_vecDraws.back().m_uUniformEnd; k < r.m_vecUniformSets.size(); ++k)
		{
			const SUniformSet& s = r.m_vecUniformSets[k];
			if (!m_kUniforms.IsLive(s.m_wHandle))
				continue;
			SUniformSlot& u = m_kUniforms[s.m_wHandle];
			size_t uFloats = u.m_vecValue.size() / u.m_wNum * s.m_wNum;
			std::memcpy(u.m_vecValue.data(), &r.m_vecUniformBytes[s.m_uOffset], uFloats * sizeof(float));
			++u.m_uVersion;
		}

		// Objects destroyed during the frame go now that no draw of it needs them.
		std::vector<std::function<void()>> vecDeferred;
		vecDeferred.swap(m_vecDeferred);
		for (auto& fn : vecDeferred)
			fn();

		bgfx::Stats& s = m_kStats;
		auto tEnd = std::chrono::steady_clock::now();
		s.cpuTimeFrame = std::chrono::duration_cast<std::chrono::nanoseconds>(tEnd - m_kLastFrame).count();
		s.cpuTimeBegin = std::chrono::duration_cast<std::chrono::nanoseconds>(tBegin.time_since_epoch()).count();
		s.cpuTimeEnd = std::chrono::duration_cast<std::chrono::nanoseconds>(tEnd.time_since_epoch()).count();
		s.cpuTimerFreq = 1000000000;
		// The GPU time stamps are the renderer's (0 without timers).
		m_kLastFrame = tEnd;
		{
			std::lock_guard<std::mutex> kLock(m_kMutex);
			s.numTextures = uint16_t(m_kTextures.Count());
			s.numFrameBuffers = uint16_t(m_kFrameBuffers.Count());
			s.numVertexBuffers = uint16_t(m_kVBs.Count());
			s.numIndexBuffers = uint16_t(m_kIBs.Count());
			s.numDynamicVertexBuffers = uint16_t(m_kDVBs.Count());
			s.numDynamicIndexBuffers = uint16_t(m_kDIBs.Count());
			s.numPrograms = uint16_t(m_kPrograms.Count());
			s.numShaders = uint16_t(m_kShaders.Count());
			s.numUniforms = uint16_t(m_kUniforms.Count());
			s.numVertexLayouts = uint16_t(m_kLayouts.Count());
		}
		s.textureMemoryUsed = m_lTextureBytes.load();
		s.rtMemoryUsed = m_lRTBytes.load();
		s.transientVbUsed = int32_t(m_kRec.m_uTvbUsed);
		s.transientIbUsed = int32_t(m_kRec.m_uTibUsed);
		s.gpuMemoryMax = s.gpuMemoryUsed = 0;
		s.width = uint16_t(m_uWidth);
		s.height = uint16_t(m_uHeight);
		s.textWidth = m_wTextW;
		s.textHeight = m_wTextH;
		s.numViews = uint16_t(m_vecViewStats.size());
		s.viewStats = m_vecViewStats.data();
		s.numEncoders = 1;
		s.encoderStats = nullptr;

		m_kRec.m_vecDraws.clear();
		m_kRec.m_vecReads.clear();
		m_kRec.m_vecUniformSets.clear();
		m_kRec.m_vecUniformBytes.clear();
		m_kRec.m_kTouched.reset();
		m_kRec.m_uTvbUsed = m_kRec.m_uTibUsed = 0;
		return ++m_uFrame;
	}
}
