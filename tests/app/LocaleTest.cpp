// The locale values, "locale.cfg" and "lastgame.cfg", the locale texts, the stream key, the
// conversion tables and the default font names.
#include "ScriptTestEnvironment.h"

#include "base/Locale.h"
#include "base/Resource.h"
#include "base/ResourceManager.h"
#include "platform/File.h"
#include "tests/base/LoadedResource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace
{
	// The locale values are shared by the whole process, and the tests work with fixed file names
	// in the working folder. State and files are therefore reset before each test, so that the
	// tests do not depend on their order.
	class LocaleTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ResetLocaleState();
			SetServerTag("");
			for (const char* name : {"locale.cfg", "lastgame.cfg", "ruvak2client.dat"})
				platform::RemoveFile(name);
		}
		// Resets again afterwards, so that a later test outside this fixture does not start with
		// the locale of the last one.
		void TearDown() override { ResetLocaleState(); }

		static void Write(const char* c_szName, const std::string& c_rstrText)
		{
			// Binary mode keeps CR LF exactly as the test wrote it. The temporary stream closes at
			// the end of the statement, so the file is complete before it is loaded.
			std::ofstream(c_szName, std::ios::binary) << c_rstrText;
		}
	};
}

// The values that hold before a file is read or a setter called. The other tests count on them as
// the fallback, such as code page 949 when "locale.cfg" gives none.
TEST_F(LocaleTest, StartValues)
{
	EXPECT_STREQ(GetLocaleName(), "vesk");
	EXPECT_STREQ(GetLocalePath(), "locale/vesk");
	EXPECT_EQ(GetDefaultCodePage(), 949u);
	EXPECT_EQ(GetLocaleNumber(), 10000);
	EXPECT_STREQ(GetLocaleServiceName(), "EUROPE");
	EXPECT_STREQ(GetLocaleStreamKey(), "4071kqzm8362pwvn");
	EXPECT_TRUE(IsVeskLocale());
	EXPECT_EQ(GetKeyboardCodePage(), 0u);
	EXPECT_EQ(GetCachedKeyboardCodePage(), 0u);
	EXPECT_STREQ(GetDefaultFontResourceName(), "\xB1\xBC\xB8\xB2\xC3\xBC:12.fnt");
	// The italic name puts an "i" after the size, before the extension: ":12.fnt" becomes
	// ":12i.fnt".
	EXPECT_STREQ(GetDefaultItalicFontResourceName(), "\xB1\xBC\xB8\xB2\xC3\xBC:12i.fnt");
}

// The first line holds a number, a code page and a name, read in that order. Reading stops at the
// first field that does not parse; the fields before it are kept and the rest hold their start
// values.
TEST_F(LocaleTest, LocaleConfigVariants)
{
	struct SCase
	{
		const char* c_szName;
		std::string strText;		// empty: no file
		int32_t     iNumber;
		uint32_t    dwCodePage;
		const char* c_szLocale;
		const char* c_szPath;
	};
	// A refused name costs only the name: "../../etc" still sets 1 and 1254. The 250-letter name
	// fits the line, as 4 + 250 is 254, but its path would take 7 + 250 = 257 characters. In the
	// 254-character case the 7 characters before the name leave room for 247 letters, so "cdef" is
	// dropped.
	const SCase c_akCases[] = {
		{"full line", "10000 1254 tr\n", 10000, 1254, "tr", "locale/tr"},
		{"CR LF", "1 1250 pl\r\nignored 2 3\n", 1, 1250, "pl", "locale/pl"},
		{"only the number", "5\n", 5, 949, "vesk", "locale/vesk"},
		{"number and code page", "7 1256", 7, 1256, "vesk", "locale/vesk"},
		{"not a number", "x 1254 tr\n", 10000, 949, "vesk", "locale/vesk"},
		{"second line ignored", "\n10000 1254 tr\n", 10000, 949, "vesk", "locale/vesk"},
		{"name leaving the locale folder", "1 1254 ../../etc\n", 1, 1254, "vesk", "locale/vesk"},
		{"name too long for its path", "1 2 " + std::string(250, 'a') + "\n", 1, 2, "vesk", "locale/vesk"},
		{"only 254 characters of the line", "1 1254 " + std::string(247, 'b') + "cdef\n", 1, 1254,
			nullptr, nullptr},
		{"missing file", "", 10000, 949, "vesk", "locale/vesk"},
	};
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(test.c_szName);
		// Without this reset the values of the case before would pass for start values, and a file
		// that sets nothing would go unnoticed.
		ResetLocaleState();
		platform::RemoveFile("locale.cfg");
		if (!test.strText.empty())
			Write("locale.cfg", test.strText);
		LoadLocaleConfig("locale.cfg");
		EXPECT_EQ(GetLocaleNumber(), test.iNumber);
		EXPECT_EQ(GetDefaultCodePage(), test.dwCodePage);
		if (test.c_szLocale)
		{
			EXPECT_STREQ(GetLocaleName(), test.c_szLocale);
			EXPECT_STREQ(GetLocalePath(), test.c_szPath);
		}
		else
			EXPECT_EQ(std::string(GetLocaleName()), std::string(247, 'b'));	// the line was cut at 254 characters
	}
}

