// Bridge textures: the format table, file textures (from the image entry), lockable textures with
// level mirrors, and the pending-upload flush at frame end.
#include "render_bridge/BgfxTextureObject.h"

#include "base/Debug.h"
#include "base/ImageFile.h"
#include "render_bridge/BgfxBridgeState.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		// Makes, fills and destroys the textures behind SBgfxTexture. File images are decoded and
		// sent to bgfx when created; lockable textures keep a copy of each stored level in memory,
		// where LockRect hands out pointers and UnlockRect marks rectangles dirty and queues the
		// texture. FlushPendingTextures then sends the dirty parts and rebuilds the levels the
		// caller does not supply. Destruction during a frame is put off through a mutex-guarded
		// list until DestroyDeferredObjects runs. Queue, counters and that list live in the
		// bridge, so each texture has to leave the queue and give back its counts when it dies.
		constexpr uint32_t FourCC(char a, char b, char c, char d) { return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24; }

		// The columns are the Direct3D format number, the bgfx format, the row fix-up (0 for none,
		// see FixRow), the bytes per 4x4 block and the bytes per pixel. One of the last two is
		// zero, and LevelBytes chooses its formula by that.
		const SBgfxTextureFormat s_akFormats[] = {
			{21, bgfx::TextureFormat::BGRA8, 0, 0, 4},  {22, bgfx::TextureFormat::BGRA8, 1, 0, 4},  {23, bgfx::TextureFormat::B5G6R5, 0, 0, 2},
			{25, bgfx::TextureFormat::BGR5A1, 0, 0, 2}, {24, bgfx::TextureFormat::BGR5A1, 2, 0, 2}, {26, bgfx::TextureFormat::BGRA4, 0, 0, 2},
			{30, bgfx::TextureFormat::BGRA4, 3, 0, 2},  {28, bgfx::TextureFormat::A8, 0, 0, 1},
			{FourCC('D', 'X', 'T', '1'), bgfx::TextureFormat::BC1, 0, 8, 0},  {FourCC('D', 'X', 'T', '3'), bgfx::TextureFormat::BC2, 0, 16, 0},
			{FourCC('D', 'X', 'T', '5'), bgfx::TextureFormat::BC3, 0, 16, 0},  {FourCC('E', 'T', 'C', '2'), bgfx::TextureFormat::ETC2, 0, 8, 0},
			{FourCC('A', 'S', '4', '4'), bgfx::TextureFormat::ASTC4x4, 0, 16, 0}};

		uint32_t LevelBytes(const SBgfxTextureFormat& f, uint32_t w, uint32_t h)
		{
			// Block formats round up to whole blocks: 5x5 at 8 bytes per block is 2 * 2 * 8 = 32
			// bytes, and a 1x1 level still takes a full block.
			if (f.uBlockBytes)
				return ((w + 3) / 4) * ((h + 3) / 4) * f.uBlockBytes;
			return w * h * f.uPixelBytes;
		}

		uint32_t ChainBytes(const SBgfxTextureFormat& f, uint32_t w, uint32_t h, uint32_t uLevels)
		{
			uint32_t u = 0;
			// A side never falls below 1. Three levels of a 4x4 texture with 4 bytes per pixel
			// give 64 + 16 + 4 = 84.
			for (uint32_t i = 0; i < uLevels; ++i)
				u += LevelBytes(f, std::max(1u, w >> i), std::max(1u, h >> i));
			return u;
		}

		bool SizeFits(uint32_t w, uint32_t h, const char* c_szName)
		{
			// Callers check this before they cast sizes to uint16_t for bgfx. A refusal is logged
			// and counted here, so they just return null.
			if (w <= State().uMaxTextureSize && h <= State().uMaxTextureSize)
				return true;
			TraceError("[BGFX] doku cok buyuk: %ux%u (%s)", w, h, c_szName && *c_szName ? c_szName : "?");
			Bridge().m_kTextureCounters.uErrors++;
			return false;
		}

		bool HandleOk(bgfx::TextureHandle h, const char* c_szName)
		{
			if (bgfx::isValid(h))
				return true;
			// Logged only the first time, since once the handles run out each further creation
			// fails as well; the counter still takes every failure.
			if (!Bridge().m_bTextureHandleFailLogged)
			{
				Bridge().m_bTextureHandleFailLogged = true;
				const bgfx::Caps* c_pk = bgfx::getCaps();
				TraceError("[BGFX] bgfx doku handle'i alinamadi (limit %u?): %s", c_pk ? c_pk->limits.maxTextures : 0u, c_szName ? c_szName : "?");
			}
			Bridge().m_kTextureCounters.uErrors++;
			return false;
		}

		void Account(SBgfxTextureObject* t)
		{
			// Needs the format, size, level count and mirror bytes to be set already. The
			// destructor subtracts the same stored amounts, so this may run only once per texture.
			t->m_uGpuBytes = ChainBytes(*t->m_c_pkFormat, t->m_uWidth, t->m_uHeight, t->m_uTotalLevels);
			Bridge().m_kTextureCounters.uGpuBytes += t->m_uGpuBytes;
			Bridge().m_kTextureCounters.uMirrorBytes += t->m_uMirrorBytes;
			Bridge().m_kTextureCounters.uTextures++;
		}

		void Queue(SBgfxTextureObject* t)
		{
			// The flag keeps a texture in the list at most once, however many levels are unlocked
			// before the flush.
			if (t->m_bQueued)
				return;
			t->m_bQueued = true;
			Bridge().m_vecPendingTextures.push_back(t);
		}

		void FreeMirrors(SBgfxTextureObject* t)
		{
			Bridge().m_kTextureCounters.uMirrorBytes -= t->m_uMirrorBytes;
			t->m_uMirrorBytes = 0;
			// Swapping with an empty vector gives the memory back, which clear() would not do.
			// With no mirrors left, LockRect refuses every level.
			std::vector<std::vector<uint8_t>>().swap(t->m_vecMirrors);
			t->m_vecLockRects.clear();
			t->m_vecDirtyRects.clear();
		}

		// The fix-up of a format's rows on their way to the layer (never applied to the mirror).
		void FixRow(const SBgfxTextureFormat& f, uint8_t* p, uint32_t uPixels)
		{
			for (uint32_t i = 0; i < uPixels; ++i)
			{
				// Fix-up 1 fills the alpha byte, 2 sets the top bit of a 16-bit pixel and 3 its
				// top four bits. The high byte of a little-endian 16-bit pixel is the second one.
				if (f.iFixup == 1) p[i * 4 + 3] = 255;
				else if (f.iFixup == 2) p[i * 2 + 1] |= 0x80;
				else if (f.iFixup == 3) p[i * 2 + 1] |= 0xF0;
			}
		}

		std::vector<uint8_t> HalveLevel(const SBgfxTextureFormat& f, const std::vector<uint8_t>& vecSrc, uint32_t w, uint32_t h)
		{
			if (f.uPixelBytes == 4)
				return HalveBGRA8(vecSrc, w, h);
			// One-byte and BGRA4 pixels are averaged over 2x2 source pixels. The other two-byte
			// formats take the top left pixel, because their channels do not fall on four-bit
			// steps.
			const uint32_t nw = std::max(1u, w >> 1), nh = std::max(1u, h >> 1), bpp = f.uPixelBytes;
			std::vector<uint8_t> vec(size_t(nw) * nh * bpp);
			for (uint32_t y = 0; y < nh; ++y)
				for (uint32_t x = 0; x < nw; ++x)
				{
					// The clamps matter when one side is already 1: for w = 1 both x0 and x1 are 0
					// and the single column is averaged with itself. With an odd side such as 5,
					// two pixels come out and the last source column is not read.
					const uint32_t x0 = std::min(2 * x, w - 1), y0 = std::min(2 * y, h - 1);
					const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
					auto At = [&](uint32_t xx, uint32_t yy) { return &vecSrc[(size_t(yy) * w + xx) * bpp]; };
					uint8_t* o = &vec[(size_t(y) * nw + x) * bpp];
					// Adding 2 before the shift rounds to nearest: 1, 2, 2, 2 gives (7 + 2) >> 2 =
					// 2.
					if (bpp == 1)
						o[0] = uint8_t((At(x0, y0)[0] + At(x1, y0)[0] + At(x0, y1)[0] + At(x1, y1)[0] + 2) >> 2);
					else if (f.iBgfxFormat == bgfx::TextureFormat::BGRA4)
					{
						uint16_t a[4];
						std::memcpy(&a[0], At(x0, y0), 2);
						std::memcpy(&a[1], At(x1, y0), 2);
						std::memcpy(&a[2], At(x0, y1), 2);
						std::memcpy(&a[3], At(x1, y1), 2);
						uint16_t r = 0;
						// Each four-bit channel is averaged alone, so no carry runs into its
						// neighbour: 15, 15, 14, 14 gives (58 + 2) >> 2 = 15.
						for (int s = 0; s < 16; s += 4)
							r |= uint16_t(((((a[0] >> s) & 15) + ((a[1] >> s) & 15) + ((a[2] >> s) & 15) + ((a[3] >> s) & 15) + 2) >> 2) << s);
						std::memcpy(o, &r, 2);
					}
					else
						std::memcpy(o, At(x0, y0), 2);
				}
			return vec;
		}
	}

	const STextureCounters& GetTextureCounters() { return Bridge().m_kTextureCounters; }
	STextureCounters& MutableTextureCounters() { return Bridge().m_kTextureCounters; }

	// The pointer leads into the static table and stays valid, so textures keep it. An unknown
	// format gives null.
	const SBgfxTextureFormat* FindTextureFormat(uint32_t dwD3DFormat)
	{
		for (const SBgfxTextureFormat& f : s_akFormats)
			if (f.dwD3DFormat == dwD3DFormat)
				return &f;
		return nullptr;
	}

	SBgfxTexture* CreateTextureFromFile(const void* c_pvData, uint32_t uSize, uint32_t dwColorKey, uint32_t* puWidth, uint32_t* puHeight,
	                                    const char* c_szName)
	{
		// Every failure returns null and leaves puWidth and puHeight untouched.
		if (!IsUsable() || !c_pvData || uSize == 0)
			return nullptr;
		const char* c_szShown = c_szName && *c_szName ? c_szName : "?";
		const SBgfxTextureFormat* c_pkBGRA = FindTextureFormat(21);
		SBgfxTextureObject* t = nullptr;
		// Sizes above the device limit are refused from the header, before any pixel is decoded.
		SImageFileInfo kInfo;
		const bool     c_bKnown = GetImageFileInfo(c_pvData, uSize, &kInfo);
		if (IsDDSFile(c_pvData, uSize))
		{
			SDecodedImage k;
			const char* c_szReason = "";
			if (c_bKnown && kInfo.uWidth && kInfo.uHeight && !SizeFits(kInfo.uWidth, kInfo.uHeight, c_szName))
				return nullptr;
			if (!DecodeDDS(c_pvData, uSize, dwColorKey, State().uMaxTextureSize, &k, &c_szReason))
			{
				Bridge().m_kTextureCounters.uErrors++;
				TraceError("[BGFX] DDS cozulemedi: %s (%s)", c_szShown, c_szReason);
				return nullptr;
			}
			const uint32_t uChain = FullChainLength(k.uWidth, k.uHeight);
			// A file may hold more levels than its size allows; the surplus is ignored.
			const uint32_t uStored = std::min<uint32_t>(uint32_t(k.vecLevels.size()), uChain);
			// A mipmapped bgfx texture has the full chain, so missing levels must be filled. A
			// 256x256 file with 4 levels gets 9 in total, the last 5 made by halving; a file with
			// one level stays without mipmaps.
			const uint32_t uTotal = uStored < 2 ? 1 : uChain;
			bgfx::TextureHandle h = bgfx::createTexture2D(uint16_t(k.uWidth), uint16_t(k.uHeight), uTotal > 1, 1, bgfx::TextureFormat::BGRA8);
			if (!HandleOk(h, c_szName))
				return nullptr;
			std::vector<uint8_t> vecLevel;
			for (uint32_t i = 0; i < uTotal; ++i)
			{
				// vecLevel still holds the level before this one, which is what halving starts
				// from, so the levels have to run from large to small.
				const uint32_t w = std::max(1u, k.uWidth >> i), hh = std::max(1u, k.uHeight >> i);
				if (i < uStored)
					vecLevel = k.vecLevels[i];
				else
					vecLevel = HalveBGRA8(vecLevel, std::max(1u, k.uWidth >> (i - 1)), std::max(1u, k.uHeight >> (i - 1)));
				bgfx::updateTexture2D(h, 0, uint8_t(i), 0, 0, uint16_t(w), uint16_t(hh), bgfx::copy(vecLevel.data(), uint32_t(vecLevel.size())));
				Bridge().m_kTextureCounters.uUpdates++;
			}
			t = new SBgfxTextureObject;
			t->m_wHandle = h.idx;
			t->m_uWidth = k.uWidth;
			t->m_uHeight = k.uHeight;
			t->m_uStoredLevels = uStored;
			t->m_uTotalLevels = uTotal;
			if (uStored < uTotal)
				Bridge().m_kTextureCounters.uQueueTail++;
		}
		else
		{
			SDecodedImage k;
			const char* c_szReason = "?";
			if (c_bKnown && !SizeFits(kInfo.uWidth, kInfo.uHeight, c_szName))
				return nullptr;
			if (!DecodeImage(c_pvData, uSize, dwColorKey, &k, &c_szReason))
			{
				Bridge().m_kTextureCounters.uErrors++;
				TraceError("[BGFX] goruntu cozulemedi: %s (%s)", c_szShown, c_szReason);
				return nullptr;
			}
			// Checked again on the decoded size, because the header may not have been readable
			// above.
			if (!SizeFits(k.uWidth, k.uHeight, c_szName))
				return nullptr;
			const std::vector<uint8_t>& vecPixels = k.vecLevels[0];
			// The pixels belong to the local k, so bgfx gets its own copy.
			bgfx::TextureHandle hTex = bgfx::createTexture2D(uint16_t(k.uWidth), uint16_t(k.uHeight), false, 1, bgfx::TextureFormat::BGRA8,
			                                                 BGFX_SAMPLER_NONE, bgfx::copy(vecPixels.data(), uint32_t(vecPixels.size())));
			if (!HandleOk(hTex, c_szName))
				return nullptr;
			Bridge().m_kTextureCounters.uUpdates++;
			t = new SBgfxTextureObject;
			t->m_wHandle = hTex.idx;
			t->m_uWidth = k.uWidth;
			t->m_uHeight = k.uHeight;
		}
		t->m_c_pkFormat = c_pkBGRA;
		t->m_strName = c_szName ? c_szName : "";
		Account(t);
		if (puWidth)
			*puWidth = t->m_uWidth;
		if (puHeight)
			*puHeight = t->m_uHeight;
		return t;
	}

	SBgfxTexture* CreateLockableTexture(uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, uint32_t dwD3DFormat)
	{
		if (!IsUsable() || uWidth == 0 || uHeight == 0)
			return nullptr;
		const SBgfxTextureFormat* f = FindTextureFormat(dwD3DFormat);
		// Locks address single pixels and the mirrors are laid out by bytes per pixel, which block
		// formats do not have.
		if (!f || f->uBlockBytes)
		{
			Bridge().m_kTextureCounters.uErrors++;
			TraceError("[BGFX] kilitlenebilir doku formati desteklenmiyor: fmt=%d (%ux%u)", int(dwD3DFormat), uWidth, uHeight);
			return nullptr;
		}
		if (!SizeFits(uWidth, uHeight, "kilitlenebilir"))
			return nullptr;
		const uint32_t uChain = FullChainLength(uWidth, uHeight);
		// Zero asks for the full chain, and a count beyond the chain is cut to it.
		const uint32_t uStored = (uLevels == 0 || uLevels > uChain) ? uChain : uLevels;
		// A single stored level means no mipmaps at all. With two or more, the levels after the
		// stored ones are rebuilt from the last stored one at upload.
		const uint32_t uTotal = uStored < 2 ? 1 : uChain;
		bgfx::TextureHandle h = bgfx::createTexture2D(uint16_t(uWidth), uint16_t(uHeight), uTotal > 1, 1, bgfx::TextureFormat::Enum(f->iBgfxFormat));
		if (!HandleOk(h, "kilitlenebilir"))
			return nullptr;
		SBgfxTextureObject* t = new SBgfxTextureObject;
		t->m_wHandle = h.idx;
		t->m_c_pkFormat = f;
		t->m_uWidth = uWidth;
		t->m_uHeight = uHeight;
		t->m_uStoredLevels = uStored;
		t->m_uTotalLevels = uTotal;
		t->m_strName = "kilitlenebilir";
		t->m_vecMirrors.resize(uStored);
		t->m_vecLockRects.resize(uStored);
		t->m_vecDirtyRects.resize(uStored);
		for (uint32_t i = 0; i < uStored; ++i)
		{
			// Reserved, not written: the rows come into being as far as locks reach (GrowMirror),
			// the ones below are zero, so a page filled from the top costs only what it holds.
			const uint32_t w = std::max(1u, uWidth >> i), hh = std::max(1u, uHeight >> i);
			t->m_vecMirrors[i].reserve(LevelBytes(*f, w, hh));
			t->m_uMirrorBytes += LevelBytes(*f, w, hh);
			// The whole level starts dirty, so the first flush gives each pixel a defined value
			// even if nothing was ever locked.
			t->m_vecDirtyRects[i] = SBgfxRect{0, 0, int32_t(w), int32_t(hh)};
		}
		t->m_bRegenerateMips = uStored < uTotal;
		Queue(t);
		Account(t);
		return t;
	}

	namespace
	{
		// The texture's rows written since its last upload (and its regenerated levels) go to
		// the layer.
		void UploadPendingPixels(SBgfxTextureObject* t)
		{
			// The fix-up is done on the way out, into the upload memory or a copy, so the mirror
			// keeps exactly what the caller wrote.
			if (!t->HasHandle())
				return;
			const SBgfxTextureFormat& f = *t->m_c_pkFormat;
			const bgfx::TextureHandle h{t->m_wHandle};
			for (uint32_t i = 0; i < t->m_vecDirtyRects.size() && i < t->m_vecMirrors.size(); ++i)
			{
				SBgfxRect& r = t->m_vecDirtyRects[i];
				if (r.IsEmpty())
					continue;
				const uint32_t uLevelW = std::max(1u, t->m_uWidth >> i);
				const uint32_t uRowBytes = uint32_t(r.iRight - r.iLeft) * f.uPixelBytes;
				// bgfx takes over this memory with updateTexture2D, so it is not freed here. Its
				// rows are packed to the width of the dirty rectangle, not to that of the level.
				const bgfx::Memory* c_pkMem = bgfx::alloc(uRowBytes * uint32_t(r.iBottom - r.iTop));
				// The number of whole rows the mirror has grown to; dirty rows from here on have
				// no data behind them yet.
				const size_t c_uMirrorRows = t->m_vecMirrors[i].size() / (size_t(uLevelW) * f.uPixelBytes);
				for (int32_t y = r.iTop; y < r.iBottom; ++y)
				{
					uint8_t* pRow = c_pkMem->data + size_t(y - r.iTop) * uRowBytes;
					// A row not yet written is zero in the texture's own format: it gets the fix-up too
					// (an X8R8G8B8 row arrives opaque black).
					if (size_t(y) >= c_uMirrorRows)
						std::memset(pRow, 0, uRowBytes);
					else
						std::memcpy(pRow, t->m_vecMirrors[i].data() + (size_t(y) * uLevelW + size_t(r.iLeft)) * f.uPixelBytes, uRowBytes);
					FixRow(f, pRow, uint32_t(r.iRight - r.iLeft));
				}
				bgfx::updateTexture2D(h, 0, uint8_t(i), uint16_t(r.iLeft), uint16_t(r.iTop), uint16_t(r.iRight - r.iLeft), uint16_t(r.iBottom - r.iTop),
				                      c_pkMem);
				Bridge().m_kTextureCounters.uUpdates++;
				// Emptied once sent, so the next flush carries only later writes.
				r = SBgfxRect{};
			}
			if (t->m_bRegenerateMips && !t->m_vecMirrors.empty())
			{
				t->m_bRegenerateMips = false;
				uint32_t uLast = t->m_uStoredLevels - 1;
				std::vector<uint8_t> vec = t->m_vecMirrors[uLast];
				// The mirror may end early, while HalveLevel reads the full level, so the rest is
				// filled with zeros first.
				vec.resize(LevelBytes(f, std::max(1u, t->m_uWidth >> uLast), std::max(1u, t->m_uHeight >> uLast)), 0);
				for (uint32_t i = uLast + 1; i < t->m_uTotalLevels; ++i)
				{
					const uint32_t pw = std::max(1u, t->m_uWidth >> (i - 1)), ph = std::max(1u, t->m_uHeight >> (i - 1));
					vec = HalveLevel(f, vec, pw, ph);
					// The fix-up goes to a copy; vec stays as averaged because the next smaller
					// level is made from it.
					std::vector<uint8_t> vecUp = vec;
					const uint32_t w = std::max(1u, t->m_uWidth >> i), hh = std::max(1u, t->m_uHeight >> i);
					for (uint32_t y = 0; y < hh; ++y)
						FixRow(f, vecUp.data() + size_t(y) * w * f.uPixelBytes, w);
					bgfx::updateTexture2D(h, 0, uint8_t(i), 0, 0, uint16_t(w), uint16_t(hh), bgfx::copy(vecUp.data(), uint32_t(vecUp.size())));
					Bridge().m_kTextureCounters.uUpdates++;
				}
			}
			// This comes last, since both steps above read the mirrors.
			if (t->m_bReleaseMirrorsAfterUpload)
			{
				t->m_bReleaseMirrorsAfterUpload = false;
				FreeMirrors(t);
			}
		}
	}

	void FlushPendingTextures()
	{
		for (SBgfxTextureObject* t : Bridge().m_vecPendingTextures)
		{
			// Cleared along with the list, so that a later unlock can queue the texture again.
			t->m_bQueued = false;
			UploadPendingPixels(t);
		}
		Bridge().m_vecPendingTextures.clear();
	}

	namespace
	{
		void UploadPendingTextureNow(SBgfxTextureObject* t)
		{
			std::vector<SBgfxTextureObject*>& vec = Bridge().m_vecPendingTextures;
			// Taken out of the list first, so that the flush at the frame's end does not meet a
			// texture that is being destroyed.
			vec.erase(std::remove(vec.begin(), vec.end(), t), vec.end());
			t->m_bQueued = false;
			UploadPendingPixels(t);
		}
	}

	namespace
	{
		void DestroyLayerObject(EDeferredKind eKind, uint16_t wHandle)
		{
			// Each bgfx handle type numbers its objects separately, so the bare index means
			// something only together with its kind.
			switch (eKind)
			{
			case DEFERRED_TEXTURE: bgfx::destroy(bgfx::TextureHandle{wHandle}); break;
			case DEFERRED_FRAME_BUFFER: bgfx::destroy(bgfx::FrameBufferHandle{wHandle}); break;
			case DEFERRED_DYNAMIC_VB: bgfx::destroy(bgfx::DynamicVertexBufferHandle{wHandle}); break;
			case DEFERRED_DYNAMIC_IB: bgfx::destroy(bgfx::DynamicIndexBufferHandle{wHandle}); break;
			}
		}
	}

	void DestroyWhenUnused(EDeferredKind eKind, uint16_t wHandle)
	{
		// Outside a frame no pending draw can refer to the object and it goes at once. During a
		// frame only kind and index are noted, under the mutex.
		if (!State().bInFrame)
			return DestroyLayerObject(eKind, wHandle);
		CBgfxBridge& b = Bridge();
		std::lock_guard<std::mutex> kLock(b.m_kDeferredMutex);
		b.m_vecDeferredDestroys.emplace_back(uint8_t(eKind), wHandle);
	}

	void DestroyDeferredObjects()
	{
		CBgfxBridge& b = Bridge();
		std::vector<std::pair<uint8_t, uint16_t>> vec;
		{
			// The list is swapped out under the lock and worked through after it, so other threads
			// wait only for the swap.
			std::lock_guard<std::mutex> kLock(b.m_kDeferredMutex);
			vec.swap(b.m_vecDeferredDestroys);
		}
		for (const auto& e : vec)
			DestroyLayerObject(EDeferredKind(e.first), e.second);
	}

	void ForgetPendingTextures()
	{
		// Nothing is uploaded. The dirty rectangles stay, so these pixels go out if the texture is
		// queued again.
		for (SBgfxTextureObject* t : Bridge().m_vecPendingTextures)
			t->m_bQueued = false;
		Bridge().m_vecPendingTextures.clear();
	}
}

