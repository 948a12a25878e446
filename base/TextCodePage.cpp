/*
 * Converts text between code pages, UTF-16 and UTF-8, steps through multi-byte text, and keeps the
 * client's current code page, default face and default font resources. The conversions mostly run
 * through Decode and Encode, which pick a byte table, the UTF-8 routines, the 1258 routines or the
 * platform converter. The settings live in one shared STextState without a lock, while the byte
 * tables are built once under a once_flag and may be read from several threads. A deferred code
 * page leaves its face open until a face is first asked for.
 */
#include "base/TextCodePage.h"

#include "base/CodePage1258.h"
#include "base/Debug.h"
#include "base/FontFile.h"
#include "base/ReferenceObject.h"
#include "base/Resource.h"
#include "base/ResourceManager.h"
#include "platform/TextConvert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
	// One code page's fonts: c_szFirst is tried before c_szSecond, and both may be the same name.
	struct SFaceRow
	{
		uint32_t    dwCodePage;
		const char* c_szFirst;		// the native name, text of the code page
		const char* c_szSecond;
		uint32_t    dwCharset;
	};

	const SFaceRow c_akFaceRows[] = {
		{ 874,  "Tahoma", "Tahoma", 222 },
		{ 932,  "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E", "MS PGothic", 128 },	// ＭＳ Ｐゴシック
		{ 936,  "\xCB\xCE\xCC\xE5", "SimSun", 134 },				// 宋体
		{ 949,  "\xB1\xBC\xB8\xB2\xC3\xBC", "GulimChe", 129 },		// 굴림체
		{ 950,  "\xB2\xD3\xA9\xFA\xC5\xE9", "MingLiU", 136 },		// 細明體
		{ 1250, "Arial", "Arial", 238 },
		{ 1251, "Arial", "Arial", 204 },
		{ 1252, "Arial", "Arial", 1 },
		{ 1253, "Arial", "Arial", 161 },
		{ 1254, "Arial", "Arial", 162 },
		{ 1255, "Arial", "Arial", 177 },
		{ 1256, "Tahoma", "Tahoma", 178 },
		{ 1257, "Arial", "Arial", 186 },
		{ 1258, "Tahoma", "Tahoma", 163 },
	};
	// Used for a code page without a row, so FindFaceRow always has a row to return. Code page 0
	// lands here too, because the face lookup does not go through EffectiveCodePage.
	const SFaceRow c_kOtherFaceRow = { 0, "Arial", "Arial", 1 };

	const SFaceRow& FindFaceRow(uint32_t dwCodePage)
	{
		for (const SFaceRow& c_rkRow : c_akFaceRows)
			if (c_rkRow.dwCodePage == dwCodePage)
				return c_rkRow;
		return c_kOtherFaceRow;
	}

	// The start names of the default fonts: 굴림체 (code page 949 bytes) at 12 pixels.
	const char c_szStartFont[]       = "\xB1\xBC\xB8\xB2\xC3\xBC:12.fnt";
	const char c_szStartItalicFont[] = "\xB1\xBC\xB8\xB2\xC3\xBC:12i.fnt";

	struct STextState
	{
		uint32_t    dwCodePage = 0;
		std::string strDefaultFace;
		bool        bFacePending = false;	// SetTextCodePageDeferred: the face is chosen at its first request
		std::string strFontName       = c_szStartFont;
		std::string strItalicFontName = c_szStartItalicFont;
		// Set when the font names change; makes ReloadDefaultFonts fetch again although a font is
		// held.
		bool        bFontReload       = false;
		// Each font pointer owns one reference, or is null.
		CResource*  pkFont            = nullptr;
		CResource*  pkItalicFont      = nullptr;
	};

	STextState& State()
	{
		// Built on the first call, so static initialisers in other source files can use it
		// regardless of their order.
		static STextState s_kState;
		return s_kState;
	}

	// The stored code page may stay 0; it is replaced at the moment of use.
	uint32_t EffectiveCodePage(uint32_t dwCodePage) { return dwCodePage == 0 ? CP_SYSTEM_FALLBACK : dwCodePage; }

	// The system converter's name of a code page.
	std::string CharsetName(uint32_t dwCodePage)
	{
		// The longest result, "CP4294967295", takes 13 bytes with its terminator.
		char szName[16];
		std::snprintf(szName, sizeof(szName), "CP%u", dwCodePage);
		return szName;
	}

	// The length of the valid UTF-8 sequence at c_pbyText (shortest form, no surrogates, at most
	// U+10FFFF), or 0 when the bytes there do not start one.
	int Utf8SequenceLength(const uint8_t* c_pbyText, const uint8_t* c_pbyEnd, uint32_t* pdwCodePoint)
	{
		if (c_pbyText >= c_pbyEnd)
			return 0;
		// Lead bytes below 0xC2 are refused because 0x80..0xBF are continuation bytes and 0xC0 and
		// 0xC1 could only start overlong forms. dwMin is the smallest code point that needs the
		// given length.
		uint8_t byLead = *c_pbyText;
		int iLength;
		uint32_t dwCode, dwMin;
		if (byLead < 0x80)      { if (pdwCodePoint) *pdwCodePoint = byLead; return 1; }
		else if (byLead < 0xC2) return 0;
		else if (byLead < 0xE0) { iLength = 2; dwCode = byLead & 0x1F; dwMin = 0x80; }
		else if (byLead < 0xF0) { iLength = 3; dwCode = byLead & 0x0F; dwMin = 0x800; }
		else if (byLead < 0xF5) { iLength = 4; dwCode = byLead & 0x07; dwMin = 0x10000; }
		else return 0;
		if (c_pbyEnd - c_pbyText < iLength)
			return 0;
		for (int i = 1; i < iLength; ++i)
		{
			if ((c_pbyText[i] & 0xC0) != 0x80)
				return 0;
			// Each continuation byte adds six bits: for E2 82 AC the code goes from 0x2 to 0x82 to
			// 0x20AC.
			dwCode = (dwCode << 6) | (c_pbyText[i] & 0x3F);
		}
		// Refuses what has the right shape but no valid value: E0 80 80 gives 0, below 0x800; ED
		// A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
		if (dwCode < dwMin || dwCode > 0x10FFFF || (dwCode >= 0xD800 && dwCode <= 0xDFFF))
			return 0;
		if (pdwCodePoint)
			*pdwCodePoint = dwCode;
		return iLength;
	}

	void DecodeUtf8(const char* c_pcText, size_t uSize, std::u16string& rstrOut)
	{
		rstrOut.clear();
		const uint8_t* p   = reinterpret_cast<const uint8_t*>(c_pcText);
		const uint8_t* end = p + uSize;
		while (p < end)
		{
			uint32_t dwCode = 0;
			int iLength = Utf8SequenceLength(p, end, &dwCode);
			if (iLength == 0)
			{
				// One U+FFFD for each byte that starts no sequence, then a new try at the next
				// byte. A text cut off after E2 82 therefore ends in two of them.
				rstrOut.push_back(u'\xFFFD');
				++p;
				continue;
			}
			p += iLength;
			if (dwCode >= 0x10000)
			{
				// Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, whose upper
				// bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
				dwCode -= 0x10000;
				rstrOut.push_back(static_cast<char16_t>(0xD800 + (dwCode >> 10)));
				rstrOut.push_back(static_cast<char16_t>(0xDC00 + (dwCode & 0x3FF)));
			}
			else
				rstrOut.push_back(static_cast<char16_t>(dwCode));
		}
	}

	// A lone surrogate becomes U+FFFD and counts as a default character.
	void EncodeUtf8(const char16_t* c_pwText, size_t uCount, std::string& rstrOut, bool* pbUsedDefault)
	{
		rstrOut.clear();
		for (size_t i = 0; i < uCount; ++i)
		{
			uint32_t dwCode = c_pwText[i];
			// A high surrogate counts only with a low one right after it inside the text; the ++i
			// then consumes that second unit. D83D DE00 becomes 0x10000 + 0xF400 + 0x200 =
			// 0x1F600.
			if (dwCode >= 0xD800 && dwCode <= 0xDBFF && i + 1 < uCount && c_pwText[i + 1] >= 0xDC00 && c_pwText[i + 1] <= 0xDFFF)
				dwCode = 0x10000 + ((dwCode - 0xD800) << 10) + (c_pwText[++i] - 0xDC00);
			else if (dwCode >= 0xD800 && dwCode <= 0xDFFF)
			{
				dwCode = 0xFFFD;
				if (pbUsedDefault)
					*pbUsedDefault = true;
			}
			if (dwCode < 0x80)
				rstrOut.push_back(static_cast<char>(dwCode));
			else if (dwCode < 0x800)
			{
				rstrOut.push_back(static_cast<char>(0xC0 | (dwCode >> 6)));
				rstrOut.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
			}
			else if (dwCode < 0x10000)
			{
				rstrOut.push_back(static_cast<char>(0xE0 | (dwCode >> 12)));
				rstrOut.push_back(static_cast<char>(0x80 | ((dwCode >> 6) & 0x3F)));
				rstrOut.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
			}
			else
			{
				rstrOut.push_back(static_cast<char>(0xF0 | (dwCode >> 18)));
				rstrOut.push_back(static_cast<char>(0x80 | ((dwCode >> 12) & 0x3F)));
				rstrOut.push_back(static_cast<char>(0x80 | ((dwCode >> 6) & 0x3F)));
				rstrOut.push_back(static_cast<char>(0x80 | (dwCode & 0x3F)));
			}
		}
	}

	// The one-byte code pages whose system conversion is a byte-for-byte table (no composition
	// of marks as in 1255 and 1258): the table is read from the converter once, a byte at a time.
	struct SByteTable
	{
		uint32_t          dwCodePage;
		std::once_flag    kOnce;
		std::atomic<bool> bRead{false};	// set once the table is read (usable or not)
		bool              bUsable = false;
		char16_t       awCharacters[256] = {};
	};
	// A code page not listed here gets no table from FindByteTable and takes the other routes in
	// Decode and Encode.
	SByteTable s_akByteTables[] = {{874, {}}, {1250, {}}, {1251, {}}, {1252, {}}, {1253, {}}, {1254, {}}, {1256, {}}, {1257, {}}};

	const SByteTable* FindByteTable(uint32_t dwCodePage)
	{
		for (SByteTable& rkTable : s_akByteTables)
		{
			if (rkTable.dwCodePage != dwCodePage)
				continue;
			// The acquire load pairs with the release store in SMarkRead: a thread that sees bRead
			// set also sees the finished table and bUsable, and can skip call_once.
			if (rkTable.bRead.load(std::memory_order_acquire))
				return rkTable.bUsable ? &rkTable : nullptr;
			std::call_once(rkTable.kOnce, [&rkTable] {
				// The destructor sets bRead on every way out of the lambda, the early return
				// included, and only after bUsable has its final value.
				struct SMarkRead
				{
					std::atomic<bool>& rbRead;
					~SMarkRead() { rbRead.store(true, std::memory_order_release); }
				} kMark{rkTable.bRead};
				const std::string c_strName = CharsetName(rkTable.dwCodePage);
				std::u16string strOne;
				for (int i = 0; i < 256; ++i)
				{
					const char c_ch = static_cast<char>(i);
					if (!platform::DecodeCharset(c_strName.c_str(), &c_ch, 1, strOne) || strOne.size() != 1)
						return;	// not a plain table: every text goes through the converter
					rkTable.awCharacters[i] = strOne[0];
					// A byte of 0x80..0x9F the code page leaves unassigned is the C1 control of
					// the same value, as the system's own conversion reads it: every byte of a
					// name or a chat line comes back from a script as it went in.
					if (strOne[0] == u'\xFFFD' && i >= 0x80 && i <= 0x9F)
						rkTable.awCharacters[i] = static_cast<char16_t>(i);
				}
				rkTable.bUsable = true;
			});
			return rkTable.bUsable ? &rkTable : nullptr;
		}
		return nullptr;
	}

	bool Decode(uint32_t dwCodePage, const char* c_pcText, size_t uSize, std::u16string& rstrOut)
	{
		dwCodePage = EffectiveCodePage(dwCodePage);
		if (const SByteTable* c_pkTable = FindByteTable(dwCodePage))
		{
			// A table gives exactly one character per byte, so the output size is known
			// beforehand.
			rstrOut.resize(uSize);
			const uint8_t* c_pbyText = reinterpret_cast<const uint8_t*>(c_pcText);
			for (size_t i = 0; i < uSize; ++i)
				rstrOut[i] = c_pkTable->awCharacters[c_pbyText[i]];
			return true;
		}
		if (dwCodePage == CP_UTF8_TEXT)
		{
			DecodeUtf8(c_pcText, uSize, rstrOut);
			return true;
		}
		if (dwCodePage == 1258)
		{
			rstrOut.clear();
			if (uSize == 0)
				return true;
			int iCount = uSize > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(uSize);
			// Room for one UTF-16 unit per byte; the count returned by the conversion then cuts
			// the string to its real length.
			rstrOut.resize(static_cast<size_t>(iCount));
			rstrOut.resize(static_cast<size_t>(MultiByteToWide1258(c_pcText, iCount, rstrOut.data(), iCount)));
			return true;
		}
		return platform::DecodeCharset(CharsetName(dwCodePage).c_str(), c_pcText, uSize, rstrOut);
	}

	// c_szDefault matters only where the platform converter is used: the UTF-8 branch writes
	// U+FFFD instead, and the 1258 branch does not pass it on and leaves *pbUsedDefault false.
	bool Encode(uint32_t dwCodePage, const char16_t* c_pwText, size_t uCount, const char* c_szDefault, std::string& rstrOut,
		bool* pbUsedDefault)
	{
		if (pbUsedDefault)
			*pbUsedDefault = false;
		dwCodePage = EffectiveCodePage(dwCodePage);
		if (dwCodePage == CP_UTF8_TEXT)
		{
			EncodeUtf8(c_pwText, uCount, rstrOut, pbUsedDefault);
			return true;
		}
		if (dwCodePage == 1258)
		{
			rstrOut.clear();
			if (uCount == 0)
				return true;
			// The limit is half the int range, because the buffer size passed below is iCount * 2:
			// 0x3FFFFFFF doubles to 0x7FFFFFFE, which still fits.
			int iCount = uCount > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(uCount);
			rstrOut.resize(static_cast<size_t>(iCount) * 2);
			rstrOut.resize(static_cast<size_t>(WideToMultiByte1258(c_pwText, iCount, rstrOut.data(), iCount * 2)));
			return true;
		}
		const char* c_szFill = c_szDefault ? c_szDefault : "?";
		const std::string c_strName = CharsetName(dwCodePage);
		const SByteTable* c_pkTable = FindByteTable(dwCodePage);
		if (!c_pkTable)
			return platform::EncodeCharset(c_strName.c_str(), c_pwText, uCount, c_szFill, rstrOut, pbUsedDefault);
		// A table code page: the C1 controls that stand for its unassigned bytes go back to
		// those bytes; the runs between them go through the converter.
		rstrOut.clear();
		std::string strRun;
		size_t uStart = 0;
		// The loop runs one step past the text so that the last run is converted too. Take "ab",
		// U+0081, "c" with a table that maps byte 0x81 to U+0081: step 2 converts "ab" and appends
		// the byte 0x81, step 3 goes on, and step 4, the end, converts "c".
		for (size_t i = 0; i <= uCount; ++i)
		{
			const bool c_bOwnByte = i < uCount && c_pwText[i] >= 0x80 && c_pwText[i] <= 0x9F && c_pkTable->awCharacters[c_pwText[i]] == c_pwText[i];
			if (i < uCount && !c_bOwnByte)
				continue;
			if (i > uStart)
			{
				// Collected per run and only ever added to the caller's flag, so a later run
				// cannot hide a replacement in an earlier one.
				bool bUsedDefault = false;
				// On failure rstrOut keeps the runs converted so far; callers go by the return
				// value.
				if (!platform::EncodeCharset(c_strName.c_str(), c_pwText + uStart, i - uStart, c_szFill, strRun, &bUsedDefault))
					return false;
				rstrOut += strRun;
				if (bUsedDefault && pbUsedDefault)
					*pbUsedDefault = true;
			}
			if (c_bOwnByte)
				rstrOut.push_back(static_cast<char>(c_pwText[i]));
			uStart = i + 1;
		}
		return true;
	}

	// A fixed list instead of isspace, whose result depends on the locale and which is undefined
	// for negative char values.
	bool IsOneByteSpace(char ch)
	{
		return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
	}

	bool IsAsciiText(const char* c_szText)
	{
		for (const char* p = c_szText; *p; ++p)
			if (static_cast<uint8_t>(*p) >= 0x80)
				return false;
		return true;
	}
}

