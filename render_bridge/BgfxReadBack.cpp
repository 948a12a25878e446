// Read-backs of a small rectangle of the frame: a record per request, placed into the frame by
// the translating side where the request stands among the draws, filled by the layer at the next
// frame's end and handed over once.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxInstancingState.h"

#include <cstring>

namespace Bgfx
{
	namespace
	{
		SRectReadRecord* Records()
		{
			CBgfxBridge& b = Bridge();
			if (!b.m_pkRectReads)
				b.m_pkRectReads = std::make_unique<SRectReadRecord[]>(RECT_READ_RECORDS);
			return b.m_pkRectReads.get();
		}

		void Free(SRectReadRecord& r)
		{
			r.uTicket = 0;
			r.uReadyFrame.store(0, std::memory_order_relaxed);
		}

		// A free record, or one whose values nobody took in time or that was refused.
		SRectReadRecord* FindFreeRecord(SRectReadRecord* pkRecords)
		{
			const uint32_t c_uNow = State().uLayerFrame;
			for (int i = 0; i < RECT_READ_RECORDS; ++i)
			{
				SRectReadRecord& r = pkRecords[i];
				const uint32_t c_uReady = r.uReadyFrame.load(std::memory_order_acquire);
				if (r.uTicket == 0 || c_uReady == kRectReadLost ||
				    (c_uReady != 0 && int32_t(c_uNow - c_uReady) >= int32_t(RECT_READ_KEEP_FRAMES)))
					return &r;
			}
			return nullptr;
		}
	}

	uint32_t RequestRectRead(int iX, int iY, int iWidth, int iHeight, ERectReadKind eKind)
	{
		const SBridgeState& s = State();
		if (!IsUsable() || !s.bInFrame || !s.bProgramsReady || (eKind != RECT_READ_DEPTH && eKind != RECT_READ_COLOR))
			return 0;
		if (iWidth <= 0 || iHeight <= 0 || iWidth > RECT_READ_MAX_SIDE || iHeight > RECT_READ_MAX_SIDE)
			return 0;
		const CXlatFrontEnd& f = Front();
		const bool c_bBack = f.m_uTargetWidth == 0 && f.m_uTargetHeight == 0;
		const int64_t c_lTargetW = c_bBack ? s.iGameWidth : int64_t(f.m_uTargetWidth);
		const int64_t c_lTargetH = c_bBack ? s.iGameHeight : int64_t(f.m_uTargetHeight);
		const int64_t x0 = std::max<int64_t>(iX, 0), x1 = std::min<int64_t>(int64_t(iX) + iWidth, c_lTargetW);
		const int64_t y0 = std::max<int64_t>(iY, 0), y1 = std::min<int64_t>(int64_t(iY) + iHeight, c_lTargetH);
		if (x1 <= x0 || y1 <= y0)
			return 0;
		SRectReadRecord* pkRecords = Records();
		SRectReadRecord* pkRecord = FindFreeRecord(pkRecords);
		if (!pkRecord)
			return 0;
		CBgfxBridge& b = Bridge();
		if (++b.m_uLastRectTicket == 0)
			++b.m_uLastRectTicket;
		pkRecord->uTicket = b.m_uLastRectTicket;
		pkRecord->iX = int(x0);
		pkRecord->iY = int(y0);
		pkRecord->iWidth = int(x1 - x0);
		pkRecord->iHeight = int(y1 - y0);
		pkRecord->eKind = eKind;
		pkRecord->uReadyFrame.store(0, std::memory_order_release);
		const SBgfxViewport c_kTarget{0, 0, uint32_t(c_lTargetW), uint32_t(c_lTargetH), 0.0f, 1.0f};
		const int c_iRecord = int(pkRecord - pkRecords);
		if (IsRecording())
			RecordRectRead(c_iRecord, c_kTarget);
		else
			ApplyRectRead(c_iRecord, c_kTarget);
		return pkRecord->uTicket;
	}

