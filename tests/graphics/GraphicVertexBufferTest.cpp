// The engine's vertex and index buffers over the bridge buffers: a copy fills what the buffer
// holds and never more, and a buffer without a bridge object refuses it.
#include "graphics/GraphicVertexBuffer.h"

#include "render_bridge/BgfxBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace
{
	TEST(GraphicBuffers, CopyFillsWhatFitsAndNeedsABuffer)
	{
		// A position of three floats and a 32-bit colour make 16 bytes a vertex.
		CGraphicVertexBuffer kVertices;	// 4 position-diffuse vertices: 64 bytes
		CGraphicIndexBuffer  kIndices;	// 6 16-bit indices: 12 bytes
		ASSERT_TRUE(kVertices.Create(4, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DUSAGE_WRITEONLY, 1));
		ASSERT_TRUE(kIndices.Create(6, D3DFMT_INDEX16));
		CGraphicVertexBuffer kNoVertices;
		CGraphicIndexBuffer  kNoIndices;

		struct SCase
		{
			const char*                                    c_szName;
			// The two buffer classes are separate types, so each row wraps its calls in functions.
			// The lambdas hold references to the local buffers, which therefore have to outlive
			// the table.
			std::function<bool(uint32_t, const void*)>     fnCopy;
			std::function<SBgfxBuffer*()>                  fnBuffer;
			uint32_t                                       uCapacity;
			uint32_t                                       uBytes;
			bool                                           bResult;
		};
		// 20 bytes are a vertex and a quarter, so a copy need not end on a whole vertex. 200 bytes
		// exceed either buffer, yet the copy still reports success.
		const SCase c_akCases[] = {
			{"vertices: part", [&](uint32_t n, const void* p) { return kVertices.Copy(n, p); }, [&] { return kVertices.GetDeviceBuffer(); }, 64, 20, true},
			{"vertices: more than fit", [&](uint32_t n, const void* p) { return kVertices.Copy(n, p); }, [&] { return kVertices.GetDeviceBuffer(); }, 64, 200, true},
			{"indices: more than fit", [&](uint32_t n, const void* p) { return kIndices.Copy(n, p); }, [&] { return kIndices.GetDeviceBuffer(); }, 12, 200, true},
			{"vertices: no buffer", [&](uint32_t n, const void* p) { return kNoVertices.Copy(n, p); }, [&] { return kNoVertices.GetDeviceBuffer(); }, 0, 8, false},
			{"indices: no buffer", [&](uint32_t n, const void* p) { return kNoIndices.Copy(n, p); }, [&] { return kNoIndices.GetDeviceBuffer(); }, 0, 8, false},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			std::vector<uint8_t> vecSource(c.uBytes);
			// The bytes run from 1 to at most 200 without wrapping, so no two are equal and a
			// shifted copy cannot match.
			std::iota(vecSource.begin(), vecSource.end(), uint8_t(1));
			EXPECT_EQ(c.fnCopy(c.uBytes, vecSource.data()), c.bResult);
			SBgfxBuffer* pk = c.fnBuffer();
			if (!c.bResult)
			{
				// A refused copy must not create a buffer on the side, and there is nothing to
				// compare after it.
				EXPECT_EQ(pk, nullptr);
				continue;
			}
			ASSERT_NE(pk, nullptr);
			// The size must be unchanged even after the oversized copy: the buffer does not grow
			// to take the data.
			ASSERT_EQ(pk->GetSize(), c.uCapacity);
			// For 200 bytes into 64 the first 64 are compared; for 20 bytes just those 20, as the
			// row says nothing about the rest.
			const uint32_t c_uCopied = std::min(c.uBytes, c.uCapacity);
			for (uint32_t i = 0; i < c_uCopied; ++i)
				ASSERT_EQ(pk->GetMirror()[i], vecSource[i]) << "byte " << i;
		}
	}
}
