// The dialog script grammar: letters and bracketed commands, the argument pairs and the limits
// of a command, a name and a value, each shown by a script and the commands it parses into (or
// the error line it fails with).
#include "tests/game/EventTestSupport.h"

#include "base/TextCodePage.h"
#include "game/EventScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	using TArgs = std::vector<CEventScript::TArgument>;

	// A command in a form the table can write as an initializer list. The pairs stay in script
	// order, and the comparison covers that order too.
	struct SCommand
	{
		std::string strWord;
		TArgs       vecArgs;
	};

	struct SParseCase
	{
		const char*           c_szName;
		// A std::string and not a C string, because some rows hold zero bytes and Parse is given
		// the length along with the data.
		std::string           strScript;
		bool                  bParses;
		std::vector<SCommand> vecCommands;	// when it parses
		const char*           c_szError;	// a part of the error line when it fails; null: no line
	};

	// Copies the commands out through the public accessors, so the comparison does not depend on
	// how the script stores them.
	std::vector<SCommand> Commands(const CEventScript& c_rk)
	{
		std::vector<SCommand> vec;
		for (size_t i = 0; i < c_rk.GetCommandCount(); ++i)
			vec.push_back({c_rk.GetCommand(i).strCommand, c_rk.GetCommand(i).vecArguments});
		return vec;
	}

	// What a character outside brackets parses into: a command LETTER whose one argument, value,
	// holds the bytes of that character.
	SCommand Letter(const std::string& c_rstr) { return {"LETTER", {{"value", c_rstr}}}; }

	std::string Repeat(char c, size_t n) { return std::string(n, c); }
}

