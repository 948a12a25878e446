// The inline draw translator: one recorded fixed-function draw becomes one submission to the
// layer, or a counted skip with its reason. Geometry binding per draw kind lives here too.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/BgfxRenderState.h"
#include "render_bridge/BgfxTextureObject.h"
#include "render_bridge/FixedFunctionStates.h"

#include "base/Debug.h"
#include "base/Profiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>
#include <tuple>

namespace Bgfx
{
	// Pass kind: a pushed target, an orthographic projection (the interface), or the world.
	int PassKindOf(const SXlatDrawCommand& c)
	{
		// A pushed target wins over whatever the projection says. Otherwise elements 11 and 15
		// decide: with row vectors they give w = z * m[11] + m[15], so 0 and 1 keep w at 1 for
		// every depth, which marks an orthographic projection. A perspective matrix has a non-zero
		// element 11 and counts as the world, as does a draw without a projection.
		const float* c_pfProj = c.pProjection;
		return DrawTargetPushed() ? 2 : (c_pfProj && c_pfProj[11] == 0.0f && c_pfProj[15] == 1.0f) ? 1 : 0;
	}

	bool CheckTransientSpace(uint32_t uAvailable, uint32_t uRequested)
	{
		// Only an exact match passes. bgfx answers with at most the count asked for, so a smaller
		// number is a shortage, and a larger one is refused as well and marked in the log.
		if (uAvailable == uRequested)
			return true;
		// The skip is counted here, at the shortage itself. Callers that get false must therefore
		// drop the draw without counting it again, as StepGeometry does for SKIP_TRANSIENT.
		MutableCounters().auSkips[SKIP_TRANSIENT]++;
		uint32_t& uFullFrame = Translator().m_uTransientFullFrame;
		// The frame number of the last message is kept, so a frame with hundreds of refused draws
		// raises the counter hundreds of times but logs one line.
		if (uFullFrame != State().uFrameCounter)
		{
			uFullFrame = State().uFrameCounter;
			TraceError("[BGFX] transient buffer bu karede doldu (istenen %u, bgfx %u%s, karede kopyalanan %u KB): ayirma atlaniyor", uRequested,
			           uAvailable, uAvailable > uRequested ? " = bgfx hesap tasmasi" : "", Translator().m_kBufferCounters.uUploadedBytes / 1024);
		}
		return false;
	}

	namespace
	{
		// Indexed by the SKIP_ values, so the order of the texts has to follow that enumeration;
		// GetSkipReasonName reads them for the log.
		const char* const s_aszReasons[SKIP_REASON_COUNT] = {"RT", "shader", "isik", "texgen", "stage2", "fvf", "RTdoku", "buffer", "prim", "transient"};
		uint32_t VertexCount(int32_t ePrim, uint32_t n) { return VertexCountOf(ePrim, n); }

		// The index count the draw needs (fans arrive as lists of 3n).
		uint32_t IndexCount(int32_t ePrim, uint32_t n) { return ePrim == D3DPT_TRIANGLEFAN ? 3 * n : VertexCount(ePrim, n); }

		// A draw that ends here, already counted.
		bool Dropped()
		{
			// The encoder may already hold buffers, textures or uniform state of the abandoned
			// draw. Discarding all of it keeps the next submission from inheriting them. The false
			// goes straight back as the result of the calling step.
			CancelSkinRecording();
			Enc().discard(BGFX_DISCARD_ALL);
			return false;
		}

		bool Fail(int iReason)
		{
			// Counts and drops in one go, so a draw must pass through here at most once; reasons
			// counted elsewhere end in Dropped instead.
			MutableCounters().auSkips[iReason]++;
			return Dropped();
		}

		// bChecked: the caller has asked for the room already (with nothing allocated since).
		bool CopyVertices(const void* c_pvData, uint32_t uCount, const bgfx::VertexLayout& c_rkLayout, bool bChecked = false)
		{
			// The room has to be asked for before allocating, because bgfx may hand out fewer
			// vertices than requested and the copy below would then run past the space it got.
			if (!bChecked && !CheckTransientSpace(bgfx::getAvailTransientVertexBuffer(uCount, c_rkLayout), uCount))
				return false;
			bgfx::TransientVertexBuffer tvb;
			bgfx::allocTransientVertexBuffer(&tvb, uCount, c_rkLayout);
			// The source has to hold uCount vertices of the layout's stride; the callers check
			// this against the mirror size or the declared vertex count. Widening to size_t first
			// keeps the product from wrapping at 32 bits.
			std::memcpy(tvb.data, c_pvData, size_t(uCount) * c_rkLayout.getStride());
			Enc().setVertexBuffer(0, &tvb);
			return true;
		}

		bool CopyIndices(const void* c_pvData, uint32_t uCount, bool bIs32)
		{
			// Nothing is bound when this fails, but vertices copied earlier stay bound to the
			// encoder until the caller's failure path discards them.
			if (!CheckTransientSpace(bgfx::getAvailTransientIndexBuffer(uCount, bIs32), uCount))
				return false;
			bgfx::TransientIndexBuffer tib;
			bgfx::allocTransientIndexBuffer(&tib, uCount, bIs32);
			std::memcpy(tib.data, c_pvData, size_t(uCount) * (bIs32 ? 4 : 2));
			Enc().setIndexBuffer(&tib);
			return true;
		}

		bool BuildFanIndices(uint32_t uTriangles)
		{
			// Turns a fan into a list around vertex 0: three triangles become 0 1 2, 0 2 3, 0 3 4.
			// The numbers are relative to the first vertex bound, so the same list serves whatever
			// start vertex the draw has. The last index is uTriangles + 1, so 65534 triangles are
			// the most that 16 bits can number.
			const uint32_t uCount = uTriangles * 3;
			if (!CheckTransientSpace(bgfx::getAvailTransientIndexBuffer(uCount, false), uCount))
				return false;
			bgfx::TransientIndexBuffer tib;
			bgfx::allocTransientIndexBuffer(&tib, uCount, false);
			uint16_t* p = reinterpret_cast<uint16_t*>(tib.data);
			for (uint32_t i = 0; i < uTriangles; ++i)
			{
				p[i * 3 + 0] = 0;
				p[i * 3 + 1] = uint16_t(i + 1);
				p[i * 3 + 2] = uint16_t(i + 2);
			}
			Enc().setIndexBuffer(&tib);
			return true;
		}

