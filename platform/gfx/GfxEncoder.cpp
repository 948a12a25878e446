// Draw recording: the encoder fills the current draw, submit appends it to the frame's list.
// Nothing here calls GL; the draws run in frame(). Transient memory comes from per-frame arenas.
#include "platform/gfx/GfxDevice.h"

#include <cstdio>
#include <cstring>

using gfx::g_pkDevice;

namespace
{
	// The recorder belongs to the device, so the setters, submit and the transient arenas all work
	// on the same current draw and the same arena counters. It reads g_pkDevice unchecked; the
	// free functions further down test it before they reach an encoder.
	gfx::SRecorder& Rec() { return g_pkDevice->m_kRec; }

	// The step need not be a power of two, because vertex strides such as 12 are passed: 100 goes
	// to 111 / 12 * 12 = 108. A step of 0 gives v back, so VbRoom can call this before it has
	// looked at the stride.
	uint32_t AlignUp(uint32_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

	// Floats in one element, which setUniform turns into the number of bytes it reads from the
	// caller. A Mat3 is nine packed floats without row padding.
	uint32_t UniformFloats(bgfx::UniformType::Enum e)
	{
		switch (e)
		{
		case bgfx::UniformType::Mat4: return 16;
		case bgfx::UniformType::Mat3: return 9;
		case bgfx::UniformType::Sampler: return 1;
		default: return 4;
		}
	}
	// Binds a static or dynamic index buffer of the table to the current draw; c_szWhat names
	// the kind in the error line.
	void BindIndexBuffer(const gfx::THandleTable<gfx::SBufferSlot>& c_rkTable, uint8_t byKind, const char* c_szWhat,
	                     uint16_t wHandle, uint32_t firstIndex, uint32_t numIndices)
	{
		gfx::SDraw& c = Rec().m_kCur;
		// A refused handle also drops the index buffer bound earlier, so the next draw cannot pick
		// up indices meant for another one. submit still accepts such a draw, as it insists on a
		// vertex buffer alone.
		if (!c_rkTable.IsLive(wHandle))
		{
			c.m_byIBKind = gfx::STREAM_NONE;
			return g_pkDevice->Error("setIndexBuffer: invalid or stale %s handle 0x%04x", c_szWhat, wHandle);
		}
		c.m_byIBKind = byKind;
		c.m_wIB = wHandle;
		// The index width is copied out of the slot now, so the recorded draw carries it by
		// itself.
		c.m_bIndex32 = c_rkTable[wHandle].m_bIndex32;
		c.m_uFirstIndex = firstIndex;
		c.m_uNumIndices = numIndices;
	}

	// The same for vertex buffers, with the optional layout override.
	void BindVertexBuffer(const gfx::THandleTable<gfx::SBufferSlot>& c_rkTable, uint8_t byKind, const char* c_szWhat,
	                      uint8_t stream, uint16_t wHandle, uint32_t startVertex, uint32_t numVertices,
	                      bgfx::VertexLayoutHandle layoutHandle)
	{
		gfx::CGfxDevice& d = *g_pkDevice;
		gfx::SDraw& c = Rec().m_kCur;
		// Other streams are turned away before anything is written, so the binding of stream 0
		// survives the call.
		if (stream != 0)
			return d.Error("setVertexBuffer: only stream 0 is supported");
		// Here the old binding is dropped, and submit then refuses the draw instead of drawing the
		// previous buffer.
		if (!c_rkTable.IsLive(wHandle))
		{
			c.m_byVBKind = gfx::STREAM_NONE;
			return d.Error("setVertexBuffer: invalid or stale %s handle 0x%04x", c_szWhat, wHandle);
		}
		// An invalid layout handle is allowed and means no override. A stale one returns before
		// the first write below, so the draw never holds a half-changed vertex binding.
		if (isValid(layoutHandle) && !d.m_kLayouts.IsLive(layoutHandle.idx))
			return d.Error("setVertexBuffer: invalid or stale layout handle 0x%04x", layoutHandle.idx);
		c.m_byVBKind = byKind;
		c.m_wVB = wHandle;
		c.m_wLayout = layoutHandle.idx;
		c.m_uStartVertex = startVertex;
		c.m_uNumVertices = numVertices;
	}
}

namespace bgfx
{
	void Encoder::setState(uint64_t state, uint32_t rgba)
	{
		// The whole state word is replaced; bits from an earlier call are not merged in.
		Rec().m_kCur.m_ulState = state;
		Rec().m_kCur.m_dwRGBA = rgba;
	}

