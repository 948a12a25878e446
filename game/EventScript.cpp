/*
 * Turns the raw bytes of a dialog script into a queue of commands in one forward pass, stepping by
 * whole characters of the current text code page. A plain character is queued as it stands, while
 * a bracketed span goes to the command parser, which splits off the word and hands the rest to the
 * argument parser. The consumer then takes commands from the front and reads their arguments by
 * name as text, int or float. An error found on the way empties the queue, so no half-parsed
 * script is left behind after a failure.
 */
#include "game/EventScript.h"

#include "base/Debug.h"
#include "base/TextCodePage.h"

#include <cstdlib>
#include <cstring>

namespace
{
	bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

	// Trailing white space, CR and LF off.
	void TrimTrailingSpaces(std::string& rstr)
	{
		size_t uEnd = rstr.size();
		// Stepping back by single bytes does not cut a character in code page 949, whose trail
		// bytes all lie above the white-space values.
		while (uEnd > 0 && IsWhite(rstr[uEnd - 1]))
			--uEnd;
		rstr.resize(uEnd);
	}

	const std::string& EmptyText()
	{
		// A static string, because GetArgument returns a reference that must outlive the call when
		// the name is absent.
		static const std::string s_strEmpty;
		return s_strEmpty;
	}
}

bool CEventScript::Parse(const char* c_pcText, size_t uLength)
{
	m_kCommands.clear();
	if (!c_pcText || uLength == 0)
		return false;
	if (c_pcText[0] == 0)
	{
		TraceError("Source file has no content");
		return false;
	}
	// Stops at uLength, so a buffer without a terminator is not read past its end.
	const size_t c_uLength = strnlen(c_pcText, uLength);
	if (c_uLength > size_t(SCRIPT_TEXT_LIMIT))
	{
		TraceError("CEventScript::Parse - a script of %u bytes is longer than %d", unsigned(c_uLength), int(SCRIPT_TEXT_LIMIT));
		return false;
	}

	// A terminated copy: the white-space skip and the messages read it as text.
	const std::string c_strWhole(c_pcText, c_uLength);
	const uint32_t    c_dwCodePage = GetTextCodePage();
	const char*       c_pcBegin    = c_strWhole.c_str();
	const char*       c_pcEnd      = c_pcBegin + c_uLength;
	for (const char* p = c_pcBegin; p < c_pcEnd;)
	{
		const char* c_pcNext = CharNextByCodePage(c_dwCodePage, p, c_pcEnd);
		// A step that does not advance would loop forever; the commands read so far stay and the
		// result is still true.
		if (c_pcNext <= p)
			break;
		// Brackets and line breaks count only as single-byte characters, so an equal byte inside a
		// multi-byte character is kept as text.
		if (c_pcNext - p == 1)
		{
			if (*p == '\r' || *p == '\n')
			{
				p = c_pcNext;
				continue;
			}
			if (*p == '[')
			{
				// The first closing bracket ends the command, so brackets do not nest: "[A [B]]"
				// gives the command text "A [B" and then a LETTER for the second "]".
				const char* c_pcClose = FindSingleByteCharacter(c_pcNext, size_t(c_pcEnd - c_pcNext), ']');
				if (!c_pcClose)
				{
					TraceError(" !! PARSING ERROR - Syntax Error : %s\n", c_pcNext);
					m_kCommands.clear();
					return false;
				}
				const char* c_pcStart = LocaleString_Skip(c_dwCodePage, c_pcNext);
				// With only white space between the brackets the skip can run past the closing
				// one; the clamp keeps the length at 0 and yields a command with an empty word.
				if (!c_pcStart || c_pcStart > c_pcClose)
					c_pcStart = c_pcClose;
				// Leading white space is already off, so 1023 remaining bytes pass and 1024 fail.
				if (c_pcClose - c_pcStart >= COMMAND_TEXT_LIMIT)
				{
					TraceError(" !! PARSING ERROR - Buffer Overflow : %d, %s\n", int(c_pcClose - c_pcStart), c_pcBegin);
					m_kCommands.clear();
					return false;
				}
				if (!__ParseCommand(c_pcStart, c_pcClose, c_strWhole))
				{
					m_kCommands.clear();
					return false;
				}
				p = c_pcClose + 1;
				continue;
			}
		}
		SEventCommand kLetter;
		kLetter.strCommand = "LETTER";
		kLetter.vecArguments.emplace_back("value", std::string(p, size_t(c_pcNext - p)));
		m_kCommands.push_back(std::move(kLetter));
		p = c_pcNext;
	}
	return true;
}

