// The scan-code table: every key the game names is reachable, and each code comes from one key
// unless the table says two keys are the same.
#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
	using namespace platform;

	// The game's names with the DirectInput codes (aliases under their main name).
	const std::map<std::string, int> c_kGameCodes =
	{
		{"ESCAPE", 0x01}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06}, {"6", 0x07},
		{"7", 0x08}, {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B}, {"MINUS", 0x0C}, {"EQUALS", 0x0D}, {"BACK", 0x0E},
		{"TAB", 0x0F}, {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"R", 0x13}, {"T", 0x14}, {"Y", 0x15}, {"U", 0x16},
		{"I", 0x17}, {"O", 0x18}, {"P", 0x19}, {"LBRACKET", 0x1A}, {"RBRACKET", 0x1B}, {"RETURN", 0x1C},
		{"LCONTROL", 0x1D}, {"A", 0x1E}, {"S", 0x1F}, {"D", 0x20}, {"F", 0x21}, {"G", 0x22}, {"H", 0x23},
		{"J", 0x24}, {"K", 0x25}, {"L", 0x26}, {"SEMICOLON", 0x27}, {"APOSTROPHE", 0x28}, {"GRAVE", 0x29},
		{"LSHIFT", 0x2A}, {"BACKSLASH", 0x2B}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"V", 0x2F}, {"B", 0x30},
		{"N", 0x31}, {"M", 0x32}, {"COMMA", 0x33}, {"PERIOD", 0x34}, {"SLASH", 0x35}, {"RSHIFT", 0x36},
		{"MULTIPLY", 0x37}, {"LALT", 0x38}, {"SPACE", 0x39}, {"CAPITAL", 0x3A}, {"F1", 0x3B}, {"F2", 0x3C},
		{"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F}, {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43},
		{"F10", 0x44}, {"NUMLOCK", 0x45}, {"SCROLL", 0x46}, {"NUMPAD7", 0x47}, {"NUMPAD8", 0x48},
		{"NUMPAD9", 0x49}, {"SUBTRACT", 0x4A}, {"NUMPAD4", 0x4B}, {"NUMPAD5", 0x4C}, {"NUMPAD6", 0x4D},
		{"ADD", 0x4E}, {"NUMPAD1", 0x4F}, {"NUMPAD2", 0x50}, {"NUMPAD3", 0x51}, {"NUMPAD0", 0x52},
		{"DECIMAL", 0x53}, {"OEM", 0x56}, {"F11", 0x57}, {"F12", 0x58}, {"NEXTTRACK", 0x99},
		{"NUMPADENTER", 0x9C}, {"RCONTROL", 0x9D}, {"MUTE", 0xA0}, {"CALCULATOR", 0xA1}, {"PLAYPAUSE", 0xA2},
		{"MEDIASTOP", 0xA4}, {"VOLUMEDOWN", 0xAE}, {"VOLUMEUP", 0xB0}, {"WEBHOME", 0xB2},
		{"NUMPADCOMMA", 0xB3}, {"DIVIDE", 0xB5}, {"SYSRQ", 0xB7}, {"RALT", 0xB8}, {"PAUSE", 0xC5},
		{"HOME", 0xC7}, {"UP", 0xC8}, {"PGUP", 0xC9}, {"LEFT", 0xCB}, {"RIGHT", 0xCD}, {"END", 0xCF},
		{"DOWN", 0xD0}, {"PGDN", 0xD1}, {"INSERT", 0xD2}, {"DELETE", 0xD3}, {"LWIN", 0xDB}, {"RWIN", 0xDC},
		{"APPS", 0xDD},
	};

	// Codes that two keys give on purpose.
	const std::set<int> c_kSharedCodes = { 0x2B, 0xA0 };

	// Checks both directions: each table entry must be found among the game's names, and the
	// number of different names seen must equal the size of that list. If the table lacked F12,
	// each lookup would pass but kSeen would be one short.
	TEST(KeyCodesTest, EveryGameKeyHasItsCodeAndEveryEntryIsAGameKey)
	{
		size_t nCount = 0;
		const SKeyCodeEntry* c_pkTable = GetKeyCodeTable(&nCount);
		ASSERT_NE(c_pkTable, nullptr);

		// A set, since a name may stand in the table more than once when two system keys give its
		// code.
		std::set<std::string> kSeen;
		for (size_t i = 0; i < nCount; ++i)
		{
			const auto c_it = c_kGameCodes.find(c_pkTable[i].c_szName);
			// ASSERT and not EXPECT, because the next lines read through the iterator.
			ASSERT_NE(c_it, c_kGameCodes.end()) << c_pkTable[i].c_szName;
			EXPECT_EQ(c_pkTable[i].byScanCode, c_it->second) << c_pkTable[i].c_szName;
			// The lookup function must agree with the table entry it is asked about.
			EXPECT_EQ(SystemKeyToScanCode(c_pkTable[i].iSystemCode), c_it->second) << c_pkTable[i].c_szName;
			kSeen.insert(c_pkTable[i].c_szName);
		}
		EXPECT_EQ(kSeen.size(), c_kGameCodes.size());
	}

	// Counts the entries for each scan code. A system key may appear once in the whole table,
	// since it can give just one code, while a scan code may have two keys if c_kSharedCodes lists
	// it.
	TEST(KeyCodesTest, NoTwoKeysShareACodeUnlessMeantTo)
	{
		size_t nCount = 0;
		const SKeyCodeEntry* c_pkTable = GetKeyCodeTable(&nCount);
		std::map<int, int> kUses;
		std::set<int> kSystemCodes;
		for (size_t i = 0; i < nCount; ++i)
		{
			++kUses[c_pkTable[i].byScanCode];
			// insert gives false in second when the system code was there already.
			EXPECT_TRUE(kSystemCodes.insert(c_pkTable[i].iSystemCode).second) << "system key listed twice: " << c_pkTable[i].iSystemCode;
		}
		// A shared code needs exactly two entries, so one or three fail as well. A code missing
		// from the table is not visited here; the comparison of names above finds that.
		for (const auto& [iCode, iUses] : kUses)
			EXPECT_EQ(iUses, c_kSharedCodes.count(iCode) ? 2 : 1) << std::hex << iCode;
	}

	// Goes from scan code to system key and back. The scan codes are compared and not the system
	// keys, because for a shared code such as 0x2B the way back can name just one of its two keys.
	TEST(KeyCodesTest, CodesFollowTheMakeCodeLayout)
	{
		size_t nCount = 0;
		const SKeyCodeEntry* c_pkTable = GetKeyCodeTable(&nCount);
		for (size_t i = 0; i < nCount; ++i)
		{
			// KEY_SCAN_NONE is the answer for an unknown key, so an entry with that value could
			// not be told from a failed lookup.
			EXPECT_NE(c_pkTable[i].byScanCode, KEY_SCAN_NONE);
			// Each game code comes back to a system key that gives the same code.
			EXPECT_EQ(SystemKeyToScanCode(ScanCodeToSystemKey(c_pkTable[i].byScanCode)), c_pkTable[i].byScanCode);
		}
		EXPECT_EQ(SystemKeyToScanCode(ScanCodeToSystemKey(KEY_SCAN_PAUSE)), KEY_SCAN_PAUSE);
	}

	// The text-editing keys with their virtual keys; every other key has none.
	TEST(KeyCodesTest, TheTextEditingKeysHaveTheirVirtualKeys)
	{
		// Keyed by name because the virtual keys repeat: left and right Shift both give 0x10, and
		// both Return keys give 0x0D.
		std::map<std::string, int> kVirtualKeys =
		{
			{"BACK", 0x08}, {"TAB", 0x09}, {"RETURN", 0x0D}, {"NUMPADENTER", 0x0D}, {"LSHIFT", 0x10}, {"RSHIFT", 0x10},
			{"LCONTROL", 0x11}, {"RCONTROL", 0x11}, {"LALT", 0x12}, {"RALT", 0x12}, {"ESCAPE", 0x1B}, {"SPACE", 0x20},
			{"PGUP", 0x21}, {"PGDN", 0x22}, {"END", 0x23}, {"HOME", 0x24}, {"LEFT", 0x25}, {"UP", 0x26},
			{"RIGHT", 0x27}, {"DOWN", 0x28}, {"INSERT", 0x2D}, {"DELETE", 0x2E},
		};
		// For digits and letters the virtual key equals the ASCII code: '0' is 0x30 and 'A' is
		// 0x41.
		for (char c = '0'; c <= '9'; ++c)
			kVirtualKeys[std::string(1, c)] = c;
		for (char c = 'A'; c <= 'Z'; ++c)
			kVirtualKeys[std::string(1, c)] = c;
		// F1 is 0x6F + 1 = 0x70 and F12 is 0x6F + 12 = 0x7B.
		for (int i = 1; i <= 12; ++i)
			kVirtualKeys["F" + std::to_string(i)] = 0x6F + i;

		size_t nCount = 0;
		const SKeyCodeEntry* c_pkTable = GetKeyCodeTable(&nCount);
		for (size_t i = 0; i < nCount; ++i)
		{
			const auto c_it = kVirtualKeys.find(c_pkTable[i].c_szName);
			// A name outside the map expects 0, so NUMPAD7 or COMMA fails the test if it gains a
			// virtual key.
			const int  c_iWant = c_it != kVirtualKeys.end() ? c_it->second : 0;
			EXPECT_EQ(c_pkTable[i].byVirtualKey, c_iWant) << c_pkTable[i].c_szName;
			// The lookup goes by scan code, so two entries that share a code must also agree on
			// the virtual key.
			EXPECT_EQ(ScanCodeToVirtualKey(c_pkTable[i].byScanCode), c_iWant) << c_pkTable[i].c_szName;
		}
		EXPECT_EQ(ScanCodeToVirtualKey(KEY_SCAN_NONE), 0);
		EXPECT_EQ(ScanCodeToVirtualKey(0x54), 0);		// no key gives 0x54
	}

	TEST(KeyCodesTest, UnknownKeysGiveNoCode)
	{
		struct SCase { const char* c_szName; int iSystemCode; };
		// One code below the range, one far above it and one inside it that has no key.
		const SCase c_akCases[] = { {"negative", -1}, {"beyond the table", 100000}, {"unused key", 0} };
		for (const SCase& c_rkCase : c_akCases)
			EXPECT_EQ(SystemKeyToScanCode(c_rkCase.iSystemCode), KEY_SCAN_NONE) << c_rkCase.c_szName;
		// The two directions report failure differently: -1 for a missing system key,
		// KEY_SCAN_NONE for a missing scan code.
		EXPECT_EQ(ScanCodeToSystemKey(0x54), -1);		// no key gives 0x54
		EXPECT_EQ(ScanCodeToSystemKey(KEY_SCAN_NONE), -1);
		// A code without a key counts as not pressed.
		EXPECT_FALSE(IsKeyPhysicallyDown(0x54));
	}
}