		// Returns -1 on success, else the skip reason; a stride mismatch is logged as "fvf".
		int BindGeometry(const SXlatDrawCommand& c, uint32_t dwFVF, const SLayoutEntry& e, uint32_t uVertexCount, uint32_t uIndexCount)
		{
			// Three kinds of result leave this function: -1 when everything is bound, -2 when
			// SkipDrawLogged has already counted and discarded the draw, and a skip reason that
			// StepGeometry still has to handle. SKIP_TRANSIENT is the exception among the reasons,
			// since CheckTransientSpace counted it.
			const uint32_t uStride = e.kLayout.getStride();
			const bool bFan = c.ePrimType == D3DPT_TRIANGLEFAN;
			switch (c.iKind)
			{
			case XLAT_DRAW_STREAM:
			{
				SBgfxBufferObject* b = c.pStreamBuffer ? Obj(c.pStreamBuffer) : nullptr;
				if (!b || b->m_bIsIndex)
					return SKIP_BUFFER;
				// A recorded stride of 0 means none was given and is not compared. The 0x100 added
				// to the logged value keeps this case apart from the indexed one, which adds
				// 0x200, so both get their own entry among the logged skips.
				if (c.uStreamStride != 0 && c.uStreamStride != uStride)
				{
					SkipDrawLogged(SKIP_FVF, dwFVF, c.uStreamStride | 0x100);
					return -2;
				}
				// Copy-on-record buffers are refilled by the next draws: always draw from a copy.
				const bool bTransient = b->PrepareForDraw(b->m_uStride != 0 && b->m_uStride != uStride) || b->m_byCopyOnRecord;
				if (bTransient)
				{
					// The end of the range is worked out in 64 bits so that a huge start vertex
					// cannot wrap to a small number. With a stride of 24, start vertex 100 and 3
					// vertices, the mirror needs at least 103 * 24 = 2472 bytes.
					if (b->IsMirrorReleasedForDraw() || uint64_t(c.uStartVertex + uint64_t(uVertexCount)) * uStride > b->m_vecMirror.size())
						return SKIP_BUFFER;
					if (!CopyVertices(b->m_vecMirror.data() + size_t(c.uStartVertex) * uStride, uVertexCount, e.kLayout))
						return SKIP_TRANSIENT;
				}
				else
				{
					if (uint64_t(c.uStartVertex + uint64_t(uVertexCount)) * uStride > b->m_uSize)
						return SKIP_BUFFER;
					// An invalid layout handle tells bgfx to use the layout the buffer was created
					// with, which is right when the formats are equal. For another format of the
					// same stride the draw's own layout handle makes bgfx read the same bytes
					// differently.
					Enc().setVertexBuffer(0, bgfx::DynamicVertexBufferHandle{b->m_wDynVB}, c.uStartVertex, uVertexCount,
					                      b->m_dwFVF == dwFVF ? bgfx::VertexLayoutHandle BGFX_INVALID_HANDLE : e.hHandle);
				}
				// The start vertex is already part of the vertex binding in both branches above,
				// so the generated fan indices can begin at 0.
				if (bFan && !BuildFanIndices(c.uPrimCount))
					return SKIP_TRANSIENT;
				return -1;
			}
			case XLAT_DRAW_USER:
			{
				if (!c.pVertexData)
					return SKIP_BUFFER;
				if (c.uVertexStride != uStride)
					return SKIP_FVF;
				// Vertex room is asked for first and used last: if the fan's indices do not fit,
				// no vertex space has been spent on a draw that is dropped anyway.
				if (!CheckTransientSpace(bgfx::getAvailTransientVertexBuffer(uVertexCount, e.kLayout), uVertexCount))
					return SKIP_TRANSIENT;
				if (bFan && !BuildFanIndices(c.uPrimCount))
					return SKIP_TRANSIENT;
				// The fan's indices come from the index space: the vertex room asked for above still holds.
				if (!CopyVertices(c.pVertexData, uVertexCount, e.kLayout, true))
					return SKIP_TRANSIENT;
				return -1;
			}
			case XLAT_DRAW_INDEXED_STREAM:
			{
				// Fan lists are generated only for draws without indices of their own, so an
				// indexed fan is refused here and in the user-memory case.
				if (bFan)
					return SKIP_PRIM;
				SBgfxBufferObject* vb = c.pStreamBuffer ? Obj(c.pStreamBuffer) : nullptr;
				SBgfxBufferObject* ib = c.pIndexBuffer ? Obj(c.pIndexBuffer) : nullptr;
				if (!vb || !ib || vb->m_bIsIndex || !ib->m_bIsIndex)
					return SKIP_BUFFER;
				if (c.uStreamStride != 0 && c.uStreamStride != uStride)
				{
					SkipDrawLogged(SKIP_FVF, dwFVF, c.uStreamStride | 0x200);
					return -2;
				}
				// The vertex and index buffers are decided separately, so a draw may take one from
				// the layer buffer and the other from a copy of the mirror.
				const bool bVTransient = vb->PrepareForDraw(vb->m_uStride != 0 && vb->m_uStride != uStride) || vb->m_byCopyOnRecord;
				const bool bITransient = ib->PrepareForDraw(false);
				// The number of whole vertices in the buffer at the draw's stride; a remainder is
				// cut off, so 1000 bytes at stride 24 give 41.
				const uint32_t V = vb->m_uSize / uStride;
				const uint32_t uIndexSize = ib->m_uStride;
				// Refusing a base vertex at or past the end also keeps V - c.uBaseVertex, used
				// below, from wrapping around to a huge count.
				if (c.uBaseVertex >= V || (uint64_t(c.uStartIndex) + uIndexCount) * uIndexSize > ib->m_uSize)
					return SKIP_BUFFER;
				if (bVTransient || bITransient)
				{
					// The index mirror is needed in both cases, either to be copied or to find the
					// largest index. The vertex mirror matters only when the vertices themselves
					// are copied.
					if (ib->IsMirrorReleasedForDraw() || (bVTransient && vb->IsMirrorReleasedForDraw()))
						return SKIP_BUFFER;
				}
				const uint8_t* c_pIdx = ib->m_vecMirror.data() + size_t(c.uStartIndex) * uIndexSize;
				if (bVTransient)
				{
					// Only the vertices the indices can reach are copied, beginning at the base
					// vertex, so the index values need no change. With base vertex 100 and a
					// largest index of 37, 38 vertices are copied (100 to 137), and the buffer
					// must hold at least 138.
					const uint32_t m = Bgfx::LargestIndex(c_pIdx, uIndexCount, uIndexSize);
					if (uint64_t(c.uBaseVertex) + m + 1 > V)
						return SKIP_BUFFER;
					if (!CopyVertices(vb->m_vecMirror.data() + size_t(c.uBaseVertex) * uStride, m + 1, e.kLayout))
						return SKIP_TRANSIENT;
				}
				else if (!ib->IndicesBelow(c.uStartIndex, uIndexCount, V - c.uBaseVertex))
					return SKIP_BUFFER;	// the layer buffer would be read past its end
				else
					Enc().setVertexBuffer(0, bgfx::DynamicVertexBufferHandle{vb->m_wDynVB}, c.uBaseVertex, V - c.uBaseVertex,
					                      vb->m_dwFVF == dwFVF ? bgfx::VertexLayoutHandle BGFX_INVALID_HANDLE : e.hHandle);
				// The base vertex went into the vertex binding above, so the indices are bound as
				// they are in both branches.
				if (bITransient)
				{
					if (!CopyIndices(c_pIdx, uIndexCount, uIndexSize == 4))
						return SKIP_TRANSIENT;
				}
				else
					Enc().setIndexBuffer(bgfx::DynamicIndexBufferHandle{ib->m_wDynIB}, c.uStartIndex, uIndexCount);
				return -1;
			}
			case XLAT_DRAW_INDEXED_USER:
			{
				if (bFan)
					return SKIP_PRIM;
				if (!c.pVertexData || !c.pIndexData)
					return SKIP_BUFFER;
				if (c.uVertexStride != uStride)
					return SKIP_FVF;
				// The vertex pointer of such a draw stands for vertex 0, not for the lowest index
				// used, so the copy starts there. A minimum of 10 with 20 vertices copies 30, and
				// the indices keep their values.
				const uint32_t n = c.uMinVertexIndex + c.uNumVertices;
				const bool bIs32 = c.eIndexFormat == D3DFMT_INDEX32;
				// Particle quads through the shared quad list: only the vertices are copied.
				CXlatTranslator& t = Translator();
				// The shared list is recognised by its address, so only callers passing the
				// pointer from GetQuadIndexData get this path. The limit of 24576 is the table's
				// whole length, 4096 quads of 6 indices. A list with equal contents at another
				// address is copied like any other.
				if (!bIs32 && c.pIndexData == GetQuadIndexData() && uIndexCount <= 24576 && !t.m_bQuadIndexBufferFailed)
				{
					if (!bgfx::isValid(t.m_hQuadIndexBuffer))
					{
						// Made on first use. makeRef copies nothing, so the memory must outlive
						// the call; the table is a constant with static storage. Its size is 4096
						// * 6 indices of 2 bytes, 49152 bytes.
						t.m_hQuadIndexBuffer = bgfx::createIndexBuffer(bgfx::makeRef(GetQuadIndexData(), 4096 * 6 * 2));
						// A failed creation is remembered, so later draws do not try again; this
						// one and those that follow fall through to the path that copies the
						// indices.
						t.m_bQuadIndexBufferFailed = !bgfx::isValid(t.m_hQuadIndexBuffer);
					}
					if (bgfx::isValid(t.m_hQuadIndexBuffer))
					{
						// Quad q uses vertices 4q .. 4q + 3: the indices reach 4 x quads - 1.
						if ((uint64_t(uIndexCount) / 6) * 4 > n)
							return SKIP_BUFFER;
						if (!CopyVertices(c.pVertexData, n, e.kLayout))
							return SKIP_TRANSIENT;
						// For 100 quads this binds the first 600 indices of the table, which reach
						// vertex 399 of those just copied.
						Enc().setIndexBuffer(t.m_hQuadIndexBuffer, 0, uIndexCount);
						return -1;
					}
				}
				// Indices past the vertices the caller declared would read beyond its array.
				if (Bgfx::LargestIndex(static_cast<const uint8_t*>(c.pIndexData), uIndexCount, bIs32 ? 4 : 2) >= n)
					return SKIP_BUFFER;
				// Both rooms are asked for before either is taken, so a shortage of index space
				// does not waste vertex space. The vertex copy is then told that its check is
				// done.
				if (!CheckTransientSpace(bgfx::getAvailTransientVertexBuffer(n, e.kLayout), n) ||
				    !CheckTransientSpace(bgfx::getAvailTransientIndexBuffer(uIndexCount, bIs32), uIndexCount))
					return SKIP_TRANSIENT;
				if (!CopyVertices(c.pVertexData, n, e.kLayout, true) || !CopyIndices(c.pIndexData, uIndexCount, bIs32))
					return SKIP_TRANSIENT;
				return -1;
			}
			// An unknown draw kind is counted as a buffer skip.
			default: return SKIP_BUFFER;
			}
		}

		void SetFloat4(bgfx::UniformHandle h, float x, float y, float z, float w)
		{
			const float af[4] = {x, y, z, w};
			SetCachedElement<16>(h, af);
		}

		float AsFloat(uint32_t dw)
		{
			float f;
			// Direct3D 9 keeps float render states as the bits of the float in a 32-bit word, so
			// the bits are copied and not converted: 0x3F800000 becomes 1.0.
			std::memcpy(&f, &dw, 4);
			return f;
		}

		// The operation as the stage program tells them apart: one it does not know keeps the current colour, as 0 does.
		uint8_t KeyedOp(uint32_t dwOp)
		{
			// States that make the program do the same thing should give the same key, or needless
			// program variants appear. Every operation outside these ranges therefore collapses to
			// 0; 17, which lies between the first two, is one of them.
			return (dwOp >= D3DTOP_DISABLE && dwOp <= D3DTOP_BLENDCURRENTALPHA) || (dwOp >= 18 && dwOp <= 20) || dwOp == D3DTOP_DOTPRODUCT3 ? uint8_t(dwOp) : 0;
		}
		// An argument: its source (one past the five it reads means the current colour), complement and alpha replicate.
		uint8_t KeyedArg(uint32_t dwArg)
		{
			// The low four bits are the source, and 0x30 keeps the complement and alpha replicate
			// bits. So 0x12 stays 0x12, while 0x25 has a source past 4 and becomes 0x21.
			const uint32_t dwSource = dwArg & 15;
			return uint8_t((dwSource > 4 ? 1 : dwSource) | (dwArg & 0x30));
		}
		// Colour op, two arguments, alpha op, two arguments, with the arguments the operations leave unread cleared.
		void KeyStage(const SStage& s, uint8_t* pbyOut)
		{
			// Fills six bytes, colour in 0 to 2 and alpha in 3 to 5. Clearing the unread arguments
			// stops leftovers from splitting the key: with D3DTOP_SELECTARG1, the colour bytes are
			// the operation, the first argument and 0, whatever the second argument was last set
			// to.
			const uint32_t adw[6] = {s.dwColorOp, s.dwColorArg1, s.dwColorArg2, s.dwAlphaOp, s.dwAlphaArg1, s.dwAlphaArg2};
			for (int i = 0; i < 2; ++i)
			{
				const uint8_t byOp = KeyedOp(adw[3 * i]);
				const bool bNone = byOp == 0 || byOp == D3DTOP_DISABLE;
				pbyOut[3 * i + 0] = byOp;
				pbyOut[3 * i + 1] = bNone || byOp == D3DTOP_SELECTARG2 ? 0 : KeyedArg(adw[3 * i + 1]);
				pbyOut[3 * i + 2] = bNone || byOp == D3DTOP_SELECTARG1 ? 0 : KeyedArg(adw[3 * i + 2]);
			}
		}
		// Texture coordinate generation of a stage as the vertex program reads it.
		uint8_t KeyedTexGen(const SStage& s)
		{
			// Bits 0 and 1 hold the mode, bit 2 the coordinate set, bits 3 to 5 the transform
			// count and bit 6 the projected flag. Mode 0 with set 1 and a plain count of 2 gives 4
			// + 16 = 20. Counts other than 0, 2 and 3 are keyed as 4, and the projected flag is
			// dropped when there is no transform.
			const uint32_t dwMode = std::min<uint32_t>(s.GenerationMode(), 3), dwCount = s.TransformCount();
			const uint32_t dwKeyedCount = dwCount == 0 || dwCount == 2 || dwCount == 3 ? dwCount : 4;
			const uint32_t dwProjected = dwKeyedCount && (s.dwTransformFlags & D3DTTFF_PROJECTED) ? 1 : 0;
			return uint8_t(dwMode | (s.CoordinateSet() ? 4u : 0u) | (dwKeyedCount << 3) | (dwProjected << 6));
		}

		SStage ReadStage(const uint32_t* c_pBlock, uint32_t uStage)
		{
			// The values are given by position, so their order here must agree with SStage; the
			// steps below read them back by name.
			return SStage{ReadStageState(c_pBlock, uStage, D3DTSS_COLOROP),   ReadStageState(c_pBlock, uStage, D3DTSS_COLORARG1),
			              ReadStageState(c_pBlock, uStage, D3DTSS_COLORARG2), ReadStageState(c_pBlock, uStage, D3DTSS_ALPHAOP),
			              ReadStageState(c_pBlock, uStage, D3DTSS_ALPHAARG1), ReadStageState(c_pBlock, uStage, D3DTSS_ALPHAARG2),
			              ReadStageState(c_pBlock, uStage, D3DTSS_TEXCOORDINDEX),
			              ReadStageState(c_pBlock, uStage, D3DTSS_TEXTURETRANSFORMFLAGS)};
		}

		void TransformPoint(const float* m, const float* p, float* pOut)
		{
			// The point is a row vector, with the translation in elements 12 to 14 of the matrix.
			// The result is collected in r first, so input and output may be the same array. A w
			// of 0 is taken as 1 to avoid dividing by zero. Only three floats are written, which
			// leaves the fourth to the caller.
			float r[4];
			for (int j = 0; j < 4; ++j)
				r[j] = p[0] * m[0 * 4 + j] + p[1] * m[1 * 4 + j] + p[2] * m[2 * 4 + j] + m[3 * 4 + j];
			const float w = r[3] != 0.0f ? r[3] : 1.0f;
			pOut[0] = r[0] / w;
			pOut[1] = r[1] / w;
			pOut[2] = r[2] / w;
		}
	}