namespace
{
	// The face SetTextCodePageDeferred left for later, chosen now from the current code page.
	void ChoosePendingFace()
	{
		STextState& state = State();
		if (!state.bFacePending)
			return;
		// Cleared before the call, because SetTextCodePage can come back here through
		// GetDefaultFontNameByCodePage when neither face of the row is available; the second entry
		// then returns at once.
		state.bFacePending = false;
		SetTextCodePage(state.dwCodePage);
	}
}

// The code page is set even when this returns false. False means that neither face of the row is
// available and no earlier default face exists; with an earlier one, that face is kept and the
// result is true.
bool SetTextCodePage(uint32_t dwCodePage)
{
	STextState& state = State();
	state.dwCodePage   = dwCodePage;
	state.bFacePending = false;
	std::string strFace = GetDefaultFontNameByCodePage(dwCodePage);
	if (strFace.empty())
		return false;
	state.strDefaultFace = strFace;
	return true;
}

// Makes no font lookup itself. Until the face is chosen, strDefaultFace still holds the one from
// before.
void SetTextCodePageDeferred(uint32_t dwCodePage)
{
	STextState& state = State();
	state.dwCodePage   = dwCodePage;
	state.bFacePending = true;
}

uint32_t GetTextCodePage() { return State().dwCodePage; }

