#include "base/Poly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
	struct SFormula
	{
		const char* c_szText;
		float       fValue;
	};

	float Evaluate(const char* c_szText, bool* pbAnalyzed = nullptr)
	{
		CPoly kPoly;
		bool bAnalyzed = kPoly.Analyze(c_szText);
		if (pbAnalyzed)
			*pbAnalyzed = bAnalyzed;
		return kPoly.Eval();
	}

	std::string Nested(const char* c_szOpen, const char* c_szInner, const char* c_szClose, int iDepth)
	{
		std::string str;
		for (int i = 0; i < iDepth; ++i)
			str += c_szOpen;
		str += c_szInner;
		for (int i = 0; i < iDepth; ++i)
			str += c_szClose;
		return str;
	}
}

TEST(Poly, EvaluatesWellFormedFormulas)
{
	const SFormula c_akCases[] = {
		{"2+3*4",          14.0f},
		{"(2+3)*4",        20.0f},
		{"2^3^2",          64.0f},		// powers group from the left
		{"-2^2",           -4.0f},		// a leading minus is 0 minus the term
		{"+5",             5.0f},
		{"7%3",            1.0f},
		{"-7%3",           -1.0f},
		{"mod(7,3)",       1.0f},
		{"mod(-7, 3)",     -1.0f},		// remainder takes the sign of the left side
		{"2*(-3)",         -6.0f},
		{"10-4-3",         3.0f},
		{"12/4/3",         1.0f},
		{"log(2, 8)",      3.0f},
		{"min(4, 9)",      4.0f},
		{"max(4, 9)",      9.0f},
		{"floor(2.7)",     2.0f},
		{"floor(-2.5)",    -3.0f},
		{"abs(-1.5)",      1.5f},
		{"sqrt(16)",       4.0f},
		{"rt(2.25)",       1.5f},
		{"ln(e)",          1.0f},
		{"cos(0)",         1.0f},
		{"sin(0)",         0.0f},
		{"tan(0)",         0.0f},
		{"sec(0)",         1.0f},
		{"pi",             3.1415927f},
		{"e",              2.7182817f},
		{" \t1.25 + 0.5 ", 1.75f},
		{"2.",             2.0f},			// a '.' without digits belongs to the number
		{"0.000123",       0.000123f},
		{"2)",             2.0f},			// nothing after a top-level ')' is read
		{"2, 3",           2.0f},
		{"((((1))))",      1.0f},
		{"max(min(3,8),floor(sqrt(30)))", 5.0f},
		{"1.2345678901234567890123456789", 1.2345679f},
	};
	for (const SFormula& c_rkCase : c_akCases)
	{
		bool bAnalyzed = false;
		float fValue = Evaluate(c_rkCase.c_szText, &bAnalyzed);
		EXPECT_TRUE(bAnalyzed) << c_rkCase.c_szText;
		EXPECT_FLOAT_EQ(fValue, c_rkCase.fValue) << c_rkCase.c_szText;
	}
	EXPECT_NEAR(Evaluate("csc(pi/2)"), 1.0f, 1e-6f);
	EXPECT_NEAR(Evaluate("cosec(pi/2)"), 1.0f, 1e-6f);
	EXPECT_NEAR(Evaluate("cot(pi/4)"), 1.0f, 1e-6f);
	EXPECT_NEAR(Evaluate("tan(pi/4)"), 1.0f, 1e-6f);
}

TEST(Poly, SyntaxErrorsFailAndEvaluateToZero)
{
	const char* c_aszCases[] = {
		"2*-3",			// a sign after an operator
		"x1",			// the variable x followed by the number 1
		"1.5.5",		// 1.5 followed by the character '.'
		"()",
		"(1",
		"sqrt 4",
		"min(1)",
		"min(1,2,3)",
		"2 3",
		"--2",
		"1 # 2",
		"1\n+2",		// control bytes are no tokens of the formula
		"\x01(4)",		// not sqrt
		"\x0B",			// not the end of the text
		"4\x0A",		// not a variable
	};
	for (const char* c_szText : c_aszCases)
	{
		CPoly kPoly;
		EXPECT_FALSE(kPoly.Analyze(c_szText)) << c_szText;
		EXPECT_TRUE(kPoly.IsError()) << c_szText;
		EXPECT_EQ(kPoly.Eval(), 0.0f) << c_szText;
		EXPECT_FALSE(kPoly.SetVar("pi", 1.0)) << c_szText;	// every name is refused after an error
	}
}

TEST(Poly, DomainErrorsGiveZero)
{
	const char* c_aszCases[] = {
		"10/0", "7%0", "mod(7, 0)", "sqrt(-1)", "log(1, 5)", "log(0, 5)", "log(-2, 5)", "log(2, 0)",
		"log(2, -8)", "ln(0)", "ln(-1)", "csc(0)", "cot(0)", "1+2*(3/0)", "(-8)^0.5",
	};
	for (const char* c_szText : c_aszCases)
	{
		CPoly kPoly;
		EXPECT_TRUE(kPoly.Analyze(c_szText)) << c_szText;
		EXPECT_EQ(kPoly.Eval(), 0.0f) << c_szText;
		EXPECT_FALSE(kPoly.IsError()) << c_szText;	// a domain error is not a syntax error
	}
}

