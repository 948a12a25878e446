#include "base/Poly.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
	// Longer texts are refused: no skill formula comes near it, and positions stay small ints.
	constexpr size_t c_uMaxExpressionLength = 65536;

	// Fraction digits beyond this many add nothing a double can hold.
	constexpr int c_iMaxFractionDigits = 18;

	struct SBuiltin
	{
		const char* c_szName;
		int         iToken;
		double      dValue;
	};

	// Registered in this order; "pi" and "e" are variables with a preset value.
	const SBuiltin c_akBuiltins[] = {
		{"min",     CPoly::POLY_MINF,  0.0},
		{"max",     CPoly::POLY_MAXF,  0.0},
		{"number",  CPoly::POLY_IRAND, 0.0},
		{"irandom", CPoly::POLY_IRAND, 0.0},
		{"irand",   CPoly::POLY_IRAND, 0.0},
		{"frandom", CPoly::POLY_FRAND, 0.0},
		{"frand",   CPoly::POLY_FRAND, 0.0},
		{"rt",      CPoly::POLY_SQRT,  0.0},
		{"sqrt",    CPoly::POLY_SQRT,  0.0},
		{"cos",     CPoly::POLY_COS,   0.0},
		{"sin",     CPoly::POLY_SIN,   0.0},
		{"tan",     CPoly::POLY_TAN,   0.0},
		{"cot",     CPoly::POLY_COT,   0.0},
		{"csc",     CPoly::POLY_CSC,   0.0},
		{"cosec",   CPoly::POLY_CSC,   0.0},
		{"sec",     CPoly::POLY_SEC,   0.0},
		{"pi",      CPoly::POLY_VAR,   3.141592653589793},
		{"e",       CPoly::POLY_VAR,   2.718281828459045},
		{"log",     CPoly::POLY_LOG,   0.0},
		{"ln",      CPoly::POLY_LN,    0.0},
		{"abs",     CPoly::POLY_ABS,   0.0},
		{"mod",     CPoly::POLY_MOD,   0.0},
		{"floor",   CPoly::POLY_FLOOR, 0.0},
	};

	inline bool IsDigit(unsigned char c)  { return c >= '0' && c <= '9'; }
	inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

	inline bool IsOneArgument(int iToken)
	{
		return iToken == CPoly::POLY_SQRT || (iToken >= CPoly::POLY_COS && iToken <= CPoly::POLY_COT) ||
		       iToken == CPoly::POLY_LN || iToken == CPoly::POLY_ABS || iToken == CPoly::POLY_FLOOR;
	}

	inline bool IsTwoArguments(int iToken)
	{
		return iToken == CPoly::POLY_LOG || (iToken >= CPoly::POLY_MINF && iToken <= CPoly::POLY_MOD);
	}

	// Truncation toward 0; values outside the 32-bit range (and NaN) give INT_MIN, as the
	// processor's own conversion does.
	inline int32_t TruncateToInt(double d)
	{
		if (!(d > -2147483649.0 && d < 2147483648.0))
			return INT32_MIN;
		return static_cast<int32_t>(d);
	}

	// The standard generator's value as a fraction from 0 up to (not reaching) 1 in steps of
	// 1/32768, whatever the library's RAND_MAX.
	inline double RandomFraction()
	{
		return static_cast<double>(std::rand() & 0x7FFF) / 32768.0;
	}
}

CSymTable::CSymTable(int iToken, const char* c_szName)
	: m_iToken(iToken), m_strName(c_szName ? c_szName : "")
{
}

CPoly::CPoly()
{
	m_kSymbols.reserve(50);
	m_kSortedIndex.reserve(50);
	__RegisterBuiltins();
}

CPoly::~CPoly()
{
	Clear();
}

void CPoly::__RegisterBuiltins()
{
	for (const SBuiltin& c_rkBuiltin : c_akBuiltins)
	{
		int iIndex = AddSymbol(c_rkBuiltin.c_szName, c_rkBuiltin.iToken);
		m_kSymbols[iIndex]->SetValue(c_rkBuiltin.dValue);
	}
	m_iBuiltinCount = m_iSymbolCount;
}

void CPoly::SetStr(const char* c_szText)
{
	m_strExpression = c_szText ? c_szText : "";
}

bool CPoly::Analyze(const char* c_szText)
{
	if (c_szText)
		m_strExpression = c_szText;
	if (m_strExpression.empty())
		return true;

	m_bError = false;
	m_iPos   = 0;
	m_iDepth = 0;
	if (m_strExpression.size() > c_uMaxExpressionLength)
	{
		__MarkError();
		return false;
	}
	__GetNextToken();
	__ParseExpression();
	return !m_kTokens.empty() && !m_bError;
}

