/*
 * Converts between Vietnamese code page 1258 bytes and UTF-16 units, joining a letter and its
 * tone-mark byte when decoding and splitting them again when encoding. One composition table
 * serves both directions: decoding searches it by base letter, encoding looks characters up in a
 * reverse map built from it on first use. Both converters treat counts, terminators and full
 * buffers in the same way and keep nothing between calls but the finished maps.
 */
#include "base/CodePage1258.h"

#include <cstring>
#include <unordered_map>

namespace
{
	// Bytes 0x80 to 0xFF; bytes the code page leaves undefined map to the same code point.
	const uint16_t c_awHighBytes[128] = {
		0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
		0x02C6, 0x2030, 0x008A, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
		0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
		0x02DC, 0x2122, 0x009A, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
		0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
		0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
		0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
		0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
		0x00C0, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
		0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD, 0x00CE, 0x00CF,
		0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7,
		0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF,
		0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
		0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF,
		0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4, 0x01A1, 0x00F6, 0x00F7,
		0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
	};

	// The five tone marks, in the column order of the composition table, and their bytes.
	const uint16_t c_awToneMarks[5] = { 0x0300, 0x0301, 0x0303, 0x0309, 0x0323 };
	// Index i means the same mark here, in c_awToneMarks and in awComposed, so the three orders
	// must change together. Each byte decodes to its mark: 0xEC is U+0301.
	const uint8_t  c_abyToneBytes[5] = { 0xCC, 0xEC, 0xDE, 0xD2, 0xF2 };

	struct SComposition
	{
		uint16_t wBase;
		uint16_t awComposed[5];	// grave, acute, tilde, hook above, dot below
	};
	// Each base needs a code page byte of its own, because the encoder casts the result of
	// EncodeSingle for it without testing for -1.
	const SComposition c_akCompositions[] = {
		{ 0x0041, { 0x00C0, 0x00C1, 0x00C3, 0x1EA2, 0x1EA0 } },
		{ 0x0045, { 0x00C8, 0x00C9, 0x1EBC, 0x1EBA, 0x1EB8 } },
		{ 0x0049, { 0x00CC, 0x00CD, 0x0128, 0x1EC8, 0x1ECA } },
		{ 0x004F, { 0x00D2, 0x00D3, 0x00D5, 0x1ECE, 0x1ECC } },
		{ 0x0055, { 0x00D9, 0x00DA, 0x0168, 0x1EE6, 0x1EE4 } },
		{ 0x0059, { 0x1EF2, 0x00DD, 0x1EF8, 0x1EF6, 0x1EF4 } },
		{ 0x0061, { 0x00E0, 0x00E1, 0x00E3, 0x1EA3, 0x1EA1 } },
		{ 0x0065, { 0x00E8, 0x00E9, 0x1EBD, 0x1EBB, 0x1EB9 } },
		{ 0x0069, { 0x00EC, 0x00ED, 0x0129, 0x1EC9, 0x1ECB } },
		{ 0x006F, { 0x00F2, 0x00F3, 0x00F5, 0x1ECF, 0x1ECD } },
		{ 0x0075, { 0x00F9, 0x00FA, 0x0169, 0x1EE7, 0x1EE5 } },
		{ 0x0079, { 0x1EF3, 0x00FD, 0x1EF9, 0x1EF7, 0x1EF5 } },
		{ 0x00C2, { 0x1EA6, 0x1EA4, 0x1EAA, 0x1EA8, 0x1EAC } },
		{ 0x00CA, { 0x1EC0, 0x1EBE, 0x1EC4, 0x1EC2, 0x1EC6 } },
		{ 0x00D4, { 0x1ED2, 0x1ED0, 0x1ED6, 0x1ED4, 0x1ED8 } },
		{ 0x00E2, { 0x1EA7, 0x1EA5, 0x1EAB, 0x1EA9, 0x1EAD } },
		{ 0x00EA, { 0x1EC1, 0x1EBF, 0x1EC5, 0x1EC3, 0x1EC7 } },
		{ 0x00F4, { 0x1ED3, 0x1ED1, 0x1ED7, 0x1ED5, 0x1ED9 } },
		{ 0x0102, { 0x1EB0, 0x1EAE, 0x1EB4, 0x1EB2, 0x1EB6 } },
		{ 0x0103, { 0x1EB1, 0x1EAF, 0x1EB5, 0x1EB3, 0x1EB7 } },
		{ 0x01A0, { 0x1EDC, 0x1EDA, 0x1EE0, 0x1EDE, 0x1EE2 } },
		{ 0x01A1, { 0x1EDD, 0x1EDB, 0x1EE1, 0x1EDF, 0x1EE3 } },
		{ 0x01AF, { 0x1EEA, 0x1EE8, 0x1EEE, 0x1EEC, 0x1EF0 } },
		{ 0x01B0, { 0x1EEB, 0x1EE9, 0x1EEF, 0x1EED, 0x1EF1 } },
	};

	uint16_t DecodeByte(uint8_t byChar) { return byChar < 0x80 ? byChar : c_awHighBytes[byChar - 0x80]; }

	int ToneIndex(uint16_t wChar)
	{
		for (int i = 0; i < 5; ++i)
			if (c_awToneMarks[i] == wChar)
				return i;
		return -1;
	}

