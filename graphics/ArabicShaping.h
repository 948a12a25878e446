#pragma once
// Arabic letter forms and the character classes of right-to-left text: shaping turns Arabic
// letters (U+0621..U+064A) into their contextual presentation forms (Forms-B), with the Lam-Alef
// ligatures; the classes steer the right-to-left walk of laid-out text.
#include <cstdint>

enum EArabicForm
{
	ARABIC_FORM_NONE     = 0,
	ARABIC_FORM_ISOLATED = 1,
	ARABIC_FORM_INITIAL  = 2,
	ARABIC_FORM_MEDIAL   = 3,
	ARABIC_FORM_FINAL    = 4,
};

bool     IsArabicLetter(char16_t wch);				// U+0621..U+064A
bool     IsArabicTransparentMark(char16_t wch);		// the combining marks shaping looks through
bool     IsAlefVariant(char16_t wch);				// U+0622, U+0623, U+0625, U+0627
bool     IsLam(char16_t wch);
bool     IsTatweel(char16_t wch);
char16_t GetArabicForm(char16_t wchLetter, int iForm);	// 0 when the letter has no such form
char16_t GetLamAlefLigature(char16_t wchLam, char16_t wchAlef, int iForm);	// isolated or final; 0 otherwise

// Shapes iCount characters into pwOut (room for iCount); returns the characters written, at most
// iCount. Lam, transparent marks, Alef: the ligature, then the marks (the Alef is taken in).
int ShapeArabicText(const char16_t* c_pwText, int iCount, char16_t* pwOut);

bool     IsNeutralCharacter(char16_t wch);			// ASCII space and punctuation
bool     IsRightToLeftGlyph(char16_t wch);			// Arabic presentation forms, and code 8
bool     IsBlankCharacter(char16_t wch);			// space and tab
char16_t MirrorBracket(char16_t wch);				// () <> [] {} swapped
// Whether the nearest non-blank character before iIndex (down to index 1) is a right-to-left glyph.
bool     IsPrecededByRightToLeftGlyph(const char16_t* c_pwBuffer, int iIndex);
