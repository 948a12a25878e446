// The script graphics object's buttons drawn through the state cache onto llvmpipe: the box in
// the current colour, then the light and the dark edges, read back from the immediate ring.
#include "tests/graphics/RenderFixture.h"

#include "graphics/PythonGraphic.h"
#include "render_bridge/BgfxBuffer.h"

#include <cstring>
#include <vector>

using namespace rendertest;

namespace
{
	// The vertices of the immediate ring slot, as many as it was last filled with.
	std::vector<SPDTVertex> RingVertices(uint32_t uSlot, uint32_t uCount)
	{
		std::vector<SPDTVertex> vec;
		// The modulo lets callers add offsets to a running position without caring where the ring
		// wraps. A slot keeps its vertices only until the ring comes round to it again, so read it
		// soon after the draw.
		SBgfxBuffer* pk = CGraphicBase::ms_apkPDTRing[uSlot % CGraphicBase::PDT_RING_SIZE];
		if (!pk || pk->GetSize() < uCount * sizeof(SPDTVertex))
			return vec;
		vec.resize(uCount);
		std::memcpy(vec.data(), pk->GetMirror(), uCount * sizeof(SPDTVertex));
		return vec;
	}

	class PythonGraphicRender : public CRenderTest
	{
	protected:
		CPythonGraphic m_kGraphic;
	};

	TEST_F(PythonGraphicRender, ButtonsDrawTheBoxThenTheLightAndDarkEdges)
	{
		constexpr uint32_t c_dwRed = 0xFFFF0000, c_dwWhite = 0xFFFFFFFF, c_dwBlack = 0xFF000000;
		struct SEdge { float sx, sy, ex, ey; };
		// Top, left, bottom and right, in drawing order. The first two take the light colour and
		// the last two the dark one; a pressed button swaps the colours.
		const SEdge c_akEdges[4] = {{10, 10, 30, 10}, {10, 10, 10, 20}, {10, 20, 30, 20}, {30, 10, 30, 20}};
		struct SCase { const char* c_szName; bool bUp; uint32_t dwLight, dwDark; };
		const SCase c_akCases[] = {{"up", true, c_dwWhite, c_dwBlack}, {"down", false, c_dwBlack, c_dwWhite}};

		BeginFrame();
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			// Set again for each case, because a button leaves the current colour at that of its
			// last edges.
			m_kGraphic.SetDiffuseColor(1.0f, 0.0f, 0.0f, 1.0f);
			// Taken before the draw: the box fills this slot and the four edges the next four,
			// which also accounts for the five draws.
			const uint32_t c_uSlot = CGraphicBase::ms_uPDTRingPosition;
			const uint32_t c_uDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
			if (c.bUp)
				m_kGraphic.RenderUpButton(10, 10, 30, 20);
			else
				m_kGraphic.RenderDownButton(10, 10, 30, 20);
			EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws + 5);

			// Eight vertices are the four separate lines of the box outline.
			const std::vector<SPDTVertex> c_vecBox = RingVertices(c_uSlot, 8);
			ASSERT_EQ(c_vecBox.size(), 8u);
			for (const SPDTVertex& v : c_vecBox)
				EXPECT_EQ(v.dwColor, c_dwRed);
			for (uint32_t i = 0; i < 4; ++i)
			{
				const std::vector<SPDTVertex> c_vec = RingVertices(c_uSlot + 1 + i, 2);
				ASSERT_EQ(c_vec.size(), 2u);
				const SEdge& e = c_akEdges[i];
				EXPECT_EQ(c_vec[0].x, e.sx) << "edge " << i;
				EXPECT_EQ(c_vec[0].y, e.sy) << "edge " << i;
				EXPECT_EQ(c_vec[1].x, e.ex) << "edge " << i;
				EXPECT_EQ(c_vec[1].y, e.ey) << "edge " << i;
				for (const SPDTVertex& v : c_vec)
					EXPECT_EQ(v.dwColor, i < 2 ? c.dwLight : c.dwDark) << "edge " << i;
			}
			// The box colour is not put back: callers find the dark edge colour as the current one
			// afterwards.
			EXPECT_EQ(CGraphicBase::ms_dwDiffuseColor, c.dwDark);
		}
		EndFrameAndCapture();
	}
}
