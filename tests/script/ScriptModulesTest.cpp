// The dbg, pack and profiler modules as scripts call them.
#include "ScriptTestEnvironment.h"

#include "script/PackHexText.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Get and Exist apply different rules: image.tga exists, yet Get gives None for it, as it does for
// a name without an extension. The upper-case UP.PY is read, so the extension test ignores case.
// Bad arguments, such as a number or a path leading upwards, also give None and raise nothing.
TEST(PackModule, GetReadsOnlyScriptAndTextFiles)
{
	k4test::Launcher();
	k4test::WriteFile("UP.PY", "x = 1\n");
	// The byte 0xFD is not valid UTF-8 and the line ends in CR LF, so text decoding or newline
	// translation on the way to the script would change the result.
	k4test::WriteFile("data.txt", "\xFD\r\n");
	k4test::WriteFile("image.tga", "TGA");
	k4test::WriteFile("noext", "n");
	ASSERT_TRUE(k4test::Run("import pack\n"
		"r = (pack.Get('UP.PY'), pack.GetNew('data.txt'), pack.Get('image.tga'), pack.Get('noext'), pack.Get('missing.py'),\n"
		"     pack.Exist('image.tga'), pack.Exist('missing.py'), pack.Get(5), pack.Get('../x.py'))\n"));
	EXPECT_EQ(k4test::Global("r"), "(b'x = 1\\n', b'\\xfd\\r\\n', None, None, None, 1, 0, None, None)");
}

// The table must tile the text: the first image starts at 0, each later one starts where the one
// before it ends, and the last ends at the text's length.
TEST(PackModule, HexTextIsTheImagesOneAfterAnother)
{
	k4test::Launcher();
	ASSERT_EQ(c_akPackHexImages[0].uStart, 0u);
	const SPackHexImage& last = c_akPackHexImages[PACK_HEX_IMAGE_COUNT - 1];
	ASSERT_EQ(last.uStart + last.uLength, c_uPackHexTextLength);
	for (int i = 0; i < PACK_HEX_IMAGE_COUNT; ++i)
	{
		const SPackHexImage& img = c_akPackHexImages[i];
		// Four hex digits are two bytes, so the table's offsets and lengths count characters of
		// the text.
		ASSERT_EQ(std::string(c_szPackHexText + img.uStart, 4), "ffd8") << i;	// JPEG start
		ASSERT_EQ(std::string(c_szPackHexText + img.uStart + img.uLength - 4, 4), "ffd9") << i;	// JPEG end
		if (i > 0)
		{
			ASSERT_EQ(img.uStart, c_akPackHexImages[i - 1].uStart + c_akPackHexImages[i - 1].uLength);
		}
	}
	std::string n = std::to_string(c_uPackHexTextLength);
	// The start matters as well as the bounds: (4, 4) lies inside the text but gives None, while a
	// read from 0 may take 4 characters or all of them. The sum with 1 is worked out by Python and
	// asks for one character too many.
	ASSERT_TRUE(k4test::Run("import pack\nr = (pack.GetHex(0, 4), pack.GetHex(4, 4), pack.GetHex(-1, 4), pack.GetHex(0, " + n + " + 1),\n"
		"     len(pack.GetHex(0, " + n + ")), pack.GetHex('a', 2))\n"));
	EXPECT_EQ(k4test::Global("r"), "('ffd8', None, None, None, " + n + ", None)");
}

TEST(DbgModule, LogsBoxesAndExceptionText)
{
	k4test::Launcher();
	// The sender belongs to the host that the tests of this process share, so text registered
	// earlier would stand in front of the expected string.
	k4test::Sender().Clear();
	CaptureStderr();
	// The text holds percent signs to show that it is logged as it stands and not used as a
	// format. Python turns the escape into the dotless i, which is byte 0xFD in code page 1254.
	ASSERT_TRUE(k4test::Run("import dbg\n"
		"r = (dbg.TraceError('100% %s \\u0131'), dbg.LogBox('body'), dbg.LogBox('b2', 'Cap'), dbg.TraceError(3),\n"
		"     dbg.RegisterExceptionString('part1 '), dbg.RegisterExceptionString('part2'), dbg.IsProfEnabled(),\n"
		"     dbg.ProfZoneBegin('z'), dbg.ProfZoneEnd(), dbg.ProfPlot('p', 1.0), dbg.ProfEnablePyHook(1), dbg.Trace('t'))\n"));
	std::string err = GetCapturedStderr();
	EXPECT_EQ(k4test::Global("r"), "(None, None, None, None, None, None, 0, None, None, None, None, None)");
	EXPECT_NE(err.find("SYSERR: 100% %s \xFD\n"), std::string::npos) << err;	// the log keeps code page 1254 bytes
	EXPECT_NE(err.find("[LOG] body\n"), std::string::npos) << err;	// one argument: the caption "LOG"
	EXPECT_NE(err.find("[Cap] b2\n"), std::string::npos) << err;
	EXPECT_EQ(k4test::Sender().GetText(), "part1 part2");
}

// Even Push without an argument returns None; an argument error would make Run return false.
TEST(ProfilerModule, PushAndPopDoNothing)
{
	k4test::Launcher();
	ASSERT_TRUE(k4test::Run("import profiler\nr = (profiler.Push('a'), profiler.Pop('a'), profiler.Push())\n"));
	EXPECT_EQ(k4test::Global("r"), "(None, None, None)");
}