	void DestroySharedGeometry()
	{
		// Clearing the handle and the failure flag together lets the next quad draw create the
		// buffer afresh. It has to run while bgfx is still up, since it destroys a bgfx handle.
		CXlatTranslator& t = Translator();
		if (bgfx::isValid(t.m_hQuadIndexBuffer))
			bgfx::destroy(t.m_hQuadIndexBuffer);
		t.m_hQuadIndexBuffer = BGFX_INVALID_HANDLE;
		t.m_bQuadIndexBufferFailed = false;
	}

	const char* GetSkipReasonName(int iReason) { return iReason >= 0 && iReason < SKIP_REASON_COUNT ? s_aszReasons[iReason] : "?"; }

	bool SkipDrawLogged(int iReason, uint32_t dwFVF, uint32_t dwExtra)
	{
		// The set remembers reason, format and extra value together. A combination is logged the
		// first time only, and after 64 of them nothing new is logged, which keeps a broken scene
		// from flooding the log. The skip is counted in each case.
		auto& set = Translator().m_setLoggedSkips;
		if (set.size() < 64 && set.insert({iReason, dwFVF, dwExtra}).second)
			TraceDebugError("[BGFX] atlanan draw: neden=%s fvf=0x%x ek=0x%x", GetSkipReasonName(iReason), dwFVF, dwExtra);
		return Fail(iReason);
	}

	namespace
	{
		// One draw on its way through the translator's steps.
		struct SDrawRecord
		{
			explicit SDrawRecord(const SXlatDrawCommand& c_rkCommand) : c(c_rkCommand) {}
			// Held by reference, so the command has to outlive the record; the record lives only
			// inside one TranslateDraw call.
			const SXlatDrawCommand& c;
			uint32_t            f = 0;				// vertex format
			SStage              aStages[2] = {};
			bool                abSamples[2] = {false, false};
			bgfx::TextureHandle ahTex[2] = {BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
			int                 iVertex = VS_PD;
			int                 iFragment = FS_PD;
			// Stays invalid for programs chosen by state until TranslateDraw asks GetStateProgram,
			// after the uniforms have filled the key.
			bgfx::ProgramHandle hProgram = BGFX_INVALID_HANDLE;
			const SLayoutEntry* pkLayout = nullptr;
			uint32_t            uIndexCount = 0;
			uint32_t            uVertexCount = 0;
			bool                bFlipY = false;
			bool                bLighting = false;
			bool                bSpecular = false;
			bool                bStateUniformsKept = false;	// the render-state uniforms of the last upload still hold
			SSkinDraw           kSkin;
			bool                bInstanced = false;		// effect mesh instances
			bool                bTerrain = false;		// through the terrain batch
			uint64_t            qwState = 0;
			uint32_t            dwRGBA = 0;
			// Worked out at the end of StepUniforms; StepSubmit passes on only whether it is above
			// zero.
			uint32_t            uOtherUploads = 0;		// uniforms sent for this draw besides its matrices
			uint32_t            adwSamplerFlags[2] = {};	// of the bound textures
			bool                bDecodeKept = true;		// the decoding may be reused by the next draw of the same inputs
			CPartTimer          kTimer;
		};

		// The vertex format: a buffer made with its own format wins when the recorded
		// one does not fit its stride.
		bool StepFormat(SDrawRecord& r)
		{
			const SXlatDrawCommand& c = r.c;
			uint32_t f = c.dwFVF;
			if (f == 0)
				return SkipDrawLogged(SKIP_FVF, f, 1);
			if ((c.iKind == XLAT_DRAW_STREAM || c.iKind == XLAT_DRAW_INDEXED_STREAM) && c.pStreamBuffer && c.uStreamStride)
			{
				// If the recorded format measures 24 bytes, the stream stride is 32 and the
				// buffer's own format measures 32, the buffer's format is used. When the recorded
				// format fits the stride it stays, even if the buffer was made with another.
				const uint32_t dwOwn = Obj(c.pStreamBuffer)->m_dwFVF;
				if (dwOwn && dwOwn != f)
				{
					const SLayoutEntry& eOwn = GetFVFLayout(f);
					const SLayoutEntry& eBuf = GetFVFLayout(dwOwn);
					if ((!eOwn.bValid || eOwn.kLayout.getStride() != c.uStreamStride) && eBuf.bValid && eBuf.kLayout.getStride() == c.uStreamStride)
						f = dwOwn;
				}
			}
			// Only plain untransformed positions go on; formats with already transformed positions
			// or blend weights are logged and skipped. The extra values 1, 2 and 3 tell the format
			// tests of the translator apart in the log.
			if ((f & D3DFVF_POSITION_MASK) != D3DFVF_XYZ)
				return SkipDrawLogged(SKIP_FVF, f, 1);
			// StepProgram picks the program family by the normal first, so a format with both a
			// normal and a diffuse colour has no program that would read it whole.
			if ((f & D3DFVF_NORMAL) && (f & D3DFVF_DIFFUSE))
				return SkipDrawLogged(SKIP_FVF, f, 2);
			r.f = f;
			return true;
		}

		// The stage values (remembered by block version), the active stages and the
		// texture coordinate generation each sampling stage asks for.
		bool StepStages(SDrawRecord& r)
		{
			const SXlatDrawCommand& c = r.c;
			CXlatTranslator& t = Translator();
			for (uint32_t i = 0; i < 2; ++i)
			{
				// Version slot 0 belongs to the render states, slots 1 to 3 to the stages and the
				// ones from 4 on to the samplers, hence the 1 + i. The epoch is part of the match,
				// so an entry from an earlier epoch is read again even when its version number is
				// the same.
				SStageEntry& e = t.m_akStages[i];
				if (!e.kKey.Matches(c.auVersions[1 + i], t.m_uEpoch))
				{
					e.kStage = ReadStage(c.apStageStates[i], i);
					e.kKey = SVersionKey{c.auVersions[1 + i], t.m_uEpoch};
				}
				r.aStages[i] = e.kStage;
			}
			const SStage& s0 = r.aStages[0];
			const SStage& s1 = r.aStages[1];
			// A disabled colour operation ends the chain: with stage 0 off, neither stage samples,
			// and stage 2 is looked at only when both stages before it are on.
			if (s0.dwColorOp != D3DTOP_DISABLE)
			{
				r.abSamples[0] = s0.Samples();
				if (s1.dwColorOp != D3DTOP_DISABLE)
				{
					// The programs blend two stages: a third one enabled cannot be drawn.
					const uint32_t dwStage2 = ReadStageState(c.apStageStates[2], 2, D3DTSS_COLOROP);
					if (dwStage2 != D3DTOP_DISABLE)
						return SkipDrawLogged(SKIP_STAGE2, r.f, dwStage2);
					r.abSamples[1] = s1.Samples();
				}
			}
			for (int i = 0; i < 2; ++i)
			{
				if (!r.abSamples[i])
					continue;
				// Passed-through coordinates of sets 0 and 1, camera-space position anywhere, and
				// the normal-based modes only with normals.
				const uint32_t v = r.aStages[i].dwTexCoordIndex, dwGen = r.aStages[i].Generation();
				// Both modes derive the coordinates from the vertex normal, so without one in the
				// format there is nothing to compute them from.
				const bool bNeedsNormal = dwGen == D3DTSS_TCI_CAMERASPACENORMAL || dwGen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
				if (dwGen > D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR || r.aStages[i].CoordinateSet() > 1 || (bNeedsNormal && !(r.f & D3DFVF_NORMAL)))
					return SkipDrawLogged(SKIP_TEXGEN, r.f, v);
			}
			return true;
		}

		// The layer textures of the sampling stages and the fragment program.
		bool StepTextures(SDrawRecord& r)
		{
			for (int i = 0; i < 2; ++i)
			{
				// A sampling stage without a texture is no failure. Its handle stays invalid, and
				// the choice of fragment program below takes that into account.
				if (!r.abSamples[i] || !r.c.apTextures[i])
					continue;
				const SBgfxTextureObject* t = Obj(r.c.apTextures[i]);
				// 0xFFFF marks a texture object without a layer texture. For stage 0 that ends the
				// draw, while for stage 1 the draw goes on with one texture less.
				if (t->m_wHandle == 0xFFFF)
				{
					if (i == 0)
						return Fail(SKIP_RT_TEXTURE);
					r.abSamples[1] = false;	// a stage-1 texture without a layer texture: the stage does not sample
					Translator().m_kDrawStats.uStage1White++;
					// Reusing the decoding would skip this step and with it the counter above, so
					// a draw that lost its second texture is decoded each time.
					r.bDecodeKept = false;	// counted per draw
					continue;
				}
				r.ahTex[i] = bgfx::TextureHandle{t->m_wHandle};
			}
			// Chosen by the textures really bound, not by the stage states. A texture on stage 1
			// alone also takes the two-texture program.
			r.iFragment = bgfx::isValid(r.ahTex[1]) ? FS_PDTT : bgfx::isValid(r.ahTex[0]) ? FS_PDT : FS_PD;
			return true;
		}