using namespace Bgfx;

SBgfxTextureObject::~SBgfxTextureObject()
{
	// Released during a frame: the draws already made with it are drawn at the frame's end, so its
	// pixels not yet sent go now (the layer applies a frame's uploads before its draws).
	if (m_bQueued && State().bInitialised && State().bInFrame && m_wFrameBuffer == 0xFFFF)
		UploadPendingTextureNow(this);
	// Still queued when the upload above did not apply; the list holds plain pointers, so this one
	// must leave it.
	if (m_bQueued)
		Bridge().m_vecPendingTextures.erase(std::remove(Bridge().m_vecPendingTextures.begin(), Bridge().m_vecPendingTextures.end(), this), Bridge().m_vecPendingTextures.end());
	// The frame buffer owns its textures, so destroying it is enough. The return skips the texture
	// counters, which a render target never entered through Account.
	if (m_wFrameBuffer != 0xFFFF)
	{
		if (State().bInitialised)
			DestroyWhenUnused(DEFERRED_FRAME_BUFFER, m_wFrameBuffer);
		Bridge().m_kTextureCounters.uRenderTargets--;
		return;
	}
	if (m_wHandle != 0xFFFF)
	{
		if (State().bInitialised)
			DestroyWhenUnused(DEFERRED_TEXTURE, m_wHandle);
		Bridge().m_kTextureCounters.uTextures--;
		Bridge().m_kTextureCounters.uGpuBytes -= m_uGpuBytes;
		Bridge().m_kTextureCounters.uMirrorBytes -= m_uMirrorBytes;
		Bridge().m_kTextureCounters.uEmulatedBytes -= m_uEmulatedBytes;
	}
}