// The pointer belongs to the shared state and is good only until the default face changes.
const char* GetDefaultFontName()
{
	ChoosePendingFace();
	return State().strDefaultFace.c_str();
}

std::string GetDefaultFontNameByCodePage(uint32_t dwCodePage)
{
	const SFaceRow& c_rkRow = FindFaceRow(dwCodePage);
	if (IsFontFaceAvailable(c_rkRow.c_szFirst, dwCodePage))
		return c_rkRow.c_szFirst;
	if (IsFontFaceAvailable(c_rkRow.c_szSecond, dwCodePage))
		return c_rkRow.c_szSecond;
	// Neither face is there, so the current default serves as fallback; a choice still pending has
	// to be made first, or an outdated face would be returned.
	ChoosePendingFace();
	return State().strDefaultFace;
}

uint32_t GetCharsetByCodePage(uint32_t dwCodePage) { return FindFaceRow(dwCodePage).dwCharset; }

void ResetTextCodePage()
{
	State().dwCodePage = 0;
	State().strDefaultFace.clear();
	State().bFacePending = false;
}

// Only stores the names and sets the mark; the fonts themselves are exchanged at the next
// GetDefaultFontResource. Null is stored as an empty name.
void SetDefaultFontResourceNames(const char* c_szRegular, const char* c_szItalic)
{
	STextState& state = State();
	state.strFontName       = c_szRegular ? c_szRegular : "";
	state.strItalicFontName = c_szItalic ? c_szItalic : "";
	state.bFontReload       = true;
}