	void ApplyRectRead(int iRecord, const SBgfxViewport& c_rkTarget)
	{
		SRectReadRecord& r = Bridge().m_pkRectReads[iRecord];
		SPassState& p = Pass();
		// Draws made while the back buffer is pushed go nowhere, and a view scaled to the window
		// does not hold the game's pixels where the caller looks: nothing to read in either.
		bool bReadable = !p.bBackBufferPushed;
		if (bReadable && !bgfx::isValid(p.hCurrentFB))
		{
			TakeSceneTargetIfWaiting();	// the scene's pixels are read where they are drawn

			const SBgfxViewport c_kScaled = ScaledViewRect(c_rkTarget);
			bReadable = c_kScaled.dwWidth == c_rkTarget.dwWidth && c_kScaled.dwHeight == c_rkTarget.dwHeight;
		}
		if (!bReadable)
		{
			r.uReadyFrame.store(kRectReadLost, std::memory_order_release);
			return;
		}
		// Every draw made before the request is in the view the read follows; later ones open a new one.
		FlushSkinBatch();
		if (p.bNewViewNeeded || !p.bViewOpened)
			OpenView(c_rkTarget, 0, 0, 1.0f);
		const uint32_t c_uFrame = bgfx::readFrameBufferRect(p.uViewId, uint16_t(r.iX), uint16_t(r.iY), uint16_t(r.iWidth), uint16_t(r.iHeight),
		                                                    r.eKind == RECT_READ_DEPTH ? bgfx::ReadBackFormat::Depth : bgfx::ReadBackFormat::Color,
		                                                    r.adwValues);
		p.bNewViewNeeded = true;
		r.uReadyFrame.store(c_uFrame ? c_uFrame : kRectReadLost, std::memory_order_release);
	}

	ERectReadState TakeRectRead(uint32_t uTicket, SRectRead* pkOut)
	{
		CBgfxBridge& b = Bridge();
		if (uTicket == 0 || !b.m_pkRectReads)
			return RECT_READ_UNKNOWN;
		for (int i = 0; i < RECT_READ_RECORDS; ++i)
		{
			SRectReadRecord& r = b.m_pkRectReads[i];
			if (r.uTicket != uTicket)
				continue;
			const uint32_t c_uReady = r.uReadyFrame.load(std::memory_order_acquire);
			if (c_uReady == kRectReadLost)
			{
				Free(r);
				return RECT_READ_UNKNOWN;
			}
			if (c_uReady == 0 || int32_t(State().uLayerFrame - c_uReady) < 0)
				return RECT_READ_PENDING;
			if (int32_t(State().uLayerFrame - c_uReady) >= int32_t(RECT_READ_KEEP_FRAMES))
			{
				Free(r);
				return RECT_READ_UNKNOWN;
			}
			if (pkOut)
			{
				const size_t c_uCount = size_t(r.iWidth) * size_t(r.iHeight);
				pkOut->iX = r.iX;
				pkOut->iY = r.iY;
				pkOut->iWidth = r.iWidth;
				pkOut->iHeight = r.iHeight;
				pkOut->vecDepth.clear();
				pkOut->vecColor.clear();
				if (r.eKind == RECT_READ_DEPTH)
				{
					pkOut->vecDepth.resize(c_uCount);
					std::memcpy(pkOut->vecDepth.data(), r.adwValues, c_uCount * sizeof(float));
				}
				else
					pkOut->vecColor.assign(r.adwValues, r.adwValues + c_uCount);
			}
			Free(r);
			return RECT_READ_READY;
		}
		return RECT_READ_UNKNOWN;
	}

	void ForgetRectReads()
	{
		CBgfxBridge& b = Bridge();
		if (!b.m_pkRectReads)
			return;
		for (int i = 0; i < RECT_READ_RECORDS; ++i)
			Free(b.m_pkRectReads[i]);
	}
}