uint32_t SBgfxTexture::AddRef() { return ++Obj(this)->m_uRefCount; }

uint32_t SBgfxTexture::Release()
{
	SBgfxTextureObject* t = Obj(this);
	const uint32_t uLeft = --t->m_uRefCount;
	if (uLeft == 0)
	{
		// The wait stands before the delete because recorded commands may still use the object up
		// to its last stamp.
		WaitForSlot(t->m_qwLastRingSeq);
		delete t;
	}
	return uLeft;
}

int32_t SBgfxTexture::LockRect(uint32_t uLevel, int32_t* piPitch, void** ppvBits, const SBgfxRect* c_pkRect)
{
	return Obj(this)->LockRect(uLevel, piPitch, ppvBits, c_pkRect);
}
int32_t SBgfxTexture::UnlockRect(uint32_t uLevel) { return Obj(this)->UnlockRect(uLevel); }
void SBgfxTexture::ReleaseMirrors() { Obj(this)->ReleaseMirrors(); }
bool SBgfxTexture::HasHandle() const { return Obj(this)->m_wHandle != 0xFFFF; }
bool SBgfxTexture::IsOpaqueTarget() const { return Obj(this)->m_bOpaqueTarget; }
uint32_t SBgfxTexture::GetWidth() const { return Obj(this)->m_uWidth; }
uint32_t SBgfxTexture::GetHeight() const { return Obj(this)->m_uHeight; }
// A content size of zero means that none was set, and the full width is given.
uint32_t SBgfxTexture::GetContentWidth() const { return Obj(this)->m_uContentWidth ? Obj(this)->m_uContentWidth : Obj(this)->m_uWidth; }
uint32_t SBgfxTexture::GetContentHeight() const { return Obj(this)->m_uContentHeight ? Obj(this)->m_uContentHeight : Obj(this)->m_uHeight; }
uint32_t SBgfxTexture::GetStoredLevels() const { return Obj(this)->m_uStoredLevels; }
uint32_t SBgfxTexture::GetTotalLevels() const { return Obj(this)->m_uTotalLevels; }
uint32_t SBgfxTexture::GetRefCount() const { return Obj(this)->m_uRefCount; }
const char* SBgfxTexture::GetName() const { return Obj(this)->m_strName.c_str(); }

