// The layer's callback object: the fatal report and the screen shot delivery.
#include "render_bridge/BgfxCallback.h"

#include "base/Debug.h"
#include "render_bridge/BgfxBridgeState.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Bgfx
{
	SBgfxCallback& GetCallback() { return Bridge().m_kCallback; }
	void StoreScreenShotSave(void* pfnSave, const char* c_szPath)
	{
		Bridge().m_pfnSave = reinterpret_cast<TScreenShotSave>(pfnSave);
		Bridge().m_vecRequestedShots.push_back(c_szPath ? c_szPath : "");
	}
	void SetQuitHook(TQuitHook pfnHook) { Bridge().m_pfnQuit.store(pfnHook); }
	bool HasFailed() { return State().bFailed.load(); }

	bool ShowPendingFatalMessage()
	{
		{
			std::lock_guard<std::mutex> kLock(Bridge().m_kFatalMutex);
			if (!Bridge().m_bFatalBoxDue)
				return false;
			Bridge().m_bFatalBoxDue = false;
		}
		// Code page 1254 text; the box also reaches standard error when no display can show it.
		ShowMessageBox(kDriverMessage, "QRV", nullptr, 3);
		return true;
	}
}

void SBgfxCallback::fatal(const char* c_szFilePath, uint16_t wLine, bgfx::Fatal::Enum eCode, const char* c_szText)
{
	TraceError("[BGFX] FATAL %d: %s (%s:%u)", int(eCode), c_szText ? c_szText : "", c_szFilePath ? c_szFilePath : "", unsigned(wLine));
	if (eCode == bgfx::Fatal::DebugCheck)
		return;
	// Not survivable for the layer: stop using it, and let the frame loop end in order (settings
	// saved) instead of aborting the process here.
	if (Bgfx::State().bFailed.exchange(true))
		return;
	{
		std::lock_guard<std::mutex> kLock(Bgfx::Bridge().m_kFatalMutex);
		Bgfx::Bridge().m_bFatalBoxDue = true;
	}
	// The report may come from the translation worker: the hook is read atomically and raised once.
	if (const Bgfx::TQuitHook pfnQuit = Bgfx::Bridge().m_pfnQuit.load())
		pfnQuit();
}

void SBgfxCallback::screenShot(const char* c_szFilePath, uint32_t uWidth, uint32_t uHeight, uint32_t uPitch, bgfx::TextureFormat::Enum eFormat,
                               const void* c_pvData, uint32_t uSize, bool bYFlip)
{
	// Every request is saved, two of one frame as well (each under its own name); a delivery
	// nobody asked for is dropped.
	std::vector<std::string>& rvecRequested = Bgfx::Bridge().m_vecRequestedShots;
	const auto c_itRequest = std::find(rvecRequested.begin(), rvecRequested.end(), c_szFilePath ? c_szFilePath : "");
	if (c_itRequest == rvecRequested.end())
		return;
	rvecRequested.erase(c_itRequest);
	Bgfx::State().bScreenShotPending = !rvecRequested.empty();
	if (!Bgfx::Bridge().m_pfnSave)
		return;
	if (eFormat != bgfx::TextureFormat::BGRA8 && eFormat != bgfx::TextureFormat::RGBA8)
	{
		TraceError("[BGFX] screenshot: desteklenmeyen format %d", int(eFormat));
		return;
	}
	// The rows must lie inside what was delivered.
	if (!c_pvData || uWidth == 0 || uHeight == 0 || uint64_t(uPitch) < uint64_t(uWidth) * 4 || uint64_t(uPitch) * uHeight > uSize)
	{
		TraceError("[BGFX] screenshot: eksik veri (%ux%u, %u bayt)", uWidth, uHeight, uSize);
		return;
	}
	std::vector<uint8_t> vecRGB(size_t(uWidth) * uHeight * 3);
	const uint8_t* c_pSrc = static_cast<const uint8_t*>(c_pvData);
	const bool bBGRA = eFormat == bgfx::TextureFormat::BGRA8;
	for (uint32_t y = 0; y < uHeight; ++y)
	{
		const uint8_t* c_pRow = c_pSrc + size_t(bYFlip ? uHeight - 1 - y : y) * uPitch;
		uint8_t* pOut = &vecRGB[size_t(y) * uWidth * 3];
		for (uint32_t x = 0; x < uWidth; ++x)
		{
			pOut[x * 3 + 0] = c_pRow[x * 4 + (bBGRA ? 2 : 0)];
			pOut[x * 3 + 1] = c_pRow[x * 4 + 1];
			pOut[x * 3 + 2] = c_pRow[x * 4 + (bBGRA ? 0 : 2)];
		}
	}
	// No render thread on this layer: the shot arrives inside the frame on the main thread.
	const bool bSaved = Bgfx::Bridge().m_pfnSave(c_szFilePath, vecRGB.data(), uWidth, uHeight);
	TraceDebugError("[BGFX] screenshot %s: %s (%ux%u)", bSaved ? "kaydedildi" : "KAYDEDILEMEDI", c_szFilePath ? c_szFilePath : "", uWidth, uHeight);
}
