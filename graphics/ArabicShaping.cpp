/*
 * Replaces Arabic letters by the glyph forms their neighbours call for, and classifies characters
 * for right-to-left layout. ShapeArabicText walks the text once in reading order and decides from
 * the unshaped input whether each letter joins the one before and after it, taking the form from
 * the table. The glyph tests further down work on the shaped result, where letters have already
 * moved to the presentation ranges. Nothing here keeps state between calls.
 */
#include "graphics/ArabicShaping.h"

namespace
{
	// Presentation Forms-B per letter from U+0621: isolated, initial, medial, final (0: absent).
	const char16_t c_aawForms[0x064A - 0x0621 + 1][4] = {
		{0xFE80, 0, 0, 0},				// 0621 hamza
		{0xFE81, 0, 0, 0xFE82},			// 0622 alef with madda
		{0xFE83, 0, 0, 0xFE84},			// 0623 alef with hamza above
		{0xFE85, 0, 0, 0xFE86},			// 0624 waw with hamza
		{0xFE87, 0, 0, 0xFE88},			// 0625 alef with hamza below
		{0xFE89, 0xFE8B, 0xFE8C, 0xFE8A},	// 0626 yeh with hamza
		{0xFE8D, 0, 0, 0xFE8E},			// 0627 alef
		{0xFE8F, 0xFE91, 0xFE92, 0xFE90},	// 0628 beh
		{0xFE93, 0, 0, 0xFE94},			// 0629 teh marbuta
		{0xFE95, 0xFE97, 0xFE98, 0xFE96},	// 062A teh
		{0xFE99, 0xFE9B, 0xFE9C, 0xFE9A},	// 062B theh
		{0xFE9D, 0xFE9F, 0xFEA0, 0xFE9E},	// 062C jeem
		{0xFEA1, 0xFEA3, 0xFEA4, 0xFEA2},	// 062D hah
		{0xFEA5, 0xFEA7, 0xFEA8, 0xFEA6},	// 062E khah
		{0xFEA9, 0, 0, 0xFEAA},			// 062F dal
		{0xFEAB, 0, 0, 0xFEAC},			// 0630 thal
		{0xFEAD, 0, 0, 0xFEAE},			// 0631 reh
		{0xFEAF, 0, 0, 0xFEB0},			// 0632 zain
		{0xFEB1, 0xFEB3, 0xFEB4, 0xFEB2},	// 0633 seen
		{0xFEB5, 0xFEB7, 0xFEB8, 0xFEB6},	// 0634 sheen
		{0xFEB9, 0xFEBB, 0xFEBC, 0xFEBA},	// 0635 sad
		{0xFEBD, 0xFEBF, 0xFEC0, 0xFEBE},	// 0636 dad
		{0xFEC1, 0xFEC3, 0xFEC4, 0xFEC2},	// 0637 tah
		{0xFEC5, 0xFEC7, 0xFEC8, 0xFEC6},	// 0638 zah
		{0xFEC9, 0xFECB, 0xFECC, 0xFECA},	// 0639 ain
		{0xFECD, 0xFECF, 0xFED0, 0xFECE},	// 063A ghain
		{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},	// 063B..063F: no forms
		{0x0640, 0, 0, 0},				// 0640 tatweel
		{0xFED1, 0xFED3, 0xFED4, 0xFED2},	// 0641 feh
		{0xFED5, 0xFED7, 0xFED8, 0xFED6},	// 0642 qaf
		{0xFED9, 0xFEDB, 0xFEDC, 0xFEDA},	// 0643 kaf
		{0xFEDD, 0xFEDF, 0xFEE0, 0xFEDE},	// 0644 lam
		{0xFEE1, 0xFEE3, 0xFEE4, 0xFEE2},	// 0645 meem
		{0xFEE5, 0xFEE7, 0xFEE8, 0xFEE6},	// 0646 noon
		{0xFEE9, 0xFEEB, 0xFEEC, 0xFEEA},	// 0647 heh
		{0xFEED, 0, 0, 0xFEEE},			// 0648 waw
		{0xFEEF, 0, 0, 0xFEF0},			// 0649 alef maksura
		{0xFEF1, 0xFEF3, 0xFEF4, 0xFEF2},	// 064A yeh
	};