const char* GetDefaultFontResourceName()       { return State().strFontName.c_str(); }
const char* GetDefaultItalicFontResourceName() { return State().strItalicFontName.c_str(); }
bool        IsDefaultFontReloadMarked()        { return State().bFontReload; }

void ClearDefaultFontReloadMark() { State().bFontReload = false; }

// Takes the mark back, so fonts already held stay in use; the start names count once no regular
// font is held or a new mark is set.
void ResetDefaultFontResourceNames()
{
	SetDefaultFontResourceNames(c_szStartFont, c_szStartItalicFont);
	ClearDefaultFontReloadMark();
}

namespace
{
	void ReloadDefaultFonts()
	{
		STextState& state = State();
		// Without a regular font every call tries again, mark or not. A missing italic font alone
		// does not cause another try.
		if ((state.pkFont && !state.bFontReload) || !CResourceManager::IsInstance())
			return;
		CResource* pkFont   = CResourceManager::Instance().GetResourcePointer(state.strFontName.c_str());
		CResource* pkItalic = CResourceManager::Instance().GetResourcePointer(state.strItalicFontName.c_str());
		// The new fonts are referenced before the old ones are released. If both are the same
		// resource, its count never drops to 0 and it is not queued for clearing.
		if (pkFont)
			pkFont->AddRef();
		if (pkItalic)
			pkItalic->AddRef();
		ReleaseReference(state.pkFont);
		ReleaseReference(state.pkItalicFont);
		state.pkFont       = pkFont;
		state.pkItalicFont = pkItalic;
		state.bFontReload  = false;
	}
}

