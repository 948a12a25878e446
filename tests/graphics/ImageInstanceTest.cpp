// Image instances: the quads the three kinds hand to the board batch or draw, the pools, the
// colour packing, and the render states the expanded kind changes and restores.
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/BoardBatch.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicMarkInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace imagetest;

namespace
{
	// The observer is a plain function without a context argument, so what it sees has to be
	// collected in a variable outside the fixture.
	std::vector<SPDTVertex> s_vecDrawn;
	void Observe(const CGraphicTexture*, const SPDTVertex* c_pk, uint32_t uCount) { s_vecDrawn.insert(s_vecDrawn.end(), c_pk, c_pk + uCount); }

	class ImageInstance : public CImageTest
	{
	protected:
		void SetUp() override
		{
			CImageTest::SetUp();
			WriteBytes("img/32.png", WriteImage(Solid(32, 32, 0xFFFFFFFF), IMAGE_WRITE_PNG));
			WriteBytes("img/100.png", WriteImage(Solid(100, 20, 0xFFFFFFFF), IMAGE_WRITE_PNG));
			WriteBytes("img/mark.png", WriteImage(Solid(512, 48, 0xFFFFFFFF), IMAGE_WRITE_PNG));
			// The file exists but is of no image type, which lets the tests tell a wrong type from
			// a missing file.
			WriteBytes("img/model.gr2", {1, 2, 3});
			s_vecDrawn.clear();
			SetBoardDrawObserver(Observe);
		}
		void TearDown() override
		{
			// The observer is global and would otherwise stay installed for the tests that follow.
			SetBoardDrawObserver(nullptr);
			CImageTest::TearDown();
		}
		// The quads one render adds to the board batch, as corners TL, TR, BL, BR each.
		std::vector<SPDTVertex> Batched(const std::function<void()>& c_rfnRender)
		{
			BeginFrame();
			// Cleared after the frame begins, so the result holds just what this render adds. The
			// batch is handed to the observer when it is flushed, which is why the corners are
			// read afterwards.
			s_vecDrawn.clear();
			BeginBoardImageBatch();
			c_rfnRender();
			FlushBoardImageBatch();
			EndFrameAndCapture();
			std::vector<SPDTVertex> vec;
			// Each quad arrives as two triangles of three vertices. The first runs top-left,
			// bottom-left, top-right, and the second has the bottom-right corner in its middle, so
			// entries 0, 2, 1 and 4 give the four corners in reading order.
			for (size_t i = 0; i + 6 <= s_vecDrawn.size(); i += 6)
				for (size_t k : {0, 2, 1, 4})
					vec.push_back(s_vecDrawn[i + k]);
			return vec;
		}
	};

	void ExpectCorner(const SPDTVertex& c_rk, float x, float y, float u, float v, const char* c_szWhat)
	{
		EXPECT_NEAR(c_rk.x, x, 1e-3) << c_szWhat;
		EXPECT_NEAR(c_rk.y, y, 1e-3) << c_szWhat;
		EXPECT_NEAR(c_rk.u, u, 1e-5) << c_szWhat;
		EXPECT_NEAR(c_rk.v, v, 1e-5) << c_szWhat;
	}
}

