// "touch.cfg": reading a version-22 file and its edge cases, the writer's exact text, a write
// that fails, and the round trip.
#include "TouchTestSupport.h"
#include "UiTestSupport.h"
#include "ui/TouchControls.h"

#include "base/FileUtil.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
	using C = CTouchControls;

	// Each test builds its own manager, state guard and control set. Members go away in reverse
	// order, the controls first and the base fixture last.
	struct SConfigFixture : k4test::SUiFixture
	{
		k4test::STouchStateGuard kGuard;	// before the control set: put back after it is gone
		C kTouch;
		// The size comes before the reset, since part of the default layout depends on it.
		SConfigFixture() { kManager.SetScreenSize(1707, 768); kTouch.ResetLayout(); }
		bool Read(const std::string& c_rstrText) { return kTouch.__ReadConfigText(c_rstrText.data(), c_rstrText.size()); }
		// FindControl's answer is used unchecked as an index, so pass only names that exist.
		const STouchControl& K(const char* c_szName) const { return kTouch.GetControl(C::FindControl(c_szName)); }
	};

	const char c_szHeader[] = "version 22\n";

	// The default of a control as a fresh layout gives it.
	STouchControl Default(int i)
	{
		C kFresh;
		return kFresh.GetControl(i);
	}
}

TEST(TouchConfig, ReadsAVersion22FileWithItsEdgeCases)
{
	struct SCase
	{
		const char* c_szName;
		std::string strText;
		bool        bResult;
		float       fX, fY, fRadius, fAlpha;	// of "joystick"; fX < 0: the default
		bool        bVisible;
	};
	// The comment part is 255 characters long. A reader that cut lines at that length would take
	// the tail for a line of its own and move and hide the joystick.
	const std::string c_strLong = "#" + std::string(254, 'y') + "joystick 0.1 0.2 0.1 0.5 0\n";
	// The expected numbers show the limits: a position is kept within 0 to 1, a radius within 0.02
	// to 0.3 and an alpha within 0.1 to 1, so 1.5 becomes 1.0 and 0.001 becomes 0.02. The result
	// tells whether version 22 was found; a control line that is malformed or comes before the
	// version is passed over without making the read fail.
	const SCase c_akCases[] = {
		{"good", std::string(c_szHeader) + "joystick 0.25 0.5 0.1 0.7 0\n", true, 0.25f, 0.5f, 0.1f, 0.7f, false},
		{"crlf", std::string(c_szHeader) + "joystick 0.25 0.5 0.1 0.7 1\r\n", true, 0.25f, 0.5f, 0.1f, 0.7f, true},
		{"clamped", std::string(c_szHeader) + "joystick 1.5 -2 0.5 0.05 1\n", true, 1.0f, 0.0f, 0.3f, 0.1f, true},
		{"small radius", std::string(c_szHeader) + "joystick 0.5 0.5 0.001 2 1\n", true, 0.5f, 0.5f, 0.02f, 1.0f, true},
		{"version after the controls", "joystick 0.25 0.5 0.1 0.7 0\nversion 22\n", true, -1, 0, 0, 0, true},
		{"unknown name", std::string(c_szHeader) + "stick 0.25 0.5 0.1 0.7 0\n", true, -1, 0, 0, 0, true},
		{"five fields", std::string(c_szHeader) + "joystick 0.25 0.5 0.1 0.7\n", true, -1, 0, 0, 0, true},
		{"nan", std::string(c_szHeader) + "joystick nan 0.5 0.1 0.7 0\n", true, -1, 0, 0, 0, true},
		{"infinite radius", std::string(c_szHeader) + "joystick 0.2 0.5 inf 0.7 0\n", true, -1, 0, 0, 0, true},
		{"long line skipped whole", std::string(c_szHeader) + c_strLong, true, -1, 0, 0, 0, true},
		{"comment", std::string(c_szHeader) + "# joystick 0.25 0.5 0.1 0.7 0\n", true, -1, 0, 0, 0, true},
		{"other version", "version 21\njoystick 0.25 0.5 0.1 0.7 0\n", false, -1, 0, 0, 0, true},
		{"no version", "joystick 0.25 0.5 0.1 0.7 0\n", false, -1, 0, 0, 0, true},
		{"empty", "", false, -1, 0, 0, 0, true},
		{"no final newline", std::string(c_szHeader) + "joystick 0.25 0.5 0.1 0.7 0", true, 0.25f, 0.5f, 0.1f, 0.7f, false},
	};
	const STouchControl c_kDefault = Default(C::CONTROL_JOYSTICK);
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SConfigFixture f;
		EXPECT_EQ(f.Read(c.strText), c.bResult);
		const STouchControl& k = f.K("joystick");
		// No clamped position is negative, so a negative x is free to mark the cases that keep the
		// default.
		if (c.fX < 0)
		{
			EXPECT_FLOAT_EQ(k.fX, c_kDefault.fX);
			EXPECT_FLOAT_EQ(k.fRadius, c_kDefault.fRadius);
			EXPECT_EQ(k.bVisible, c_kDefault.bVisible);
			continue;
		}
		EXPECT_FLOAT_EQ(k.fX, c.fX);
		EXPECT_FLOAT_EQ(k.fY, c.fY);
		EXPECT_FLOAT_EQ(k.fRadius, c.fRadius);
		EXPECT_FLOAT_EQ(k.fAlpha, c.fAlpha);
		EXPECT_EQ(k.bVisible, c.bVisible);
	}
}