// Returns the regular font, possibly null, without adding a reference for the caller. The italic
// one is fetched and held along with it.
CResource* GetDefaultFontResource()
{
	ReloadDefaultFonts();
	return State().pkFont;
}

// Has to run before the resource manager is destroyed, which deletes its resources whatever their
// count and would leave these pointers dangling. A later GetDefaultFontResource fetches the fonts
// again.
void ReleaseDefaultFontResources()
{
	STextState& state = State();
	ReleaseReference(state.pkFont);
	ReleaseReference(state.pkItalicFont);
}

// A negative iCount means terminated text and converts the terminator too, so "ab" gives 3.
// Without an output buffer the result is the size needed; a buffer that is too small gives 0 and
// is left untouched. Code page 1258 is handed over whole, buffer and capacity included.
int MultiByteToWideByCodePage(uint32_t dwCodePage, uint32_t /*dwFlags*/, const char* c_pcText, int iCount,
	char16_t* pwOut, int iCapacity)
{
	if (!c_pcText || iCount == 0)
		return 0;
	size_t uSize = iCount < 0 ? std::strlen(c_pcText) + 1 : static_cast<size_t>(iCount);
	if (EffectiveCodePage(dwCodePage) == 1258)
		return MultiByteToWide1258(c_pcText, static_cast<int>(uSize), pwOut, iCapacity);

	std::u16string strWide;
	if (!Decode(dwCodePage, c_pcText, uSize, strWide) || strWide.size() > 0x7FFFFFFF)
		return 0;
	if (!pwOut || iCapacity <= 0)
		return static_cast<int>(strWide.size());
	if (strWide.size() > static_cast<size_t>(iCapacity))
		return 0;
	std::memcpy(pwOut, strWide.data(), strWide.size() * sizeof(char16_t));
	return static_cast<int>(strWide.size());
}