// The text between the brackets (leading white space already skipped): the word up to the
// first space, the arguments after it.
bool CEventScript::__ParseCommand(const char* c_pcBegin, const char* c_pcEnd, const std::string&)
{
	std::string strText(c_pcBegin, size_t(c_pcEnd - c_pcBegin));
	TrimTrailingSpaces(strText);

	SEventCommand kCommand;
	// Only a blank ends the word, a tab stays in it. "X  a;1|b;2" gives the word "X" and the pairs
	// (a, 1) and (b, 2).
	const size_t  c_uSpace = strText.find(' ');
	if (c_uSpace == std::string::npos)
		kCommand.strCommand = strText;
	else
	{
		kCommand.strCommand = strText.substr(0, c_uSpace);
		size_t uArgument = c_uSpace + 1;
		while (uArgument < strText.size() && IsWhite(strText[uArgument]))
			++uArgument;
		const char*  c_pcArguments = strText.c_str() + uArgument;
		const size_t c_uArguments  = strText.size() - uArgument;
		if (!ParseArguments(c_pcArguments, c_uArguments, kCommand.vecArguments))
		{
			TraceError(" !! PARSING ERROR - Unknown Arguments : %d, %s\n", int(c_uArguments), c_pcArguments);
			return false;
		}
	}
	m_kCommands.push_back(std::move(kCommand));
	return true;
}

bool CEventScript::ParseArguments(const char* c_pcText, size_t uLength, std::vector<TArgument>& rvecOut)
{
	if (!c_pcText)
		return false;
	const uint32_t c_dwCodePage = GetTextCodePage();
	const char*    c_pcEnd      = c_pcText + uLength;
	std::string    strName, strValue;
	bool           bValue = false;
	for (const char* p = c_pcText; p < c_pcEnd;)
	{
		const char* c_pcNext = CharNextByCodePage(c_dwCodePage, p, c_pcEnd);
		if (c_pcNext <= p)
			break;
		const size_t c_uSize = size_t(c_pcNext - p);
		if (c_uSize == 1)
		{
			const char c = *p;
			if (c == '|')
			{
				// Leading white space is never taken into a name, so a name that passes this test
				// cannot become empty in the trim below.
				if (strName.empty())
				{
					TraceError("no argument name");
					return false;
				}
				TrimTrailingSpaces(strName);
				TrimTrailingSpaces(strValue);
				rvecOut.emplace_back(std::move(strName), std::move(strValue));
				// A moved-from string has no specified content, so both are emptied before the
				// next pair.
				strName.clear();
				strValue.clear();
				bValue = false;
				p = c_pcNext;
				continue;
			}
			// Switches from name to value; "a;b;c" ends up as name "a" with value "bc".
			if (c == ';')
			{
				bValue = true;	// a further one inside the value is dropped
				p = c_pcNext;
				continue;
			}
			// Line breaks vanish everywhere, other white space only before a name: "a; 1" keeps
			// the blank in its value.
			if (c == '\r' || c == '\n' || (!bValue && strName.empty() && IsWhite(c)))
			{
				p = c_pcNext;
				continue;
			}
		}
		if (bValue)
		{
			// Tested before appending, so a character is refused whole, never cut. Exactly 500
			// bytes pass, and trailing blanks count because they are trimmed later.
			if (strValue.size() + c_uSize > size_t(ARGUMENT_VALUE_LIMIT))
			{
				TraceError("argument value overflow: must be shorter than 64 letters");
				return false;
			}
			strValue.append(p, c_uSize);
		}
		else
		{
			if (strName.size() + c_uSize > size_t(ARGUMENT_NAME_LIMIT))
			{
				TraceError("argument name overflow: must be shorter than 32 letters");
				return false;
			}
			strName.append(p, c_uSize);
		}
		p = c_pcNext;
	}
	TrimTrailingSpaces(strName);
	TrimTrailingSpaces(strValue);
	// The last pair needs both halves, unlike one closed by a bar: "a|b" yields (a, "") and drops
	// b.
	if (!strName.empty() && !strValue.empty())
		rvecOut.emplace_back(std::move(strName), std::move(strValue));
	return true;
}

bool CEventScript::PopFront(SEventCommand* pkOut)
{
	// *pkOut is left untouched when the queue is empty, so the result has to be tested first.
	if (m_kCommands.empty())
		return false;
	*pkOut = std::move(m_kCommands.front());
	m_kCommands.pop_front();
	return true;
}

// The reference points into c_rkCommand when the name is found and is valid only as long as that
// command is unchanged.
const std::string& CEventScript::GetArgument(const SEventCommand& c_rkCommand, const char* c_szName)
{
	for (const TArgument& c_rk : c_rkCommand.vecArguments)
		if (c_rk.first == c_szName)
			return c_rk.second;
	return EmptyText();
}

int CEventScript::GetIntArgument(const SEventCommand& c_rkCommand, const char* c_szName)
{
	// The usual text-to-number rules, clamped to int instead of overflowing.
	const long long c_ll = std::strtoll(GetArgument(c_rkCommand, c_szName).c_str(), nullptr, 10);
	// "3000000000" gives 2147483647 and "12ab" gives 12. The lowest int is written as a
	// subtraction because 2147483648 does not fit an int literal.
	return c_ll > 2147483647LL ? 2147483647 : (c_ll < -2147483647LL - 1 ? int(-2147483647 - 1) : int(c_ll));
}

float CEventScript::GetFloatArgument(const SEventCommand& c_rkCommand, const char* c_szName)
{
	// Reads as far as the text is a number; an absent argument is the empty string and gives 0.
	return std::strtof(GetArgument(c_rkCommand, c_szName).c_str(), nullptr);
}
