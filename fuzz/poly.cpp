// Formulas from the skill tables are outside data: any text must analyse and evaluate without a
// crash, an over-read or unbounded recursion.
#include "base/Poly.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	// The first byte picks the random mode and a variable value; the rest is the formula.
	if (uSize == 0)
		return 0;
	const uint8_t c_byControl = c_pbyData[0];
	std::string strText(reinterpret_cast<const char*>(c_pbyData + 1), uSize - 1);

	CPoly kPoly;
	kPoly.SetRandomMode(c_byControl % 3);
	if (kPoly.Analyze(strText.c_str()))
	{
		for (int i = 0; i < kPoly.GetVarCount(); ++i)
			kPoly.SetVar(kPoly.GetVarName(i), static_cast<double>(static_cast<int8_t>(c_byControl)) / 4.0);
		volatile float fValue = kPoly.Eval();
		fValue = kPoly.Eval();
		(void)fValue;
	}
	else
	{
		volatile float fValue = kPoly.Eval();
		(void)fValue;
	}
	// A second analysis appends to the first one's tokens.
	kPoly.Analyze("1+x");
	volatile float fAgain = kPoly.Eval();
	(void)fAgain;
	return 0;
}