int CPoly::GetVarCount() const
{
	return m_iSymbolCount - m_iBuiltinCount;
}

const char* CPoly::GetVarName(int iIndex) const
{
	if (iIndex < 0 || iIndex >= GetVarCount())
		return "";
	return m_kSymbols[m_iBuiltinCount + iIndex]->GetName().c_str();
}

bool CPoly::SetVar(const char* c_szName, double dValue)
{
	if (m_bError)
		return false;
	int iIndex = FindVar(c_szName);
	if (iIndex < 0)
		return false;
	m_kSymbols[iIndex]->SetValue(dValue);
	return true;
}

int CPoly::FindVar(const char* c_szName) const
{
	if (!c_szName)
		return -1;
	// The first symbol of that name in the sorted index (equal names keep registration order).
	auto it = std::lower_bound(m_kSortedIndex.begin(), m_kSortedIndex.end(), c_szName,
	                           [this](int iIndex, const char* c_szKey) {
		                           return m_kSymbols[iIndex]->GetName().compare(c_szKey) < 0;
	                           });
	if (it == m_kSortedIndex.end() || m_kSymbols[*it]->GetName().compare(c_szName) != 0)
		return -1;
	return *it;
}

int CPoly::AddSymbol(const char* c_szName, int iToken)
{
	int iIndex = static_cast<int>(m_kSymbols.size());
	m_kSymbols.push_back(std::make_unique<CSymTable>(iToken, c_szName));
	const std::string& c_rstrName = m_kSymbols.back()->GetName();
	auto it = std::upper_bound(m_kSortedIndex.begin(), m_kSortedIndex.end(), c_rstrName,
	                           [this](const std::string& c_rstrKey, int iOther) {
		                           return c_rstrKey.compare(m_kSymbols[iOther]->GetName()) < 0;
	                           });
	m_kSortedIndex.insert(it, iIndex);
	++m_iSymbolCount;
	return iIndex;
}

void CPoly::SetRandomMode(int iMode)
{
	m_iRandomMode = iMode;
}

void CPoly::Clear()
{
	m_kSymbols.clear();
	m_kSortedIndex.clear();
	m_kTokens.clear();
	m_kNumbers.clear();
	m_iSymbolCount  = 0;
	m_iBuiltinCount = 0;
}

// The lexer: reads the token at the current position into m_iToken (and its value).
void CPoly::__GetNextToken()
{
	const auto* c_pbyText = reinterpret_cast<const unsigned char*>(m_strExpression.c_str());
	const int   c_iLength = static_cast<int>(m_strExpression.size());

	while (m_iPos < c_iLength && (c_pbyText[m_iPos] == ' ' || c_pbyText[m_iPos] == '\t'))
		++m_iPos;
	m_iTokenValue = 0;
	if (m_iPos >= c_iLength)
	{
		m_iToken = POLY_END;
		return;
	}

	unsigned char c = c_pbyText[m_iPos];
	if (IsDigit(c))
	{
		// Read into a double: a long run of digits grows toward infinity, it never wraps.
		double dInteger = 0.0;
		while (m_iPos < c_iLength && IsDigit(c_pbyText[m_iPos]))
			dInteger = dInteger * 10.0 + (c_pbyText[m_iPos++] - '0');
		double dFraction = 0.0;
		if (m_iPos < c_iLength && c_pbyText[m_iPos] == '.')
		{
			++m_iPos;
			double dDigits = 0.0;
			double dScale  = 1.0;
			int    iCount  = 0;
			while (m_iPos < c_iLength && IsDigit(c_pbyText[m_iPos]))
			{
				if (iCount++ < c_iMaxFractionDigits)
				{
					dDigits = dDigits * 10.0 + (c_pbyText[m_iPos] - '0');
					dScale *= 10.0;
				}
				++m_iPos;
			}
			dFraction = dDigits / dScale;
		}
		m_iToken      = POLY_NUM;
		m_iTokenValue = dInteger < 2147483647.0 ? static_cast<int>(dInteger) : INT_MAX;
		m_dNumber     = dInteger + dFraction;
		return;
	}

	if (IsLetter(c))
	{
		int iStart = m_iPos;
		while (m_iPos < c_iLength && IsLetter(c_pbyText[m_iPos]))
			++m_iPos;
		std::string strName(m_strExpression, iStart, m_iPos - iStart);
		int iIndex = FindVar(strName.c_str());
		if (iIndex < 0)
			iIndex = AddSymbol(strName.c_str(), POLY_VAR);
		m_iToken      = m_kSymbols[iIndex]->GetToken();
		m_iTokenValue = iIndex;
		return;
	}

	// Any other byte is a token of its own. Control bytes would share their value with a token
	// code (0x01 would read as sqrt, LF as a variable, VT as the end of the text): they get a code
	// above every byte value instead, which no rule accepts.
	m_iToken = c < 0x20 ? 0x100 + c : c;
	++m_iPos;
}