// The server name is the first word of the first line, with leading blanks skipped. Without such a
// word the former name stays, even if a later line has text.
TEST_F(LocaleTest, LastGameConfigVariants)
{
	struct SCase { const char* c_szText; const char* c_szServer; };
	const SCase c_akCases[] = {
		{"Anatolia other\nsecond\n", "Anatolia"},
		{"  \tBosphorus\r\n", "Bosphorus"},
		{"\nnot the first line\n", nullptr},
		{"", nullptr},
	};
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(test.c_szText);
		ResetLocaleState();
		// Copied into a string, as the returned pointer may refer to storage that the load
		// overwrites.
		std::string before = GetLastServerName();
		Write("lastgame.cfg", test.c_szText);
		LoadLastGameConfig("lastgame.cfg");
		EXPECT_EQ(std::string(GetLastServerName()), test.c_szServer ? test.c_szServer : before);
	}
	ResetLocaleState();
	std::string before = GetLastServerName();
	LoadLastGameConfig("missing.cfg");
	EXPECT_EQ(GetLastServerName(), before);
}

// The name keeps its letter case while the server tag is its lower-case form, so "De" gives "de".
// The name also picks the stream key: "vesk" in any letter case selects one key, "WE_KOREA" the
// other, and a different name leaves the current one.
TEST_F(LocaleTest, SetLocaleStoresNameAndPathAndPicksTheStreamKey)
{
	ASSERT_TRUE(SetLocale("De", "custom/de"));
	EXPECT_STREQ(GetLocaleName(), "De");
	EXPECT_STREQ(GetLocalePath(), "custom/de");
	EXPECT_STREQ(GetServerTag(), "de");
	EXPECT_STREQ(GetLocaleStreamKey(), "4071kqzm8362pwvn");
	EXPECT_FALSE(IsVeskLocale());
	// Remembered to show further down that no change of the locale touches the code page.
	uint32_t codePage = GetDefaultCodePage();

	ASSERT_TRUE(SetLocale("VeSK", "locale/vesk"));
	EXPECT_STREQ(GetLocaleStreamKey(), "ruskruskruskrusk");
	EXPECT_TRUE(IsVeskLocale());
	EXPECT_TRUE(IsVeskService());
	ASSERT_TRUE(SetLocale("tr", "locale/tr"));
	EXPECT_STREQ(GetLocaleStreamKey(), "ruskruskruskrusk");	// any other name keeps the key
	ASSERT_TRUE(SetLocale("WE_KOREA", "locale/we_korea"));
	EXPECT_STREQ(GetLocaleStreamKey(), "4071kqzm8362pwvn");
	EXPECT_EQ(GetDefaultCodePage(), codePage);

	const std::string c_strLong(256, 'x');
	// Each kind of bad value, absolute, leaving the folder, empty or too long, appears once as the
	// name and once as the path, with a good partner. Both have to be checked before either is
	// stored, or the good half would remain.
	const char* const c_aszRefused[][2] = {
		{"/etc", "locale/x"}, {"x", "/etc/passwd"}, {"..", "locale/x"}, {"x", "locale/../../x"},
		{"", "locale/x"}, {"x", ""}, {c_strLong.c_str(), "locale/x"}, {"x", c_strLong.c_str()},
	};
	for (const auto& refused : c_aszRefused)
	{
		EXPECT_FALSE(SetLocale(refused[0], refused[1])) << refused[0] << " " << refused[1];
		EXPECT_STREQ(GetLocaleName(), "WE_KOREA");
		EXPECT_STREQ(GetLocalePath(), "locale/we_korea");
	}
	// The refused calls must not have changed the server tag either.
	EXPECT_STREQ(GetServerTag(), "we_korea");
}

