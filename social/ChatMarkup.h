#pragma once
// The part of the chat's inline markup that the chat itself reads: item link fields and the
// coloured link text built from them, the speaker name of a chat line, the markup units a
// sent whisper is split between, the whisper text hash and the reaction names. All texts are
// of the text code page; every reader stays inside the text it was given.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chat_markup
{
	enum
	{
		LINK_PART_MAX      = 255,	// characters of a rebuilt link part
		LINK_TEXT_MAX      = 1023,	// characters of a whole link text
		LINK_FIELDS_MIN    = 11,	// item, the number and fields 2 to 10
		LINK_GOLD_FIELDS   = 12,	// from here on the attribute pairs and the gold colour
		LINK_FIELDS_MAX    = 64,	// fields read from one text; the rest is ignored
		SPEAKER_NAME_MAX   = 24,
		REACTION_NAME_MAX  = 32,
	};

	// The fields of a text cut at every ':'; empty fields dropped; no ':' at all gives none. At
	// most LINK_FIELDS_MAX fields are kept.
	std::vector<std::string> SplitLinkFields(const std::string& c_rstrText);
	// A field of hexadecimal digits read from the back; any other character gives 0xFFFFFFFF.
	uint32_t ReadLinkHex(const std::string& c_rstrField);
	// A field read as the C library's strtol reads base 10 (0 without digits).
	int32_t  ReadLinkDecimal(const std::string& c_rstrField);

	// The item name of an item number, or false when the item table lacks it.
	using TItemNameLookup = std::function<bool(uint32_t dwVnum, std::string* pstrName)>;
	// The coloured, clickable text of an item link given as plain fields, or the empty text: the
	// first field must be "item", the item known, and the fields 11 or more (fewer cannot be
	// rebuilt), with every attribute pair whole.
	std::string GetLinkFromHyperlink(const std::string& c_rstrText, const TItemNameLookup& c_rfnLookup);

	// The length in bytes of the markup token at uPos (uPos < size): "|E", "|H" and "|V" run to
	// and with their closing "|e", "|h" or "|v" (the bar alone when none follows; a hyperlink on
	// to the "|h" that ends its shown text, when there is one), "|c" takes ten
	// bytes (or what remains), "|r" and the escaped bar "||" two; anything else is one character
	// of the code page (a double-byte character is one token). 0 only at or past the end.
	size_t ReadMarkupToken(const std::string& c_rstrText, size_t uPos, uint32_t dwCodePage);

	// The pieces of a sent whisper at a piece width, by a measure of a piece's laid-out width:
	// tokens are collected; a space remembers a break; a piece grown too wide is cut at its last
	// space (the space dropped), else the token that overflowed moves on, and a first token wider
	// than the piece stays whole. The empty text gives one empty piece.
	using TTextMeasure = std::function<float(const std::string& c_rstrPiece)>;
	std::vector<std::string> SplitPieces(const std::string& c_rstrText, float fPieceWidth, uint32_t dwCodePage,
	                                     const TTextMeasure& c_rfnMeasure);

	// The speaker of a chat line: the name of a "|Hpm_button:" link, else the part before the
	// first " : ". False unless it is 1 to 24 letters, digits, '[', ']' or '_'.
	bool FindSpeakerName(const std::string& c_rstrText, std::string* pstrName);

	// 32-bit FNV-1a of the bytes.
	uint32_t HashWhisperText(const std::string& c_rstrText);
	// A reaction name may name an image: 1 to 32 of [0-9A-Za-z_].
	bool IsReactionName(const std::string& c_rstrName);
}
