// Interface board batching without a device: the draw order of image entries, the split of long
// lists, the depth and alpha states a pass sets and gives back, the near depth, the text maps,
// and the refusal of a second open pass.
#include "graphics/BoardBatch.h"

#include "graphics/GraphicTexture.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	struct SDraw
	{
		const CGraphicTexture* c_pkTexture;
		uint32_t               uVertices;
		bool operator==(const SDraw& o) const { return c_pkTexture == o.c_pkTexture && uVertices == o.uVertices; }
	};
	std::vector<SDraw>      s_vecDraws;
	std::vector<SPDTVertex> s_vecLastVertices;	// of the last draw
	// The observer is a plain function without a context argument, so it records into the vectors
	// above. The vertices are copied because the batch empties its own lists when it flushes.
	void Observe(const CGraphicTexture* c_pk, const SPDTVertex* c_pkVertices, uint32_t u)
	{
		s_vecDraws.push_back({c_pk, u});
		s_vecLastVertices.assign(c_pkVertices, c_pkVertices + u);
	}

	SPDTVertex At(float x, float y, float z = 0.5f) { return SPDTVertex{x, y, z, 0xFFFFFFFF, 0, 0}; }
	// One unit quad, which adds 6 vertices to the entry of its texture.
	void Quad(const CGraphicTexture* c_pk, float z = 0.5f)
	{
		AppendBoardImage(c_pk, At(0, 0, z), At(1, 0, z), At(0, 1, z), At(1, 1, z));
	}

	class BoardBatchTest : public ::testing::Test
	{
	protected:
		// s_vecLastVertices is not cleared here, so it holds the vertices of an earlier test until
		// the first draw of the current one.
		void SetUp() override
		{
			s_vecDraws.clear();
			SetBoardDrawObserver(&Observe);
			ResetBoardImageCount();
		}
		// Runs even when an ASSERT left a test early. A pass still open would make the next
		// BeginBoardPass refuse, so it is ended here, while m_kStates still exists to take the
		// restored states.
		void TearDown() override
		{
			EndBoardPass();
			SetBoardDrawObserver(nullptr);
		}
		// The batch functions take no state manager argument, yet their states show up in this
		// one: constructing it makes it the current manager.
		CStateManager   m_kStates;
		CGraphicTexture m_kT1, m_kT2, m_kT3;
	};

	// Quads of one texture gather in one entry, and entries are drawn in reverse order of first
	// use, after the untextured ones. For T1 T2 T1, the T1 entry holds two quads, so the draws are
	// T2 with 6 vertices and then T1 with 12.
	TEST_F(BoardBatchTest, DrawOrderOfEntries)
	{
		struct SCase
		{
			const char*                         c_szName;
			std::vector<const CGraphicTexture*> vecAppends;
			std::vector<int>                    vecOrder;	// index into the textures below, -1 none
			std::vector<uint32_t>               vecCounts;
		};
		const CGraphicTexture* c_apk[3] = {&m_kT1, &m_kT2, &m_kT3};
		const std::vector<SCase> c_vecCases = {
			{"nothing appended draws nothing", {}, {}, {}},
			{"T1 T2 T1 gives two entries, T2 first", {&m_kT1, &m_kT2, &m_kT1}, {1, 0}, {6, 12}},
			{"first used is drawn last", {&m_kT1, &m_kT2, &m_kT3}, {2, 1, 0}, {6, 6, 6}},
			{"untextured entries come first", {&m_kT1, nullptr, &m_kT2, nullptr}, {-1, 1, 0}, {12, 6, 6}},
		};
		for (const SCase& c : c_vecCases)
		{
			SCOPED_TRACE(c.c_szName);
			s_vecDraws.clear();
			ResetBoardImageCount();
			ASSERT_TRUE(BeginBoardPass(false));
			for (const CGraphicTexture* c_pk : c.vecAppends)
				Quad(c_pk);
			EndBoardPass();
			std::vector<SDraw> vecExpected;
			for (size_t i = 0; i < c.vecOrder.size(); ++i)
				vecExpected.push_back({c.vecOrder[i] < 0 ? nullptr : c_apk[c.vecOrder[i]], c.vecCounts[i]});
			EXPECT_EQ(vecExpected, s_vecDraws);
			EXPECT_FALSE(IsBoardImageBatchActive());
		}
	}

	// 65532 is 10922 whole quads, so no quad is torn between two draws. 70002 vertices are 11667
	// quads: 10922 go into the first draw and the other 745, or 4470 vertices, into the second. An
	// exact multiple must not add an empty draw.
	TEST_F(BoardBatchTest, LongListsSplitAt65532Vertices)
	{
		struct SCase { const char* c_szName; uint32_t uQuads; std::vector<uint32_t> vecDraws; };
		const std::vector<SCase> c_vecCases = {
			{"one quad", 1, {6}},
			{"exactly one full draw", 65532 / 6, {65532}},
			{"70002 vertices", 70002 / 6, {65532, 4470}},
			{"two full draws", 2 * 65532 / 6, {65532, 65532}},
		};
		for (const SCase& c : c_vecCases)
		{
			SCOPED_TRACE(c.c_szName);
			s_vecDraws.clear();
			BeginBoardImageBatch();
			for (uint32_t i = 0; i < c.uQuads; ++i)
				Quad(&m_kT1);
			FlushBoardImageBatch();
			std::vector<uint32_t> vecCounts;
			for (const SDraw& d : s_vecDraws)
				vecCounts.push_back(d.uVertices);
			EXPECT_EQ(c.vecDraws, vecCounts);
		}
	}

	TEST_F(BoardBatchTest, TextListOf70000VerticesIsTwoDrawsOf65532And4468)
	{
		BeginBoardTextBatch();
		// 70000 is no multiple of 3 or 6; the text list is cut purely by vertex count, leaving
		// 70000 - 65532 = 4468.
		GetBoardTextGlyphMap()[&m_kT1].assign(70000, At(0, 0));
		FlushBoardTextBatches();
		ASSERT_EQ(2u, s_vecDraws.size());
		EXPECT_EQ(65532u, s_vecDraws[0].uVertices);
		EXPECT_EQ(4468u, s_vecDraws[1].uVertices);
		EXPECT_TRUE(GetBoardTextGlyphMap()[&m_kT1].empty());
	}

	TEST_F(BoardBatchTest, PassDepthStatesAreSetDuringAndRestoredAfter)
	{
		const uint32_t c_adwStates[] = {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC};
		// Same order as c_adwStates. In Direct3D terms the depth test is less-or-equal and the
		// alpha test is greater than 8, so a pixel with alpha 8 is dropped and one with 9 is kept.
		const uint32_t c_adwInPass[] = {1, 1, 4, 1, 8, 5};
		struct SCase { const char* c_szName; bool bDepth; bool bAppend; };
		const std::vector<SCase> c_vecCases = {
			{"depth, nothing appended", true, false},
			{"depth, with images", true, true},
			{"no depth leaves the states alone", false, true},
		};
		for (const SCase& c : c_vecCases)
		{
			SCOPED_TRACE(c.c_szName);
			// 3 matches none of the values in c_adwInPass, so both the setting and the restoring
			// show up.
			for (uint32_t dw : c_adwStates)
				m_kStates.SetRenderState(dw, 3);
			ASSERT_TRUE(BeginBoardPass(c.bDepth));
			for (size_t i = 0; i < 6; ++i)
				EXPECT_EQ(c.bDepth ? c_adwInPass[i] : 3u, m_kStates.GetRenderState(c_adwStates[i])) << "state " << c_adwStates[i];
			if (c.bAppend)
				Quad(&m_kT1);
			EndBoardPass();
			for (uint32_t dw : c_adwStates)
				EXPECT_EQ(3u, m_kStates.GetRenderState(dw)) << "state " << dw;
		}
	}

	TEST_F(BoardBatchTest, TextFlushSetsBlendAndGivesStatesBack)
	{
		m_kStates.SetRenderState(D3DRS_SRCBLEND, 2);
		m_kStates.SetRenderState(D3DRS_DESTBLEND, 1);
		m_kStates.SetRenderState(D3DRS_FOGENABLE, 1);
		m_kStates.SetRenderState(D3DRS_LIGHTING, 1);
		// Opening a pass also opens the text batch: the maps are filled without
		// BeginBoardTextBatch, and EndBoardPass flushes them.
		ASSERT_TRUE(BeginBoardPass(false));
		GetBoardTextOutlineMap()[&m_kT2].assign(6, At(0, 0));
		GetBoardTextGlyphMap()[&m_kT1].assign(3, At(0, 0));
		EndBoardPass();
		const std::vector<SDraw> c_vecExpected = {{&m_kT2, 6}, {&m_kT1, 3}};	// outlines before glyphs
		EXPECT_EQ(c_vecExpected, s_vecDraws);
		EXPECT_EQ(2u, m_kStates.GetRenderState(D3DRS_SRCBLEND));
		EXPECT_EQ(1u, m_kStates.GetRenderState(D3DRS_DESTBLEND));
		EXPECT_EQ(1u, m_kStates.GetRenderState(D3DRS_FOGENABLE));
		EXPECT_EQ(1u, m_kStates.GetRenderState(D3DRS_LIGHTING));
		EXPECT_FALSE(IsBoardTextBatchActive());
	}

	// The near depth replaces the z of the quad, 0.9 becoming 0.25, while the far depth set beside
	// it leaves the vertices alone. Both settings last only until the pass ends, so a later pass
	// has to set them again.
	TEST_F(BoardBatchTest, NearDepthSetsZAndPassEndResetsBothSettings)
	{
		ASSERT_TRUE(BeginBoardPass(false));
		SetBoardDepthNear(true, 0.25f);
		SetBoardDepthFar(true, 0.75f);
		Quad(&m_kT1, 0.9f);
		EXPECT_TRUE(IsBoardDepthFarEnabled());
		EndBoardPass();
		EXPECT_FALSE(IsBoardDepthNearEnabled());
		EXPECT_FALSE(IsBoardDepthFarEnabled());
		EXPECT_EQ(0.0f, GetBoardDepthNear());
		EXPECT_EQ(0.0f, GetBoardDepthFar());
		ASSERT_EQ(1u, s_vecDraws.size());
		ASSERT_EQ(6u, s_vecLastVertices.size());
		for (const SPDTVertex& v : s_vecLastVertices)
			EXPECT_EQ(0.25f, v.z);
	}

	// Both triangles share the edge from BL to TR and wind the same way, so culling treats the two
	// halves of a board alike.
	TEST_F(BoardBatchTest, QuadIsTwoTrianglesInCornerOrder)
	{
		BeginBoardImageBatch();
		AppendBoardImage(&m_kT1, At(0, 0), At(1, 0), At(0, 1), At(1, 1));	// TL TR BL BR
		FlushBoardImageBatch();
		const float c_af[6][2] = {{0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 1}, {1, 0}};	// TL BL TR BL BR TR
		ASSERT_EQ(6u, s_vecLastVertices.size());
		for (int i = 0; i < 6; ++i)
		{
			EXPECT_EQ(c_af[i][0], s_vecLastVertices[i].x) << i;
			EXPECT_EQ(c_af[i][1], s_vecLastVertices[i].y) << i;
			EXPECT_EQ(0.5f, s_vecLastVertices[i].z) << i;	// near depth off: own z
		}
	}

	TEST_F(BoardBatchTest, FlushWithoutActiveBatchDrawsNothing)
	{
		Quad(&m_kT1);	// appended outside a batch: kept until the next flush of an active batch
		FlushBoardImageBatch();
		FlushBoardTextBatches();
		EXPECT_TRUE(s_vecDraws.empty());
		// Opening a batch keeps what is already in the list, so the quad from above comes out as
		// the one draw.
		BeginBoardImageBatch();
		FlushBoardImageBatch();
		EXPECT_EQ(1u, s_vecDraws.size());
	}

	TEST_F(BoardBatchTest, SecondOpenPassIsRefusedAndKeepsTheFirstSaves)
	{
		m_kStates.SetRenderState(D3DRS_ZENABLE, 0);
		ASSERT_TRUE(BeginBoardPass(true));
		// Were this call to save the states again, it would store the ZENABLE of 1 set by the open
		// pass, and EndBoardPass would give back 1 instead of 0.
		EXPECT_FALSE(BeginBoardPass(true));
		EndBoardPass();
		EXPECT_EQ(0u, m_kStates.GetRenderState(D3DRS_ZENABLE));
		EXPECT_FALSE(IsBoardPassOpen());
		EndBoardPass();	// no open pass: nothing restored, nothing drawn
		EXPECT_EQ(0u, m_kStates.GetRenderState(D3DRS_ZENABLE));
		EXPECT_TRUE(s_vecDraws.empty());
	}

	TEST_F(BoardBatchTest, TextureWithoutDeviceStaysEmpty)
	{
		CGraphicTexture k;
		const uint32_t c_adw[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
		EXPECT_TRUE(k.IsEmpty());
		// A width of 0 is refused, and the texture stays as empty as it was constructed.
		EXPECT_FALSE(k.CreateFromPixels(0, 2, c_adw));
		EXPECT_FALSE(k.IsValid());
		EXPECT_EQ(0, k.GetImageDescWidth());
		// Binding an empty texture puts null in the stage.
		k.SetTextureStage(0);
		EXPECT_EQ(nullptr, m_kStates.GetTexture(0));
	}
}