		// The vertex program, instancing, the program and the vertex layout.
		bool StepProgram(SDrawRecord& r)
		{
			const uint32_t f = r.f;
			// The number of texture coordinate sets in the format. A format of 0x112 is position,
			// normal and one set, so it takes VS_PNT; two or more sets take the two-set programs.
			const uint32_t t = (f & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
			if (f & D3DFVF_NORMAL)
				r.iVertex = t == 0 ? VS_PN : t == 1 ? VS_PNT : VS_PNT2;
			else if (f & D3DFVF_DIFFUSE)
				r.iVertex = t == 0 ? VS_PD : t == 1 ? VS_PDT : VS_PDT2;
			else if (t == 0)
				return SkipDrawLogged(SKIP_FVF, f, 3);
			else
				r.iVertex = VS_PT;
			if (r.c.pInstanceData && r.c.uInstanceCount > 0)
			{
				// Only position and texture coordinates can be instanced; a count past the cap is corrupt.
				if (r.iVertex != VS_PT || !IsEffectProgramReady())
					return Fail(SKIP_FVF);
				// The product is taken in 64 bits, as a corrupt count could wrap a 32-bit one to a
				// value below the cap.
				if (uint64_t(r.c.uInstanceCount) * kEffectInstanceBytes > kMaxEffectInstanceBytes)
					return SkipDrawLogged(SKIP_BUFFER, f, 0x800);
				r.iVertex = VS_PT_INST;
				r.bInstanced = true;
			}
			// Runs after the plain program is known because it takes the fragment program as input
			// and may replace the vertex program. Everything below has to respect bSkinned.
			DecideSkinning(r.c, r.iFragment, &r.iVertex, &r.kSkin);
			// A vertex program over its own layout; a format it cannot read, or a program that
			// could not be made, draws fixed-function.
			const uint32_t c_uProgram = Translator().m_uVertexProgram;
			if (c_uProgram != XLAT_VP_NONE && !r.kSkin.bSkinned && !r.bInstanced && r.iVertex == VS_PDT2)
			{
				// The format word has two bits per coordinate set for the number of floats, so set
				// 1 sits two bits above the base shift. The branch program needs two floats there
				// and the leaf program four; any other combination keeps VS_PDT2.
				const uint32_t c_dwSet1 = (f >> (D3DFVF_TEXTUREFORMAT_SHIFT + 2)) & D3DFVF_TEXTUREFORMAT_MASK;
				const int      c_iTree  = c_uProgram == XLAT_VP_TREE_BRANCH && c_dwSet1 == D3DFVF_TEXTUREFORMAT2 ? VS_TREE_BRANCH
				                        : c_uProgram == XLAT_VP_TREE_LEAF && c_dwSet1 == D3DFVF_TEXTUREFORMAT4   ? VS_TREE_LEAF
				                                                                                               : -1;
				if (c_iTree >= 0 && bgfx::isValid(Translator().m_kPrograms.ahVertex[c_iTree]))
					r.iVertex = c_iTree;
			}
			// Terrain needs a pass record, the position and normal program and an indexed stream;
			// a draw missing one of these takes the ordinary path even while a pass is current.
			r.bTerrain = !r.kSkin.bSkinned && Translator().m_pkPassRecord && r.iVertex == VS_PN && r.c.iKind == XLAT_DRAW_INDEXED_STREAM &&
			             IsTerrainBatchOn();
			// A per-state program is chosen once the draw's uniforms are set (GetStateProgram in
			// TranslateDraw); here only whether its variants can be drawn at all.
			const SProgramSet& c_rkSet = Translator().m_kPrograms;
			if (r.bTerrain)
				r.hProgram = GetTerrainProgram();
			else if (IsGenericProgramsOn())
				r.hProgram = GetProgram(r.iVertex, r.iFragment);
			else if (bgfx::isValid(c_rkSet.ahVertex[r.iVertex]) && bgfx::isValid(c_rkSet.ahFragment[r.iFragment]))
				r.hProgram = BGFX_INVALID_HANDLE;
			else
				return Fail(SKIP_FVF);
			if ((r.bTerrain || IsGenericProgramsOn()) && !bgfx::isValid(r.hProgram))
				return Fail(SKIP_FVF);
			// The address of the layout entry is kept in the record and in the remembered
			// decoding, so entries must not move while either is in use. A skinned draw reads its
			// buffer's own layout, picked by layout kind, and not the one of its format.
			r.pkLayout = r.kSkin.bSkinned ? &GetSkinLayout(Obj(r.c.pStreamBuffer)->m_byLayoutKind == 2) : &GetFVFLayout(f);
			if (!r.pkLayout->bValid)
				return Fail(SKIP_FVF);
			return true;
		}

		// The decoding of the fixed-function state (format, stages, textures, programs). A plain draw
		// whose inputs are those of the last plain draw decoded takes that decoding as it is.
		bool StepDecode(SDrawRecord& r)
		{
			const SXlatDrawCommand& c = r.c;
			CXlatTranslator& t = Translator();
			// Skinned, instanced, terrain and vertex program draws depend on inputs that are not
			// compared below, so they are always decoded in full. A stage version of 0 identifies
			// no block, which rules out reuse too.
			const bool bPlain = !c.pSkinData && !(c.pInstanceData && c.uInstanceCount > 0) && !t.m_pkPassRecord && !t.m_uVertexProgram && c.auVersions[1] != 0 &&
			                    c.auVersions[2] != 0 && c.auVersions[3] != 0;
			if (!bPlain)
				return StepFormat(r) && StepStages(r) && StepTextures(r) && StepProgram(r);
			// Everything the four steps read for a plain draw has to appear here. If a step begins
			// to depend on another value, that value must be added, or an old decoding would be
			// taken for a different draw.
			SDecodeInputs k;
			k.dwFVF = c.dwFVF;
			k.iKind = c.iKind;
			if ((c.iKind == XLAT_DRAW_STREAM || c.iKind == XLAT_DRAW_INDEXED_STREAM) && c.pStreamBuffer)
			{
				k.dwBufferFVF = Obj(c.pStreamBuffer)->m_dwFVF;
				k.uStreamStride = c.uStreamStride;
			}
			for (int i = 0; i < 3; ++i)
				k.auStageVersions[i] = c.auVersions[1 + i];
			k.uEpoch = t.m_uEpoch;
			for (int i = 0; i < 2; ++i)
			{
				k.apTextures[i] = c.apTextures[i];
				// The handle is compared as well as the pointer, since a texture object at the
				// same address may hold another layer texture by now.
				k.awHandles[i] = c.apTextures[i] ? Obj(c.apTextures[i])->m_wHandle : 0;
			}
			SDecodeEntry& e = t.m_kDecode;
			if (e.bValid && SameWords<sizeof(SDecodeInputs)>(&e.kInputs, &k))
			{
				const SDecodedDraw& d = e.kDecoded;
				r.f = d.f;
				r.aStages[0] = d.aStages[0];
				r.aStages[1] = d.aStages[1];
				r.abSamples[0] = d.abSamples[0];
				r.abSamples[1] = d.abSamples[1];
				r.ahTex[0] = d.ahTex[0];
				r.ahTex[1] = d.ahTex[1];
				r.iVertex = d.iVertex;
				r.iFragment = d.iFragment;
				r.hProgram = d.hProgram;
				r.pkLayout = d.pkLayout;
				return true;
			}
			// Cleared before the steps run, so a draw that fails leaves no entry behind. The same
			// draw repeated is then decoded, and counted as a skip, each time.
			e.bValid = false;
			if (!StepFormat(r) || !StepStages(r) || !StepTextures(r) || !StepProgram(r))
				return false;
			if (r.bDecodeKept)
			{
				e.kInputs = k;
				e.kDecoded = SDecodedDraw{r.f, {r.aStages[0], r.aStages[1]}, {r.abSamples[0], r.abSamples[1]}, {r.ahTex[0], r.ahTex[1]},
				                          r.iVertex, r.iFragment, r.hProgram, r.pkLayout};
				e.bValid = true;
			}
			return true;
		}

		// The index and vertex counts of the primitive; a draw of no whole primitive is skipped.
		bool StepCounts(SDrawRecord& r)
		{
			// Comes before anything is bound. Four triangles of a fan ask for 12 indices here,
			// although a fan itself has only 6 vertices.
			r.uIndexCount = IndexCount(r.c.ePrimType, r.c.uPrimCount);
			if (r.uIndexCount == 0)
				return Fail(SKIP_PRIM);
			r.uVertexCount = VertexCount(r.c.ePrimType, r.c.uPrimCount);
			return true;
		}

		// A new view when the viewport changes (or a target change asked for one); with split views
		// also when the pass kind or the outermost region changes, so that each gets its own.
		void StepViewport(const SDrawRecord& r)
		{
			SPassState& p = Pass();
			bool bSplit = false;
			if (State().bSplitViews)
			{
				const CXlatTranslator& t = Translator();
				const int iOuter = t.m_iRegionDepth > 0 ? t.m_aiRegionIndex[0] : -1;
				// Pass kind and outermost region packed into one number: the world outside a
				// region gives 1, the interface in region 5 gives 128 + 6 + 1 = 135. The second +
				// 1 keeps the key above 0, and the kinds stay apart while the region index is
				// below 127.
				const int iKey = PassKindOf(r.c) * 128 + (iOuter + 1) + 1;
				bSplit = iKey != p.iSplitKey;
				p.iSplitKey = iKey;
			}
			const SBgfxViewport& vp = r.c.viewport;
			// Opening a view is avoided while nothing changed, so consecutive draws with one
			// viewport share a view and keep their order within it.
			if (bSplit || p.bNewViewNeeded || !p.bViewOpened || vp.dwX != p.kViewViewport.dwX || vp.dwY != p.kViewViewport.dwY ||
			    vp.dwWidth != p.kViewViewport.dwWidth || vp.dwHeight != p.kViewViewport.dwHeight)
				OpenView(vp, 0, 0, 1.0f);
		}

		// The vertices and indices bound to the encoder; false when the draw ends here (already counted).
		bool StepGeometry(const SDrawRecord& r)
		{
			// Translates the result codes of BindGeometry: -1 goes on, -2 is finished already, and
			// a format mismatch of a user-memory draw is logged with its vertex stride.
			const int iGeometry = BindGeometry(r.c, r.f, *r.pkLayout, r.uVertexCount, r.uIndexCount);
			if (iGeometry == -2)
				return false;
			if (iGeometry == SKIP_TRANSIENT)
				return Dropped();	// the shortage counted it already
			if (iGeometry >= 0)
				return iGeometry == SKIP_FVF ? SkipDrawLogged(SKIP_FVF, r.f, r.c.uVertexStride) : Fail(iGeometry);
			return true;
		}

		// The uniforms that come from the render-state block alone: uploaded again only
		// when the block's version (or a diagnostic switch they read) changed.
		void StepStateUniforms(SDrawRecord& r)
		{
			const SUniforms& u = DrawUniforms();
			const uint32_t* rs = r.c.pRenderStates;
			CXlatTranslator& t = Translator();
			// Both flags are set before the early returns below, because the lighting step and the
			// program key read them even when no uniform is sent.
			r.bLighting = ReadRenderState(rs, D3DRS_LIGHTING) != 0;
			r.bSpecular = r.bLighting && ReadRenderState(rs, D3DRS_SPECULARENABLE) != 0;
			// The diagnostic switches change the uniforms without changing the block's version, so
			// the version alone cannot show that the last upload still holds.
			const bool bAlphaOff = IsSwitchOn(DIAG_ALPHA_TEST_OFF), bFogOff = IsSwitchOn(DIAG_FOG_OFF);
			if (!State().bNoUniformCache && t.m_kStateUniforms.Matches(r.c.auVersions[0], t.m_uEpoch) && t.m_abStateUniformSwitches[0] == bAlphaOff &&
			    t.m_abStateUniformSwitches[1] == bFogOff)
			{
				// Six is the number of uniforms this step would set: texture factor, alpha test,
				// fog colour, flags, fog parameters and fog flags. A change to that list has to be
				// followed in the three places that count it.
				MutableCounters().uUniformsDropped += 6;
				r.bStateUniformsKept = true;
				return;
			}
			// A new block whose states these uniforms read are those of the last upload (a blend
			// switch, say): the uploads still hold, and the new version is taken for them. A block
			// made from the uploaded one by the change of one state they do not read needs no look.
			static constexpr ED3DRenderState s_aeRead[kStateUniformInputs] = {
				D3DRS_TEXTUREFACTOR, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_FOGCOLOR, D3DRS_LIGHTING, D3DRS_SPECULARENABLE,
				D3DRS_FOGENABLE, D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE};
			static constexpr SStateSet s_kRead(s_aeRead);
			// Example: version 12 was made from version 11 by changing the source blend. That
			// state is not in the list, so the uploads made for 11 hold and the entry moves on to
			// 12, which lets a chain of such changes go by without a read.
			if (!State().bNoUniformCache && t.m_kStateUniforms.Matches(r.c.auChangedFrom[0], t.m_uEpoch) &&
			    !s_kRead.Holds(r.c.adwChangedIndex[0]) && t.m_abStateUniformSwitches[0] == bAlphaOff && t.m_abStateUniformSwitches[1] == bFogOff)
			{
				t.m_kStateUniforms = SVersionKey{r.c.auVersions[0], t.m_uEpoch};
				MutableCounters().uUniformsDropped += 6;
				r.bStateUniformsKept = true;
				return;
			}
			uint32_t adwInputs[kStateUniformInputs];
			for (int i = 0; i < kStateUniformInputs; ++i)
				adwInputs[i] = ReadRenderState(rs, s_aeRead[i]);
			// The last resort reads the fourteen states and compares values. A stored version of 0
			// means nothing was uploaded since the caches were forgotten, so the remembered values
			// must not be trusted then.
			if (!State().bNoUniformCache && t.m_kStateUniforms.uVersion != 0 && t.m_abStateUniformSwitches[0] == bAlphaOff &&
			    t.m_abStateUniformSwitches[1] == bFogOff && SameWords<sizeof(adwInputs)>(t.m_adwStateUniformInputs, adwInputs))
			{
				t.m_kStateUniforms = SVersionKey{r.c.auVersions[0], t.m_uEpoch};
				MutableCounters().uUniformsDropped += 6;
				r.bStateUniformsKept = true;
				return;
			}
			std::memcpy(t.m_adwStateUniformInputs, adwInputs, sizeof(adwInputs));
			float af[4];
			ARGBToFloats(ReadRenderState(rs, D3DRS_TEXTUREFACTOR), af);
			SetCachedElement<16>(u.textureFactor, af);
			const bool bAlphaTest = ReadRenderState(rs, D3DRS_ALPHATESTENABLE) != 0 && !bAlphaOff;
			SetFloat4(u.alphaTest, float(ReadRenderState(rs, D3DRS_ALPHAREF)), bAlphaTest ? 1.0f : 0.0f, float(ReadRenderState(rs, D3DRS_ALPHAFUNC)), 0);
			ARGBToFloats(ReadRenderState(rs, D3DRS_FOGCOLOR), af);
			SetCachedElement<16>(u.fogColor, af);
			SetFloat4(u.fsFlags, r.bSpecular ? 1.0f : 0.0f, 0, 0, 0);
			const uint32_t dwAlphaFunc = ReadRenderState(rs, D3DRS_ALPHAFUNC);
			// The key holds the comparison only while the test is on and the function is 1 to 7.
			// Off and the always-pass function 8 both become 0, so they share a program.
			t.m_kStateKey.kFragment.byAlphaFunc = bAlphaTest && dwAlphaFunc >= 1 && dwAlphaFunc <= 7 ? uint8_t(dwAlphaFunc) : 0;
			t.m_kStateKey.kFragment.bySpecularAdd = r.bSpecular ? 1 : 0;
			bool bFogged = false;
			const SFogState c_kFog = FogOfStates(rs, &bFogged);
			// The fog is kept beyond this draw: later draws that keep these uniforms skip this
			// code, yet CountTranslatedDraw still needs the fog in force.
			t.m_bStateFogged = bFogged;
			t.m_kStateFog = c_kFog;
			if (bFogged)
				SetFloat4(u.fogParams, float(c_kFog.iMode), c_kFog.fStart, c_kFog.fEnd, c_kFog.fDensity);
			else
				SetFloat4(u.fogParams, 0, 0, 1, 0);
			SetFloat4(u.fogFlags, ReadRenderState(rs, D3DRS_RANGEFOGENABLE) ? 1.0f : 0.0f, 0, 0, 0);
			const uint8_t byFogMode = bFogged && c_kFog.iMode >= 1 && c_kFog.iMode <= 3 ? uint8_t(c_kFog.iMode) : 0;
			// Bits 0 and 1 are the fog mode and 4 is the range flag, so mode 3 with range fog
			// gives 7. Without fog the range flag is left out, or an unused state would split the
			// key.
			t.m_kStateKey.kVertex.byFog = uint8_t(byFogMode | (byFogMode && ReadRenderState(rs, D3DRS_RANGEFOGENABLE) ? 4 : 0));
			// Taken only after all uploads, together with the switch values, so a later match
			// refers to a complete set.
			t.m_kStateUniforms = SVersionKey{r.c.auVersions[0], t.m_uEpoch};
			t.m_abStateUniformSwitches[0] = bAlphaOff;
			t.m_abStateUniformSwitches[1] = bFogOff;
		}

		// The uniforms of the two stage blocks (operations, generation, transform flags).
		void StepStageUniforms(const SDrawRecord& r)
		{
			const SUniforms& u = DrawUniforms();
			CXlatTranslator& t = Translator();
			// The two stages share uniforms such as the texture generation, so both versions must
			// match; a change in one sends all six again.
			if (!State().bNoUniformCache && t.m_akStageUniforms[0].Matches(r.c.auVersions[1], t.m_uEpoch) &&
			    t.m_akStageUniforms[1].Matches(r.c.auVersions[2], t.m_uEpoch))
			{
				MutableCounters().uUniformsDropped += 6;
				return;
			}
			const SStage& s0 = r.aStages[0];
			const SStage& s1 = r.aStages[1];
			SetFloat4(u.stage0Color, float(s0.dwColorOp), float(s0.dwColorArg1), float(s0.dwColorArg2), 0);
			SetFloat4(u.stage0Alpha, float(s0.dwAlphaOp), float(s0.dwAlphaArg1), float(s0.dwAlphaArg2), 0);
			SetFloat4(u.stage1Color, float(s1.dwColorOp), float(s1.dwColorArg1), float(s1.dwColorArg2), 0);
			SetFloat4(u.stage1Alpha, float(s1.dwAlphaOp), float(s1.dwAlphaArg1), float(s1.dwAlphaArg2), 0);
			SetFloat4(u.texGen, float(s0.GenerationMode()), float(s0.CoordinateSet()), float(s1.GenerationMode()), float(s1.CoordinateSet()));
			SetFloat4(u.texXform, float(s0.TransformCount()), (s0.dwTransformFlags & D3DTTFF_PROJECTED) ? 1.0f : 0.0f, float(s1.TransformCount()),
			          (s1.dwTransformFlags & D3DTTFF_PROJECTED) ? 1.0f : 0.0f);
			t.m_akStageUniforms[0] = SVersionKey{r.c.auVersions[1], t.m_uEpoch};
			t.m_akStageUniforms[1] = SVersionKey{r.c.auVersions[2], t.m_uEpoch};
			// The stages the program runs: none past a disabled colour operation.
			SFragmentKey& f = t.m_kStateKey.kFragment;
			// Starting from zero and a disabled operation makes leftovers in a stage that does not
			// run vanish from the key. If stage 0 is off, stage 1 is not looked at.
			std::memset(f.abyStage, 0, sizeof(f.abyStage));
			f.abyStage[0][0] = f.abyStage[1][0] = D3DTOP_DISABLE;
			if (s0.dwColorOp != D3DTOP_DISABLE)
			{
				KeyStage(s0, f.abyStage[0]);
				if (s1.dwColorOp != D3DTOP_DISABLE)
					KeyStage(s1, f.abyStage[1]);
			}
			// The coordinate generation is keyed for both stages even when one is off, as it
			// belongs to the vertex program's part of the key.
			t.m_kStateKey.kVertex.abyTexGen[0] = KeyedTexGen(s0);
			t.m_kStateKey.kVertex.abyTexGen[1] = KeyedTexGen(s1);
		}

		// Textures with their sampler flags (remembered by sampler block version).
		void StepBindTextures(SDrawRecord& r)
		{
			if (r.bTerrain)
			{
				// The terrain batch binds its own textures, so the two stage textures and their
				// fit are left alone.
				BindTerrainPass(*Translator().m_pkPassRecord, r.c);
				return;
			}
			const SUniforms& u = DrawUniforms();
			const uint32_t uEpoch = Translator().m_uEpoch;
			// Two scale values per stage, at 2 * i and 2 * i + 1. A stage without a texture keeps
			// 1, which multiplies coordinates without effect.
			float afFit[4] = {1.0f, 1.0f, 1.0f, 1.0f};
			for (int i = 0; i < 2; ++i)
				if (bgfx::isValid(r.ahTex[i]))
				{
					r.adwSamplerFlags[i] = GetSamplerFlagsCached(i, r.c.apSamplerStates[i], r.c.auVersions[4 + i], uEpoch);
					Enc().setTexture(uint8_t(i), i == 0 ? u.tex0 : u.tex1, r.ahTex[i], r.adwSamplerFlags[i]);
					GetTextureFit(r.c.apTextures[i], r.adwSamplerFlags[i], afFit + 2 * i);
				}
			SetCachedElement<16>(u.texFit, afFit);
			uint8_t byFitOne = 0;
			for (int i = 0; i < 2; ++i)
				if (std::fabs(afFit[2 * i]) == 1.0f && std::fabs(afFit[2 * i + 1]) == 1.0f)
					byFitOne = uint8_t(byFitOne | (1 << i));
			// Bit i says that both scales of stage i have size 1, with the sign ignored. A draw
			// without textures gets 3, since both stages keep their starting values.
			Translator().m_kStateKey.kFragment.byFitOne = byFitOne;
		}

		// Lighting in view space, the material and its sources.
		void StepLighting(const SDrawRecord& r)
		{
			const SUniforms& u = DrawUniforms();
			const SXlatDrawCommand& c = r.c;
			const uint32_t* rs = c.pRenderStates;
			uint32_t uLights = 0;
			CXlatTranslator& t = Translator();
			const bool bAnyLight = c.pLights && c.pLightEnables && c.uLightCount > 0;
			static const SD3DMaterial s_kWhite = {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
			// A draw without a material is lit as if it had a white diffuse and ambient colour and
			// black specular and emissive ones.
			const SD3DMaterial& m = c.pMaterial ? *c.pMaterial : s_kWhite;
			const bool bDiffuse = (r.f & D3DFVF_DIFFUSE) != 0;
			// A lit draw without lights reads nine render states, the material and the format: compared by value,
			// so a block that changed elsewhere (a blend switch) keeps the uploads.
			// The states are read again only when the block's version moved since they were read.
			uint32_t adwSourceless[9] = {};
			bool bStatesRead = false;
			// The shortcut is limited to draws without light data because the lights are not part
			// of the comparison. A list whose lights are all disabled still counts as light data
			// and takes the full path.
			if (r.bLighting && !bAnyLight)
			{
				static constexpr ED3DRenderState s_aeRead[8] = {D3DRS_NORMALIZENORMALS, D3DRS_COLORVERTEX, D3DRS_DIFFUSEMATERIALSOURCE,
				                                                D3DRS_AMBIENTMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
				                                                D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENT, D3DRS_LOCALVIEWER};
				// The ninth value, the specular switch, comes from these two.
				static constexpr ED3DRenderState s_aeSpecular[2] = {D3DRS_LIGHTING, D3DRS_SPECULARENABLE};
				static constexpr SStateSet s_kRead = SStateSet(s_aeRead).With(s_aeSpecular);
				bool bStatesKnown = t.m_kSourcelessStates.Matches(c.auVersions[0], t.m_uEpoch);
				// Works like the test in StepStateUniforms: if the one state that changed is
				// outside the set, the values read earlier hold for the new version, and the entry
				// moves on to it.
				if (!bStatesKnown && t.m_kSourcelessStates.Matches(c.auChangedFrom[0], t.m_uEpoch) && !s_kRead.Holds(c.adwChangedIndex[0]))
				{
					// Made from the block they were read from by the change of a state they do not include.
					t.m_kSourcelessStates = SVersionKey{c.auVersions[0], t.m_uEpoch};
					bStatesKnown = true;
				}
				if (!bStatesKnown)
				{
					for (int i = 0; i < 8; ++i)
						adwSourceless[i] = ReadRenderState(rs, s_aeRead[i]);
					adwSourceless[8] = r.bSpecular ? 1 : 0;
					bStatesRead = true;
				}
				static_assert(sizeof(t.m_abySourcelessMaterial) == sizeof(SD3DMaterial), "the material compared whole");
				// The material kept by its version is the one compared last.
				const uint32_t uMaterialVersion = c.pMaterial ? c.auVersions[XLAT_VERSION_MATERIAL] : 0;
				// The 1 serves as a flag and is no block version: it is present only when the last
				// lighting upload came from a lit draw without light data. States and material
				// each pass either by version or by value, and the diffuse bit must agree because
				// it decides whether vertex colours are used.
				if (!State().bNoUniformCache && t.m_kSourcelessLit.Matches(1, t.m_uEpoch) && t.m_bSourcelessDiffuse == bDiffuse &&
				    (bStatesKnown || SameWords<sizeof(adwSourceless)>(t.m_adwSourcelessStates, adwSourceless)) &&
				    (t.m_kSourcelessMaterial.Matches(uMaterialVersion, t.m_uEpoch) || SameWords<sizeof(SD3DMaterial)>(t.m_abySourcelessMaterial, &m)))
				{
					if (bStatesRead)
						t.m_kSourcelessStates = SVersionKey{c.auVersions[0], t.m_uEpoch};
					t.m_kSourcelessMaterial = SVersionKey{uMaterialVersion, t.m_uEpoch};
					// The eight are four material colours, power, sources, global ambient and the
					// light parameters.
					MutableCounters().uUniformsDropped += 8;
					return;
				}
			}
			if (r.bLighting)
			{
				// Room for 8 lights of 4 floats each. Disabled lights are passed over and the
				// others packed, so enables of 1, 0, 1 fill slots 0 and 1, and further enabled
				// lights after the eighth are ignored.
				float afPos[32] = {}, afDir[32] = {}, afDiff[32] = {}, afSpec[32] = {}, afAmb[32] = {}, afAtt[32] = {};
				static const float s_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
				const float* v = c.pView ? c.pView : s_afIdentity;
				for (uint32_t i = 0; i < c.uLightCount && uLights < 8; ++i)
				{
					if (!c.pLightEnables || !c.pLightEnables[i])
						continue;
					const SD3DLight& l = c.pLights[i];
					float* pPos = afPos + uLights * 4;
					TransformPoint(v, &l.Position.x, pPos);
					// TransformPoint leaves the fourth float alone, and the light type goes there,
					// which saves a uniform of its own.
					pPos[3] = float(l.Type);
					float d[3];
					// A direction takes only the rotation part of the view matrix, never its
					// translation. It is then brought to length 1, because a scaled view would
					// change it; a zero direction stays zero.
					for (int j = 0; j < 3; ++j)
						d[j] = l.Direction.x * v[0 * 4 + j] + l.Direction.y * v[1 * 4 + j] + l.Direction.z * v[2 * 4 + j];
					const float fLen = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
					for (int j = 0; j < 3; ++j)
						afDir[uLights * 4 + j] = fLen > 0.0f ? d[j] / fLen : 0.0f;
					std::memcpy(afDiff + uLights * 4, &l.Diffuse, 16);
					std::memcpy(afSpec + uLights * 4, &l.Specular, 16);
					std::memcpy(afAmb + uLights * 4, &l.Ambient, 16);
					afAtt[uLights * 4 + 0] = l.Range;
					afAtt[uLights * 4 + 1] = l.Attenuation0;
					afAtt[uLights * 4 + 2] = l.Attenuation1;
					afAtt[uLights * 4 + 3] = l.Attenuation2;
					++uLights;
				}
				if (uLights)
				{
					uint8_t byDirectional = 0;
					// The type was stored as a float, so adding 0.5 rounds it back to a whole
					// number; 3 is Direct3D's directional light. Lights 0 and 2 being directional
					// give the bits 1 + 4 = 5.
					for (uint32_t i = 0; i < uLights; ++i)
						if (int(afPos[i * 4 + 3] + 0.5f) == 3)
							byDirectional = uint8_t(byDirectional | (1u << i));
					t.m_kStateKey.kVertex.byDirectional = byDirectional;
					SetCachedUniform(u.lightPos, afPos, uint16_t(uLights));
					SetCachedUniform(u.lightDir, afDir, uint16_t(uLights));
					SetCachedUniform(u.lightDiffuse, afDiff, uint16_t(uLights));
					SetCachedUniform(u.lightSpecular, afSpec, uint16_t(uLights));
					SetCachedUniform(u.lightAmbient, afAmb, uint16_t(uLights));
					SetCachedUniform(u.lightAtt, afAtt, uint16_t(uLights));
				}
				SetCachedElement<16>(u.matDiffuse, &m.Diffuse);
				SetCachedElement<16>(u.matAmbient, &m.Ambient);
				SetCachedElement<16>(u.matSpecular, &m.Specular);
				SetCachedElement<16>(u.matEmissive, &m.Emissive);
				SetFloat4(u.matPower, m.Power, ReadRenderState(rs, D3DRS_NORMALIZENORMALS) ? 1.0f : 0.0f, 0, 0);
				// A material colour comes from the vertex colour when its source state says COLOR1.
				const bool bVertexColor = (r.f & D3DFVF_DIFFUSE) && ReadRenderState(rs, D3DRS_COLORVERTEX) != 0;
				// Answers 1 when the vertex colour feeds that material colour. It needs a diffuse
				// colour in the format, the colour-vertex state on and COLOR1 as the source.
				auto FromVertex = [&](ED3DRenderState e) { return bVertexColor && ReadRenderState(rs, e) == D3DMCS_COLOR1 ? 1.0f : 0.0f; };
				SetFloat4(u.matSource, FromVertex(D3DRS_DIFFUSEMATERIALSOURCE), FromVertex(D3DRS_AMBIENTMATERIALSOURCE),
				          FromVertex(D3DRS_SPECULARMATERIALSOURCE), FromVertex(D3DRS_EMISSIVEMATERIALSOURCE));
				SVertexKey& kKeyed = t.m_kStateKey.kVertex;
				kKeyed.byNormalize = ReadRenderState(rs, D3DRS_NORMALIZENORMALS) ? 1 : 0;
				// The same four answers as the uniform above, packed as 1, 2, 4 and 8 for diffuse,
				// ambient, specular and emissive, so diffuse and emissive from the vertex give 9.
				// Uniform and key must come from the same rule.
				kKeyed.byMatSource = uint8_t((FromVertex(D3DRS_DIFFUSEMATERIALSOURCE) > 0.5f ? 1 : 0) | (FromVertex(D3DRS_AMBIENTMATERIALSOURCE) > 0.5f ? 2 : 0) |
				                        (FromVertex(D3DRS_SPECULARMATERIALSOURCE) > 0.5f ? 4 : 0) | (FromVertex(D3DRS_EMISSIVEMATERIALSOURCE) > 0.5f ? 8 : 0));
				float af[4];
				ARGBToFloats(ReadRenderState(rs, D3DRS_AMBIENT), af);
				SetCachedElement<16>(u.globalAmbient, af);
			}
			// Without lighting the parameters come from the render-state block alone.
			if (!r.bLighting && r.bStateUniformsKept && Translator().m_bLightParamsFromState)
			{
				// Only the light parameters are saved here, since an unlit draw sends none of the
				// material or light uniforms. The key bytes below were set along with them and
				// hold as well.
				MutableCounters().uUniformsDropped++;
				return;
			}
			SetFloat4(u.lightParams, r.bLighting ? 1.0f : 0.0f, float(uLights), r.bSpecular ? 1.0f : 0.0f,
			          ReadRenderState(rs, D3DRS_LOCALVIEWER) ? 1.0f : 0.0f);
			t.m_kStateKey.kVertex.byLighting = uint8_t((r.bLighting ? SVertexKey::LIT : 0) | (r.bSpecular ? SVertexKey::SPECULAR : 0) |
			                                           (ReadRenderState(rs, D3DRS_LOCALVIEWER) ? SVertexKey::LOCAL_VIEWER : 0));
			t.m_kStateKey.kVertex.byLights = uint8_t(uLights);
			t.m_bLightParamsFromState = !r.bLighting;
			// Any upload that reaches this point overwrites the light parameters, so the mark of
			// the sourceless case is taken away first and given back only if this draw is one.
			t.m_kSourcelessLit = SVersionKey{};
			if (r.bLighting && !bAnyLight)
			{
				t.m_kSourcelessLit = SVersionKey{1, t.m_uEpoch};
				t.m_bSourcelessDiffuse = bDiffuse;
				// If the states were known by version they were not read, and the stored values
				// already describe this block; copying the array then would replace them with
				// zeros.
				if (bStatesRead)
				{
					std::memcpy(t.m_adwSourcelessStates, adwSourceless, sizeof(adwSourceless));
					t.m_kSourcelessStates = SVersionKey{c.auVersions[0], t.m_uEpoch};
				}
				std::memcpy(t.m_abySourcelessMaterial, &m, sizeof(t.m_abySourcelessMaterial));
				t.m_kSourcelessMaterial = SVersionKey{c.pMaterial ? c.auVersions[XLAT_VERSION_MATERIAL] : 0, t.m_uEpoch};
			}
		}

		// Every uniform of the draw, in the order of the programs' uniform contract.
		void StepUniforms(SDrawRecord& r)
		{
			const SUniforms& u = DrawUniforms();
			// A reference to the running counter, so each read gives the present value, and
			// differences tell how many uploads a stretch of code really sent.
			const uint32_t& c_ruUploads = MutableCounters().uUniformUploads;
			const uint32_t c_uBefore = c_ruUploads;
			StepStateUniforms(r);
			r.kTimer.Lap(PART_FOG_STATE);
			StepStageUniforms(r);
			StepBindTextures(r);
			r.kTimer.Lap(PART_STAGES);
			// Turned over only for pushed targets where the renderer has its origin at the bottom
			// left. StepRenderState has to see the same flag, because the culling direction
			// depends on it.
			r.bFlipY = DrawTargetPushed() && State().bOriginBottomLeft;
			const STransformResult& x = UpdateTransforms(r.c, r.bFlipY);
			// Matrices the transform cache did not compute again were uploaded with the last draw.
			CXlatTranslator& t = Translator();
			// One serial stands for all three matrices: world-view and normal here, and the
			// combined one near the end. It is stored only after the last of them has been sent.
			const bool bSameMatrices = !State().bNoUniformCache && t.m_uUploadedTransformSerial == x.uSerial;
			uint32_t uMatrixUploads = c_ruUploads;
			if (bSameMatrices)
				MutableCounters().uUniformsDropped += 2;
			else
			{
				SetCachedElement<64>(u.worldView, x.afWorldView);
				SetCachedElement<64>(u.normalMtx, x.afNormal);
			}
			uMatrixUploads = c_ruUploads - uMatrixUploads;
			if (r.aStages[0].TransformCount() && r.c.apTexMatrices[0])
				SetCachedElement<64>(u.texMtx0, r.c.apTexMatrices[0]);
			if (r.aStages[1].TransformCount() && r.c.apTexMatrices[1])
				SetCachedElement<64>(u.texMtx1, r.c.apTexMatrices[1]);
			r.kTimer.Lap(PART_MATRICES);
			StepLighting(r);
			if (r.iVertex == VS_TREE_BRANCH || r.iVertex == VS_TREE_LEAF)
			{
				// Sent past the value cache. The pointer was moved to the first register the
				// programs use when the draw was set up, so the constants start at its first
				// element.
				Enc().setUniform(u.vsConstants, t.m_pfVertexConstants, uint16_t(XLAT_VP_REGISTERS));
				r.uOtherUploads++;
			}
			r.kTimer.Lap(PART_LIGHTING);
			const uint32_t c_uBeforeMvp = c_ruUploads;
			if (bSameMatrices)
				MutableCounters().uUniformsDropped++;
			else
			{
				SetCachedElement<64>(u.mvp, x.afMvp);
				t.m_uUploadedTransformSerial = x.uSerial;
			}
			uMatrixUploads += c_ruUploads - c_uBeforeMvp;
			// Takes the three transform matrices out of the total: 10 uploads of which 3 were
			// matrices leave 7. Texture matrices are among the others.
			r.uOtherUploads = c_ruUploads - c_uBefore - uMatrixUploads;
		}

		// The state word (remembered by block version, primitive type and target alpha).
		void StepRenderState(SDrawRecord& r)
		{
			uint32_t dwRGBA = 0;
			// True for the screen and for a pushed target whose format has no alpha. It goes into
			// the state lookup, and the alpha write bit is removed below so that such a target's
			// alpha is not touched.
			const bool bNoDestAlpha = !(DrawTargetPushed() && !Pass().bCurrentOpaque);
			uint64_t qwState = GetRenderStateCached(r.c, Translator().m_uEpoch, &dwRGBA, bNoDestAlpha);
			// Changed after the cached lookup, on the local copy, so the remembered state word
			// stays valid when the switch or the pass changes.
			if (IsSwitchOn(DIAG_DEPTH_TEST_OFF) || (IsScaledInSharpen() && !DrawTargetPushed()))
				qwState &= ~BGFX_STATE_DEPTH_TEST_MASK;
			if (bNoDestAlpha)
				qwState &= ~BGFX_STATE_WRITE_A;
			if (r.bFlipY)
			{
				// Turning y over turns the winding over too.
				const uint64_t qwCull = qwState & BGFX_STATE_CULL_MASK;
				// Clockwise and counter-clockwise culling change places, and no culling stays as
				// it is. Without this, a turned-over target would show the back faces.
				qwState &= ~BGFX_STATE_CULL_MASK;
				if (qwCull == BGFX_STATE_CULL_CW) qwState |= BGFX_STATE_CULL_CCW;
				else if (qwCull == BGFX_STATE_CULL_CCW) qwState |= BGFX_STATE_CULL_CW;
			}
			Enc().setState(qwState, dwRGBA);
			r.qwState = qwState;
			r.dwRGBA = dwRGBA;
		}

		// What the next draw is compared with.
		SDrawKey KeyOf(const SDrawRecord& r)
		{
			const SXlatDrawCommand& c = r.c;
			SDrawKey k;
			// Draws from user memory leave the buffer fields at their defaults, since such memory
			// is often reused for other contents and its address would say nothing about equality.
			if (c.iKind == XLAT_DRAW_STREAM || c.iKind == XLAT_DRAW_INDEXED_STREAM)
			{
				k.c_pvVB = c.pStreamBuffer;
				k.c_pvIB = c.iKind == XLAT_DRAW_INDEXED_STREAM ? c.pIndexBuffer : nullptr;
				k.uFirst = c.iKind == XLAT_DRAW_STREAM ? c.uStartVertex : c.uStartIndex;
				k.uBase = c.uBaseVertex;
				k.uPrims = c.uPrimCount;
			}
			k.dwFVF = r.f;
			k.wProgram = r.hProgram.idx;
			for (int i = 0; i < 2; ++i)
			{
				k.awTex[i] = r.ahTex[i].idx;
				k.adwSampler[i] = r.adwSamplerFlags[i];
			}
			k.qwState = r.qwState;
			k.dwRGBA = r.dwRGBA;
			return k;
		}

		// One submission and the draw's counters.
		void StepSubmit(const SDrawRecord& r)
		{
			// Submitting with BGFX_DISCARD_ALL clears the encoder's bindings, so the next draw
			// starts from nothing. An instanced draw that could not be submitted returns before it
			// is counted as drawn.
			if (!r.bInstanced)
				Enc().submit(Pass().uViewId, r.hProgram, 0, BGFX_DISCARD_ALL);
			else if (!SubmitEffectInstances(r.c, r.hProgram))
				return;
			CountTranslatedDraw(r.c, r.iVertex, KeyOf(r), r.uOtherUploads > 0, r.kSkin.bSkinned);
		}

		// A blended draw's setup as one line, for Ctrl+Shift+6.
		std::string DescribeTexture(const SBgfxTexture* c_pkTexture)
		{
			if (!c_pkTexture)
				return "-";
			const SBgfxTextureObject* t = Obj(c_pkTexture);
			char sz[320];
			// Cut to the buffer's size if the name is long. Textures without a name show a fixed
			// text, and the RT ending depends on the frame buffer handle alone.
			std::snprintf(sz, sizeof(sz), "%s [d3dfmt %u %ux%u lv%u%s]", t->m_strName.empty() ? "(dinamik/RT)" : t->m_strName.c_str(),
			              t->m_c_pkFormat ? unsigned(t->m_c_pkFormat->dwD3DFormat) : 0u, t->m_uWidth, t->m_uHeight, t->m_uTotalLevels,
			              t->m_wFrameBuffer != 0xFFFF ? " RT" : "");
			return sz;
		}

		void CollectBlend(const SDrawRecord& r)
		{
			const uint32_t* rs = r.c.pRenderStates;
			// Only blended draws are described; the test comes first so that no text is built for
			// the others.
			if (ReadRenderState(rs, D3DRS_ALPHABLENDENABLE) == 0)
				return;
			const SStage& s0 = r.aStages[0];
			const SStage& s1 = r.aStages[1];
			char sz[768];
			std::snprintf(sz, sizeof(sz),
			              "t0 %s | t1 %s | blend %u/%u op %u | s0 c %u(%u,%u) a %u(%u,%u) | s1 c %u(%u,%u) a %u(%u,%u) | atest %u ref %u fn %u | fog %u | "
			              "zwrite %u zfunc %u | light %u | fvf %x vs %d fs %d",
			              DescribeTexture(r.c.apTextures[0]).c_str(), DescribeTexture(r.c.apTextures[1]).c_str(), ReadRenderState(rs, D3DRS_SRCBLEND),
			              ReadRenderState(rs, D3DRS_DESTBLEND), ReadRenderState(rs, D3DRS_BLENDOP), s0.dwColorOp, s0.dwColorArg1, s0.dwColorArg2,
			              s0.dwAlphaOp, s0.dwAlphaArg1, s0.dwAlphaArg2, s1.dwColorOp, s1.dwColorArg1, s1.dwColorArg2, s1.dwAlphaOp, s1.dwAlphaArg1,
			              s1.dwAlphaArg2, ReadRenderState(rs, D3DRS_ALPHATESTENABLE), ReadRenderState(rs, D3DRS_ALPHAREF),
			              ReadRenderState(rs, D3DRS_ALPHAFUNC), ReadRenderState(rs, D3DRS_FOGENABLE), ReadRenderState(rs, D3DRS_ZWRITEENABLE),
			              ReadRenderState(rs, D3DRS_ZFUNC), ReadRenderState(rs, D3DRS_LIGHTING), r.f, r.iVertex, r.iFragment);
			// The texture factor is handed over apart from the text, so draws that differ in
			// nothing else produce the same line.
			CollectBlendGroup(sz, ReadRenderState(rs, D3DRS_TEXTUREFACTOR));
		}
	}

	SFogState FogOfStates(const uint32_t* rs, bool* pbFogged)
	{
		SFogState k;
		*pbFogged = ReadRenderState(rs, D3DRS_FOGENABLE) != 0 && !IsSwitchOn(DIAG_FOG_OFF);
		if (!*pbFogged)
			return k;
		uint32_t dwMode = ReadRenderState(rs, D3DRS_FOGTABLEMODE);
		// Table fog has priority, and the vertex fog mode counts only when it is none. If both are
		// none the result is still reported as fogged, with mode 0, when fog is enabled.
		if (dwMode == D3DFOG_NONE)
			dwMode = ReadRenderState(rs, D3DRS_FOGVERTEXMODE);
		k.iMode = int(dwMode);
		k.fStart = AsFloat(ReadRenderState(rs, D3DRS_FOGSTART));
		k.fEnd = AsFloat(ReadRenderState(rs, D3DRS_FOGEND));
		k.fDensity = AsFloat(ReadRenderState(rs, D3DRS_FOGDENSITY));
		k.iRange = ReadRenderState(rs, D3DRS_RANGEFOGENABLE) ? 1 : 0;
		return k;
	}

	void CountTranslatedDraw(const SXlatDrawCommand& c, int iVertex, const SDrawKey& c_rkKey, bool bUniformsChanged, bool bSkinned)
	{
		// Counts an ordinary submission as well as a skinned draw taken into a batch, so the
		// figures follow the draws recorded and not the number of layer submissions.
		CXlatTranslator& t = Translator();
		SDrawCounters& k = t.m_kCounters;
		k.uSubmitted++;
		const int iPass = PassKindOf(c);
		k.auPassDraws[iPass]++;
		CountRegionDraw(CurrentRegion(), c.uPrimCount);
		CountViewDraw(Pass().uViewId, iPass, t.m_iRegionDepth > 0);
		CountVariant(iVertex);
		SDrawStatistics& d = t.m_kDrawStats;
		if (bSkinned)
		{
			d.uSkinDraws++;
			d.uSkinBones += c.uBoneCount;
		}
		if (t.m_bStateFogged)
			CountFog(t.m_kStateFog);
		CompareWithPrevious(c_rkKey, c.iKind == XLAT_DRAW_USER || c.iKind == XLAT_DRAW_INDEXED_USER, bSkinned, bUniformsChanged, Pass().uViewId);
	}

	void CXlatTranslator::ForgetVersionCaches()
	{
		// Every remembered value that is matched by version has to be reset here. One left out
		// could match a version number given out again and keep an upload that no longer applies.
		for (SStateWordEntry& e : m_akStateWords) e = SStateWordEntry{};
		for (auto& row : m_akSamplers)
			for (SSamplerEntry& e : row) e = SSamplerEntry{};
		for (SStageEntry& e : m_akStages) e = SStageEntry{};
		m_kDecode = SDecodeEntry{};
		m_akStageUniforms[0] = m_akStageUniforms[1] = m_kStateUniforms = SVersionKey{};
		m_uUploadedTransformSerial = 0;
		m_bLightParamsFromState = false;
		m_kSourcelessLit = m_kSourcelessStates = m_kSourcelessMaterial = SVersionKey{};
	}

	bool TranslateDraw(const SXlatDrawCommand& c)
	{
		// Refused before any other work, so nothing is decoded or bound while the back buffer is
		// the pushed target.
		if (Pass().bBackBufferPushed)
			return Fail(SKIP_RT);
		SDrawRecord r{c};
		// Tried before decoding: a character that joins the open batch needs none of the steps
		// below, and the draw ends here.
		if (TryAppendSkinBatch(c))
		{
			r.kTimer.Lap(PART_SKIN_OTHER);
			return true;
		}
		if (!StepDecode(r) || !StepCounts(r))
			return false;
		// A draw that joins no skin batch comes after the open batch's characters in the view:
		// the batch is drawn now, before anything of this draw is bound.
		if (!r.kSkin.bSkinned)
			FlushSkinBatch();
		r.kTimer.Lap(PART_RESOLVE);
		SharpenBeforeInterface(r.c.pProjection, Translator().m_iWorldScreenDepth != 0);	// the world's first draw, or its end
		StepViewport(r);
		if (!StepGeometry(r))
			return false;
		r.kTimer.Lap(PART_GEOMETRY);
		StepUniforms(r);
		StepRenderState(r);
		r.kTimer.Lap(PART_FOG_STATE);
		if (r.kSkin.bSkinned)
		{
			// The result 1 means taken into a batch, any other value from 0 up is a skip reason,
			// and a negative one lets the draw go on to its own submission. The order of the two
			// tests matters, since 1 would otherwise be read as a reason.
			const int iSkin = FinishSkinnedDraw(c, r.kSkin, r.iFragment, r.ahTex, r.qwState, r.dwRGBA, r.uIndexCount, r.pkLayout->kLayout.getStride(),
			                                    r.abSamples, &r.kTimer);
			if (iSkin == 1)
			{
				// Taken into a batch: counted as the draw it stands for, with the batch's program.
				SDrawKey k = KeyOf(r);
				// The record holds no program for this case, so the key gets the instanced skin
				// program, with one or two coordinate sets as the draw has them.
				k.wProgram = GetStateProgram(TwoTextureSets(c) ? VS_PNT2_SKIN_INST : VS_PNT_SKIN_INST, r.iFragment).idx;
				CountTranslatedDraw(c, TwoTextureSets(c) ? VS_PNT2_SKIN_INST : VS_PNT_SKIN_INST, k, DidRecordedUniformsDiffer(), true);
				if (IsCollectingBlendGroups())
					CollectBlend(r);
				r.kTimer.Lap(PART_SKIN_KEY);
				return true;
			}
			if (iSkin >= 0)
				return Fail(iSkin);
		}
		// The program of the state just uploaded (the terrain batch has its own).
		if (!r.bTerrain)
		{
			// Can only be asked now, because the uniform steps fill the state key that selects the
			// variant. If it cannot be made, the draw fails here with everything bound, and Fail
			// discards that.
			r.hProgram = GetStateProgram(r.iVertex, r.iFragment);
			if (!bgfx::isValid(r.hProgram))
				return Fail(SKIP_FVF);
		}
		if (IsCollectingBlendGroups())
			CollectBlend(r);
		StepSubmit(r);
		r.kTimer.Lap(PART_SUBMIT);
		return true;
	}

	bool TranslateDrawTimed(const SXlatDrawCommand& c)
	{
		CXlatTranslator& t = Translator();
		// The clock is read only in measured frames, so ordinary frames do not pay for it.
		if (!t.m_bMeasuredFrame)
			return TranslateDraw(c);
		const uint64_t c_qwStart = StatisticsNow();
		const bool bDrawn = TranslateDraw(c);
		t.m_kDrawStats.qwXlatTicks += StatisticsNow() - c_qwStart;
		return bDrawn;
	}

	namespace
	{
		// 4096 quads of 4q + 0, 1, 2, 2, 1, 3: built by the compiler, never written.
		struct SQuadIndices
		{
			uint16_t aw[4096 * 6];
			constexpr SQuadIndices() : aw()
			{
				for (uint32_t q = 0; q < 4096; ++q)
				{
					// Quad 2 gives 8, 9, 10, 10, 9, 11. The highest index of the table is 4095 * 4
					// + 3 = 16383, which fits in 16 bits.
					const uint16_t b = uint16_t(q * 4);
					aw[q * 6 + 0] = b;
					aw[q * 6 + 1] = uint16_t(b + 1);
					aw[q * 6 + 2] = uint16_t(b + 2);
					aw[q * 6 + 3] = uint16_t(b + 2);
					aw[q * 6 + 4] = uint16_t(b + 1);
					aw[q * 6 + 5] = uint16_t(b + 3);
				}
			}
		};
		constexpr SQuadIndices kQuadIndices;
	}

	// Marks a vertex pointer for the next submitted draw only; SubmitDraw forgets it whether the
	// draw matches or not.
	void SetEffectInstancingDraw(const void* c_pvVertices) { Front().m_c_pvEffectMarker = c_pvVertices; }

	void SetEffectInstanceData(const void* c_pvData, uint32_t uCount, const void* c_pvMesh)
	{
		CXlatFrontEnd& f = Front();
		// A count of 0 stores no data pointer, so a set without instances asks for nothing even
		// when a pointer was passed.
		f.m_c_pvInstanceData = uCount ? c_pvData : nullptr;
		f.m_uInstanceCount = uCount;
		f.m_c_pvInstanceMesh = c_pvMesh;
	}

	// Unlike the two marks above, the pass is not used up by a draw: it applies to each one until
	// it is replaced or set to null.
	void SetCurrentPass(const STerrainPassRecord* c_pkPassRecord) { Front().m_pkPassRecord = c_pkPassRecord; }
	const STerrainPassRecord* GetCurrentPass() { return Front().m_pkPassRecord; }
	const uint16_t* GetQuadIndexData() { return kQuadIndices.aw; }

	void SubmitDraw(const SXlatDrawCommand& c_rkCommand)
	{
		// The pending marks become this draw's requests when its vertices are theirs.
		const CXlatFrontEnd& c_rkFront = Front();
		SXlatDrawRequest kRequest;
		// Compared by address. The null test comes first so that a draw without user vertices does
		// not match an empty mark.
		kRequest.bKeepVertices = c_rkFront.m_c_pvEffectMarker && c_rkFront.m_c_pvEffectMarker == c_rkCommand.pVertexData;
		if (c_rkFront.m_c_pvInstanceData && c_rkFront.m_c_pvInstanceMesh == c_rkCommand.pVertexData)
		{
			kRequest.pInstances     = static_cast<const SXlatEffectInstance*>(c_rkFront.m_c_pvInstanceData);
			kRequest.uInstanceCount = c_rkFront.m_uInstanceCount;
		}
		kRequest.pTerrainPass = c_rkFront.m_pkPassRecord;
		SubmitDraw(c_rkCommand, kRequest);
	}

	void SubmitDraw(const SXlatDrawCommand& c_rkCommand, const SXlatDrawRequest& c_rkRequest)
	{
		CXlatFrontEnd& f = Front();
		// The marks are cleared before any of the returns below. A draw skipped outside a frame
		// still uses them up, and they cannot attach themselves to an unrelated later draw.
		f.m_c_pvEffectMarker = nullptr;
		f.m_c_pvInstanceData = nullptr;
		f.m_uInstanceCount = 0;
		f.m_c_pvInstanceMesh = nullptr;
		const bool bInstances = c_rkRequest.pInstances && c_rkRequest.uInstanceCount;
		const SBridgeState& s = State();
		if (!s.bInitialised || s.bFailed.load() || !s.bProgramsReady)	// IsBgfxTranslationActive, without its calls
			return;
		if (!s.bInFrame)
		{
			f.m_kCounters.uOutsideFrame++;
			if (!f.m_bOutsideFrameLogged)
			{
				f.m_bOutsideFrameLogged = true;
				TraceDebugError("[BGFX] kare disi draw atlaniyor (simge durumu vb.; ilk kez)");
			}
			return;
		}
		// The versions are observed on the calling thread, ahead of either path, so queued and
		// inline draws get their epoch by the same rule.
		const uint32_t uEpoch = f.m_kVersions.Observe(c_rkCommand.auVersions);
		if (f.m_kRing.m_bOn)	// IsTranslationThreadOn, without its call
		{
			const uint64_t c_qwStart = f.m_bMeasuredFrame ? StatisticsNow() : 0;
			// The request goes into the queue with the command, as the pending marks are already
			// gone and cannot be looked up later.
			EnqueueDraw(c_rkCommand, c_rkRequest, f.m_kVersions.Observed());
			if (f.m_bMeasuredFrame)
				f.m_qwRecordTicks += StatisticsNow() - c_qwStart;
			return;
		}
		// Inline: the same translator, on this thread, over the live state (no copy is needed).
		CXlatTranslator& t = Translator();
		t.m_uEpoch = uEpoch;
		t.m_pkPassRecord = c_rkRequest.pTerrainPass;
		// A program without constants is treated as none, and the draw then runs fixed-function.
		const bool bProgram = c_rkRequest.uVertexProgram != XLAT_VP_NONE && c_rkRequest.pVertexConstants;
		t.m_uVertexProgram = bProgram ? c_rkRequest.uVertexProgram : XLAT_VP_NONE;
		// Each register has four floats, so the first register used is found at 4 times its
		// number.
		t.m_pfVertexConstants = bProgram ? c_rkRequest.pVertexConstants + 4 * XLAT_VP_FIRST_REGISTER : nullptr;
		if (bInstances)
		{
			// The recorded command is constant, so the instances are added to a copy. Draws
			// without instances avoid that copy.
			SXlatDrawCommand c = c_rkCommand;
			c.pInstanceData = c_rkRequest.pInstances;
			c.uInstanceCount = c_rkRequest.uInstanceCount;
			TranslateDrawTimed(c);
		}
		else
			TranslateDrawTimed(c_rkCommand);
		// The constants belong to the caller and may be gone after this call, so neither the
		// pointer nor the program is left behind for the next draw.
		t.m_uVertexProgram = XLAT_VP_NONE;
		t.m_pfVertexConstants = nullptr;
	}

	void SubmitProgramDraw(const SXlatDrawCommand& c_rkCommand, uint32_t uVertexProgram, const float* c_pfConstants)
	{
		// Resolves the pending marks just as the SubmitDraw without a request does, and adds the
		// program and its constants. A change to the matching rule has to be made in both.
		const CXlatFrontEnd& c_rkFront = Front();
		SXlatDrawRequest kRequest;
		kRequest.bKeepVertices = c_rkFront.m_c_pvEffectMarker && c_rkFront.m_c_pvEffectMarker == c_rkCommand.pVertexData;
		if (c_rkFront.m_c_pvInstanceData && c_rkFront.m_c_pvInstanceMesh == c_rkCommand.pVertexData)
		{
			kRequest.pInstances     = static_cast<const SXlatEffectInstance*>(c_rkFront.m_c_pvInstanceData);
			kRequest.uInstanceCount = c_rkFront.m_uInstanceCount;
		}
		kRequest.pTerrainPass     = c_rkFront.m_pkPassRecord;
		kRequest.uVertexProgram   = uVertexProgram;
		kRequest.pVertexConstants = c_pfConstants;
		SubmitDraw(c_rkCommand, kRequest);
	}

	bool IsVertexProgramReady(uint32_t uVertexProgram)
	{
		// Lets a caller ask before recording a program draw. Any program other than the two tree
		// ones answers false, as does one that could not be created.
		if (!IsBgfxTranslationActive())
			return false;
		const int iVertex = uVertexProgram == XLAT_VP_TREE_BRANCH ? VS_TREE_BRANCH : uVertexProgram == XLAT_VP_TREE_LEAF ? VS_TREE_LEAF : -1;
		return iVertex >= 0 && bgfx::isValid(Translator().m_kPrograms.ahVertex[iVertex]);
	}
}

bool IsBgfxTranslationActive() { return Bgfx::IsUsable() && Bgfx::State().bProgramsReady; }
void CountStateManagerDraw() { Bgfx::Front().m_kCounters.uStateManagerDraws++; }