TEST(ImageInstanceColor, PackColorARGBClampedTable)
{
	const float c_fNaN = std::numeric_limits<float>::quiet_NaN();
	struct SCase { float r, g, b, a; uint32_t dw; };
	// Channels are limited to 0..1 and rounded to the nearest step: 0.5 x 255 = 127.5 packs as
	// 0x80, and 0.999 x 255 = 254.7 as 0xFF. NaN packs as 0.
	const SCase c_akCases[] = {
		{1, 0, 0, 1, 0xFFFF0000}, {2, -1, 0.5f, 1, 0xFFFF0080}, {0.2f, 0.4f, 0.6f, 0.8f, 0xCC336699}, {c_fNaN, 0, 0, 1, 0xFF000000},
		{0.999f, 0.001f, 0, 0, 0x00FF0000},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(PackColorARGBClamped(c.r, c.g, c.b, c.a), c.dw) << std::hex << c.dw;
	EXPECT_EQ(ClampedFractionToPixels(c_fNaN, 100), 0);
	// Converting a float beyond the integer range is undefined in C++, so such products have to
	// stop at the limits.
	EXPECT_EQ(ClampedFractionToPixels(1e30f, 100), std::numeric_limits<int32_t>::max());
	EXPECT_EQ(ClampedFractionToPixels(-1e30f, 100), std::numeric_limits<int32_t>::min());
	EXPECT_EQ(ClampedFractionToPixels(-0.5f, 101), -50);	// toward zero
}

TEST_F(ImageInstance, PlainInstancesScaleAndPools)
{
	CGraphicImageInstance* pk = CGraphicImageInstance::NewFromFile("img/32.png");
	ASSERT_NE(pk, nullptr);
	pk->SetPosition(10, 20);
	pk->SetScale(2, 2);
	pk->SetDiffuseColor(1, 0, 0, 1);
	const std::vector<SPDTVertex> c_vec = Batched([pk] { pk->Render(); });
	ASSERT_EQ(c_vec.size(), 4u);
	// Corners sit half a pixel up and left of the position: 10 - 0.5 = 9.5. The scaled side is 32
	// x 2 = 64, so the right edge is at 9.5 + 64 = 73.5 and the bottom at 19.5 + 64 = 83.5.
	ExpectCorner(c_vec[0], 9.5f, 19.5f, 0, 0, "top-left");
	ExpectCorner(c_vec[1], 73.5f, 19.5f, 1, 0, "top-right");
	ExpectCorner(c_vec[2], 9.5f, 83.5f, 0, 1, "bottom-left");
	ExpectCorner(c_vec[3], 73.5f, 83.5f, 1, 1, "bottom-right");
	EXPECT_EQ(c_vec[0].dwColor, 0xFFFF0000u);
	EXPECT_EQ(pk->GetWidth(), 32);	// unscaled

	// The pool hands the same object out again, reset.
	CGraphicImageInstance::Delete(pk);
	CGraphicImageInstance* pkAgain = CGraphicImageInstance::New();
	// The old pointer serves as an address to compare with. The scale of 2 and the image set
	// before must be gone, or the next user of the object would inherit them.
	EXPECT_EQ(pkAgain, pk);
	EXPECT_TRUE(pkAgain->IsEmpty());
	EXPECT_EQ(pkAgain->GetWidth(), 0);
	EXPECT_EQ(pkAgain->GetScaleX(), 1.0f);
	EXPECT_TRUE(Batched([pkAgain] { pkAgain->Render(); }).empty());	// empty draws nothing
	CGraphicImageInstance::Delete(pkAgain);

	// Failure shows in two ways: a wrong type, or a file missing from the pack call, gives null,
	// while NewFromFile on a missing image gives an empty instance that still has to be deleted.
	// Callers need to handle both.
	EXPECT_EQ(CGraphicImageInstance::NewFromFile("img/model.gr2"), nullptr);	// no image type
	EXPECT_EQ(CGraphicImageInstance::NewFromPackFile("img/none.png"), nullptr);
	CGraphicImageInstance* pkMissing = CGraphicImageInstance::NewFromFile("img/none.png");
	ASSERT_NE(pkMissing, nullptr);	// the resource exists, its load fails
	EXPECT_TRUE(pkMissing->IsEmpty());
	EXPECT_EQ(pkMissing->GetHeight(), 0);
	CGraphicImageInstance::Delete(pkMissing);
	// This instance is released by an ordinary delete through the unique_ptr, not handed back with
	// Delete like the ones above.
	std::unique_ptr<CGraphicImageInstance> pkOwn(CGraphicImageInstance::NewFromPackFile2("img/32.png"));
	ASSERT_NE(pkOwn, nullptr);
	EXPECT_EQ(pkOwn->GetWidth(), 32);
	EXPECT_TRUE(pkOwn->IsType(CGraphicImageInstance::Type()));
	EXPECT_FALSE(pkOwn->IsType(CGraphicExpandedImageInstance::Type()));
}

TEST_F(ImageInstance, ExpandedInstancesCropTurnAndMirror)
{
	CGraphicImage* pkImage = Image("img/100.png");
	CGraphicExpandedImageInstance* pk = CGraphicExpandedImageInstance::New();
	pk->SetImage(pkImage);
	// Setting the image puts the origin at its centre, 100 / 2 and 20 / 2, and the turn below goes
	// about that point.
	EXPECT_EQ(pk->GetOriginX(), 50.0f);
	EXPECT_EQ(pk->GetOriginY(), 10.0f);
	EXPECT_TRUE(pk->IsType(CGraphicImageInstance::Type()));
	EXPECT_TRUE(pk->IsType(CGraphicExpandedImageInstance::Type()));

	// The left half: the right edge 50 pixels in, u1 halved.
	pk->SetRenderingRect(0, 0, -0.5f, 0);
	// The rectangle is given in fractions of the image's size: -0.5 x 100 = -50 pixels, a negative
	// value on the right pulling that edge inwards.
	EXPECT_EQ(pk->GetRenderingRight(), -50);
	std::vector<SPDTVertex> vec = Batched([pk] { pk->Render(); });
	ASSERT_EQ(vec.size(), 4u);
	ExpectCorner(vec[0], -0.5f, -0.5f, 0, 0, "crop top-left");
	ExpectCorner(vec[3], 49.5f, 19.5f, 0.5f, 1, "crop bottom-right");
	// The crop is removed again so that the turned quad has its full size.
	pk->SetRenderingRect(0, 0, 0, 0);

	// Turned by 90 degrees about its centre: the same centre, the corners swapped round.
	pk->SetRotation(90);
	vec = Batched([pk] { pk->Render(); });
	ASSERT_EQ(vec.size(), 4u);
	float cx = 0, cy = 0;
	for (const SPDTVertex& v : vec)
	{
		cx += v.x / 4;
		cy += v.y / 4;
	}
	EXPECT_NEAR(cx, 49.5f, 1e-3);
	EXPECT_NEAR(cy, 9.5f, 1e-3);
	// Seen from the centre the top-left corner is at (-50, -10). A quarter turn clockwise on a
	// screen whose y runs down takes it to (10, -50), and the corner keeps its texture
	// coordinates.
	ExpectCorner(vec[0], 49.5f + 10, 9.5f - 50, 0, 0, "turned top-left");
	pk->SetRotation(0);

	// Mirrored: never batched, drawn at once with counter-clockwise culling, clockwise after.
	pk->SetScale(-1, 1);
	// Starting from NONE shows that the draw leaves a fixed mode behind instead of restoring the
	// caller's. Code that needs another cull mode has to set it again after a mirrored draw.
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
	EXPECT_TRUE(Batched([pk] { pk->Render(); }).empty());
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));
	pk->SetScale(1, 1);

	// Modes 1 and 3 draw at once and restore both blend states.
	for (int iMode : {1, 3})
	{
		pk->SetRenderingMode(iMode);
		// Both states get known values before the draw, so the checks after it compare with what
		// the caller had set.
		STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
		STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
		EXPECT_TRUE(Batched([pk] { pk->Render(); }).empty()) << iMode;
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA)) << iMode;
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA)) << iMode;
	}
	CGraphicExpandedImageInstance::Delete(pk);
	CGraphicExpandedImageInstance* pkAgain = CGraphicExpandedImageInstance::New();
	EXPECT_EQ(pkAgain, pk);
	// The instance went back to the pool in mode 3 and must come out in mode 0.
	EXPECT_EQ(pkAgain->GetRenderingMode(), 0);
	EXPECT_EQ(pkAgain->GetRotation(), 0.0f);
	CGraphicExpandedImageInstance::Delete(pkAgain);
}