void CPoly::__Match(int iToken)
{
	if (m_iToken != iToken)
	{
		__MarkError();
		return;
	}
	__GetNextToken();
}

void CPoly::__Emit(int iToken)
{
	switch (iToken)
	{
		case '*': iToken = POLY_MUL; break;
		case '+': iToken = POLY_PLU; break;
		case '^': iToken = POLY_POW; break;
		case '-': iToken = POLY_MIN; break;
		case '/': iToken = POLY_DIV; break;
		case '%': iToken = POLY_MOD; break;
		default: break;
	}
	m_kTokens.push_back(iToken);
}

void CPoly::__MarkError()
{
	m_iErrorPos = m_iPos;
	m_bError    = true;
}

// expression := ['+' | '-'] product {('+' | '-') product}; ends before END, ')' or ','.
void CPoly::__ParseExpression()
{
	if (m_bError)
		return;
	if (m_iDepth >= c_iMaxDepth)
	{
		__MarkError();
		return;
	}
	++m_iDepth;

	if (m_iToken == '+' || m_iToken == '-')
	{
		// A leading sign is read again as a binary operator after a 0: -x is 0 - x.
		--m_iPos;
		m_iToken      = POLY_NUM;
		m_iTokenValue = 0;
		m_dNumber     = 0.0;
	}
	__ParseProduct();
	while (!m_bError)
	{
		if (m_iToken == POLY_END || m_iToken == ')' || m_iToken == ',')
			break;
		if (m_iToken != '+' && m_iToken != '-')
		{
			__MarkError();
			break;
		}
		int iOperator = m_iToken;
		__Match(iOperator);
		__ParseProduct();
		__Emit(iOperator);
	}
	--m_iDepth;
}

// product := power {('*' | '/' | '%') power}
void CPoly::__ParseProduct()
{
	__ParsePower();
	while (!m_bError && (m_iToken == '*' || m_iToken == '/' || m_iToken == '%'))
	{
		int iOperator = m_iToken;
		__Match(iOperator);
		__ParsePower();
		__Emit(iOperator);
	}
}

// power := primary {'^' primary}, grouping from the left.
void CPoly::__ParsePower()
{
	__ParsePrimary();
	while (!m_bError && m_iToken == '^')
	{
		__Match('^');
		__ParsePrimary();
		__Emit(POLY_POW);
	}
}

void CPoly::__ParsePrimary()
{
	if (m_bError)
		return;
	int iToken = m_iToken;
	if (IsOneArgument(iToken))
	{
		__Match(iToken);
		__Match('(');
		__ParseExpression();
		__Match(')');
		__Emit(iToken);
	}
	else if (IsTwoArguments(iToken))
	{
		__Match(iToken);
		__Match('(');
		__ParseExpression();
		__Match(',');
		__ParseExpression();
		__Match(')');
		__Emit(iToken);
	}
	else if (iToken == POLY_NUM)
	{
		__Emit(POLY_NUM);
		m_kNumbers.push_back(m_dNumber);
		__GetNextToken();
	}
	else if (iToken == POLY_VAR)
	{
		__Emit(POLY_VAR);
		m_kTokens.push_back(m_iTokenValue);
		__GetNextToken();
	}
	else if (iToken == '(')
	{
		__Match('(');
		__ParseExpression();
		__Match(')');
	}
	else if (iToken != POLY_END)
	{
		__MarkError();
	}
}