TEST(Poly, VariablesInOrderOfFirstAppearance)
{
	CPoly kPoly;
	kPoly.SetStr("k*2");
	ASSERT_TRUE(kPoly.Analyze());
	ASSERT_EQ(kPoly.GetVarCount(), 1);
	EXPECT_STREQ(kPoly.GetVarName(0), "k");
	EXPECT_EQ(kPoly.Eval(), 0.0f);	// a new variable is 0
	EXPECT_TRUE(kPoly.SetVar("k", 5));
	EXPECT_FLOAT_EQ(kPoly.Eval(), 10.0f);
	EXPECT_FALSE(kPoly.SetVar("K", 1));		// names are case-sensitive
	EXPECT_STREQ(kPoly.GetVarName(1), "");
	EXPECT_STREQ(kPoly.GetVarName(-1), "");

	CPoly kSkill;
	ASSERT_TRUE(kSkill.Analyze("(lv * atk + minatk) / k + lv"));
	ASSERT_EQ(kSkill.GetVarCount(), 4);
	const char* c_aszNames[] = {"lv", "atk", "minatk", "k"};
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(kSkill.GetVarName(i), c_aszNames[i]);
	EXPECT_TRUE(kSkill.SetVar("lv", 3));
	EXPECT_TRUE(kSkill.SetVar("atk", 10));
	EXPECT_TRUE(kSkill.SetVar("minatk", 6));
	EXPECT_TRUE(kSkill.SetVar("k", 4));
	EXPECT_FLOAT_EQ(kSkill.Eval(), 12.0f);
	EXPECT_GE(kSkill.FindVar("minatk"), 0);
	EXPECT_EQ(kSkill.FindVar("mina"), -1);
	EXPECT_EQ(kSkill.FindVar(nullptr), -1);

	// The constants are symbols too and can be changed.
	CPoly kConst;
	ASSERT_TRUE(kConst.Analyze("pi*2"));
	EXPECT_EQ(kConst.GetVarCount(), 0);
	EXPECT_TRUE(kConst.SetVar("pi", 3));
	EXPECT_FLOAT_EQ(kConst.Eval(), 6.0f);
}

TEST(Poly, EmptyFormula)
{
	CPoly kPoly;
	EXPECT_TRUE(kPoly.Analyze(""));
	EXPECT_EQ(kPoly.Eval(), 0.0f);
	CPoly kNull;
	kNull.SetStr(nullptr);
	EXPECT_TRUE(kNull.Analyze());
	EXPECT_EQ(kNull.Eval(), 0.0f);
	CPoly kBlank;
	EXPECT_FALSE(kBlank.Analyze("   "));	// analysed, but no tokens
	EXPECT_EQ(kBlank.Eval(), 0.0f);
}

TEST(Poly, RandomModes)
{
	for (const char* c_szText : {"irandom(1, 6)", "number(1, 6)", "irand(1.2, 6.9)"})
	{
		CPoly kLow, kHigh;
		ASSERT_TRUE(kLow.Analyze(c_szText));
		ASSERT_TRUE(kHigh.Analyze(c_szText));
		kLow.SetRandomMode(CPoly::RANDOM_MODE_LOWER);
		kHigh.SetRandomMode(CPoly::RANDOM_MODE_UPPER);
		EXPECT_EQ(kLow.Eval(), 1.0f) << c_szText;
		EXPECT_EQ(kHigh.Eval(), 6.0f) << c_szText;
	}

	// Mode 0: every integer from 1 to 6 turns up, nothing else.
	std::srand(12345);
	CPoly kDice;
	ASSERT_TRUE(kDice.Analyze("irandom(1, 6)"));
	bool abSeen[7] = {};
	for (int i = 0; i < 3000; ++i)
	{
		float f = kDice.Eval();
		ASSERT_EQ(f, static_cast<float>(static_cast<int>(f)));
		ASSERT_GE(f, 1.0f);
		ASSERT_LE(f, 6.0f);
		abSeen[static_cast<int>(f)] = true;
	}
	for (int i = 1; i <= 6; ++i)
		EXPECT_TRUE(abSeen[i]) << i;

	// frandom ignores the mode: always from the lower bound up to, not reaching, the upper one.
	for (int iMode : {0, 1, 2})
	{
		CPoly kFloat;
		ASSERT_TRUE(kFloat.Analyze("frandom(2, 3)"));
		kFloat.SetRandomMode(iMode);
		for (int i = 0; i < 500; ++i)
		{
			float f = kFloat.Eval();
			ASSERT_GE(f, 2.0f);
			ASSERT_LT(f, 3.0f);
		}
	}

	// Bounds beyond the integer range truncate to -2147483648.
	CPoly kHuge;
	ASSERT_TRUE(kHuge.Analyze("irandom(1, 99999999999)"));
	kHuge.SetRandomMode(CPoly::RANDOM_MODE_UPPER);
	EXPECT_EQ(kHuge.Eval(), -2147483648.0f);
}

