#pragma once
// The markup of game text: '|' and one character make a tag; everything else is plain text.
// Shared by laid-out text and the text editor, over UTF-16 text.
#include <cstdint>
#include <string>

enum ETextTag
{
	TEXT_TAG_PLAIN,				// one plain character (also a '|' that starts no tag)
	TEXT_TAG_ESCAPED_BAR,		// "||": one '|'
	TEXT_TAG_COLOR,				// "|c" and eight hexadecimal digits (ARGB)
	TEXT_TAG_RESTORE_COLOR,		// "|r"
	TEXT_TAG_HYPERLINK_START,	// "|H"
	TEXT_TAG_HYPERLINK_END,		// "|h"
	TEXT_TAG_EMOJI_START,		// "|E"
	TEXT_TAG_EMOJI_END,			// "|e"
	TEXT_TAG_FLAG_START,		// "|B"
	TEXT_TAG_FLAG_END,			// "|b"
	TEXT_TAG_MENTION_START,		// "|M"
	TEXT_TAG_MENTION_END,		// "|m"
	TEXT_TAG_BADGE_START,		// "|V"
	TEXT_TAG_BADGE_END,			// "|v"
};

enum
{
	TEXT_TAG_COLOR_LENGTH = 10,	// "|c" and its eight digits
};

// Classifies the text at c_pwText with iLeft characters left (none left: plain, length 0).
// riTagLength is the characters the unit takes (1 for plain); a colour tag's eight digits go to
// rstrColor. A "|c" with fewer than ten characters left is a plain '|'.
ETextTag ReadTextTag(const char16_t* c_pwText, int iLeft, int& riTagLength, std::u16string& rstrColor);
// The ARGB value of a colour tag's digits (either case); a non-hexadecimal digit gives FFFFFFFF.
uint32_t GetTextTagColor(const std::u16string& c_rstrDigits);
// For the editor: at "|c", the index of the 'r' of the next "|r" (escaped bars inside are
// passed as units; 0 when there is none); at "||", 1; anything else 0. Texts of fewer than four
// characters only answer the "||" case.
int      ParseColorTag(const char16_t* c_pwText, int iLeft);