// The first setting is the key used at the start, the second the one that "vesk" selects. The
// upper-case key is refused although it has 16 characters, and a refused call leaves both keys as
// they were.
TEST_F(LocaleTest, StreamKeysAreSettings)
{
	EXPECT_FALSE(SetLocaleStreamKeySettings("short", "ruskruskruskrusk"));
	EXPECT_FALSE(SetLocaleStreamKeySettings("ABCDEFGHIJKLMNOP", "ruskruskruskrusk"));
	EXPECT_STREQ(GetLocaleStreamKey(), "4071kqzm8362pwvn");
	ASSERT_TRUE(SetLocaleStreamKeySettings("0123456789abcdef", "fedcba9876543210"));
	// An accepted setting applies at once to the key in use, without another SetLocale.
	EXPECT_STREQ(GetLocaleStreamKey(), "0123456789abcdef");
	SetLocale("vesk", "locale/vesk");
	EXPECT_STREQ(GetLocaleStreamKey(), "fedcba9876543210");
}

// The text is looked up in the section of the locale path, then in "en", and at last the key
// itself is returned. An empty value counts as missing, so EMPTY gives "from en".
TEST_F(LocaleTest, LocaleTextFallsBackToEnglishThenTheKey)
{
	// A section is named by the locale path without its "locale/" prefix: "locale/de" reads [de],
	// while "custom/de" keeps its full name. Letter case does not matter for sections or keys, as
	// [EN] and "hello" show.
	Write("ruvak2client.dat",
		"; locale texts\r\n"
		"[de]\r\n"
		"HELLO = Hallo Welt\r\n"
		"EMPTY=\r\n"
		"QUOTED=\"in quotes\"\r\n"
		"[EN]\r\n"
		"hello=Hello\r\n"
		"BYE=Bye\r\n"
		"EMPTY=from en\r\n"
		"[custom/de]\r\n"
		"HELLO=Custom\r\n"
		"LONG=" + std::string(600, 'L') + "\r\n");
	struct SCase { const char* c_szPath; const char* c_szKey; std::string strText; };
	// The text of 600 letters comes back cut to 510. "locale/fr" has no section at all and goes
	// straight to the English text.
	const SCase c_akCases[] = {
		{"LOCALE/de", "HELLO", "Hallo Welt"},	// prefix in any letter case
		{"locale/de", "hello", "Hallo Welt"},
		{"locale/de", "BYE", "Bye"},
		{"locale/de", "EMPTY", "from en"},
		{"locale/de", "QUOTED", "in quotes"},
		{"locale/de", "NOWHERE", "NOWHERE"},
		{"custom/de", "HELLO", "Custom"},
		{"custom/de", "LONG", std::string(510, 'L')},
		{"locale/fr", "HELLO", "Hello"},
	};
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(std::string(test.c_szPath) + " " + test.c_szKey);
		// The name stays "de" throughout, so the differing results can only come from the path.
		ASSERT_TRUE(SetLocale("de", test.c_szPath));
		EXPECT_EQ(GetLocaleText(1, test.c_szKey), test.strText);
	}
	// Texts of other ids stay valid; the same id replaces its text.
	ASSERT_TRUE(SetLocale("de", "locale/de"));
	// The pointer is kept across a call with another id on purpose: each id has its own storage,
	// and only a call with the same id may change the text behind it.
	const char* first = GetLocaleText(7, "HELLO");
	GetLocaleText(8, "BYE");
	EXPECT_STREQ(first, "Hallo Welt");
	EXPECT_STREQ(GetLocaleText(7, "BYE"), "Bye");

	// The text was found a moment ago, so getting the key back now shows that the file is read
	// again for a lookup and not kept in memory.
	platform::RemoveFile("ruvak2client.dat");
	EXPECT_STREQ(GetLocaleText(7, "HELLO"), "HELLO");
}

