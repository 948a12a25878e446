#pragma once
// The bridge's own view of a texture: every field, for the bridge's files (and its tests) only.
#include "render_bridge/BgfxTexture.h"

#include <string>
#include <vector>

struct SBgfxTextureObject final : public SBgfxTexture
{
	int32_t  LockRect(uint32_t uLevel, int32_t* piPitch, void** ppvBits, const SBgfxRect* c_pkRect);
	int32_t  UnlockRect(uint32_t uLevel);
	void     ReleaseMirrors();
	~SBgfxTextureObject();

	uint32_t m_uRefCount   = 1;
	uint16_t m_wHandle     = 0xFFFF;
	uint16_t m_wFrameBuffer = 0xFFFF;
	bool     m_bOpaqueTarget = false;
	const SBgfxTextureFormat* m_c_pkFormat = nullptr;
	uint32_t m_uWidth      = 0;
	uint32_t m_uHeight     = 0;
	uint32_t m_uContentWidth  = 0;	// 0: the whole level (no block padding)
	uint32_t m_uContentHeight = 0;
	uint32_t m_uStoredLevels = 1;
	uint32_t m_uTotalLevels  = 1;
	uint32_t m_uGpuBytes   = 0;
	uint32_t m_uEmulatedBytes = 0;	// the decoded size of a block format the driver lacks
	uint32_t m_uMirrorBytes = 0;
	std::vector<std::vector<uint8_t>> m_vecMirrors;
	std::vector<SBgfxRect> m_vecLockRects;
	std::vector<SBgfxRect> m_vecDirtyRects;
	bool     m_bQueued      = false;
	bool     m_bRegenerateMips = false;
	bool     m_bReleaseMirrorsAfterUpload = false;
	std::string m_strName;
	uint64_t m_qwLastRingSeq = 0;	// stamp: the produced count after the last slot that uses it
};

namespace Bgfx
{
	inline SBgfxTextureObject*       Obj(SBgfxTexture* p)       { return static_cast<SBgfxTextureObject*>(p); }
	inline const SBgfxTextureObject* Obj(const SBgfxTexture* p) { return static_cast<const SBgfxTextureObject*>(p); }
	STextureCounters& MutableTextureCounters();
}