TEST_F(ImageInstance, MarkCellsAndSphereMaps)
{
	CGraphicMarkInstance* pk = CGraphicMarkInstance::New();
	pk->SetImageFileName("img/mark.png");
	pk->Load();
	pk->SetIndex(33);	// 32 columns: row 1, column 1
	pk->SetPosition(100, 50);
	const std::vector<SPDTVertex> c_vec = Batched([pk] { pk->Render(); });
	ASSERT_EQ(c_vec.size(), 4u);
	// A cell is 16 x 12 pixels, so row 1, column 1 starts at (16, 12) and ends at (32, 24) in the
	// 512 x 48 picture. On screen it keeps that size: 99.5 + 16 = 115.5 and 49.5 + 12 = 61.5.
	ExpectCorner(c_vec[0], 99.5f, 49.5f, 16.0f / 512, 12.0f / 48, "mark top-left");
	ExpectCorner(c_vec[3], 115.5f, 61.5f, 32.0f / 512, 24.0f / 48, "mark bottom-right");
	CGraphicMarkInstance::Delete(pk);

	CGraphicMarkInstance kMissing;
	kMissing.SetImageFileName("img/model.gr2");
	// The capture spans both loads, as reading it back ends it; the message looked for names the
	// second file.
	testing::internal::CaptureStderr();
	kMissing.Load();	// a resource of no image type: nothing taken, nothing said
	kMissing.SetImageFileName("img/nothing.xyz");
	kMissing.Load();
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CGraphicMarkinstance::Load - [img/nothing.xyz] NOT EXIST"), std::string::npos);
	EXPECT_TRUE(kMissing.IsEmpty());

	CGraphicImageInstance* pkSphere = GetSphereMapInstances();
	pkSphere[0].SetImage(Image("img/32.png"));
	EXPECT_EQ(pkSphere[0].GetWidth(), 32);
	// The array belongs to the graphics code and not to this test, so its instances are emptied
	// rather than deleted. Leaving the image set would carry it over into whatever uses the array
	// next.
	for (int i = 0; i < SPHERE_MAP_INSTANCE_COUNT; ++i)
		pkSphere[i].Destroy();
	EXPECT_TRUE(pkSphere[0].IsEmpty());
}