// Tables have the numbers 1 to 3; 0 and 4 are refused on loading and give null on reading. A file
// that is even one byte short is refused, a longer one is accepted and only its first
// LOCALE_CONVERT_TABLE_SIZE bytes count.
TEST_F(LocaleTest, ConvertTablesNeedTheirWholeSize)
{
	k4test::Launcher();		// the pack manager over the working folder
	// Must hold at least LOCALE_CONVERT_TABLE_SIZE bytes, as the memcmp below reads that many from
	// it.
	std::string full(5000, '\0');
	for (size_t i = 0; i < full.size(); ++i)
		full[i] = static_cast<char>(i * 7);
	Write("lang1.cvt", full);
	Write("lang2.cvt", std::string(LOCALE_CONVERT_TABLE_SIZE - 1, 'x'));
	EXPECT_FALSE(LoadLocaleConvertTable(0, "lang1.cvt"));
	EXPECT_FALSE(LoadLocaleConvertTable(4, "lang1.cvt"));
	EXPECT_FALSE(LoadLocaleConvertTable(2, "lang2.cvt"));
	EXPECT_FALSE(LoadLocaleConvertTable(3, "missing.cvt"));
	// A refused load leaves its slot empty, with no partly filled table.
	EXPECT_EQ(GetLocaleConvertTable(2), nullptr);
	ASSERT_TRUE(LoadLocaleConvertTable(1, "lang1.cvt"));
	ASSERT_NE(GetLocaleConvertTable(1), nullptr);
	EXPECT_EQ(std::memcmp(GetLocaleConvertTable(1), full.data(), LOCALE_CONVERT_TABLE_SIZE), 0);
	EXPECT_EQ(GetLocaleConvertTable(0), nullptr);
	EXPECT_EQ(GetLocaleConvertTable(4), nullptr);
}

using CTestFont = k4test::CLoadedResource;

// Follows the default font name to the names derived from it, the reload mark and the cool time
// font, which is loaded through the resource manager on first use and then kept.
TEST_F(LocaleTest, DefaultFontNamesAndTheCoolTimeFont)
{
	EXPECT_FALSE(IsDefaultFontReloadMarked());
	EXPECT_EQ(GetCoolTimeFont(), nullptr);	// no resource manager yet

	CResourceManager manager;
	manager.RegisterResourceFactory("fnt", [](const char* c_szName) -> CResource* { return new CTestFont(c_szName); });

	ASSERT_TRUE(SetDefaultFontName("Arial:14"));
	EXPECT_STREQ(GetDefaultFontResourceName(), "Arial:14.fnt");
	EXPECT_STREQ(GetDefaultItalicFontResourceName(), "Arial:14i.fnt");
	EXPECT_TRUE(IsDefaultFontReloadMarked());
	ClearDefaultFontReloadMark();				// as the holder of the default fonts does
	CResource* font = GetCoolTimeFont();
	ASSERT_NE(font, nullptr);
	// The cool time font takes only the face from the default name and uses size 13 in place of
	// 14. The resource reports its file name in lower case.
	EXPECT_STREQ(font->GetFileName(), "arial:13.fnt");
	EXPECT_EQ(GetCoolTimeFont(), font);		// kept while the default name stays
	// Two calls returned the font but it has one reference: the holder counts once, and callers do
	// not get a reference of their own.
	EXPECT_EQ(font->GetReferenceCount(), 1);

	// A name without a size has no place for the italic mark, so both names are the same. The cool
	// time font still adds its own size.
	ASSERT_TRUE(SetDefaultFontName("Arial"));
	EXPECT_STREQ(GetDefaultFontResourceName(), "Arial.fnt");
	EXPECT_STREQ(GetDefaultItalicFontResourceName(), "Arial.fnt");
	CResource* again = GetCoolTimeFont();
	ASSERT_NE(again, nullptr);
	EXPECT_STREQ(again->GetFileName(), "arial:13.fnt");

	EXPECT_TRUE(IsDefaultFontReloadMarked());
	// Cleared here so that the check after the refused names can tell whether they set the mark.
	ClearDefaultFontReloadMark();

	EXPECT_FALSE(SetDefaultFontName(""));
	EXPECT_FALSE(SetDefaultFontName(std::string(300, 'F').c_str()));
	EXPECT_STREQ(GetDefaultFontResourceName(), "Arial.fnt");
	EXPECT_FALSE(IsDefaultFontReloadMarked());	// a refused name marks nothing
	// Drops the held font while the manager, a local of this test, still exists.
	ReleaseCoolTimeFont();
}
