// Resources: vertex layouts, buffers, shaders and programs, uniforms, textures and frame buffers.
// Handles are handed out at once under the device lock; the renderer builds the object on the
// owning thread, at once when called there, else from the queue at the next frame() or
// owning-thread call. Destruction is carried out after the frame that may still use the object has run.
#include "platform/gfx/GfxDevice.h"

#include <cstdio>
#include <cstring>

using gfx::g_pkDevice;
using gfx::kInvalid;

namespace gfx
{
	uint32_t BlockBytes(bgfx::TextureFormat::Enum e)
	{
		using TF = bgfx::TextureFormat;
		// The 16 is the fallback for all other formats, so the result means something only after
		// IsCompressed has said yes.
		return (e == TF::BC1 || e == TF::ETC2) ? 8 : 16;
	}

	// Both tests rest on the order of the enum: compressed formats stand before Unknown, and depth
	// formats between UnknownDepth and Count. The two markers themselves belong to neither group.
	bool IsCompressed(bgfx::TextureFormat::Enum e) { return e < bgfx::TextureFormat::Unknown; }
	bool IsDepth(bgfx::TextureFormat::Enum e) { return e > bgfx::TextureFormat::UnknownDepth && e < bgfx::TextureFormat::Count; }

	uint32_t BitsPerPixel(bgfx::TextureFormat::Enum e)
	{
		using TF = bgfx::TextureFormat;
		switch (e)
		{
		case TF::A8: case TF::R8: return 8;
		case TF::B5G6R5: case TF::BGR5A1: case TF::BGRA4: case TF::D16: return 16;
		// D24 counts as 32 bits because the GL renderer uploads it as GL_UNSIGNED_INT. Compressed
		// formats fall through to 0, so their sizes must be worked out from BlockBytes.
		case TF::BGRA8: case TF::RGBA8: case TF::D24: case TF::D24S8: case TF::D32F: return 32;
		case TF::RGBA16F: return 64;
		case TF::RGBA32F: return 128;
		default: return 0;
		}
	}