int32_t SBgfxTextureObject::LockRect(uint32_t uLevel, int32_t* piPitch, void** ppvBits, const SBgfxRect* c_pkRect)
{
	// With no mirrors (file textures, render targets, released mirrors) every level is out of
	// range and the lock fails.
	if (uLevel >= m_vecMirrors.size() || !m_c_pkFormat)
		return D3DERR_INVALIDCALL_CODE;
	const int32_t w = int32_t(std::max(1u, m_uWidth >> uLevel)), h = int32_t(std::max(1u, m_uHeight >> uLevel));
	SBgfxRect r = c_pkRect ? *c_pkRect : SBgfxRect{0, 0, w, h};
	// The rectangle is cut to the level; one that lies wholly outside becomes empty and is
	// refused.
	r.iLeft = std::max(r.iLeft, 0);
	r.iTop = std::max(r.iTop, 0);
	r.iRight = std::min(r.iRight, w);
	r.iBottom = std::min(r.iBottom, h);
	if (r.IsEmpty())
		return D3DERR_INVALIDCALL_CODE;
	m_vecLockRects[uLevel] = r;
	const uint32_t bpp = m_c_pkFormat->uPixelBytes;
	// The mirror grows (with zero rows) as far as the lock reaches; its room was reserved whole,
	// so what earlier locks were given stays where it is.
	std::vector<uint8_t>& rvecMirror = m_vecMirrors[uLevel];
	// Whole rows down to the lower edge: for a level 64 wide with 4 bytes per pixel and a bottom
	// of 10, that is 2560 bytes.
	const size_t c_uReach = size_t(w) * bpp * size_t(r.iBottom);
	if (rvecMirror.size() < c_uReach)
		rvecMirror.resize(c_uReach, 0);
	// The pitch is that of the whole level even when a part is locked, because the pointer leads
	// straight into the mirror.
	if (piPitch)
		*piPitch = int32_t(uint32_t(w) * bpp);
	if (ppvBits)
		*ppvBits = m_vecMirrors[uLevel].data() + size_t(bpp) * (size_t(r.iLeft) + size_t(w) * size_t(r.iTop));
	return 0;
}