	// Values go to the frame's uniform lists, not into the current draw, so discard does not undo
	// them. They take effect from the next draw that submit accepts; if a draw is refused, its
	// sets fall into the range of the following one.
	void Encoder::setUniform(UniformHandle handle, const void* value, uint16_t num)
	{
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!d.m_kUniforms.IsLive(handle.idx))
			return d.Error("setUniform: invalid or stale uniform handle 0x%04x", handle.idx);
		const gfx::SUniformSlot& u = d.m_kUniforms[handle.idx];
		// UINT16_MAX stands for all the elements the uniform was declared with.
		if (num == UINT16_MAX)
			num = u.m_wNum;
		if (num > u.m_wNum)
		{
			d.Error("setUniform: %u values for uniform \"%s\" declared with %u; the extra ones are dropped", num, u.m_szName, u.m_wNum);
			num = u.m_wNum;
		}
		if (!value || num == 0)
			return;
		// Two Mat4 elements make 16 * 4 * 2 = 128 bytes, and value must point to at least that
		// many.
		uint32_t uBytes = UniformFloats(u.m_eType) * 4u * num;
		gfx::SRecorder& r = Rec();
		// An offset is kept, not a pointer, because a later resize may move the bytes.
		uint32_t uOffset = uint32_t(r.m_vecUniformBytes.size());
		r.m_vecUniformBytes.resize(uOffset + uBytes);
		// The copy lets the caller reuse its memory as soon as the call returns.
		std::memcpy(&r.m_vecUniformBytes[uOffset], value, uBytes);
		r.m_vecUniformSets.push_back({handle.idx, num, uOffset});
	}

