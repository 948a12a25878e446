// The taskbar badge: its pictures against goldens (text files of ARGB rows, rewritten under
// K4_UPDATE_GOLDEN=1), the count a run of background requests shows, the warning that stays
// until activation, and the counter that stops at its maximum.
#include "app/TaskbarAttention.h"

#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	// Checks the badge drawing by itself and then the attention logic that puts badges on the
	// program icon. Drawn icons are compared with text goldens, one hex word per pixel, channel by
	// channel within a tolerance. The attention tests send requests for a hidden window without
	// focus and follow the counter, the shown badge and the icon pixels until activation clears
	// them. Shown badges are numbered: -1 is none, 0 to 8 stand for counts 1 to 9, 9 is "9+" and
	// 10 is the warning.
	std::string GoldenPath(const std::string& c_strName)
	{
		return std::string(K4_SOURCE_DIR) + "/tests/app/golden/" + c_strName + ".txt";
	}

	std::string ToText(const SNotifyIcon& c_rkIcon)
	{
		std::ostringstream kOut;
		for (int y = 0; y < c_rkIcon.iSize; ++y)
		{
			for (int x = 0; x < c_rkIcon.iSize; ++x)
			{
				// Eight hex digits and the terminator need 9 bytes.
				char szPixel[10];
				std::snprintf(szPixel, sizeof(szPixel), "%08X", unsigned(c_rkIcon.vecPixels[size_t(y * c_rkIcon.iSize + x)]));
				kOut << (x ? " " : "") << szPixel;
			}
			kOut << "\n";
		}
		return kOut.str();
	}

	// Every channel of every pixel within the tolerance (the face's hinting differs a little
	// between FreeType releases).
	::testing::AssertionResult MatchesGolden(const SNotifyIcon& c_rkIcon, const std::string& c_strName, int iTolerance)
	{
		const std::string c_strPath = GoldenPath(c_strName);
		// Only the exact value 1 rewrites the golden. That run reports success without comparing
		// anything, so a second run without the variable is needed to test the picture.
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && std::string(c_szUpdate) == "1")
		{
			std::ofstream(c_strPath) << ToText(c_rkIcon);
			return ::testing::AssertionSuccess() << "written";
		}
		std::ifstream kIn(c_strPath);
		if (!kIn)
			return ::testing::AssertionFailure() << "no golden " << c_strPath;
		std::vector<uint32_t> vecGolden;
		std::string strWord;
		// Words are split at any white space, so the line breaks ToText writes help a reader but
		// carry no size; only the total pixel count is checked.
		while (kIn >> strWord)
			vecGolden.push_back(uint32_t(std::strtoul(strWord.c_str(), nullptr, 16)));
		if (vecGolden.size() != c_rkIcon.vecPixels.size())
			return ::testing::AssertionFailure() << c_strName << ": " << vecGolden.size() << " pixels in the golden";
		for (size_t i = 0; i < vecGolden.size(); ++i)
			for (int iShift = 0; iShift < 32; iShift += 8)
			{
				// Channels are compared one at a time because a small step in a high channel would
				// be a huge difference in the packed value. Shift 0 is blue, 8 green, 16 red and
				// 24 alpha.
				const int c_iGot = int((c_rkIcon.vecPixels[i] >> iShift) & 0xFF), c_iWant = int((vecGolden[i] >> iShift) & 0xFF);
				if (std::abs(c_iGot - c_iWant) > iTolerance)
					return ::testing::AssertionFailure() << c_strName << ": pixel " << i % size_t(c_rkIcon.iSize) << "," << i / size_t(c_rkIcon.iSize)
					                                     << " channel " << iShift / 8 << " is " << c_iGot << ", golden " << c_iWant;
			}
		return ::testing::AssertionSuccess();
	}

	// The column centre of the text's ink (pixels brighter than the disc).
	double InkCentreX(const SNotifyIcon& c_rkIcon)
	{
		double dSum = 0.0, dWeight = 0.0;
		for (int y = 0; y < c_rkIcon.iSize; ++y)
			for (int x = 0; x < c_rkIcon.iSize; ++x)
			{
				// The disc's red 0xE81123 has green 0x11 = 17, so plain disc pixels weigh nothing
				// and a white text pixel weighs 238.
				const double c_dGreen = double((c_rkIcon.vecPixels[size_t(y * c_rkIcon.iSize + x)] >> 8) & 0xFF) - 17.0;
				dSum += c_dGreen * x;
				dWeight += c_dGreen;
			}
		// Without ink there is no centre; -1 lies far from the expected 15.5, the middle of
		// columns 0 to 31, so the check fails instead of dividing by zero.
		return dWeight > 0 ? dSum / dWeight : -1.0;
	}

	TEST(NotifyIconTest, BadgesMatchTheirGoldens)
	{
		struct SCase { int iNumber; const char* c_szName; };
		// Any number above 9 would serve for "9plus"; -1 selects the warning picture.
		const SCase c_akCases[] = {{1, "1"}, {10, "9plus"}, {-1, "warning"}};
		for (const SCase& c_rkCase : c_akCases)
			for (int iSize : {16, 32})
			{
				SNotifyIcon kIcon;
				ASSERT_TRUE(DrawNotifyIcon(c_rkCase.iNumber, iSize, kIcon)) << "no bold sans face installed";
				ASSERT_EQ(kIcon.iSize, iSize);
				EXPECT_TRUE(MatchesGolden(kIcon, std::string("notify_icon_") + c_rkCase.c_szName + "_" + std::to_string(iSize), 24));
			}
	}

	TEST(NotifyIconTest, TheDiscIsRedWithASoftEdgeAndTheTextSitsInItsMiddle)
	{
		SNotifyIcon kIcon;
		ASSERT_TRUE(DrawNotifyIcon(1, 32, kIcon));
		EXPECT_EQ(kIcon.vecPixels[0] >> 24, 0u);						// a corner is outside the disc
		// Row 16, column 1; the mask drops alpha, so just the colour is compared.
		EXPECT_EQ(kIcon.vecPixels[size_t(16 * 32 + 1)] & 0x00FFFFFF, 0xE81123u);	// the disc's edge: red, no text
		const uint32_t c_dwEdge = kIcon.vecPixels[size_t(16 * 32)] >> 24;
		EXPECT_GT(c_dwEdge, 0u);
		EXPECT_LT(c_dwEdge, 255u);									// the soft edge
		// A narrow "1" is centred by its ink, not by its advance.
		EXPECT_NEAR(InkCentreX(kIcon), 15.5, 1.0);
		// Below 1 the size is 16; the numbers above 9 all read "9+".
		SNotifyIcon kDefault, kNine, kMany;
		ASSERT_TRUE(DrawNotifyIcon(3, 0, kDefault));
		EXPECT_EQ(kDefault.iSize, 16);
		ASSERT_TRUE(DrawNotifyIcon(10, 16, kNine));
		ASSERT_TRUE(DrawNotifyIcon(123456, 16, kMany));
		EXPECT_EQ(kNine.vecPixels, kMany.vecPixels);
	}

	class TaskbarAttentionTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ASSERT_TRUE(m_kWindow.Create("badge", 64, 64, platform::CWindow::STYLE_HIDDEN));
			// The requests must come from the background to be counted, so a window that got the
			// focus makes the test skip rather than fail.
			if (m_kWindow.HasInputFocus())
				GTEST_SKIP() << "the hidden test window has the focus";
		}

		platform::CWindow m_kWindow;
	};

	TEST_F(TaskbarAttentionTest, ElevenBackgroundRequestsCountToNinePlusAndAWarningStays)
	{
		CTaskbarAttention kAttention;
		kAttention.ApplyProgramIcon(m_kWindow);
		uint32_t adwPlain[PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE];
		// The icon without a badge is drawn separately as the reference for both the unchanged
		// upper rows and the restored icon after activation.
		CTaskbarAttention::DrawProgramIcon(adwPlain);
		const std::vector<uint32_t> c_vecPlain(adwPlain, adwPlain + PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE);
		// Request 1 shows badge 0 and request 9 badge 8; requests 10 and 11 both show 9, while the
		// counter itself goes on to 11.
		const int c_aiShown[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
		for (int i = 0; i < 11; ++i)
		{
			kAttention.FlashTaskbar(m_kWindow, false);
			EXPECT_EQ(kAttention.GetShownBadge(), c_aiShown[i]) << "request " << i + 1;
		}
		EXPECT_EQ(kAttention.GetBadgeCounter(), 11);
		// The badge is in the lower right quarter only.
		const uint32_t* c_pdwIcon = kAttention.GetIconPixels();
		// Compares the first 32 rows with the plain icon; the next check then wants a change at
		// row 48, column 48, inside the badge.
		EXPECT_EQ(std::vector<uint32_t>(c_pdwIcon, c_pdwIcon + 32 * PROGRAM_ICON_SIZE), std::vector<uint32_t>(c_vecPlain.begin(), c_vecPlain.begin() + 32 * PROGRAM_ICON_SIZE));
		EXPECT_NE(c_pdwIcon[48 * PROGRAM_ICON_SIZE + 48], c_vecPlain[48 * PROGRAM_ICON_SIZE + 48]);

		kAttention.FlashTaskbar(m_kWindow, true);
		EXPECT_EQ(kAttention.GetShownBadge(), 10);
		// An ordinary request after a warning must not replace the warning badge with a number.
		kAttention.FlashTaskbar(m_kWindow, false);
		EXPECT_EQ(kAttention.GetShownBadge(), 10);
		EXPECT_TRUE(kAttention.IsWarning());

		kAttention.OnActivate(m_kWindow);
		EXPECT_EQ(kAttention.GetBadgeCounter(), 0);
		EXPECT_FALSE(kAttention.IsWarning());
		EXPECT_EQ(kAttention.GetShownBadge(), -1);
		EXPECT_EQ(std::vector<uint32_t>(kAttention.GetIconPixels(), kAttention.GetIconPixels() + c_vecPlain.size()), c_vecPlain);
		// Badge 0 again shows that counting restarts from one after activation.
		kAttention.FlashTaskbar(m_kWindow, false);
		EXPECT_EQ(kAttention.GetShownBadge(), 0);
	}

	TEST_F(TaskbarAttentionTest, TheCounterStopsAtItsMaximum)
	{
		CTaskbarAttention kAttention;
		// Starting one below the maximum, the first call reaches INT32_MAX and the second has to
		// leave it there.
		kAttention.SetBadgeCounter(INT32_MAX - 1);
		kAttention.SetTaskbarBadge(m_kWindow, false);
		kAttention.SetTaskbarBadge(m_kWindow, false);
		EXPECT_EQ(kAttention.GetBadgeCounter(), INT32_MAX);	// no wrap to a negative count
		EXPECT_EQ(kAttention.GetShownBadge(), 9);
		kAttention.OnActivate(m_kWindow);
		EXPECT_EQ(kAttention.GetBadgeCounter(), 0);
	}

	TEST(TaskbarAttentionWithoutWindowTest, NothingHappensWithoutAWindow)
	{
		CTaskbarAttention kAttention;
		// Never created, so it has no native window; even a warning request must leave the counter
		// and the badge untouched.
		platform::CWindow kNone;
		kAttention.FlashTaskbar(kNone, true);
		EXPECT_EQ(kAttention.GetBadgeCounter(), 0);
		EXPECT_EQ(kAttention.GetShownBadge(), -1);
	}
}
