#include "base/MemoryTextFileLoader.h"

#include <cstring>

namespace
{
	bool IsLineEnd(uint8_t b)
	{
		return b == '\r' || b == '\n';
	}

	// The shared splitter: 0, -1 (no token) or -2 (unclosed quote).
	int SplitTokens(const std::string& c_rstrLine, TTokenVector& rkTokens, const char* c_szSeparators)
	{
		rkTokens.clear();
		rkTokens.reserve(10);

		const char*  c_szSeps = c_szSeparators ? c_szSeparators : "";
		const size_t c_uSeps  = std::strlen(c_szSeps);
		auto IsSeparator = [&](char c) { return c_uSeps && std::memchr(c_szSeps, c, c_uSeps) != nullptr; };

		const size_t c_uLen = c_rstrLine.size();
		size_t       uPos   = 0;
		for (;;)
		{
			while (uPos < c_uLen && IsSeparator(c_rstrLine[uPos]))
				++uPos;
			if (uPos >= c_uLen)
				break;

			if (c_rstrLine[uPos] == '"')
			{
				const size_t c_uClose = c_rstrLine.find('"', uPos + 1);
				if (c_uClose == std::string::npos)
					return -2;
				rkTokens.emplace_back(c_rstrLine, uPos + 1, c_uClose - uPos - 1);
				uPos = c_uClose + 1;
				continue;
			}

			const size_t c_uStart = uPos;
			while (uPos < c_uLen && !IsSeparator(c_rstrLine[uPos]))
				++uPos;
			rkTokens.emplace_back(c_rstrLine, c_uStart, uPos - c_uStart);
		}
		return rkTokens.empty() ? -1 : 0;
	}
}

CMemoryTextFileLoader::CMemoryTextFileLoader()  = default;
CMemoryTextFileLoader::~CMemoryTextFileLoader() = default;

void CMemoryTextFileLoader::Bind(uint32_t dwSize, const void* c_pvData)
{
	m_kVec_strLine.clear();
	m_kVec_strLine.reserve(128);

	const uint8_t* c_pbData = static_cast<const uint8_t*>(c_pvData);
	if (!c_pbData)
		dwSize = 0;

	// A CR or LF always ends the line, also right after a byte of 0x80 or more: a double-byte
	// lead byte never takes a line end with it, and single-byte code page 1254 text (whose
	// Turkish letters lie above 0x80) keeps its line ends. Other bytes are copied unchanged,
	// so the pairing of double-byte characters needs no further handling here.
	std::string strLine;
	uint32_t    i = 0;
	while (i < dwSize)
	{
		const uint8_t b = c_pbData[i];
		if (IsLineEnd(b))
		{
			m_kVec_strLine.push_back(std::move(strLine));
			strLine.clear();
			++i;
			if (i < dwSize && IsLineEnd(c_pbData[i]))
				++i;
			continue;
		}

		uint32_t dwEnd = i + 1;
		while (dwEnd < dwSize && !IsLineEnd(c_pbData[dwEnd]))
			++dwEnd;
		strLine.append(reinterpret_cast<const char*>(c_pbData + i), dwEnd - i);
		i = dwEnd;
	}
	m_kVec_strLine.push_back(std::move(strLine));
}

uint32_t CMemoryTextFileLoader::GetLineCount() const
{
	return static_cast<uint32_t>(m_kVec_strLine.size());
}

const std::string& CMemoryTextFileLoader::GetLineString(uint32_t dwLine) const
{
	static const std::string s_strEmpty;
	if (dwLine >= m_kVec_strLine.size())
		return s_strEmpty;
	return m_kVec_strLine[dwLine];
}

bool CMemoryTextFileLoader::SplitLine(uint32_t dwLine, TTokenVector& rkTokens, const char* c_szSeparators) const
{
	return SplitTokens(GetLineString(dwLine), rkTokens, c_szSeparators) == 0;
}

int CMemoryTextFileLoader::SplitLineQuoted(uint32_t dwLine, TTokenVector& rkTokens, const char* c_szSeparators) const
{
	return SplitTokens(GetLineString(dwLine), rkTokens, c_szSeparators);
}

bool CMemoryTextFileLoader::SplitLineByTab(uint32_t dwLine, TTokenVector& rkFields) const
{
	rkFields.clear();
	const std::string& c_rstrLine = GetLineString(dwLine);
	if (c_rstrLine.empty())
		return false;

	size_t uStart = 0;
	for (;;)
	{
		const size_t c_uTab = c_rstrLine.find('\t', uStart);
		if (c_uTab == std::string::npos)
		{
			if (uStart < c_rstrLine.size())
				rkFields.emplace_back(c_rstrLine, uStart);
			break;
		}
		rkFields.emplace_back(c_rstrLine, uStart, c_uTab - uStart);
		uStart = c_uTab + 1;
	}
	return true;
}
