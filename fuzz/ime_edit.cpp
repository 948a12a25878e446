// Editor operation sequences: each input byte picks an operation (typing, deleting, moving,
// selecting, setting text, limits), the following bytes its argument. After every operation
// the cursor and the selection stay inside the text and the text stays terminated.
#include "base/IME.h"
#include "base/TextCodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
	class CNullSink : public IIMEEventSink
	{
	public:
		bool OnImeChar(char16_t wChar) override { return wChar == 13; }
		void OnImeUpdate() override {}
		void OnImeChangeCodePage() override {}
		void OnImeOpenCandidateList() override {}
		void OnImeCloseCandidateList() override {}
		void OnImeOpenReadingWindow() override {}
		void OnImeCloseReadingWindow() override {}
	};

	void CheckState(const CIME& c_rkIME)
	{
		// The length is range-checked first, so the terminator is never looked up at a bad index.
		const int c_iLength = c_rkIME.GetLength();
		if (c_iLength < 0 || c_iLength > IME_TEXT_MAX || c_rkIME.GetWideText()[c_iLength] != 0)
			std::abort();
		// The cursor may equal the length, which puts it after the last character.
		if (c_rkIME.GetCursorPosition() < 0 || c_rkIME.GetCursorPosition() > c_iLength)
			std::abort();
		if (c_rkIME.GetSelectionStart() < 0 || c_rkIME.GetSelectionStart() > c_rkIME.GetSelectionEnd()
			|| c_rkIME.GetSelectionEnd() > c_iLength)
			std::abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static const uint32_t c_adwCodePages[] = { 0, 949, 932, 1254, 1258, 65001 };
	static CIME s_kIME;
	static CNullSink s_kSink;	// the published sink from the first input on
	CIME::SetCaptureInput(true);
	// The editor is static and outlives each input, so text, limits and number mode are reset
	// here; otherwise a result would depend on earlier inputs.
	s_kIME.Uninitialize();
	s_kIME.Clear();
	s_kIME.SetMax(4096);
	s_kIME.SetUserMax(0);
	s_kIME.SetNumberMode(false);
	if (uSize == 0)
		return 0;
	SetTextCodePage(c_adwCodePages[c_pbyData[0] % 6]);
	s_kIME.Initialize(nullptr);

	// Characters typed come from a small alphabet rich in markup.
	static const char16_t c_awAlphabet[] = u"|cEeHhBbrRmMvV0F9a \u011F\uAC00\U0001F600";
	for (size_t i = 1; i < uSize; ++i)
	{
		const uint8_t byOp = c_pbyData[i];
		// The argument is only peeked at. Operations that use it advance i past it; for the others
		// the same byte becomes the next operation. After the last byte it reads as 0.
		const uint8_t byArg = i + 1 < uSize ? c_pbyData[i + 1] : 0;
		switch (byOp % 20)
		{
			case 0: case 1: case 2: case 3:
				// The -1 leaves out the closing zero. The last alphabet character takes two
				// char16_t units, so half a surrogate pair can be typed alone.
				s_kIME.OnChar(c_awAlphabet[byArg % (sizeof(c_awAlphabet) / sizeof(c_awAlphabet[0]) - 1)]);
				++i;
				break;
			case 4:  s_kIME.OnChar(8); break;
			case 5:  s_kIME.MoveLeft(); break;
			case 6:  s_kIME.MoveRight(); break;
			case 7:  s_kIME.DeleteAtCursor(); break;
			// Positions run from -10 to 245, so both ends of the text can be overshot.
			case 8:  s_kIME.SetCursorPosition(int(byArg) - 10); ++i; break;
			case 9:  s_kIME.ClearSelection(); break;
			case 10: s_kIME.UpdateSelection(); break;
			case 11: s_kIME.SelectAll(); break;
			case 12: s_kIME.DeleteSelection(); break;
			case 13:
			{
				// The length byte is also the first byte of the text. With i = 1, an argument of 3
				// and 10 bytes of input, bytes 2 to 4 are set and the next operation is byte 5. As
				// the final byte, the operation sets an empty text.
				size_t uLength = std::min<size_t>(byArg, uSize - i - 1);
				s_kIME.SetText(reinterpret_cast<const char*>(c_pbyData + i + 1), uLength);
				i += uLength;
				break;
			}
			case 14: s_kIME.GetText(); s_kIME.GetTextBeforeCursor(byArg); ++i; break;
			case 15:
			{
				std::string strText(reinterpret_cast<const char*>(c_pbyData + i + 1), std::min<size_t>(byArg % 16, uSize - i - 1));
				// The call sees the text only up to its first zero byte, but i skips all the bytes
				// taken, up to 15.
				s_kIME.ReplaceBeforeCursor(byArg % 5, strText.c_str());
				i += strText.size();
				break;
			}
			// The limit may be 0 to 2040, and so may fall below the length of the text already
			// held.
			case 16: s_kIME.SetMax(byArg * 8); ++i; break;
			case 17: s_kIME.SetUserMax(byArg % 40); ++i; break;
			case 18: s_kIME.SetNumberMode(byArg & 1); ++i; break;
			case 19: s_kIME.MoveHome(); break;
		}
		CheckState(s_kIME);
		StripTextTags(s_kIME.GetWideText(), s_kIME.GetLength());
		// The index is any byte value, so it may lie past the visible text.
		VisibleIndexToTextIndex(s_kIME.GetWideText(), s_kIME.GetLength(), byArg);
	}
	return 0;
}