	// False for anything outside the letter range, so spaces, digits and Latin letters break a
	// joined run.
	bool HasForm(char16_t wch, int iForm) { return IsArabicLetter(wch) && GetArabicForm(wch, iForm) != 0; }
}

bool IsArabicLetter(char16_t wch) { return wch >= 0x0621 && wch <= 0x064A; }

bool IsArabicTransparentMark(char16_t wch)
{
	// The gaps between the ranges count: U+06E5 or U+06E9, for example, is not skipped and ends
	// the joining.
	return (wch >= 0x064B && wch <= 0x0655) || wch == 0x0670 || (wch >= 0x06D6 && wch <= 0x06DC) ||
	       (wch >= 0x06DF && wch <= 0x06E4) || wch == 0x06E7 || wch == 0x06E8 || (wch >= 0x06EA && wch <= 0x06ED);
}

bool IsAlefVariant(char16_t wch) { return wch == 0x0622 || wch == 0x0623 || wch == 0x0625 || wch == 0x0627; }
bool IsLam(char16_t wch)         { return wch == 0x0644; }
bool IsTatweel(char16_t wch)     { return wch == 0x0640; }

char16_t GetArabicForm(char16_t wchLetter, int iForm)
{
	if (!IsArabicLetter(wchLetter) || iForm < ARABIC_FORM_ISOLATED || iForm > ARABIC_FORM_FINAL)
		return 0;
	// Rows start at U+0621 and form numbers at 1. Beh U+0628 in final form 4 reads row 7, column
	// 3, which is 0xFE90.
	return c_aawForms[wchLetter - 0x0621][iForm - 1];
}

char16_t GetLamAlefLigature(char16_t wchLam, char16_t wchAlef, int iForm)
{
	if (!IsLam(wchLam) || (iForm != ARABIC_FORM_ISOLATED && iForm != ARABIC_FORM_FINAL))
		return 0;
	char16_t wchBase = 0;
	switch (wchAlef)
	{
		case 0x0622: wchBase = 0xFEF5; break;
		case 0x0623: wchBase = 0xFEF7; break;
		case 0x0625: wchBase = 0xFEF9; break;
		case 0x0627: wchBase = 0xFEFB; break;
		default:     return 0;
	}
	// Each final ligature directly follows its isolated one: 0xFEFB for plain Alef becomes 0xFEFC.
	return iForm == ARABIC_FORM_FINAL ? char16_t(wchBase + 1) : wchBase;
}