TEST(TouchConfig, FlagsAndPromotedLines)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szText;
		int         aiPromoted[3];
	};
	// The later of the two kinds of line replaces all three places: 32 33 -1 followed by "m_mall -
	// m_warp" gives 33 -1 22. A "quickname" with nothing after it replaces nothing, and a number
	// that is no menu control leaves -1. A repeated number is kept.
	const SCase c_akCases[] = {
		{"quick", "version 22\nquick 32 33 -1\n", {32, 33, -1}},
		// Each entry keeps its position: an empty or refused one stays -1 where it stands.
		{"quick before quickname", "version 22\nquick 32 33 -1\nquickname m_mall - m_warp\n", {33, -1, 22}},
		{"quickname before quick", "version 22\nquickname m_mall\nquick 32 33 22\n", {33, -1, -1}},
		{"not menu items", "version 22\nquick 18 5 99\n", {-1, -1, -1}},
		{"missing values", "version 22\nquick 40\n", {40, -1, -1}},
		{"quick before the version", "quick 32 33 -1\nversion 22\n", {-1, -1, -1}},
		{"quickname names not items", "version 22\nquickname m_skill attack m_boss\n", {-1, -1, 32}},
		{"quick keeps positions", "version 22\nquick -1 5 40\n", {-1, -1, 40}},
		{"quick keeps a repeat where it stands", "version 22\nquick 40 40 33\n", {40, 40, 33}},
		{"quickname without names", "version 22\nquick 32\nquickname\n", {32, -1, -1}},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SConfigFixture f;
		EXPECT_TRUE(f.Read(c.c_szText));
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(f.kTouch.GetPromoted(i), c.aiPromoted[i]) << i;
	}

	// Another version keeps its flag and promotion lines; the caller applies the default layout.
	SConfigFixture f;
	// False comes from the version, yet the flags are set; 7 counts as on, just as 1 does.
	EXPECT_FALSE(f.Read("version 21\nhaptic 1\nripple 7\natkauto 1\ntopcollapsed 1\nquickname m_boss\n"));
	EXPECT_TRUE(f.kTouch.IsHaptic());
	EXPECT_TRUE(f.kTouch.IsRipple());
	EXPECT_TRUE(f.kTouch.IsAttackAuto());
	EXPECT_TRUE(f.kTouch.IsTopCollapsed());
	EXPECT_EQ(f.kTouch.GetPromoted(0), C::CONTROL_M_BOSS);
	EXPECT_TRUE(f.Read("version 22\nhaptic 0\n"));
	EXPECT_FALSE(f.kTouch.IsHaptic());
}

TEST(TouchConfig, ChatLogMovesNextToTheSystemControl)
{
	SConfigFixture f;
	// Out of both lists, so the panel leaves their places alone.
	const int c_aiStrip[] = {C::CONTROL_M_CHRCHANGE};
	const int c_aiPanel[] = {C::CONTROL_M_CHARACTER};
	f.kTouch.SetSideStrip(c_aiStrip, 1, 1);
	f.kTouch.SetSidePanel(c_aiPanel, 1);
	// A radius is a share of the height and x a share of the width, hence the division by 1707: 2
	// x 0.038 x 768 x 1.25 is 72.96 pixels, or about 0.0427 of the width. The moved control lands
	// near 0.757.
	const float c_fStep = 2.0f * 0.038f * 768 * 1.25f / 1707;
	// Heights 0.005 apart count as one row; in the next text 0.02 apart does not.
	EXPECT_TRUE(f.Read("version 22\nm_system 0.8 0.9 0.038 0.55 1\nm_chatlog 0.5 0.905 0.038 0.55 1\n"));
	EXPECT_NEAR(f.K("m_chatlog").fX, 0.8f - c_fStep, 1e-5f);
	// Another row, or already close enough: left alone.
	EXPECT_TRUE(f.Read("version 22\nm_system 0.8 0.9 0.038 0.55 1\nm_chatlog 0.5 0.92 0.038 0.55 1\n"));
	EXPECT_FLOAT_EQ(f.K("m_chatlog").fX, 0.5f);
	EXPECT_TRUE(f.Read("version 22\nm_system 0.8 0.9 0.038 0.55 1\nm_chatlog 0.74 0.9 0.038 0.55 1\n"));
	EXPECT_FLOAT_EQ(f.K("m_chatlog").fX, 0.74f);
}