// The counterpart of MultiByteToWideByCodePage, with the same rules for a negative count, a
// missing buffer and one that is too small. A null c_szDefault means "?" where the platform
// converter does the work.
int WideToMultiByteByCodePage(uint32_t dwCodePage, uint32_t /*dwFlags*/, const char16_t* c_pwText, int iCount,
	char* pcOut, int iCapacity, const char* c_szDefault, bool* pbUsedDefault)
{
	if (pbUsedDefault)
		*pbUsedDefault = false;
	if (!c_pwText || iCount == 0)
		return 0;
	size_t uCount = 0;
	if (iCount < 0)
	{
		while (c_pwText[uCount])
			++uCount;
		++uCount;
	}
	else
		uCount = static_cast<size_t>(iCount);
	if (EffectiveCodePage(dwCodePage) == 1258)
		return WideToMultiByte1258(c_pwText, static_cast<int>(uCount), pcOut, iCapacity);

	std::string strBytes;
	if (!Encode(dwCodePage, c_pwText, uCount, c_szDefault, strBytes, pbUsedDefault) || strBytes.size() > 0x7FFFFFFF)
		return 0;
	if (!pcOut || iCapacity <= 0)
		return static_cast<int>(strBytes.size());
	if (strBytes.size() > static_cast<size_t>(iCapacity))
		return 0;
	std::memcpy(pcOut, strBytes.data(), strBytes.size());
	return static_cast<int>(strBytes.size());
}