// Beh then Alef (U+0628 U+0627) gives 0xFE91 0xFE8E: Beh starts the run, Alef ends it. The two
// buffers must not overlap, because the look back needs the original letters and would see no
// joins in shaped ones.
int ShapeArabicText(const char16_t* c_pwText, int iCount, char16_t* pwOut)
{
	if (!c_pwText || !pwOut || iCount <= 0)
		return 0;
	int iOut = 0;
	for (int i = 0; i < iCount; ++i)
	{
		const char16_t c_wch = c_pwText[i];
		if (!IsArabicLetter(c_wch))
		{
			pwOut[iOut++] = c_wch;
			continue;
		}

		// The previous letter joins onward only if it has an initial or medial form. Alef, dal and
		// waw have neither, so the letter after them starts a new run. Marks in between are looked
		// through.
		int iPrev = i - 1;
		while (iPrev >= 0 && IsArabicTransparentMark(c_pwText[iPrev]))
			--iPrev;
		const bool c_bPrevJoins = i > 0 && iPrev >= 0 &&
			(HasForm(c_pwText[iPrev], ARABIC_FORM_INITIAL) || HasForm(c_pwText[iPrev], ARABIC_FORM_MEDIAL));
		int iNext = i + 1;
		while (iNext < iCount && IsArabicTransparentMark(c_pwText[iNext]))
			++iNext;
		// Tatweel has only the isolated column, so the form tests would miss it and it is named
		// here.
		const bool c_bNextJoins = iNext < iCount &&
			(HasForm(c_pwText[iNext], ARABIC_FORM_MEDIAL) || HasForm(c_pwText[iNext], ARABIC_FORM_FINAL) || IsTatweel(c_pwText[iNext]));

		// Comes before the normal choice of form, since a Lam with an Alef behind it never takes a
		// form of its own. Beh, Lam, Alef gives 0xFE91 and then the final ligature 0xFEFC.
		if (IsLam(c_wch) && iNext < iCount && IsAlefVariant(c_pwText[iNext]))
		{
			// The ligature stands where the Lam was; marks between the two follow it, and the
			// Alef is taken into the ligature.
			pwOut[iOut++] = GetLamAlefLigature(c_wch, c_pwText[iNext], c_bPrevJoins ? ARABIC_FORM_FINAL : ARABIC_FORM_ISOLATED);
			for (int iMark = i + 1; iMark < iNext; ++iMark)
				pwOut[iOut++] = c_pwText[iMark];
			// Jumps onto the Alef, and the loop's own step moves past it. The next letter still
			// looks back at this Alef and correctly finds no join.
			i = iNext;
			continue;
		}

		char16_t wchForm = 0;
		if (c_bPrevJoins && c_bNextJoins)
		{
			wchForm = GetArabicForm(c_wch, ARABIC_FORM_MEDIAL);
			// A letter without a medial form, such as Alef between two Behs, closes the run with
			// its final form.
			if (!wchForm)
				wchForm = GetArabicForm(c_wch, ARABIC_FORM_FINAL);
		}
		else if (c_bPrevJoins)
			wchForm = GetArabicForm(c_wch, ARABIC_FORM_FINAL);
		// Also reached by a letter that has no final form: hamza after a joining letter drops
		// through to its isolated 0xFE80.
		if (!wchForm)
		{
			if (c_bNextJoins)
				wchForm = GetArabicForm(c_wch, ARABIC_FORM_INITIAL);
			if (!wchForm)
				wchForm = GetArabicForm(c_wch, ARABIC_FORM_ISOLATED);
		}
		// Letters without a row of forms (U+063B..U+063F) stay as they are.
		pwOut[iOut++] = wchForm ? wchForm : c_wch;
	}
	return iOut;
}

bool IsNeutralCharacter(char16_t wch)
{
	// Four ASCII ranges that leave out the digits and both cases of letters.
	return (wch >= 32 && wch <= 47) || (wch >= 58 && wch <= 64) || (wch >= 91 && wch <= 96) || (wch >= 123 && wch <= 126);
}

bool IsRightToLeftGlyph(char16_t wch)
{
	// Unshaped letters (U+0621..U+064A) are not in these ranges, so the text must be shaped before
	// this is asked.
	return (wch >= 0xFB50 && wch <= 0xFDFF) || (wch >= 0xFE70 && wch <= 0xFEFF) || wch == 8;
}

bool IsBlankCharacter(char16_t wch) { return wch == ' ' || wch == '\t'; }

char16_t MirrorBracket(char16_t wch)
{
	switch (wch)
	{
		case '(': return ')';
		case ')': return '(';
		case '<': return '>';
		case '>': return '<';
		case '[': return ']';
		case ']': return '[';
		case '{': return '}';
		case '}': return '{';
		default:  return wch;
	}
}

bool IsPrecededByRightToLeftGlyph(const char16_t* c_pwBuffer, int iIndex)
{
	if (!c_pwBuffer)
		return false;
	// Index 0 is never looked at, so an iIndex of 1 or less gives false. With 0xFE8E at 1 and a
	// space at 2, iIndex 3 skips the space and gives true.
	for (int i = iIndex - 1; i >= 1; --i)
	{
		if (IsBlankCharacter(c_pwBuffer[i]))
			continue;
		return IsRightToLeftGlyph(c_pwBuffer[i]);
	}
	return false;
}
