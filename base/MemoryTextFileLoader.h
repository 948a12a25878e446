#pragma once
// A block of text bytes cut into lines, and a line cut into tokens. Lines keep the file's own
// code page; nothing is converted.
#include <cstdint>
#include <string>
#include <vector>

using TTokenVector = std::vector<std::string>;

class CMemoryTextFileLoader
{
public:
	CMemoryTextFileLoader();
	virtual ~CMemoryTextFileLoader();

	// Replaces the lines by those of the bytes (no terminator needed). CR and LF end a line;
	// a pair of line-end bytes counts as one break. The last line is kept even when empty.
	void               Bind(uint32_t dwSize, const void* c_pvData);
	uint32_t           GetLineCount() const;
	const std::string& GetLineString(uint32_t dwLine) const;	// an empty text past the last line

	// Tokens are runs of non-separator bytes, or texts between a '"' opening a token and the
	// next '"'. True when a token was found and every quote closed.
	bool SplitLine(uint32_t dwLine, TTokenVector& rkTokens, const char* c_szSeparators = " \t") const;
	// 0 with tokens, -1 for a line without a token, -2 for an unclosed quote (tokens before it stay).
	int  SplitLineQuoted(uint32_t dwLine, TTokenVector& rkTokens, const char* c_szSeparators = " \t") const;
	// Fields between tabs, empty ones included, but none after a final tab; false for an empty line.
	bool SplitLineByTab(uint32_t dwLine, TTokenVector& rkFields) const;

private:
	std::vector<std::string> m_kVec_strLine;
};
