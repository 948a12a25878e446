/*
 * Splits the program's command line and rewrites it into the form the scripts read.
 * MakeScriptCommandLine drives the rest: it splits the line, decodes the third token of a "-cs"
 * line or renames "-ncs", and joins the tokens again. Encoding and decoding share one
 * position-dependent XOR beneath Base64, so a change to either must be made in both.
 */
#include "script/ScriptCommandLine.h"

#include <cstdint>

std::vector<std::string> SplitCommandLine(const std::string& strLine)
{
	std::vector<std::string> tokens;
	size_t i = 0, n = strLine.size();
	while (i < n)
	{
		while (i < n && strLine[i] == ' ')
			++i;
		if (i >= n)
			break;
		size_t start = i;
		// A quote counts only at the start of a token, and the quotes stay in it. Without a
		// closing quote the token runs to the end of the line.
		if (strLine[i] == '"')
		{
			size_t close = strLine.find('"', i + 1);
			i = close == std::string::npos ? n : close + 1;
		}
		else
			while (i < n && strLine[i] != ' ')
				++i;
		tokens.push_back(strLine.substr(start, i - start));
	}
	return tokens;
}

namespace
{
	int Base64Value(char c)
	{
		if (c >= 'A' && c <= 'Z') return c - 'A';
		if (c >= 'a' && c <= 'z') return c - 'a' + 26;
		if (c >= '0' && c <= '9') return c - '0' + 52;
		if (c == '+') return 62;
		if (c == '/') return 63;
		return -1;
	}
}

std::string DecodeCommandLineValue(const std::string& strText)
{
	std::string bytes;
	uint32_t bits = 0;
	int      count = 0;
	for (char c : strText)
	{
		if (c == '=')
			break;
		int v = Base64Value(c);
		// Characters outside the alphabet are skipped, not treated as an error.
		if (v < 0)
			continue;
		bits = (bits << 6) | static_cast<uint32_t>(v);
		count += 6;
		if (count >= 8)
		{
			count -= 8;
			// Takes the oldest 8 unread bits; the remaining ones wait for the next character.
			char b = static_cast<char>((bits >> count) & 0xFF);
			if (b != 0 && bytes.size() < COMMAND_LINE_VALUE_MAX)
				bytes += b;
		}
	}
	for (size_t k = 0; k < bytes.size(); ++k)
	{
		bytes[k] = static_cast<char>(static_cast<uint8_t>(bytes[k]) ^ static_cast<uint8_t>(COMMAND_LINE_SCRAMBLE_START + k));
		if (bytes[k] == 0)
		{
			bytes.resize(k);
			break;
		}
	}
	return bytes;
}

std::string EncodeCommandLineValue(const std::string& strValue)
{
	static const char c_szAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string scrambled = strValue;
	for (size_t k = 0; k < scrambled.size(); ++k)
		scrambled[k] = static_cast<char>(static_cast<uint8_t>(scrambled[k]) ^ static_cast<uint8_t>(COMMAND_LINE_SCRAMBLE_START + k));
	std::string out;
	for (size_t i = 0; i < scrambled.size(); i += 3)
	{
		uint32_t v = static_cast<uint8_t>(scrambled[i]) << 16;
		size_t   n = scrambled.size() - i;
		if (n > 1) v |= static_cast<uint8_t>(scrambled[i + 1]) << 8;
		if (n > 2) v |= static_cast<uint8_t>(scrambled[i + 2]);
		out += c_szAlphabet[(v >> 18) & 63];
		out += c_szAlphabet[(v >> 12) & 63];
		// A last group of one byte ends in "==", one of two bytes in "=".
		out += n > 1 ? c_szAlphabet[(v >> 6) & 63] : '=';
		out += n > 2 ? c_szAlphabet[v & 63] : '=';
	}
	return out;
}

std::string MakeScriptCommandLine(const std::string& strLine)
{
	std::vector<std::string> tokens = SplitCommandLine(strLine);
	auto join = [](const std::vector<std::string>& rk) {
		std::string s;
		for (size_t i = 0; i < rk.size(); ++i)
			s += (i ? " " : "") + rk[i];
		return s;
	};
	if (tokens.size() == 3 && tokens[0] == "-cs")
	{
		tokens[2] = DecodeCommandLineValue(tokens[2]);
		return join(tokens);
	}
	if (tokens.size() >= 3 && tokens[0] == "-ncs")
	{
		// The value is already plain here: "-ncs a b" becomes "-cs a b".
		tokens[0] = "-cs";
		return join(tokens);
	}
	return strLine;
}