TEST(EventScript, ScriptsParseIntoTheirCommandsOrFailWithTheirLine)
{
	// The code page is process-wide and decides which bytes form one character, so the table must
	// not depend on what an earlier test has set.
	ResetTextCodePage();
	// Each limit is tested by a pair: the longest length that still parses and the next one, which
	// fails. The lengths are 1023 and 1024 bytes for a command, 32 and 33 for a name, 500 and 501
	// for a value.
	const std::string c_str1023 = Repeat('A', 1023), c_str1024 = Repeat('A', 1024);
	const std::string c_strName32 = Repeat('n', 32), c_strName33 = Repeat('n', 33);
	const std::string c_strValue500 = Repeat('v', 500), c_strValue501 = Repeat('v', 501);
	// Rows with a zero byte give their length explicitly, since std::string would otherwise stop
	// at it: "ab\0[WAIT]" has 2 + 1 + 6 = 9 bytes, of which only the first two are parsed. In the
	// row about unknown arguments, the 6 in the error line is the byte length of ";1|a;2".
	const SParseCase c_akCases[] =
	{
		{"plain text gives a letter per character", "Hello", true,
		 {Letter("H"), Letter("e"), Letter("l"), Letter("l"), Letter("o")}, nullptr},
		{"a command without arguments", "[ENTER]", true, {{"ENTER", {}}}, nullptr},
		{"three arguments in their order", "[COLOR r;1|g;0|b;0]", true, {{"COLOR", {{"r", "1"}, {"g", "0"}, {"b", "0"}}}}, nullptr},
		{"CR and LF outside brackets are skipped", "a\r\n[WAIT]\nb", true, {Letter("a"), {"WAIT", {}}, Letter("b")}, nullptr},
		{"white space after the bracket and before the closing one", "[  NEXT \r\n]", true, {{"NEXT", {}}}, nullptr},
		{"a last pair with an empty value is dropped", "[DELAY value;]", true, {{"DELAY", {}}}, nullptr},
		{"an empty value before a further pair is kept", "[DELAY value;|x;1]", true, {{"DELAY", {{"value", ""}, {"x", "1"}}}}, nullptr},
		{"a second semicolon in a value is dropped", "[SLEEP value;1;0]", true, {{"SLEEP", {{"value", "10"}}}}, nullptr},
		{"names and values lose trailing white space", "[IMAGE  x ;3 |y;  4  ]", true, {{"IMAGE", {{"x", "3"}, {"y", "  4"}}}}, nullptr},
		{"the closing form keeps its slash", "[/COLOR]", true, {{"/COLOR", {}}}, nullptr},
		{"a closing bracket outside a command is a letter", "a]", true, {Letter("a"), Letter("]")}, nullptr},
		{"an unknown word parses", "[NOSUCH a;b]", true, {{"NOSUCH", {{"a", "b"}}}}, nullptr},
		{"an unclosed bracket fails whole", "Hi[QUESTION a;Yes|b;No", false, {}, " !! PARSING ERROR - Syntax Error : QUESTION a;Yes|b;No"},
		{"1023 bytes between the brackets pass", "[" + c_str1023 + "]", true, {{c_str1023, {}}}, nullptr},
		{"1024 bytes fail", "[" + c_str1024 + "]", false, {}, " !! PARSING ERROR - Buffer Overflow : 1024, ["},
		{"a name of 32 bytes", "[X " + c_strName32 + ";1]", true, {{"X", {{c_strName32, "1"}}}}, nullptr},
		{"a name of 33 bytes", "[X " + c_strName33 + ";1]", false, {}, "argument name overflow: must be shorter than 32 letters"},
		{"a value of 500 bytes", "[X v;" + c_strValue500 + "]", true, {{"X", {{"v", c_strValue500}}}}, nullptr},
		{"a value of 501 bytes", "[X v;" + c_strValue501 + "]", false, {}, "argument value overflow: must be shorter than 64 letters"},
		{"a pair without a name", "[X ;1|a;2]", false, {}, "no argument name"},
		{"the arguments' failure names them", "[X ;1|a;2]", false, {}, " !! PARSING ERROR - Unknown Arguments : 6, ;1|a;2"},
		{"a first zero byte is no content", std::string("\0abc", 4), false, {}, "Source file has no content"},
		{"an empty text fails quietly", "", false, {}, nullptr},
		{"the text ends at a zero byte", std::string("ab\0[WAIT]", 9), true, {Letter("a"), Letter("b")}, nullptr},
	};
	for (const SParseCase& c_rk : c_akCases)
	{
		CErrorCapture kErrors;
		CEventScript kScript;
		// The script object already holds a command when the case is parsed. A successful parse
		// has to replace it, and a failed one has to leave nothing, including the letters read
		// before the error, such as the "Hi" before the unclosed bracket.
		ASSERT_TRUE(kScript.Parse("[OLD]", 5));
		EXPECT_EQ(kScript.Parse(c_rk.strScript.data(), c_rk.strScript.size()), c_rk.bParses) << c_rk.c_szName;
		const std::vector<SCommand> c_vec = Commands(kScript);
		if (c_rk.bParses)
		{
			// The sizes must agree before the loop below, which uses one index for both vectors.
			ASSERT_EQ(c_vec.size(), c_rk.vecCommands.size()) << c_rk.c_szName;
			for (size_t i = 0; i < c_vec.size(); ++i)
			{
				EXPECT_EQ(c_vec[i].strWord, c_rk.vecCommands[i].strWord) << c_rk.c_szName << " " << i;
				EXPECT_EQ(c_vec[i].vecArgs, c_rk.vecCommands[i].vecArgs) << c_rk.c_szName << " " << i;
			}
		}
		else
			EXPECT_TRUE(c_vec.empty()) << c_rk.c_szName;	// nothing of the old script nor of a part of the new one
		const std::string c_strErrors = kErrors.Text();
		if (c_rk.c_szError)
			EXPECT_NE(c_strErrors.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << c_strErrors;
		else
			EXPECT_EQ(c_strErrors, "") << c_rk.c_szName;
	}
}

TEST(EventScript, MultibyteCharactersAreOneLetterAndCountWholeAgainstTheLimits)
{
	SetTextCodePage(949);	// false without a Hangul face; the code page is set all the same
	ASSERT_EQ(GetTextCodePage(), 949u);
	CEventScript kScript;
	// Two Hangul syllables and a letter; a trail byte equal to "]" does not close a bracket.
	ASSERT_TRUE(kScript.Parse("\xB0\xA1\xB3\xAA!", 5));
	ASSERT_EQ(kScript.GetCommandCount(), 3u);
	EXPECT_EQ(CEventScript::GetArgument(kScript.GetCommand(0), "value"), "\xB0\xA1");
	EXPECT_EQ(CEventScript::GetArgument(kScript.GetCommand(1), "value"), "\xB3\xAA");
	// The 0x81 takes the "]" after it as its second byte, so the value is "\x81]" and the last of
	// the 8 bytes closes the command. A search for the bracket byte by byte would end the command
	// too early and leave a stray letter.
	ASSERT_TRUE(kScript.Parse("[X v;\x81]]", 8));
	ASSERT_EQ(kScript.GetCommandCount(), 1u);
	EXPECT_EQ(CEventScript::GetArgument(kScript.GetCommand(0), "v"), "\x81]");

	// A value of 499 bytes takes no 2-byte character more; 498 do.
	std::vector<CEventScript::TArgument> vec;
	CErrorCapture kErrors;
	// 499 + 2 = 501 is over the limit of 500, so the call fails and the character is not cut in
	// half; 498 + 2 = 500 just fits.
	const std::string c_str499 = "v;" + Repeat('a', 499) + "\xB0\xA1";
	EXPECT_FALSE(CEventScript::ParseArguments(c_str499.data(), c_str499.size(), vec));
	EXPECT_NE(kErrors.Text().find("argument value overflow"), std::string::npos);
	const std::string c_str498 = "v;" + Repeat('a', 498) + "\xB0\xA1";
	// Emptied so that the single pair found below can only come from the second call.
	vec.clear();
	EXPECT_TRUE(CEventScript::ParseArguments(c_str498.data(), c_str498.size(), vec));
	ASSERT_EQ(vec.size(), 1u);
	EXPECT_EQ(vec[0].second.size(), 500u);
	ResetTextCodePage();
}

TEST(EventScript, ArgumentsReadAsNumbersByTheUsualRules)
{
	CEventScript kScript;
	// The 42 is the exact byte length of the script, closing bracket included, and must be changed
	// along with the text.
	ASSERT_TRUE(kScript.Parse("[X a; 12abc|b;-7|c;x|d;0.25|e;99999999999]", 42));
	const CEventScript::SEventCommand& c_rk = kScript.GetCommand(0);
	// The leading space is skipped and the number ends at the first character that isn't a digit,
	// so " 12abc" gives 12.
	EXPECT_EQ(CEventScript::GetIntArgument(c_rk, "a"), 12);
	EXPECT_EQ(CEventScript::GetIntArgument(c_rk, "b"), -7);
	// Text without a number gives 0, the same as a missing argument, so a caller can't tell the
	// two apart by this value. GetArgument can't tell missing from empty either, as it gives an
	// empty string.
	EXPECT_EQ(CEventScript::GetIntArgument(c_rk, "c"), 0);
	EXPECT_EQ(CEventScript::GetIntArgument(c_rk, "missing"), 0);
	EXPECT_EQ(CEventScript::GetIntArgument(c_rk, "e"), 2147483647);	// clamped, not wrapped
	EXPECT_FLOAT_EQ(CEventScript::GetFloatArgument(c_rk, "d"), 0.25f);
	EXPECT_EQ(CEventScript::GetArgument(c_rk, "missing"), "");
}
