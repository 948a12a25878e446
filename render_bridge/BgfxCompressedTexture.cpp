// Block-compressed textures from supplied mip levels.
#include "render_bridge/BgfxCompressedTexture.h"

#include "base/Debug.h"
#include "base/ImageFile.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxTextureObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		// Partly covered blocks count whole, so a side of 5 gives 2 blocks; the 64-bit result
		// keeps the products of block counts from wrapping at 32 bits.
		uint64_t Blocks(uint32_t uSide) { return (uint64_t(uSide) + 3) / 4; }
		// A shift by 32 or more is undefined in C++, so such levels are answered directly. A side
		// never falls below 1: 20 at level 5 gives 1.
		uint32_t Side(uint32_t uSide, uint32_t uLevel) { return uLevel >= 32 ? 1 : std::max(1u, uSide >> uLevel); }

		// The layout that Measure works out and Fill follows. Both creation paths share it, so a
		// chain prepared on a worker has the same layout as one made directly.
		struct SPlan
		{
			const SBgfxTextureFormat* f = nullptr;
			// Indexed by the supplied level, before any skipping; only the first uAvailable
			// entries are meaningful.
			uint64_t aqwOffset[16] = {};
			uint32_t uAvailable = 0, uSkip = 0, uBaseW = 0, uBaseH = 0, uStored = 0, uTotal = 0;
			uint64_t qwBytes = 0;
		};

		// Measures the supplied levels; 0 when fine, 1 not a block format or zero argument, 2 no level fits.
		int Measure(uint32_t dwFormat, uint32_t w, uint32_t h, uint32_t uLevels, uint64_t qwSize, uint32_t uSkip, uint32_t uPrefix, SPlan* p)
		{
			p->f = FindTextureFormat(dwFormat);
			if (!p->f || !p->f->uBlockBytes || w == 0 || h == 0 || uLevels == 0 || qwSize == 0)
				return 1;
			// Each level is preceded by uPrefix bytes, so offsets point past them. With 8-byte
			// blocks, a 16x16 image and a prefix of 4, level 0 is 128 bytes at 4 and level 1
			// starts at 136.
			uint64_t qwAt = uPrefix;
			for (uint32_t i = 0; i < 16 && i < uLevels; ++i)
			{
				const uint64_t qwLevel = Blocks(Side(w, i)) * Blocks(Side(h, i)) * p->f->uBlockBytes;
				if (qwAt + qwLevel > qwSize)
					break;
				p->aqwOffset[i] = qwAt;
				p->uAvailable = i + 1;
				qwAt += qwLevel + uPrefix;
			}
			if (p->uAvailable == 0)
				return 2;
			// A skip that would leave no level is dropped altogether, not cut to the last level:
			// skipping 3 of 3 available levels starts at level 0.
			p->uSkip = uSkip < p->uAvailable ? uSkip : 0;
			// A side of 10 becomes 12, a whole number of blocks. The later levels are halved from
			// this rounded side, so their block counts can differ from the source's.
			p->uBaseW = (Side(w, p->uSkip) + 3) & ~3u;
			p->uBaseH = (Side(h, p->uSkip) + 3) & ~3u;
			const uint32_t uChain = FullChainLength(p->uBaseW, p->uBaseH);
			p->uStored = std::min(p->uAvailable - p->uSkip, uChain);
			// A single stored level stays without mips; from two on, the chain is completed and
			// Fill makes the levels that are absent.
			p->uTotal = p->uStored < 2 ? 1 : uChain;
			p->qwBytes = 0;
			for (uint32_t k = 0; k < p->uTotal; ++k)
				p->qwBytes += Blocks(Side(p->uBaseW, k)) * Blocks(Side(p->uBaseH, k)) * p->f->uBlockBytes;
			return 0;
		}

		// Copies the planned levels into pOut (qwBytes long).
		void Fill(const SPlan& p, const uint8_t* c_pSrc, uint32_t w, uint32_t h, uint8_t* pOut)
		{
			const uint32_t b = p.f->uBlockBytes;
			uint8_t* pDst = pOut;
			for (uint32_t k = 0; k < p.uTotal; ++k)
			{
				// Levels past the stored ones all read the smallest stored level. With 2 stored,
				// level 3 reads stored level 1 with 2 halvings, taking every fourth block in each
				// direction.
				const uint32_t uSrcLevel = p.uSkip + std::min(k, p.uStored - 1);
				const uint32_t uHalvings = k < p.uStored ? 0 : k - p.uStored + 1;
				const uint64_t qwSrcCols = Blocks(Side(w, uSrcLevel)), qwSrcRows = Blocks(Side(h, uSrcLevel));
				const uint64_t qwDstCols = Blocks(Side(p.uBaseW, k)), qwDstRows = Blocks(Side(p.uBaseH, k));
				const uint8_t* c_pLevel = c_pSrc + p.aqwOffset[uSrcLevel];
				// A straight copy is right only when both block grids agree. A width of 9 is
				// rounded to 12: at level 1 the source is 4 wide (1 block) but the target is 6
				// wide (2 blocks).
				if (uHalvings == 0 && qwSrcCols == qwDstCols && qwSrcRows == qwDstRows)
					std::memcpy(pDst, c_pLevel, size_t(qwDstCols * qwDstRows * b));
				else
					for (uint64_t y = 0; y < qwDstRows; ++y)
						for (uint64_t x = 0; x < qwDstCols; ++x)
						{
							// The clamp repeats the last source column or row where the target
							// grid is larger; without it the read would run outside the level.
							const uint64_t sx = std::min((x << uHalvings), qwSrcCols - 1), sy = std::min((y << uHalvings), qwSrcRows - 1);
							std::memcpy(pDst + (y * qwDstCols + x) * b, c_pLevel + (sy * qwSrcCols + sx) * b, b);
						}
				pDst += qwDstCols * qwDstRows * b;
			}
		}

		// The release callback for makeRef; it must stay paired with the malloc in
		// CreateCompressedTexture.
		void FreeBlock(void* pv, void*) { std::free(pv); }

		// w and h are the rounded sides of the base; uContentW and uContentH the picture's part of it.
		SBgfxTexture* MakeTexture(const SBgfxTextureFormat* f, uint32_t w, uint32_t h, uint32_t uContentW, uint32_t uContentH, uint32_t uStored,
		                          uint32_t uTotal, const bgfx::Memory* c_pkMem, const char* c_szName)
		{
			const uint32_t uBytes = c_pkMem ? c_pkMem->size : 0;	// the layer owns the block after the call
			// The block must hold uTotal levels back to back, largest first, as Fill writes them.
			// The sides are narrowed to 16 bits here, so callers check them with SideFits first.
			bgfx::TextureHandle hTex = bgfx::createTexture2D(uint16_t(w), uint16_t(h), uTotal > 1, 1, bgfx::TextureFormat::Enum(f->iBgfxFormat),
			                                                 BGFX_SAMPLER_NONE, c_pkMem);
			STextureCounters& k = MutableTextureCounters();
			if (!bgfx::isValid(hTex))
			{
				TraceError("[BGFX] bgfx doku handle'i alinamadi (limit %u?): %s", bgfx::getCaps() ? bgfx::getCaps()->limits.maxTextures : 0u,
				           c_szName ? c_szName : "?");
				k.uErrors++;
				return nullptr;
			}
			SBgfxTextureObject* t = new SBgfxTextureObject;
			t->m_wHandle = hTex.idx;
			t->m_c_pkFormat = f;
			t->m_uWidth = w;
			t->m_uHeight = h;
			// 0 means the picture fills that side: 10 within 12 is kept as 10, 12 within 12 as 0.
			t->m_uContentWidth = uContentW && uContentW < w ? uContentW : 0;
			t->m_uContentHeight = uContentH && uContentH < h ? uContentH : 0;
			t->m_uStoredLevels = uStored;
			t->m_uTotalLevels = uTotal;
			t->m_strName = c_szName ? c_szName : "";
			t->m_uGpuBytes = uBytes;
			k.uGpuBytes += t->m_uGpuBytes;
			// A format the driver lacks is decoded by the layer to BGRA8: that is what it takes.
			const bgfx::Caps* c_pkCaps = bgfx::getCaps();
			if (c_pkCaps && (c_pkCaps->formats[f->iBgfxFormat] & BGFX_CAPS_FORMAT_TEXTURE_2D_EMULATED))
			{
				uint64_t qwDecoded = 0;
				// Four bytes per texel over each level; the sum is kept in 64 bits and capped when
				// stored.
				for (uint32_t i = 0; i < uTotal; ++i)
					qwDecoded += uint64_t(Side(w, i)) * Side(h, i) * 4;
				t->m_uEmulatedBytes = uint32_t(std::min<uint64_t>(qwDecoded, UINT32_MAX));
				k.uEmulatedBytes += t->m_uEmulatedBytes;
			}
			k.uTextures++;
			k.uUpdates += uTotal;
			// Counts the textures whose smaller levels were made by Fill rather than supplied.
			if (uStored < uTotal)
				k.uQueueTail++;
			return t;
		}

		// Takes the rounded sides, since those are what the layer is asked to create; a refusal is
		// logged and counted as an error.
		bool SideFits(uint32_t w, uint32_t h, const char* c_szName)
		{
			if (w <= State().uMaxTextureSize && h <= State().uMaxTextureSize)
				return true;
			TraceError("[BGFX] doku cok buyuk: %ux%u (%s)", w, h, c_szName && *c_szName ? c_szName : "?");
			MutableTextureCounters().uErrors++;
			return false;
		}
	}

	SBgfxTexture* CreateTextureFromMips(uint32_t dwFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, const void* c_pvData,
	                                    uint32_t uDataSize, uint32_t uSkipLevels, const char* c_szName, uint32_t uLevelPrefix)
	{
		if (!IsUsable() || !c_pvData)
			return nullptr;
		SPlan p;
		const int iResult = Measure(dwFormat, uWidth, uHeight, uLevels, uDataSize, uSkipLevels, uLevelPrefix, &p);
		// An unsuitable format or zero argument returns quietly, while data too short for even the
		// first level is logged and counted below.
		if (iResult == 1)
			return nullptr;
		if (iResult == 2)
		{
			MutableTextureCounters().uErrors++;
			TraceError("[BGFX] DDS verisi eksik: %ux%u (%s)", uWidth, uHeight, c_szName && *c_szName ? c_szName : "?");
			return nullptr;
		}
		if (!SideFits(p.uBaseW, p.uBaseH, c_szName))
			return nullptr;
		// Allocated only after the size check, because nothing here would release the block on an
		// early return; createTexture2D takes it over.
		const bgfx::Memory* c_pkMem = bgfx::alloc(uint32_t(p.qwBytes));
		Fill(p, static_cast<const uint8_t*>(c_pvData), uWidth, uHeight, c_pkMem->data);
		// The content size is that of the first used level before rounding, so the texture can
		// tell picture from padding.
		return MakeTexture(p.f, p.uBaseW, p.uBaseH, Side(uWidth, p.uSkip), Side(uHeight, p.uSkip), p.uStored, p.uTotal, c_pkMem, c_szName);
	}

	bool CreateCompressedTexture(uint32_t dwFormat, uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, const void* c_pvData,
	                             uint32_t uDataSize, uint32_t uSkipLevels, uint32_t uLevelPrefix, SCompressedImageData* pkOut)
	{
		// A record that already holds a block is refused, since overwriting its pointer would leak
		// that block.
		if (!pkOut || pkOut->pData || !c_pvData)
			return false;
		SPlan p;
		if (Measure(dwFormat, uWidth, uHeight, uLevels, uDataSize, uSkipLevels, uLevelPrefix, &p) != 0)
			return false;
		// The device limit belongs to the bridge state, which this function does not touch; a
		// fixed bound stands in until CreateTextureFromCompressedData checks the real one.
		if (p.uBaseW > 16384 || p.uBaseH > 16384 || p.qwBytes > UINT32_MAX)
			return false;
		// Must come from malloc: either FreeBlock or the record's destructor hands it to free.
		uint8_t* pBlock = static_cast<uint8_t*>(std::malloc(size_t(p.qwBytes)));
		if (!pBlock)
			return false;
		Fill(p, static_cast<const uint8_t*>(c_pvData), uWidth, uHeight, pBlock);
		pkOut->dwFormat = dwFormat;
		pkOut->uWidth = p.uBaseW;
		pkOut->uHeight = p.uBaseH;
		pkOut->uContentWidth = Side(uWidth, p.uSkip);
		pkOut->uContentHeight = Side(uHeight, p.uSkip);
		pkOut->uStoredLevels = p.uStored;
		pkOut->uTotalLevels = p.uTotal;
		pkOut->uDataSize = uint32_t(p.qwBytes);
		pkOut->pData = pBlock;
		return true;
	}

	SBgfxTexture* CreateTextureFromCompressedData(SCompressedImageData* pkData, const char* c_szName)
	{
		if (!IsUsable() || !pkData || !pkData->pData)
			return nullptr;
		const SBgfxTextureFormat* f = FindTextureFormat(pkData->dwFormat);
		// A refusal up to here leaves the block with the record, whose destructor then frees it.
		if (!f || !f->uBlockBytes || !SideFits(pkData->uWidth, pkData->uHeight, c_szName))
			return nullptr;
		// The layer frees the block with the C heap once it has uploaded it.
		const bgfx::Memory* c_pkMem = bgfx::makeRef(pkData->pData, pkData->uDataSize, FreeBlock, nullptr);
		// Ownership has passed to the layer, so the record must let go before anything else or the
		// block would be freed twice. It stays empty even if MakeTexture then fails, so the same
		// record cannot be tried again.
		pkData->pData = nullptr;
		return MakeTexture(f, pkData->uWidth, pkData->uHeight, pkData->uContentWidth, pkData->uContentHeight, pkData->uStoredLevels,
		                   pkData->uTotalLevels, c_pkMem, c_szName);
	}
}

// Frees a block that no texture took; after a handover the pointer is null and free does nothing.
SCompressedImageData::~SCompressedImageData() { std::free(pData); }