TEST(TouchConfig, WriterTextAndRoundTrip)
{
	SConfigFixture f;
	const std::string c_strText = f.kTouch.__BuildConfigText();
	// An empty place is written as -1 by number and as a dash by name. Positions and radius get
	// four decimals, the alpha two.
	const std::string c_strHead =
		"# Faz 4.6 dokunmatik duzen: ad merkez_x merkez_y yaricap saydamlik gorunur (oranlar ekran boyutuna gore)\n"
		"version 22\nhaptic 0\nripple 0\ntopcollapsed 0\natkauto 0\nquick -1 -1 -1\nquickname - - -\n"
		"joystick 0.1125 0.8000 0.1133 0.55 1\n";
	EXPECT_EQ(c_strText.substr(0, c_strHead.size()), c_strHead);
	EXPECT_NE(c_strText.find("\nm_custom1 0.0000 0.0000 0.0380 0.55 0\n"), std::string::npos);
	EXPECT_NE(c_strText.find("\nmenu "), std::string::npos);
	size_t uLines = 0;
	for (char ch : c_strText)
		uLines += ch == '\n';
	// Eight lines come before the controls, from the comment to "quickname", then one for each
	// control. Counting newlines also requires one at the very end.
	EXPECT_EQ(uLines, 8u + C::CONTROL_COUNT);

	// Change things, save, read into a fresh object: the same layout.
	f.kTouch.__TogglePromoted(C::CONTROL_M_BOSS);
	f.kTouch.__TogglePromoted(C::CONTROL_M_CHATLOG);
	f.kTouch.SetHaptic(true);
	f.kTouch.GetControl(C::CONTROL_ATTACK).fAlpha = 0.8f;
	f.kTouch.GetControl(C::CONTROL_PICKUP).bVisible = false;
	// The default swap button sits just past the right edge at this size, and would be clamped.
	f.kTouch.GetControl(C::CONTROL_SWAP).fX = 0.95f;
	f.kTouch.__LayoutTopRow();		// the promoted controls join the top row, as a load places them
	f.kTouch.__SaveConfig();
	EXPECT_TRUE(std::filesystem::exists("touch.cfg"));
	C kRead;
	ASSERT_TRUE(kRead.__LoadConfig());
	// Comparing written texts covers everything the file holds and hides the rounding: a radius of
	// 0.11328 is saved as 0.1133 and prints the same after loading.
	EXPECT_EQ(kRead.__BuildConfigText(), f.kTouch.__BuildConfigText());
	EXPECT_EQ(kRead.GetPromoted(1), C::CONTROL_M_CHATLOG);
	EXPECT_TRUE(kRead.IsHaptic());
	EXPECT_FALSE(kRead.GetControl(C::CONTROL_PICKUP).bVisible);
	// No temporary file is left beside it.
	size_t uFiles = 0;
	// This counts names in the working directory, so another file with "touch" in its name would
	// break it.
	for (const auto& c_rkEntry : std::filesystem::directory_iterator("."))
		uFiles += c_rkEntry.path().filename().string().find("touch") != std::string::npos;
	EXPECT_EQ(uFiles, 1u);
}

TEST(TouchConfig, AFailedWriteReportsAndKeepsTheOldFile)
{
	SConfigFixture f;
	// The writer cannot put a file in the place of a folder, which forces a failure without
	// touching permissions.
	std::filesystem::create_directory("touch.cfg");		// a folder where the file should be
	testing::internal::CaptureStderr();
	f.kTouch.__SaveConfig();
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CTouchControls: touch.cfg yazilamadi"), std::string::npos) << c_strErr;
	// The failed save must not remove what stood there, and loading from it must fail rather than
	// succeed empty.
	EXPECT_TRUE(std::filesystem::is_directory("touch.cfg"));
	EXPECT_FALSE(f.kTouch.__LoadConfig());
}