	uint32_t LevelBytes(bgfx::TextureFormat::Enum e, uint32_t w, uint32_t h)
	{
		// Partial blocks count as whole ones. A 5x5 level takes 2 * 2 * 8 = 32 bytes in BC1 and 5
		// * 5 * 32 / 8 = 100 bytes in RGBA8.
		if (IsCompressed(e))
			return ((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(e);
		return w * h * BitsPerPixel(e) / 8;
	}

	// Gives the shared handle of a layout, making it on first use. The hash alone stands for the
	// layout: it is the key of the map and of the thread's last answer. These handles are separate
	// from those createVertexLayout gives out, so destroying one of the latter does not affect a
	// shared one.
	uint16_t CGfxDevice::LayoutFor(const bgfx::VertexLayout& kLayout)
	{
		// A frame's transient draws mostly share one or two layouts, and a shared layout lives as
		// long as its device: each recording thread keeps its last answer, so the table's lock is
		// taken only when the layout changes.
		struct SLast
		{
			uint64_t uGeneration;
			uint32_t uHash;
			uint16_t wHandle;
		};
		thread_local SLast s_kLast{0, 0, kInvalid};
		// The generation ties the remembered answer to one device. The thread outlives a device,
		// and a handle kept from an earlier one would mean nothing in the next one's table.
		if (s_kLast.uGeneration == m_uGeneration && s_kLast.uHash == kLayout.m_hash)
			return s_kLast.wHandle;
		std::lock_guard<std::mutex> kLock(m_kMutex);
		uint16_t h;
		auto it = m_mapLayoutByHash.find(kLayout.m_hash);
		if (it != m_mapLayoutByHash.end())
			h = it->second;
		else
		{
			h = m_kLayouts.Alloc();
			if (h == kInvalid)
				return h;
			m_kLayouts[h].m_kLayout = kLayout;
			m_kLayouts.Publish(h);
			m_mapLayoutByHash[kLayout.m_hash] = h;
		}
		s_kLast = {m_uGeneration, kLayout.m_hash, h};
		return h;
	}
}

namespace bgfx
{
	// ---- vertex layouts ---------------------------------------------------------------------------
	VertexLayoutHandle createVertexLayout(const VertexLayout& layout)
	{
		K4_GFX_CHECK_INIT(VertexLayoutHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (layout.getStride() == 0)
		{
			d.Error("createVertexLayout: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		uint16_t h = d.m_kLayouts.Alloc();
		if (h == kInvalid)
		{
			d.Error("createVertexLayout: no layout handles left");
			return BGFX_INVALID_HANDLE;
		}
		d.m_kLayouts[h].m_kLayout = layout;
		d.m_kLayouts.Publish(h);
		return {h};
	}

	void destroy(VertexLayoutHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		if (!d.m_kLayouts.IsLive(handle.idx))
			return d.Error("destroy: invalid or stale vertex layout handle 0x%04x", handle.idx);
		// Kill makes the handle stale at once, while Free, which lets the slot be used again,
		// waits. The other resources here are destroyed by the same pair: later calls with the
		// handle are refused, but commands recorded earlier can still find the slot's contents.
		d.m_kLayouts.Kill(handle.idx);
		// Layouts hold no GL object; the slot is reused after the frames that may name it.
		uint16_t h = handle.idx;
		// The lock is held here, so the step is queued rather than run: the deferred part locks
		// m_kMutex itself, and one thread must not lock a std::mutex twice.
		d.m_vecQueue.push_back([h] {
			g_pkDevice->DeferDelete([h] { std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex); g_pkDevice->m_kLayouts.Free(h); });
		});
	}

	// ---- buffers ----------------------------------------------------------------------------------
	namespace
	{
		using gfx::EBufferKind;
		constexpr EBufferKind VB = gfx::BUFFER_VERTEX, IB = gfx::BUFFER_INDEX, DVB = gfx::BUFFER_DYNAMIC_VERTEX, DIB = gfx::BUFFER_DYNAMIC_INDEX;

		gfx::THandleTable<gfx::SBufferSlot>& Table(EBufferKind e) { return g_pkDevice->Buffers(e); }

		const char* KindName(EBufferKind e)
		{
			static const char* const s_asz[] = {"vertex buffer", "index buffer", "dynamic vertex buffer", "dynamic index buffer"};
			return s_asz[e];
		}

		// Creates a buffer of uSize bytes, filled from pkMem when given. kInvalid on refusal.
		uint16_t CreateBuffer(EBufferKind e, uint32_t uSize, const Memory* pkMem, const VertexLayout* pkLayout, bool bIndex32)
		{
			// Takes over pkMem: each refusal releases it, and on success the step passed to Run
			// does so after the renderer has read it. Releasing it earlier would leave the
			// renderer with freed data when the step runs later on the owning thread.
			gfx::CGfxDevice& d = *g_pkDevice;
			if (uSize == 0)
			{
				gfx::ReleaseMemory(pkMem);
				d.Error("create %s: no data", KindName(e));
				return kInvalid;
			}
			uint16_t h;
			{
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				h = Table(e).Alloc();
				if (h == kInvalid)
				{
					gfx::ReleaseMemory(pkMem);
					d.Error("create %s: no handles left", KindName(e));
					return kInvalid;
				}
				gfx::SBufferSlot& b = Table(e)[h];
				b.m_uSize = uSize;
				b.m_bIndex32 = bIndex32;
				if (pkLayout)
					b.m_kLayout = *pkLayout;
				// Publish comes after the fields are set, because calls such as UpdateBuffer test
				// IsLive and read the slot without taking the lock.
				Table(e).Publish(h);
			}
			d.Run([e, h, uSize, pkMem] {
				g_pkDevice->m_pkRenderer->CreateBuffer(e, h, uSize, pkMem);
				gfx::ReleaseMemory(pkMem);
			});
			return h;
		}

		void UpdateBuffer(EBufferKind e, uint16_t h, uint32_t uOffset, const Memory* pkMem)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			if (!pkMem)
				return d.Error("update %s: no data", KindName(e));
			if (!Table(e).IsLive(h))
			{
				gfx::ReleaseMemory(pkMem);
				return d.Error("update %s: invalid or stale handle 0x%04x", KindName(e), h);
			}
			uint32_t uSize = Table(e)[h].m_uSize;
			// The sum is made in 64 bits, as it can wrap in 32: an offset of 0xFFFFFFF0 plus 0x20
			// bytes would come out as 0x10 and pass.
			if (uint64_t(uOffset) + pkMem->size > uSize)
			{
				d.Error("update %s: %u bytes at %u overrun its %u bytes; refused", KindName(e), pkMem->size, uOffset, uSize);
				gfx::ReleaseMemory(pkMem);
				return;
			}
			d.Run([e, h, uOffset, pkMem] {
				g_pkDevice->m_pkRenderer->UpdateBuffer(e, h, uOffset, pkMem);
				gfx::ReleaseMemory(pkMem);
			});
		}

		void DestroyBuffer(EBufferKind e, uint16_t h)
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			{
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				if (!Table(e).IsLive(h))
					return d.Error("destroy %s: invalid or stale handle 0x%04x", KindName(e), h);
				Table(e).Kill(h);
			}
			d.Run([e, h] {
				// The GL object is deleted before Free hands the slot back. In the other order
				// another thread could take the slot first, and this step would then delete the
				// new owner's object.
				g_pkDevice->DeferDelete([e, h] {
					g_pkDevice->m_pkRenderer->DestroyBuffer(e, h);
					std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
					Table(e).Free(h);
				});
			});
		}
	}

	IndexBufferHandle createIndexBuffer(const Memory* mem, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(IndexBufferHandle BGFX_INVALID_HANDLE);
		// A missing mem becomes size 0, which CreateBuffer refuses with an error, so it needs no
		// test of its own here.
		return {CreateBuffer(IB, mem ? mem->size : 0, mem, nullptr, (flags & BGFX_BUFFER_INDEX32) != 0)};
	}

	VertexBufferHandle createVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(VertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			gfx::ReleaseMemory(mem);
			g_pkDevice->Error("createVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(VB, mem ? mem->size : 0, mem, &layout, false)};
	}

	DynamicIndexBufferHandle createDynamicIndexBuffer(uint32_t num, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(DynamicIndexBufferHandle BGFX_INVALID_HANDLE);
		bool b32 = (flags & BGFX_BUFFER_INDEX32) != 0;
		return {CreateBuffer(DIB, num * (b32 ? 4u : 2u), nullptr, nullptr, b32)};
	}

	DynamicIndexBufferHandle createDynamicIndexBuffer(const Memory* mem, uint16_t flags)
	{
		K4_GFX_CHECK_INIT(DynamicIndexBufferHandle BGFX_INVALID_HANDLE);
		return {CreateBuffer(DIB, mem ? mem->size : 0, mem, nullptr, (flags & BGFX_BUFFER_INDEX32) != 0)};
	}

	void update(DynamicIndexBufferHandle handle, uint32_t startIndex, const Memory* mem)
	{
		K4_GFX_CHECK_INIT();
		// startIndex counts indices while UpdateBuffer wants bytes: index 30 is offset 60 with
		// 16-bit indices and 120 with 32-bit ones. For a stale handle the size falls back to 2,
		// which has no effect as UpdateBuffer refuses the handle.
		uint32_t uIndexSize = g_pkDevice->m_kDIBs.IsLive(handle.idx) && g_pkDevice->m_kDIBs[handle.idx].m_bIndex32 ? 4 : 2;
		UpdateBuffer(DIB, handle.idx, startIndex * uIndexSize, mem);
	}

	DynamicVertexBufferHandle createDynamicVertexBuffer(uint32_t num, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(DynamicVertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			g_pkDevice->Error("createDynamicVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(DVB, num * layout.getStride(), nullptr, &layout, false)};
	}

	DynamicVertexBufferHandle createDynamicVertexBuffer(const Memory* mem, const VertexLayout& layout, uint16_t)
	{
		K4_GFX_CHECK_INIT(DynamicVertexBufferHandle BGFX_INVALID_HANDLE);
		if (layout.getStride() == 0)
		{
			gfx::ReleaseMemory(mem);
			g_pkDevice->Error("createDynamicVertexBuffer: empty layout");
			return BGFX_INVALID_HANDLE;
		}
		return {CreateBuffer(DVB, mem ? mem->size : 0, mem, &layout, false)};
	}

	void update(DynamicVertexBufferHandle handle, uint32_t startVertex, const Memory* mem)
	{
		K4_GFX_CHECK_INIT();
		// A stale handle gives stride 0 and so offset 0; UpdateBuffer then reports the handle and
		// releases mem, which keeps that error in one place.
		uint32_t uStride = g_pkDevice->m_kDVBs.IsLive(handle.idx) ? g_pkDevice->m_kDVBs[handle.idx].m_kLayout.getStride() : 0;
		UpdateBuffer(DVB, handle.idx, startVertex * uStride, mem);
	}

	void destroy(IndexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(IB, handle.idx); }
	void destroy(VertexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(VB, handle.idx); }
	void destroy(DynamicIndexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(DIB, handle.idx); }
	void destroy(DynamicVertexBufferHandle handle) { K4_GFX_CHECK_INIT(); DestroyBuffer(DVB, handle.idx); }

	// ---- shaders and programs -----------------------------------------------------------------
	ShaderHandle createShader(const Memory* mem)
	{
		K4_GFX_CHECK_INIT(ShaderHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!mem || mem->size == 0)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createShader: no shader text");
			return BGFX_INVALID_HANDLE;
		}
		// The text is copied, so mem can be released at once and need not last until the compile,
		// which happens when a program is first built from the shader.
		std::string strText(reinterpret_cast<const char*>(mem->data), mem->size);
		gfx::ReleaseMemory(mem);
		// Text may arrive with its terminating zero or with padding, and is cut at the first zero
		// byte. Otherwise the wrapper that Compile appends to a vertex shader would land behind
		// the zero, where GL stops reading.
		if (strText.find('\0') != std::string::npos)
			strText.resize(strText.find('\0'));
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		uint16_t h = d.m_kShaders.Alloc();
		if (h == kInvalid)
		{
			d.Error("createShader: no shader handles left");
			return BGFX_INVALID_HANDLE;
		}
		d.m_kShaders[h].m_strSource = std::move(strText);
		d.m_kShaders[h].m_strName = "?";
		d.m_kShaders.Publish(h);
		return {h};
	}

	void setName(ShaderHandle handle, const char* name, int32_t len)
	{
		K4_GFX_CHECK_INIT();
		std::lock_guard<std::mutex> kLock(g_pkDevice->m_kMutex);
		if (g_pkDevice->m_kShaders.IsLive(handle.idx) && name)
			g_pkDevice->m_kShaders[handle.idx].m_strName.assign(name, len == INT32_MAX ? std::strlen(name) : size_t(len));
	}

	namespace
	{
		// Caller holds the lock. Frees the shader once it is destroyed and no program uses it.
		void ReleaseShaderLocked(uint16_t h)
		{
			gfx::SShaderSlot& s = g_pkDevice->m_kShaders[h];
			// Both conditions are needed: a shader destroyed while programs use it waits for the
			// last of them, and one that has lost its last program stays until destroy is called
			// for it.
			if (--s.m_iRefs > 0 || !s.m_bDestroyed)
				return;
			g_pkDevice->m_vecQueue.push_back([h] {
				g_pkDevice->DeferDelete([h] {
					g_pkDevice->m_pkRenderer->DestroyShader(h);
					std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
					g_pkDevice->m_kShaders.Free(h);
				});
			});
		}
	}

	void destroy(ShaderHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kShaders.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale shader handle 0x%04x", handle.idx);
			d.m_kShaders.Kill(handle.idx);
			d.m_kShaders[handle.idx].m_bDestroyed = true;
			// ReleaseShaderLocked takes one reference off before it tests, so one is added here to
			// balance it. A count of 0 goes to 1 and back to 0, and the shader is freed; a count
			// of 2 ends at 2, and the last program to go frees it.
			++d.m_kShaders[handle.idx].m_iRefs;
			ReleaseShaderLocked(handle.idx);
		}
		if (d.IsOwnerThread())
			d.DrainQueue();
	}

	ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
	{
		K4_GFX_CHECK_INIT(ProgramHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kShaders.IsLive(vsh.idx) || !d.m_kShaders.IsLive(fsh.idx))
			{
				d.Error("createProgram: invalid or stale shader handle (0x%04x, 0x%04x)", vsh.idx, fsh.idx);
				return BGFX_INVALID_HANDLE;
			}
			h = d.m_kPrograms.Alloc();
			if (h == kInvalid)
			{
				d.Error("createProgram: no program handles left");
				return BGFX_INVALID_HANDLE;
			}
			gfx::SProgramSlot& p = d.m_kPrograms[h];
			p.m_wVS = vsh.idx;
			p.m_wFS = fsh.idx;
			p.m_bDestroyShaders = destroyShaders;
			// Counted under the same lock as the IsLive tests, so neither shader can be destroyed
			// and freed in between. A program that uses one shader for both stages counts it twice
			// and gives back two references when it goes.
			++d.m_kShaders[vsh.idx].m_iRefs;
			++d.m_kShaders[fsh.idx].m_iRefs;
			d.m_kPrograms.Publish(h);
		}
		// On the owning thread a failed build can be answered with an invalid handle. Elsewhere
		// the handle is returned without waiting for the result, so a failure shows up only as an
		// error report.
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			if (!d.m_pkRenderer->CreateProgram(h))
			{
				// A failed build is undone at once. The caller has not been given the handle, so
				// the slot is freed without deferral. The shaders' counts go back to what they
				// were, and the shaders stay with the caller even when destroyShaders is set.
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				d.m_kPrograms.Kill(h);
				ReleaseShaderLocked(vsh.idx);
				ReleaseShaderLocked(fsh.idx);
				d.m_kPrograms.Free(h);
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([h] { g_pkDevice->m_pkRenderer->CreateProgram(h); });
		if (destroyShaders)
		{
			// The program's own references keep the shaders until it goes, so these calls only
			// mark them as destroyed. One handle given for both stages must be destroyed once, as
			// a second call would report it as stale.
			destroy(vsh);
			if (fsh.idx != vsh.idx)
				destroy(fsh);
		}
		return {h};
	}

	void destroy(ProgramHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kPrograms.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale program handle 0x%04x", handle.idx);
			d.m_kPrograms.Kill(handle.idx);
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			// The program's references are given back only after its GL object is gone, and that
			// may in turn queue the deletion of the shaders. Both shader handles are read from the
			// slot before Free, after which it may belong to another program.
			g_pkDevice->DeferDelete([h] {
				g_pkDevice->m_pkRenderer->DestroyProgram(h);
				gfx::SProgramSlot& p = g_pkDevice->m_kPrograms[h];
				std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex);
				ReleaseShaderLocked(p.m_wVS);
				ReleaseShaderLocked(p.m_wFS);
				g_pkDevice->m_kPrograms.Free(h);
			});
		});
	}

