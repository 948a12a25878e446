// The built-in cursor images: every shape has a well-formed image, and the set of system
// cursors is made whole or not at all.
#include "platform/CursorImages.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
	TEST(CursorImagesTest, EveryShapeHasItsImage)
	{
		const int c_aiExpected[CURSOR_SHAPE_COUNT] = { 102, 104, 104, 109, 107, 108, 106, 105, 105, 110, 111, 139, 140, 141, 142 };
		for (int iShape = 0; iShape < CURSOR_SHAPE_COUNT; ++iShape)
		{
			SCOPED_TRACE(iShape);
			EXPECT_EQ(GetCursorResource(iShape), c_aiExpected[iShape]);
			for (int iSize : { 32, 48, 64, 7 })
			{
				SCursorImage kImage;
				ASSERT_TRUE(GetCursorImage(GetCursorResource(iShape), iSize, &kImage));
				ASSERT_EQ(kImage.kPixels.size(), static_cast<size_t>(iSize * iSize));
				EXPECT_GE(kImage.iHotX, 0);
				EXPECT_LT(kImage.iHotX, iSize);
				EXPECT_GE(kImage.iHotY, 0);
				EXPECT_LT(kImage.iHotY, iSize);
				// Something is drawn, and not everything.
				std::set<uint32_t> kColours(kImage.kPixels.begin(), kImage.kPixels.end());
				EXPECT_GE(kColours.size(), 2u);
				EXPECT_TRUE(kColours.count(0u));
			}
		}
	}

	TEST(CursorImagesTest, NumbersOutsideTheTablesGiveNothing)
	{
		for (int iShape : { -1, static_cast<int>(CURSOR_SHAPE_COUNT), 1000 })
			EXPECT_EQ(GetCursorResource(iShape), 0) << iShape;
		SCursorImage kImage;
		EXPECT_FALSE(GetCursorImage(103, 32, &kImage));
		EXPECT_FALSE(GetCursorImage(102, 0, &kImage));
		EXPECT_FALSE(GetCursorImage(102, 32, nullptr));
	}

	TEST(CursorImagesTest, TheSetNeedsTheWindowSystem)
	{
		// Before any window exists the video system is down: no cursor can be made.
		CCursorSet kSet;
		EXPECT_FALSE(kSet.Create(1.0f));
		EXPECT_FALSE(kSet.IsCreated());
		EXPECT_EQ(kSet.Get(0), nullptr);

		platform::CWindow kWindow;
		ASSERT_TRUE(kWindow.Create("k4 test", 64, 64, platform::CWindow::STYLE_HIDDEN));
		ASSERT_TRUE(kSet.Create(1.5f));
		for (int iShape = 0; iShape < CURSOR_SHAPE_COUNT; ++iShape)
		{
			ASSERT_NE(kSet.Get(iShape), nullptr);
			EXPECT_TRUE(kSet.Get(iShape)->IsCreated());
		}
		EXPECT_EQ(kSet.Get(CURSOR_SHAPE_COUNT), nullptr);
		EXPECT_EQ(kSet.Get(-1), nullptr);
		platform::SetSystemCursor(kSet.Get(CURSOR_SHAPE_ATTACK));
		platform::SetSystemCursor(nullptr);
		kSet.Destroy();
		EXPECT_FALSE(kSet.IsCreated());
	}
}