int32_t SBgfxTextureObject::UnlockRect(uint32_t uLevel)
{
	if (uLevel >= m_vecLockRects.size() || m_vecLockRects[uLevel].IsEmpty())
		return D3DERR_INVALIDCALL_CODE;
	const SBgfxRect& l = m_vecLockRects[uLevel];
	SBgfxRect& d = m_vecDirtyRects[uLevel];
	// One rectangle per level collects all writes since the last upload: (0, 0, 8, 8) and (16, 16,
	// 32, 32) become (0, 0, 32, 32). The area between them is sent again from the mirror, which
	// still holds it.
	if (d.IsEmpty())
		d = l;
	else
		d = SBgfxRect{std::min(d.iLeft, l.iLeft), std::min(d.iTop, l.iTop), std::max(d.iRight, l.iRight), std::max(d.iBottom, l.iBottom)};
	Queue(this);
	// The rebuilt levels come from the last stored one, so only a change to that one makes them
	// stale.
	if (uLevel + 1 == m_uStoredLevels && m_uStoredLevels < m_uTotalLevels)
		m_bRegenerateMips = true;
	// l refers to this entry, so it is emptied only after the merge. A second unlock without a new
	// lock then fails.
	m_vecLockRects[uLevel] = SBgfxRect{};
	return 0;
}

void SBgfxTextureObject::ReleaseMirrors()
{
	// Pixels still waiting would be lost with the mirrors, so a queued texture frees them after
	// its upload.
	if (m_bQueued)
		m_bReleaseMirrorsAfterUpload = true;
	else
		FreeMirrors(this);
}