	// ---- uniforms -----------------------------------------------------------------------------
	UniformHandle createUniform(const char* name, UniformType::Enum type, uint16_t num)
	{
		K4_GFX_CHECK_INIT(UniformHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!name || !*name || std::strlen(name) >= 256 || type == UniformType::End || type >= UniformType::Count || num == 0)
		{
			d.Error("createUniform: bad name, type or count (\"%s\", %d, %u)", name ? name : "", int(type), num);
			return BGFX_INVALID_HANDLE;
		}
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		// Uniforms are shared by name: a second call with the same name and type returns the same
		// handle with one more reference. Search and creation happen under one lock, so two
		// threads cannot both create the same name.
		for (uint32_t s = 0; s < d.m_kUniforms.SlotsReached(); ++s)
		{
			const uint16_t hh = d.m_kUniforms.LiveHandle(s);
			if (hh != kInvalid && std::strcmp(d.m_kUniforms[hh].m_szName, name) == 0)
			{
				gfx::SUniformSlot& u = d.m_kUniforms[hh];
				if (u.m_eType != type)
				{
					d.Error("createUniform: \"%s\" exists with another type", name);
					return BGFX_INVALID_HANDLE;
				}
				if (num > u.m_wNum)
					d.Error("createUniform: \"%s\" exists with %u values; %u asked", name, u.m_wNum, num);
				++u.m_iRefs;
				return {hh};
			}
		}
		uint16_t h = d.m_kUniforms.Alloc();
		if (h == kInvalid)
		{
			d.Error("createUniform: no uniform handles left");
			return BGFX_INVALID_HANDLE;
		}
		gfx::SUniformSlot& u = d.m_kUniforms[h];
		std::snprintf(u.m_szName, sizeof(u.m_szName), "%s", name);
		u.m_eType = type;
		u.m_wNum = num;
		// The number of floats for one value. A Mat4 with num 3 gets 16 * 3 = 48 floats, all zero;
		// a type not named here, such as a vector, takes 4.
		uint32_t uFloats = type == UniformType::Mat4 ? 16 : type == UniformType::Mat3 ? 9 : type == UniformType::Sampler ? 1 : 4;
		u.m_vecValue.assign(size_t(uFloats) * num, 0.0f);
		d.m_kUniforms.Publish(h);
		// Programs keep a list built from this table together with the epoch they read. Raising
		// the epoch marks those lists as outdated, so that the new uniform can be found.
		++d.m_uUniformEpoch;
		return {h};
	}