int WideToMultiByte(uint32_t dwCodePage, const char16_t* c_pwText, int iCount, char* pcOut, int iCapacity)
{
	return WideToMultiByteByCodePage(dwCodePage, 0, c_pwText, iCount, pcOut, iCapacity, nullptr, nullptr);
}

// Converts exactly uSize bytes, so zero bytes inside the text do not end it. Null text is a
// failure, and rstrOut is emptied in either case.
bool ConvertCodePageToWide(uint32_t dwCodePage, const char* c_pcText, size_t uSize, std::u16string& rstrOut)
{
	rstrOut.clear();
	if (!c_pcText)
		return false;
	return Decode(dwCodePage, c_pcText, uSize, rstrOut);
}

bool ConvertWideToCodePage(uint32_t dwCodePage, const char16_t* c_pwText, size_t uCount, std::string& rstrOut)
{
	rstrOut.clear();
	if (!c_pwText)
		return false;
	return Encode(dwCodePage, c_pwText, uCount, nullptr, rstrOut, nullptr);
}

bool ConvertCodePageToUtf8(uint32_t dwCodePage, const char* c_szText, std::string& rstrOut)
{
	rstrOut.clear();
	if (!c_szText)
		return false;
	// ASCII bytes are copied as they are for every code page, so such text succeeds even where the
	// converter does not know the page.
	if (IsAsciiText(c_szText))
	{
		rstrOut = c_szText;
		return true;
	}
	std::u16string strWide;
	if (!Decode(dwCodePage, c_szText, std::strlen(c_szText), strWide))
		return false;
	EncodeUtf8(strWide.data(), strWide.size(), rstrOut, nullptr);
	return true;
}

// Expects a real code page: 0 is not replaced here and has no lead bytes, which is why
// CharNextByCodePage resolves it first. In 932 the bytes 0xA0..0xDF between the two ranges stand
// alone.
bool IsLeadByteOfCodePage(uint32_t dwCodePage, uint8_t byChar)
{
	switch (dwCodePage)
	{
		case 932: return (byChar >= 0x81 && byChar <= 0x9F) || (byChar >= 0xE0 && byChar <= 0xFC);
		case 936:
		case 949:
		case 950: return byChar >= 0x81 && byChar <= 0xFE;
		default:  return false;
	}
}

// At the end of the text, or for null, the position comes back unchanged, and the loops below take
// that as their stop. Otherwise it moves at least one byte, also over invalid UTF-8.
const char* CharNextByCodePage(uint32_t dwCodePage, const char* c_pcPosition, const char* c_pcEnd)
{
	if (!c_pcPosition || c_pcPosition >= c_pcEnd)
		return c_pcPosition;
	dwCodePage = EffectiveCodePage(dwCodePage);
	if (dwCodePage == CP_UTF8_TEXT)
	{
		int iLength = Utf8SequenceLength(reinterpret_cast<const uint8_t*>(c_pcPosition), reinterpret_cast<const uint8_t*>(c_pcEnd), nullptr);
		return c_pcPosition + (iLength > 0 ? iLength : 1);
	}
	// A lead byte takes its trail byte along unless the text ends or a terminator follows.
	if (IsLeadByteOfCodePage(dwCodePage, static_cast<uint8_t>(*c_pcPosition)) && c_pcPosition + 1 < c_pcEnd && c_pcPosition[1] != 0)
		return c_pcPosition + 2;
	return c_pcPosition + 1;
}