	// Linear search, reached only when a tone mark follows the letter; null means that the letter
	// has no precomposed forms.
	const SComposition* FindBase(uint16_t wBase)
	{
		for (const SComposition& c_rkEntry : c_akCompositions)
			if (c_rkEntry.wBase == wBase)
				return &c_rkEntry;
		return nullptr;
	}

	struct SDecomposed
	{
		uint16_t wBase;
		uint8_t  byTone;
	};

	// The composition table turned round, built once on first use: U+1EA4 stands in the row of
	// U+00C2 in column 1, so it maps to that base and byte 0xEC.
	const std::unordered_map<uint16_t, SDecomposed>& Decompositions()
	{
		static const std::unordered_map<uint16_t, SDecomposed> s_kTable = [] {
			std::unordered_map<uint16_t, SDecomposed> table;
			for (const SComposition& c_rkEntry : c_akCompositions)
				for (int i = 0; i < 5; ++i)
					table[c_rkEntry.awComposed[i]] = { c_rkEntry.wBase, c_abyToneBytes[i] };
			return table;
		}();
		return s_kTable;
	}

	// Characters above U+00FF that the code page holds, by their byte.
	const std::unordered_map<uint16_t, uint8_t>& HighCharacters()
	{
		static const std::unordered_map<uint16_t, uint8_t> s_kTable = [] {
			std::unordered_map<uint16_t, uint8_t> table;
			for (int i = 0; i < 128; ++i)
				if (c_awHighBytes[i] > 0xFF)
					table[c_awHighBytes[i]] = static_cast<uint8_t>(0x80 + i);
			return table;
		}();
		return s_kTable;
	}

	// The code page byte of a base letter or other character, or -1 when it has none.
	int EncodeSingle(uint16_t wChar)
	{
		// Tested before the map, which holds these two as 0x93 and 0x94: typographic double quotes
		// are written as the plain one and do not come back on decoding.
		if (wChar == 0x201C || wChar == 0x201D)
			return '"';
		auto it = HighCharacters().find(wChar);
		if (it != HighCharacters().end())
			return it->second;
		if (wChar <= 0xFF)
			return wChar;
		return -1;
	}
}

int MultiByteToWide1258(const char* c_pcText, int iCount, char16_t* pwOut, int iCapacity)
{
	if (!c_pcText)
		return 0;
	// The added 1 makes the terminator part of the text, so "abc" counts as 4; a positive count
	// does not stop at a zero byte.
	if (iCount < 0)
		iCount = static_cast<int>(std::strlen(c_pcText)) + 1;
	if (iCount <= 0)
		return 0;
	const bool bCountOnly = !pwOut || iCapacity <= 0;

	int iWritten = 0;
	for (int i = 0; i < iCount; ++i)
	{
		uint16_t wChar = DecodeByte(static_cast<uint8_t>(c_pcText[i]));
		if (i + 1 < iCount)
		{
			// The next byte is examined before anything is written, since it can change this
			// character: 0xC2 0xEC becomes the single U+1EA4.
			int iTone = ToneIndex(DecodeByte(static_cast<uint8_t>(c_pcText[i + 1])));
			if (iTone >= 0)
			{
				const SComposition* c_pkBase = FindBase(wChar);
				if (c_pkBase)
					wChar = c_pkBase->awComposed[iTone];
				++i;	// composed, or dropped after a base without precomposed forms
			}
		}
		if (bCountOnly)
			++iWritten;
		else if (iWritten < iCapacity)
			pwOut[iWritten++] = wChar;
		else
			break;
	}
	return iWritten;
}

int WideToMultiByte1258(const char16_t* c_pwText, int iCount, char* pcOut, int iCapacity)
{
	if (!c_pwText)
		return 0;
	if (iCount < 0)
	{
		iCount = 0;
		while (c_pwText[iCount])
			++iCount;
		++iCount;
	}
	if (iCount <= 0)
		return 0;
	const bool bCountOnly = !pcOut || iCapacity <= 0;

	int iWritten = 0;
	// Returns false only when the buffer is full, which ends the loop below; in counting mode it
	// succeeds each time.
	auto put = [&](uint8_t byChar) {
		if (bCountOnly)
			++iWritten;
		else if (iWritten < iCapacity)
			pcOut[iWritten++] = static_cast<char>(byChar);
		else
			return false;
		return true;
	};
	for (int i = 0; i < iCount; ++i)
	{
		uint16_t wChar = c_pwText[i];
		auto it = Decompositions().find(wChar);
		if (it != Decompositions().end())
		{
			// The letter goes first because decoding looks for the mark after its base: U+1EA4
			// gives 0xC2 0xEC. One unit can thus need two bytes, so a buffer sized by iCount may
			// be too small.
			if (!put(static_cast<uint8_t>(EncodeSingle(it->second.wBase))) || !put(it->second.byTone))
				break;
			continue;
		}
		int iByte = EncodeSingle(wChar);
		// A character without a byte gives -1 and is left out of both the output and the count.
		if (iByte >= 0 && !put(static_cast<uint8_t>(iByte)))
			break;
	}
	return iWritten;
}