	void Encoder::setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags)
	{
		gfx::CGfxDevice& d = *g_pkDevice;
		if (stage >= gfx::kMaxStages)
			return d.Error("setTexture: stage %u beyond %u", stage, gfx::kMaxStages - 1);
		gfx::SDraw& c = Rec().m_kCur;
		// An invalid texture handle is the way to unbind a stage, not an error. For stage 3 it
		// clears bit 3 of the mask and leaves the array entries as they were.
		if (!isValid(handle))
		{
			c.m_wTexMask = uint16_t(c.m_wTexMask & ~(1u << stage));
			return;
		}
		if (!d.m_kTextures.IsLive(handle.idx))
			return d.Error("setTexture: invalid or stale texture handle 0x%04x at stage %u", handle.idx, stage);
		if (isValid(sampler) && !d.m_kUniforms.IsLive(sampler.idx))
			return d.Error("setTexture: invalid or stale sampler uniform 0x%04x", sampler.idx);
		// The three arrays have no initial values in SDraw, so the mask bit is what tells a
		// written entry from garbage. Both handle checks come first, so a refused call leaves the
		// stage's earlier binding in place.
		c.m_wTexMask = uint16_t(c.m_wTexMask | (1u << stage));
		c.m_awTex[stage] = handle.idx;
		c.m_awSampler[stage] = sampler.idx;
		c.m_adwTexFlags[stage] = flags;
	}

	void Encoder::setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
	{
		BindIndexBuffer(g_pkDevice->m_kIBs, gfx::STREAM_STATIC, "index buffer", handle.idx, firstIndex, numIndices);
	}

	void Encoder::setIndexBuffer(DynamicIndexBufferHandle handle, uint32_t firstIndex, uint32_t numIndices)
	{
		BindIndexBuffer(g_pkDevice->m_kDIBs, gfx::STREAM_DYNAMIC, "dynamic index buffer", handle.idx, firstIndex, numIndices);
	}

	void Encoder::setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t numIndices)
	{
		gfx::SDraw& c = Rec().m_kCur;
		if (!tib || !isValid(tib->handle))
		{
			c.m_byIBKind = gfx::STREAM_NONE;
			return g_pkDevice->Error("setIndexBuffer: empty transient index buffer");
		}
		uint32_t uSize = tib->isIndex16 ? 2 : 4;
		uint32_t uCount = tib->size / uSize;
		// The start is clamped before the count, or uCount - firstIndex below would wrap round to
		// a huge number.
		if (firstIndex > uCount)
			firstIndex = uCount;
		c.m_byIBKind = gfx::STREAM_TRANSIENT;
		c.m_bIndex32 = !tib->isIndex16;
		// tib->startIndex counts from the start of the arena, so the sum is absolute, as SDraw
		// expects.
		c.m_uFirstIndex = tib->startIndex + firstIndex;
		// With 24 bytes of 16-bit indices uCount is 12; a firstIndex of 4 and numIndices of
		// UINT32_MAX give 8.
		c.m_uNumIndices = numIndices < uCount - firstIndex ? numIndices : uCount - firstIndex;
	}

	void Encoder::setVertexBuffer(uint8_t stream, VertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
	                              VertexLayoutHandle layoutHandle)
	{
		BindVertexBuffer(g_pkDevice->m_kVBs, gfx::STREAM_STATIC, "vertex buffer", stream, handle.idx, startVertex, numVertices, layoutHandle);
	}

	void Encoder::setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle handle, uint32_t startVertex, uint32_t numVertices,
	                              VertexLayoutHandle layoutHandle)
	{
		BindVertexBuffer(g_pkDevice->m_kDVBs, gfx::STREAM_DYNAMIC, "dynamic vertex buffer", stream, handle.idx, startVertex, numVertices, layoutHandle);
	}

	void Encoder::setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t numVertices,
	                              VertexLayoutHandle layoutHandle)
	{
		gfx::CGfxDevice& d = *g_pkDevice;
		gfx::SDraw& c = Rec().m_kCur;
		if (stream != 0)
			return d.Error("setVertexBuffer: only stream 0 is supported");
		// The stride test also guards the division below.
		if (!tvb || !isValid(tvb->handle) || tvb->stride == 0)
		{
			c.m_byVBKind = gfx::STREAM_NONE;
			return d.Error("setVertexBuffer: empty transient vertex buffer");
		}
		uint32_t uCount = tvb->size / tvb->stride;
		// Clamped first for the same reason as in the index version: the subtraction below must
		// not wrap.
		if (startVertex > uCount)
			startVertex = uCount;
		c.m_byVBKind = gfx::STREAM_TRANSIENT;
		// An explicit layout wins over the one registered when the memory was allocated.
		c.m_wLayout = isValid(layoutHandle) ? layoutHandle.idx : tvb->layoutHandle.idx;
		c.m_uStartVertex = tvb->startVertex + startVertex;
		c.m_uNumVertices = numVertices < uCount - startVertex ? numVertices : uCount - startVertex;
	}

	void Encoder::setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num)
	{
		gfx::SDraw& c = Rec().m_kCur;
		// Empty instance data quietly turns instancing off for the current draw; no error is
		// reported.
		if (!idb || idb->num == 0 || idb->stride == 0)
		{
			c.m_uInstNum = 0;
			return;
		}
		if (start > idb->num)
			start = idb->num;
		// This offset is in bytes, unlike the start vertex: data at 160 with stride 32 and start 2
		// gives 224.
		c.m_uInstOffset = idb->offset + start * idb->stride;
		c.m_uInstNum = num < idb->num - start ? num : idb->num - start;
		c.m_wInstStride = idb->stride;
	}

	void Encoder::setScissor(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
	{
		uint16_t* s = Rec().m_kCur.m_awScissor;
		s[0] = x; s[1] = y; s[2] = width; s[3] = height;
	}

	void Encoder::touch(ViewId id)
	{
		// The qualified name is needed: a bare touch would find this member and call itself
		// without end.
		bgfx::touch(id);
	}

	// The unnamed third parameter, the depth, has no effect on the recorded draw. Whether the draw
	// is accepted or refused, control reaches discard, so state from a bad draw does not leak into
	// the next one.
	void Encoder::submit(ViewId id, ProgramHandle program, uint32_t, uint8_t flags)
	{
		gfx::CGfxDevice& d = *g_pkDevice;
		gfx::SRecorder& r = Rec();
		if (id >= gfx::kViewCount)
		{
			d.Error("submit: view %u beyond 255", id);
		}
		else if (!d.m_kPrograms.IsLive(program.idx))
		{
			d.Error("submit: invalid or stale program handle 0x%04x", program.idx);
		}
		else if (r.m_kCur.m_byVBKind == gfx::STREAM_NONE)
		{
			d.Error("submit: no vertex buffer set for view %u", id);
		}
		else
		{
			r.m_kCur.m_wView = id;
			r.m_kCur.m_wProgram = program.idx;
			// Marks where this draw's uniform sets end. If the previous draw ended at 5 and three
			// sets followed, this is 8 and the draw owns sets 5 to 7.
			r.m_kCur.m_uUniformEnd = uint32_t(r.m_vecUniformSets.size());
			// A copy is stored, so whatever the flags leave in m_kCur carries over to the next
			// draw.
			r.m_vecDraws.push_back(r.m_kCur);
		}
		discard(flags);
	}

	// Resets just the groups named in flags; a flag left out keeps that part for the next submit.
	void Encoder::discard(uint8_t flags)
	{
		gfx::SDraw& c = Rec().m_kCur;
		if (flags & BGFX_DISCARD_STATE)
		{
			c.m_ulState = BGFX_STATE_DEFAULT;
			c.m_dwRGBA = 0;
			// The scissor has no flag of its own and goes with the state.
			c.m_awScissor[0] = c.m_awScissor[1] = c.m_awScissor[2] = c.m_awScissor[3] = 0;
		}
		if (flags & BGFX_DISCARD_BINDINGS)
			c.m_wTexMask = 0;
		if (flags & BGFX_DISCARD_INDEX_BUFFER)
			c.m_byIBKind = gfx::STREAM_NONE;
		if (flags & BGFX_DISCARD_VERTEX_STREAMS)
		{
			// The layout is cleared along with the stream, since an override belongs to the buffer
			// it was set with.
			c.m_byVBKind = gfx::STREAM_NONE;
			c.m_wLayout = gfx::kInvalid;
		}
		if (flags & BGFX_DISCARD_INSTANCE_DATA)
			c.m_uInstNum = 0;
	}

	// ---- the default encoder ------------------------------------------------------------------
#define K4_GFX_ENCODER(call) do { K4_GFX_CHECK_INIT(); bgfx::begin()->call; } while (0)
	// The check is a macro, so the message on standard error carries the name of the public
	// function through __func__, and its return leaves that function before begin() is called.
	void setState(uint64_t state, uint32_t rgba) { K4_GFX_ENCODER(setState(state, rgba)); }
	void setUniform(UniformHandle handle, const void* value, uint16_t num) { K4_GFX_ENCODER(setUniform(handle, value, num)); }
	void setTexture(uint8_t stage, UniformHandle sampler, TextureHandle handle, uint32_t flags) { K4_GFX_ENCODER(setTexture(stage, sampler, handle, flags)); }
	void setIndexBuffer(IndexBufferHandle h, uint32_t first, uint32_t num) { K4_GFX_ENCODER(setIndexBuffer(h, first, num)); }
	void setIndexBuffer(DynamicIndexBufferHandle h, uint32_t first, uint32_t num) { K4_GFX_ENCODER(setIndexBuffer(h, first, num)); }
	void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t first, uint32_t num) { K4_GFX_ENCODER(setIndexBuffer(tib, first, num)); }
	void setVertexBuffer(uint8_t stream, VertexBufferHandle h, uint32_t start, uint32_t num, VertexLayoutHandle l) { K4_GFX_ENCODER(setVertexBuffer(stream, h, start, num, l)); }
	void setVertexBuffer(uint8_t stream, DynamicVertexBufferHandle h, uint32_t start, uint32_t num, VertexLayoutHandle l) { K4_GFX_ENCODER(setVertexBuffer(stream, h, start, num, l)); }
	void setVertexBuffer(uint8_t stream, const TransientVertexBuffer* tvb, uint32_t start, uint32_t num, VertexLayoutHandle l) { K4_GFX_ENCODER(setVertexBuffer(stream, tvb, start, num, l)); }
	void setInstanceDataBuffer(const InstanceDataBuffer* idb, uint32_t start, uint32_t num) { K4_GFX_ENCODER(setInstanceDataBuffer(idb, start, num)); }
	void setScissor(uint16_t x, uint16_t y, uint16_t w, uint16_t h) { K4_GFX_ENCODER(setScissor(x, y, w, h)); }
	void submit(ViewId id, ProgramHandle program, uint32_t depth, uint8_t flags) { K4_GFX_ENCODER(submit(id, program, depth, flags)); }
	void discard(uint8_t flags) { K4_GFX_ENCODER(discard(flags)); }
