#pragma once
// How the program's command line becomes the text scripts see as __COMMAND_LINE__, and the
// decoding of the value a launching program passes after "-cs". Pure text work: outside data,
// so it is bounded and never fails hard.
#include <string>
#include <vector>

enum
{
	COMMAND_LINE_VALUE_MAX   = 255,		// decoded "-cs" bytes kept; the rest is dropped
	COMMAND_LINE_SCRAMBLE_START = 0x5A,	// first XOR value; shared with the launching program
};

// Blank-separated tokens; a token that begins with a double quote runs to the next double
// quote (the quotes stay in the token; an unclosed quote runs to the end).
std::vector<std::string> SplitCommandLine(const std::string& strLine);

// Base64 (other characters skipped, zero bytes dropped), at most COMMAND_LINE_VALUE_MAX bytes,
// then byte k XOR (COMMAND_LINE_SCRAMBLE_START + k), ending at the first byte that becomes 0.
std::string DecodeCommandLineValue(const std::string& strText);
std::string EncodeCommandLineValue(const std::string& strValue);	// the launching side, for tools and tests

// "-cs a b" decodes b; "-ncs a b ..." becomes "-cs a b ..."; anything else is unchanged.
std::string MakeScriptCommandLine(const std::string& strLine);