float CPoly::Eval()
{
	if (m_bError || m_kTokens.empty())
		return 0.0f;

	double adStack[c_iStackSize];
	int    iTop     = 0;	// number of values on the stack
	size_t uNumber  = 0;
	const size_t c_uCount = m_kTokens.size();

	for (size_t i = 0; i < c_uCount; ++i)
	{
		const int iToken = m_kTokens[i];

		if (iToken == POLY_NUM || iToken == POLY_VAR)
		{
			double dValue;
			if (iToken == POLY_NUM)
			{
				if (uNumber >= m_kNumbers.size())
					return 0.0f;
				dValue = m_kNumbers[uNumber++];
			}
			else
			{
				if (++i >= c_uCount)
					return 0.0f;
				int iSymbol = m_kTokens[i];
				if (iSymbol < 0 || iSymbol >= m_iSymbolCount)
					return 0.0f;
				dValue = m_kSymbols[iSymbol]->GetValue();
			}
			if (iTop >= c_iStackSize)
			{
				// Needs more room than the stack has: the formula is unusable.
				m_bError = true;
				return 0.0f;
			}
			adStack[iTop++] = dValue;
			continue;
		}

		if (IsOneArgument(iToken))
		{
			if (iTop < 1)
			{
				m_bError = true;	// an operator without its operand ("2+" leaves one)
				return 0.0f;
			}
			double& rdValue = adStack[iTop - 1];
			switch (iToken)
			{
				case POLY_SQRT:
					if (rdValue < 0.0)
						return 0.0f;
					rdValue = std::sqrt(rdValue);
					break;
				case POLY_COS: rdValue = std::cos(rdValue); break;
				case POLY_SIN: rdValue = std::sin(rdValue); break;
				case POLY_TAN:
				{
					double dCos = std::cos(rdValue);
					if (dCos == 0.0)
						return 0.0f;
					rdValue = std::sin(rdValue) / dCos;
					break;
				}
				case POLY_CSC:
				{
					double dSin = std::sin(rdValue);
					if (dSin == 0.0)
						return 0.0f;
					rdValue = 1.0 / dSin;
					break;
				}
				case POLY_SEC:
				{
					double dCos = std::cos(rdValue);
					if (dCos == 0.0)
						return 0.0f;
					rdValue = 1.0 / dCos;
					break;
				}
				case POLY_COT:
				{
					double dSin = std::sin(rdValue);
					if (dSin == 0.0)
						return 0.0f;
					rdValue = std::cos(rdValue) / dSin;
					break;
				}
				case POLY_LN:
					if (rdValue <= 0.0)
						return 0.0f;
					rdValue = std::log(rdValue);
					break;
				case POLY_ABS:   rdValue = std::fabs(rdValue); break;
				case POLY_FLOOR: rdValue = std::floor(rdValue); break;
				default: return 0.0f;
			}
			continue;
		}

		const bool c_bBinary = iToken == POLY_MUL || iToken == POLY_PLU || iToken == POLY_POW ||
		                       iToken == POLY_MIN || iToken == POLY_DIV || IsTwoArguments(iToken);
		if (!c_bBinary)
			return 0.0f;	// no such code
		if (iTop < 2)
		{
			m_bError = true;
			return 0.0f;
		}
		const double c_dRight = adStack[--iTop];
		double&      rdLeft   = adStack[iTop - 1];
		const double c_dLeft  = rdLeft;
		switch (iToken)
		{
			case POLY_MUL: rdLeft = c_dLeft * c_dRight; break;
			case POLY_PLU: rdLeft = c_dLeft + c_dRight; break;
			case POLY_POW: rdLeft = std::pow(c_dLeft, c_dRight); break;
			case POLY_MIN: rdLeft = c_dLeft - c_dRight; break;
			case POLY_DIV:
				if (c_dRight == 0.0)
					return 0.0f;
				rdLeft = c_dLeft / c_dRight;
				break;
			case POLY_MOD:
				if (c_dRight == 0.0)
					return 0.0f;
				rdLeft = std::fmod(c_dLeft, c_dRight);
				break;
			case POLY_MINF: rdLeft = std::min(c_dLeft, c_dRight); break;
			case POLY_MAXF: rdLeft = std::max(c_dLeft, c_dRight); break;
			case POLY_LOG:
				// log(base, value)
				if (c_dRight <= 0.0 || c_dLeft <= 0.0 || c_dLeft == 1.0)
					return 0.0f;
				rdLeft = std::log(c_dRight) / std::log(c_dLeft);
				break;
			case POLY_IRAND:
				if (m_iRandomMode == RANDOM_MODE_LOWER)
					rdLeft = TruncateToInt(c_dLeft);
				else if (m_iRandomMode == RANDOM_MODE_UPPER)
					rdLeft = TruncateToInt(c_dRight);
				else
				{
					// From the rounded lower bound to it plus the rounded span, both included.
					const double c_dSpan  = static_cast<double>(TruncateToInt(c_dRight - c_dLeft + 0.5)) + 1.0;
					const double c_dFloor = static_cast<double>(TruncateToInt(c_dLeft + 0.5));
					rdLeft = TruncateToInt(RandomFraction() * c_dSpan + c_dFloor);
				}
				break;
			case POLY_FRAND:
				rdLeft = RandomFraction() * (c_dRight - c_dLeft) + c_dLeft;
				break;
			default: return 0.0f;
		}
	}

	if (iTop < 1)
		return 0.0f;
	const double c_dResult = adStack[iTop - 1];
	// A value with no meaning (the power of a negative base to a fraction, inf - inf) is a
	// domain error as well.
	if (std::isnan(c_dResult))
		return 0.0f;
	return static_cast<float>(c_dResult);
}
