#pragma once
// The layer's callback object: fatal reports, screen shots; every other slot does nothing.
#include "platform/gfx/bgfx.h"

struct SBgfxCallback : public bgfx::CallbackStub
{
	~SBgfxCallback() override = default;
	// A code other than the debug check marks the bridge failed and asks the frame loop to quit;
	// the message box is shown later from the main thread, never from inside the callback.
	void     fatal(const char* c_szFilePath, uint16_t wLine, bgfx::Fatal::Enum eCode, const char* c_szText) override;
	// Turns 32-bit BGRA/RGBA rows into top-down RGB and calls the stored save routine.
	void     screenShot(const char* c_szFilePath, uint32_t uWidth, uint32_t uHeight, uint32_t uPitch, bgfx::TextureFormat::Enum eFormat,
	                    const void* c_pvData, uint32_t uSize, bool bYFlip) override;
};

namespace Bgfx
{
	SBgfxCallback& GetCallback();
	void StoreScreenShotSave(void* pfnSave, const char* c_szPath);	// the routine, and the name added to the pending requests
}
