#pragma once
// The evaluator of the skill tables' formulas: numbers, named variables, + - * / % ^, parentheses
// and a fixed set of functions. A formula is analysed once into a postfix token list; the caller
// then gives each variable a value and evaluates as often as it likes. Evaluation never fails
// loudly: a domain error (division by 0, the root of a negative value, ...) makes the result 0.
//
// Typical use:
//     CPoly kPoly;
//     kPoly.SetStr("k*2");
//     if (kPoly.Analyze())
//         for (int i = 0; i < kPoly.GetVarCount(); ++i)
//             kPoly.SetVar(kPoly.GetVarName(i), dValueOf(kPoly.GetVarName(i)));
//     float fResult = kPoly.Eval();
#include <memory>
#include <string>
#include <vector>

// One symbol: a built-in function, a constant, or a variable of the analysed formula.
class CSymTable
{
public:
	CSymTable(int iToken, const char* c_szName);
	virtual ~CSymTable() = default;

	double             GetValue() const        { return m_dValue; }
	void               SetValue(double dValue) { m_dValue = dValue; }
	int                GetToken() const        { return m_iToken; }
	const std::string& GetName() const         { return m_strName; }

private:
	double      m_dValue = 0.0;
	int         m_iToken;
	std::string m_strName;
};

class CPoly
{
public:
	// Token codes of the symbols, the lexer and the postfix list. Any other single character is a
	// token of its own whose code is its byte value ('(' 40, ')' 41, ',' 44, ...).
	enum EToken
	{
		POLY_SQRT     = 1,
		POLY_MUL      = 2,
		POLY_PLU      = 3,
		POLY_POW      = 4,
		POLY_MIN      = 5,
		POLY_DIV      = 6,
		POLY_NUM      = 9,
		POLY_VAR      = 10,
		POLY_END      = 11,
		POLY_COS      = 12,
		POLY_SIN      = 13,
		POLY_TAN      = 14,
		POLY_CSC      = 15,
		POLY_SEC      = 16,
		POLY_COT      = 17,
		POLY_LOG      = 18,
		POLY_LN       = 19,
		POLY_ABS      = 21,
		POLY_MINF     = 22,
		POLY_MAXF     = 23,
		POLY_IRAND    = 24,
		POLY_FRAND    = 25,
		POLY_MOD      = 26,
		POLY_FLOOR    = 27,
	};

	enum ERandomMode
	{
		RANDOM_MODE_RANDOM = 0,	// random functions draw a value
		RANDOM_MODE_LOWER  = 1,	// irandom gives its lower bound
		RANDOM_MODE_UPPER  = 2,	// irandom gives its upper bound
	};

	static constexpr int c_iStackSize = 100;	// evaluation stack; a formula needing more gives 0
	static constexpr int c_iMaxDepth  = 256;	// nesting of parentheses and function arguments

	CPoly();
	virtual ~CPoly();

	CPoly(const CPoly&)            = delete;
	CPoly& operator=(const CPoly&) = delete;

	void        SetStr(const char* c_szText);	// null means an empty formula
	// Analyses the given text (or the text of SetStr when null) into postfix form. True for a
	// well-formed formula, and for an empty one (which is left unanalysed and evaluates to 0).
	// Analysing again appends to the token list already built.
	bool        Analyze(const char* c_szText = nullptr);
	int         GetVarCount() const;				// the variables of the analysed formula
	const char* GetVarName(int iIndex) const;	// in order of first appearance; "" when out of range
	bool        SetVar(const char* c_szName, double dValue);	// false on a syntax error or an unknown name
	int         FindVar(const char* c_szName) const;			// symbol index, -1 when unknown
	int         AddSymbol(const char* c_szName, int iToken);	// the new symbol's index
	void        SetRandomMode(int iMode);		// ERandomMode
	// The formula's value in single precision; 0 after a syntax error, for an empty formula, on a
	// domain error, and when the formula needs more than c_iStackSize values (which also sets the
	// error flag).
	float       Eval();
	void        Clear();						// every symbol (built-ins too) and every token

	bool        IsError() const          { return m_bError; }		// a syntax error, or a stack overflow

private:
	void        __RegisterBuiltins();
	void        __GetNextToken();
	void        __ParseExpression();
	void        __ParseProduct();
	void        __ParsePower();
	void        __ParsePrimary();
	void        __Match(int iToken);
	void        __Emit(int iToken);
	void        __MarkError();

	bool                                    m_bError        = true;
	int                                     m_iErrorPos     = 0;
	int                                     m_iPos          = 0;
	int                                     m_iToken        = 0;
	int                                     m_iTokenValue   = 0;	// a number's integer part (saturated), or a symbol index
	double                                  m_dNumber       = 0.0;
	int                                     m_iDepth        = 0;	// current parser nesting
	std::vector<int>                        m_kTokens;				// postfix; POLY_VAR is followed by a symbol index
	std::vector<double>                     m_kNumbers;				// the values of the POLY_NUM tokens, in order
	std::vector<std::unique_ptr<CSymTable>> m_kSymbols;				// a symbol's index is its position here
	std::vector<int>                        m_kSortedIndex;			// symbol indices ordered by name
	int                                     m_iSymbolCount  = 0;
	int                                     m_iBuiltinCount = 0;
	std::string                             m_strExpression;
	int                                     m_iRandomMode   = RANDOM_MODE_RANDOM;
};