	void getUniformInfo(UniformHandle handle, UniformInfo& info)
	{
		// Cleared first, so that each early exit leaves a defined result.
		info = UniformInfo{};
		K4_GFX_CHECK_INIT();
		if (!g_pkDevice->m_kUniforms.IsLive(handle.idx))
			return g_pkDevice->Error("getUniformInfo: invalid or stale uniform handle 0x%04x", handle.idx);
		const gfx::SUniformSlot& u = g_pkDevice->m_kUniforms[handle.idx];
		std::memcpy(info.name, u.m_szName, sizeof(info.name));
		info.type = u.m_eType;
		info.num = u.m_wNum;
	}

	void destroy(UniformHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kUniforms.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale uniform handle 0x%04x", handle.idx);
			// Each createUniform of the name took a reference, so only the last destroy kills the
			// slot; earlier ones leave it live for the other users.
			if (--d.m_kUniforms[handle.idx].m_iRefs > 0)
				return;
			d.m_kUniforms.Kill(handle.idx);
			++d.m_uUniformEpoch;
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			g_pkDevice->DeferDelete([h] { std::lock_guard<std::mutex> k(g_pkDevice->m_kMutex); g_pkDevice->m_kUniforms.Free(h); });
		});
	}

	// ---- textures -----------------------------------------------------------------------------
	bool isTextureValid(uint16_t depth, bool cubeMap, uint16_t numLayers, TextureFormat::Enum format, uint64_t)
	{
		// Unknown and UnknownDepth are markers between the groups of the enum, not formats. They
		// pass the range check and so have to be excluded by name.
		return depth <= 1 && !cubeMap && numLayers <= 1 && format < TextureFormat::Count && format != TextureFormat::Unknown
		    && format != TextureFormat::UnknownDepth;
	}

	TextureHandle createTexture2D(uint16_t width, uint16_t height, bool hasMips, uint16_t numLayers, TextureFormat::Enum format,
	                              uint64_t flags, const Memory* mem)
	{
		K4_GFX_CHECK_INIT(TextureHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!isTextureValid(1, false, numLayers, format, flags))
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: unsupported format %d or layer count %u", int(format), numLayers);
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uMax = d.m_kCaps.limits.maxTextureSize;
		if (width == 0 || height == 0 || width > uMax || height > uMax)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: size %ux%u outside 1..%u", width, height, uMax);
			return BGFX_INVALID_HANDLE;
		}
		if (d.m_bRefuseMSAATargets && ((flags & BGFX_TEXTURE_RT_MASK) >> BGFX_TEXTURE_RT_MSAA_SHIFT) > 1)
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: multisampled render targets are refused (K4_GFX_REFUSE_MSAA)");
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uMips = 1;
		// Levels are counted until the longer side is 1: 256x64 is halved eight times and gets 9
		// levels.
		if (hasMips)
			for (uint32_t s = width > height ? width : height; s > 1; s >>= 1)
				++uMips;
		bool bRT = (flags & (BGFX_TEXTURE_RT_MASK | BGFX_TEXTURE_RT_WRITE_ONLY)) != 0;
		if (bRT && gfx::IsCompressed(format))
		{
			gfx::ReleaseMemory(mem);
			d.Error("createTexture2D: a compressed format cannot be a render target");
			return BGFX_INVALID_HANDLE;
		}
		uint32_t uBytes = 0;
		for (uint32_t m = 0; m < uMips; ++m)
			uBytes += gfx::LevelBytes(format, width >> m ? width >> m : 1, height >> m ? height >> m : 1);
		// Data for all levels is required, not only for the first, as the renderer steps through
		// them without checking the size again. Surplus data is accepted.
		if (mem && mem->size < uBytes)
		{
			d.Error("createTexture2D: %u bytes of data for a %ux%u texture of %u levels that needs %u", mem->size, width, height, uMips, uBytes);
			gfx::ReleaseMemory(mem);
			return BGFX_INVALID_HANDLE;
		}
		bool bEmulated = (d.m_kCaps.formats[format] & BGFX_CAPS_FORMAT_TEXTURE_2D) == 0;
		uint32_t uGpuBytes = uBytes;	// an emulated format lives on the GPU as BGRA8
		if (bEmulated)
		{
			uGpuBytes = 0;
			for (uint32_t m = 0; m < uMips; ++m)
				uGpuBytes += gfx::LevelBytes(TextureFormat::BGRA8, width >> m ? width >> m : 1, height >> m ? height >> m : 1);
		}
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			h = d.m_kTextures.Alloc();
			if (h == kInvalid)
			{
				gfx::ReleaseMemory(mem);
				d.Error("createTexture2D: no texture handles left (limit %u)", gfx::kMaxSlots);
				return BGFX_INVALID_HANDLE;
			}
			gfx::STextureSlot& t = d.m_kTextures[h];
			t.m_eFormat = format;
			t.m_wWidth = width;
			t.m_wHeight = height;
			t.m_byMips = uint8_t(uMips);
			t.m_ulFlags = flags;
			t.m_bEmulated = bEmulated;
			t.m_bRT = bRT;
			// Kept in the slot so that destruction takes off the same number that is added here,
			// from the same counter, chosen by m_bRT.
			t.m_uBytes = uGpuBytes;
			(bRT ? d.m_lRTBytes : d.m_lTextureBytes) += t.m_uBytes;
			d.m_kTextures.Publish(h);
		}
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			bool bOk = d.m_pkRenderer->CreateTexture(h, mem);
			gfx::ReleaseMemory(mem);
			if (!bOk)
			{
				// The renderer may have made some objects before the error, so they are released
				// first. Kill and Free then follow without delay, as the caller has not been given
				// the handle.
				d.m_pkRenderer->DestroyTexture(h);
				gfx::STextureSlot& t = d.m_kTextures[h];
				std::lock_guard<std::mutex> kLock(d.m_kMutex);
				(bRT ? d.m_lRTBytes : d.m_lTextureBytes) -= t.m_uBytes;
				d.m_kTextures.Kill(h);
				d.m_kTextures.Free(h);
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([h, mem] { g_pkDevice->m_pkRenderer->CreateTexture(h, mem); gfx::ReleaseMemory(mem); });
		return {h};
	}

	void updateTexture2D(TextureHandle handle, uint16_t layer, uint8_t mip, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
	                     const Memory* mem, uint16_t pitch)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!mem)
			return d.Error("updateTexture2D: no data");
		if (!d.m_kTextures.IsLive(handle.idx))
		{
			gfx::ReleaseMemory(mem);
			return d.Error("updateTexture2D: invalid or stale texture handle 0x%04x", handle.idx);
		}
		const gfx::STextureSlot& t = d.m_kTextures[handle.idx];
		uint32_t uLW = t.m_wWidth >> mip ? t.m_wWidth >> mip : 1, uLH = t.m_wHeight >> mip ? t.m_wHeight >> mip : 1;
		bool bBlocks = gfx::IsCompressed(t.m_eFormat);
		// For compressed formats a row is a line of 4x4 blocks, so a 10x6 BC3 rectangle has 2 rows
		// of 3 * 16 = 48 bytes.
		uint32_t uRows = bBlocks ? (height + 3u) / 4u : height;
		uint32_t uRowBytes = bBlocks ? (width + 3u) / 4u * gfx::BlockBytes(t.m_eFormat)
		                             : width * gfx::BitsPerPixel(t.m_eFormat) / 8u;
		uint32_t uPitch = pitch == UINT16_MAX ? uRowBytes : pitch;
		const char* c_szWhy = nullptr;
		// The order of the tests matters: an empty rectangle is caught before uRows - 1 is formed,
		// which would wrap round for height 0. The block test joins both coordinates: 4 | 6 is 6,
		// whose low two bits are not 0, so y = 6 is refused. The last row needs no padding: four
		// rows of 40 bytes at a pitch of 64 need 3 * 64 + 40 = 232 bytes.
		if (layer != 0 || mip >= t.m_byMips)
			c_szWhy = "layer or level beyond the texture";
		else if (width == 0 || height == 0 || uint32_t(x) + width > uLW || uint32_t(y) + height > uLH)
			c_szWhy = "rectangle outside the level";
		else if (bBlocks && ((x | y) & 3))
			c_szWhy = "compressed rectangle not on 4x4 blocks";
		else if (uPitch < uRowBytes || uint64_t(uPitch) * (uRows - 1) + uRowBytes > mem->size)
			c_szWhy = "too little data for the rectangle";
		else if (t.m_bRT)
			c_szWhy = "render targets are not updated from memory";
		if (c_szWhy)
		{
			d.Error("updateTexture2D: %s (texture 0x%04x, level %u, %u,%u %ux%u, %u bytes)", c_szWhy, handle.idx, mip, x, y, width, height, mem->size);
			gfx::ReleaseMemory(mem);
			return;
		}
		uint16_t h = handle.idx;
		d.Run([h, mip, x, y, width, height, mem, uPitch] {
			g_pkDevice->m_pkRenderer->UpdateTexture(h, mip, x, y, width, height, mem, uint16_t(uPitch));
			gfx::ReleaseMemory(mem);
		});
	}

	void setName(TextureHandle handle, const char* name, int32_t len)
	{
		K4_GFX_CHECK_INIT();
		std::lock_guard<std::mutex> kLock(g_pkDevice->m_kMutex);
		if (g_pkDevice->m_kTextures.IsLive(handle.idx) && name)
			g_pkDevice->m_kTextures[handle.idx].m_strName.assign(name, len == INT32_MAX ? std::strlen(name) : size_t(len));
	}

	namespace
	{
		// Expects a handle that was already killed. The byte counter is corrected before Free,
		// after which a new texture may own the slot. Callers must not hold m_kMutex, as it is
		// locked here.
		void DestroyTextureNow(uint16_t h)	// owning thread, deferred
		{
			gfx::CGfxDevice& d = *g_pkDevice;
			d.m_pkRenderer->DestroyTexture(h);
			gfx::STextureSlot& t = d.m_kTextures[h];
			std::lock_guard<std::mutex> k(d.m_kMutex);
			(t.m_bRT ? d.m_lRTBytes : d.m_lTextureBytes) -= t.m_uBytes;
			d.m_kTextures.Free(h);
		}
	}

	void destroy(TextureHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kTextures.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale texture handle 0x%04x", handle.idx);
			// Without this refusal a texture taken over by a frame buffer would be freed by this
			// call and once more when the frame buffer goes.
			if (d.m_kTextures[handle.idx].m_bOwnedByFB)
				return d.Error("destroy: texture 0x%04x belongs to a frame buffer that destroys it", handle.idx);
			d.m_kTextures.Kill(handle.idx);
		}
		uint16_t h = handle.idx;
		d.Run([h] { g_pkDevice->DeferDelete([h] { DestroyTextureNow(h); }); });
	}

	// ---- frame buffers ------------------------------------------------------------------------
	FrameBufferHandle createFrameBuffer(uint8_t num, const TextureHandle* handles, bool destroyTextures)
	{
		K4_GFX_CHECK_INIT(FrameBufferHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (num == 0 || num > gfx::kMaxAttach || !handles)
		{
			d.Error("createFrameBuffer: 1 to %u attachments", gfx::kMaxAttach);
			return BGFX_INVALID_HANDLE;
		}
		uint16_t h;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			uint16_t w = 0, hh = 0;
			for (uint8_t i = 0; i < num; ++i)
			{
				if (!d.m_kTextures.IsLive(handles[i].idx) || !d.m_kTextures[handles[i].idx].m_bRT)
				{
					d.Error("createFrameBuffer: attachment %u (0x%04x) is not a live render-target texture", i, handles[i].idx);
					return BGFX_INVALID_HANDLE;
				}
				const gfx::STextureSlot& t = d.m_kTextures[handles[i].idx];
				if (i == 0)
				{
					w = t.m_wWidth;
					hh = t.m_wHeight;
				}
				else if (t.m_wWidth != w || t.m_wHeight != hh)
				{
					d.Error("createFrameBuffer: attachments of different sizes");
					return BGFX_INVALID_HANDLE;
				}
			}
			h = d.m_kFrameBuffers.Alloc();
			if (h == kInvalid)
			{
				d.Error("createFrameBuffer: no frame buffer handles left");
				return BGFX_INVALID_HANDLE;
			}
			gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[h];
			fb.m_byNum = num;
			fb.m_bDestroyTextures = destroyTextures;
			fb.m_bRedrawnEachFrame = false;
			fb.m_wWidth = w;
			fb.m_wHeight = hh;
			for (uint8_t i = 0; i < num; ++i)
			{
				fb.m_awTex[i] = handles[i].idx;
				if (destroyTextures)
					d.m_kTextures[handles[i].idx].m_bOwnedByFB = true;
			}
			d.m_kFrameBuffers.Publish(h);
		}
		if (d.IsOwnerThread())
		{
			d.DrainQueue();
			if (!d.m_pkRenderer->CreateFrameBuffer(h))
			{
				// A failed frame buffer takes the usual way out, since its GL ids may already
				// exist. With destroyTextures set, the attached textures go with it, so the caller
				// must not use them after a failure.
				destroy(FrameBufferHandle{h});
				return BGFX_INVALID_HANDLE;
			}
		}
		else
			d.Run([h] { g_pkDevice->m_pkRenderer->CreateFrameBuffer(h); });
		return {h};
	}

	void setFrameBufferRedrawnEachFrame(FrameBufferHandle handle, bool redrawn)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		std::lock_guard<std::mutex> kLock(d.m_kMutex);
		if (!d.m_kFrameBuffers.IsLive(handle.idx))
		{
			d.Error("setFrameBufferRedrawnEachFrame: invalid or stale frame buffer handle 0x%04x", handle.idx);
			return;
		}
		d.m_kFrameBuffers[handle.idx].m_bRedrawnEachFrame = redrawn;
	}

	TextureHandle getTexture(FrameBufferHandle handle, uint8_t attachment)
	{
		K4_GFX_CHECK_INIT(TextureHandle BGFX_INVALID_HANDLE);
		gfx::CGfxDevice& d = *g_pkDevice;
		if (!d.m_kFrameBuffers.IsLive(handle.idx))
		{
			d.Error("getTexture: invalid or stale frame buffer handle 0x%04x", handle.idx);
			return BGFX_INVALID_HANDLE;
		}
		const gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[handle.idx];
		// An attachment number beyond the count gives an invalid handle without an error report.
		return {attachment < fb.m_byNum ? fb.m_awTex[attachment] : kInvalid};
	}

	void destroy(FrameBufferHandle handle)
	{
		K4_GFX_CHECK_INIT();
		gfx::CGfxDevice& d = *g_pkDevice;
		{
			std::lock_guard<std::mutex> kLock(d.m_kMutex);
			if (!d.m_kFrameBuffers.IsLive(handle.idx))
				return d.Error("destroy: invalid or stale frame buffer handle 0x%04x", handle.idx);
			d.m_kFrameBuffers.Kill(handle.idx);
			gfx::SFrameBufferSlot& fb = d.m_kFrameBuffers[handle.idx];
			// The textures are killed directly, since destroy(TextureHandle) refuses those owned
			// by a frame buffer. Doing it under the same lock makes the frame buffer and its
			// textures stale at the same moment.
			if (fb.m_bDestroyTextures)
				for (uint8_t i = 0; i < fb.m_byNum; ++i)
					d.m_kTextures.Kill(fb.m_awTex[i]);
		}
		uint16_t h = handle.idx;
		d.Run([h] {
			g_pkDevice->DeferDelete([h] {
				gfx::CGfxDevice& dd = *g_pkDevice;
				// The GL frame buffer goes before the textures attached to it. DestroyTextureNow
				// locks the mutex itself, so the lock is taken only after the loop, and Free comes
				// last because the loop still reads the slot.
				dd.m_pkRenderer->DestroyFrameBuffer(h);
				gfx::SFrameBufferSlot& fb = dd.m_kFrameBuffers[h];
				if (fb.m_bDestroyTextures)
					for (uint8_t i = 0; i < fb.m_byNum; ++i)
						DestroyTextureNow(fb.m_awTex[i]);
				std::lock_guard<std::mutex> k(dd.m_kMutex);
				dd.m_kFrameBuffers.Free(h);
			});
		});
	}
}