TEST(Poly, LongNumbersAreReadWithoutOverflow)
{
	// Beyond the 32-bit range a number keeps its value.
	EXPECT_FLOAT_EQ(Evaluate("4294967296"), 4294967296.0f);
	EXPECT_FLOAT_EQ(Evaluate("99999999999 / 1000"), 99999999.999f);
	EXPECT_FLOAT_EQ(Evaluate("2147483648 - 1"), 2147483647.0f);
	std::string strHuge(400, '9');
	bool bAnalyzed = false;
	float f = Evaluate(strHuge.c_str(), &bAnalyzed);
	EXPECT_TRUE(bAnalyzed);
	EXPECT_TRUE(std::isinf(f));
	std::string strFraction = "0." + std::string(1000, '3');
	EXPECT_FLOAT_EQ(Evaluate(strFraction.c_str()), 0.33333333f);
}

TEST(Poly, StackOverflowGivesZeroAndSetsTheError)
{
	// "1+(1+(...(1)))" with n ones holds n values at once.
	std::string strFits = Nested("1+(", "1", ")", CPoly::c_iStackSize - 1);
	CPoly kFits;
	ASSERT_TRUE(kFits.Analyze(strFits.c_str()));
	EXPECT_FLOAT_EQ(kFits.Eval(), static_cast<float>(CPoly::c_iStackSize));

	std::string strTooDeep = Nested("1+(", "1", ")", CPoly::c_iStackSize);
	CPoly kTooDeep;
	ASSERT_TRUE(kTooDeep.Analyze(strTooDeep.c_str()));
	EXPECT_EQ(kTooDeep.Eval(), 0.0f);
	EXPECT_TRUE(kTooDeep.IsError());
	EXPECT_FALSE(kTooDeep.SetVar("pi", 1.0));
	EXPECT_EQ(kTooDeep.Eval(), 0.0f);
}

TEST(Poly, NestingIsBounded)
{
	// The whole formula is one level; each parenthesis or argument list adds one.
	std::string strFits = Nested("(", "7", ")", CPoly::c_iMaxDepth - 1);
	EXPECT_FLOAT_EQ(Evaluate(strFits.c_str()), 7.0f);

	for (const auto& c_rstrText : {Nested("(", "7", ")", CPoly::c_iMaxDepth),
	                               Nested("abs(", "7", ")", CPoly::c_iMaxDepth),
	                               Nested("min(1,", "7", ")", CPoly::c_iMaxDepth),
	                               std::string(100000, '(')})
	{
		bool bAnalyzed = true;
		EXPECT_EQ(Evaluate(c_rstrText.c_str(), &bAnalyzed), 0.0f);
		EXPECT_FALSE(bAnalyzed) << c_rstrText.substr(0, 20);
	}
}

TEST(Poly, TrailingOperatorEvaluatesToZero)
{
	// "2+" analyses (the end of the text is an empty primary) but leaves "+" without its right
	// operand: the evaluation gives 0 instead of reading past the stack.
	for (const char* c_szText : {"2+", "3*", "2^", "sqrt()", "min(,)"})
	{
		CPoly kPoly;
		kPoly.Analyze(c_szText);
		EXPECT_EQ(kPoly.Eval(), 0.0f) << c_szText;
	}
}

TEST(Poly, AnalysingAgainAppends)
{
	CPoly kPoly;
	ASSERT_TRUE(kPoly.Analyze("1+1"));
	ASSERT_TRUE(kPoly.Analyze("5*a"));
	ASSERT_TRUE(kPoly.SetVar("a", 3));
	EXPECT_FLOAT_EQ(kPoly.Eval(), 15.0f);	// the last expression's value is on top
	kPoly.Clear();
	EXPECT_EQ(kPoly.Eval(), 0.0f);
	EXPECT_EQ(kPoly.FindVar("min"), -1);
}

TEST(Poly, SymbolsAreFoundByBinarySearch)
{
	CPoly kPoly;
	EXPECT_EQ(kPoly.FindVar("min"), 0);
	EXPECT_EQ(kPoly.FindVar("floor"), 22);
	EXPECT_EQ(kPoly.FindVar("e"), 17);
	int iIndex = kPoly.AddSymbol("aaa", CPoly::POLY_VAR);
	EXPECT_EQ(kPoly.FindVar("aaa"), iIndex);
	EXPECT_EQ(kPoly.AddSymbol("aaa", CPoly::POLY_VAR), iIndex + 1);
	EXPECT_EQ(kPoly.FindVar("aaa"), iIndex);	// equal names keep registration order
	EXPECT_EQ(kPoly.GetVarCount(), 2);
}