#undef K4_GFX_ENCODER

	// ---- transient arenas ---------------------------------------------------------------------
	namespace
	{
		// Whole elements of uStride bytes that still fit once the start is aligned. With 1000
		// bytes, 100 used and stride 12, the start is 108 and 892 / 12 gives 74. A zero stride
		// gives 0 without reaching the division.
		uint32_t VbRoom(uint32_t uStride)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			uint32_t uStart = AlignUp(d.m_kRec.m_uTvbUsed, uStride);
			uint32_t uSize = uint32_t(d.m_vecTvb.size());
			return uStart >= uSize || uStride == 0 ? 0 : (uSize - uStart) / uStride;
		}

		uint32_t IbRoom(uint32_t uIndexSize)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			// The start is aligned to 4 for both index sizes, so 16-bit and 32-bit allocations can
			// follow each other in one arena.
			uint32_t uStart = AlignUp(d.m_kRec.m_uTibUsed, 4);
			uint32_t uSize = uint32_t(d.m_vecTib.size());
			return uStart >= uSize ? 0 : (uSize - uStart) / uIndexSize;
		}
	}

	uint32_t getAvailTransientVertexBuffer(uint32_t num, const VertexLayout& layout)
	{
		K4_GFX_CHECK_INIT(0);
		uint32_t uRoom = VbRoom(layout.getStride());
		// Nothing is reserved; a later allocation can use up the room reported here.
		return num < uRoom ? num : uRoom;
	}

	uint32_t getAvailTransientIndexBuffer(uint32_t num, bool index32)
	{
		K4_GFX_CHECK_INIT(0);
		uint32_t uRoom = IbRoom(index32 ? 4 : 2);
		return num < uRoom ? num : uRoom;
	}

	uint32_t getAvailInstanceDataBuffer(uint32_t num, uint16_t stride)
	{
		K4_GFX_CHECK_INIT(0);
		// Instance data comes out of the vertex arena, with its stride rounded up to 16, so a
		// stride of 20 is counted as 32.
		uint32_t uRoom = VbRoom(AlignUp(stride, 16));
		return num < uRoom ? num : uRoom;
	}

	void allocTransientVertexBuffer(TransientVertexBuffer* tvb, uint32_t num, const VertexLayout& layout)
	{
		K4_GFX_CHECK_INIT();
		if (!tvb)
			return;
		*tvb = TransientVertexBuffer{nullptr, 0, 0, layout.getStride(), BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
		// The caller's struct has been emptied by now, so on each error return below data is null
		// and the handle invalid, which setVertexBuffer refuses.
		gfx::CGfxDevice& d = *g_pkDevice;
		uint32_t uStride = layout.getStride();
		if (uStride == 0 || num == 0)
			return d.Error("allocTransientVertexBuffer: empty layout or no vertices");
		if (num > VbRoom(uStride))
			return d.Error("allocTransientVertexBuffer: %u vertices of %u bytes overrun the transient arena (room for %u)", num, uStride, VbRoom(uStride));
		// Aligning to the stride itself makes the byte offset a whole vertex number: 100 used with
		// stride 12 starts at 108, which is vertex 9.
		uint32_t uStart = AlignUp(d.m_kRec.m_uTvbUsed, uStride);
		std::memset(&d.m_vecTvb[d.m_kRec.m_uTvbUsed], 0, uStart - d.m_kRec.m_uTvbUsed);	// the alignment gap is uploaded too
		tvb->data = &d.m_vecTvb[uStart];
		// This cannot overflow, as num was held to the room left in the arena.
		tvb->size = num * uStride;
		tvb->startVertex = uStart / uStride;
		tvb->handle.idx = 0;	// the frame's transient buffer
		tvb->layoutHandle.idx = d.LayoutFor(layout);
		// The arena moves on after the last check, so a refused request uses no space.
		d.m_kRec.m_uTvbUsed = uStart + tvb->size;
	}

	void allocTransientIndexBuffer(TransientIndexBuffer* tib, uint32_t num, bool index32)
	{
		K4_GFX_CHECK_INIT();
		if (!tib)
			return;
		*tib = TransientIndexBuffer{nullptr, 0, 0, BGFX_INVALID_HANDLE, !index32};
		gfx::CGfxDevice& d = *g_pkDevice;
		uint32_t uIndexSize = index32 ? 4 : 2;
		if (num == 0)
			return d.Error("allocTransientIndexBuffer: no indices");
		if (num > IbRoom(uIndexSize))
			return d.Error("allocTransientIndexBuffer: %u indices overrun the transient arena (room for %u)", num, IbRoom(uIndexSize));
		uint32_t uStart = AlignUp(d.m_kRec.m_uTibUsed, 4);
		std::memset(&d.m_vecTib[d.m_kRec.m_uTibUsed], 0, uStart - d.m_kRec.m_uTibUsed);
		tib->data = &d.m_vecTib[uStart];
		tib->size = num * uIndexSize;
		// With 6 bytes used the start is 8: index 4 for 16-bit indices, index 2 for 32-bit ones.
		tib->startIndex = uStart / uIndexSize;
		tib->handle.idx = 0;
		d.m_kRec.m_uTibUsed = uStart + tib->size;
	}

	void allocInstanceDataBuffer(InstanceDataBuffer* idb, uint32_t num, uint16_t stride)
	{
		K4_GFX_CHECK_INIT();
		if (!idb)
			return;
		*idb = InstanceDataBuffer{nullptr, 0, 0, 0, stride, BGFX_INVALID_HANDLE};
		gfx::CGfxDevice& d = *g_pkDevice;
		uint32_t uStride = AlignUp(stride, 16);
		// The limit applies to the rounded stride: 70 becomes 80 and passes, 81 becomes 96 and is
		// refused.
		if (uStride == 0 || uStride > 16 * gfx::kMaxInstAttrs || num == 0)
			return d.Error("allocInstanceDataBuffer: stride %u must be 16 to 80 bytes, with at least one instance", stride);
		if (num > VbRoom(uStride))
			return d.Error("allocInstanceDataBuffer: %u instances of %u bytes overrun the transient arena (room for %u)", num, uStride, VbRoom(uStride));
		uint32_t uStart = AlignUp(d.m_kRec.m_uTvbUsed, uStride);
		std::memset(&d.m_vecTvb[d.m_kRec.m_uTvbUsed], 0, uStart - d.m_kRec.m_uTvbUsed);
		idb->data = &d.m_vecTvb[uStart];
		idb->size = num * uStride;
		// Kept in bytes, as setInstanceDataBuffer adds start * stride to it.
		idb->offset = uStart;
		idb->num = num;
		// The rounded stride goes back to the caller, who must step by it when filling data:
		// asking for 20 means writing an instance every 32 bytes.
		idb->stride = uint16_t(uStride);
		idb->handle.idx = 0;
		d.m_kRec.m_uTvbUsed = uStart + idb->size;
	}

	bool allocTransientBuffers(TransientVertexBuffer* tvb, const VertexLayout& layout, uint32_t numVertices,
	                           TransientIndexBuffer* tib, uint32_t numIndices, bool index32)
	{
		K4_GFX_CHECK_INIT(false);
		// Both arenas are checked before either is touched, so a shortage in one does not use up
		// space in the other. They are separate, so the vertex allocation cannot shrink the index
		// room just checked.
		if (getAvailTransientVertexBuffer(numVertices, layout) != numVertices || getAvailTransientIndexBuffer(numIndices, index32) != numIndices)
			return false;
		allocTransientVertexBuffer(tvb, numVertices, layout);
		allocTransientIndexBuffer(tib, numIndices, index32);
		return true;
	}
}