const char* CharPrevByCodePage(uint32_t dwCodePage, const char* c_pcStart, const char* c_pcPosition)
{
	if (!c_pcStart || !c_pcPosition || c_pcPosition <= c_pcStart)
		return c_pcStart;
	dwCodePage = EffectiveCodePage(dwCodePage);
	if (dwCodePage == CP_UTF8_TEXT)
	{
		// The sequence that ends right here, else the single byte before.
		for (int iBack = 2; iBack <= 4 && c_pcPosition - iBack >= c_pcStart; ++iBack)
		{
			const uint8_t* c_pbyLead = reinterpret_cast<const uint8_t*>(c_pcPosition - iBack);
			if ((*c_pbyLead & 0xC0) == 0x80)
				continue;
			// The text is made to end at c_pcPosition, so only a sequence that finishes exactly
			// there counts. For E2 82 AC the byte two back is a continuation, and the lead three
			// back gives length 3, a match.
			if (Utf8SequenceLength(c_pbyLead, reinterpret_cast<const uint8_t*>(c_pcPosition), nullptr) == iBack)
				return c_pcPosition - iBack;
			break;
		}
		return c_pcPosition - 1;
	}
	if (dwCodePage != 932 && dwCodePage != 936 && dwCodePage != 949 && dwCodePage != 950)
		return c_pcPosition - 1;
	// Lead and trail bytes overlap: only a walk from the start tells where characters begin.
	const char* p = c_pcStart;
	// In code page 949, stepping back from the end of B1 BC 41 goes from 0 to 2, and the next step
	// reaches the end, so 2 is returned. The cost grows with the distance from c_pcStart.
	for (;;)
	{
		const char* c_pcNext = CharNextByCodePage(dwCodePage, p, c_pcPosition);
		if (c_pcNext >= c_pcPosition || c_pcNext == p)
			return p;
		p = c_pcNext;
	}
}

// Skips white space and every character of two or more bytes, and stops at the first other
// one-byte character or at the end. In code page 949, B1 BC, a space and "x" leads to the "x".
// After 9216 characters it gives up with an error line and returns the position reached.
const char* LocaleString_Skip(uint32_t dwCodePage, const char* c_szText)
{
	if (!c_szText || !*c_szText)
		return c_szText;
	const char* c_pcEnd = c_szText + std::strlen(c_szText);
	const char* p = c_szText;
	for (int i = 0; i < 9216; ++i)
	{
		const char* c_pcNext = CharNextByCodePage(dwCodePage, p, c_pcEnd);
		if (c_pcNext == p)
			return p;
		if (c_pcNext - p >= 2 || IsOneByteSpace(*p))
		{
			p = c_pcNext;
			if (p == c_pcEnd)
				return p;
			continue;
		}
		return p;
	}
	TraceError("Infinite loop in LocaleString_Skip [%s]", p);
	return p;
}

const char* FindSingleByteCharacter(const char* c_pcText, size_t uSize, char chCharacter)
{
	if (!c_pcText)
		return nullptr;
	const uint32_t dwCodePage = GetTextCodePage();
	const char* c_pcEnd = c_pcText + uSize;
	for (const char* p = c_pcText; p < c_pcEnd;)
	{
		const char* c_pcNext = CharNextByCodePage(dwCodePage, p, c_pcEnd);
		if (c_pcNext == p)
			return nullptr;
		// The length test keeps a trail byte from matching: in code page 932 the pair 95 5C is one
		// character, so a search for "\" passes over it.
		if (c_pcNext - p == 1 && *p == chCharacter)
			return p;
		p = c_pcNext;
	}
	return nullptr;
}
